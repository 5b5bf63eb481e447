// SentStore: the memory, kept across sessions and projects, of every address a message was
// handed to, with the project release it came from and when.
//
// The memory is one TQDB container shared by all projects (Tessaline.edb by default):
//   setting "Version"   "0", the mark of this layout;
//   setting "Projects"  one line per release key: key "=" number of addresses recorded, CR LF
//                       after each line;
//   record per address  key: the address trimmed and cut to a store key; body: the sends to it,
//                       ">" release key "=" short local date and time, joined with ";".
// A release key is the project's identifier, "-" and its release number ("spring-3").
//
// A sending session opens the store once (LoadSentStore), asks IsAlreadySent for each address of
// a real session, calls RecordSent after each message handed to the server, accepted or refused,
// and closes it once (SaveSentStore). Nothing keeps it open between sessions.
//
// Several sessions (of different projects, in different processes) may use the store at once:
// loading and saving take a lock (the file STORE.lock beside it, see FileLock), and a save that
// finds the file changed since its load merges this session's sends into it instead of
// replacing it, so that no process loses another's records.
//
// No member throws. The caller shows the notices: "qsEmailsDbLoad" around LoadSentStore, and
// "qsEmailsDbSave" around SaveSentStore when Dirty() is true beforehand.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"

namespace tess {

class TQDB;

// The check a session makes with the store, from the sending page: 0 when the store is not
// used (neither read nor written), else the index of the check-mode list plus 1.
inline constexpr int kSentStoreUnused = 0;
inline constexpr int kSentStoreSameProject = 1;  // skip addresses served by any release
inline constexpr int kSentStoreSameRelease = 2;  // skip addresses served by this release
inline constexpr int kSentStoreRecordOnly = 3;   // never skip; only record
int SentStoreMode(bool useStore, int checkListIndex);

// The release key of a project release: projectId "-" release in decimal.
std::string ReleaseKey(std::string_view projectId, int release);

struct SentStoreLoadResult {
  bool opened = false;  // whether the store is open afterwards
  // When the file held a store of another layout: the numbered name it was moved to before a
  // new store was started in its place.
  std::string set_aside_as;
  // The store error that stopped the load, "" when none. With opened false the session runs
  // without the store.
  std::string error;
};

class SentStore {
 public:
  SentStore();
  // Closes an open store as SaveSentStore would.
  ~SentStore();
  SentStore(const SentStore&) = delete;
  SentStore& operator=(const SentStore&) = delete;

  // Where RecordSent takes the date and time of a send from; CurrentLocalTime by default.
  void SetClock(std::function<LocalDateTime()> clock) { clock_ = std::move(clock); }

  // Opens fileName (its folder and the file are created when missing), first closing a store
  // still open as SaveSentStore does. A new store gets the setting "Version" = "0". An existing
  // file without that setting is closed and moved to FreeNumberedName(fileName)
  // ("Tessaline-0.edb", then "-1"...), and a new store holding only that setting is started
  // under fileName. The "Projects" lines are loaded and
  // the store is not dirty. A store error stops the load where it happened: the store stays
  // open as far as it got (so a failure after opening still leaves it usable), the dirty flag
  // as it was. When the old file cannot be moved aside the store is left closed, so that nothing
  // is written into a file of another layout.
  SentStoreLoadResult LoadSentStore(const std::string& fileName);

  bool IsOpen() const;
  bool Dirty() const { return dirty_; }

  // Whether the session should skip address: false unless the store is open and mode is
  // kSentStoreSameProject or kSentStoreSameRelease. The address's sends are its body cut at ";"
  // (empty pieces skipped); the name of a send is the text before its first "=". Same project:
  // a name begins with ">" projectId "-". Same release: a name is exactly ">" and the release
  // key. Names compare byte for byte. A read error gives false.
  bool IsAlreadySent(std::string_view address, int mode, std::string_view projectId, int release);

  // Records one send of the release to address: nothing, and false, unless the store is open
  // and projectId is not empty. Otherwise the store becomes dirty and true is returned: the
  // caller then marks the release as sent in the project (SentRelease = Release, ReleaseDirty
  // cleared), whether or not the write below succeeded. The release's count in "Projects" grows
  // by one (a new release's line is written to the store at once, the counts at
  // SaveSentStore), and a send dated by the clock is appended to the address's record (none for an
  // address that is empty once trimmed). A store error loses this record silently.
  bool RecordSent(std::string_view address, std::string_view projectId, int release);
  // The same, dated when instead of now (a session settled after the fact).
  bool RecordSent(std::string_view address, std::string_view projectId, int release,
                  const LocalDateTime& when);

  // When the store is open: writes the "Projects" lines, compacts the store and saves its index
  // when dirty, clears the dirty flag, closes the store (writing its container) and forgets the
  // lines. When another process replaced the file since the load, its records stay and this
  // store's sends are added to them (each send an address lacks, the counts of "Projects" grown
  // by what this store added). Returns "" or the text of the error that stopped it (the lock
  // not obtained in time counts as one); the store is closed and its lines forgotten either
  // way, the container on disk being what the last successful write left.
  std::string SaveSentStore();

  // The "Projects" lines as they stand in memory (CR LF after each).
  std::string ProjectsText() const;

 private:
  struct ProjectsLine {
    std::string name;   // the text before the first "=", or the whole line without one
    std::string value;  // the text after it, kept when it is not a number
    int64_t count = 0;
    bool numeric = false;  // count stands for value
    bool has_equals = false;
  };

  // The "Projects" lines of text.
  static std::vector<ProjectsLine> ParseProjects(std::string_view text);
  static std::string ProjectsText(const std::vector<ProjectsLine>& lines);
  void LoadProjects(std::string_view text);
  void WriteBack();
  void MergeIntoFile();
  // Adds one to the release's line; returns true when the line is new.
  bool CountRelease(const std::string& releaseKey);
  void Discard();

  std::unique_ptr<TQDB> store_;
  std::string file_name_;
  // The file as this store loaded it: another identity at save time means another process
  // wrote it meanwhile.
  std::optional<FileIdentity> loaded_identity_;
  // The counts of "Projects" as loaded, by release key: what this store added is the rest.
  std::unordered_map<std::string, int64_t> loaded_counts_;
  std::vector<ProjectsLine> projects_;
  std::unordered_map<std::string, size_t> project_lines_;  // name -> first line of that name
  bool dirty_ = false;
  std::function<LocalDateTime()> clock_;
};

}  // namespace tess
