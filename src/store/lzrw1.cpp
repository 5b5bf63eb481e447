/*
 * Compresses a body chunk by chunk, keeping each chunk stored when its encoding would not be
 * smaller, and expands such block sequences back with bounds checks. Each block is preceded by its
 * two-byte little-endian length and opens with a type byte. A compressed block is a series of
 * groups: a big-endian 16-bit control word, then up to 16 items, each a literal byte (bit clear)
 * or a copy or run (bit set), the first item on the word's top bit.
 */
#include "store/lzrw1.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tess {

namespace {

constexpr unsigned char kStoredBlock = 128;
constexpr unsigned char kCompressedBlock = 64;
constexpr size_t kMaxOffset = 4095;
constexpr size_t kMinCopy = 3;
constexpr size_t kMaxCopy = 18;
constexpr size_t kMinRun = 16;
constexpr size_t kMaxRun = 16 + 15 * 256 + 255;
constexpr size_t kHashSize = 4096;

size_t Hash(const unsigned char* p) {
  unsigned value = (static_cast<unsigned>(p[0]) << 8) ^ (static_cast<unsigned>(p[1]) << 4) ^ p[2];
  return ((40543u * value) >> 4) & (kHashSize - 1);
}

// Compresses one chunk into out (after the block type byte). Returns false as soon as the
// result would not be smaller than storing the chunk.
bool CompressChunk(const unsigned char* in, size_t size, std::vector<size_t>& table,
                   std::string& out) {
  // The table keeps, per hash, the latest position tried; it is reset so that positions from the
  // previous chunk are never matched.
  std::fill(table.begin(), table.end(), SIZE_MAX);
  const size_t limit = size + 1;  // a stored block takes 1 + size bytes
  out.push_back(static_cast<char>(kCompressedBlock));
  size_t control_at = 0;
  unsigned control = 0;
  int items = 16;
  size_t p = 0;
  while (p < size) {
    if (items == 16) {
      // The control word's two bytes are reserved when its group starts and filled in once its 16
      // items are known, or at the end.
      if (control_at != 0) {
        out[control_at] = static_cast<char>(control >> 8);
        out[control_at + 1] = static_cast<char>(control & 0xFF);
      }
      control_at = out.size();
      out.append(2, '\0');
      control = 0;
      items = 0;
    }
    unsigned bit = 0x8000u >> items;
    ++items;
    size_t run = 1;
    while (p + run < size && run < kMaxRun && in[p + run] == in[p]) ++run;
    if (run >= kMinRun) {
      // A run item is a zero byte, the high and low bytes of run - 16, then the byte; run - 16
      // stays below 4096, so the decoder reads offset 0 and knows it is a run. A run of 20 gives
      // 0, 0, 4 and the byte.
      size_t count = run - kMinRun;
      control |= bit;
      out.push_back('\0');
      out.push_back(static_cast<char>(count >> 8));
      out.push_back(static_cast<char>(count & 0xFF));
      out.push_back(static_cast<char>(in[p]));
      p += run;
    } else {
      bool copied = false;
      if (size - p >= kMinCopy) {
        size_t slot = Hash(in + p);
        size_t candidate = table[slot];
        table[slot] = p;
        // The bytes are compared because different triples can share a hash; the candidate lies
        // before p, so the offset is at least 1 and never looks like a run.
        if (candidate != SIZE_MAX && p - candidate <= kMaxOffset &&
            std::memcmp(in + candidate, in + p, kMinCopy) == 0) {
          size_t length = kMinCopy;
          size_t most = std::min(kMaxCopy, size - p);
          while (length < most && in[candidate + length] == in[p + length]) ++length;
          size_t offset = p - candidate;
          control |= bit;
          // Offset 100 and length 7 give bytes 6 and 0x44: twelve bits of offset, then length - 3
          // in the low four bits.
          out.push_back(static_cast<char>(offset >> 4));
          out.push_back(static_cast<char>(((offset & 15) << 4) | (length - kMinCopy)));
          p += length;
          copied = true;
        }
      }
      if (!copied) out.push_back(static_cast<char>(in[p++]));
    }
    // Reaching limit means the encoding is already as large as the stored block, so encoding stops
    // early.
    if (out.size() >= limit) return false;
  }
  if (control_at != 0) {
    out[control_at] = static_cast<char>(control >> 8);
    out[control_at + 1] = static_cast<char>(control & 0xFF);
  }
  return out.size() < limit;
}

bool ExpandCompressedBlock(const unsigned char* in, size_t size, std::string& out) {
  const size_t start = out.size();
  size_t p = 0;
  for (;;) {
    // Input may end at any item boundary, even just after a control word.
    if (p == size) return true;
    if (size - p < 2) return false;
    unsigned control = (static_cast<unsigned>(in[p]) << 8) | in[p + 1];
    p += 2;
    for (int item = 0; item < 16; ++item) {
      if (p == size) return true;
      if (out.size() - start >= kMaxBlockOutput) return false;
      if ((control & (0x8000u >> item)) == 0) {
        out.push_back(static_cast<char>(in[p++]));
        continue;
      }
      if (size - p < 2) return false;
      unsigned high = in[p];
      unsigned low = in[p + 1];
      p += 2;
      size_t offset = high * 16 + (low >> 4);
      if (offset == 0) {
        if (size - p < 2) return false;
        size_t count = low * 256 + in[p] + kMinRun;
        char byte = static_cast<char>(in[p + 1]);
        p += 2;
        if (out.size() - start + count > kMaxBlockOutput) return false;
        out.append(count, byte);
      } else {
        size_t length = (low & 15) + kMinCopy;
        // Copies reach back only within this block's own output, never into earlier blocks.
        if (offset > out.size() - start) return false;
        if (out.size() - start + length > kMaxBlockOutput) return false;
        // Byte by byte: an offset shorter than the length repeats the bytes just written.
        size_t from = out.size() - offset;
        for (size_t i = 0; i < length; ++i) out.push_back(out[from + i]);
      }
    }
  }
}

}  // namespace

std::string CompressBody(std::string_view data) {
  std::string out;
  std::vector<size_t> table(kHashSize);
  std::string block;
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  for (size_t at = 0; at < data.size(); at += kCompressionChunk) {
    size_t size = std::min(kCompressionChunk, data.size() - at);
    block.clear();
    if (!CompressChunk(in + at, size, table, block)) {
      block.assign(1, static_cast<char>(kStoredBlock));
      block.append(data.substr(at, size));
    }
    // The length goes first, low byte first, as ExpandBody reads it; an empty body yields no
    // blocks.
    out.push_back(static_cast<char>(block.size() & 0xFF));
    out.push_back(static_cast<char>(block.size() >> 8));
    out += block;
  }
  return out;
}

std::optional<std::string> ExpandBody(std::string_view blocks) {
  std::string out;
  const auto* in = reinterpret_cast<const unsigned char*>(blocks.data());
  size_t p = 0;
  while (p < blocks.size()) {
    if (blocks.size() - p < 2) return std::nullopt;
    size_t length = in[p] | (static_cast<size_t>(in[p + 1]) << 8);
    p += 2;
    // A zero length is rejected, since every block has a type byte.
    if (length == 0 || length > blocks.size() - p) return std::nullopt;
    const unsigned char* block = in + p;
    p += length;
    if (block[0] == kStoredBlock) {
      // Stored blocks are checked before appending; compressed ones after, their growth already
      // bounded by kMaxBlockOutput.
      if (out.size() + (length - 1) > kMaxExpandedBody) return std::nullopt;
      out.append(reinterpret_cast<const char*>(block + 1), length - 1);
    } else if (block[0] == kCompressedBlock) {
      if (!ExpandCompressedBlock(block + 1, length - 1, out)) return std::nullopt;
      if (out.size() > kMaxExpandedBody) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace tess
