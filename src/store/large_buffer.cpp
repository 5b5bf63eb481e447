#include "store/large_buffer.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace tess {

namespace {

// Below this, the allocator's own pages serve as well.
constexpr size_t kMapThreshold = 1 << 20;

}  // namespace

LargeBuffer::LargeBuffer(size_t size) : size_(size) {
  if (size < kMapThreshold) {
    data_ = static_cast<char*>(::operator new(size == 0 ? 1 : size));
    return;
  }
  // Populated at once: faulting the pages in one by one as they are first written costs more.
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(memory);
  mapped_ = true;
}

bool LargeBuffer::MapFile(int fd, size_t size, LargeBuffer* out) {
  *out = LargeBuffer();
  if (size == 0) return true;
  // Populated at once: the whole index is about to be read.
  void* memory = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (memory == MAP_FAILED) return false;
  out->data_ = static_cast<char*>(memory);
  out->size_ = size;
  out->mapped_ = true;
  return true;
}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

void LargeBuffer::Release() {
  if (data_ == nullptr) return;
  if (mapped_) {
    ::munmap(data_, size_);
  } else {
    ::operator delete(data_);
  }
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
}

}  // namespace tess
