#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace tess {

namespace {

// A file replaced or removed this often between open and lock is given up on.
constexpr int kMaxReopens = 8;
constexpr auto kRetryPause = std::chrono::milliseconds(20);

// Whether fd is still the file that path names.
bool StillNamed(int fd, const std::string& path) {
  struct stat opened, named;
  if (::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino && opened.st_nlink > 0;
}

}  // namespace

FileLock::~FileLock() { Release(); }

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

FileLock::Result FileLock::TryLock(const std::string& path, bool create) {
  Release();
  for (int attempt = 0; attempt < kMaxReopens; ++attempt) {
    const int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) return errno == ENOENT && !create ? Result::kMissing : Result::kFailed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK || error == EINTR) return Result::kBusy;
      errno = error;
      return Result::kFailed;
    }
    if (StillNamed(fd, path)) {
      fd_ = fd;
      path_ = path;
      return Result::kLocked;
    }
    // The holder removed the file just before it let go: the lock is on a file nobody will
    // read again. Take the one the path names now, if any.
    ::close(fd);
  }
  errno = EAGAIN;
  return Result::kFailed;
}

FileLock::Result FileLock::Lock(const std::string& path, bool create, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const Result result = TryLock(path, create);
    if (result != Result::kBusy || std::chrono::steady_clock::now() >= deadline) return result;
    std::this_thread::sleep_for(kRetryPause);
  }
}

void FileLock::RemoveAndRelease() {
  if (fd_ >= 0) ::unlink(path_.c_str());
  Release();
}

void FileLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor of the file releases the lock
  fd_ = -1;
  path_.clear();
}

}  // namespace tess
