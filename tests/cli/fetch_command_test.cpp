/*
 * Tests the fetch command against the loopback HTTP server from LoopbackHttpTest, whose Url(path)
 * builds addresses on 127.0.0.1. A table pins, for each path or bad argument list, the exit status
 * and the single result code printed on stdout. Further tests check that -o writes a file only
 * when a document arrived, and that a SIGINT ends a stalled download quickly and reports it.
 */
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command_result.h"
#include "support/loopback_http_server.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

class FetchCommandTest : public testing_support::LoopbackHttpTest {
 protected:
  ScratchFolder scratch_;
};

TEST_F(FetchCommandTest, PrintsTheResultCode) {
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string out;
  };
  // Uses the port returned by ClosedLoopbackPort; like the mailto: address below, it must print
  // -1.
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(testing_support::ClosedLoopbackPort()) + "/";
  // Exit 0 goes only with a printed 200: /moved ends at 200, while /found and /same stop at their
  // redirect codes and exit 1.
  const Case cases[] = {
      {{Url("/ok")}, 0, "200\n"},
      {{Url("/moved")}, 0, "200\n"},
      {{Url("/found")}, 1, "302\n"},
      {{Url("/same")}, 1, "301\n"},
      {{Url("/missing")}, 1, "404\n"},
      {{Url("/truncated")}, 1, "-2\n"},
      {{refused}, 1, "-1\n"},
      {{"mailto:anne@example.org"}, 1, "-1\n"},
      {{}, 64, ""},
      {{"-o", "file"}, 64, ""},
      {{Url("/ok"), "-o"}, 64, ""},
      {{Url("/ok"), Url("/ok")}, 64, ""},
      {{Url("/ok"), "-o", "a", "-o", "b"}, 64, ""},
      {{Url("/ok"), "--text"}, 64, ""},
  };
  for (const Case& c : cases) {
    const CommandResult result = RunCommand("fetch", c.args);
    // The first argument labels a failing case; an empty list is labelled "".
    const std::string args = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ(result.code, c.exit) << args;
    EXPECT_EQ(result.out, c.out) << args;
    // In this table stderr is written exactly for exit 64; failed downloads report only through
    // stdout and the exit code.
    EXPECT_EQ(result.err.empty(), c.exit != 64) << args;
  }
}

// The document is written only when it came: a failed download leaves the file alone.
TEST_F(FetchCommandTest, KeepsTheDocumentThatCame) {
  const std::string file = scratch_.File("page.html");
  // -o may come before the URL; the redirect from /page-moved is followed and the page it leads to
  // is saved.
  CommandResult result = RunCommand("fetch", {"-o", file, Url("/page-moved")});
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(ReadFile(file).substr(0, 6), "<html>");

  WriteFile(file, "kept");
  // -o after the URL works too; the 404 must not replace "kept".
  result = RunCommand("fetch", {Url("/missing"), "-o", file});
  EXPECT_EQ(result.out, "404\n");
  EXPECT_EQ(ReadFile(file), "kept");

  // The download succeeds and 200 is still printed, but the unwritable path turns the exit into 1
  // with "cannot write" on stderr.
  result = RunCommand("fetch", {Url("/ok"), "-o", scratch_.File("no/such/folder/x")});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.out, "200\n");
  EXPECT_NE(result.err.find("cannot write"), std::string::npos);
}

TEST_F(FetchCommandTest, CtrlCInterruptsTheDownload) {
  // The server sends the first bytes of the page, then nothing for a minute.
  std::thread ctrl_c([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The signal comes from a second thread while RunCommand blocks; the printed -4 and
    // "Interrupted" show the command caught it instead of the process ending.
    kill(getpid(), SIGINT);
  });
  const auto started = std::chrono::steady_clock::now();
  const CommandResult result = RunCommand("fetch", {Url("/slow")});
  // Joined before the checks so the thread has finished whatever the result.
  ctrl_c.join();
  EXPECT_EQ(result.out, "-4\n");
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("Interrupted"), std::string::npos);
  // The 30-second bound shows the command stopped early instead of waiting out the server's pause.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

}  // namespace
}  // namespace tess
