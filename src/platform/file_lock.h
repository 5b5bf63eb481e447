// FileLock: an exclusive advisory lock (flock) on a file, held while the object lives. The
// system releases it when the process ends, however it ends (kill -9 included), so a lock can
// never be left behind by a crash.
//
// Locks are per open file: two FileLocks on one path conflict even inside one process.
#pragma once

#include <string>

namespace tess {

class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  enum class Result {
    kLocked,   // the lock is held
    kBusy,     // another open file (another process, most often) holds it
    kMissing,  // the file does not exist and create was false
    kFailed,   // the file could not be opened or created (errno kept)
  };
  // Opens path for reading and writing (creating it with mode 0600 when create is set) and
  // locks it without waiting. A file that was removed or replaced between the open and the
  // lock is opened again, so the lock is always on the file the path names: a holder may
  // remove the file before it releases the lock (RemoveAndRelease) without a waiting process
  // taking a lock on the removed file.
  Result TryLock(const std::string& path, bool create);
  // TryLock again and again, a few milliseconds apart, for at most timeoutMs while another
  // holds the lock; kBusy when it is still held at the end.
  Result Lock(const std::string& path, bool create, int timeoutMs);

  bool Locked() const { return fd_ >= 0; }
  // The locked file's descriptor, for reading and writing it (-1 when not locked).
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Removes the file, then releases the lock.
  void RemoveAndRelease();
  void Release();

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace tess
