/*
 * Tests the delimited-file reader. GuessSeparator picks a separator for one line, and
 * DetectSeparator votes over the first lines of a file. ReadDelimitedFile starts at a given line,
 * splits fields and hands non-empty lines to a handler that can stop the reading; CountLines
 * counts lines the same way. The fixture writes each input into a scratch folder and records the
 * handler's calls.
 */
#include "util/delimited_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "util/line_reader.h"

namespace tess {
namespace {

using ::testing::ElementsAre;

TEST(GuessSeparatorTest, CountsOutsideQuotesWithSpaceAsLastResort) {
  struct Case {
    std::string line, expected;
  } cases[] = {
      {"a;b,c;d", ";"},
      {"a b", " "},
      {"\"a;b\"", ""},
      {"", ""},
      {"a,b;c", ";"},     // tie: the earlier candidate wins
      {"a\tb;c;d", ";"},  // more semicolons than TABs
      {"a\tb;c", "\t"},
      {"a b c;d", ";"},  // the space counts only when none of the five occurs
      {"\"x\";\"y, z\" w", ";"},
      {"a/b$c$d", "$"},
  };
  for (const Case& c : cases) EXPECT_EQ(GuessSeparator(c.line), c.expected) << c.line;
  // The second argument supplies the candidates: '|' is found when listed, and an empty list finds
  // nothing, even for ';'.
  EXPECT_EQ(GuessSeparator("a|b", "|"), "|");
  EXPECT_EQ(GuessSeparator("a;b", ""), "");
}

class DelimitedFileTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = scratch_.File(name);
    testing_support::WriteFile(path, bytes);
    return path;
  }
  static std::string Repeat(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
  }

  struct Seen {
    int64_t number;
    std::string raw;
    std::vector<std::string> fields;
  };
  // Records every call and returns true, so reading never stops early.
  DelimitedLineHandler Recorder() {
    return [this](int64_t number, const std::string& raw, const std::vector<std::string>& fields) {
      seen_.push_back(Seen{number, raw, fields});
      return true;
    };
  }

  testing_support::ScratchFolder scratch_;
  std::vector<Seen> seen_;
};

TEST_F(DelimitedFileTest, DetectSeparatorNeedsAMajorityOfLines) {
  struct Case {
    std::string name, content, expected;
  } cases[] = {
      {"no-majority.txt", Repeat("a;b\r\n", 5) + Repeat("a,b\r\n", 5), ""},
      {"majority.txt", Repeat("a;b\r\n", 6) + Repeat("a,b\r\n", 4), ";"},
      {"mostly-none.txt", Repeat("ab\r\n", 6) + Repeat("a;b\r\n", 4), ""},
      {"spaces.txt", "a b\nc d\nef\n", " "},
      {"empty.txt", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetectSeparator(Write(c.name, c.content), 100), c.expected) << c.name;
  }
  // A missing file gives no separator rather than an error.
  EXPECT_EQ(DetectSeparator(scratch_.File("missing.txt"), 100), "");
}

TEST_F(DelimitedFileTest, DetectSeparatorLooksAtMaxLinesOnly) {
  std::string path = Write("head.txt", Repeat("a\tb\n", 3) + Repeat("a,b\n", 10));
  // Only the first three lines (TAB) are looked at; with 100 lines the ten comma lines outvote
  // them.
  EXPECT_EQ(DetectSeparator(path, 3), "\t");
  EXPECT_EQ(DetectSeparator(path, 100), ",");
}

TEST_F(DelimitedFileTest, FirstLineSkipsAndRenumbers) {
  std::string path = Write("three.txt", "Name;Email\r\nAnn;\"a;1\"@b.c\r\nBob;b@c.d\r\n");
  EXPECT_EQ(ReadDelimitedFile(path, ";", 2, Recorder()), 2);
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].number, 1);
  EXPECT_EQ(seen_[0].raw, "Ann;\"a;1\"@b.c");
  EXPECT_THAT(seen_[0].fields, ElementsAre("Ann", "\"a;1\"@b.c"));
  EXPECT_EQ(seen_[1].number, 2);
  EXPECT_THAT(seen_[1].fields, ElementsAre("Bob", "b@c.d"));
}

TEST_F(DelimitedFileTest, MissingFileGivesMinusOneWithoutCallback) {
  // -1 means the file could not be read, and the handler is never called. CountLines gives 0 for
  // the same file.
  EXPECT_EQ(ReadDelimitedFile(scratch_.File("missing.txt"), ";", 1, Recorder()), -1);
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(CountLines(scratch_.File("missing.txt")), 0);
}

TEST_F(DelimitedFileTest, HandlerStopsReadingAndCountIncludesStoppingLine) {
  std::string path = Write("stop.txt", "a;1\nb;2\nc;3\n");
  int calls = 0;
  auto stop_at_second = [&](int64_t number, const std::string&, const std::vector<std::string>&) {
    ++calls;
    return number < 2;
  };
  EXPECT_EQ(ReadDelimitedFile(path, ";,", 1, stop_at_second), 2);
  EXPECT_EQ(calls, 2);
}

TEST_F(DelimitedFileTest, EmptyLinesAreCountedButNotHandedOn) {
  std::string path = Write("gaps.txt", "a;1\n\nb;2\n");
  // Three lines are counted but only two are handed on. The second call reports number 3, so the
  // empty line still takes a number.
  EXPECT_EQ(ReadDelimitedFile(path, ";", 1, Recorder()), 3);
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[1].number, 3);
  // A null handler is allowed; the lines are still counted.
  EXPECT_EQ(ReadDelimitedFile(path, ";", 1, nullptr), 3);
}

TEST_F(DelimitedFileTest, EmptySeparatorsAreDetected) {
  std::string path = Write("tabs.txt", "Name\tEmail\nAnn\ta@b.c\n");
  // An empty separator makes the reader detect one from the file, here the TAB.
  EXPECT_EQ(ReadDelimitedFile(path, "", 1, Recorder()), 2);
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_THAT(seen_[1].fields, ElementsAre("Ann", "a@b.c"));
}

TEST_F(DelimitedFileTest, WithoutAnySeparatorEachLineIsOneField) {
  // Two of the three lines have no separator, so none is detected.
  std::string path = Write("plain.txt", "a@b.c\n\nd@e.f;x\n");
  EXPECT_EQ(ReadDelimitedFile(path, "", 1, Recorder()), 3);
  ASSERT_EQ(seen_.size(), 3u);
  // With no separator, even the empty line is handed on, as one empty field, unlike the ';' case
  // above.
  EXPECT_THAT(seen_[1].fields, ElementsAre(""));
  EXPECT_THAT(seen_[2].fields, ElementsAre("d@e.f;x"));
}

TEST_F(DelimitedFileTest, ReadsBomAndCp1252LinesAsUtf8) {
  std::string path = Write("mixed.txt", "\xEF\xBB\xBFNom;Prix\r\nZoé;12\r\nJos\xE9;\x80 5\r\n");
  // The BOM is dropped. A line that is valid UTF-8 passes as is, and the last line, which is not,
  // is read as cp1252 and converted.
  EXPECT_EQ(ReadDelimitedFile(path, ";", 1, Recorder()), 3);
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_THAT(seen_[0].fields, ElementsAre("Nom", "Prix"));
  EXPECT_THAT(seen_[1].fields, ElementsAre("Zoé", "12"));
  EXPECT_THAT(seen_[2].fields, ElementsAre("José", "€ 5"));
}

TEST_F(DelimitedFileTest, LargeFileAcrossManyBuffers) {
  // Lines of 37 bytes never line up with the 16 KB buffer, so many CR LF pairs are split.
  const std::string line = "first name;last name;user@example.org";
  const int lines = 3000;
  std::string path = Write("large.txt", Repeat(line + "\r\n", lines));
  // Makes sure the file spans more than four buffers.
  ASSERT_GT(lines * (line.size() + 2), 4 * LineReader::kBufferSize);
  int64_t good = 0;
  auto check = [&](int64_t, const std::string& raw, const std::vector<std::string>& fields) {
    // Only exact lines count, so a stray CR from a split CR LF or two joined lines would fail.
    if (raw == line && fields.size() == 3 && fields[2] == "user@example.org") ++good;
    return true;
  };
  EXPECT_EQ(ReadDelimitedFile(path, ";", 1, check), lines);
  EXPECT_EQ(good, lines);
  EXPECT_EQ(CountLines(path), lines);
}

TEST_F(DelimitedFileTest, CountLinesWithAndWithoutFinalEnding) {
  struct Case {
    std::string content;
    int64_t lines;
  } cases[] = {
      {"a\r\nb\r\n", 2}, {"a\r\nb", 2}, {"a\nb\n\n", 3}, {"", 0}, {"\n", 1}, {"a\rb", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountLines(Write("count.txt", c.content)), c.lines) << c.content;
  }
}

}  // namespace
}  // namespace tess
