// Batch files: reading the lines and actions, running a plan against a recording fake, and
// writing the file for the open project.
#include "session/batch_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/session_log.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

// Records every call as one line of text; log entries as "log <file> <entry>".
class FakeActions : public BatchActions {
 public:
  bool projectLoads = true;
  std::string sendingLog = "/logs/page.txt";
  std::string projectRecipients;
  std::vector<std::string> calls;

  void BeginBatch(const std::string& file) override { calls.push_back("begin " + file); }
  bool OpenProject(const std::string& file) override {
    calls.push_back("open " + file);
    return projectLoads;
  }
  std::string SendingLogFile() override { return sendingLog; }
  std::string ProjectRecipientsFile() override { return projectRecipients; }
  void SetRecipients(const std::string& file) override { calls.push_back("recipients " + file); }
  void Test() override { calls.push_back("test"); }
  void Send(int64_t limit, const std::string& resume, const std::string& log) override {
    calls.push_back("send " + std::to_string(limit) + " [" + resume + "] " + log);
  }
  void Log(const std::string& file, const std::string& entry) override {
    calls.push_back("log " + file + " " + entry);
  }
  void EndBatch(bool quit) override { calls.push_back(quit ? "end quit" : "end"); }
};

// Each piece decodes to a kind and a limit. The kind word matches in any case but must be whole,
// so "Quitter" is kNone. A tab is not a separator, so "\tsend" is kNone too. A limit is kept only
// when the word after "Send" is a whole non-negative number that fits in int64_t. The cases
// "12abc", "-5" and a 23-digit number all give 0.
TEST(BatchActionTest, PiecesDecode) {
  struct Case {
    const char* piece;
    BatchAction::Kind kind;
    int64_t limit;
  };
  const Case cases[] = {
      {"Send 500", BatchAction::kSend, 500},
      {"send=20", BatchAction::kSend, 20},
      {"  SEND = 7 extra", BatchAction::kSend, 7},
      {"Send", BatchAction::kSend, 0},
      {"Send abc", BatchAction::kSend, 0},
      {"Send 12abc", BatchAction::kSend, 0},
      {"Send -5", BatchAction::kSend, 0},
      {"Send 99999999999999999999999", BatchAction::kSend, 0},
      {"Test", BatchAction::kTest, 0},
      {"quit", BatchAction::kQuit, 0},
      {"Quitter", BatchAction::kNone, 0},
      {"   ", BatchAction::kNone, 0},
      {"=", BatchAction::kNone, 0},
      {"\tsend", BatchAction::kNone, 0},  // only spaces and "=" cut words
  };
  for (const Case& c : cases) {
    BatchAction action = ParseBatchAction(c.piece);
    EXPECT_EQ(action.kind, c.kind) << c.piece;
    EXPECT_EQ(action.limit, c.limit) << c.piece;
    // The piece is stored exactly as given, leading blanks included, so a run can quote it in its
    // log.
    EXPECT_EQ(action.piece, c.piece);
  }
}

// Keys match in any case, and a leading byte order mark is skipped. CR, LF and CRLF all end a
// line, and values are trimmed. The first line for a key wins, so the second "PROJECT" line and
// the later "Log" line are dropped. A bare "clearlog" sets a flag. "just a line" and "Unknown=1"
// change none of the fields checked here.
TEST(BatchParseTest, LinesFirstWinsAndClearLog) {
  BatchPlan plan = ParseBatch(
      "\xEF\xBB\xBFproject=/p/a.mlg\r\n"
      "PROJECT=/p/b.mlg\r\n"
      "Recipients = /r/list.csv \n"
      "just a line\r"
      "  clearlog \r\n"
      "Log=\n"
      "Log=/l/ignored.txt\n"
      "Resume=bob@example.com\n"
      "Actions=Send 500;;Test; ;Quit;Send 3\n"
      "Unknown=1");
  EXPECT_EQ(plan.project, "/p/a.mlg");
  EXPECT_EQ(plan.recipients, "/r/list.csv");
  EXPECT_EQ(plan.log, "");  // the first "Log" line wins even though it is empty
  EXPECT_EQ(plan.resume, "bob@example.com");
  EXPECT_TRUE(plan.clearLog);
  // quit is set because a Quit piece is present, even though "Send 3" still follows it.
  EXPECT_TRUE(plan.quit);
  // The pieces are "Send 500", "Test", " ", "Quit" and "Send 3". Empty pieces are dropped, but a
  // blank piece is kept.
  ASSERT_EQ(plan.actions.size(), 5u);  // the empty piece between ";;" is gone
  EXPECT_EQ(plan.actions[0].limit, 500);
  EXPECT_EQ(plan.actions[2].piece, " ");
  EXPECT_EQ(plan.actions[3].kind, BatchAction::kQuit);
}

// actionsText keeps the raw value even when it yields no pieces, and neither flag is set.
TEST(BatchParseTest, OnlySemicolonsGiveNoActions) {
  BatchPlan plan = ParseBatch("Actions=;;;");
  EXPECT_EQ(plan.actionsText, ";;;");
  EXPECT_TRUE(plan.actions.empty());
  EXPECT_FALSE(plan.quit);
  EXPECT_FALSE(plan.clearLog);
}

// This input has two million semicolons, two million trailing blanks and a last line of three
// million "=". It must still yield a single "send=1" action, and the "=" line adds nothing.
TEST(BatchParseTest, LongAndHostileInputStaysLinear) {
  std::string text = "Actions=" + std::string(2'000'000, ';') + "send=1" +
                     std::string(2'000'000, ' ') + "\n" + std::string(3'000'000, '=');
  BatchPlan plan = ParseBatch(text);
  ASSERT_EQ(plan.actions.size(), 1u);
  EXPECT_EQ(plan.actions[0].limit, 1);  // the trailing blanks are trimmed off the value
}

// Relative names are joined onto the folder path, which already ends in a separator. Absolute
// names are left alone, and an absent name stays empty.
TEST(BatchParseTest, RelativeNamesResolveAgainstTheFolder) {
  ScratchFolder folder;
  BatchPlan plan = ParseBatch("Project=projects/a.mlg\nLog=/abs/log.txt\n");
  ResolveBatchPaths(plan, folder.path());
  EXPECT_EQ(plan.project, folder.path() + "projects/a.mlg");
  EXPECT_EQ(plan.log, "/abs/log.txt");
  EXPECT_EQ(plan.recipients, "");
}

// The recipients file must really exist, because a run checks it before SetRecipients. A missing
// file ends the batch, so the fixture writes one and reports it as the project's own.
class BatchRunTest : public ::testing::Test {
 protected:
  BatchRunTest() {
    recipients_ = folder_.File("list.csv");
    WriteFile(recipients_, "a@example.com\n");
    fake_.projectRecipients = recipients_;
  }
  // Every run uses "/b/run.sbb" as the batch name. Run returns the calls recorded so far, so a
  // test that resets fake_ starts a fresh list.
  std::vector<std::string> Run(const std::string& text) {
    RunBatch(ParseBatch(text), "/b/run.sbb", fake_);
    return fake_.calls;
  }

  ScratchFolder folder_;
  std::string recipients_;
  FakeActions fake_;
};

// Each action is logged before it runs. Quit stops the list, so the Test after it never runs, and
// the batch ends with quit set.
TEST_F(BatchRunTest, SendThenQuit) {
  std::vector<std::string> expected = {
      "begin /b/run.sbb",
      "log /l/log.txt \"Start batch session\"",
      "open /p/a.mlg",
      "log /l/log.txt \"Load project /p/a.mlg\"",
      "log /l/log.txt \"Load recipients " + recipients_ + "\"",
      "recipients " + recipients_,
      "log /l/log.txt \"Do batch action : Send 500\"",
      "send 500 [x@y.z] /l/log.txt",
      "log /l/log.txt \"Do batch action : Quit\"",
      "log /l/log.txt \"End batch session\"",
      "end quit",
  };
  EXPECT_EQ(Run("Project=/p/a.mlg\nLog=/l/log.txt\nResume=x@y.z\nActions=Send 500;Quit;Test"),
            expected);
}

// Before the project opens there is no log file, so the first entry goes to an empty name. Once
// the project is open, its sending log is used and the start entry is written again. With no
// Resume line, Send gets an empty resume, shown as "[]". The ending has no quit, because no Quit
// action was given.
TEST_F(BatchRunTest, WithoutLogLineTheSendingPageLogTakesOver) {
  std::vector<std::string> calls = Run("Project=/p/a.mlg\nActions=send=20");
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[1], "log  \"Start batch session\"");  // nowhere: no file yet
  EXPECT_EQ(calls[3], "log /logs/page.txt \"Start batch session\"");
  EXPECT_EQ(calls[4], "log /logs/page.txt \"Load project /p/a.mlg\"");
  EXPECT_EQ(calls[calls.size() - 3], "send 20 [] /logs/page.txt");
  EXPECT_EQ(calls.back(), "end");
}

// With no Actions line at all, the run logs "No action." right after taking the other recipients
// file.
TEST_F(BatchRunTest, AnotherRecipientsFileReplacesTheProjects) {
  std::string other = folder_.File("other.csv");
  WriteFile(other, "b@example.com\n");
  std::vector<std::string> calls = Run("Project=/p/a.mlg\nRecipients=" + other + "\nLog=/l\n");
  EXPECT_EQ(calls[4], "log /l \"Load recipients " + other + "\"");
  EXPECT_EQ(calls[5], "recipients " + other);
  EXPECT_EQ(calls[6], "log /l \"No action.\"");
}

// A failed load logs the error and jumps to the end. The listed Test and Quit never run, so the
// batch ends without quit.
TEST_F(BatchRunTest, FailuresEndTheBatch) {
  fake_.projectLoads = false;
  std::vector<std::string> noProject = {
      "begin /b/run.sbb",
      "log /l \"Start batch session\"",
      "open /p/a.mlg",
      "log /l \"Error while loading project /p/a.mlg\"",
      "log /l \"End batch session\"",
      "end",
  };
  EXPECT_EQ(Run("Project=/p/a.mlg\nLog=/l\nActions=Test;Quit"), noProject);

  // A fresh fake clears the recorded calls and flags. Here the project loads, but the recipients
  // file is absent.
  fake_ = FakeActions();
  fake_.projectRecipients = folder_.File("missing.csv");
  std::vector<std::string> calls = Run("Project=/p/a.mlg\nLog=/l\nActions=Test;Quit");
  // The seven calls are: begin, start, open, load project, recipients error, end entry, end.
  // SetRecipients is never called.
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[4],
            "log /l \"Error while loading recipients " + folder_.File("missing.csv") + "\"");
  EXPECT_EQ(calls.back(), "end");
}

TEST_F(BatchRunTest, OnlySemicolonsLogNothingAndRunNothing) {
  std::vector<std::string> calls = Run("Project=/p/a.mlg\nLog=/l\nActions=;;;");
  // Unlike a missing Actions line, ";;;" logs no "No action." entry. The end entry follows
  // straight after the recipients call.
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(calls[6], "log /l \"End batch session\"");
}

// For a file that does not exist, RunBatchFile returns false and touches the fake not at all.
TEST(BatchRunFileTest, ClearLogDeletesTheLogAndMissingFileDoesNothing) {
  ScratchFolder folder;
  FakeActions fake;
  EXPECT_FALSE(RunBatchFile(folder.File("none.sbb"), fake));
  EXPECT_TRUE(fake.calls.empty());

  std::string log = folder.File("log.txt");
  WriteFile(log, "old\r\n");
  WriteFile(folder.File("run.sbb"), "Project=p.mlg\r\nLog=" + log + "\r\nClearLog\r\n");
  fake.projectLoads = false;
  // ClearLog deletes the existing log file before the run. The fake's Log only records, so nothing
  // writes the file again.
  RunBatchFile(folder.File("run.sbb"), fake);
  EXPECT_FALSE(testing_support::FileExists(log));
  AppendLogLine(log, BatchLogEntry("End batch session"));
  std::string written = ReadFile(log);
  // 22 is the length of ,"End batch session" plus CRLF, which is the last field of the appended
  // line.
  EXPECT_EQ(written.substr(written.size() - 22), ",\"End batch session\"\r\n");
  EXPECT_EQ(written.front(), '"');
}

TEST(BatchLogTest, EntriesAreQuotedTexts) {
  // The text is wrapped in quotes, and quotes inside it are not doubled.
  EXPECT_EQ(BatchLogEntry("Load project \"x\""), "\"Load project \"x\"\"");
}

// MakeBatch writes CRLF lines and leaves out the Log line when the log is empty. A Resume line
// appears only for kResume. kTestFirst writes "Send" with the count, and the whole-file and resume
// choices write a bare "Send". Every choice ends with Quit.
TEST(MakeBatchTest, EachSendingChoice) {
  struct Case {
    BatchSendChoice choice;
    const char* text;
  };
  const Case cases[] = {
      {BatchSendChoice::kTestAddress,
       "Project=/p/a.mlg\r\nRecipients=/r/l.csv\r\nActions=Test;Quit\r\n"},
      {BatchSendChoice::kTestFirst,
       "Project=/p/a.mlg\r\nRecipients=/r/l.csv\r\nActions=Send 3;Quit\r\n"},
      {BatchSendChoice::kWholeFile,
       "Project=/p/a.mlg\r\nRecipients=/r/l.csv\r\nActions=Send;Quit\r\n"},
      {BatchSendChoice::kResume,
       "Project=/p/a.mlg\r\nRecipients=/r/l.csv\r\nResume=bob@x.org\r\nActions=Send;Quit\r\n"},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    BatchFileValues values{"/p/a.mlg", "/r/l.csv", "", c.choice, 3, "bob@x.org"};
    ASSERT_TRUE(MakeBatch(folder.File("b.sbb"), values));
    EXPECT_EQ(ReadFile(folder.File("b.sbb")), c.text);
  }
  // A file in a folder that does not exist cannot be written, so MakeBatch returns false.
  EXPECT_FALSE(MakeBatch(folder.File("no/such/folder/b.sbb"), BatchFileValues{}));
}

// The resume choice reads back as an unlimited Send (limit 0), then Quit, plus the resume address.
TEST(MakeBatchTest, WrittenFileReadsBackAsTheChosenRun) {
  ScratchFolder folder;
  BatchFileValues values{"/p/a.mlg", "", "/l/log.txt", BatchSendChoice::kResume, 5, "c@d.e"};
  ASSERT_TRUE(MakeBatch(folder.File("b.sbb"), values));
  std::optional<BatchPlan> plan = ReadBatchFile(folder.File("b.sbb"));
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->resume, "c@d.e");
  ASSERT_EQ(plan->actions.size(), 2u);
  EXPECT_EQ(plan->actions[0].kind, BatchAction::kSend);
  EXPECT_EQ(plan->actions[0].limit, 0);
  EXPECT_TRUE(plan->quit);
}

}  // namespace
}  // namespace tess
