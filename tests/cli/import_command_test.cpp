/*
 * Tests the import command for vCard and SQLite sources: each writes the recipients to the -o file
 * and prints "recipients: N" and "target: PATH". SetUp adds LANG=C on top of the scratch program.
 * The SQLite test builds its database directly through the sqlite3 C API before running the
 * command.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "cli/command_result.h"
#include "cli/scratch_program.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

class ImportCommandTest : public ScratchProgramTest {
 protected:
  void SetUp() override {
    ScratchProgramTest::SetUp();
    environment_.Set("LANG", "C");
  }
  // The -o target, in the scratch folder.
  std::string out_ = scratch_.File("out.txt");
};

TEST_F(ImportCommandTest, VCardToAGivenFile) {
  const std::string vcf = scratch_.File("c.vcf");
  // One card with a structured N name and one EMAIL line.
  WriteFile(vcf,
            "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Berg;Anna;;;\r\nEMAIL:anna@example.org\r\n"
            "END:VCARD\r\n");
  const CommandResult result = RunCommand("import", {"vcard", vcf, "-o", out_});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "recipients: 1\ntarget: " + out_ + "\n");
  // Fields come out quoted; the second joins last and first name with no space, the third and
  // fourth keep them apart.
  EXPECT_NE(ReadFile(out_).find("\"anna@example.org\";\"BergAnna\";\"Berg\";\"Anna\";\"\";\r\n"),
            std::string::npos);
}

TEST_F(ImportCommandTest, SqliteNeedsATableAmongSeveral) {
  const std::string db = scratch_.File("d.db");
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  // Two tables make the choice ambiguous; only b holds a row.
  ASSERT_EQ(sqlite3_exec(handle,
                         "CREATE TABLE a (x TEXT); CREATE TABLE b (mail TEXT, n TEXT);"
                         "INSERT INTO b VALUES ('m@example.org', '1');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(handle);

  CommandResult result = RunCommand("import", {"sqlite", db, "-o", out_});
  // Without --table the import fails with exit 1 and lists the table names after "--table:".
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("--table: a b"), std::string::npos) << result.err;
  result = RunCommand("import", {"sqlite", db, "--table", "b", "-o", out_});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "recipients: 1\ntarget: " + out_ + "\n");
  // A table import writes the column names as a header line and the rows unquoted with CRLF ends,
  // unlike the vCard output.
  EXPECT_EQ(ReadFile(out_), "mail;n\r\nm@example.org;1\r\n");
}

TEST_F(ImportCommandTest, WrongUsageAndMissingFiles) {
  // No source, the unknown kind csv, vcard with no file or two files, and --table given with vcard
  // are all usage errors.
  const std::vector<std::vector<std::string>> usage = {
      {}, {"csv", "x"}, {"vcard"}, {"vcard", "a", "b"}, {"vcard", "a", "--table", "t"}};
  for (const auto& args : usage) {
    EXPECT_EQ(RunCommand("import", args).code, 64) << testing::PrintToString(args);
  }
  // A missing database is a failure (1), not a usage error.
  EXPECT_EQ(RunCommand("import", {"sqlite", scratch_.File("none.db")}).code, 1);
}

}  // namespace
}  // namespace tess
