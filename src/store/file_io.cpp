#include "store/file_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tess {

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = ::write(fd, p, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool PwriteAll(int fd, const void* data, size_t size, uint64_t offset) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = ::pwrite(fd, p, size, static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += written;
    size -= static_cast<size_t>(written);
    offset += static_cast<uint64_t>(written);
  }
  return true;
}

bool PreadExact(int fd, void* data, size_t size, uint64_t offset) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t got = ::pread(fd, p, size, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) {
      errno = 0;
      return false;
    }
    p += got;
    size -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

bool BufferedFileWriter::Write(const void* data, size_t size) {
  if (size == 0) return true;
  if (size > buffer_.size() - used_) {
    if (!Flush()) return false;
    if (size >= buffer_.size()) return WriteAll(fd_, data, size);
  }
  std::memcpy(buffer_.data() + used_, data, size);
  used_ += size;
  return true;
}

bool BufferedFileWriter::WriteInt32(int32_t value) {
  char bytes[4];
  PutInt32(bytes, value);
  return Write(bytes, 4);
}

bool BufferedFileWriter::Flush() {
  if (used_ == 0) return true;
  bool ok = WriteAll(fd_, buffer_.data(), used_);
  used_ = 0;
  return ok;
}

}  // namespace tess
