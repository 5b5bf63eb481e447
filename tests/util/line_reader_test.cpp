#include "util/line_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "support/test_support.h"

namespace tess {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class LineReaderTest : public ::testing::Test {
 protected:
  std::vector<std::string> LinesOf(const std::string& bytes) {
    const std::string path = scratch_.File("lines.txt");
    testing_support::WriteFile(path, bytes);
    LineReader reader(path);
    EXPECT_TRUE(reader.is_open());
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line)) lines.push_back(line);
    EXPECT_EQ(reader.lines_read(), static_cast<int64_t>(lines.size()));
    EXPECT_FALSE(reader.ReadLine(line));  // stays at the end
    return lines;
  }

  testing_support::ScratchFolder scratch_;
};

TEST_F(LineReaderTest, EndsLinesAtCrLfAndLoneLfOnly) {
  EXPECT_THAT(LinesOf("a\r\nb\nc\rd\n\ne"), ElementsAre("a", "b", "c\rd", "", "e"));
  EXPECT_THAT(LinesOf("a\n"), ElementsAre("a"));
  EXPECT_THAT(LinesOf("\n"), ElementsAre(""));
  EXPECT_THAT(LinesOf("a\r"), ElementsAre("a\r"));
  EXPECT_THAT(LinesOf(""), IsEmpty());
}

TEST_F(LineReaderTest, DropsByteOrderMarkAtFileStartOnly) {
  EXPECT_THAT(LinesOf("\xEF\xBB\xBFName;Email\r\n\xEF\xBB\xBFx\r\n"),
              ElementsAre("Name;Email", "\xEF\xBB\xBFx"));
  EXPECT_THAT(LinesOf("\xEF\xBB\xBF"), ElementsAre(""));
}

TEST_F(LineReaderTest, ConvertsEachNonUtf8LineFromCp1252) {
  EXPECT_THAT(LinesOf("Zoé;z@b.c\r\nJos\xE9;\x80\r\nNoël\r\n"),
              ElementsAre("Zoé;z@b.c", "José;€", "Noël"));
}

// Lines are cut where the 16 KB buffer ends; none of that may show in the lines.
TEST_F(LineReaderTest, LinesStraddlingTheBufferBoundary) {
  const size_t buffer = LineReader::kBufferSize;
  std::vector<std::string> expected;
  std::string bytes;
  // A CR LF split across the first boundary: CR is the last byte of the buffer.
  expected.push_back(std::string(buffer - 1, 'a'));
  bytes += expected.back() + "\r\n";
  // A lone CR as the last byte of the second buffer stays in its line.
  expected.push_back(std::string(buffer - 2, 'b') + "\rc");
  bytes += expected.back() + "\n";
  // A line longer than two buffers, with a two-byte character cut by a boundary and cp1252
  // bytes that make the whole line convert.
  std::string long_line(2 * buffer + 5, 'd');
  expected.push_back(long_line + "é");
  bytes += long_line + "\xE9\r\n";
  const size_t split_at = bytes.size() + (buffer - 1 - bytes.size() % buffer);
  std::string utf8_line(split_at - bytes.size(), 'e');
  utf8_line += "é";  // starts in one buffer, ends in the next
  expected.push_back(utf8_line);
  bytes += utf8_line + "\n";
  expected.push_back("last");
  bytes += "last";
  ASSERT_GT(bytes.size(), 4 * buffer);
  ASSERT_EQ(bytes[buffer - 1], '\r');
  ASSERT_EQ(bytes[buffer], '\n');
  ASSERT_EQ(bytes[2 * buffer - 1], '\r');
  ASSERT_EQ(bytes[2 * buffer], 'c');
  ASSERT_EQ(bytes.substr(split_at, 2), "é");
  ASSERT_EQ(split_at % buffer, buffer - 1);

  EXPECT_THAT(LinesOf(bytes), ElementsAreArray(expected));
}

TEST_F(LineReaderTest, SkipLineCountsWithoutReading) {
  const std::string path = scratch_.File("skip.txt");
  testing_support::WriteFile(path, "one\r\ntwo\n\xE9three");
  LineReader reader(path);
  std::string line;
  EXPECT_TRUE(reader.SkipLine());
  EXPECT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "two");
  EXPECT_TRUE(reader.SkipLine());
  EXPECT_FALSE(reader.SkipLine());
  EXPECT_EQ(reader.lines_read(), 3);
}

TEST_F(LineReaderTest, MissingFileDoesNotOpenAndReadsNothing) {
  LineReader reader;
  EXPECT_FALSE(reader.Open(scratch_.File("missing.txt")));
  std::string line = "stale";
  EXPECT_FALSE(reader.ReadLine(line));
}

TEST_F(LineReaderTest, ReadErrorIsThrown) {
  LineReader reader(scratch_.path());  // a folder opens, but cannot be read
  if (!reader.is_open()) GTEST_SKIP() << "this system does not open folders as files";
  std::string line;
  EXPECT_THROW(reader.ReadLine(line), std::system_error);
}

TEST_F(LineReaderTest, ReopeningStartsAfresh) {
  testing_support::WriteFile(scratch_.File("1.txt"), "\xEF\xBB\xBFx\ny\n");
  testing_support::WriteFile(scratch_.File("2.txt"), "\xEF\xBB\xBFz\n");
  LineReader reader(scratch_.File("1.txt"));
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line));
  ASSERT_TRUE(reader.Open(scratch_.File("2.txt")));
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "z");
  EXPECT_EQ(reader.lines_read(), 1);
  EXPECT_FALSE(reader.ReadLine(line));
}

}  // namespace
}  // namespace tess
