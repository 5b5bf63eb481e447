// The index section of a container (and the working index file): a 32-bit entry count N, then
// N entries of key bytes, a zero byte, and the 32-bit offset, size and flags of the body.
// Writers put the settings first, then the records, each group in descending key order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "store/file_io.h"
#include "store/key_index.h"
#include "store/record_key.h"

namespace tess {

inline constexpr uint32_t kSettingFlag = 1;
inline constexpr uint32_t kCompressedFlag = 2;

// The smallest entry: an empty key's zero byte and three 32-bit fields.
inline constexpr size_t kMinEntrySize = 1 + 12;

// N, when the bytes are long enough to hold it and N entries of the smallest size.
inline std::optional<size_t> IndexEntryCount(const char* bytes, size_t size) {
  if (size < 4) return std::nullopt;
  int32_t count = GetInt32(bytes);
  if (count < 0 || static_cast<uint64_t>(count) > (size - 4) / kMinEntrySize) return std::nullopt;
  return static_cast<size_t>(count);
}

// Calls visit(entry) for each of the N entries of index bytes in the order found, with the key
// pointing into bytes. Bytes after the N-th entry are ignored. Returns false (possibly after some
// calls) when the bytes do not hold N entries, a key runs past 255 bytes without its zero byte,
// or a body does not lie within the data section's data_size bytes.
template <typename Visit>
bool ForEachIndexEntry(const char* bytes, size_t size, uint64_t data_size, Visit&& visit) {
  std::optional<size_t> count = IndexEntryCount(bytes, size);
  if (!count) return false;
  const char* p = bytes + 4;
  const char* end = bytes + size;
  for (size_t i = 0; i < *count; ++i) {
    size_t available = static_cast<size_t>(end - p);
    const void* zero =
        std::memchr(p, 0, available < kMaxKeyLength + 1 ? available : kMaxKeyLength + 1);
    if (zero == nullptr) return false;
    const char* key_end = static_cast<const char*>(zero);
    if (static_cast<size_t>(end - key_end) < kMinEntrySize) return false;
    int32_t offset = GetInt32(key_end + 1);
    int32_t length = GetInt32(key_end + 5);
    if (offset < 0 || length < 0 ||
        static_cast<uint64_t>(offset) + static_cast<uint64_t>(length) > data_size) {
      return false;
    }
    IndexEntry entry{};
    entry.key = p;
    entry.key_length = static_cast<uint32_t>(key_end - p);
    entry.offset = static_cast<uint32_t>(offset);
    entry.size = static_cast<uint32_t>(length);
    entry.flags = static_cast<uint32_t>(GetInt32(key_end + 9));
    visit(entry);
    p = key_end + kMinEntrySize;
  }
  return true;
}

// Writes the index section for the two lists to fd through a 32 KB buffer. false with errno
// set when writing fails.
bool WriteIndexSection(int fd, const KeyIndex& settings, const KeyIndex& records);

}  // namespace tess
