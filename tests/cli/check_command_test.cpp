/*
 * Builds a complete project with the project new command, then runs check on it and reads the
 * level word that begins each output line through Levels. Checks that --sections chooses sections,
 * 4 giving the header's title and info and 0 giving no output, that a missing reply-to is an error
 * giving exit 1 while the -o page is still written, and that usage and missing files give 64 and
 * 2.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command_result.h"
#include "cli/scratch_program.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

// The level words that begin the lines of out, in order.
std::vector<std::string> Levels(const std::string& out) {
  // Takes the text before the first ":" of each line, or the whole line without one; for example
  // "title: A\ninfo: B\n" gives title and info, and a final newline adds no empty entry.
  std::vector<std::string> levels;
  size_t start = 0;
  while (start < out.size()) {
    const size_t end = out.find('\n', start);
    const std::string line = out.substr(start, end - start);
    levels.push_back(line.substr(0, line.find(':')));
    // A last line with no newline ends the loop after it is taken.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return levels;
}

class CheckCommandTest : public ScratchProgramTest {
 protected:
  // A project whose header and sending parameters are complete, with a list of count people.
  std::string Project(int count, const std::string& replyTo = "anne@example.org") {
    // The header names Nom and Email, and every row uses the same address under the names N1 to N
    // count.
    std::string list = "Nom;Email\r\n";
    for (int i = 1; i <= count; ++i) list += "N" + std::to_string(i) + ";p@example.org\r\n";
    WriteFile(scratch_.File("list.txt"), list);
    WriteFile(scratch_.File("text.txt"), "Bonjour {Nom}");
    const std::string project = scratch_.File("p.mlg");
    std::vector<std::string> args = {"new",           project,
                                     "--sender-name", "Anne",
                                     "--sender",      "anne@example.org",
                                     "--to",          "{Email}",
                                     "--subject",     "News",
                                     "--text",        scratch_.File("text.txt"),
                                     "--recipients",  scratch_.File("list.txt"),
                                     "--smtp",        "smtp.example.org",
                                     "--smtp-sender", "bounce@example.org"};
    // An empty replyTo leaves the option out, which is what makes the check report an error.
    if (!replyTo.empty()) args.insert(args.end(), {"--reply-to", replyTo});
    const CommandResult made = RunCommand("project", args);
    EXPECT_EQ(made.code, 0) << made.err;
    return project;
  }
};

TEST_F(CheckCommandTest, PrintsOneLinePerItemAndFailsOnlyOnErrors) {
  const std::string project = Project(3);
  const CommandResult all = RunCommand("check", {project});
  EXPECT_EQ(all.code, 0) << all.out << all.err;
  const std::vector<std::string> levels = Levels(all.out);
  // A full check prints four title lines and no error for the complete project.
  EXPECT_EQ(std::count(levels.begin(), levels.end(), "title"), 4) << all.out;
  EXPECT_EQ(std::count(levels.begin(), levels.end(), "error"), 0) << all.out;
  // The count of the list and the size of the built message are known.
  EXPECT_NE(all.out.find(" 3\n"), std::string::npos) << all.out;
  // The console report holds no "<", so no HTML markup reaches standard output.
  EXPECT_EQ(all.out.find("<"), std::string::npos) << all.out;

  const CommandResult header = RunCommand("check", {project, "--sections", "4"});
  EXPECT_EQ(header.code, 0);
  // The section chosen by 4 gives one title and one info line.
  EXPECT_EQ(Levels(header.out), (std::vector<std::string>{"title", "info"})) << header.out;

  // Nothing chosen: nothing checked.
  const CommandResult none = RunCommand("check", {project, "--sections", "0"});
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.out, "");
}

TEST_F(CheckCommandTest, AnErrorGivesExitCodeOneAndThePageIsWritten) {
  const std::string project = Project(1, "");
  const std::string page = scratch_.File("check.html");
  const CommandResult result = RunCommand("check", {project, "--sections", "4", "-o", page});
  // The missing reply-to is an error, so the exit code is 1 even though the page was written.
  EXPECT_EQ(result.code, 1) << result.out << result.err;
  EXPECT_EQ(Levels(result.out), (std::vector<std::string>{"title", "error"})) << result.out;
  const std::string html = ReadFile(page);
  // The page written by -o begins with CRLF-ended HTML and marks the error with check_error.
  EXPECT_NE(html.find("<html><head>\r\n"), std::string::npos) << html;
  EXPECT_NE(html.find("check_error"), std::string::npos) << html;
}

TEST_F(CheckCommandTest, WrongUsageAndMissingProjects) {
  const std::string project = Project(1);
  EXPECT_EQ(RunCommand("check", {}).code, 64);
  // 16 is beyond the highest allowed value, and "x" is not a number.
  EXPECT_EQ(RunCommand("check", {project, "--sections", "16"}).code, 64);
  EXPECT_EQ(RunCommand("check", {project, "--sections", "x"}).code, 64);
  EXPECT_EQ(RunCommand("check", {project, "--unknown"}).code, 64);
  // A missing project and a page path in a folder that does not exist each exit 2.
  EXPECT_EQ(RunCommand("check", {scratch_.File("none.mlg")}).code, 2);
  EXPECT_EQ(RunCommand("check", {project, "-o", scratch_.File("no/such/dir/x.html")}).code, 2);
}

}  // namespace
}  // namespace tess
