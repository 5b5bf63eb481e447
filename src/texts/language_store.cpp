/*
 * Opens one language's record store and serves its texts. Reload closes whatever was open and
 * clears the address and message tables. It then opens the file read-only and parses the "Url"
 * record at once, while the "Strings" record is parsed on the first Lookup or HasString after
 * that. NameValueLines indexes each line by its lower-cased name, and ScrambleText and
 * UnscrambleText are inverses apart from the check byte.
 */
#include "texts/language_store.h"

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/settings_keys.h"
#include "util/text_tools.h"

namespace tess {

namespace {

constexpr std::string_view kStringsRecord = "Strings";
constexpr std::string_view kUrlRecord = "Url";
constexpr std::string_view kUntranslated = "[~]";

// Each occurrence replaced once, left to right, so that an address holding its own key cannot
// make the replacement go on forever.
std::string ReplaceEach(std::string_view text, std::string_view find, std::string_view with) {
  std::string out;
  size_t pos = 0;
  // The next search starts after the replaced occurrence in the original text, so inserted text is
  // never searched. Example: "~g~g" with "~g" replaced by "x" gives "xx".
  for (size_t hit = text.find(find); hit != std::string_view::npos; hit = text.find(find, pos)) {
    out.append(text.substr(pos, hit - pos));
    out.append(with);
    pos = hit + find.size();
  }
  out.append(text.substr(pos));
  return out;
}

unsigned char ScrambleMask(size_t position) {
  // The mask repeats every 16 positions: position 1 gives 0x1F ^ 2 = 0x1D, position 15 gives 0x0F,
  // position 16 gives 0x1E.
  return static_cast<unsigned char>(0x1F ^ ((position % 16) + 1));
}

}  // namespace

NameValueLines::NameValueLines(std::string_view text) {
  for (std::string_view line : TextLines(text)) {
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string name(line.substr(0, equals));
    // try_emplace keeps the index of the first line of a folded name, while entries_ takes every
    // line.
    first_.try_emplace(LowerAscii(name), entries_.size());
    entries_.emplace_back(std::move(name), std::string(line.substr(equals + 1)));
  }
}

const std::string* NameValueLines::Find(std::string_view name) const {
  auto found = first_.find(LowerAscii(name));
  return found == first_.end() ? nullptr : &entries_[found->second].second;
}

std::string ScrambleText(std::string_view plain) {
  if (plain.empty()) return {};
  std::string stored(plain);
  unsigned char check = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    auto byte = static_cast<unsigned char>(plain[i]);
    check ^= byte;
    stored[i] = static_cast<char>(byte ^ ScrambleMask(i + 1));
  }
  stored += static_cast<char>(check);
  return stored;
}

std::string UnscrambleText(std::string_view stored) {
  if (stored.empty()) return {};
  // A stored text of one byte is the check byte alone and gives the empty text.
  std::string plain(stored.substr(0, stored.size() - 1));
  for (size_t i = 0; i < plain.size(); ++i) {
    plain[i] = static_cast<char>(static_cast<unsigned char>(plain[i]) ^ ScrambleMask(i + 1));
  }
  return plain;
}

TLanguageStore::TLanguageStore() : TLanguageStore(AppFolder()) {}

TLanguageStore::TLanguageStore(std::string folder) : folder_(std::move(folder)) {}

TLanguageStore::~TLanguageStore() = default;

std::string TLanguageStore::FileNameOf(std::string_view code) const {
  return folder_ + "Tessaline." + std::string(code);
}

void TLanguageStore::OpenFromSettings() {
  std::string code =
      CurrentUserSettings().ReadString(keys::kProduct, keys::kLanguage).value_or(std::string());
  Open(code.empty() ? kDefaultCode : std::string_view(code));
}

void TLanguageStore::Open(std::string_view code) {
  code_ = std::string(code);
  Reload(FileNameOf(code_));
}

bool TLanguageStore::SelectLanguage(std::string_view code) {
  std::string chosen = code.empty() ? code_ : std::string(code);
  std::string path = FileNameOf(chosen);
  // The existence check comes first, so a missing file leaves the code and the open store as they
  // were.
  if (!FileExists(path)) return false;
  code_ = std::move(chosen);
  Reload(path);
  return true;
}

void TLanguageStore::Reload(const std::string& path) {
  // Everything from the previous file is dropped first, so each early return below leaves the
  // store closed.
  db_.reset();
  strings_.reset();
  urls_ = NameValueLines();
  // A missing file is not created: an empty file would then pass for a language that exists,
  // and would look newer than the file shipped with the program.
  if (!FileExists(path)) return;
  auto db = std::make_unique<TQDB>();
  // Read-only is set before SetFileName, which opens the file and is the step that can throw
  // EQDBError.
  db->SetReadOnly(true);
  try {
    db->SetFileName(path);
  } catch (const EQDBError&) {
    return;
  }
  // db_ is set only after the open succeeded, so IsOpen never sees a half-opened store.
  db_ = std::move(db);
  urls_ = NameValueLines(ReadRecord(kUrlRecord));
}

bool TLanguageStore::IsOpen() const { return db_ != nullptr; }

std::string TLanguageStore::ReadRecord(std::string_view recordKey) {
  if (!db_) return {};
  try {
    return db_->ReadText(recordKey);
  } catch (const EQDBError&) {
    // A damaged record reads as a missing one, like a damaged file.
    return {};
  }
}

const NameValueLines& TLanguageStore::Strings() {
  if (!strings_) strings_ = std::make_unique<NameValueLines>(ReadRecord(kStringsRecord));
  return *strings_;
}

std::string TLanguageStore::Lookup(std::string_view key) {
  const std::string* value = Strings().Find(key);
  // Example: "Oui~Non" gives "Oui|Non"; a value of exactly "[~]" gives back the key.
  if (!value || *value == kUntranslated) return std::string(key);
  std::string text = *value;
  for (char& c : text) {
    if (c == '~') c = '|';
  }
  return text;
}

bool TLanguageStore::HasString(std::string_view key) { return Strings().Find(key) != nullptr; }

std::string TLanguageStore::ExpandUrlKeys(std::string_view text) const {
  std::string out(text);
  if (out.find('~') == std::string::npos) return out;
  for (const auto& [name, address] : urls_.Entries()) {
    if (name.empty()) continue;  // "~" alone is no address key
    // Example: the line g=A replaces both "~g" and "~G" with A.
    out = ReplaceEach(out, "~" + LowerAscii(name), address);
    out = ReplaceEach(out, "~" + UpperAscii(name), address);
  }
  return out;
}

std::string TLanguageStore::ReadScrambled(std::string_view recordKey) {
  if (!db_) return {};
  std::string stored = ReadRecord(recordKey);
  // The placeholder is compared with the stored bytes, before unscrambling.
  if (stored == kUntranslated) {
    throw EConvertError("The text of " + std::string(recordKey) + " is not available");
  }
  return UnscrambleText(stored);
}

}  // namespace tess
