/*
 * Runs the analyse command through RunCommand on files written into a scratch folder and compares
 * the whole standard output with the expected report of separator, first line, fields, address
 * column, sample and record count. Missing files and wrong argument counts are checked for their
 * exit codes and messages.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/command_result.h"
#include "cli/exit_codes.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ScratchFolder;
using testing_support::WriteFile;

// Every call runs the analyse command with the given words as its arguments.
CommandResult Analyse(const std::vector<std::string>& args) { return RunCommand("analyse", args); }

TEST(AnalyseCommandTest, PrintsTheAnalysis) {
  ScratchFolder scratch;
  // In the expected reports E-mail becomes Email, the address column counts from zero with -1 for
  // none, the sample is the first record in lower case, and a file with no header gets %1, %2
  // field names; an empty file reports separator none and no records.
  struct Case {
    std::string content, expected;
  } cases[] = {
      {"Nom;Pr\xE9nom;E-mail\r\nDupont;Anne;anne@x.org\r\nLi;Wu;wu@x.org\r\n",
       "separator: ;\nfirst-line: yes\nfields: Nom;Prénom;Email\nemail-column: 2\n"
       "sample: dupont;anne;anne@x.org\nrecords: 2\n"},
      {"a@x.org\nb@x.org\n",
       "separator: line\nfirst-line: no\nfields: Email\nemail-column: 0\nsample: a@x.org\n"
       "records: 2\n"},
      {"Dupont\tParis\nLi\tLyon\nBo\tNice\n",
       "separator: tab\nfirst-line: no\nfields: %1;%2\nemail-column: -1\nsample: dupont;paris\n"
       "records: 3\n"},
      {"", "separator: none\nfirst-line: no\nfields: \nemail-column: -1\nsample: \nrecords: 0\n"},
  };
  for (const Case& c : cases) {
    WriteFile(scratch.File("dest.txt"), c.content);
    CommandResult got = Analyse({scratch.File("dest.txt")});
    EXPECT_EQ(got.code, kExitDone);
    EXPECT_EQ(got.out, c.expected);
    EXPECT_EQ(got.err, "");
  }
}

TEST(AnalyseCommandTest, MissingFileAndWrongUsage) {
  ScratchFolder scratch;
  CommandResult missing = Analyse({scratch.File("missing.txt")});
  // A missing file fails with nothing on standard output and its name on standard error.
  EXPECT_EQ(missing.code, kExitFailed);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("missing.txt"), std::string::npos);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"a.txt", "b.txt"}, {""}}) {
    CommandResult usage = Analyse(args);
    EXPECT_EQ(usage.code, kExitUsage);
    EXPECT_NE(usage.err.find(CommandUsage("analyse")), std::string::npos) << usage.err;
  }
}

}  // namespace
}  // namespace tess
