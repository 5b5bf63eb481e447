/*
 * Runs the blacklist verbs as separate commands on the scratch program of ScratchProgramTest, so
 * each check shows that a later run sees what an earlier one stored in home/Blacklist.db. Covers
 * adding and removing addresses and domains, import and export, clear, the test verb's exit 0 or
 * 1, and exit 64 for wrong usage and 2 for a damaged store, which is left as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

class BlacklistCommandTest : public ScratchProgramTest {
 protected:
  // The verb and its arguments follow the blacklist command name.
  CommandResult Run(const std::vector<std::string>& args) { return RunCommand("blacklist", args); }
};

TEST_F(BlacklistCommandTest, ChangesLastFromOneRunToTheNext) {
  CommandResult added = Run({"add", "b@x.org;junk", "A@x.org", "a@X.ORG"});
  EXPECT_EQ(added.code, 0) << added.err;
  EXPECT_EQ(added.out, "2\n");
  EXPECT_NE(added.err.find("not an address: junk"), std::string::npos) << added.err;
  EXPECT_EQ(Run({"add-domain", "b.org"}).code, 0);
  EXPECT_EQ(Run({"add-domain", ".fr"}).code, 0);
  EXPECT_EQ(Run({"add-domain", "c.org"}).code, 0);

  // The address is listed in the spelling first added.
  EXPECT_EQ(Run({"list"}).out, "A@x.org\nb@x.org\n");
  // The suffix .fr is listed after the named domains.
  EXPECT_EQ(Run({"domains"}).out, "b.org\nc.org\n.fr\n");
  EXPECT_TRUE(testing_support::FileExists(scratch_.File("home/Blacklist.db")));

  struct Case {
    std::string address;
    int code;
    std::string out;
  };
  const Case cases[] = {
      {"a@x.org", 0, "yes\n"}, {"x@B.org", 0, "yes\n"}, {"x@a.fr", 0, "yes\n"},
      {"x@a.FR", 1, "no\n"},   {"c@x.org", 1, "no\n"},
  };
  for (const Case& c : cases) {
    const CommandResult tested = Run({"test", c.address});
    EXPECT_EQ(tested.code, c.code) << c.address;
    EXPECT_EQ(tested.out, c.out) << c.address;
  }
}

TEST_F(BlacklistCommandTest, RemovingSaysWhatWasNotThere) {
  Run({"add", "a@x.org", "b@x.org"});
  Run({"add-domain", "b.org"});
  // One address is removed ignoring case and one was not there, so the count is 1, the exit code
  // 1, and the missing one is named on standard error.
  const CommandResult removed = Run({"remove", "A@X.ORG", "z@x.org"});
  EXPECT_EQ(removed.code, 1);
  EXPECT_EQ(removed.out, "1\n");
  EXPECT_NE(removed.err.find("z@x.org"), std::string::npos) << removed.err;
  EXPECT_EQ(Run({"remove-domain", "B.ORG"}).code, 0);
  // Removing the same domain a second time finds nothing and exits 1.
  EXPECT_EQ(Run({"remove-domain", "B.ORG"}).code, 1);
  EXPECT_EQ(Run({"list"}).out, "b@x.org\n");
  EXPECT_EQ(Run({"domains"}).out, "");
}

TEST_F(BlacklistCommandTest, ImportPrintsTheProgressMemoAndExportWritesTheFile) {
  const std::string in = scratch_.File("in.txt");
  WriteFile(in, "a@b.c;junk;d@e.f\r\n");
  const CommandResult imported = Run({"import", in});
  ASSERT_EQ(imported.code, 0) << imported.err;
  // The caption, the end, the count imported, the count listed: four lines.
  EXPECT_EQ(std::count(imported.out.begin(), imported.out.end(), '\n'), 4) << imported.out;
  EXPECT_NE(imported.out.find("Importation terminée.\n"), std::string::npos) << imported.out;
  // Two addresses are counted, since junk is not an address.
  EXPECT_NE(imported.out.find(" 2\n"), std::string::npos) << imported.out;

  const std::string out = scratch_.File("out/list.txt");
  const CommandResult exported = Run({"export", out});
  ASSERT_EQ(exported.code, 0) << exported.err;
  // Export writes one address per line, each ending in CRLF.
  EXPECT_EQ(ReadFile(out), "a@b.c\r\nd@e.f\r\n");

  // Importing a file that does not exist exits 1.
  EXPECT_EQ(Run({"import", scratch_.File("none.txt")}).code, 1);
}

TEST_F(BlacklistCommandTest, ClearNeedsNoFurtherConfirmationAndKeepsTheDomains) {
  Run({"add", "a@x.org", "b@x.org"});
  Run({"add-domain", "b.org"});
  const CommandResult cleared = Run({"clear"});
  EXPECT_EQ(cleared.code, 0) << cleared.err;
  // Clear prints how many addresses it removed and leaves the domain list alone.
  EXPECT_EQ(cleared.out, "2\n");
  EXPECT_EQ(Run({"list"}).out, "");
  EXPECT_EQ(Run({"domains"}).out, "b.org\n");
}

TEST_F(BlacklistCommandTest, WrongUsageAndADamagedStoreGiveTheirExitCodes) {
  // Each line is wrong usage: no verb, an extra or missing argument, an empty domain, or an
  // unknown verb.
  const std::vector<std::string> wrong[] = {
      {},
      {"list", "extra"},
      {"add"},
      {"test"},
      {"test", "a", "b"},
      {"add-domain", ""},
      {"frobnicate"},
  };
  for (const auto& args : wrong) {
    const CommandResult result = Run(args);
    // Every wrong usage exits 64 and shows the blacklist usage.
    EXPECT_EQ(result.code, 64) << (args.empty() ? "" : args[0]);
    EXPECT_NE(result.err.find("Usage: tessaline-cli blacklist"), std::string::npos) << result.err;
  }
  ASSERT_EQ(Run({"list"}).code, 0);  // makes the program folder
  WriteFile(scratch_.File("home/Blacklist.db"), "damaged");
  const CommandResult damaged = Run({"test", "a@b.c"});
  // A store that is not a valid file exits 2 with the reason, and the file is not rewritten.
  EXPECT_EQ(damaged.code, 2);
  EXPECT_NE(damaged.err.find("not a valid QDB file"), std::string::npos) << damaged.err;
  EXPECT_EQ(ReadFile(scratch_.File("home/Blacklist.db")), "damaged");
}

}  // namespace
}  // namespace tess
