/*
 * Gathers small writes to one descriptor and passes them to WriteAll when the buffer fills or
 * Flush is called.
 */
#include "store/file_io.h"

#include <cstring>

#include "platform/files.h"

namespace tess {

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
  // Reset even when the write failed, so a later Flush does not retry those bytes.
  used_ = 0;
  return ok;
}

}  // namespace tess
