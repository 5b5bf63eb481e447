/*
 * Checks the sent store, a TQDB container whose records are keyed by address and hold each send as
 * a ">" entry, with the entries joined by ";", plus a "Version" setting and a "Projects" setting
 * that counts sends per release. The fixture points a store at a file two folders deep in a
 * scratch folder and gives it a fixed clock, so the stamp in every record is known in advance.
 * LoadSentStore opens the container or creates it, RecordSent and IsAlreadySent work on the open
 * store, and SaveSentStore writes the store and closes it. A container of another layout is moved
 * aside under a numbered name, and two stores saving the same file add up rather than overwrite
 * each other.
 */
#include "session/sent_store.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "store/qdb.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

// Wednesday 5 March 2003, 08:07:02; the tests run under LC_ALL=C.UTF-8.
LocalDateTime FixedTime() {
  LocalDateTime t;
  // The weekday is set by hand, since nothing here derives it from the date.
  t.year = 2003, t.month = 3, t.day = 5, t.hour = 8, t.minute = 7, t.second = 2, t.weekday = 3;
  return t;
}
// The text the fixed clock gives in the C locale. Every record written in these tests carries it
// after "=".
constexpr char kStamp[] = "03/05/03 08:07:02";

class SentStoreTest : public ::testing::Test {
 protected:
  // The clock is set before any load and the folders are created up front, so tests can write a
  // container with TQDB before the store opens it.
  SentStoreTest() : file_(scratch_.File("TAZU Software/Tessaline/Tessaline.edb")) {
    store_.SetClock(FixedTime);
    CreateFolders(FolderOf(file_));
  }

  // Writes a container straight through TQDB, as an earlier session or program would have.
  void MakeContainer(const std::string& version, const std::string& key, const std::string& body,
                     const std::string& path = "") {
    // An empty version writes no Version setting, which is how a container of another layout is
    // made. An empty key writes no record. An empty path means the fixture's file.
    TQDB db;
    db.SetFileName(path.empty() ? file_ : path);
    if (!version.empty()) db.WriteSettingText("Version", version);
    if (!key.empty()) db.WriteText(key, body);
    db.Close();
  }

  ScratchFolder scratch_;
  std::string file_;
  SentStore store_;
};

TEST_F(SentStoreTest, ChecksFollowTheMode) {
  // Split on ";", this gives ">abc-2-1=d", an empty entry, ">spring-12=d", ">spring-7" with no
  // "=", and "=>spring-5".
  MakeContainer("0", "a@x.org", ">abc-2-1=d;;>spring-12=d;>spring-7;=>spring-5");
  ASSERT_TRUE(store_.LoadSentStore(file_).opened);
  struct Case {
    const char* address;
    int mode;
    const char* id;
    int release;
    bool skipped;
  };
  // In same-project mode, an entry matches when it begins with ">" then the id then "-". So "ab"
  // misses ">abc-2-1", while "abc-2" finds it. In same-release mode, the text between ">" and "="
  // must equal the release key, for example "spring-12".
  const Case cases[] = {
      // Any release of the project: abc-2-1 begins with ">abc-".
      {"a@x.org", kSentStoreSameProject, "abc", 5, true},
      {"a@x.org", kSentStoreSameProject, "spring", 99, true},
      {"a@x.org", kSentStoreSameProject, "ab", 2, false},
      {"a@x.org", kSentStoreSameProject, "abc-2", 7, true},
      // The whole name must match: release 12 is not release 1.
      {"a@x.org", kSentStoreSameRelease, "spring", 12, true},
      {"a@x.org", kSentStoreSameRelease, "spring", 1, false},
      {"a@x.org", kSentStoreSameRelease, "abc-2", 1, true},
      // A send without "=" has an empty name; one starting with "=" too.
      {"a@x.org", kSentStoreSameRelease, "spring", 7, false},
      {"a@x.org", kSentStoreSameRelease, "spring", 5, false},
      // Store keys ignore case and the address is trimmed; names compare byte for byte.
      {"  A@X.ORG\t", kSentStoreSameRelease, "spring", 12, true},
      {"a@x.org", kSentStoreSameRelease, "Spring", 12, false},
      {"a@x.org", kSentStoreRecordOnly, "spring", 12, false},
      {"a@x.org", kSentStoreUnused, "spring", 12, false},
      {"b@x.org", kSentStoreSameProject, "spring", 12, false},
      {"", kSentStoreSameProject, "spring", 12, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store_.IsAlreadySent(c.address, c.mode, c.id, c.release), c.skipped)
        << c.address << " mode " << c.mode << " " << c.id << "-" << c.release;
  }
  store_.SaveSentStore();
  // A save closes the store, so a check that was true before now answers false.
  EXPECT_FALSE(store_.IsAlreadySent("a@x.org", kSentStoreSameProject, "abc", 5));
}

TEST_F(SentStoreTest, RecordsRoundTripThroughTheContainer) {
  // The store's folders are made when missing.
  file_ = scratch_.File("new/folder/Tessaline.edb");
  // The two folders under the scratch folder do not exist yet.
  SentStoreLoadResult loaded = store_.LoadSentStore(file_);
  ASSERT_TRUE(loaded.opened) << loaded.error;
  EXPECT_EQ(loaded.set_aside_as, "");
  EXPECT_FALSE(store_.Dirty());
  EXPECT_FALSE(store_.RecordSent("a@x.org", "", 3));  // no identifier, no record
  EXPECT_FALSE(store_.Dirty());
  // Spaces around the address are dropped and case is ignored. This call and the next one
  // therefore land in the same record, as two sends.
  EXPECT_TRUE(store_.RecordSent(" a@x.org ", "spring", 3));
  EXPECT_TRUE(store_.Dirty());
  EXPECT_TRUE(store_.RecordSent("A@X.org", "spring", 3));  // twice in one release: two sends
  EXPECT_TRUE(store_.RecordSent("b@x.org", "spring", 4));
  EXPECT_TRUE(store_.IsAlreadySent("a@x.org", kSentStoreSameRelease, "spring", 3));
  EXPECT_FALSE(store_.IsAlreadySent("b@x.org", kSentStoreSameRelease, "spring", 3));
  // Counts are kept per release key in the order each key was first seen: spring-3 has two sends
  // and spring-4 has one.
  EXPECT_EQ(store_.ProjectsText(), "spring-3=2\r\nspring-4=1\r\n");
  // An empty string is what a good save returns. The save also closes the store and clears the
  // dirty flag.
  EXPECT_EQ(store_.SaveSentStore(), "");
  EXPECT_FALSE(store_.IsOpen());
  EXPECT_FALSE(store_.Dirty());
  EXPECT_FALSE(store_.RecordSent("a@x.org", "spring", 3));  // closed

  {
    TQDB db;
    db.SetFileName(file_);
    EXPECT_EQ(db.ReadSettingText("Version"), "0");
    EXPECT_EQ(db.ReadSettingText("Projects"), "spring-3=2\r\nspring-4=1\r\n");
    // One record per address. The two sends to a are joined by ";" in the order they were
    // recorded.
    EXPECT_EQ(db.RecordCount(), 2);
    const std::string stamp = kStamp;
    EXPECT_EQ(db.ReadText("a@x.org"), ">spring-3=" + stamp + ";>spring-3=" + stamp);
    EXPECT_EQ(db.ReadText("b@x.org"), ">spring-4=" + stamp);
  }

  // The next session counts on from the stored lines.
  ASSERT_TRUE(store_.LoadSentStore(file_).opened);
  // Same-project mode finds b's spring-4 send for any release of spring, here 9.
  EXPECT_TRUE(store_.IsAlreadySent("b@x.org", kSentStoreSameProject, "spring", 9));
  store_.RecordSent("c@x.org", "spring", 4);
  store_.RecordSent("c@x.org", "autumn", 1);
  // Counts go on from the stored lines: spring-4 goes from 1 to 2, and autumn-1 is appended as a
  // new line.
  EXPECT_EQ(store_.ProjectsText(), "spring-3=2\r\nspring-4=2\r\nautumn-1=1\r\n");
  EXPECT_EQ(store_.SaveSentStore(), "");
  TQDB db;
  db.SetFileName(file_);
  EXPECT_EQ(db.ReadSettingText("Projects"), "spring-3=2\r\nspring-4=2\r\nautumn-1=1\r\n");
}

TEST_F(SentStoreTest, ProjectsLinesOfAnyShapeAreKept) {
  {
    TQDB db;
    db.SetFileName(file_);
    db.WriteSettingText("Version", "0");
    // The text mixes a line without "=", a count that is not a number, an empty line, a bare LF
    // between two old-1 lines, and a line with nothing after "=". In the expected result the empty
    // line is gone, the bare LF counts as a line break, and every line ends in CR LF.
    db.WriteSettingText("Projects", "loose\r\nspring-3=many\r\n\r\nold-1=41\nold-1=7\r\nx=");
    db.Close();
  }
  ASSERT_TRUE(store_.LoadSentStore(file_).opened);
  store_.RecordSent("a@x.org", "spring", 3);
  store_.RecordSent("b@x.org", "old", 1);
  // A count that is not a number starts again; the first of two equal lines is the one counted.
  EXPECT_EQ(store_.ProjectsText(), "loose\r\nspring-3=1\r\nold-1=42\r\nold-1=7\r\nx=\r\n");
}

TEST_F(SentStoreTest, StoreOfAnotherLayoutIsSetAsideUnderTheFirstFreeNumber) {
  const std::string folder = scratch_.File("TAZU Software/Tessaline/");
  // A container with no Version setting is of another layout. "Tessaline-0.edb" is already taken,
  // so the old file must move to the next free number.
  MakeContainer("", "old@x.org", "kept");
  WriteFile(folder + "Tessaline-0.edb", "taken");
  SentStoreLoadResult loaded = store_.LoadSentStore(file_);
  ASSERT_TRUE(loaded.opened) << loaded.error;
  EXPECT_EQ(loaded.set_aside_as, folder + "Tessaline-1.edb");
  EXPECT_EQ(ReadFile(folder + "Tessaline-0.edb"), "taken");
  // The store starts empty: none of the set-aside records are seen.
  EXPECT_FALSE(store_.IsAlreadySent("old@x.org", kSentStoreSameProject, "", 0));
  store_.RecordSent("new@x.org", "p", 1);
  store_.SaveSentStore();

  TQDB aside;
  aside.SetFileName(folder + "Tessaline-1.edb");
  EXPECT_EQ(aside.ReadText("old@x.org"), "kept");
  aside.Close();
  TQDB fresh;
  fresh.SetFileName(file_);
  EXPECT_EQ(fresh.ReadSettingText("Version"), "0");
  EXPECT_EQ(fresh.RecordCount(), 1);
  EXPECT_TRUE(fresh.HasKey("new@x.org"));
  fresh.Close();

  // A newer layout is set aside the same way.
  MakeContainer("1", "", "");
  // Version "1" is another layout too. Numbers 0 and 1 are taken, so this container goes to 2.
  loaded = store_.LoadSentStore(file_);
  EXPECT_EQ(loaded.set_aside_as, folder + "Tessaline-2.edb");
  EXPECT_TRUE(loaded.opened);
}

TEST_F(SentStoreTest, FileThatIsNoStoreLeavesTheSessionWithout) {
  const std::string folder = scratch_.File("TAZU Software/Tessaline/");
  // 5000 bytes of 0xFF that TQDB cannot open as a container.
  const std::string garbage(5000, '\xff');
  WriteFile(file_, garbage);
  SentStoreLoadResult loaded = store_.LoadSentStore(file_);
  EXPECT_FALSE(loaded.opened);
  EXPECT_NE(loaded.error, "");
  EXPECT_FALSE(store_.RecordSent("a@x.org", "p", 1));
  EXPECT_FALSE(store_.IsAlreadySent("a@x.org", kSentStoreSameProject, "p", 1));
  // With no store open, records are refused, checks answer false, and a save does nothing. The
  // file is left byte for byte as it was and is not set aside.
  EXPECT_EQ(store_.SaveSentStore(), "");
  EXPECT_EQ(ReadFile(file_), garbage);
  EXPECT_FALSE(FileExists(folder + "Tessaline-0.edb"));
}

TEST_F(SentStoreTest, TwoSessionsAtOnceBothKeepTheirRecords) {
  MakeContainer("0", "old@x.org", ">autumn-1=" + std::string(kStamp));
  SentStore other;
  other.SetClock(FixedTime);
  ASSERT_TRUE(store_.LoadSentStore(file_).opened);
  // Both stores load the file before either one saves.
  ASSERT_TRUE(other.LoadSentStore(file_).opened);
  store_.RecordSent("a@x.org", "spring", 1);
  store_.RecordSent("shared@x.org", "spring", 1);
  other.RecordSent("b@x.org", "autumn", 1);
  other.RecordSent("shared@x.org", "autumn", 1);
  other.RecordSent("old@x.org", "autumn", 1);
  EXPECT_EQ(store_.SaveSentStore(), "");
  // The second save finds the file changed since its load: it adds, it does not replace.
  EXPECT_EQ(other.SaveSentStore(), "");
  // The second save merges into the same file and makes no numbered copy beside it.
  EXPECT_FALSE(FileExists(FolderOf(file_) + "1.Tessaline.edb"));

  ASSERT_TRUE(store_.LoadSentStore(file_).opened);
  for (const char* address : {"a@x.org", "shared@x.org"}) {
    EXPECT_TRUE(store_.IsAlreadySent(address, kSentStoreSameProject, "spring", 1)) << address;
  }
  for (const char* address : {"b@x.org", "shared@x.org", "old@x.org"}) {
    EXPECT_TRUE(store_.IsAlreadySent(address, kSentStoreSameRelease, "autumn", 1)) << address;
  }
  // Every count is what its own session added to what the file held.
  EXPECT_EQ(store_.ProjectsText(), "spring-1=2\r\nautumn-1=3\r\n");
  // Saving here rewrites the merged store, so the raw record can be checked through a read-only
  // TQDB.
  store_.SaveSentStore();
  TQDB db;
  db.SetReadOnly(true);
  db.SetFileName(file_);
  ASSERT_TRUE(db.SeekKey("old@x.org"));
  // The send that was already in the file comes first, then the second store's send to the same
  // address.
  EXPECT_EQ(db.ReadRecordText(),
            ">autumn-1=" + std::string(kStamp) + ";>autumn-1=" + std::string(kStamp));
}

TEST(SentStoreModeTest, ListIndexPlusOneWhenTheStoreIsUsed) {
  // With the store unused, the list index does not matter. Otherwise indexes 0, 1 and 2 give same
  // project, same release and record only.
  EXPECT_EQ(SentStoreMode(false, 2), kSentStoreUnused);
  EXPECT_EQ(SentStoreMode(true, 0), kSentStoreSameProject);
  EXPECT_EQ(SentStoreMode(true, 1), kSentStoreSameRelease);
  EXPECT_EQ(SentStoreMode(true, 2), kSentStoreRecordOnly);
  // A release key is the id, a "-", then the release number.
  EXPECT_EQ(ReleaseKey("spring", 3), "spring-3");
}

}  // namespace
}  // namespace tess
