// Buffered writing and the container's 32-bit integers for the record store's working files.
// Failures come back as false with errno set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tess {

// Collects small writes into one buffer so that an index of a million entries costs a few
// hundred system calls rather than millions.
class BufferedFileWriter {
 public:
  explicit BufferedFileWriter(int fd, size_t capacity = 32 * 1024) : fd_(fd), buffer_(capacity) {}
  bool Write(const void* data, size_t size);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  bool WriteInt32(int32_t value);
  bool Flush();

 private:
  int fd_;
  std::vector<char> buffer_;
  size_t used_ = 0;
};

inline void PutInt32(char* out, int32_t value) {
  auto bits = static_cast<uint32_t>(value);
  out[0] = static_cast<char>(bits);
  out[1] = static_cast<char>(bits >> 8);
  out[2] = static_cast<char>(bits >> 16);
  out[3] = static_cast<char>(bits >> 24);
}

inline int32_t GetInt32(const char* in) {
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace tess
