/*
 * Tests RecipientsReader, which opens a text file of recipients, can skip its first line as field
 * names, and hands out the remaining lines one at a time. AtEnd looks one line ahead without
 * consuming it, NextLine returns that line or reads the next, and LinesRead counts the lines
 * handed out since the last Open. The fixture writes each test's bytes to a scratch file and
 * drains the reader with its own loop.
 */
#include "recipients/recipients_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "support/test_support.h"

namespace tess {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RecipientsReaderTest : public ::testing::Test {
 protected:
  // Every call writes to the same scratch name, so a new Write replaces the bytes of the previous
  // one, which the loop over contents relies on.
  std::string Write(const std::string& bytes) {
    std::string path = scratch_.File("dest.txt");
    testing_support::WriteFile(path, bytes);
    return path;
  }
  // Drains the reader as a caller would, asking AtEnd before each NextLine, then checks that one
  // more NextLine fails and empties the string it was given.
  std::vector<std::string> ReadAll() {
    std::vector<std::string> lines;
    std::string line;
    while (!reader_.AtEnd()) {
      EXPECT_TRUE(reader_.NextLine(line));
      lines.push_back(line);
    }
    EXPECT_FALSE(reader_.NextLine(line));
    EXPECT_EQ(line, "");
    return lines;
  }

  testing_support::ScratchFolder scratch_;
  RecipientsReader reader_;
};

TEST_F(RecipientsReaderTest, FieldNameLineIsSkippedOnce) {
  // CRLF endings, an empty record kept as a line, and a last line with no newline; with the field
  // names skipped, three lines are counted.
  const std::string path = Write("Nom;Email\r\nLi;l@x.org\r\n\r\nBo;b@x.org");
  ASSERT_TRUE(reader_.Open(path, true));
  EXPECT_THAT(ReadAll(), ElementsAre("Li;l@x.org", "", "Bo;b@x.org"));
  EXPECT_EQ(reader_.LinesRead(), 3);

  ASSERT_TRUE(reader_.Open(path, false));  // reopening starts afresh
  EXPECT_EQ(reader_.LinesRead(), 0);
  std::string line;
  ASSERT_TRUE(reader_.NextLine(line));
  EXPECT_EQ(line, "Nom;Email");
  EXPECT_FALSE(reader_.AtEnd());
  EXPECT_FALSE(reader_.AtEnd());  // looking ahead twice reads nothing more
  ASSERT_TRUE(reader_.NextLine(line));
  EXPECT_EQ(line, "Li;l@x.org");
  EXPECT_EQ(reader_.LinesRead(), 2);
}

TEST_F(RecipientsReaderTest, FilesWithoutRecords) {
  // An empty file and a lone header, with or without its newline, all leave no record once the
  // first line is skipped.
  for (const std::string content : {"", "Nom;Email\r\n", "Nom;Email"}) {
    ASSERT_TRUE(reader_.Open(Write(content), true));
    EXPECT_TRUE(reader_.AtEnd()) << content;
    EXPECT_THAT(ReadAll(), IsEmpty());
    EXPECT_EQ(reader_.LinesRead(), 0);
  }
}

TEST_F(RecipientsReaderTest, LinesArriveAsUtf8) {
  ASSERT_TRUE(
      reader_.Open(Write("\xEF\xBB\xBFNom;Email\r\nZo\xE9;z@x.org\r\nAndr\xC3\xA9;a@x.org\r\n"
                         "\x80 \x9C;e@x.org\r\n"),
                   false));
  // In the expectations the leading byte-order mark is gone, valid UTF-8 passes unchanged, and the
  // other bytes come out converted to UTF-8.
  EXPECT_THAT(ReadAll(), ElementsAre("Nom;Email", "Zoé;z@x.org", "André;a@x.org", "€ œ;e@x.org"));
}

TEST_F(RecipientsReaderTest, MissingFileAndClosedReaderGiveNothing) {
  std::string line = "left over";
  EXPECT_FALSE(reader_.NextLine(line));
  EXPECT_EQ(line, "");
  EXPECT_TRUE(reader_.AtEnd());

  ASSERT_TRUE(reader_.Open(Write("a@x.org\n"), false));
  // A failed Open leaves the reader closed even though another file was open before it.
  EXPECT_FALSE(reader_.Open(scratch_.File("missing.txt"), false));
  EXPECT_FALSE(reader_.IsOpen());
  EXPECT_TRUE(reader_.AtEnd());

  ASSERT_TRUE(reader_.Open(Write("a@x.org\nb@x.org\n"), false));
  ASSERT_FALSE(reader_.AtEnd());
  reader_.Close();
  EXPECT_FALSE(reader_.NextLine(line));  // the line read ahead went with the file
  EXPECT_EQ(reader_.LinesRead(), 0);
}

TEST_F(RecipientsReaderTest, ReadErrorIsPassedOn) {
  // Reading this file's first bytes fails with EIO.
  ASSERT_TRUE(reader_.Open("/proc/self/mem", false));
  std::string line;
  EXPECT_THROW(reader_.NextLine(line), std::system_error);
}

}  // namespace
}  // namespace tess
