/*
 * Tests the dedup command on a small semicolon-separated list with CRLF line ends: one address, a
 * second that differs from it only in case, an address-less "bad" row and a distinct address.
 * SetUp writes the list into the scratch program folder. The Dedup helper puts the list path first
 * and runs the command in-process. Each test checks the printed counts or target path, the exit
 * code, and the bytes left in the source, target and report files. The numeric --options value
 * chooses what is dropped, and the tests pin the outcome of three values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_result.h"
#include "cli/scratch_program.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

class DedupCommandTest : public ScratchProgramTest {
 protected:
  // LANG and TMPDIR are set and the tmp folder created before ComputeFolders runs, so the
  // recomputed folders follow the new environment; the list is written last so every test starts
  // from exactly kList.
  void SetUp() override {
    ScratchProgramTest::SetUp();
    environment_.Set("LANG", "C");
    environment_.Set("TMPDIR", scratch_.File("tmp"));
    ASSERT_TRUE(CreateFolders(scratch_.File("tmp")));
    ComputeFolders();
    WriteFile(list_, kList);
  }
  // args is taken by value, so putting the list path in front leaves the caller's vector alone and
  // makes the list the first word after "dedup".
  CommandResult Dedup(std::vector<std::string> args) {
    args.insert(args.begin(), list_);
    return RunCommand("dedup", args);
  }
  // The value printed after "name: ".
  static std::string Printed(const std::string& out, const std::string& name) {
    // Returns "" when the label is absent; when no '\n' follows, find gives npos and substr keeps
    // the rest of the output. Example: out "target: /s/list.txt\n" and name "target" give start =
    // at + 8 and the result "/s/list.txt".
    const size_t at = out.find(name + ": ");
    if (at == std::string::npos) return "";
    const size_t start = at + name.size() + 2;
    return out.substr(start, out.find('\n', start) - start);
  }

  // Header plus four records: zoe, ann, ANN (equal to ann apart from case) and "bad", which has no
  // '@'.
  static constexpr const char* kList =
      "Email;Nom\r\nzoe@example.org;1\r\nann@example.org;2\r\nANN@example.org;3\r\nbad;4\r\n";
  std::string list_ = scratch_.File("list.txt");
};

TEST_F(DedupCommandTest, PrintsTheCountsAndChangesNothingWithoutApply) {
  const CommandResult result = Dedup({"--options", "2"});
  ASSERT_EQ(result.code, 0) << result.err;
  // Read 4, kept 2, 1 duplicate, no empty address, 1 invalid, none blacklisted: one line each,
  // in that order, each ending in its number.
  std::vector<std::string> numbers;
  // Takes the text after the last ": " on each complete line and skips lines without one; a final
  // line with no '\n' is never read.
  size_t at = 0;
  for (size_t end; (end = result.out.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = result.out.substr(at, end - at);
    const size_t colon = line.rfind(": ");
    if (colon != std::string::npos) numbers.push_back(line.substr(colon + 2));
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"4", "2", "1", "0", "1", "0"})) << result.out;
  // Without --apply the source must stay byte for byte as written.
  EXPECT_EQ(ReadFile(list_), kList);
}

TEST_F(DedupCommandTest, ApplyOverTheSourceAndReport) {
  const std::string report = scratch_.File("out/report.html");
  const CommandResult result =
      Dedup({"--options", "18", "--report", report, "--apply"});  // 2 + 16, bit 1 off
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(Printed(result.out, "target"), list_);
  EXPECT_EQ(ReadFile(list_), "Email;Nom\r\nann@example.org;2\r\nzoe@example.org;1\r\n");
  const std::string html = ReadFile(report);
  EXPECT_NE(html.find("<tr><td>ANN@example.org</td>"), std::string::npos);
  EXPECT_NE(html.find("<tr><td>bad</td>"), std::string::npos);
}

TEST_F(DedupCommandTest, ApplyToANewFileOfTheProjectAndSaveIt) {
  const std::string project = scratch_.File("mailing.mlg");
  ASSERT_EQ(RunCommand("project", {"new", project}).code, 0);
  // With --project and option 1 the result goes to a new mailing.txt next to the project, "bad"
  // survives, only ANN is dropped, and the source is untouched.
  const CommandResult result = Dedup({"--options", "1", "--project", project, "--apply"});
  ASSERT_EQ(result.code, 0) << result.err;
  const std::string target = Printed(result.out, "target");
  EXPECT_TRUE(target.ends_with("/mailing.txt")) << result.out;
  EXPECT_EQ(ReadFile(target), "Email;Nom\r\nann@example.org;2\r\nbad;4\r\nzoe@example.org;1\r\n");
  EXPECT_EQ(ReadFile(list_), kList);
  // The project now names the new file.
  const std::string shown = RunCommand("project", {"show", project}).out;
  EXPECT_NE(shown.find(target), std::string::npos) << shown;
}

TEST_F(DedupCommandTest, RefusesWrongUsageAndUnusableFiles) {
  // Exit 64 covers usage: no list, an --options value of 256, an unknown flag. Exit 1 covers a
  // missing file and a list with no Email column, and the error names that column.
  EXPECT_EQ(RunCommand("dedup", {}).code, 64);
  EXPECT_EQ(Dedup({"--options", "256"}).code, 64);
  EXPECT_EQ(Dedup({"--bogus"}).code, 64);
  EXPECT_EQ(RunCommand("dedup", {scratch_.File("missing.txt")}).code, 1);
  WriteFile(list_, "Nom;Ville\r\nAnne;Paris\r\n");
  const CommandResult no_address = Dedup({});
  EXPECT_EQ(no_address.code, 1);
  EXPECT_NE(no_address.err.find("Email"), std::string::npos);
}

}  // namespace
}  // namespace tess
