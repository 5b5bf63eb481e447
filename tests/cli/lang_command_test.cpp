/*
 * Tests "lang lookup KEY" against the language files the build placed under TESSALINE_BINARY_DIR,
 * with the program home and XDG config pointed at a scratch folder. SetUp sets the variables and
 * then recomputes the folders; TearDown restores the environment and recomputes again, so later
 * tests see the usual folders.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "cli/command_result.h"
#include "platform/folders.h"
#include "support/test_support.h"

namespace tess {
namespace {

// The language files the build made, copied into a scratch program folder as at start-up.
class LangCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_.Set("TESSALINE_HOME", home_.path());
    environment_.Set("TESSALINE_DATA", TESSALINE_BINARY_DIR "/share/tessaline");
    environment_.Set("XDG_CONFIG_HOME", home_.File("config"));
    ComputeFolders();
  }
  void TearDown() override {
    environment_.Restore();
    ComputeFolders();
  }

  testing_support::ScratchFolder home_;
  testing_support::EnvironmentGuard environment_;
};

TEST_F(LangCommandTest, LooksUpKeysInTheChosenLanguage) {
  // With no --lang the French file is used, and a copy of it appears in the scratch home as
  // Tessaline.fr.
  const CommandResult french = RunCommand("lang", {"lookup", "qsYes"});
  EXPECT_EQ(french.code, 0) << french.err;
  EXPECT_EQ(french.out, "Oui\n");
  EXPECT_TRUE(testing_support::FileExists(home_.File("Tessaline.fr")));
  // Keys match regardless of case, and --lang us picks English.
  EXPECT_EQ(RunCommand("lang", {"lookup", "QSYES", "--lang", "us"}).out, "Yes\n");
  // An unknown key is printed back unchanged.
  EXPECT_EQ(RunCommand("lang", {"lookup", "qsNoSuchKey"}).out, "qsNoSuchKey\n");
}

TEST_F(LangCommandTest, RejectsUnknownLanguagesAndBadUsage) {
  // An unknown language code is a failure (1); a missing key or the unknown subcommand "find" is
  // usage (64).
  EXPECT_EQ(RunCommand("lang", {"lookup", "qsYes", "--lang", "xx"}).code, 1);
  EXPECT_EQ(RunCommand("lang", {"lookup"}).code, 64);
  EXPECT_EQ(RunCommand("lang", {"find", "qsYes"}).code, 64);
}

}  // namespace
}  // namespace tess
