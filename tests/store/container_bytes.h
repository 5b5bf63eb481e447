// Builds container and index bytes by hand for the store's tests, following
// docs/formats/qdb.md, so that the tests can feed the reader files no writer would produce.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qdb_testing {

inline std::string Int32(int32_t value) {
  auto bits = static_cast<uint32_t>(value);
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(bits >> (8 * i));
  return bytes;
}

inline int32_t ReadInt32(const std::string& bytes, size_t at) {
  uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(bytes.at(at + i));
  return static_cast<int32_t>(bits);
}

struct RawEntry {
  std::string key;
  int32_t offset;
  int32_t size;
  int32_t flags;  // 1 = setting, 2 = compressed
};

// The index section: the count (entries.size() unless given) and the entries as listed.
inline std::string IndexBytes(const std::vector<RawEntry>& entries, int32_t count = -1) {
  std::string bytes = Int32(count < 0 ? static_cast<int32_t>(entries.size()) : count);
  for (const RawEntry& entry : entries) {
    bytes += entry.key;
    bytes += '\0';
    bytes += Int32(entry.offset) + Int32(entry.size) + Int32(entry.flags);
  }
  return bytes;
}

// "QDB" 0, the data section, "QIX" 0, the index section.
inline std::string ContainerBytes(const std::string& data, const std::string& index) {
  return std::string("QDB\0", 4) + Int32(static_cast<int32_t>(data.size())) + data +
         std::string("QIX\0", 4) + Int32(static_cast<int32_t>(index.size())) + index;
}

// The parts of a container without a password section, split by the lengths it states.
struct ContainerParts {
  std::string data;
  std::string index;
};

inline ContainerParts SplitContainer(const std::string& bytes) {
  ContainerParts parts;
  int32_t data_length = ReadInt32(bytes, 4);
  parts.data = bytes.substr(8, static_cast<size_t>(data_length));
  size_t index_at = 8 + static_cast<size_t>(data_length) + 8;
  parts.index = bytes.substr(index_at, static_cast<size_t>(ReadInt32(bytes, index_at - 4)));
  return parts;
}

// The entries of an index section in the order written.
inline std::vector<RawEntry> ParseEntries(const std::string& index) {
  std::vector<RawEntry> entries;
  int32_t count = ReadInt32(index, 0);
  size_t at = 4;
  for (int32_t i = 0; i < count; ++i) {
    size_t zero = index.find('\0', at);
    RawEntry entry{index.substr(at, zero - at), ReadInt32(index, zero + 1),
                   ReadInt32(index, zero + 5), ReadInt32(index, zero + 9)};
    entries.push_back(entry);
    at = zero + 13;
  }
  return entries;
}

}  // namespace qdb_testing
