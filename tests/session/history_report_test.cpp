// The history report page, its file, and the session page's commands on the history: deleting
// a node (with the current day and session rule) and resetting the session count.
#include "session/history_report.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "project/project.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

// Each case pairs a project path with its report path. The folder is kept, "Report " goes before
// the file name, and only the last extension is replaced by ".html", so "Offer.news.mlg" keeps
// ".news". The dot in the folder "mail.d" is not taken for an extension, and "Offer", which has
// none, simply gains ".html".
TEST(HistoryReportTest, FileNameSitsBesideTheProject) {
  const struct {
    const char* project;
    const char* report;
  } cases[] = {
      {"/mail/Offer.mlg", "/mail/Report Offer.html"},
      {"/mail/v1.2/Offer.news.mlg", "/mail/v1.2/Report Offer.news.html"},
      {"/mail.d/Offer", "/mail.d/Report Offer.html"},
      {"Offer.mlg", "Report Offer.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(HistoryReportFileName(c.project), c.report) << c.project;
}

// Parses tab-indented CR LF text into a tree. If SetText rejects the text, the calling test fails,
// but the tree is still returned so that the test goes on.
HistoryTree Tree(std::string_view text) {
  HistoryTree tree;
  EXPECT_TRUE(tree.SetText(text));
  return tree;
}

TEST(HistoryReportTest, PageNestsDaysSessionsAndEventsAndEscapesText) {
  // A root with one day, holding a session of two events with a child under the first event, and
  // then a second, empty day. That fifth-level child must not appear on the page.
  const HistoryTree tree = Tree(
      "History\r\n"
      "\tMonday <b>\r\n"
      "\t\tSession 09:00\r\n"
      "\t\t\t<a@b.fr> & \"Offer\"\r\n"
      "\t\t\t\tdeeper, not written\r\n"
      "\t\t\tdone\r\n"
      "\tTuesday\r\n");
  // The root opens a square list, each day a circle list and each session a disc list, and each
  // list is closed by its own "</ul>". The root's caption itself is never written. The characters
  // <, >, & and the double quote are escaped in captions, in the style sheet folder and in the
  // project name alike.
  const std::vector<std::string> expected = {
      "<html><head>",
      "<link href=\"/opt/t&amp;s/tessaline.css\" rel=\"STYLESHEET\" type=\"text/css\">",
      "</head><body>",
      "<HR width=\"100%\">",
      "<div class=\"header\" align=\"center\">Report of /p/&lt;x&gt;.mlg</div>",
      "<HR width=\"100%\">",
      "<ul type=\"square\">",
      "<li><span class=\"bleu\">Monday &lt;b&gt;</span><ul type = \"circle\">",
      "<li>Session 09:00<ul type =\"disc\">",
      "<li>&lt;a@b.fr&gt; &amp; &quot;Offer&quot;",
      "<li>done",
      "</ul>",
      "</ul>",
      "<li><span class=\"bleu\">Tuesday</span><ul type = \"circle\">",
      "</ul>",
      "</ul>",
      "</body></html>",
  };
  // The style sheet path is the folder argument followed by "tessaline.css". The header is the
  // title, a space and the project name.
  EXPECT_EQ(HistoryReportLines(tree, "/opt/t&s/", "Report of", "/p/<x>.mlg"), expected);
  // An empty tree gives no lines at all, not even the head of the page.
  EXPECT_TRUE(HistoryReportLines(HistoryTree(), "/opt/", "Report of", "/p/x.mlg").empty());
}

TEST(HistoryReportTest, DeepTreeWritesOnlyItsFirstLevelsAndDeletesWhole) {
  std::string text;
  // Line n holds n tabs, so each node is the only child of the node before it: a chain 3000 levels
  // deep.
  for (int level = 0; level < 3000; ++level) {
    text.append(static_cast<size_t>(level), '\t');
    text += "n\r\n";
  }
  HistoryTree tree = Tree(text);
  // Six lines of head, the root, day, session and event openings, three closings, the end.
  EXPECT_EQ(HistoryReportLines(tree, "/", "R", "p").size(), 14u);
  // Node 1 is the root's only child and the head of the chain. Deleting it removes all 2999 nodes
  // below it and leaves only the root's line.
  tree.DeleteNode(1);
  EXPECT_EQ(tree.Text(), "n\r\n");
}

TEST(HistoryReportTest, WritesPageWithCrLfAndReplacesTheOldOne) {
  ScratchFolder scratch;
  Project project;
  project.FileName = scratch.File("Offer.mlg");
  std::string report;
  // An empty history writes nothing.
  EXPECT_TRUE(WriteHistoryReport(project, "/opt/", "R", report).ok());
  EXPECT_TRUE(report.empty());
  // No report file is created either.
  EXPECT_FALSE(testing_support::FileExists(scratch.File("Report Offer.html")));

  project.History = Tree("History\r\n\tDay\r\n");
  // An older page at the report path is replaced, and report receives the path that was written.
  WriteFile(scratch.File("Report Offer.html"), "old page");
  ASSERT_TRUE(WriteHistoryReport(project, "/opt/", "R", report).ok());
  EXPECT_EQ(report, scratch.File("Report Offer.html"));
  const std::string page = ReadFile(report);
  // The fourteen characters checked are the first line plus its CR LF, which shows that lines end
  // in CR LF rather than LF.
  EXPECT_EQ(page.substr(0, 14), "<html><head>\r\n");
  EXPECT_NE(page.find("<li><span class=\"bleu\">Day</span><ul type = \"circle\">\r\n</ul>\r\n"
                      "</ul>\r\n</body></html>\r\n"),
            std::string::npos);

  // When the project sits in a folder that does not exist, the write fails with kWriteError and a
  // message that can be shown.
  project.FileName = scratch.File("missing/Offer.mlg");
  const FileStatus status = WriteHistoryReport(project, "/opt/", "R", report);
  EXPECT_EQ(status.code, FileStatus::kWriteError);
  EXPECT_FALSE(status.message.empty());
}

// Builds a context for the given hour and day in the third month (tm_mon counts from zero), read
// as UTC and named with C-locale texts. The root caption and the session format give the captions
// that the expected texts below carry.
HistoryContext At(int hour, int day = 5) {
  static const TimeNames names("C");
  std::tm fields{};
  fields.tm_year = 2024 - 1900;
  fields.tm_mon = 2;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  HistoryContext context;
  context.now = LocalTimeAt(::timegm(&fields));  // the tests run with TZ=UTC
  context.rootCaption = "History";
  context.sessionFormat = "Session %s";
  context.names = &names;
  return context;
}

TEST(HistoryDeleteTest, DeletingTheCurrentSessionOpensANewOneUnderTheSameDay) {
  Project project;
  project.HistoryFlags = 0;
  AddHistoryEvent(project, "a", At(9));
  AddHistoryEvent(project, "b", At(9));
  HistoryTree& tree = project.History;
  // Root, then its first child (the day), then that day's first child: the session opened by the
  // two events.
  const int session = tree.Node(tree.Node(tree.TopLevel()[0]).children[0]).children[0];
  // Clearing the flags after the adds means the check below sees only what the delete set.
  project.HistoryFlags = 0;
  DeleteHistoryNode(project, session);
  EXPECT_EQ(project.HistoryFlags & kHistoryChanged, kHistoryChanged);
  // The day stays after its only session is deleted. The next event at 10 opens a fresh session
  // under that day rather than a new day.
  EXPECT_EQ(tree.Text(), "History\r\n\tTuesday 05 March 2024\r\n");
  AddHistoryEvent(project, "c", At(10));
  EXPECT_EQ(tree.Text(),
            "History\r\n\tTuesday 05 March 2024\r\n\t\tSession 10:00:00\r\n\t\t\tc\r\n");
}

TEST(HistoryDeleteTest, DeletingAnOtherNodeKeepsTheCurrentSessionAndRenumbers) {
  Project project;
  AddHistoryEvent(project, "old", At(9, 4));
  // ForgetCurrent drops the current session, so the next day's event opens a day of its own under
  // the same root.
  project.History.ForgetCurrent();
  AddHistoryEvent(project, "new", At(9, 5));
  HistoryTree& tree = project.History;
  const int root = tree.TopLevel()[0];
  DeleteHistoryNode(project, tree.Node(root).children[0]);  // the day before, ahead of today
  // The event at 11 joins the 09:00 session, which shows that the current session was kept even
  // though the nodes before it were removed.
  AddHistoryEvent(project, "more", At(11, 5));
  EXPECT_EQ(tree.Text(),
            "History\r\n\tTuesday 05 March 2024\r\n\t\tSession 09:00:00\r\n\t\t\tnew\r\n"
            "\t\t\tmore\r\n");
  // Deleting shifts node indices, so every child must still name its parent by the parent's new
  // index.
  for (int i = 0; i < tree.Count(); ++i) {
    for (int child : tree.Node(i).children) EXPECT_EQ(tree.Node(child).parent, i);
  }
  DeleteHistoryNode(project, -1);
  DeleteHistoryNode(project, tree.Count());
  // Indices -1 and Count() are ignored. The five nodes left are the root, the day, the session and
  // two events.
  EXPECT_EQ(tree.Count(), 5);
  DeleteHistoryNode(project, root);
  EXPECT_TRUE(tree.Empty());
  // On an empty tree, one event rebuilds the root, a day and a session above itself: four nodes.
  AddHistoryEvent(project, "x", At(12, 5));
  EXPECT_EQ(tree.Count(), 4);
}

TEST(HistoryDeleteTest, ResetSessionCountClearsOnlySessions) {
  Project project;
  project.Sessions = 7;
  project.SentCount = 40;
  // Only the session count is reset; the sent count keeps its value.
  ResetSessionCount(project);
  EXPECT_EQ(project.Sessions, 0);
  EXPECT_EQ(project.SentCount, 40);
}

}  // namespace
}  // namespace tess
