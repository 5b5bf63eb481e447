#include "platform/file_lock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ScratchFolder;

TEST(FileLockTest, OneHolderAtATimeAndTheLockGoesWithItsFile) {
  ScratchFolder folder;
  const std::string path = folder.File("project.mlg.journal");
  FileLock first, second;
  EXPECT_EQ(first.TryLock(path, false), FileLock::Result::kMissing);
  ASSERT_EQ(first.TryLock(path, true), FileLock::Result::kLocked);
  // Another open of the file, even in this process, waits for the holder.
  EXPECT_EQ(second.TryLock(path, true), FileLock::Result::kBusy);
  EXPECT_FALSE(second.Locked());

  // Removed by its holder, the file is gone for the next one too: a new one is made.
  first.RemoveAndRelease();
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(second.TryLock(path, false), FileLock::Result::kMissing);
  ASSERT_EQ(second.TryLock(path, true), FileLock::Result::kLocked);
  second.Release();
  EXPECT_EQ(first.TryLock(path, false), FileLock::Result::kLocked);
}

TEST(FileLockTest, AKilledHolderLeavesNoLockBehind) {
  ScratchFolder folder;
  const std::string path = folder.File("store.lock");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileLock held;
    if (held.TryLock(path, true) != FileLock::Result::kLocked) ::_exit(1);
    (void)!::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  FileLock mine;
  EXPECT_EQ(mine.TryLock(path, true), FileLock::Result::kBusy);
  // Waiting gives up after its time-out while the holder lives.
  EXPECT_EQ(mine.Lock(path, true, 100), FileLock::Result::kBusy);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(mine.Lock(path, true, 2000), FileLock::Result::kLocked);
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace tess
