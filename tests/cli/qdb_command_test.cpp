/*
 * Exercises the qdb command end to end through RunCommand, checking the exit code, standard output
 * and standard error of each call. Every test gets a fresh scratch folder and a store path inside
 * it that does not exist yet, so the first put is what creates the container. Records are stored
 * and listed by key, typed settings are kept apart from records, and compact shrinks the file.
 * Failed lookups leave no file behind, a damaged container and bad arguments each get their own
 * exit code, and DescribeSettingBody is also called directly.
 */
#include "cli/qdb_command.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command_result.h"
#include "cli/exit_codes.h"
#include "platform/files.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

using Result = CommandResult;

// The verb is fixed to "qdb", and input defaults to empty so that verbs which read nothing still
// run with a known standard input.
Result Qdb(const std::vector<std::string>& args, const std::string& input = "") {
  return RunCommand("qdb", args, input);
}

class QdbCommandTest : public ::testing::Test {
 protected:
  ScratchFolder scratch_;
  // This is built from scratch_, which is declared just above it. Members are constructed in
  // declaration order, so swapping the two would call File on a folder that is not yet built.
  std::string store_ = scratch_.File("list.db");
};

TEST_F(QdbCommandTest, RecordsGoInAndComeOutUnchanged) {
  // The length 16 is given explicitly so the embedded zero byte and the CR LF are kept; a
  // constructor taking a plain C string would stop at the zero.
  const std::string binary("body\0with zero\r\n", 16);
  WriteFile(scratch_.File("body.bin"), binary);
  ASSERT_EQ(Qdb({"put", store_, "b@x.org", scratch_.File("body.bin")}).code, kExitDone);
  // A body argument of "-" takes the body from standard input. The next put, with no body argument
  // at all, stores an empty body, which the listing shows as 0.
  ASSERT_EQ(Qdb({"put", store_, "a@x.org", "-"}, "from stdin").code, kExitDone);
  ASSERT_EQ(Qdb({"put", store_, "c@x.org"}, "").code, kExitDone);

  // ls prints keys sorted, one per line as key, tab, then body length. "from stdin" is 10 bytes,
  // the binary body 16 and the empty one 0.
  EXPECT_EQ(Qdb({"ls", store_}).out, "a@x.org\t10\nb@x.org\t16\nc@x.org\t0\n");
  Result got = Qdb({"get", store_, "B@X.ORG"});
  EXPECT_EQ(got.code, kExitDone);
  EXPECT_EQ(got.out, binary);

  ASSERT_EQ(Qdb({"put", store_, "a@x.org", "-"}, "replaced").code, kExitDone);
  EXPECT_EQ(Qdb({"get", store_, "a@x.org"}).out, "replaced");
  ASSERT_EQ(Qdb({"del", store_, "b@x.org"}).code, kExitDone);
  EXPECT_EQ(Qdb({"ls", store_}).out, "a@x.org\t8\nc@x.org\t0\n");
}

TEST_F(QdbCommandTest, AbsentKeysAndFilesExitOne) {
  // store_ has not been created at this point, so get reports the store itself as missing rather
  // than the key.
  Result missing_key_on_missing_file = Qdb({"get", store_, "a@x.org"});
  EXPECT_EQ(missing_key_on_missing_file.code, kExitFailed);
  EXPECT_NE(missing_key_on_missing_file.err.find("no such store"), std::string::npos);
  for (const char* verb : {"ls", "settings", "compact"}) {
    EXPECT_EQ(Qdb({verb, store_}).code, kExitFailed) << verb;
  }
  EXPECT_EQ(Qdb({"del", store_, "a@x.org"}).code, kExitFailed);
  // After every failing read and del above, the store file still does not exist.
  EXPECT_FALSE(FileExists(store_));  // looking never creates

  ASSERT_EQ(Qdb({"put", store_, "a@x.org", "-"}, "x").code, kExitDone);
  Result absent = Qdb({"get", store_, "z@x.org"});
  EXPECT_EQ(absent.code, kExitFailed);
  // A missing key writes nothing at all to standard output, not even an empty line.
  EXPECT_EQ(absent.out, "");
  EXPECT_EQ(Qdb({"del", store_, "z@x.org"}).code, kExitFailed);
}

TEST_F(QdbCommandTest, ReadingLeavesTheContainerUntouched) {
  ASSERT_EQ(Qdb({"put", store_, "a@x.org", "-"}, "x").code, kExitDone);
  // The bytes and the file identity are taken here and compared after three read-only verbs.
  // Together they show that nothing is rewritten, not even by replacing the file with an identical
  // copy.
  const std::string before = ReadFile(store_);
  const auto identity = IdentityOf(store_);
  EXPECT_EQ(Qdb({"ls", store_}).code, kExitDone);
  EXPECT_EQ(Qdb({"settings", store_}).code, kExitDone);
  EXPECT_EQ(Qdb({"get", store_, "a@x.org"}).code, kExitDone);
  EXPECT_EQ(ReadFile(store_), before);
  EXPECT_EQ(IdentityOf(store_), identity);
}

TEST_F(QdbCommandTest, NameWithoutExtensionMeansTheQdbFile) {
  // Given a name with no extension, put creates "Emails.QDB", and get with the same bare name
  // reads from that file.
  const std::string bare = scratch_.File("Emails");
  ASSERT_EQ(Qdb({"put", bare, "k", "-"}, "v").code, kExitDone);
  EXPECT_TRUE(FileExists(bare + ".QDB"));
  EXPECT_EQ(Qdb({"get", bare, "k"}).out, "v");
}

TEST_F(QdbCommandTest, SettingsAreWrittenAndShownByType) {
  // "-5" after --int is taken as the value, not as an option.
  ASSERT_EQ(Qdb({"set", store_, "Version", "--int", "-5"}).code, kExitDone);
  ASSERT_EQ(Qdb({"set", store_, "Deduplicated", "--bool", "1"}).code, kExitDone);
  ASSERT_EQ(Qdb({"set", store_, "Subject", "--text", "Été\r\nsoldes"}).code, kExitDone);
  // Settings are listed sorted by name, each as name, tab, then type:value. The CR LF inside the
  // text value is shown escaped, so each setting stays on one line.
  EXPECT_EQ(Qdb({"settings", store_}).out,
            "Deduplicated\tbool:1\nSubject\ttext:Été\\r\\nsoldes\nVersion\tint:-5\n");
  EXPECT_EQ(Qdb({"ls", store_}).out, "");  // settings are not records
}

TEST(DescribeSettingBodyTest, ChoosesTheTypeFromTheBytes) {
  struct Case {
    std::string body;
    const char* shown;
  } cases[] = {
      {std::string("\1", 1), "bool:1"},
      {std::string("\0", 1), "bool:0"},
      {std::string("abc\0", 4), "text:abc"},
      {std::string("\x0f\0\0\0", 4), "int:15"},
      {std::string("\xff\xff\xff\xff", 4), "int:-1"},
      {std::string("a\\b\t\0", 5), "text:a\\\\b\\t"},
      {std::string("\x07", 1), "hex:07"},
      {std::string("a\0b\0", 4), "int:6422625"},
      {std::string("a\0bc\0", 5), "hex:6100626300"},
      {"", "hex:"},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribeSettingBody(c.body), c.shown);
}

TEST_F(QdbCommandTest, StoreErrorsExitTwoWithTheirMessage) {
  // Bytes that are not a container make ls exit with kExitFileError and the store's own message.
  // This differs from the kExitFailed given for an absent store or key.
  WriteFile(store_, "not a container at all");
  Result result = Qdb({"ls", store_});
  EXPECT_EQ(result.code, kExitFileError);
  EXPECT_NE(result.err.find("is not a valid QDB file"), std::string::npos) << result.err;
}

TEST_F(QdbCommandTest, CompactReclaimsReplacedBodies) {
  // A 1000-byte body is replaced by a 2000-byte one, so the file grows. Compact then removes
  // exactly the 1000 replaced bytes and keeps the live body intact.
  ASSERT_EQ(Qdb({"put", store_, "k", "-"}, std::string(1000, 'a')).code, kExitDone);
  ASSERT_EQ(Qdb({"put", store_, "k", "-"}, std::string(2000, 'b')).code, kExitDone);
  int64_t grown = FileSize(store_);
  ASSERT_EQ(Qdb({"compact", store_}).code, kExitDone);
  EXPECT_EQ(FileSize(store_), grown - 1000);
  EXPECT_EQ(Qdb({"get", store_, "k"}).out, std::string(2000, 'b'));
}

TEST_F(QdbCommandTest, UsageErrors) {
  // The cases are: no verb, an unknown verb, no store, no key, a non-numeric --int, a --bool other
  // than 0 or 1, and an unknown type option. Each must exit kExitUsage and print the usage text,
  // and the check after the loop shows none of them created the store.
  for (std::vector<std::string> args :
       std::vector<std::vector<std::string>>{{},
                                             {"frobnicate", store_},
                                             {"ls"},
                                             {"get", store_},
                                             {"set", store_, "k", "--int", "x"},
                                             {"set", store_, "k", "--bool", "2"},
                                             {"set", store_, "k", "--float", "1"}}) {
    Result result = Qdb(args);
    EXPECT_EQ(result.code, kExitUsage);
    EXPECT_NE(result.err.find("Usage: tessaline-cli qdb"), std::string::npos) << result.err;
  }
  EXPECT_FALSE(FileExists(store_));
}

}  // namespace
}  // namespace tess
