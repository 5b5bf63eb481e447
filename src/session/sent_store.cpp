/*
 * Keeps a store, in a TQDB container, of which addresses each project release was sent to, and a
 * "Projects" setting that counts sends per release. LoadSentStore locks a side lock file and sets
 * aside a container of another layout. It reads the counts and remembers the file's identity.
 * RecordSent appends a send ">project-release=date" to the address's record and counts it.
 * SaveSentStore locks again and writes the container back, or merges this store's counts and sends
 * into the file when its identity changed since the load. Both end in Discard, which drops the
 * container and every in-memory count.
 */
#include "session/sent_store.h"

#include <algorithm>
#include <charconv>
#include <exception>

#include "platform/file_lock.h"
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
// Another session's load or save holds the store for the time of a compaction at most.
constexpr int kLockTimeoutMs = 60 * 1000;

std::string LockFileOf(const std::string& storeFile) { return storeFile + ".lock"; }

std::string LockError(const std::string& storeFile, FileLock::Result result) {
  if (result == FileLock::Result::kBusy) {
    return "The store " + storeFile + " stayed locked by another program for a minute.";
  }
  return "Cannot lock the store " + storeFile + " (" + LockFileOf(storeFile) + ").";
}

// Splits a store body into its sends (the entries between ";"), empty pieces skipped.
std::vector<std::string_view> Sends(std::string_view body) {
  std::vector<std::string_view> sends;
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find(';', start);
    if (end == std::string_view::npos) end = body.size();
    if (end > start) sends.push_back(body.substr(start, end - start));
    start = end + 1;
  }
  return sends;
}

// The address is trimmed before CutKey makes its key.
std::string_view AddressKey(std::string_view address) { return CutKey(TrimView(address)); }

std::string ErrorText(const std::exception& error) {
  const char* what = error.what();
  // An empty message is replaced by a generic text.
  return what != nullptr && *what != '\0' ? what : "store error";
}

// Calls visit(name) for the name of each send in body until it returns true.
template <typename Visit>
bool AnySendName(std::string_view body, Visit&& visit) {
  for (std::string_view send : Sends(body)) {
    size_t equals = send.find('=');
    // A send without "=" gives an empty name.
    if (visit(equals == std::string_view::npos ? std::string_view() : send.substr(0, equals))) {
      return true;
    }
  }
  return false;
}

bool ParseCount(std::string_view text, int64_t& count) {
  // Only a text that is wholly a number passes; empty text fails before from_chars is called.
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

int SentStoreMode(bool useStore, int checkListIndex) {
  // Mode 0 means unused, so the check-list index is shifted by one: index 0 gives mode 1.
  return useStore ? checkListIndex + 1 : kSentStoreUnused;
}

// ("P7", 3) gives "P7-3".
std::string ReleaseKey(std::string_view projectId, int release) {
  std::string key(projectId);
  key += '-';
  key += std::to_string(release);
  return key;
}

// The clock is a member so that RecordSent's date can come from elsewhere.
SentStore::SentStore() : clock_(CurrentLocalTime) {}

// Saves on destruction; the error text SaveSentStore returns is dropped here.
SentStore::~SentStore() { SaveSentStore(); }

bool SentStore::IsOpen() const { return store_ != nullptr && store_->IsOpen(); }

SentStoreLoadResult SentStore::LoadSentStore(const std::string& fileName) {
  SentStoreLoadResult result;
  // A store already open is saved and dropped before another one is loaded.
  if (store_ != nullptr) SaveSentStore();
  store_ = std::make_unique<TQDB>();
  file_name_ = fileName;
  FileLock lock;
  try {
    const std::string folder = FolderOf(fileName);
    if (!folder.empty()) EnsureFolder(folder);
    const FileLock::Result locked = lock.Lock(LockFileOf(fileName), true, kLockTimeoutMs);
    if (locked != FileLock::Result::kLocked) {
      result.error = LockError(fileName, locked);
      Discard();
      return result;
    }
    const bool existed = FileExists(fileName);
    store_->SetFileName(fileName);
    // A container just created gets the layout version at once.
    if (!existed) {
      // Nothing to set aside: the container was just created.
      store_->WriteSettingText(kVersionSetting, kLayoutVersion);
    } else if (!store_->HasSetting(kVersionSetting) ||
               store_->ReadSettingText(kVersionSetting) != kLayoutVersion) {
      store_->Close();
      // Another layout, or a newer one: keep it whole under a free numbered name and start
      // afresh, rather than mixing this layout's records into it.
      const std::string aside = FreeNumberedName(fileName);
      if (!MoveFile(fileName, aside)) {
        result.error = "Cannot rename " + fileName + " to " + aside;
        Discard();
        return result;
      }
      result.set_aside_as = aside;
      store_->SetFileName(fileName);
      store_->WriteSettingText(kVersionSetting, kLayoutVersion);
    }
    if (store_->HasSetting(kProjectsSetting)) {
      LoadProjects(store_->ReadSettingText(kProjectsSetting));
    }
    // Counts as loaded are kept so that a merge at save adds only what this session counted.
    // try_emplace keeps the first of duplicate names.
    for (const ProjectsLine& line : projects_) {
      if (line.numeric) loaded_counts_.try_emplace(line.name, line.count);
    }
    // Compared at save to find out whether another program replaced the file.
    loaded_identity_ = IdentityOf(fileName);
    dirty_ = false;
  } catch (const std::exception& error) {
    result.error = ErrorText(error);
  }
  // After an exception IsOpen decides the result, and a store that is not open is discarded.
  result.opened = IsOpen();
  if (!result.opened) Discard();
  return result;
}

void SentStore::LoadProjects(std::string_view text) {
  projects_ = ParseProjects(text);
  project_lines_.clear();
  // Each name maps to the index of its first line.
  for (size_t i = 0; i < projects_.size(); ++i) project_lines_.try_emplace(projects_[i].name, i);
}

// Lines are split on LF, and a trailing CR is dropped. "A-1=5" is numeric with count 5, "A-1=x"
// keeps its value as text, and "A-1" has no equals sign. Empty lines are skipped.
std::vector<SentStore::ProjectsLine> SentStore::ParseProjects(std::string_view text) {
  std::vector<ProjectsLine> lines;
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
    lines.push_back(std::move(entry));
  }
  return lines;
}

std::string SentStore::ProjectsText() const { return ProjectsText(projects_); }

// Rebuilds the text line by line with CR LF; a non-numeric value is written back as it was read.
std::string SentStore::ProjectsText(const std::vector<ProjectsLine>& lines) {
  std::string text;
  for (const ProjectsLine& line : lines) {
    text += line.name;
    if (line.has_equals) {
      text += '=';
      text += line.numeric ? std::to_string(line.count) : line.value;
    }
    text += "\r\n";
  }
  return text;
}

// True only when a new line is added, with a count of 1. An existing line's count grows by one, so
// "A-1=5" becomes 6.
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

// Same-project mode matches a send of any release of the project, and same-release mode only an
// exact project and release. Every other mode gives false. With body ">P7-2=…", project "P7" is
// found in the first mode but release 3 is not found in the second. The prefix "P7-" does not
// match "P70-1".
bool SentStore::IsAlreadySent(std::string_view address, int mode, std::string_view projectId,
                              int release) {
  if (!IsOpen()) return false;
  if (mode != kSentStoreSameProject && mode != kSentStoreSameRelease) return false;
  try {
    if (!store_->SeekKey(AddressKey(address))) return false;
    const std::string body = store_->ReadRecordText();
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
  return RecordSent(address, projectId, release, clock_());
}

bool SentStore::RecordSent(std::string_view address, std::string_view projectId, int release,
                           const LocalDateTime& when) {
  if (!IsOpen() || projectId.empty()) return false;
  // Set before any write, so that SaveSentStore compacts the store even if a later step fails.
  dirty_ = true;
  const std::string releaseKey = ReleaseKey(projectId, release);
  try {
    // The setting is rewritten only when a new release line appears; the growing counts of
    // existing lines reach the store at save.
    if (CountRelease(releaseKey)) store_->WriteSettingText(kProjectsSetting, ProjectsText());
  } catch (const std::exception&) {
    // The count stays in memory and reaches the store at SaveSentStore.
  }
  try {
    const std::string_view key = AddressKey(address);
    // An address with an empty key is counted but gets no record, and the result is still true.
    if (key.empty()) return true;
    std::string body = store_->SeekKey(key) ? store_->ReadRecordText() : std::string();
    // Sends are joined by ';', each one after its '>' marker.
    if (!body.empty()) body += ';';
    body += '>';
    body += releaseKey;
    body += '=';
    body += FormatShortDateTime(when);
    store_->WriteText(key, body);
  } catch (const std::exception&) {
    // A lost record only means this address may be sent to again.
  }
  return true;
}

// Returns "" on success or when nothing is open, otherwise the error text. The store is discarded
// in every case.
std::string SentStore::SaveSentStore() {
  if (!IsOpen()) {
    Discard();
    return "";
  }
  std::string error;
  FileLock lock;
  const FileLock::Result locked = lock.Lock(LockFileOf(file_name_), true, kLockTimeoutMs);
  try {
    if (locked != FileLock::Result::kLocked) {
      error = LockError(file_name_, locked);
    } else if (IdentityOf(file_name_) == loaded_identity_) {
      WriteBack();
    } else {
      MergeIntoFile();
    }
  } catch (const std::exception& failure) {
    error = ErrorText(failure);
  }
  Discard();
  return error;
}

void SentStore::WriteBack() {
  store_->WriteSettingText(kProjectsSetting, ProjectsText());
  // Compaction and the index are written only when a send was recorded since the load.
  if (dirty_) {
    store_->Compact();
    store_->SaveIndex();
  }
  dirty_ = false;
  store_->Close();
}

void SentStore::MergeIntoFile() {
  TQDB theirs;
  theirs.SetFileName(file_name_);
  if (!theirs.HasSetting(kVersionSetting)) theirs.WriteSettingText(kVersionSetting, kLayoutVersion);
  // Counts: theirs, grown by what this store added to its own since the load.
  std::vector<ProjectsLine> lines = theirs.HasSetting(kProjectsSetting)
                                        ? ParseProjects(theirs.ReadSettingText(kProjectsSetting))
                                        : std::vector<ProjectsLine>();
  for (const ProjectsLine& ours : projects_) {
    auto loaded = loaded_counts_.find(ours.name);
    // Only what this store added since the load is added to the file's count. With 5 loaded, 7 now
    // here and 9 in the file, the file gets 11.
    const int64_t added = ours.count - (loaded == loaded_counts_.end() ? 0 : loaded->second);
    if (!ours.numeric || added <= 0) continue;
    auto line = std::find_if(lines.begin(), lines.end(),
                             [&](const ProjectsLine& l) { return l.name == ours.name; });
    if (line == lines.end()) {
      lines.push_back(ProjectsLine{ours.name, "", added, true, true});
    } else {
      line->count = (line->numeric ? line->count : 0) + added;
      line->numeric = line->has_equals = true;
    }
  }
  theirs.WriteSettingText(kProjectsSetting, ProjectsText(lines));
  // Sends: every one of this store that theirs lacks joins it.
  for (int index = 0; index < store_->RecordCount(); ++index) {
    store_->MoveTo(index);
    const std::string key = store_->ItemKey();
    const std::string ours = store_->ReadRecordText();
    const std::string before = theirs.SeekKey(key) ? theirs.ReadRecordText() : std::string();
    if (before == ours) continue;
    // Each send of theirs answers one equal send of this store (an address may hold the same
    // send twice); the sends left over are this store's own.
    std::unordered_map<std::string_view, int> known;
    for (std::string_view send : Sends(before)) ++known[send];
    std::string body = before;
    bool grown = false;
    for (std::string_view send : Sends(ours)) {
      if (int& left = known[send]; left > 0) {
        --left;
        continue;
      }
      if (!body.empty()) body += ';';
      body += send;
      grown = true;
    }
    if (grown) theirs.WriteText(key, body);
  }
  theirs.Compact();
  theirs.SaveIndex();
  theirs.Close();
  // This store's copy is not written: the merged file holds everything.
  store_->SetReadOnly(true);
  store_->Close();
  dirty_ = false;
}

void SentStore::Discard() {
  // A store that could not be written keeps trying at destruction, where errors are swallowed.
  store_.reset();
  projects_.clear();
  project_lines_.clear();
  loaded_counts_.clear();
  loaded_identity_.reset();
  dirty_ = false;
}

}  // namespace tess
