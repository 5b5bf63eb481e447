// The sending log: the line layout, appending across calls, the folder that appears, and the
// failures that must stay silent.
#include "session/session_log.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

// 5 March 2003, 08:07:02: "03/05/03 08:07:02" in the C locale the tests run with.
LocalDateTime Moment() {
  LocalDateTime t;
  t.year = 2003;
  t.month = 3;
  t.day = 5;
  t.hour = 8;
  t.minute = 7;
  t.second = 2;
  t.weekday = 3;
  return t;
}

TEST(SessionLogTest, LineHoldsDateAndFourQuotedFields) {
  const std::string entry = LogEntryText("a@b.fr", "Offer", "Sent");
  EXPECT_EQ(entry, "\"a@b.fr\",\"Offer\",\"Sent\"");
  EXPECT_EQ(LogLineText(Moment(), entry),
            "\"03/05/03 08:07:02\",\"a@b.fr\",\"Offer\",\"Sent\"\r\n");
  // Quotes inside a value are not doubled: the line is odd but still written whole.
  EXPECT_EQ(LogEntryText("a@b.fr", "Say \"hi\"", "Sent"), "\"a@b.fr\",\"Say \"hi\"\",\"Sent\"");
}

TEST(SessionLogTest, AppendsToExistingFileAndCreatesMissingFolders) {
  ScratchFolder scratch;
  const std::string log = scratch.File("deep/er/log.txt");
  AppendLogLine(log, "\"one\"", Moment());
  AppendLogLine(log, "\"two\"", Moment());
  EXPECT_EQ(ReadFile(log), "\"03/05/03 08:07:02\",\"one\"\r\n\"03/05/03 08:07:02\",\"two\"\r\n");

  const std::string kept = scratch.File("kept.txt");
  WriteFile(kept, "earlier line\r\n");
  AppendLogLine(kept, "\"x\"", Moment());
  EXPECT_EQ(ReadFile(kept), "earlier line\r\n\"03/05/03 08:07:02\",\"x\"\r\n");
}

TEST(SessionLogTest, LogAppendWritesOnlyWhenLoggingIsOn) {
  ScratchFolder scratch;
  const std::string log = scratch.File("log.txt");
  LogAppend(false, log, "\"off\"");
  EXPECT_FALSE(testing_support::FileExists(log));
  LogAppend(true, log, "\"on\"");
  const std::string text = ReadFile(log);
  EXPECT_EQ(text.size() - text.find(",\"on\"\r\n"), 7u);
  EXPECT_EQ(text.front(), '"');
}

TEST(SessionLogTest, FailuresAreSilent) {
  ScratchFolder scratch;
  WriteFile(scratch.File("plain"), "x");
  // A folder that cannot be made (a file stands in its way), a folder as the file, no name.
  AppendLogLine(scratch.File("plain/log.txt"), "\"lost\"", Moment());
  AppendLogLine(scratch.path(), "\"lost\"", Moment());
  AppendLogLine("", "\"lost\"");
  LogAppend(true, "", "\"lost\"");
  EXPECT_EQ(ReadFile(scratch.File("plain")), "x");
  EXPECT_FALSE(EditLogFile(""));
}

TEST(SessionLogTest, ClearDeletesTheFileAndIgnoresAMissingOne) {
  ScratchFolder scratch;
  const std::string log = scratch.File("log.txt");
  AppendLogLine(log, "\"x\"", Moment());
  EXPECT_TRUE(ClearLogFile(log));
  EXPECT_FALSE(testing_support::FileExists(log));
  EXPECT_TRUE(ClearLogFile(log));
  EXPECT_TRUE(ClearLogFile(""));
}

}  // namespace
}  // namespace tess
