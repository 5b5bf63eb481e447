// The container as docs/formats/qdb.md describes it, byte for byte, and the store's life cycle
// around it: creation, working files, closing, the "1." diversion, read-only containers.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "container_bytes.h"
#include "platform/files.h"
#include "store/qdb.h"
#include "store_fixture.h"

namespace tess {
namespace {

using qdb_testing::ContainerBytes;
using qdb_testing::IndexBytes;
using qdb_testing::ParseEntries;
using qdb_testing::RawEntry;
using qdb_testing::SplitContainer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using testing_support::ReadFile;
using testing_support::WriteFile;

class QdbContainerTest : public qdb_testing::StoreTest {};

// The 21 bytes are "QDB" 0, a zero data length, "QIX" 0, an index length of 5 and five zero bytes:
// a zero count and one spare byte. Closing without changes rewrites the index as the count alone,
// giving 20 bytes.
TEST_F(QdbContainerTest, NewContainerIs21BytesAndAnUnchangedCloseLeaves20) {
  const std::string name = Path("new.qdb");
  TQDB store;
  store.SetFileName(name);
  EXPECT_TRUE(store.IsOpen());
  EXPECT_EQ(ReadFile(name), std::string("QDB\0\0\0\0\0QIX\0\5\0\0\0\0\0\0\0\0", 21));
  // The working files: a data file and an index file named after it.
  std::vector<std::string> working = TempFiles();
  // TempFiles lists the working files; the suffix after "QDB" or "QIX" pairs the index file with
  // its data file.
  ASSERT_THAT(working, SizeIs(2));
  std::sort(working.begin(), working.end());
  EXPECT_EQ(working[0].substr(0, 3), "QDB");
  EXPECT_EQ(working[1], "QIX" + working[0].substr(3));
  store.Close();
  EXPECT_FALSE(store.IsOpen());
  // Close clears the name and removes both working files.
  EXPECT_EQ(store.FileName(), "");
  // The rewritten index holds just the count.
  EXPECT_EQ(ReadFile(name), std::string("QDB\0\0\0\0\0QIX\0\4\0\0\0\0\0\0\0", 20));
  EXPECT_THAT(TempFiles(), IsEmpty());
}

TEST_F(QdbContainerTest, IndexListsSettingsThenRecordsInDescendingOrder) {
  const std::string name = Path("order.qdb");
  {
    TQDB store;
    store.SetFileName(name);
    store.AddRecord("b", "B");
    store.AddRecord("a", "A");
    store.AddRecord("d", "D");
    store.WriteSettingBool("s", true);
  }
  auto parts = SplitContainer(ReadFile(name));
  // Bodies are appended in the order added, and the true bool setting is one byte of value 1 at
  // offset 3.
  EXPECT_EQ(parts.data, std::string("BAD\1"));
  std::vector<RawEntry> entries = ParseEntries(parts.index);
  ASSERT_THAT(entries, SizeIs(4));
  // Settings come first with flag 1, then records in descending key order, each with its body's
  // offset and size.
  const std::vector<std::tuple<std::string, int, int, int>> expected = {
      {"s", 3, 1, 1}, {"d", 2, 1, 0}, {"b", 0, 1, 0}, {"a", 1, 1, 0}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(std::make_tuple(entries[i].key, entries[i].offset, entries[i].size, entries[i].flags),
              expected[i]);
  }
  // Each entry here is 14 bytes: a one-character key, its zero and three four-byte ints, after the
  // four-byte count.
  EXPECT_EQ(parts.index.size(), 4u + 4 * 13 + 4);  // no spare byte after a rewrite

  TQDB store;
  store.SetFileName(name);
  std::vector<std::string> keys;
  // RecordCount counts records only, and positions run in ascending key order.
  for (int i = 0; i < store.RecordCount(); ++i) {
    store.MoveTo(i);
    keys.push_back(store.ItemKey() + "=" + store.ReadRecord());
  }
  EXPECT_THAT(keys, ElementsAre("a=A", "b=B", "d=D"));
}

TEST_F(QdbContainerTest, ReplacedBodiesMoveOnlyWhenLongerAndCompactKeepsLiveBodiesSettingsFirst) {
  const std::string name = Path("replace.qdb");
  TQDB store;
  store.SetFileName(name);
  store.AddRecord("a", "1111");
  store.AddRecord("b", "22");
  store.WriteSettingText("s", "x");  // "x" 0 at offset 6
  store.SeekKey("a");
  store.ReplaceRecord("333333");  // longer: appended at 8
  store.SeekKey("b");
  store.ReplaceRecord("4");  // shorter: stays at 4
  store.Close();
  auto parts = SplitContainer(ReadFile(name));
  // The shorter "4" overwrote only offset 4, so the stale "2" after it stays until Compact.
  EXPECT_EQ(parts.data, std::string("111142x\0"
                                    "333333",
                                    14));
  // The index order is s, b, a, so the offsets read 6, 4, 8.
  EXPECT_THAT(ParseEntries(parts.index), ElementsAre(testing::Field(&RawEntry::offset, 6),
                                                     testing::Field(&RawEntry::offset, 4),
                                                     testing::Field(&RawEntry::offset, 8)));

  // The same object opens the file again after Close.
  store.SetFileName(name);
  EXPECT_EQ(store.ReadText("a"), "333333");
  EXPECT_EQ(store.ReadText("b"), "4");
  store.Compact();
  EXPECT_EQ(store.ReadText("a"), "333333");
  EXPECT_EQ(store.ReadSettingText("s"), "x");
  store.Close();
  parts = SplitContainer(ReadFile(name));
  // Compact writes the setting first at 0, then "a" at 2 and "b" at 8, leaving out the dead "1111"
  // and "22".
  EXPECT_EQ(parts.data, std::string("x\0"
                                    "333333"
                                    "4",
                                    9));
  std::vector<RawEntry> entries = ParseEntries(parts.index);
  ASSERT_THAT(entries, SizeIs(3));
  EXPECT_EQ(entries[0].offset, 0);  // s
  EXPECT_EQ(entries[1].offset, 8);  // b
  EXPECT_EQ(entries[2].offset, 2);  // a
}

TEST_F(QdbContainerTest, NamesGetTheDefaultExtensionAndAreMadeAbsolute) {
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  // A relative name resolves against the working directory, which is process-wide, so the test
  // moves into the scratch folder and moves back once the store is closed.
  ASSERT_EQ(::chdir(scratch_.path().c_str()), 0);
  TQDB store;
  store.SetFileName("sub/../plain");
  // The ".." is resolved and, since no extension was given, ".QDB" is appended.
  EXPECT_EQ(store.FileName(), scratch_.path() + "plain.QDB");
  EXPECT_TRUE(FileExists(Path("plain.QDB")));
  store.WriteText("k", "v");
  // The same file under another spelling is not reopened (the write above stays in memory).
  store.SetFileName(Path("plain.QDB"));
  EXPECT_EQ(store.ReadText("k"), "v");
  // A name with its own extension keeps it; switching files keeps the earlier write, as the reopen
  // at the end shows.
  store.SetFileName("list.db");
  EXPECT_EQ(store.FileName(), scratch_.path() + "list.db");
  store.Close();
  ASSERT_EQ(::chdir(previous), 0);

  store.SetFileName(Path("plain.QDB"));
  EXPECT_EQ(store.ReadText("k"), "v");
}

TEST_F(QdbContainerTest, AContainerChangedByAnotherProcessIsNotOverwritten) {
  const std::string name = Path("Blacklist.db");
  const std::string theirs = std::string("QDB\0", 4) + "theirs";
  // In the second round "1.Blacklist.db" exists from the first, so the diversion gets another "1."
  // prefix.
  for (const char* diverted : {"1.Blacklist.db", "1.1.Blacklist.db"}) {
    TQDB store;
    store.SetFileName(name);
    store.WriteText("mine", diverted);
    // Another program replaces the file, as an atomic save does.
    WriteFile(Path("other.tmp"), theirs);
    // rename puts a different file under the name, so the store finds its container changed on
    // Close.
    ASSERT_EQ(::rename(Path("other.tmp").c_str(), name.c_str()), 0);
    store.Close();
    // WrittenFileName reports where the close actually wrote, and the other program's bytes stay
    // untouched.
    EXPECT_EQ(store.WrittenFileName(), Path(diverted));
    EXPECT_EQ(ReadFile(name), theirs);
    TQDB check;
    check.SetFileName(Path(diverted));
    EXPECT_EQ(check.ReadText("mine"), diverted);
    check.Close();
    // Let the next round open a valid container under the original name again.
    WriteFile(name, ReadFile(Path(diverted)));
  }
}

TEST_F(QdbContainerTest, AnUnchangedContainerIsReplacedInPlace) {
  const std::string name = Path("same.qdb");
  TQDB store;
  store.SetFileName(name);
  store.WriteText("k", "v");
  store.Close();
  // The container was unchanged since it was opened, so it is written under its own name and no
  // "1." file appears.
  EXPECT_EQ(store.WrittenFileName(), name);
  EXPECT_FALSE(FileExists(Path("1.same.qdb")));
  // Only the container remains beside it: its temporary file was renamed over it.
  std::vector<std::string> beside;
  for (const auto& item : std::filesystem::directory_iterator(scratch_.path())) {
    beside.push_back(item.path().filename().string());
  }
  std::sort(beside.begin(), beside.end());
  // The working and temporary files are gone, leaving the container and the "tmp" entry.
  EXPECT_THAT(beside, ElementsAre("same.qdb", "tmp"));
}

TEST_F(QdbContainerTest, ADataLengthThatWouldReadAsAPasswordMarkerIsAvoided) {
  // 0x00575051 little-endian is "QPW" 0: a reader would take it for a password section.
  const std::string name = Path("ambiguous.qdb");
  // A body of this size makes the data length equal the value named above; the check expects the
  // written length to be one more, 0x00575052, while the body still reads back whole.
  const std::string body(0x00575051, 'b');
  {
    TQDB store;
    store.SetFileName(name);
    store.AddRecord("big", body);
  }
  std::string bytes = ReadFile(name);
  EXPECT_EQ(bytes.substr(4, 4), qdb_testing::Int32(0x00575052));
  TQDB store;
  store.SetFileName(name);
  EXPECT_EQ(store.ReadText("big"), body);
}

TEST_F(QdbContainerTest, ReadOnlyContainerRefusesChangesAndIsNotWritten) {
  const std::string name = Path("locked.qdb");
  {
    TQDB store;
    store.SetFileName(name);
    store.WriteText("k", "v");
  }
  // 0444 removes all write permission, which the store reports through ReadOnly.
  ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
  // The identity and bytes are kept to show that Close neither replaces nor rewrites the file.
  std::optional<FileIdentity> before = IdentityOf(name);
  std::string bytes = ReadFile(name);

  TQDB store;
  store.SetFileName(name);
  EXPECT_TRUE(store.ReadOnly());
  EXPECT_EQ(store.ReadText("k"), "v");
  try {
    store.WriteText("k2", "v2");
    ADD_FAILURE() << "a read-only store took a record";
  } catch (const EQDBReadOnly& error) {
    EXPECT_EQ(std::string(error.what()), name + " is marked as read-only");
  }
  EXPECT_THROW(store.WriteSettingInt("n", 1), EQDBReadOnly);
  EXPECT_THROW(store.DeleteRecord(), EQDBReadOnly);
  EXPECT_THROW(store.ReplaceRecord("x"), EQDBReadOnly);
  int warnings = 0;
  // With WarnReadOnly set, AddRecord calls it instead of throwing, still adds nothing, and the
  // count stays 1.
  store.WarnReadOnly = [&warnings] { ++warnings; };
  store.AddRecord("k3", "v3");
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(store.RecordCount(), 1);
  store.Close();
  EXPECT_EQ(IdentityOf(name), before);
  EXPECT_EQ(ReadFile(name), bytes);
  EXPECT_THAT(TempFiles(), IsEmpty());
}

TEST_F(QdbContainerTest, WithoutSaveOnCloseChangesAfterTheLastSaveIndexAreLost) {
  const std::string name = Path("nosave.qdb");
  {
    TQDB store;
    store.SetFileName(name);
    store.WriteText("kept", "1");
    store.SaveIndex();
    store.WriteText("lost", "2");
    // The destructor then closes without saving, so the index holds only what SaveIndex wrote:
    // "kept" but not "lost".
    store.SetSaveOnClose(false);
  }
  TQDB store;
  store.SetFileName(name);
  EXPECT_TRUE(store.HasKey("kept"));
  EXPECT_FALSE(store.HasKey("lost"));
  EXPECT_EQ(store.ReadText("kept"), "1");
}

TEST_F(QdbContainerTest, AFailedOpenLeavesTheStoreClosedAndNoWorkingFiles) {
  const std::string name = Path("bad.qdb");
  // "QDX" replaces the "QDB" marker in what is otherwise a new, empty container.
  WriteFile(name, std::string("QDX\0\0\0\0\0QIX\0\5\0\0\0\0\0\0\0\0", 21));
  TQDB store;
  try {
    store.SetFileName(name);
    ADD_FAILURE() << "opened a file without the QDB marker";
  } catch (const EQDBFileError& error) {
    EXPECT_EQ(std::string(error.what()), "The file " + name + " is not a valid QDB file");
  }
  // After the failed open the store is closed, has no name and no working files, so later moves
  // throw EQDBNoFile.
  EXPECT_FALSE(store.IsOpen());
  EXPECT_EQ(store.FileName(), "");
  EXPECT_THAT(TempFiles(), IsEmpty());
  EXPECT_THROW(store.MoveFirst(), EQDBNoFile);
}

TEST_F(QdbContainerTest, FileErrorsNameTheirCause) {
  TQDB store;
  try {
    store.SetFileName(Path("missing/folder/x.qdb"));
    ADD_FAILURE() << "created a container in a missing folder";
  } catch (const EQDBFileError& error) {
    // A missing folder gives the not-found message.
    EXPECT_EQ(std::string(error.what()), "Could not find the file " + Path("missing/folder/x.qdb"));
  }
  EXPECT_EQ(FileErrorText(ENOSPC, "f"), "The drive is full");
  EXPECT_EQ(FileErrorText(EWOULDBLOCK, "f"), "The file f seems to be in use by another program");
  EXPECT_EQ(FileErrorText(EBUSY, "f"), "The file f seems to be in use by another program");
  EXPECT_EQ(FileErrorText(EMFILE, "f"), "No more file handles are available");
  EXPECT_EQ(FileErrorText(ENOMEDIUM, "f"), "The drive you are trying to access is not ready");
  // Codes outside the handled ones fall back to a generic text carrying the number, here 13 for
  // EACCES; code 0 gives an empty text.
  EXPECT_EQ(FileErrorText(EACCES, "f"), "Unidentified problem -  13");
  EXPECT_EQ(FileErrorText(0, "f"), "");
}

TEST_F(QdbContainerTest, OperationsOnAClosedStoreNeedAFile) {
  TQDB store;
  const std::string message = "Illegal operation - no file assigned";
  // Each operation must throw EQDBNoFile with the fixed message; returning normally counts as a
  // failure.
  auto expect_no_file = [&message](const std::function<void()>& operation) {
    try {
      operation();
      ADD_FAILURE() << "ran without a file";
    } catch (const EQDBNoFile& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  };
  expect_no_file([&] { store.AddRecord("k", "v"); });
  expect_no_file([&] { store.SeekKey("k"); });
  expect_no_file([&] { (void)store.HasKey("k"); });
  expect_no_file([&] { store.MoveNext(); });
  expect_no_file([&] { (void)store.ReadSettingInt("k"); });
  expect_no_file([&] { store.SaveIndex(); });
  // RecordCount on a closed store returns 0 instead of throwing.
  EXPECT_EQ(store.RecordCount(), 0);
  store.Close();  // closing a closed store is harmless
}

}  // namespace
}  // namespace tess
