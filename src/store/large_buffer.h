// LargeBuffer: a big block of memory for an open store: the loaded index entries (uninitialised
// memory, straight from the kernel when large, so that closing gives it back), or a read-only
// view of the working index file (its pages come from the page cache: mapping them costs no
// copy and no clearing of fresh pages, which for a million-entry index cost more than reading
// the index itself).
#pragma once

#include <cstddef>

namespace tess {

class LargeBuffer {
 public:
  LargeBuffer() = default;
  // Throws std::bad_alloc when the memory cannot be had.
  explicit LargeBuffer(size_t size);
  // The first size bytes of the file open as fd, read-only; false (errno set) on failure. The
  // file must keep at least that length while mapped.
  static bool MapFile(int fd, size_t size, LargeBuffer* out);
  ~LargeBuffer() { Release(); }
  LargeBuffer(LargeBuffer&& other) noexcept { *this = static_cast<LargeBuffer&&>(other); }
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void Release();

  char* data_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;
};

}  // namespace tess
