/*
 * Exercises the file helpers on real files, each test in its own ScratchFolder so files made by
 * one test are unseen by another. The tests cover stamps and sizes, atomic replacement, temp-file
 * creation, read-only detection, moves and file identity, and splitting a path into folder and
 * name. The stamp test sets modification times directly with utimensat, so it can make two times
 * within one second, differing only in nanoseconds, without waiting.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

// Sets both entries, access and modification time, to the same value; a relative path is taken
// from the current directory. The ASSERT in this void helper ends only the helper, not the calling
// test.
void SetModificationTime(const std::string& path, time_t seconds, long nanoseconds) {
  timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FilesTest, StampIsMinusOneOnlyForAMissingFile) {
  ScratchFolder scratch;
  const std::string file = scratch.File("list.txt");
  EXPECT_EQ(FileStamp(file), -1);
  EXPECT_EQ(FileSize(file), -1);
  WriteFile(file, "a@b.c\n");
  // A fixed whole second gives a known first stamp; the later change adds only half a second to
  // it.
  SetModificationTime(file, 1700000000, 0);
  int32_t first = FileStamp(file);
  EXPECT_NE(first, -1);
  EXPECT_EQ(FileStamp(file), first);
  // A change within the same second still gives another stamp.
  SetModificationTime(file, 1700000000, 500000000);
  EXPECT_NE(FileStamp(file), first);
  // Six bytes: five characters and the newline.
  EXPECT_EQ(FileSize(file), 6);
  EXPECT_EQ(FileStamp(scratch.path()), -1);  // a folder is not a file
}

TEST(FilesTest, AtomicWriteReplacesOrLeavesThePreviousFile) {
  ScratchFolder scratch;
  const std::string file = scratch.File("project.mlg");
  WriteFile(file, "old");
  // 0600 differs from the 0644 that a usual umask gives new files, so finding it again after the
  // write shows the old file's mode was carried over.
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  ASSERT_TRUE(WriteFileAtomically(file, "new content"));
  EXPECT_EQ(ReadFile(file), "new content");
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The folder "missing" does not exist, so this write must fail, and the earlier content must
  // come out unchanged.
  EXPECT_FALSE(WriteFileAtomically(scratch.File("missing/project.mlg"), "x"));
  EXPECT_EQ(ReadFile(file), "new content");
}

TEST(FilesTest, TempFilesAreNewAndCarryTheirPrefix) {
  ScratchFolder scratch;
  std::string first = CreateTempFile(scratch.path(), "QDB");
  std::string second = CreateTempFile(scratch.path(), "QDB");
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(FolderOf(first), scratch.path());
  EXPECT_EQ(FileNameOf(first).substr(0, 3), "QDB");
  EXPECT_TRUE(FileExists(first));
  // In a folder that does not exist no file can be made, and the answer is an empty string rather
  // than a path.
  EXPECT_EQ(CreateTempFile(scratch.File("absent"), "QDB"), "");
}

TEST(FilesTest, ReadOnlyMeansNoWriteBitEvenForRoot) {
  ScratchFolder scratch;
  const std::string file = scratch.File("Blacklist.db");
  WriteFile(file, "x");
  EXPECT_FALSE(IsReadOnlyFile(file));
  // 0444 clears every write bit; the test name requires the answer to follow these bits, so it
  // holds even when run as root, who could still write the file.
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  EXPECT_TRUE(IsReadOnlyFile(file));
  EXPECT_FALSE(IsReadOnlyFile(scratch.File("absent")));
}

TEST(FilesTest, MoveAndIdentity) {
  ScratchFolder scratch;
  WriteFile(scratch.File("a"), "1");
  auto before = IdentityOf(scratch.File("a"));
  ASSERT_TRUE(before.has_value());
  ASSERT_TRUE(MoveFile(scratch.File("a"), scratch.File("b")));
  EXPECT_FALSE(FileExists(scratch.File("a")));
  EXPECT_EQ(ReadFile(scratch.File("b")), "1");
  // Rewriting the same byte atomically puts a new file in place of the old one, so the identity
  // differs although the content does not.
  ASSERT_TRUE(WriteFileAtomically(scratch.File("b"), "1"));
  EXPECT_NE(IdentityOf(scratch.File("b")), before);  // same bytes, new file
}

TEST(FilesTest, PathParts) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"/home/ann/list.txt", "/home/ann/", "list.txt"},
      {"list.txt", "", "list.txt"},
      {"/", "/", ""},
      {"dir/", "dir/", ""},
  };
  // FolderOf keeps the trailing slash and FileNameOf is what follows the last slash: "dir/" gives
  // folder "dir/" and an empty name, while a bare name gives an empty folder.
  for (const Case& c : cases) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
  }
  EXPECT_TRUE(IsAbsolutePath("/x"));
  EXPECT_FALSE(IsAbsolutePath("x/y"));
  // CurrentFolder ends in a slash, like the folders above.
  EXPECT_EQ(CurrentFolder().back(), '/');
}

}  // namespace
}  // namespace tess
