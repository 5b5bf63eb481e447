// The history tree: day and session nodes, the depth-first text and the level rule of
// docs/formats/project.md.
#include "project/history.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "project/project.h"

namespace tess {
namespace {

// C-locale names, so the texts do not depend on the machine.
const TimeNames& CNames() {
  static const TimeNames names("C");
  return names;
}

HistoryContext At(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  HistoryContext context;
  context.now = LocalTimeAt(::timegm(&fields));  // the tests run with TZ=UTC
  context.rootCaption = "History";
  context.sessionFormat = "Session started at %s";
  context.names = &CNames();
  return context;
}

TEST(HistoryTreeTest, EventsGroupByDayAndSession) {
  Project project;
  project.HistoryFlags = 0;
  AddHistoryEvent(project, "start", At(2024, 3, 5, 9, 4, 7));
  AddHistoryEvent(project, "100 sent", At(2024, 3, 5, 9, 30, 0));
  EXPECT_EQ(project.HistoryFlags, kHistoryChanged);

  project.History.ForgetCurrent();  // the send command does this before each session
  AddHistoryEvent(project, "second session", At(2024, 3, 5, 14, 0, 0));
  AddHistoryEvent(project, "next day", At(2024, 3, 6, 0, 0, 1));

  EXPECT_EQ(project.History.Text(),
            "History\r\n"
            "\tTuesday 05 March 2024\r\n"
            "\t\tSession started at 09:04:07\r\n"
            "\t\t\tstart\r\n"
            "\t\t\t100 sent\r\n"
            "\t\tSession started at 14:00:00\r\n"
            "\t\t\tsecond session\r\n"
            "\tWednesday 06 March 2024\r\n"
            "\t\tSession started at 00:00:01\r\n"
            "\t\t\tnext day\r\n");
  // The session nodes are expanded, so the user sees the events.
  const HistoryNode& day = project.History.Node(project.History.Node(0).children[0]);
  EXPECT_TRUE(project.History.Node(day.children[0]).expanded);
}

TEST(HistoryTreeTest, EventFindsTodaysDayInALoadedTreeAndEmptyTextOnlyMakesNodes) {
  HistoryTree tree;
  ASSERT_TRUE(
      tree.SetText("Old\r\n\tMonday 04 March 2024\r\n\t\tS\r\n\tTuesday 05 March 2024\r\n"));
  tree.AddEvent("", At(2024, 3, 5, 8, 0, 0));
  EXPECT_EQ(tree.Text(),
            "Old\r\n\tMonday 04 March 2024\r\n\t\tS\r\n\tTuesday 05 March 2024\r\n"
            "\t\tSession started at 08:00:00\r\n");

  // Clearing forgets the current nodes: the next event builds a fresh tree.
  tree.Clear();
  tree.AddEvent("x", At(2024, 3, 5, 8, 0, 0));
  EXPECT_EQ(tree.Count(), 4);
}

TEST(HistoryTreeTest, TextReadsBackAndALevelJumpKeepsTheNodesBefore) {
  struct Case {
    std::string text;
    bool ok;
    std::string kept;  // Text() afterwards
  };
  const Case cases[] = {
      {"R\r\n\tA\r\n\t\tB\r\n\tC\r\n", true, "R\r\n\tA\r\n\t\tB\r\n\tC\r\n"},
      // spaces count as levels too, and CR or LF alone end lines
      {"R\n A\r  B\n", true, "R\r\n\tA\r\n\t\tB\r\n"},
      // the first line is a top-level node whatever its indent
      {"\t\tR\r\n\tA\r\n", true, "R\r\n\tA\r\n"},
      {"R\r\n\tA\r\n\t\t\tTooDeep\r\n\tLost\r\n", false, "R\r\n\tA\r\n"},
      {"R\r\nSecondRoot\r\n\tChild", true, "R\r\nSecondRoot\r\n\tChild\r\n"},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    HistoryTree tree;
    EXPECT_EQ(tree.SetText(c.text), c.ok) << c.text;
    EXPECT_EQ(tree.Text(), c.kept) << c.text;
  }
}

// A line's indent is its depth, so a deep tree is a large text: 3,000 levels take 4.5 MB.
TEST(HistoryTreeTest, DeepTreesReadAndWriteBack) {
  std::string text;
  const int depth = 3000;
  for (int level = 0; level < depth; ++level) {
    text.append(static_cast<size_t>(level), '\t');
    text += "n\r\n";
  }
  HistoryTree tree;
  ASSERT_TRUE(tree.SetText(text));
  EXPECT_EQ(tree.Node(tree.Count() - 1).level, depth - 1);
  EXPECT_EQ(tree.Text().size(), text.size());
}

TEST(HistoryTreeTest, DayTextUsesLongNames) {
  LocalDateTime t = LocalTimeAt(1709600000);  // Tuesday 5 March 2024, 01:53:20 UTC
  EXPECT_EQ(HistoryDayText(t, CNames()), "Tuesday 05 March 2024");
}

}  // namespace
}  // namespace tess
