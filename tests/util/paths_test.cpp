/*
 * Checks the path helpers, first the ones that only work on strings and then those that touch the
 * disk, each disk test working inside its own scratch folder.
 */
#include "util/paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "support/test_support.h"

namespace tess {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// Any run of slashes at the end becomes a single one, and an empty folder becomes "/".
TEST(WithTrailingBackslashTest, ExactlyOneSlashAtTheEnd) {
  struct Case {
    std::string folder, expected;
  } cases[] = {
      {"", "/"}, {"/x", "/x/"}, {"/x/", "/x/"}, {"/x//", "/x/"}, {"/", "/"}, {"//", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithTrailingBackslash(c.folder), c.expected) << c.folder;
}

// The directory goes, then the last extension is removed again and again while it repeats, without
// regard to case, so "a.MLG.mlg" gives "a" but "a.mlg.bak" keeps ".mlg".
TEST(BaseNameTest, RemovesEveryOccurrenceOfTheExtension) {
  struct Case {
    std::string path, expected;
  } cases[] = {
      {"/x/Report.MLG", "Report"},
      {"/x/a.mlg.mlg", "a"},
      {"/x/a.MLG.mlg", "a"},
      {"/x/a.mlg.bak", "a.mlg"},
      {"/x.d/README", "README"},
      {"Notes.txt", "Notes"},
      {"/x/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BaseName(c.path), c.expected) << c.path;
}

class PathsOnDiskTest : public ::testing::Test {
 protected:
  void Touch(const std::string& name) { testing_support::WriteFile(scratch_.File(name), "x"); }
  testing_support::ScratchFolder scratch_;
};

// A free path comes back unchanged; a taken one gets "-N" before its extension, N being the first
// free number counting from 0.
TEST_F(PathsOnDiskTest, FreeNumberedNameCountsFromZero) {
  const std::string data = scratch_.File("data.edb");
  EXPECT_EQ(FreeNumberedName(data), data);
  Touch("data.edb");
  EXPECT_EQ(FreeNumberedName(data), scratch_.File("data-0.edb"));
  Touch("data-0.edb");
  EXPECT_EQ(FreeNumberedName(data), scratch_.File("data-1.edb"));
  Touch("noext");
  EXPECT_EQ(FreeNumberedName(scratch_.File("noext")), scratch_.File("noext-0"));
}

TEST_F(PathsOnDiskTest, FileSizeOfIsZeroWhenMissing) {
  testing_support::WriteFile(scratch_.File("five"), "12345");
  EXPECT_EQ(FileSizeOf(scratch_.File("five")), 5);
  EXPECT_EQ(FileSizeOf(scratch_.File("missing")), 0);
}

TEST_F(PathsOnDiskTest, EnsureFolderCreatesParents) {
  const std::string folder = scratch_.File("a/b/c");
  EXPECT_EQ(EnsureFolder(folder), folder + "/");
  EXPECT_TRUE(FolderExists(folder));
}

// Matches are appended after what the list already holds, sorted by name, hidden files included
// and folders left out; true as the last argument gives full paths.
TEST_F(PathsOnDiskTest, ListFilesMatchesFilesHiddenOnesIncluded) {
  for (const char* name : {"b.sty", "a.sty", ".hidden.sty", "c.txt", "read-only.sty"}) Touch(name);
  ASSERT_TRUE(CreateFolders(scratch_.File("folder.sty")));
  std::vector<std::string> list = {"kept"};
  ListFiles(scratch_.File("*.sty"), list, false);
  EXPECT_THAT(list, ElementsAre("kept", ".hidden.sty", "a.sty", "b.sty", "read-only.sty"));

  list.clear();
  ListFiles(scratch_.File("?.*"), list, true);
  EXPECT_THAT(list,
              ElementsAre(scratch_.File("a.sty"), scratch_.File("b.sty"), scratch_.File("c.txt")));

  list.clear();
  ListFiles(scratch_.File("missing/*"), list, true);
  EXPECT_TRUE(list.empty());
}

// Relative names are joined to the base with "." and ".." resolved, even above the base, and
// missing folders are created; absolute names come back as given, and the current folder must be
// the same afterwards.
TEST_F(PathsOnDiskTest, ResolveInFolderNormalisesAndCreatesFolders) {
  const std::string base = scratch_.File("base/");
  const std::string before = CurrentFolder();
  EXPECT_EQ(ResolveInFolder("sub/../list.txt", base), base + "list.txt");
  EXPECT_TRUE(FolderExists(base));
  EXPECT_EQ(ResolveInFolder("./deep/er/x.txt", scratch_.path() + "base"), base + "deep/er/x.txt");
  EXPECT_TRUE(FolderExists(base + "deep/er"));
  EXPECT_EQ(ResolveInFolder("../up.txt", base), scratch_.File("up.txt"));
  EXPECT_EQ(ResolveInFolder("/abs/../kept.txt", base), "/abs/../kept.txt");
  EXPECT_EQ(ResolveInFolder("", base), "");
  EXPECT_EQ(CurrentFolder(), before);
}

// Successive names differ and start with the folder and a fixed prefix; the folder is created but
// the file itself is not.
TEST_F(PathsOnDiskTest, NewTempFileNameIsFreeAndInTheFolder) {
  const std::string folder = scratch_.File("tmp/");
  const std::string first = NewTempFileName(folder);
  const std::string second = NewTempFileName(folder);
  EXPECT_THAT(first, StartsWith(folder + "Tazu"));
  EXPECT_NE(first, second);
  EXPECT_FALSE(testing_support::FileExists(first));
  EXPECT_TRUE(FolderExists(folder));
  EXPECT_THAT(NewTempFileName(), StartsWith(TempFolder() + "Tazu"));
}

}  // namespace
}  // namespace tess
