// DataFile: the record store's working data file, open for reading and writing and locked
// against other processes while the store is open. Bodies are appended at its end through an
// append buffer; reads of bytes still in the buffer are served from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

class DataFile {
 public:
  DataFile() = default;
  ~DataFile() { Close(); }
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  // Opens an existing file read-write and takes an exclusive lock on it (EWOULDBLOCK when some
  // other process holds one). false with errno set on failure.
  bool Open(const std::string& path);
  // Drops unflushed bytes: callers flush first when they matter.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // The length of the file including the bytes still in the append buffer.
  uint64_t size() const { return flushed_ + pending_.size(); }

  bool Append(std::string_view bytes);
  // Overwrites bytes that lie within size().
  bool WriteAt(uint64_t offset, std::string_view bytes);
  // Reads bytes that lie within size().
  bool ReadAt(uint64_t offset, size_t length, char* out);
  bool Flush();

  // Exchanges the open files (and their buffers) of two data files.
  void Swap(DataFile& other);

 private:
  int fd_ = -1;
  uint64_t flushed_ = 0;  // bytes on disk
  std::string pending_;   // bytes appended after them, not yet written
};

}  // namespace tess
