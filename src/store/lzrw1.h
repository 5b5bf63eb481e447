// Compressed bodies of the record store: a sequence of blocks, each a 16-bit little-endian
// length L and L bytes. A block starts with 128 (stored: the other L - 1 bytes are the output)
// or 64 (compressed: LZRW1 items under 16-bit control words, with run-length items). The full
// grammar is in docs/formats/qdb.md.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tess {

// Input is compressed in chunks of this many bytes; each chunk becomes one block.
inline constexpr size_t kCompressionChunk = 32768;
// No block may expand to more than this, and no body to more than kMaxExpandedBody: a few
// hundred bytes of run items would otherwise ask for gigabytes.
inline constexpr size_t kMaxBlockOutput = 65536;
inline constexpr size_t kMaxExpandedBody = size_t{1} << 30;

// The blocks for data. A chunk that compression would not shrink is stored.
std::string CompressBody(std::string_view data);

// The concatenated output of the blocks, or nullopt when they are malformed: a block running
// past the end, an unknown block type, an item cut short, a copy reaching before the start of
// its block's output, or output beyond the limits above.
std::optional<std::string> ExpandBody(std::string_view blocks);

}  // namespace tess
