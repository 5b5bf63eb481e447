/*
 * Treats the data file as a locked descriptor plus an in-memory tail. Offsets below flushed_ lie
 * on disk, and offsets from flushed_ up to size() lie in pending_, which Flush writes at flushed_.
 */
#include "store/data_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/files.h"
#include "store/file_io.h"

namespace tess {

namespace {

// One write() per body would cost a system call per record; bodies are small and many.
constexpr size_t kAppendBuffer = 64 * 1024;

}  // namespace

bool DataFile::Open(const std::string& path) {
  Close();
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &info) != 0) {
    // errno is saved across close, so the caller sees why flock or fstat failed, for example
    // EWOULDBLOCK.
    int saved = errno;
    ::close(fd);
    errno = saved;
    return false;
  }
  fd_ = fd;
  flushed_ = static_cast<uint64_t>(info.st_size);
  pending_.clear();
  pending_.reserve(kAppendBuffer);
  return true;
}

void DataFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  flushed_ = 0;
  pending_.clear();
}

bool DataFile::Flush() {
  if (pending_.empty()) return true;
  if (!PwriteAll(fd_, pending_.data(), pending_.size(), flushed_)) return false;
  flushed_ += pending_.size();
  pending_.clear();
  return true;
}

bool DataFile::Append(std::string_view bytes) {
  if (pending_.size() + bytes.size() > kAppendBuffer) {
    if (!Flush()) return false;
    // With the 64 KB buffer, 60 KB pending plus a 10 KB append flushes the 60 KB and buffers the
    // 10 KB. A 100 KB append is written directly after the flushed bytes.
    if (bytes.size() >= kAppendBuffer) {
      if (!PwriteAll(fd_, bytes.data(), bytes.size(), flushed_)) return false;
      flushed_ += bytes.size();
      return true;
    }
  }
  pending_.append(bytes);
  return true;
}

bool DataFile::WriteAt(uint64_t offset, std::string_view bytes) {
  if (bytes.empty()) return true;
  if (offset >= flushed_) {
    std::memcpy(pending_.data() + (offset - flushed_), bytes.data(), bytes.size());
    return true;
  }
  // A range that starts on disk but reaches into pending_ is flushed first. With 1,000 bytes
  // flushed and 50 pending, WriteAt(990, 20 bytes) flushes and then writes at 990.
  if (offset + bytes.size() > flushed_ && !Flush()) return false;
  return PwriteAll(fd_, bytes.data(), bytes.size(), offset);
}

bool DataFile::ReadAt(uint64_t offset, size_t length, char* out) {
  if (length == 0) return true;
  if (offset >= flushed_) {
    std::memcpy(out, pending_.data() + (offset - flushed_), length);
    return true;
  }
  if (offset + length > flushed_ && !Flush()) return false;
  return PreadExact(fd_, out, length, offset);
}

void DataFile::Swap(DataFile& other) {
  std::swap(fd_, other.fd_);
  std::swap(flushed_, other.flushed_);
  std::swap(pending_, other.pending_);
}

}  // namespace tess
