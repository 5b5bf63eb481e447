/*
 * Tests the merge command, which fills {field} placeholders in its text from one record of the
 * --recipients list and prints the result, and whose --personalised option answers yes or no for
 * an HTML body. Records count from 1. With record 0, field placeholders are left as written. Wrong
 * command lines exit 64 and print the merge usage text.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "cli/command_result.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ScratchFolder;
using testing_support::WriteFile;

CommandResult Merge(const std::vector<std::string>& args) { return RunCommand("merge", args); }

TEST(MergeCommandTest, FillsFieldsFromTheChosenRecord) {
  ScratchFolder scratch;
  const std::string file = scratch.File("list.txt");
  WriteFile(file,
            "Nom;Prénom;E-mail\r\n"
            "Dupont;Anne;anne@example.org\r\n"
            "Martin;Émile;emile@example.org\r\n");
  // Field names match regardless of case ({NOM}), and {Email} finds the "E-mail" column.
  EXPECT_EQ(Merge({"--recipients", file, "--record", "2", "Bonjour {Prénom} {NOM} <{Email}>"}).out,
            "Bonjour Émile Martin <emile@example.org>\n");
  // {%2} takes the record's second column.
  EXPECT_EQ(Merge({"--recipients", file, "--record", "1", "{%2}"}).out, "Anne\n");
  EXPECT_EQ(Merge({"--recipients", file, "--record", "0", "{Nom}"}).out, "{Nom}\n");
  // With no list, {$week} leaves nothing in the output while {x} stays as written.
  EXPECT_EQ(Merge({"--record", "0", "{$week}{x}"}).out, "{x}\n");

  // The list holds two records, so 3 fails with exit 1 and the error names it.
  CommandResult past_end = Merge({"--recipients", file, "--record", "3", "{Nom}"});
  EXPECT_EQ(past_end.code, 1);
  EXPECT_NE(past_end.err.find("no record 3"), std::string::npos);
  EXPECT_EQ(Merge({"--recipients", scratch.File("none.txt"), "--record", "1", "x"}).code, 1);
}

TEST(MergeCommandTest, TellsWhetherAnHtmlBodyIsPersonalised) {
  // A field placeholder makes the body personalised; a style block and {$DATE} alone do not.
  EXPECT_EQ(Merge({"--personalised", "<p>{Name}</p>"}).out, "yes\n");
  EXPECT_EQ(Merge({"--personalised", "<style>p {color:red}</style>{$DATE}"}).out, "no\n");
}

TEST(MergeCommandTest, RejectsIncompleteCommandLines) {
  // Rejected: no text; a record above 0 without --recipients; a record that is not a number or is
  // negative; --recipients without --record; an unknown flag; two texts.
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"--record", "1", "x"},
      {"--record", "x", "text"},
      {"--record", "-1", "text"},
      {"--recipients", "f.txt", "text"},
      {"--bogus", "text"},
      {"--record", "0", "one", "two"},
  };
  for (const auto& args : wrong) {
    CommandResult result = Merge(args);
    EXPECT_EQ(result.code, 64) << (args.empty() ? "" : args[0]);
    // Every case must print the usage text that CommandUsage returns for merge.
    EXPECT_NE(result.err.find(CommandUsage("merge")), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace tess
