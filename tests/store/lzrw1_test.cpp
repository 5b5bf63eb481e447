// The compressed-body block format of docs/formats/qdb.md ("Compressed bodies").
#include "store/lzrw1.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tess {
namespace {

// A block is its content length in two bytes, low byte first, followed by the content, whose first
// byte is the block type (64 compressed, 128 stored in these tests).
std::string Block(const std::string& content) {
  std::string bytes;
  bytes += static_cast<char>(content.size() & 0xFF);
  bytes += static_cast<char>(content.size() >> 8);
  return bytes + content;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

TEST(ExpandBodyTest, DecodesHandBuiltBlocks) {
  // Control word 0x1C00 (high byte first): items 1-3 literal, 4-6 copy/copy/run, rest unused.
  std::string compressed = Bytes({64, 0x1C, 0x00}) + "abc" +
                           // offset 3, length 3 + 4 = 7: "abcabca" (overlaps what it writes)
                           Bytes({0x00, 0x34}) +
                           // offset 1, length 3: repeats the last byte
                           Bytes({0x00, 0x10}) +
                           // offset 0: run of (1 * 256 + 2) + 16 = 274 bytes of 'z'
                           Bytes({0x00, 0x01, 0x02, 'z'});
  std::string stored = Bytes({128}) + "tail";
  // The two blocks are expanded one after the other and their outputs joined.
  std::optional<std::string> out = ExpandBody(Block(compressed) + Block(stored));
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, "abc" + std::string("abcabca") + "aaa" + std::string(274, 'z') + "tail");
}

TEST(ExpandBodyTest, ReadsANewControlWordAfterSixteenItems) {
  // Control word 0 makes all sixteen characters literals; only then is the next control word,
  // 0x8000, read.
  std::string content = Bytes({64, 0x00, 0x00}) + "0123456789abcdef" + Bytes({0x80, 0x00}) +
                        Bytes({0x00, 0x10 | 2}) + "!";
  std::optional<std::string> out = ExpandBody(Block(content));
  ASSERT_TRUE(out.has_value());
  // Second group: a copy of length 5 at offset 1 (the last 'f' five times), then no more bits
  // are set, so "!" is a literal.
  EXPECT_EQ(*out, "0123456789abcdef" + std::string(5, 'f') + "!");
}

TEST(ExpandBodyTest, RefusesMalformedBlocks) {
  struct Case {
    const char* fault;
    std::string body;
  };
  // Each case breaks one rule: a length cut to one byte, a length beyond the data, a zero length,
  // type byte 65, a copy reaching two bytes back when one is written, copy and run items missing
  // bytes, one byte where a two-byte control word is due, and runs totalling 16 × 4111 = 65776
  // bytes.
  const Case cases[] = {
      {"length byte alone", Bytes({5})},
      {"block past the end", Bytes({9, 0, 128}) + "abc"},
      {"empty block", Bytes({0, 0})},
      {"unknown block type", Block(Bytes({65}) + "abc")},
      {"copy before the start", Block(Bytes({64, 0x40, 0x00}) + "a" + Bytes({0x00, 0x20}))},
      {"copy item cut short", Block(Bytes({64, 0x80, 0x00, 0x00}))},
      {"run item cut short", Block(Bytes({64, 0x80, 0x00, 0x00, 0x01, 0x02}))},
      {"control word cut short", Block(Bytes({64, 0x00, 0x00}) + std::string(16, 'x') + "y")},
      // Runs are bounded: sixteen runs of 4111 bytes exceed what one block may expand to.
      {"runs past the block limit", Block(Bytes({64, 0xFF, 0xFF}) +
                                          [] {
                                            std::string items;
                                            for (int i = 0; i < 16; ++i)
                                              items += Bytes({0x00, 0x0F, 0xFF, 'r'});
                                            return items;
                                          }())},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ExpandBody(c.body).has_value()) << c.fault;
  }
}

TEST(ExpandBodyTest, EmptyBodyIsEmpty) {
  // An empty body expands to an empty string, whereas a block of length zero is refused.
  std::optional<std::string> out = ExpandBody("");
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, "");
}

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  // A fixed seed makes each call return the same bytes.
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::string Text(size_t size) {
  // Words repeated from a fixed seed give compressible text of any size, the same on every call.
  static const char* words[] = {"dear ", "customer ", "the ", "mailing ", "of ", "June ", "\r\n"};
  std::mt19937 random(7);
  std::string text;
  while (text.size() < size) text += words[random() % 7];
  text.resize(size);
  return text;
}

TEST(CompressBodyTest, RoundTripsAndShrinksWhatRepeats) {
  struct Case {
    const char* name;
    std::string data;
  };
  const Case cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"text", Text(10000)},
      {"long run", std::string(100000, 'a')},
      {"run of exactly 16", "ab" + std::string(16, 'c') + "de"},
      {"run of 15", "ab" + std::string(15, 'c') + "de"},
      {"chunk boundary", Text(kCompressionChunk)},
      {"chunk boundary plus one", Text(kCompressionChunk + 1)},
      {"several chunks", Text(3 * kCompressionChunk + 77)},
      {"random", RandomBytes(70000, 1)},
      {"mixed", RandomBytes(5000, 2) + std::string(5000, '\0') + Text(5000)},
  };
  // Every case must expand back exactly; runs of 15 and 16 sit at the run item's added 16, and the
  // chunk cases cover data exactly at, just past and across kCompressionChunk boundaries.
  for (const Case& c : cases) {
    std::string blocks = CompressBody(c.data);
    std::optional<std::string> back = ExpandBody(blocks);
    ASSERT_TRUE(back.has_value()) << c.name;
    EXPECT_EQ(*back, c.data) << c.name;
  }
  EXPECT_LT(CompressBody(Text(10000)).size(), 10000u / 2);
  EXPECT_LT(CompressBody(std::string(100000, 'a')).size(), 1000u);
}

TEST(CompressBodyTest, StoresChunksThatDoNotShrink) {
  std::string data = RandomBytes(kCompressionChunk + 100, 3);
  std::string blocks = CompressBody(data);
  // Two stored blocks: a length, 128 and the chunk's bytes each.
  ASSERT_EQ(blocks.size(), data.size() + 2 * 3);
  // blocks[2] is the first block's type byte after its two length bytes; the second block starts 3
  // + kCompressionChunk bytes in, so its type byte is two further.
  EXPECT_EQ(static_cast<unsigned char>(blocks[2]), 128);
  EXPECT_EQ(static_cast<unsigned char>(blocks[3 + kCompressionChunk + 2]), 128);
}

}  // namespace
}  // namespace tess
