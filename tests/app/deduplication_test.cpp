/*
 * Tests recipient deduplication: the counters for each option bit, which record wins, the key
 * order of the result, the rejected list and the domain report, aborting, failed writes, the names
 * of the target and report files, and the Workspace commands that run, apply and store the
 * options. The first fixture writes a list under an "Email;Nom" header and runs Deduplication
 * directly. The second drives the same work through a Workspace whose host records every progress
 * line.
 */
#include "recipients/deduplication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/settings_keys.h"
#include "recipients/recipients_file.h"
#include "store/record_key.h"
#include "support/test_support.h"
#include "util/format.h"
#include "util/paths.h"
#include "workspace_fixture.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

// The key itself stands for its text: the tests read which key was used, not a translation.
std::string KeyOnly(std::string_view key) { return std::string(key) + "=%d"; }

class DeduplicationTest : public ::testing::Test {
 protected:
  // Runs over lines (joined with CR LF) as a recipients file with the "Email" column first.
  Deduplication::Outcome Run(const std::vector<std::string>& lines, uint8_t options,
                             const BlacklistCheck& blacklisted = {},
                             const DedupProgress& progress = {}) {
    // The header is written first, so every given line is a record whose first column is the
    // address.
    std::string text = "Email;Nom\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    WriteFile(source_, text);
    recipients_.SetRecipientsFile(source_, true, -1, -1);
    return dedup_.Run(recipients_, options, blacklisted, progress);
  }

  ScratchFolder folder_;
  std::string source_ = folder_.File("list.txt");
  RecipientsFile recipients_;
  Deduplication dedup_;
};

// Each case's counters must add up to the 8 records: kept plus duplicates, empty, invalid and
// blacklisted.
TEST_F(DeduplicationTest, CountersFollowTheOptions) {
  const std::vector<std::string> lines = {
      "anne@example.com;1",  "ANNE@example.com;2",  "not-an-address;3",  ";4", ";5",
      "black@example.com;6", "black@example.com;7", "paul@example.org;8"};
  // Only the exact lower-case address is blacklisted, and both of its records match it.
  const auto blacklisted = [](std::string_view a) { return a == "black@example.com"; };
  struct Case {
    uint8_t options;
    DedupCounters counts;
    int64_t kept;
  };
  // read, duplicates, empty, invalid, blacklisted
  const Case cases[] = {
      // Nothing but duplicates: both empty addresses share one key, the malformed one is kept.
      {0, {8, 3, 0, 0, 0}, 5},
      {kDedupCheckEmail, {8, 2, 2, 1, 0}, 3},
      {kDedupBlackList, {8, 2, 0, 0, 2}, 4},
      // A blacklisted address counts as blacklisted even when it repeats.
      {kDedupCheckEmail | kDedupBlackList, {8, 1, 2, 1, 2}, 2},
      // Bit 4 and the meaningless bits change nothing.
      {kDedupFieldMerge | 64 | 128, {8, 3, 0, 0, 0}, 5},
  };
  // With no option, the repeated anne, the repeated black and the two empty addresses give 3
  // duplicates and 5 kept. With both checks the sum is 2 + 1 + 2 + 1 + 2 = 8.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.options));
    // The expectations rely on each Run starting the counters again from zero.
    ASSERT_EQ(Run(lines, c.options, blacklisted), Deduplication::Outcome::kFinished);
    const DedupCounters& got = dedup_.Counters();
    EXPECT_EQ(got.read, c.counts.read);
    EXPECT_EQ(got.duplicates, c.counts.duplicates);
    EXPECT_EQ(got.empty, c.counts.empty);
    EXPECT_EQ(got.invalid, c.counts.invalid);
    EXPECT_EQ(got.blacklisted, c.counts.blacklisted);
    EXPECT_EQ(dedup_.KeptCount(), c.kept);
  }
}

TEST_F(DeduplicationTest, FirstRecordWinsAndTheResultIsSortedUnderItsHeader) {
  ASSERT_EQ(Run({"user@example.com;1", "zed@example.com;2", "USER@Example.com;3",
                 "Bob@example.com;4", "user@example.com;5", "  alice@example.com  ;6"},
                0),
            Deduplication::Outcome::kFinished);
  EXPECT_EQ(dedup_.KeptCount(), 4);
  EXPECT_EQ(dedup_.Counters().duplicates, 2);
  const std::string target = folder_.File("out.txt");
  std::string error;
  // The padded alice line comes first, so its key is read without the spaces around it.
  ASSERT_TRUE(dedup_.WriteResult(target, {}, error)) << error;
  // Case-insensitive key order, as the record store orders its keys; lines as read.
  EXPECT_EQ(ReadFile(target),
            "Email;Nom\r\n  alice@example.com  ;6\r\nBob@example.com;4\r\nuser@example.com;1\r\n"
            "zed@example.com;2\r\n");
}

TEST_F(DeduplicationTest, KeyOrderMatchesTheCaseInsensitiveStore) {
  // '_' lies between the capitals and the small letters: folding decides its place.
  ASSERT_EQ(Run({"b@x.fr;1", "A_b@x.fr;2", "Ab@x.fr;3", "a@x.fr;4", "a.@x.fr;5"}, 0),
            Deduplication::Outcome::kFinished);
  const std::vector<std::string_view> lines = dedup_.KeptLinesInKeyOrder();
  ASSERT_EQ(lines.size(), 5u);
  // Every neighbouring pair must compare below zero, so the five keys are distinct and in the
  // store's order.
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_LT(CompareKeys(lines[i - 1].substr(0, lines[i - 1].find(';')),
                          lines[i].substr(0, lines[i].find(';')), false),
              0);
  }
  EXPECT_EQ(lines.front(), "a.@x.fr;5");
  EXPECT_EQ(lines.back(), "b@x.fr;1");
}

TEST_F(DeduplicationTest, ManyRecordsKeepOneLinePerAddress) {
  // Enough records to grow the table and fill several arena blocks.
  std::vector<std::string> lines;
  for (int i = 0; i < 60000; ++i) {
    // i % 40000 repeats the first 40000 addresses; from i = 40000 on they are written with
    // "PERSON", a case-only duplicate of an earlier record.
    const std::string address = "person" + std::to_string(i % 40000) + "@example.com";
    // The 40 "x" and the index make every line long and distinct.
    lines.push_back((i >= 40000 ? "PERSON" + address.substr(6) : address) + ";" +
                    std::string(40, 'x') + std::to_string(i));
  }
  ASSERT_EQ(Run(lines, 0), Deduplication::Outcome::kFinished);
  EXPECT_EQ(dedup_.KeptCount(), 40000);
  EXPECT_EQ(dedup_.Counters().duplicates, 20000);
  for (std::string_view line : dedup_.KeptLinesInKeyOrder()) {
    // A kept "PERSON" line would mean a later record had replaced the first one.
    ASSERT_EQ(line.substr(0, 6), "person");  // every first record won
  }
}

TEST_F(DeduplicationTest, RejectedListAndDomainsOnlyWithTheirOptions) {
  const std::vector<std::string> lines = {"a@one.fr;1", "A@one.fr;2", "bad;3",     ";4",
                                          "b@two.fr;5", "c@two.fr;6", "d@two.fr;7"};
  // Without kDedupDisplayReject and kDedupDomainCount nothing is listed and no domain is counted.
  Run(lines, kDedupCheckEmail);
  EXPECT_TRUE(dedup_.Rejected().empty());
  EXPECT_EQ(dedup_.DomainStats().Count(), 0u);

  Run(lines, kDedupCheckEmail | kDedupDisplayReject | kDedupDomainCount);
  // The empty address is counted, never listed.
  const std::vector<RejectedAddress> expected = {{"A@one.fr", RejectReason::kDuplicate},
                                                 {"bad", RejectReason::kInvalid}};
  EXPECT_EQ(dedup_.Rejected(), expected);
  // KeyOnly leaves "%d" in the lines that take no number. The others carry 7 read, 4 kept, one
  // each of duplicate, empty and invalid, 0 blacklisted and 2 domains.
  EXPECT_EQ(dedup_.ResultLines(KeyOnly),
            (std::vector<std::string>{"qsDedupFinished=%d", "qsDedupResults=%d", "qsDedupResult1=7",
                                      "qsDedupResult2=4", "qsDedupResult3=1", "qsDedupResult4=1",
                                      "qsDedupResult5=1", "qsDedupResult6=0", "qsDedupResult7=2"}));
}

TEST_F(DeduplicationTest, ReportListsDomainsByCountAndEscapesWhatItInserts) {
  Run({"a@one.fr;1", "b@t&wo.fr;2", "c@t&wo.fr;3", "x<y;4", "a@one.fr;5"},
      kDedupCheckEmail | kDedupDisplayReject | kDedupDomainCount);
  const std::string html = dedup_.ReportHtml(KeyOnly, "/prog/");
  EXPECT_EQ(html.find('\n'), std::string::npos);  // one run of text
  EXPECT_NE(html.find("<link href=\"/prog/tessaline.css\""), std::string::npos);
  EXPECT_NE(html.find("qsDedupResult6=0<BR>qsDedupResult7=2<HR"), std::string::npos);
  // The busiest domain first, with its share.
  const size_t two = html.find(
      "<tr><td>t&amp;wo.fr</td><td width=\"80\" align=\"center\">2"
      "</td><td width=\"80\" align=\"center\">66.67%</td></tr>");
  // t&wo.fr holds 2 of the 3 kept addresses, 2 * 100 / 3 = 66.67%, so its row comes before the
  // one.fr row with 1.
  const size_t one = html.find("<tr><td>one.fr</td>");
  ASSERT_NE(two, std::string::npos) << html;
  EXPECT_LT(two, one);
  // Each rejected address appears with its reason key, in escaped form only.
  EXPECT_NE(html.find("<tr><td>x&lt;y</td><td>qsInvalid=%d</td></tr>"), std::string::npos);
  EXPECT_NE(html.find("<tr><td>a@one.fr</td><td>qsDouble=%d</td></tr>"), std::string::npos);
  EXPECT_EQ(html.find("x<y"), std::string::npos);
  EXPECT_EQ(html.find("t&wo"), std::string::npos);
  EXPECT_TRUE(html.ends_with("</table></body></html>"));
}

TEST_F(DeduplicationTest, ReportWithoutRejectionsSaysSo) {
  // One valid record: nothing is rejected, and without kDedupDomainCount no domain section is
  // written.
  Run({"a@one.fr;1"}, kDedupDisplayReject);
  const std::string html = dedup_.ReportHtml(KeyOnly, "/prog/");
  EXPECT_NE(html.find("qsNoEmailRejected=%d</div><HR><table width=\"100%\" cols=\"2\"></table>"),
            std::string::npos);
  EXPECT_EQ(html.find("qsDedupResult7"), std::string::npos);
}

TEST_F(DeduplicationTest, AbortLeavesNoResult) {
  int records = 0;
  DedupProgress progress;
  progress.events = [&] { ++records; };
  // aborted turns true once events has run twice, so the three records are never all processed.
  progress.aborted = [&] { return records == 2; };
  EXPECT_EQ(Run({"a@x.fr;1", "b@x.fr;2", "c@x.fr;3"}, 0, {}, progress),
            Deduplication::Outcome::kAborted);
  EXPECT_FALSE(dedup_.HasResult());
  EXPECT_EQ(dedup_.KeptCount(), 0);
}

TEST_F(DeduplicationTest, FailedWriteLeavesTheTargetAsItWas) {
  Run({"b@x.fr;1", "a@x.fr;2", "a@x.fr;3"}, 0);
  std::string error;
  // A folder where the file should be: the rename fails after the whole write.
  const std::string blocked = folder_.File("blocked");
  // "blocked" is created as a folder holding "inside", so the finished file cannot take its place.
  ASSERT_TRUE(CreateFolders(blocked + "/inside"));
  EXPECT_FALSE(dedup_.WriteResult(blocked, {}, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(FolderExists(blocked + "/inside"));
  // A target whose parent folders do not exist fails as well.
  EXPECT_FALSE(dedup_.WriteResult(folder_.File("missing/sub/out.txt"), {}, error));
  // No temporary file stays behind.
  std::vector<std::string> left;
  ListFiles(folder_.File(".*"), left, false);
  EXPECT_TRUE(left.empty());
}

TEST(DedupTargetTest, NamesTheNewFileAfterTheProject) {
  ScratchFolder folder;
  const std::string local = folder.File("local/");
  ASSERT_TRUE(CreateFolders(local));
  WriteFile(local + "mailing.txt", "x");
  // mailing.txt already exists, so the project's name takes the suffix -0, and -1 once that file
  // exists too.
  EXPECT_EQ(DedupTargetFile(true, "/p/mailing.mlg", local, "/src/list.txt"),
            local + "mailing-0.txt");
  WriteFile(local + "mailing-0.txt", "x");
  EXPECT_EQ(DedupTargetFile(true, "/p/mailing.mlg", local, "/src/list.txt"),
            local + "mailing-1.txt");
  // Without a project file the new list is named Recipients.txt.
  EXPECT_EQ(DedupTargetFile(true, "", local, "/src/list.txt"), local + "Recipients.txt");
  // When no new file is asked for, the target is the source path, spelling kept.
  EXPECT_EQ(DedupTargetFile(false, "/p/mailing.mlg", local, "/src/List.TXT"), "/src/List.TXT");
  // The report goes beside the project file; with no project it goes into the folder given second,
  // with nothing after "Report ".
  EXPECT_EQ(DedupReportFileName("/p/mailing.mlg", "/tmp/"), "/p/Dedouble Report mailing.html");
  EXPECT_EQ(DedupReportFileName("", folder.path()), folder.path() + "Dedouble Report .html");
}

// --- The Workspace's commands ----------------------------------------------------------------

class RecordingHost : public ScriptedHost {
 public:
  void ProgressLine(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

class WorkspaceDedupTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    // The Workspace reports through recording_, so the tests can read every progress line it
    // wrote.
    workspace_ = std::make_unique<Workspace>(recording_);
    workspace_->LoadEnvironment();
    workspace_->NewProject();
  }
  void UseList(const std::string& text, uint8_t options) {
    WriteFile(source_, text);
    workspace_->recipients().SetRecipientsFile(source_, false, -1, -1);
    workspace_->settings().dedup_flags = options;
  }

  RecordingHost recording_;
  std::unique_ptr<Workspace> workspace_;
  std::string source_ = home_.File("list.txt");
  const std::string list_ = "Email;Nom\r\nb@x.fr;1\r\na@x.fr;2\r\nA@X.FR;3\r\n";
};

TEST_F(WorkspaceDedupTest, ApplyWritesANewFileAndAttachesIt) {
  UseList(list_, kDedupNewFile | kDedupDomainCount);
  ASSERT_TRUE(workspace_->lists().DedupRun());
  EXPECT_EQ(recording_.lines.front(), Format(workspace_->Lookup("qsDedupCaption"), {"list.txt"}));
  EXPECT_EQ(recording_.lines.back(), Format(workspace_->Lookup("qsDedupResult7"), {1}));
  EXPECT_EQ(workspace_->lists().DedupResult().KeptCount(), 2);
  EXPECT_NE(workspace_->lists().DedupReport(false), "");
  // With no saved project the new file is Recipients.txt. The source keeps its text while the
  // recipients switch to the new file.
  ASSERT_EQ(workspace_->lists().DedupApply(true), ListTools::DedupApplied::kWritten);
  const std::string target = workspace_->lists().DedupTarget();
  EXPECT_EQ(FileNameOf(target), "Recipients.txt");
  EXPECT_EQ(ReadFile(target), "Email;Nom\r\na@x.fr;2\r\nb@x.fr;1\r\n");
  EXPECT_EQ(ReadFile(source_), list_);
  EXPECT_EQ(workspace_->recipients().FileName(), target);
  EXPECT_EQ(workspace_->recipients().GetRecordCount(false), 2);
  EXPECT_TRUE(workspace_->project().Flags & kFlagDeduplicated);
  EXPECT_TRUE(workspace_->ProjectDirty());
  // After the apply the result is no longer held.
  EXPECT_FALSE(workspace_->lists().DedupResult().HasResult());
}

TEST_F(WorkspaceDedupTest, OverwriteReplacesTheSourceAndNothingDroppedWritesNothing) {
  UseList(list_, 0);
  ASSERT_TRUE(workspace_->lists().DedupRun());
  ASSERT_EQ(workspace_->lists().DedupApply(false), ListTools::DedupApplied::kWritten);
  EXPECT_EQ(workspace_->lists().DedupTarget(), source_);
  EXPECT_EQ(ReadFile(source_), "Email;Nom\r\na@x.fr;2\r\nb@x.fr;1\r\n");

  ASSERT_TRUE(workspace_->lists().DedupRun());
  // The second run drops nothing, so nothing is written and the file keeps its content.
  EXPECT_EQ(workspace_->lists().DedupApply(false), ListTools::DedupApplied::kUnchanged);
  EXPECT_EQ(ReadFile(source_), "Email;Nom\r\na@x.fr;2\r\nb@x.fr;1\r\n");
}

TEST_F(WorkspaceDedupTest, FailedWriteKeepsTheSourceAttachedAndIntact) {
  UseList(list_, kDedupNewFile);
  // A LocalFiles folder that cannot exist: it would lie under a file.
  workspace_->settings().path(FileKind::LocalFiles) = source_ + "/local/";
  ASSERT_TRUE(workspace_->lists().DedupRun());
  recording_.shown.clear();
  EXPECT_EQ(workspace_->lists().DedupApply(true), ListTools::DedupApplied::kFailed);
  // The failure is shown exactly once.
  ASSERT_EQ(recording_.shown.size(), 1u);
  EXPECT_EQ(workspace_->recipients().FileName(), source_);
  EXPECT_EQ(ReadFile(source_), list_);
  EXPECT_FALSE(workspace_->project().Flags & kFlagDeduplicated);
}

TEST_F(WorkspaceDedupTest, NothingLeftDetachesTheFile) {
  UseList("Email;Nom\r\nbad;1\r\n;2\r\n", kDedupCheckEmail);
  ASSERT_TRUE(workspace_->lists().DedupRun());
  // Nothing is kept: the list is detached, yet the project is still marked deduplicated and the
  // source file stays as it was.
  EXPECT_EQ(workspace_->lists().DedupApply(false), ListTools::DedupApplied::kEmptied);
  EXPECT_EQ(workspace_->recipients().FileName(), "");
  EXPECT_TRUE(workspace_->project().Flags & kFlagDeduplicated);
  EXPECT_EQ(ReadFile(source_), "Email;Nom\r\nbad;1\r\n;2\r\n");
}

TEST_F(WorkspaceDedupTest, NothingRunsWithoutAnAddressColumnAndTheHookBlacklists) {
  // Without an "Email" column DedupRun refuses before writing any progress line.
  UseList("Nom;Ville\r\nAnne;Paris\r\n", 0);
  EXPECT_FALSE(workspace_->lists().DedupRun());
  EXPECT_TRUE(recording_.lines.empty());

  UseList(list_, kDedupBlackList);
  workspace_->lists().SetBlacklistCheck([](std::string_view a) { return a == "b@x.fr"; });
  ASSERT_TRUE(workspace_->lists().DedupRun());
  EXPECT_EQ(workspace_->lists().DedupResult().Counters().blacklisted, 1);
}

TEST_F(WorkspaceDedupTest, AbortReportsAndForgets) {
  UseList(list_, 0);
  // Every pump of the host aborts, so the run stops at its first pump.
  recording_.onPump = [this] { workspace_->lists().AbortOperation(); };
  EXPECT_FALSE(workspace_->lists().DedupRun());
  EXPECT_EQ(recording_.lines.back(), workspace_->Lookup("qsDedupAborted"));
  // An aborted run leaves nothing to apply.
  EXPECT_EQ(workspace_->lists().DedupApply(true), ListTools::DedupApplied::kNoResult);
}

TEST_F(WorkspaceDedupTest, OptionsByteDefaultsAndIsWrittenWithoutItsHighBits) {
  IniFile& tree = CurrentUserSettings();
  TSettings settings;
  settings.ReadSettings(tree);
  // With no stored value every option bit is on.
  EXPECT_EQ(settings.dedup_flags, 255);
  settings.dedup_flags = 255;
  settings.WriteSettings(tree);
  // Only the low six bits are written: 255 & 63 = 63.
  EXPECT_EQ(tree.ReadInteger(keys::dedup::kKey, keys::dedup::kFlags), 63);
  tree.WriteInteger(keys::dedup::kKey, keys::dedup::kFlags, 42);
  TSettings again;
  again.ReadSettings(tree);
  // 42 lies within those six bits, so it reads back unchanged.
  EXPECT_EQ(again.dedup_flags, 42);
}

}  // namespace
}  // namespace tess
