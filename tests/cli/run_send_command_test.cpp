/*
 * Tests what sits behind the send and run commands. ProgressLine formats the counters.
 * SessionProgress rewrites one line on a terminal but prints whole lines, spaced out in time, to a
 * pipe. InterruptGuard and CliHost turn Ctrl-C into an abort request. Full send, resume, test and
 * batch sessions run against the "simul" server. The SessionProgress tests inject a clock that the
 * test moves by hand, so throttling is checked without real time passing. RunSendCommandTest
 * builds a four-address recipient list and a project in a scratch program folder before each test.
 */
#include <signal.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings.h"
#include "cli/cli_host.h"
#include "cli/command_result.h"
#include "cli/scratch_program.h"
#include "cli/session_progress.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

// Each search restarts one character after the last hit, so overlapping matches count too: "aaa"
// holds "aa" twice. It is used to count the \r and \n writes.
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// --- The progress line ------------------------------------------------------------------------

TEST(ProgressLineTest, FormatsCountersRateAndAction) {
  struct Case {
    Workspace::SessionCounters counts;
    double seconds;
    std::string action;
    std::string expected;
  };
  // The rate is sent divided by seconds, so 10 sent in 4 s shows 2.5 msg/s. Processed plays no
  // part, as the third case shows. The second-to-last case gives 2 / 3 = 0.67, shown as 0.7. The
  // ": action" suffix appears only when the action is not empty, and a newline inside it is
  // escaped as \n.
  const Case cases[] = {
      {{.processed = 0},
       0.0,
       "",
       "processed 0, remaining 0, sent 0, errors 0, filtered 0, "
       "doubles 0, 0.0 msg/s"},
      {{.processed = 12, .remaining = 88, .sent = 10, .errors = 1, .filtered = 2, .doubles = 3},
       4.0,
       "Sending to anne@example.org",
       "processed 12, remaining 88, sent 10, errors 1, filtered 2, doubles 3, 2.5 msg/s: "
       "Sending to anne@example.org"},
      // Messages sent before any time has passed give no division by zero.
      {{.sent = 5},
       0.0,
       "x",
       "processed 0, remaining 0, sent 5, errors 0, filtered 0, doubles 0, 0.0 msg/s: x"},
      // A rate is rounded to one decimal; an action never breaks the line.
      {{.sent = 2},
       3.0,
       "one\ntwo",
       "processed 0, remaining 0, sent 2, errors 0, filtered 0, doubles 0, 0.7 msg/s: one\\ntwo"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressLine(c.counts, c.seconds, c.action), c.expected);
  }
}

// A session page as the engine shows it, and a clock the test moves by hand.
class SessionProgressTest : public ::testing::Test {
 protected:
  // The clock lambda captures this and returns now_, so each Advance moves time for every later
  // Update.
  SessionProgress Make(bool terminal) {
    return SessionProgress(err_, terminal, [this] { return now_; });
  }
  void Advance(int ms) { now_ += std::chrono::milliseconds(ms); }
  // AbortEnabled stands for a running session. Its turning false is what SessionProgress treats as
  // the end of the session.
  Workspace::SessionPage Page(int sent, bool running) {
    Workspace::SessionPage page;
    page.Counts.processed = page.Counts.sent = sent;
    page.AbortEnabled = running;
    page.Action = running ? "Sending" : "Done";
    return page;
  }

  std::ostringstream err_;
  SessionProgress::Clock::time_point now_{};
};

TEST_F(SessionProgressTest, ATerminalLineIsRewrittenAtMostFiveTimesASecondAndEndedOnce) {
  SessionProgress progress = Make(true);
  // The first Update writes at once. The ten updates 50 ms apart then cover 500 ms, and only those
  // at 200 ms and 400 ms pass the 200 ms gap, giving 3 carriage returns. There is no newline
  // because the line stays open to be rewritten.
  progress.Update(Page(0, true));  // shown at once
  for (int sent = 1; sent <= 10; ++sent) {
    Advance(50);
    progress.Update(Page(sent, true));  // 500 ms of changes: two more rewrites
  }
  EXPECT_EQ(Occurrences(err_.str(), "\r"), 3u) << err_.str();
  EXPECT_EQ(Occurrences(err_.str(), "\n"), 0u);

  Advance(500);
  // With AbortEnabled false the final line is written and closed, erasing the rest of the terminal
  // line with ESC [K. The rate is 20 sent over 1000 ms, shown as 20.0 msg/s.
  progress.Update(Page(20, false));  // the abort button goes off: the session ended
  EXPECT_TRUE(
      err_.str().ends_with("sent 20, errors 0, filtered 0, doubles 0, 20.0 msg/s: "
                           "Done\x1b[K\n"))
      << err_.str();
  // The page's later refreshes and Finish add nothing.
  progress.Update(Page(20, false));
  progress.Finish();
  // Only one newline appears overall: once the session has ended, later updates and Finish write
  // nothing.
  EXPECT_EQ(Occurrences(err_.str(), "\n"), 1u);
}

TEST_F(SessionProgressTest, APipeGetsAWholeLineEveryFiveSecondsAndALastOne) {
  // On a pipe nothing is written at 0 s. Whole lines come at 5 s and 10 s. Finish runs at 13 s
  // after the last Advance, so its line shows 12 / 13 = 0.92, rounded to 0.9 msg/s.
  SessionProgress progress = Make(false);
  for (int second = 0; second <= 12; ++second) {
    progress.Update(Page(second, true));
    Advance(1000);
  }
  progress.Finish();  // an engine that never disables abort still ends with its last line
  const std::string text = err_.str();
  EXPECT_EQ(Occurrences(text, "\n"), 3u) << text;  // at 5 s, 10 s, then the last
  EXPECT_EQ(Occurrences(text, "\r"), 0u);
  EXPECT_NE(text.find("sent 5, "), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("sent 12, errors 0, filtered 0, doubles 0, 0.9 msg/s: Sending\n"))
      << text;
}

TEST_F(SessionProgressTest, AMessageEndsTheLineBeingRewritten) {
  SessionProgress progress = Make(true);
  progress.Update(Page(1, true));
  // BreakLine closes the open terminal line so a message can start on a line of its own. The
  // second call finds no open line and writes nothing.
  progress.BreakLine();
  progress.BreakLine();  // nothing open any more
  EXPECT_TRUE(err_.str().ends_with("\x1b[K\n")) << err_.str();
  EXPECT_EQ(Occurrences(err_.str(), "\n"), 1u);
}

// --- Ctrl-C -------------------------------------------------------------------------------------

TEST(CliHostTest, AFirstCtrlCBecomesOneAbortRequestAtTheNextPump) {
  std::ostringstream err;
  CliHost host(err);
  int aborts = 0;
  host.OnInterrupt = [&] { ++aborts; };
  {
    // InterruptGuard handles SIGINT only for its own scope. After the block closes, Requested is
    // false again.
    InterruptGuard guard;
    host.Pump();
    EXPECT_EQ(aborts, 0);
    // A first SIGINT only records a request, and the process carries on.
    raise(SIGINT);  // handled: the test goes on
    EXPECT_TRUE(InterruptGuard::Requested());
    host.Idle(5000);  // wakes at once for the pending request
    // Idle does not call OnInterrupt: the abort count stays 0 until Pump delivers the request,
    // exactly once.
    host.Pump();
    EXPECT_EQ(aborts, 1);
  }
  EXPECT_FALSE(InterruptGuard::Requested());
  // The notice explaining the interrupt is printed once, however many pumps follow.
  EXPECT_EQ(Occurrences(err.str(),
                        "Interrupted: the session stops after the transaction under "
                        "way (Ctrl-C again to quit at once; nothing is lost)"),
            1u);
}

// The death test runs in a child process. A second SIGINT ends it with code 130, which is 128 plus
// SIGINT's number 2.
TEST(CliHostDeathTest, ASecondCtrlCQuitsAtOnce) {
  EXPECT_EXIT(
      {
        InterruptGuard guard;
        raise(SIGINT);
        raise(SIGINT);
      },
      ::testing::ExitedWithCode(130), "");
}

TEST(CliHostTest, MessagesABatchAnsweredSilentlyStillReachStandardError) {
  std::ostringstream err;
  CliHost host(err);
  // A '|' in the text splits it into lines. The first line is prefixed with the program name and
  // the title, and each later line is indented by two spaces.
  host.Unshown("Line one|line two", "Title");
  EXPECT_EQ(err.str(), "tessaline: Title: Line one\n  line two\n");
}

// --- send and run against the simulator
// -----------------------------------------------------------

constexpr const char* kAddresses[] = {"anne@example.org", "bob@example.org", "cid@example.org",
                                      "dan@example.org"};

class RunSendCommandTest : public ScratchProgramTest {
 protected:
  // The list is semicolon-separated with CR LF line ends and an Email;Prenom heading. The project
  // uses the simulator server "simul" and a subject that fills in {Prenom}.
  void SetUp() override {
    ScratchProgramTest::SetUp();
    std::string list = "Email;Prenom\r\n";
    for (const char* address : kAddresses) list += std::string(address) + ";Someone\r\n";
    WriteFile(recipients_, list);
    ASSERT_EQ(NewProject(project_, "simul"), 0);
  }

  // The project file and server are parameters so a second project can point at a server where
  // nothing listens. Only the exit code is returned.
  int NewProject(const std::string& file, const std::string& server) {
    return RunCommand("project", {"new", file, "--subject", "Hello {Prenom}", "--smtp", server,
                                  "--smtp-sender", "bounce@example.org", "--sender",
                                  "me@example.org", "--recipients", recipients_, "--id", "June"})
        .code;
  }
  std::string ShowProject() { return RunCommand("project", {"show", project_}).out; }
  // The project path is put first because send takes it as its first argument.
  CommandResult Send(std::vector<std::string> options) {
    options.insert(options.begin(), project_);
    return RunCommand("send", options);
  }

  std::string recipients_ = scratch_.File("list.csv");
  std::string project_ = scratch_.File("june.mlg");
  std::string log_ = scratch_.File("send.log");
};

TEST_F(RunSendCommandTest, ALimitedSendThenAResumeDeliverEveryAddressOnce) {
  // --limit 2 sends to the first two addresses. The resume point saved in the project is the last
  // address sent, and --resume starts after it.
  const CommandResult first = Send({"--limit", "2", "--log", log_});
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_NE(first.out.find(kAddresses[0]), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("Log file: " + log_ + "\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("History report: " + scratch_.File("Report june.html")),
            std::string::npos);
  EXPECT_TRUE(testing_support::FileExists(scratch_.File("Report june.html")));
  EXPECT_NE(first.err.find("sent 2, errors 0"), std::string::npos) << first.err;
  // The resume point was saved with the project.
  EXPECT_NE(ShowProject().find("Resume: " + std::string(kAddresses[1]) + "\n"), std::string::npos);

  const CommandResult rest = Send({"--resume", "--log", log_});
  ASSERT_EQ(rest.code, 0) << rest.err;
  // Only this session's history is printed: it starts with the third address.
  EXPECT_EQ(rest.out.find(kAddresses[0]), std::string::npos) << rest.out;
  EXPECT_NE(rest.out.find(kAddresses[2]), std::string::npos) << rest.out;
  // Both sessions append to the same log. Each address appears quoted exactly once, so none was
  // skipped or sent twice.
  const std::string log = ReadFile(log_);
  for (const char* address : kAddresses) {
    EXPECT_EQ(Occurrences(log, std::string("\"") + address + "\""), 1u) << address << "\n" << log;
  }

  // The settings keep the running total of messages sent, not this command's options.
  TSettings settings;
  // Settings are read from the scratch config folder. sent_count adds both sessions (2 + 2), while
  // --limit and --log were not stored as max_count or log_file.
  settings.ReadSettings(CurrentUserSettings());
  EXPECT_EQ(settings.sent_count, 4);
  EXPECT_EQ(settings.max_count, 0);
  EXPECT_NE(settings.log_file, log_);
}

TEST_F(RunSendCommandTest, RefusalsAndUsageErrorsGiveTheirExitCodes) {
  // Port 1 on the local host has nothing listening, so a send from this project fails at the
  // server and exits 3.
  ASSERT_EQ(NewProject(scratch_.File("closed.mlg"), "127.0.0.1:1"), 0);
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  // Exit code 1 is a refusal before sending, 3 a server failure, and 64 a usage error. A
  // --test-count of 11 is refused, and so is --test-count combined with --resume.
  const Case cases[] = {
      {{project_, "--resume"}, 1},  // a new project holds no resume point
      {{scratch_.File("none.mlg")}, 1},
      {{project_, "--recipients", scratch_.File("none.csv")}, 1},
      {{scratch_.File("closed.mlg")}, 3},  // nothing listens there: the server failed
      {{}, 64},
      {{project_, "--limit", "many"}, 64},
      {{project_, "--test-count", "11"}, 64},
      {{project_, "--resume", "--test-count", "2"}, 64},
  };
  for (const Case& c : cases) {
    const CommandResult result = RunCommand("send", c.args);
    EXPECT_EQ(result.code, c.code) << ::testing::PrintToString(c.args) << "\n" << result.err;
  }
}

TEST_F(RunSendCommandTest, ATestOnTheFirstAddressesSendsOnlyThose) {
  // --test-count 1 sends only to the first address, and the second address never reaches the log.
  const CommandResult result = Send({"--test-count", "1", "--log", log_});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.out.find(kAddresses[0]), std::string::npos) << result.out;
  EXPECT_EQ(ReadFile(log_).find(kAddresses[1]), std::string::npos);
}

TEST_F(RunSendCommandTest, RunsABatchFileAsTheProgramDoes) {
  const std::string batch = scratch_.File("june.sbb");
  // The batch file holds key=value lines with CR LF ends. "Send 3;Quit" sends to three addresses
  // and then quits.
  WriteFile(batch, "Project=" + project_ + "\r\nLog=" + log_ + "\r\nActions=Send 3;Quit\r\n");
  const CommandResult result = RunCommand("run", {batch});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.out.find(kAddresses[0]), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Log file: " + log_ + "\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("History report: "), std::string::npos);
  const std::string log = ReadFile(log_);
  EXPECT_NE(log.find("\"" + std::string(kAddresses[2]) + "\""), std::string::npos) << log;
  // The fourth address is missing from the log, so the batch's count of 3 held.
  EXPECT_EQ(log.find(kAddresses[3]), std::string::npos) << log;  // the limit held
  // The lines printed are those the batch added to the history kept in the project.
  EXPECT_NE(ShowProject().find(kAddresses[0]), std::string::npos);

  // A missing batch file and a batch naming a missing project both exit 1; no argument at all
  // exits 64.
  EXPECT_EQ(RunCommand("run", {scratch_.File("none.sbb")}).code, 1);
  WriteFile(batch, "Project=" + scratch_.File("none.mlg") + "\r\nActions=Send;Quit\r\n");
  EXPECT_EQ(RunCommand("run", {batch}).code, 1);
  EXPECT_EQ(RunCommand("run", {}).code, 64);
}

}  // namespace
}  // namespace tess
