/*
 * Keeps a store of addresses already sent to, with one record per address made of ';'-separated
 * entries ">project-release=time", plus a "Projects" setting that counts the sends of each release
 * as lines "name=count". LoadSentStore opens or creates the container, sets aside one of another
 * layout, and reads the counts into projects_ and project_lines_. RecordSent and IsAlreadySent
 * then update and query the store while it is open. SaveSentStore writes the counts back, compacts
 * when anything changed, and closes and forgets the store; the destructor does the same.
 */
#include "app/sent_store.h"

#include <charconv>
#include <exception>

#include "platform/files.h"
#include "store/qdb.h"
#include "store/record_key.h"
#include "util/paths.h"
#include "util/text_tools.h"

namespace tess {

namespace {

constexpr char kVersionSetting[] = "Version";
constexpr char kLayoutVersion[] = "0";
constexpr char kProjectsSetting[] = "Projects";

// Records are keyed by the trimmed address passed through CutKey; RecordSent writes no record for
// an address whose key is empty.
std::string_view AddressKey(std::string_view address) { return CutKey(TrimView(address)); }

// Never returns an empty text, because callers treat an empty error as success.
std::string ErrorText(const std::exception& error) {
  const char* what = error.what();
  return what != nullptr && *what != '\0' ? what : "store error";
}

// Calls visit(name) for the name of each send in body until it returns true.
template <typename Visit>
bool AnySendName(std::string_view body, Visit&& visit) {
  // Entries are split on ';' and named by what precedes '='. An entry without '=' gives an empty
  // name, and empty entries such as those of ";;" are passed over. The loop runs while start
  // equals the size so that the entry after the last ';' is seen: ">p7-1=a;>p7-2=b" visits ">p7-1"
  // and then ">p7-2".
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find(';', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view entry = body.substr(start, end - start);
    if (!entry.empty()) {
      size_t equals = entry.find('=');
      std::string_view name =
          equals == std::string_view::npos ? std::string_view() : entry.substr(0, equals);
      if (visit(name)) return true;
    }
    start = end + 1;
  }
  return false;
}

// Only a whole decimal number counts: "12" gives 12, while "", "12x" and " 12" are not numbers,
// and such a line is written back unchanged.
bool ParseCount(std::string_view text, int64_t& count) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

int SentStoreMode(bool useStore, int checkListIndex) {
  return useStore ? checkListIndex + 1 : kSentStoreUnused;
}

// "p7" and release 3 give "p7-3". The dash is what IsAlreadySent's project prefix ">p7-" matches.
std::string ReleaseKey(std::string_view projectId, int release) {
  std::string key(projectId);
  key += '-';
  key += std::to_string(release);
  return key;
}

SentStore::SentStore() : clock_(CurrentLocalTime) {}

SentStore::~SentStore() { SaveSentStore(); }

bool SentStore::IsOpen() const { return store_ != nullptr && store_->IsOpen(); }

SentStoreLoadResult SentStore::LoadSentStore(const std::string& fileName) {
  SentStoreLoadResult result;
  // An open store is saved and closed before the new one replaces it.
  if (store_ != nullptr) SaveSentStore();
  store_ = std::make_unique<TQDB>();
  try {
    const std::string folder = FolderOf(fileName);
    if (!folder.empty()) EnsureFolder(folder);
    // Checked before SetFileName, which creates a container that is missing.
    const bool existed = FileExists(fileName);
    store_->SetFileName(fileName);
    if (!existed) {
      // Nothing to set aside: the container was just created.
      store_->WriteSettingText(kVersionSetting, kLayoutVersion);
    } else if (!store_->HasSetting(kVersionSetting) ||
               store_->ReadSettingText(kVersionSetting) != kLayoutVersion) {
      store_->Close();
      // Another layout, or a newer one: keep it whole under a free numbered name and start
      // afresh, rather than mixing this layout's records into it.
      const std::string aside = FreeNumberedName(fileName);
      // When the file cannot be renamed, the store is dropped and the call returns with the error,
      // so nothing is opened.
      if (!MoveFile(fileName, aside)) {
        result.error = "Cannot rename " + fileName + " to " + aside;
        Discard();
        return result;
      }
      result.set_aside_as = aside;
      // The name is free again, so a fresh container starts here with this layout's version.
      store_->SetFileName(fileName);
      store_->WriteSettingText(kVersionSetting, kLayoutVersion);
    }
    if (store_->HasSetting(kProjectsSetting)) {
      LoadProjects(store_->ReadSettingText(kProjectsSetting));
    }
    // Reading is not a change: a store that was only queried is closed at save without compacting.
    dirty_ = false;
  } catch (const std::exception& error) {
    result.error = ErrorText(error);
  }
  result.opened = IsOpen();
  // A store that could not be opened is not kept, so IsOpen is false and every query answers "not
  // sent".
  if (!result.opened) Discard();
  return result;
}

// Lines end with '\n', and a trailing '\r' is dropped, since ProjectsText ends lines with "\r\n".
// Empty lines go, and a line without '=' keeps only its name. For a duplicate name, try_emplace
// maps it to its first line, yet every line stays in projects_ and is written back. "p7-3=12"
// gives the name "p7-3" and the count 12.
void SentStore::LoadProjects(std::string_view text) {
  projects_.clear();
  project_lines_.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    if (line.empty()) continue;
    ProjectsLine entry;
    size_t equals = line.find('=');
    entry.has_equals = equals != std::string_view::npos;
    entry.name = line.substr(0, equals);
    if (entry.has_equals) {
      entry.value = line.substr(equals + 1);
      entry.numeric = ParseCount(entry.value, entry.count);
    }
    project_lines_.try_emplace(entry.name, projects_.size());
    projects_.push_back(std::move(entry));
  }
}

// Lines keep their order. Numeric ones are written from count, so increments appear, and the
// others are written as read.
std::string SentStore::ProjectsText() const {
  std::string text;
  for (const ProjectsLine& line : projects_) {
    text += line.name;
    if (line.has_equals) {
      text += '=';
      text += line.numeric ? std::to_string(line.count) : line.value;
    }
    text += "\r\n";
  }
  return text;
}

// True only when a new line was added, which tells RecordSent to write the setting at once.
// "p7-3=abc" becomes "p7-3=1".
bool SentStore::CountRelease(const std::string& releaseKey) {
  auto found = project_lines_.find(releaseKey);
  if (found == project_lines_.end()) {
    project_lines_.emplace(releaseKey, projects_.size());
    projects_.push_back(ProjectsLine{releaseKey, "", 1, true, true});
    return true;
  }
  ProjectsLine& line = projects_[found->second];
  // A count that was not a number starts again from nothing.
  if (!line.numeric) line.count = 0;
  line.numeric = true;
  line.has_equals = true;
  ++line.count;
  return false;
}

bool SentStore::IsAlreadySent(std::string_view address, int mode, std::string_view projectId,
                              int release) {
  if (!IsOpen()) return false;
  // Any other mode, a closed store, an unknown address and a store error all answer false, which
  // means the address may be sent to.
  if (mode != kSentStoreSameProject && mode != kSentStoreSameRelease) return false;
  try {
    if (!store_->SeekKey(AddressKey(address))) return false;
    const std::string body = store_->ReadRecordText();
    // The same project means any entry whose name starts with ">p7-". The same release means
    // exactly ">p7-3".
    if (mode == kSentStoreSameProject) {
      const std::string prefix = ">" + std::string(projectId) + "-";
      return AnySendName(body, [&](std::string_view name) { return name.starts_with(prefix); });
    }
    const std::string wanted = ">" + ReleaseKey(projectId, release);
    return AnySendName(body, [&](std::string_view name) { return name == wanted; });
  } catch (const std::exception&) {
    return false;
  }
}

bool SentStore::RecordSent(std::string_view address, std::string_view projectId, int release) {
  if (!IsOpen() || projectId.empty()) return false;
  // Set before the writes, so that SaveSentStore compacts even when a write below throws.
  dirty_ = true;
  const std::string releaseKey = ReleaseKey(projectId, release);
  try {
    if (CountRelease(releaseKey)) store_->WriteSettingText(kProjectsSetting, ProjectsText());
  } catch (const std::exception&) {
    // The count stays in memory and reaches the store at SaveSentStore.
  }
  try {
    const std::string_view key = AddressKey(address);
    if (key.empty()) return true;
    std::string body = store_->SeekKey(key) ? store_->ReadRecordText() : std::string();
    // A repeated send to the same release appends another entry rather than replacing one.
    if (!body.empty()) body += ';';
    body += '>';
    body += releaseKey;
    body += '=';
    body += FormatShortDateTime(clock_());
    store_->WriteText(key, body);
  } catch (const std::exception&) {
    // A lost record only means this address may be sent to again.
  }
  // True whenever the store is open and a project is named, even when a write failed.
  return true;
}

std::string SentStore::SaveSentStore() {
  if (!IsOpen()) {
    Discard();
    return "";
  }
  std::string error;
  try {
    // The counts are rewritten on every save. Compacting and saving the index happen only after a
    // change.
    store_->WriteSettingText(kProjectsSetting, ProjectsText());
    if (dirty_) {
      store_->Compact();
      store_->SaveIndex();
    }
    dirty_ = false;
    store_->Close();
  } catch (const std::exception& failure) {
    error = ErrorText(failure);
  }
  // Dropped whether or not the save worked: a later call finds no open store and returns "".
  Discard();
  return error;
}

void SentStore::Discard() {
  // A store that could not be written keeps trying at destruction, where errors are swallowed.
  store_.reset();
  // The counts go with the store, so the next load starts from its own container's lines.
  projects_.clear();
  project_lines_.clear();
  dirty_ = false;
}

}  // namespace tess
