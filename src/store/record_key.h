// Keys of the record store: how a given text becomes a key, how keys are ordered, and how
// SearchFrom patterns match them. Keys are byte strings (UTF-8 in practice) of at most 255
// bytes without a zero byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tess {

inline constexpr size_t kMaxKeyLength = 255;

// The key a text stands for: the text up to its first zero byte (the index stores keys
// zero-terminated), then cut to 255 bytes. When the text is valid UTF-8 the cut backs off to a
// character boundary, so a long UTF-8 key never ends in half a character.
std::string_view CutKey(std::string_view text);

// Loading an index compares a million keys with their neighbours: the comparison works eight
// bytes at a time and lives here, to be inlined.
namespace key_detail {

inline constexpr uint64_t kOnes = 0x0101010101010101ull;
inline constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Eight bytes at once, first byte highest, so that comparing two words compares the bytes in
// order.
inline uint64_t LoadBigEndian(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return __builtin_bswap64(word);
}

// Folds the ASCII capitals of eight bytes to lower case: a byte gets 0x20 added when it lies in
// 'A'..'Z', found without a branch per byte.
inline uint64_t FoldWord(uint64_t word) {
  uint64_t low7 = word & ~kHighBits;
  uint64_t at_least_a = low7 + kOnes * (0x80 - 'A');
  uint64_t above_z = low7 + kOnes * (0x80 - 'Z' - 1);
  uint64_t capitals = at_least_a & ~above_z & ~word & kHighBits;
  return word | (capitals >> 2);
}

inline unsigned char FoldByte(unsigned char c) {
  return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

}  // namespace key_detail

// Three-way comparison of two keys. Case-insensitive stores compare with ASCII letters folded
// to lower case, every other byte as unsigned; case-sensitive stores compare unsigned bytes.
inline int CompareKeys(std::string_view a, std::string_view b, bool case_sensitive) {
  using namespace key_detail;
  size_t common = a.size() < b.size() ? a.size() : b.size();
  if (case_sensitive) {
    int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    if (order != 0) return order < 0 ? -1 : 1;
  } else {
    size_t i = 0;
    for (; i + 8 <= common; i += 8) {
      uint64_t wa = FoldWord(LoadBigEndian(a.data() + i));
      uint64_t wb = FoldWord(LoadBigEndian(b.data() + i));
      if (wa != wb) return wa < wb ? -1 : 1;
    }
    for (; i < common; ++i) {
      unsigned char ca = FoldByte(static_cast<unsigned char>(a[i]));
      unsigned char cb = FoldByte(static_cast<unsigned char>(b[i]));
      if (ca != cb) return ca < cb ? -1 : 1;
    }
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The first eight bytes of a key as CompareKeys sees them, packed big-endian and padded with
// zero bytes: when two prefixes differ they order the keys as CompareKeys does, since a key
// holds no zero byte.
inline uint64_t KeyPrefix(std::string_view key, bool case_sensitive) {
  using namespace key_detail;
  if (key.size() >= 8) {
    uint64_t word = LoadBigEndian(key.data());
    return case_sensitive ? word : FoldWord(word);
  }
  uint64_t prefix = 0;
  for (size_t i = 0; i < 8; ++i) {
    unsigned char c = i < key.size() ? static_cast<unsigned char>(key[i]) : 0;
    prefix = (prefix << 8) | (case_sensitive ? c : FoldByte(c));
  }
  return prefix;
}

// A SearchFrom pattern: "<" frees the start, ">" the end, so "<t>" finds keys containing t,
// "t>" keys beginning with t, "<t" keys ending with t, and a bare "t" keys that both begin and
// end with t; an empty pattern matches every key. Case-insensitive stores compare with ASCII
// letters upper-cased. The exact rules are in docs/formats/qdb.md.
class KeyPattern {
 public:
  KeyPattern(std::string_view pattern, bool case_sensitive);
  bool Matches(std::string_view key) const;

 private:
  std::string text_;
  bool start_free_ = false;
  bool end_free_ = false;
  bool case_sensitive_;
};

}  // namespace tess
