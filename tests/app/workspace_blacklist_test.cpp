/*
 * Checks the blacklist as reached through a Workspace's lists. The tests cover when its store is
 * opened and saved, how a damaged store is reported, and what import, export, typed addresses and
 * clearing show in the progress window and in message boxes. RecordingHost extends ScriptedHost to
 * keep notices, progress lines and percentages. Workspaces are built with Loaded() and are placed
 * in inner scopes wherever the test checks what was saved or reported after a workspace is
 * destroyed.
 */
#include "recipients/blacklist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "store/qdb.h"
#include "support/test_support.h"
#include "util/format.h"
#include "workspace_fixture.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// --- Through the Workspace ------------------------------------------------------------------

// Keeps what the progress window and the notices receive.
class RecordingHost : public ScriptedHost {
 public:
  void ShowNotice(const std::string& text, const std::string& title) override {
    notices.push_back(title + ": " + text);
  }
  void ProgressLine(const std::string& line) override { lines.push_back(line); }
  void ProgressPercent(int percent) override { percents.push_back(percent); }

  std::vector<std::string> notices, lines;
  std::vector<int> percents;
};

class WorkspaceBlacklistTest : public WorkspaceTest {
 protected:
  // Only the environment is loaded, without Start, which is enough to reach the blacklist.
  std::unique_ptr<Workspace> Loaded() {
    auto workspace = std::make_unique<Workspace>(recorder_);
    workspace->LoadEnvironment();
    return workspace;
  }
  std::string BlacklistFile() const { return home_.File("Blacklist.db"); }

  RecordingHost recorder_;
};

TEST_F(WorkspaceBlacklistTest, TheBlacklistOpensAtStartAndIsSavedAtTheEnd) {
  std::string notice;
  {
    auto workspace = Loaded();
    ASSERT_TRUE(workspace->lists().Blacklist().IsOpen());
    EXPECT_EQ(workspace->lists().Blacklist().FileName(), BlacklistFile());
    EXPECT_EQ(workspace->lists().AddTypedBlacklistAddresses("a@b.c;d@e.f;junk"), 2);
    workspace->lists().Blacklist().AddDomainEntry(".fr");
    workspace->LoadEnvironment();  // a second load keeps what is not saved yet
    EXPECT_TRUE(workspace->lists().Blacklist().Modified());
    notice = workspace->Lookup("qsBlackList") + ": " + workspace->Lookup("qsSaveBlackList");
  }
  EXPECT_EQ(recorder_.notices, std::vector<std::string>{notice});
  recorder_.notices.clear();
  {
    auto workspace = Loaded();
    EXPECT_TRUE(workspace->lists().Blacklist().IsBlacklisted("D@E.F"));
    EXPECT_TRUE(workspace->lists().Blacklist().IsBlacklisted("x@y.fr"));
  }
  // Nothing changed: no notice.
  EXPECT_TRUE(recorder_.notices.empty());
  EXPECT_TRUE(recorder_.shown.empty());
}

// Loading does not open the store: the IsOpen call is its first use, and that call shows the
// single "Attention" box. After that, lookups find nothing, and adding shows a second box. The
// damaged file must still hold its bytes afterwards.
TEST_F(WorkspaceBlacklistTest, ADamagedStoreIsReportedAndTheProgramGoesOnWithoutIt) {
  WriteFile(BlacklistFile(), "damaged");
  {
    auto workspace = Loaded();
    EXPECT_TRUE(recorder_.shown.empty());  // the store opens at its first use
    EXPECT_FALSE(workspace->lists().Blacklist().IsOpen());
    ASSERT_EQ(recorder_.shown.size(), 1u);
    EXPECT_EQ(recorder_.shown[0].title, "Attention");
    EXPECT_FALSE(workspace->lists().Blacklist().IsBlacklisted("a@b.c"));
    EXPECT_EQ(workspace->lists().AddTypedBlacklistAddresses("a@b.c"), 0);
    EXPECT_EQ(recorder_.shown.size(), 2u);
  }
  EXPECT_EQ(ReadFile(BlacklistFile()), "damaged");
}

// The file has three valid addresses, one of them already listed, and one invalid item. Both the
// import count and the list's final count are therefore 3. The bar starts at 0 and ends at 100.
TEST_F(WorkspaceBlacklistTest, ImportReportsItsLinesInTheProgressWindow) {
  auto workspace = Loaded();
  workspace->lists().Blacklist().BlacklistAdd("old@x.org");
  const std::string file = home_.File("in.txt");
  WriteFile(file, "a@b.c;junk;d@e.f\r\nold@x.org;\r\n");
  EXPECT_TRUE(workspace->lists().ImportBlacklist(file));
  EXPECT_EQ(recorder_.lines, (std::vector<std::string>{
                                 workspace->Lookup("qsBlackImportCaption"),
                                 "Importation terminée.",
                                 Format(workspace->Lookup("qsImportCount"), {3}),
                                 Format(workspace->Lookup("qsBlackListCount"), {3}),
                             }));
  ASSERT_FALSE(recorder_.percents.empty());
  EXPECT_EQ(recorder_.percents.front(), 0);
  EXPECT_EQ(recorder_.percents.back(), 100);
}

// The abort left over from earlier must be cleared when the import starts. The second pump sets a
// new abort, and the test expects only the first line's address to be kept, with the count line
// reporting 1.
TEST_F(WorkspaceBlacklistTest, TheAbortButtonStopsAnImportAfterItsLine) {
  auto workspace = Loaded();
  workspace->lists().AbortOperation();  // left from an earlier operation: cleared at the start
  const std::string file = home_.File("in.txt");
  WriteFile(file, "a@b.c\r\nd@e.f\r\ng@h.i\r\n");
  int pumps = 0;
  recorder_.onPump = [&] {
    if (++pumps == 2) workspace->lists().AbortOperation();
  };
  EXPECT_TRUE(workspace->lists().ImportBlacklist(file));
  EXPECT_EQ(workspace->lists().Blacklist().BlacklistCount(), 1);
  EXPECT_EQ(recorder_.lines.at(2), Format(workspace->Lookup("qsImportCount"), {1}));
}

// Importing a missing file and exporting below a regular file both fail, and each failure shows a
// box whose text names the file. Only the two caption lines reach the progress window.
TEST_F(WorkspaceBlacklistTest, ImportAndExportShowWhyAFileFails) {
  auto workspace = Loaded();
  EXPECT_FALSE(workspace->lists().ImportBlacklist(home_.File("none.txt")));
  WriteFile(home_.File("plain"), "x");
  EXPECT_FALSE(workspace->lists().ExportBlacklist(home_.File("plain/out.txt")));
  ASSERT_EQ(recorder_.shown.size(), 2u);
  EXPECT_NE(recorder_.shown[0].text.find("none.txt"), std::string::npos);
  EXPECT_NE(recorder_.shown[1].text.find("plain/out.txt"), std::string::npos);
  // Only the caption lines: neither operation finished.
  EXPECT_EQ(recorder_.lines, (std::vector<std::string>{workspace->Lookup("qsBlackImportCaption"),
                                                       workspace->Lookup("qsBlackExportCaption")}));
}

// The export is sorted, uses CRLF line ends and creates the missing "out" folder, then reports its
// count of 2.
TEST_F(WorkspaceBlacklistTest, ExportReportsItsCount) {
  auto workspace = Loaded();
  workspace->lists().AddTypedBlacklistAddresses("b@x.org;a@x.org");
  const std::string file = home_.File("out/list.txt");
  EXPECT_TRUE(workspace->lists().ExportBlacklist(file));
  EXPECT_EQ(ReadFile(file), "a@x.org\r\nb@x.org\r\n");
  EXPECT_EQ(recorder_.lines, (std::vector<std::string>{
                                 workspace->Lookup("qsBlackExportCaption"),
                                 workspace->Lookup("qsExportFinished"),
                                 Format(workspace->Lookup("qsExportCount"), {2}),
                             }));
  EXPECT_EQ(recorder_.percents.back(), 100);
}

TEST_F(WorkspaceBlacklistTest, TypedAddressesGiveTheRowOfTheLastOneAccepted) {
  auto workspace = Loaded();
  workspace->lists().AddTypedBlacklistAddresses("m@x.org;z@x.org");
  int row = 99;
  // a@x.org is known already: it is not added, but it is the row the page selects.
  EXPECT_EQ(workspace->lists().AddTypedBlacklistAddresses("b@x.org;a@x.org;junk", &row), 2);
  EXPECT_EQ(workspace->lists().Blacklist().AddressAt(row), "a@x.org");
  EXPECT_EQ(workspace->lists().AddTypedBlacklistAddresses("A@X.ORG", &row), 0);
  EXPECT_EQ(workspace->lists().Blacklist().AddressAt(row), "a@x.org");
  EXPECT_EQ(workspace->lists().AddTypedBlacklistAddresses("junk", &row), 0);
  EXPECT_EQ(row, -1);
}

TEST_F(WorkspaceBlacklistTest, OnlyAYesAnswerClearsTheAddresses) {
  auto workspace = Loaded();
  workspace->lists().AddTypedBlacklistAddresses("a@b.c");
  workspace->lists().Blacklist().AddDomainEntry("b.org");
  recorder_.answers = {mrNo, mrOk, mrYes};
  EXPECT_FALSE(workspace->lists().ClearBlacklist());
  EXPECT_FALSE(workspace->lists().ClearBlacklist());  // a batch run's OK is no Yes
  EXPECT_EQ(workspace->lists().Blacklist().BlacklistCount(), 1);
  EXPECT_TRUE(workspace->lists().ClearBlacklist());
  EXPECT_EQ(workspace->lists().Blacklist().BlacklistCount(), 0);
  EXPECT_TRUE(workspace->lists().Blacklist().IsBlacklisted("x@b.org"));
  ASSERT_EQ(recorder_.shown.size(), 3u);
  EXPECT_EQ(recorder_.shown[0].text, workspace->Lookup("qsDeleteBlackListConfirm"));
  EXPECT_EQ(recorder_.shown[0].title, workspace->Lookup("qsDeleteBlackListCaption"));
  EXPECT_EQ(recorder_.shown[0].buttons, mbYes | mbNo);
}

}  // namespace
}  // namespace tess
