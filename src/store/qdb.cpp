/*
 * Implements the TQDB record store through Impl, which holds the properties and the open state,
 * while TQDB's own methods forward to it. Opening expands the name, creates an empty container
 * when none exists, notes the container's identity and permission bits, unpacks it into a working
 * data file and a working index file in the temporary folder, and loads the index into the records
 * and settings KeyIndex objects. Reads and writes then go to the working data file: a body that
 * fits its old slot is overwritten in place, a longer one is appended, and each change sets
 * modified_. Closing writes the index file, packs both working files into a temporary container,
 * renames or copies it over the target, and then removes the working files.
 */
#include "store/qdb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <new>
#include <optional>
#include <utility>

#include "platform/files.h"
#include "platform/folders.h"
#include "store/body_cache.h"
#include "store/container.h"
#include "store/data_file.h"
#include "store/file_io.h"
#include "store/index_section.h"
#include "store/key_index.h"
#include "store/lzrw1.h"
#include "store/record_key.h"

namespace tess {

namespace {

// Setting key whose one-byte body 1 makes record keys case-sensitive; LoadIndex reads it and
// SetCaseSensitive writes it.
constexpr char kCaseSensitiveSetting[] = "QDBCaseSensitive";
// Bytes; the same value cache_ starts with, so CacheSize() and the real capacity agree until
// SetCacheSize is called.
constexpr int kDefaultCacheSize = 65536;
// Offsets, sizes and the data section's length are 32-bit signed in the container.
constexpr uint64_t kMaxDataSize = INT32_MAX;

// With expand, a relative name is put under CurrentFolder() and normalized lexically, so "a/../b"
// names b in the current folder. Only the file part is checked for a dot, so "notes" becomes
// "notes.QDB" while "x.d/notes" also becomes "x.d/notes.QDB".
std::string ExpandName(const std::string& name, bool expand) {
  std::string full = name;
  if (expand) {
    if (!IsAbsolutePath(full)) full = CurrentFolder() + full;
    full = std::filesystem::path(full).lexically_normal().string();
  }
  if (FileNameOf(full).find('.') == std::string::npos) full += ".QDB";
  return full;
}

// Owns one descriptor and closes it on destruction; copying is deleted so that the descriptor is
// closed once.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting whether the last writes reached the file.
  bool Close() {
    // The member is cleared before close is called, so the destructor never closes the descriptor
    // a second time, even when close fails.
    int fd = std::exchange(fd_, -1);
    // A descriptor that is already closed (or never opened, -1) reports success.
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

}  // namespace

class TQDB::Impl {
 public:
  explicit Impl(TQDB& owner) : owner_(owner) {}

  // --- Properties ---------------------------------------------------------------------------
  std::string file_name;
  std::string written_file_name;
  // Open turns this on for a read-only file and nothing but SetReadOnly turns it off, so it
  // carries over to files opened later.
  bool read_only = false;
  bool save_on_close = true;
  bool expanded_file_names = true;
  bool compression = false;
  // Kept as given, negative values included; the cache itself gets capacity 0 for those.
  int cache_size = kDefaultCacheSize;
  std::string password;

  // --- Open state ---------------------------------------------------------------------------
  bool open = false;
  // Entries point at bodies in data_; key views may point into loaded_index_.
  KeyIndex records;
  KeyIndex settings;
  // Valid only while records is non-empty; SetPosition keeps item_key in step with it.
  size_t item_index = 0;
  // A copy of the current key rather than a view, so it survives erasing or re-sorting entries.
  std::string item_key;
  bool eof = false;
  bool bof = false;

  void SetFileName(const std::string& name);
  void Close();
  void ReleaseWorkingState();

  // Throws the bare no-file text, without a file name, since file_name is empty while closed.
  void CheckOpen() const {
    if (!open) throw EQDBNoFile(std::string(qdb_text::kNoFile));
  }
  void RaiseNoData() const;
  void RaiseOutOfBounds() const;
  void RaiseReadOnly() const;

  void SaveIndex();
  void Compact();
  // Negative sizes give capacity 0, while cache_size keeps the value given, so CacheSize() returns
  // it.
  void SetCacheSize(int bytes) {
    cache_size = bytes;
    cache_.SetCapacity(bytes > 0 ? static_cast<size_t>(bytes) : 0);
  }
  void SetContainerMode(mode_t mode) { container_mode_ = mode; }

  void SetPosition(size_t position);
  void MoveTo(int index);
  bool SeekKey(std::string_view key);
  bool SearchFrom(std::string_view pattern);

  void AddRecord(std::string_view key, std::string_view body);
  void ReplaceRecord(std::string_view body);
  std::string ReadRecord();
  int64_t RecordSize();
  void DeleteRecord();
  void SetCaseSensitive(bool value);

  std::string ReadSettingBody(std::string_view key);
  void WriteSetting(std::string_view key, std::string_view body);

 private:
  void Open(const std::string& full_name);
  void LoadIndex(size_t index_size, uint64_t data_size);
  // Whether setting (the "QDBCaseSensitive" entry, when there is one) says true.
  bool CaseSensitiveSetting(const IndexEntry* setting);
  void CreateWorkingFiles();
  void WriteIndexFile();
  void WriteContainer(const std::string& target);
  std::string ReadBody(const IndexEntry& entry, bool use_cache);
  // The bytes to store for body: body itself, or its compressed form kept in compressed.
  std::string_view StoredForm(std::string_view body, std::string& compressed) const;
  // Appends body at the end of the data file and returns its offset.
  uint32_t AppendBody(std::string_view body);
  void WriteBodyAt(uint32_t offset, std::string_view body);
  [[noreturn]] void ThrowIndexError(std::string_view text) const {
    throw EQDBIndexError(FormatQdbText(text, file_name));
  }
  [[noreturn]] void ThrowFileError(int error_number) const {
    throw EQDBFileError(FileErrorText(error_number, file_name));
  }

  TQDB& owner_;
  DataFile data_;
  std::string data_path_;
  std::string index_path_;
  // The working index file as it was loaded, mapped: the keys of loaded entries point into it.
  // Replacing the file (SaveIndex) leaves the mapping as it was.
  LargeBuffer loaded_index_;
  // Holds expanded bodies of records, keyed by cut key; settings are never put in it.
  BodyCache cache_{kDefaultCacheSize};
  // Identity of the container at open or last write; Close compares it with the file's current
  // identity.
  std::optional<FileIdentity> identity_;
  // Permission bits for the written container: 0644 until Open copies those of an existing file or
  // SetFileMode sets them.
  mode_t container_mode_ = 0644;
  // Set by every change to the index or offsets, cleared only by a successful WriteIndexFile;
  // SaveIndex writes only when set.
  bool modified_ = false;
};

// --- Opening and closing ------------------------------------------------------------------

void TQDB::Impl::SetFileName(const std::string& name) {
  // The empty name only closes.
  if (name.empty()) {
    Close();
    return;
  }
  std::string full = ExpandName(name, expanded_file_names);
  // The same expanded name while open does nothing: no write-back, position kept.
  if (open && full == file_name) return;
  // When Close throws, the old store stays open and Open is not reached.
  Close();
  Open(full);
}

void TQDB::Impl::CreateWorkingFiles() {
  // The index file is named after the data file; when that name is taken, start over with
  // another data file rather than share a name.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string data_path = CreateTempFile(TempFolder(), "QDB");
    if (data_path.empty()) ThrowIndexError(qdb_text::kNoTempFile);
    // Same folder, "QIX" followed by the data file's name from its fourth character on: a data
    // file named QDB12ab gives QIX12ab.
    std::string index_path = FolderOf(data_path) + "QIX" + FileNameOf(data_path).substr(3);
    // O_EXCL never takes over an existing file; 0600 keeps the unpacked index private.
    int fd = ::open(index_path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      data_path_ = data_path;
      index_path_ = index_path;
      return;
    }
    // Saved before RemoveFile can overwrite errno.
    int error_number = errno;
    RemoveFile(data_path);
    // Only a name clash retries; any other error drops the data file and gives up.
    if (error_number != EEXIST) ThrowFileError(error_number);
  }
  ThrowIndexError(qdb_text::kNoTempFile);
}

void TQDB::Impl::Open(const std::string& full_name) {
  // Set first so that error texts name the file; the catch below clears it again.
  file_name = full_name;
  try {
    if (!FileExists(file_name)) {
      int fd = ::open(file_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      // EEXIST means another process created the file after the check; its container is opened
      // instead.
      if (fd < 0 && errno != EEXIST) ThrowFileError(errno);
      if (fd >= 0) {
        Descriptor created(fd);
        std::string empty = EmptyContainer();
        // A failed write or close removes the partial file so that later opens do not find a
        // broken container; errno is taken right after.
        if (!WriteAll(fd, empty.data(), empty.size()) || !created.Close()) {
          int error_number = errno;
          RemoveFile(file_name);
          ThrowFileError(error_number);
        }
      }
    }
    // Taken before unpacking, so that a write by another process while the store is open shows at
    // Close.
    identity_ = IdentityOf(file_name);
    struct stat info;
    // When stat fails, container_mode_ keeps its previous value, which may come from an earlier
    // file or SetFileMode.
    if (::stat(file_name.c_str(), &info) == 0) container_mode_ = info.st_mode & 07777;
    if (IsReadOnlyFile(file_name)) read_only = true;

    CreateWorkingFiles();
    Descriptor data_fd(::open(data_path_.c_str(), O_WRONLY | O_CLOEXEC));
    if (data_fd.get() < 0) ThrowFileError(errno);
    Descriptor index_fd(::open(index_path_.c_str(), O_RDWR | O_CLOEXEC));
    if (index_fd.get() < 0) ThrowFileError(errno);
    UnpackedContainer unpacked = UnpackContainer(file_name, data_fd.get(), index_fd.get(),
                                                 owner_.OnDemandPassword, file_name);
    // Both descriptors must be closed, with their errors checked, before data_ reopens the data
    // file by path.
    if (!data_fd.Close() || !index_fd.Close()) ThrowFileError(errno);
    if (!data_.Open(data_path_)) ThrowFileError(errno);
    // Replaces any password set before opening.
    password = unpacked.protected_by_password ? unpacked.password : std::string();
    // Must outlive records and settings, whose loaded keys point into it.
    loaded_index_ = std::move(unpacked.index);

    try {
      LoadIndex(loaded_index_.size(), unpacked.data_size);
    } catch (const std::bad_alloc&) {
      ThrowIndexError(qdb_text::kInvalidFile);
    }
    open = true;
    modified_ = false;
    eof = bof = false;
    // With no records, item_index stays 0 and item_key empty.
    if (!records.empty()) SetPosition(0);
  } catch (...) {
    // Removes working files and loaded state, leaving the store closed; read_only and password
    // keep what Open set.
    ReleaseWorkingState();
    file_name.clear();
    throw;
  }
}

bool TQDB::Impl::CaseSensitiveSetting(const IndexEntry* setting) {
  // A missing setting means case-insensitive; so does a body of any other length or value.
  if (setting == nullptr) return false;
  std::string body = ReadBody(*setting, false);
  return body.size() == 1 && body[0] == 1;
}

void TQDB::Impl::LoadIndex(size_t index_size, uint64_t data_size) {
  // The records' comparison must be known as they are loaded: keys that differ only in case are
  // distinct in a case-sensitive store and would be dropped as duplicates. Writers put the
  // settings first, so it is known when the first record comes; an index that says otherwise
  // later is loaded again.
  std::optional<size_t> count = IndexEntryCount(loaded_index_.data(), index_size);
  // An index whose entry count cannot be read is rejected before anything is loaded.
  if (!count) ThrowIndexError(qdb_text::kInvalidFile);
  std::vector<IndexEntry> found_settings;
  bool started = false;
  auto load = [&](const IndexEntry& entry) {
    if (entry.flags & kSettingFlag) {
      found_settings.push_back(entry);
      return;
    }
    if (!started) {
      // Of equal keys the first in list order counts: the last found.
      const IndexEntry* setting = nullptr;
      for (const IndexEntry& found : found_settings) {
        if (CompareKeys(found.Key(), kCaseSensitiveSetting, false) == 0) setting = &found;
      }
      // Passes the entry count less the settings already found.
      records.BeginLoad(CaseSensitiveSetting(setting), loaded_index_.data(),
                        *count - found_settings.size());
      started = true;
    }
    records.LoadPrevious(entry);
  };
  // Prepares records even when no record ever comes and the lambda's BeginLoad is never reached.
  records.BeginLoad(false, loaded_index_.data(), 0);
  if (!ForEachIndexEntry(loaded_index_.data(), index_size, data_size, load)) {
    ThrowIndexError(qdb_text::kInvalidFile);
  }
  // settings.Load receives them in the opposite order to how they were found.
  std::reverse(found_settings.begin(), found_settings.end());
  settings.Clear();
  settings.Load(found_settings);
  records.EndLoad();
  // Read again from the finished settings: a setting found after the first record can change the
  // answer.
  std::optional<size_t> position = settings.Find(kCaseSensitiveSetting);
  bool wanted = CaseSensitiveSetting(position ? &settings.At(*position) : nullptr);
  if (wanted == records.case_sensitive()) return;
  // Loads all records again with the wanted comparison; the walk succeeded once already, so its
  // result is not checked.
  records.BeginLoad(wanted, loaded_index_.data(), *count);
  ForEachIndexEntry(loaded_index_.data(), index_size, data_size, [this](const IndexEntry& entry) {
    if (!(entry.flags & kSettingFlag)) records.LoadPrevious(entry);
  });
  records.EndLoad();
}

// Returns to the closed state without writing anything; the callers clear file_name themselves.
void TQDB::Impl::ReleaseWorkingState() {
  cache_.Clear();
  data_.Close();
  if (!data_path_.empty()) RemoveFile(data_path_);
  if (!index_path_.empty()) RemoveFile(index_path_);
  data_path_.clear();
  index_path_.clear();
  records.Clear();
  records.SetCaseSensitive(false);
  settings.Clear();
  // Released after records and settings are cleared, since their keys may point into it.
  loaded_index_ = LargeBuffer();
  open = false;
  modified_ = false;
  item_index = 0;
  item_key.clear();
  eof = bof = false;
}

void TQDB::Impl::WriteIndexFile() {
  // Written beside the real index file, then moved over it, so that a failure leaves the previous
  // index file whole.
  std::string temp = CreateTempFile(TempFolder(), "QDT");
  if (temp.empty()) ThrowIndexError(qdb_text::kNoTempFile);
  Descriptor fd(::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  bool ok = fd.get() >= 0 && WriteIndexSection(fd.get(), settings, records);
  // Close runs first, even when writing failed, so the descriptor is always released.
  ok = fd.Close() && ok;
  // errno is that of the failing step: the open, the write, the close or the move.
  if (!ok || !MoveFile(temp, index_path_)) {
    int error_number = errno;
    RemoveFile(temp);
    ThrowFileError(error_number);
  }
  // Cleared only after the move succeeded.
  modified_ = false;
}

void TQDB::Impl::WriteContainer(const std::string& target) {
  // Beside the container, so that the rename replaces it in one step; a folder that cannot take
  // a new file leaves only the copy through the temporary folder.
  std::string folder = FolderOf(target);
  // A target without a folder part is written in the current folder.
  std::string temp = CreateTempFile(folder.empty() ? "./" : folder, "QDD");
  bool beside = !temp.empty();
  if (!beside) temp = CreateTempFile(TempFolder(), "QDD");
  if (temp.empty()) ThrowIndexError(qdb_text::kNoTempFile);
  try {
    Descriptor out(::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (out.get() < 0) ThrowFileError(errno);
    Descriptor index_fd(::open(index_path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (index_fd.get() < 0) ThrowFileError(errno);
    // Packs data_ and the working index file as they are on disk, with the password and file name.
    PackContainer(out.get(), data_, index_fd.get(), password, file_name);
    // The bits are set and the bytes reach the disk before the rename can replace the old
    // container.
    if (::fchmod(out.get(), container_mode_) != 0 || ::fsync(out.get()) != 0 || !out.Close()) {
      ThrowFileError(errno);
    }
    if (beside) {
      if (::rename(temp.c_str(), target.c_str()) != 0) ThrowFileError(errno);
    } else {
      // Cleared so that a CopyFile failure that leaves errno alone reports 0 rather than an older
      // error.
      errno = 0;
      if (!CopyFile(temp, target)) ThrowFileError(errno);
      RemoveFile(temp);
    }
  } catch (...) {
    // On any failure the temporary container is removed; the target keeps its previous contents,
    // except after a partial copy.
    RemoveFile(temp);
    throw;
  }
}

void TQDB::Impl::Close() {
  // Already closed: only a name left from before is cleared.
  if (!open) {
    file_name.clear();
    return;
  }
  // A failure before the container is written leaves the store open with everything it holds,
  // so that nothing is lost and the caller may try again.
  if (!read_only && save_on_close) WriteIndexFile();
  cache_.Clear();
  if (!read_only) {
    std::string target = file_name;
    std::optional<FileIdentity> now = IdentityOf(target);
    // A container that has disappeared gives nullopt and is written under its own name.
    if (now && now != identity_) {
      // Someone else wrote the container meanwhile: theirs stays, ours goes beside it.
      while (FileExists(target)) target = FolderOf(target) + "1." + FileNameOf(target);
    }
    WriteContainer(target);
    file_name = target;
    written_file_name = target;
    // Kept past the close; the next Open takes the identity again.
    identity_ = IdentityOf(target);
  }
  ReleaseWorkingState();
  file_name.clear();
}

void TQDB::Impl::SaveIndex() {
  CheckOpen();
  // Read-only stores return silently here, without RaiseReadOnly.
  if (read_only) return;
  // Bodies are flushed before the index is written, so the index never names bytes not yet in the
  // file.
  if (!data_.Flush()) ThrowIndexError(qdb_text::kCannotExtend);
  if (modified_) WriteIndexFile();
}

void TQDB::Impl::Compact() {
  CheckOpen();
  if (read_only) return;
  // Bodies of replaced or deleted entries are named by no entry, so the copy leaves them out.
  std::string fresh_path = CreateTempFile(TempFolder(), "QDB");
  if (fresh_path.empty()) ThrowIndexError(qdb_text::kNoTempFile);
  DataFile fresh;
  try {
    if (!fresh.Open(fresh_path)) ThrowFileError(errno);
    // New offsets are applied only once the new file is in place: a failure half-way must
    // leave every entry pointing into the old file.
    std::vector<uint32_t> offsets;
    offsets.reserve(settings.size() + records.size());
    std::string body;
    auto copy = [&](const IndexEntry& entry) {
      // The 64-bit sum keeps a large offset plus size from wrapping in 32 bits.
      if (uint64_t{entry.offset} + entry.size > data_.size())
        ThrowIndexError(qdb_text::kInvalidFile);
      body.resize(entry.size);
      if (!data_.ReadAt(entry.offset, entry.size, body.data())) {
        ThrowIndexError(qdb_text::kInvalidFile);
      }
      // The body's offset in the new file, recorded in the order in which ForEach visits entries.
      offsets.push_back(static_cast<uint32_t>(fresh.size()));
      if (!fresh.Append(body)) ThrowIndexError(qdb_text::kCannotExtend);
    };
    settings.ForEach(copy);
    records.ForEach(copy);
    if (!fresh.Flush()) ThrowIndexError(qdb_text::kCannotExtend);
    // The working data file's name now refers to the new file; data_ still uses the old one until
    // Swap.
    if (::rename(fresh_path.c_str(), data_path_.c_str()) != 0) ThrowFileError(errno);
    size_t next = 0;
    // ForEachMutable must visit entries in the same order as ForEach did, or bodies get the wrong
    // offsets.
    auto apply = [&](IndexEntry& entry) { entry.offset = offsets[next++]; };
    settings.ForEachMutable(apply);
    records.ForEachMutable(apply);
    // data_ takes the new file and fresh the old one, whose name is already gone, and which is
    // then closed.
    data_.Swap(fresh);
    fresh.Close();
    // Every offset changed, so the index must be written again.
    modified_ = true;
  } catch (...) {
    fresh.Close();
    RemoveFile(fresh_path);
    throw;
  }
}

// --- Failures that a hook may take instead ---------------------------------------------------

void TQDB::Impl::RaiseNoData() const {
  // With a hook, it is called and the caller returns without effect; callers write return
  // RaiseNoData() for that.
  if (owner_.WarnNoData) {
    owner_.WarnNoData();
    return;
  }
  throw EQDBNoData(FormatQdbText(qdb_text::kNoData, file_name));
}

void TQDB::Impl::RaiseOutOfBounds() const {
  if (owner_.WarnOutOfBounds) {
    owner_.WarnOutOfBounds();
    return;
  }
  // Unlike the other two, this text does not name the file.
  throw EQDBOutOfBounds(std::string(qdb_text::kOutOfBounds));
}

void TQDB::Impl::RaiseReadOnly() const {
  if (owner_.WarnReadOnly) {
    owner_.WarnReadOnly();
    return;
  }
  throw EQDBReadOnly(FormatQdbText(qdb_text::kReadOnly, file_name));
}

// --- Position ----------------------------------------------------------------------------

void TQDB::Impl::SetPosition(size_t position) {
  // Requires position < records.size(); any move clears eof and bof.
  item_index = position;
  item_key.assign(records.At(position).Key());
  eof = bof = false;
}

void TQDB::Impl::MoveTo(int index) {
  CheckOpen();
  // Checked before the bounds, so MoveLast on an empty store reports no data, not -1 out of
  // bounds.
  if (records.empty()) return RaiseNoData();
  if (index < 0 || static_cast<size_t>(index) >= records.size()) return RaiseOutOfBounds();
  SetPosition(static_cast<size_t>(index));
}

bool TQDB::Impl::SeekKey(std::string_view key) {
  CheckOpen();
  std::optional<size_t> position = records.Find(CutKey(key));
  // A missing key leaves the position as it was and raises nothing.
  if (!position) return false;
  SetPosition(*position);
  return true;
}

bool TQDB::Impl::SearchFrom(std::string_view pattern) {
  CheckOpen();
  // The pattern compares as the records do.
  KeyPattern matcher(pattern, records.case_sensitive());
  std::optional<size_t> found;
  // The walk starts at the current record, which may itself be the match.
  records.ForEachFrom(item_index, [&](size_t position, const IndexEntry& entry) {
    if (!matcher.Matches(entry.Key())) return true;
    found = position;
    return false;
  });
  if (!found) return false;
  if (*found != item_index) SetPosition(*found);
  return true;
}

// --- Bodies -----------------------------------------------------------------------------------

std::string TQDB::Impl::ReadBody(const IndexEntry& entry, bool use_cache) {
  if (use_cache) {
    // Returns a copy of the cached, already expanded body.
    if (const std::string* cached = cache_.Get(entry.Key())) return *cached;
  }
  // Computed in 64 bits so that an offset near 4 GiB plus its size cannot wrap.
  if (uint64_t{entry.offset} + entry.size > data_.size()) ThrowIndexError(qdb_text::kInvalidFile);
  std::string body(entry.size, '\0');
  if (!data_.ReadAt(entry.offset, entry.size, body.data())) ThrowIndexError(qdb_text::kInvalidFile);
  if (entry.flags & kCompressedFlag) {
    std::optional<std::string> expanded;
    try {
      expanded = ExpandBody(body);
    } catch (const std::bad_alloc&) {
      // Running out of memory while expanding is reported as a compression failure, not as a
      // broken file.
      throw EQDBNoCompress(std::string(qdb_text::kNoCompressMemory));
    }
    if (!expanded) ThrowIndexError(qdb_text::kInvalidFile);
    body = std::move(*expanded);
  }
  // The expanded form is cached, so later reads skip both the file and the expansion.
  if (use_cache) cache_.Put(entry.Key(), body);
  return body;
}

std::string_view TQDB::Impl::StoredForm(std::string_view body, std::string& compressed) const {
  // compressed must outlive the view returned when compression is on.
  if (!compression) return body;
  try {
    // A chunk that does not shrink is stored with a 2-byte length and a type byte, so a 10-byte
    // body takes 13 bytes.
    compressed = CompressBody(body);
  } catch (const std::bad_alloc&) {
    throw EQDBNoCompress(std::string(qdb_text::kNoCompressMemory));
  }
  return compressed;
}

uint32_t TQDB::Impl::AppendBody(std::string_view body) {
  // 64-bit, so the sum below is compared with INT32_MAX without wrapping.
  uint64_t offset = data_.size();
  if (offset + body.size() > kMaxDataSize || !data_.Append(body)) {
    ThrowIndexError(qdb_text::kCannotExtend);
  }
  return static_cast<uint32_t>(offset);
}

void TQDB::Impl::WriteBodyAt(uint32_t offset, std::string_view body) {
  if (!data_.WriteAt(offset, body)) ThrowIndexError(qdb_text::kCannotExtend);
}

// --- Records --------------------------------------------------------------------------------

void TQDB::Impl::AddRecord(std::string_view key, std::string_view body) {
  CheckOpen();
  if (read_only) return RaiseReadOnly();
  std::string_view cut = CutKey(key);
  std::string compressed;
  std::string_view stored = StoredForm(body, compressed);
  // Checked before Insert, so the offset and size casts below fit in 32 bits.
  if (data_.size() + stored.size() > kMaxDataSize) ThrowIndexError(qdb_text::kCannotExtend);
  std::optional<size_t> position;
  try {
    position =
        records.Insert(cut, static_cast<uint32_t>(data_.size()),
                       static_cast<uint32_t>(stored.size()), compression ? kCompressedFlag : 0);
  } catch (const std::bad_alloc&) {
    ThrowIndexError(qdb_text::kNoIndexMemory);
  }
  // A duplicate key always throws; no hook takes it.
  if (!position) throw EQDBIndexError(std::string(qdb_text::kDuplicateKey));
  try {
    AppendBody(stored);
  } catch (...) {
    // A failed append removes the entry again, leaving the index as it was.
    records.Erase(*position);
    throw;
  }
  SetPosition(*position);
  // The uncompressed body is cached under the cut key.
  cache_.Put(cut, body);
  modified_ = true;
}

void TQDB::Impl::ReplaceRecord(std::string_view body) {
  CheckOpen();
  if (records.empty()) return RaiseNoData();
  if (read_only) return RaiseReadOnly();
  IndexEntry& entry = records.At(item_index);
  // Dropped first so that a failed write cannot leave the old body cached.
  cache_.Drop(entry.Key());
  std::string compressed;
  std::string_view stored = StoredForm(body, compressed);
  // A body longer than its slot is appended and the old bytes stay until Compact: an old size of
  // 10 and a new 12 append, a new 8 overwrites.
  if (entry.size < stored.size()) {
    entry.offset = AppendBody(stored);
  } else {
    WriteBodyAt(entry.offset, stored);
  }
  entry.size = static_cast<uint32_t>(stored.size());
  // The flag follows the compression setting at the time of this write, not the record's previous
  // form.
  entry.flags = compression ? (entry.flags | kCompressedFlag) : (entry.flags & ~kCompressedFlag);
  cache_.Put(entry.Key(), body);
  modified_ = true;
}

std::string TQDB::Impl::ReadRecord() {
  CheckOpen();
  if (records.empty()) {
    RaiseNoData();
    // Reached only when a WarnNoData hook returned.
    return {};
  }
  return ReadBody(records.At(item_index), true);
}

int64_t TQDB::Impl::RecordSize() {
  CheckOpen();
  if (records.empty()) {
    RaiseNoData();
    return 0;
  }
  const IndexEntry& entry = records.At(item_index);
  // Uncompressed sizes come from the entry; compressed ones need the expanded body, read through
  // the cache.
  if (!(entry.flags & kCompressedFlag)) return entry.size;
  return static_cast<int64_t>(ReadBody(entry, true).size());
}

void TQDB::Impl::DeleteRecord() {
  CheckOpen();
  // Read-only is checked before emptiness here, unlike ReplaceRecord.
  if (read_only) return RaiseReadOnly();
  if (records.empty()) return RaiseNoData();
  cache_.Drop(records.At(item_index).Key());
  // The body's bytes stay in the data file until Compact.
  records.Erase(item_index);
  if (item_index > 0) {
    SetPosition(item_index - 1);
  } else {
    // After deleting the first record, item_index stays 0 and item_key is cleared.
    item_key.clear();
  }
  modified_ = true;
}

void TQDB::Impl::SetCaseSensitive(bool value) {
  CheckOpen();
  if (read_only) return RaiseReadOnly();
  if (value != records.case_sensitive()) {
    // Copied because re-sorting can move the current record.
    std::string current = item_key;
    records.SetCaseSensitive(value);
    // Cleared because keys that were one under the old comparison may be two under the new.
    cache_.Clear();
    modified_ = true;
    if (records.empty()) {
      item_index = 0;
      item_key.clear();
    } else if (auto position = records.Find(current); position && !current.empty()) {
      SetPosition(*position);
    } else {
      // When the old key is empty or no longer found, the old index is clamped: index 5 with 3
      // records gives 2.
      SetPosition(std::min(item_index, records.size() - 1));
    }
  }
  // Written even when the value did not change, so the store is marked modified either way.
  WriteSetting(kCaseSensitiveSetting, std::string_view(value ? "\1" : "\0", 1));
}

// --- Settings --------------------------------------------------------------------------------

std::string TQDB::Impl::ReadSettingBody(std::string_view key) {
  CheckOpen();
  std::string_view cut = CutKey(key);
  std::optional<size_t> position = settings.Find(cut);
  // A missing setting always throws EQDBBadKey; no hook takes it.
  if (!position) throw EQDBBadKey(FormatQdbText(qdb_text::kBadKey, cut));
  // Setting bodies are not cached.
  return ReadBody(settings.At(*position), false);
}

void TQDB::Impl::WriteSetting(std::string_view key, std::string_view body) {
  CheckOpen();
  if (read_only) return RaiseReadOnly();
  std::string_view cut = CutKey(key);
  if (std::optional<size_t> position = settings.Find(cut)) {
    IndexEntry& entry = settings.At(*position);
    // Same in-place-or-append rule as ReplaceRecord.
    if (entry.size < body.size()) {
      entry.offset = AppendBody(body);
    } else {
      WriteBodyAt(entry.offset, body);
    }
    entry.size = static_cast<uint32_t>(body.size());
    // Settings are stored uncompressed whatever the compression property says.
    entry.flags = (entry.flags | kSettingFlag) & ~kCompressedFlag;
  } else {
    // Checked before Insert so the 32-bit casts fit.
    if (data_.size() + body.size() > kMaxDataSize) ThrowIndexError(qdb_text::kCannotExtend);
    std::optional<size_t> inserted;
    try {
      inserted = settings.Insert(cut, static_cast<uint32_t>(data_.size()),
                                 static_cast<uint32_t>(body.size()), kSettingFlag);
    } catch (const std::bad_alloc&) {
      ThrowIndexError(qdb_text::kNoIndexMemory);
    }
    try {
      AppendBody(body);
    } catch (...) {
      settings.Erase(*inserted);
      throw;
    }
  }
  modified_ = true;
}

// --- TQDB ----------------------------------------------------------------------------------

TQDB::TQDB() : impl_(std::make_unique<Impl>(*this)) {}

TQDB::~TQDB() {
  try {
    // When closing fails, the working files are removed without the container being written, and
    // changes not in it are lost.
    impl_->Close();
  } catch (...) {
    impl_->ReleaseWorkingState();
  }
}

const std::string& TQDB::FileName() const { return impl_->file_name; }
const std::string& TQDB::WrittenFileName() const { return impl_->written_file_name; }
void TQDB::SetFileName(const std::string& name) { impl_->SetFileName(name); }
void TQDB::Close() { impl_->Close(); }
bool TQDB::IsOpen() const { return impl_->open; }
void TQDB::SaveIndex() { impl_->SaveIndex(); }
void TQDB::Compact() { impl_->Compact(); }

bool TQDB::ReadOnly() const { return impl_->read_only; }
void TQDB::SetReadOnly(bool value) { impl_->read_only = value; }
void TQDB::SetFileMode(unsigned mode) {
  impl_->SetContainerMode(static_cast<mode_t>(mode & 07777));
}
bool TQDB::SaveOnClose() const { return impl_->save_on_close; }
void TQDB::SetSaveOnClose(bool value) { impl_->save_on_close = value; }
bool TQDB::ExpandedFileNames() const { return impl_->expanded_file_names; }
void TQDB::SetExpandedFileNames(bool value) { impl_->expanded_file_names = value; }
int TQDB::CacheSize() const { return impl_->cache_size; }
void TQDB::SetCacheSize(int bytes) { impl_->SetCacheSize(bytes); }
bool TQDB::Compression() const { return impl_->compression; }
void TQDB::SetCompression(bool value) { impl_->compression = value; }
void TQDB::SetPassword(const std::string& password) { impl_->password = password; }

int TQDB::ItemIndex() const { return static_cast<int>(impl_->item_index); }
const std::string& TQDB::ItemKey() const { return impl_->item_key; }
// Narrowed to int for callers; counts above INT_MAX do not fit.
int TQDB::RecordCount() const { return static_cast<int>(impl_->records.size()); }
bool TQDB::Eof() const { return impl_->eof; }
bool TQDB::Bof() const { return impl_->bof; }

bool TQDB::HasKey(std::string_view key) const {
  impl_->CheckOpen();
  // Looks up without moving the current record.
  return impl_->records.Find(CutKey(key)).has_value();
}
bool TQDB::SeekKey(std::string_view key) { return impl_->SeekKey(key); }
void TQDB::MoveTo(int index) { impl_->MoveTo(index); }
void TQDB::MoveFirst() { impl_->MoveTo(0); }
void TQDB::MoveLast() { impl_->MoveTo(RecordCount() - 1); }

void TQDB::MoveNext() {
  impl_->CheckOpen();
  // At the last record, or on an empty store, only eof is set and the position stays.
  if (impl_->item_index + 1 < impl_->records.size()) {
    impl_->SetPosition(impl_->item_index + 1);
  } else {
    impl_->eof = true;
  }
}

void TQDB::MovePrior() {
  impl_->CheckOpen();
  // At the first record, or on an empty store, only bof is set.
  if (impl_->item_index > 0 && impl_->item_index <= impl_->records.size()) {
    impl_->SetPosition(impl_->item_index - 1);
  } else {
    impl_->bof = true;
  }
}

bool TQDB::SearchFrom(std::string_view pattern) { return impl_->SearchFrom(pattern); }

void TQDB::AddRecord(std::string_view key, std::string_view body) { impl_->AddRecord(key, body); }
void TQDB::ReplaceRecord(std::string_view body) { impl_->ReplaceRecord(body); }
std::string TQDB::ReadRecord() { return impl_->ReadRecord(); }
int64_t TQDB::RecordSize() { return impl_->RecordSize(); }

std::string TQDB::ReadText(std::string_view key) {
  // A missing key gives the empty string, the same as an empty body; a found key becomes the
  // current record.
  return SeekKey(key) ? ReadRecord() : std::string();
}

void TQDB::WriteText(std::string_view key, std::string_view text) {
  // Either way the key becomes the current record, as SeekKey and AddRecord both set the position.
  if (SeekKey(key)) {
    ReplaceRecord(text);
  } else {
    AddRecord(key, text);
  }
}

void TQDB::DeleteRecord() { impl_->DeleteRecord(); }
bool TQDB::CaseSensitive() const { return impl_->records.case_sensitive(); }
void TQDB::SetCaseSensitive(bool value) { impl_->SetCaseSensitive(value); }

bool TQDB::HasSetting(std::string_view key) const {
  impl_->CheckOpen();
  return impl_->settings.Find(CutKey(key)).has_value();
}

bool TQDB::ReadSettingBool(std::string_view key) const {
  std::string body = impl_->ReadSettingBody(key);
  // Only a body of exactly one byte equal to 1 is true.
  return body.size() == 1 && body[0] == 1;
}

int32_t TQDB::ReadSettingInt(std::string_view key) const {
  std::string body = impl_->ReadSettingBody(key);
  // A body of any length but 4 reads as 0.
  return body.size() == 4 ? GetInt32(body.data()) : 0;
}

std::string TQDB::ReadSettingText(std::string_view key) const {
  std::string body = impl_->ReadSettingBody(key);
  size_t zero = body.find('\0');
  // Cut at the first zero byte, which WriteSettingText appends: "ab" is stored as 3 bytes and read
  // back as "ab".
  if (zero != std::string::npos) body.resize(zero);
  return body;
}

void TQDB::WriteSettingBool(std::string_view key, bool value) {
  impl_->WriteSetting(key, std::string_view(value ? "\1" : "\0", 1));
}

void TQDB::WriteSettingInt(std::string_view key, int32_t value) {
  char bytes[4];
  PutInt32(bytes, value);
  impl_->WriteSetting(key, std::string_view(bytes, 4));
}

void TQDB::WriteSettingText(std::string_view key, std::string_view text) {
  std::string body(text);
  // The terminating zero that ReadSettingText cuts at.
  body.push_back('\0');
  impl_->WriteSetting(key, body);
}

std::vector<std::string> TQDB::SettingKeys() const {
  impl_->CheckOpen();
  std::vector<std::string> keys;
  keys.reserve(impl_->settings.size());
  // Keys are copied out because entries may point into internal storage.
  impl_->settings.ForEach([&keys](const IndexEntry& entry) { keys.emplace_back(entry.Key()); });
  return keys;
}

std::string TQDB::ReadSettingBody(std::string_view key) const {
  return impl_->ReadSettingBody(key);
}

}  // namespace tess
