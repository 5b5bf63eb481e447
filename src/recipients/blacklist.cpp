/*
 * Keeps a blacklist in a TQDB container: each address is a record key with body "1", and keys
 * compare without regard to case. The domain and ending entries are lines of the two settings
 * "Domains" and "TopLevels". Open fills the two lists from those settings, and RebuildSets derives
 * the lookup sets from the lists; each later change to the lists either adds to the sets or
 * rebuilds them. IsBlacklisted consults the store and the sets. Changes set modified_, and Save
 * writes the lists and compacts the store only then. Import and Export report progress through
 * PercentTracker and stop when keepGoing says so.
 */
#include "recipients/blacklist.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/files.h"
#include "util/delimited_file.h"
#include "util/email_address.h"
#include "util/splitting.h"
#include "util/text_tools.h"

namespace tess {

namespace {

constexpr char kDomainsSetting[] = "Domains";
constexpr char kTopLevelsSetting[] = "TopLevels";
constexpr char kAddressBody[] = "1";

bool IsEnding(std::string_view entry) { return !entry.empty() && entry.front() == '.'; }

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string SystemErrorText(const std::string& what, const std::string& fileName) {
  std::string text = what + " \"" + fileName + "\"";
  // errno is read as the last failing call left it, so callers clear it first; a value of 0 gives
  // the text without a reason.
  if (errno != 0) text += std::string(". ") + std::strerror(errno);
  return text;
}

// Reports a new percentage only when it changed, as the bar is redrawn.
class PercentTracker {
 public:
  explicit PercentTracker(const BlacklistProgress& progress) : progress_(progress) {}
  void Update(int64_t done, int64_t total) {
    if (total <= 0) return;
    // For example, 50 of 200 gives 25. Because last_ starts at 0, a 0% is never reported.
    const int percent = static_cast<int>(done * 100 / total);
    if (percent == last_) return;
    last_ = percent;
    if (progress_.percent) progress_.percent(percent);
  }

 private:
  const BlacklistProgress& progress_;
  int last_ = 0;
};

bool KeepGoing(const BlacklistProgress& progress) {
  // With no handler set, the work always runs to the end.
  return !progress.keepGoing || progress.keepGoing();
}

}  // namespace

size_t TBlacklist::NoCaseHash::operator()(std::string_view text) const {
  // FNV-1a over the ASCII-folded bytes.
  size_t hash = 14695981039346656037ull;
  // Folding each byte first makes texts that differ only in ASCII case hash alike, as keys equal
  // under NoCaseEqual must.
  for (char c : text) {
    hash ^= static_cast<unsigned char>(LowerAscii(c));
    hash *= 1099511628211ull;
  }
  return hash;
}

bool TBlacklist::NoCaseEqual::operator()(std::string_view a, std::string_view b) const {
  return SameTextNoCase(a, b);
}

TBlacklist::TBlacklist() {
  // Reading a position of an empty blacklist is not an error: the grid shows one empty row.
  store_.WarnNoData = [] {};
}

TBlacklist::~TBlacklist() = default;

void TBlacklist::RequireOpen() const {
  if (!store_.IsOpen()) throw EQDBNoFile(std::string(qdb_text::kNoFile));
}

// --- Opening and saving ---------------------------------------------------------------------

void TBlacklist::Open(const std::string& fileName) {
  // Reopening the file already open keeps the lists and the modified flag as they are.
  if (store_.IsOpen() && store_.FileName() == fileName) return;
  // Cleared before opening, so a failure leaves no entries from the file that was open before.
  domains_.clear();
  top_levels_.clear();
  RebuildSets();
  try {
    OpenStore(fileName);
    LoadLists();
  } catch (...) {
    try {
      store_.Close();
    } catch (const std::exception&) {
      // The first error is the one worth reporting.
    }
    domains_.clear();
    top_levels_.clear();
    RebuildSets();
    throw;
  }
  modified_ = false;
}

void TBlacklist::OpenStore(const std::string& fileName) {
  store_.SetFileName(fileName);
  // Whatever the container says, addresses compare without regard to case.
  store_.SetCaseSensitive(false);
}

void TBlacklist::LoadLists() {
  for (const char* setting : {kDomainsSetting, kTopLevelsSetting}) {
    if (!store_.HasSetting(setting)) continue;
    const std::string text = store_.ReadSettingText(setting);
    // setting points at one of the two constants, so this comparison picks domains_ on the first
    // pass and top_levels_ on the second.
    std::vector<std::string>& list = setting == kDomainsSetting ? domains_ : top_levels_;
    for (std::string_view line : TextLines(text)) {
      // An empty ending would match every address; this program never writes one.
      if (!line.empty()) list.emplace_back(line);
    }
  }
  RebuildSets();
}

void TBlacklist::Save() {
  // An unchanged blacklist is not written, compacted or re-indexed.
  if (!modified_) return;
  store_.WriteSettingText(kDomainsSetting, JoinLines(domains_));
  store_.WriteSettingText(kTopLevelsSetting, JoinLines(top_levels_));
  store_.Compact();
  store_.SaveIndex();
  modified_ = false;
}

void TBlacklist::Close() {
  store_.Close();
  domains_.clear();
  top_levels_.clear();
  RebuildSets();
}

// --- The test -------------------------------------------------------------------------------

bool TBlacklist::IsBlacklisted(std::string_view address) const {
  if (!store_.IsOpen()) return false;
  const std::string_view trimmed = TrimView(address);
  if (store_.HasKey(trimmed)) return true;
  if (!domain_set_.empty()) {
    const size_t at = trimmed.find('@');
    if (at != std::string_view::npos && domain_set_.contains(trimmed.substr(at + 1))) return true;
  }
  return EndsWithAnEnding(trimmed);
}

bool TBlacklist::EndsWithAnEnding(std::string_view address) const {
  if (!ending_set_.empty()) {
    // Every ending begins with ".", so only the tails that begin at a dot can equal one.
    for (size_t dot = address.find('.'); dot != std::string_view::npos;
         dot = address.find('.', dot + 1)) {
      if (ending_set_.contains(address.substr(dot))) return true;
    }
  }
  return std::any_of(odd_endings_.begin(), odd_endings_.end(),
                     [&](const std::string& ending) { return address.ends_with(ending); });
}

// --- Addresses ------------------------------------------------------------------------------

int TBlacklist::BlacklistAdd(std::string_view address) {
  // A present address is not added again. Either way the result is the index the store is left at
  // after the seek or the add.
  if (!store_.SeekKey(address)) {
    store_.AddRecord(address, kAddressBody);
    modified_ = true;
    if (OnAddressAdded) OnAddressAdded();
  }
  return store_.ItemIndex();
}

BlacklistTypedResult TBlacklist::AddTypedAddresses(std::string_view text) {
  BlacklistTypedResult result;
  std::vector<std::string> pieces;
  // Only ";" separates pieces. The two counts differ on repeats: the same new address typed twice
  // gives accepted 2 and added 1.
  for (const std::string& piece : SplitOnChars(text, pieces, ";")) {
    if (!IsValidEmail(piece, true)) continue;
    const int count_before = BlacklistCount();
    result.lastPosition = BlacklistAdd(piece);
    ++result.accepted;
    if (BlacklistCount() > count_before) ++result.added;
  }
  return result;
}

BlacklistImportResult TBlacklist::Import(const std::string& fileName,
                                         const BlacklistProgress& progress) {
  RequireOpen();
  BlacklistImportResult result;
  const int64_t file_size = FileSize(fileName);
  int64_t bytes_done = 0;
  PercentTracker percent(progress);
  auto take_line = [&](int64_t, const std::string& line, const std::vector<std::string>& fields) {
    for (const std::string& field : fields) {
      const std::string_view address = TrimView(field);
      if (!IsValidEmail(address)) continue;
      BlacklistAdd(address);
      // Counts every valid address read, including those already listed.
      ++result.imported;
    }
    // Each line counts as its length plus two for a line end, capped at the file size so the
    // percentage never passes 100. A 48-character line of a 1000-byte file adds 50 bytes, which is
    // 5%.
    bytes_done = std::min(bytes_done + static_cast<int64_t>(line.size()) + 2, file_size);
    percent.Update(bytes_done, file_size);
    result.stopped = !KeepGoing(progress);
    return !result.stopped;
  };
  // Cleared so the error text carries only a reason set by this read.
  errno = 0;
  try {
    result.opened = ReadDelimitedFile(fileName, "", 1, take_line) >= 0;
    if (!result.opened) result.error = SystemErrorText("Cannot open file", fileName);
  } catch (const std::system_error& error) {
    // Only the reading fails this way; store errors pass on.
    result.opened = false;
    result.error = "Cannot read file \"" + fileName + "\". " + error.what();
  }
  return result;
}

BlacklistExportResult TBlacklist::Export(const std::string& fileName,
                                         const BlacklistProgress& progress) {
  RequireOpen();
  BlacklistExportResult result;
  const int total = BlacklistCount();
  PercentTracker percent(progress);
  std::string text;
  // All addresses are gathered in memory in store order, then written in one go.
  ForEachAddress([&](const std::string& address) {
    text += address;
    text += "\r\n";
    ++result.exported;
    percent.Update(result.exported, total);
    result.stopped = !KeepGoing(progress);
    return !result.stopped;
  });
  errno = 0;
  const std::string folder = FolderOf(fileName);
  // A stop still writes what was gathered so far. Folders are created first when the name includes
  // one.
  result.written = (folder.empty() || CreateFolders(folder)) && WriteFileAtomically(fileName, text);
  if (!result.written) result.error = SystemErrorText("Cannot create file", fileName);
  return result;
}

int TBlacklist::Delete(const std::vector<std::string>& addresses) {
  int deleted = 0;
  for (const std::string& address : addresses) {
    // Addresses not in the store are skipped, so the result counts only removed records.
    if (!store_.SeekKey(address)) continue;
    store_.DeleteRecord();
    modified_ = true;
    ++deleted;
  }
  return deleted;
}

void TBlacklist::ClearAll() {
  RequireOpen();
  const std::string name = store_.FileName();
  // Closing writes the container first, so that a failure leaves the addresses where they were.
  store_.Close();
  // Only the address records go. Domains and endings stay in memory, and modified_ makes the next
  // Save write them into the new container.
  RemoveFile(name);
  // Reopening through OpenStore makes keys compare without regard to case again.
  OpenStore(name);
  modified_ = true;
}

// --- Domains and endings --------------------------------------------------------------------

bool TBlacklist::AddDomainEntry(const std::string& text) {
  // An empty entry is refused. One starting with "." becomes an ending and any other a domain; no
  // check is made for an entry already present.
  if (text.empty()) return false;
  AddToList(text);
  modified_ = true;
  return true;
}

void TBlacklist::AddToList(const std::string& entry) {
  const bool ending = IsEnding(entry);
  (ending ? top_levels_ : domains_).push_back(entry);
  AddToSets(entry, ending);
}

void TBlacklist::AddToSets(const std::string& entry, bool ending) {
  if (!ending) {
    domain_set_.insert(entry);
  } else if (IsEnding(entry)) {
    ending_set_.insert(entry);
  } else {
    odd_endings_.push_back(entry);
  }
}

bool TBlacklist::DeleteDomainEntry(std::string_view text) {
  // The list is chosen by the leading dot, as AddToList chose it.
  std::vector<std::string>& list = IsEnding(text) ? top_levels_ : domains_;
  const int index = IndexOfText(text, list, static_cast<int>(list.size()) - 1);
  if (index < 0) return false;
  list.erase(list.begin() + index);
  // Removing one entry from a set cannot tell whether another list entry still holds the same
  // text, so the sets are rebuilt from both lists.
  RebuildSets();
  modified_ = true;
  return true;
}

void TBlacklist::ClearDomainEntries() {
  domains_.clear();
  top_levels_.clear();
  RebuildSets();
  modified_ = true;
}

void TBlacklist::RebuildSets() {
  domain_set_.clear();
  ending_set_.clear();
  odd_endings_.clear();
  for (const std::string& domain : domains_) AddToSets(domain, false);
  for (const std::string& ending : top_levels_) AddToSets(ending, true);
}

std::vector<std::string> TBlacklist::DomainListItems() const {
  std::vector<std::string> items = domains_;
  // Domains first, then endings, each in stored order.
  items.insert(items.end(), top_levels_.begin(), top_levels_.end());
  return items;
}

// --- Counting, the grid and the search -----------------------------------------------------

int TBlacklist::BlacklistCount() const { return store_.IsOpen() ? store_.RecordCount() : 0; }

int TBlacklist::GridRowCount() const { return std::max(1, BlacklistCount()); }

std::string TBlacklist::AddressAt(int row) {
  // Rows outside the store give an empty address. For a row in range the store moves there, and
  // Search later starts from that position.
  if (row < 0 || row >= BlacklistCount()) return "";
  store_.MoveTo(row);
  return store_.ItemKey();
}

void TBlacklist::ForEachAddress(const std::function<bool(const std::string&)>& visit) {
  RequireOpen();
  const int count = BlacklistCount();
  for (int row = 0; row < count; ++row) {
    store_.MoveTo(row);
    if (!visit(store_.ItemKey())) break;
  }
}

int TBlacklist::Search(std::string_view text) {
  std::vector<std::string> pieces;
  SplitOnChars(text, pieces, ";");
  if (pieces.empty()) return -1;
  const int count = BlacklistCount();
  // A search from the last row starts over at the first, so repeated searches wrap around. Only
  // the first ";" piece is looked for, and a failed search gives the last row, or 0 when the list
  // is empty.
  if (count > 0 && store_.ItemIndex() == count - 1) store_.MoveFirst();
  if (store_.SearchFrom("<" + pieces.front() + ">")) return store_.ItemIndex();
  return std::max(0, count - 1);
}

// --- Count labels ---------------------------------------------------------------------------

std::string BlacklistGridLabel(int count) {
  return "LISTE NOIRE : " + std::to_string(count) + " adresses";
}

std::string BlacklistTimerLabel(std::string_view caption, int count) {
  // Singular only for 0 and 1: a count of 1 gives "caption : 1 adresse", and 2 gives "caption : 2
  // adresses".
  return std::string(caption) + " : " + std::to_string(count) +
         (count > 1 ? " adresses" : " adresse");
}

}  // namespace tess
