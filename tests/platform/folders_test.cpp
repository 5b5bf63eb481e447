/*
 * Checks how ComputeFolders derives the program's folders from HOME, the program's own home
 * variable, the XDG variables, TMPDIR and the user-dirs.dirs file. Each test sets the environment
 * through the FoldersTest fixture and calls ComputeFolders before reading any folder. TearDown
 * puts the variables back and computes again, so later tests see folders derived from the real
 * environment.
 */
#include "platform/folders.h"

#include <cstdlib>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ScratchFolder;
using testing_support::WriteFile;

// Sets environment variables for one test and puts the old values back afterwards.
class FoldersTest : public ::testing::Test {
 protected:
  void Set(const char* name, const std::string& value) { environment_.Set(name, value); }
  void Unset(const char* name) { environment_.Unset(name); }
  // Restoring comes before recomputing, so the folders are derived from the original environment
  // and not from the last test's settings.
  void TearDown() override {
    environment_.Restore();
    ComputeFolders();
  }

 private:
  // Keeps the values replaced by Set and Unset so that Restore can put them back.
  testing_support::EnvironmentGuard environment_;
};

TEST_F(FoldersTest, XdgDefaultsUnderHome) {
  ScratchFolder home;
  Set("HOME", home.path());
  // With every override removed only HOME is left to go by, so each folder falls back under it and
  // the temp folder to /tmp/; home.path() ends in a slash, as the concatenated expectations show.
  Unset("TESSALINE_HOME");
  Unset("XDG_DATA_HOME");
  Unset("XDG_CONFIG_HOME");
  Unset("TMPDIR");
  ComputeFolders();
  EXPECT_EQ(AppFolder(), home.path() + ".local/share/tessaline/");
  EXPECT_EQ(AppDataFolder(), home.path() + ".local/share/");
  EXPECT_EQ(DocumentsFolder(), home.path());
  EXPECT_EQ(PicturesFolder(), home.path());
  EXPECT_EQ(TempFolder(), "/tmp/");
  EXPECT_EQ(ConfigFolder(), home.path() + ".config/");
}

TEST_F(FoldersTest, OverridesAndUserDirs) {
  ScratchFolder home;
  Set("HOME", home.path());
  // The doubled slash comes back as a single trailing slash, and the paths below without one get
  // one added.
  Set("TESSALINE_HOME", home.path() + "portable//");
  Set("XDG_CONFIG_HOME", home.path() + "cfg");
  Set("TMPDIR", home.path() + "tmp");
  // The user-dirs entries here name folders that exist; MissingUserDirFallsBack shows that one
  // that does not exist is not taken.
  ASSERT_TRUE(CreateFolders(home.path() + "cfg"));
  ASSERT_TRUE(CreateFolders(home.path() + "Docs"));
  ASSERT_TRUE(CreateFolders(home.path() + "Pics"));
  // The file mixes a comment line, an entry relative to $HOME, an absolute entry, and an entry for
  // a folder that was never created.
  WriteFile(home.path() + "cfg/user-dirs.dirs",
            "# written by xdg-user-dirs-update\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
            "XDG_PICTURES_DIR=\"" +
                home.path() +
                "Pics\"\n"
                "XDG_MUSIC_DIR=\"$HOME/NotThere\"\n");
  ComputeFolders();
  // The program's own home variable takes the place of the XDG data path.
  EXPECT_EQ(AppFolder(), home.path() + "portable/");
  EXPECT_EQ(DocumentsFolder(), home.path() + "Docs/");
  EXPECT_EQ(PicturesFolder(), home.path() + "Pics/");
  EXPECT_EQ(TempFolder(), home.path() + "tmp/");
}

TEST_F(FoldersTest, MissingUserDirFallsBack) {
  ScratchFolder home;
  Set("HOME", home.path());
  // Pointing XDG_CONFIG_HOME at HOME makes user-dirs.dirs be read from HOME itself.
  Set("XDG_CONFIG_HOME", home.path());
  WriteFile(home.path() + "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Gone\"\n");
  ComputeFolders();
  // $HOME/Gone was never created, so pictures fall back to the documents folder, which is HOME
  // here.
  EXPECT_EQ(PicturesFolder(), DocumentsFolder());
  EXPECT_EQ(DocumentsFolder(), home.path());
}

}  // namespace
}  // namespace tess
