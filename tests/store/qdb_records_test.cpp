// Records: keys, positions, searching, the case-sensitivity switch and the warning hooks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "container_bytes.h"
#include "store/qdb.h"
#include "store_fixture.h"

namespace tess {
namespace {

using qdb_testing::ContainerBytes;
using qdb_testing::IndexBytes;
using ::testing::ElementsAre;
using testing_support::WriteFile;

class QdbRecordsTest : public qdb_testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store_.SetFileName(Path("records.qdb"));
  }
  void TearDown() override {
    store_.Close();
    StoreTest::TearDown();
  }

  void Reopen() {
    store_.Close();
    store_.SetFileName(Path("records.qdb"));
  }

  std::vector<std::string> AllKeys() {
    std::vector<std::string> keys;
    for (int i = 0; i < store_.RecordCount(); ++i) {
      store_.MoveTo(i);
      keys.push_back(store_.ItemKey());
    }
    return keys;
  }

  TQDB store_;
};

TEST_F(QdbRecordsTest, KeysDifferingOnlyInCaseAreOneKey) {
  store_.AddRecord("a@x", "first");
  try {
    store_.AddRecord("A@x", "second");
    ADD_FAILURE() << "took a duplicate key";
  } catch (const EQDBIndexError& error) {
    EXPECT_EQ(std::string(error.what()), "Duplicate keys are not allowed");
  }
  EXPECT_EQ(store_.RecordCount(), 1);
  EXPECT_TRUE(store_.HasKey("A@X"));
  ASSERT_TRUE(store_.SeekKey("A@X"));
  EXPECT_EQ(store_.ItemKey(), "a@x");
  EXPECT_EQ(store_.ReadRecord(), "first");
  // Settings are a key space of their own.
  store_.WriteSettingText("a@x", "setting");
  EXPECT_EQ(store_.ReadText("a@x"), "first");
  EXPECT_EQ(store_.ReadSettingText("A@X"), "setting");
}

TEST_F(QdbRecordsTest, LongKeysAreStoredAndFoundUnderTheir255FirstBytes) {
  const std::string key(300, 'k');
  store_.AddRecord(key, "body");
  EXPECT_EQ(store_.ItemKey(), std::string(255, 'k'));
  Reopen();
  EXPECT_TRUE(store_.HasKey(std::string(255, 'k')));
  ASSERT_TRUE(store_.SeekKey(key));
  EXPECT_EQ(store_.ReadRecord(), "body");
  EXPECT_FALSE(store_.HasKey(std::string(254, 'k')));
  EXPECT_THROW(store_.AddRecord(std::string(256, 'k'), "x"), EQDBIndexError);
  // A UTF-8 key keeps whole characters: 127 two-byte characters fit in 255 bytes, not 128.
  std::string accents;
  for (int i = 0; i < 150; ++i) accents += "\xC3\xA9";
  store_.AddRecord(accents, "e");
  EXPECT_EQ(store_.ItemKey().size(), 254u);
}

TEST_F(QdbRecordsTest, RecordsGetReplacedReadAndSizedAcrossReopening) {
  store_.WriteText("k", "short");
  store_.WriteText("k", "a longer body");
  store_.WriteText("other", std::string("bin\0ary", 7));
  EXPECT_EQ(store_.RecordCount(), 2);
  Reopen();
  EXPECT_EQ(store_.ReadText("k"), "a longer body");
  EXPECT_EQ(store_.RecordSize(), 13);
  EXPECT_EQ(store_.ReadText("other"), std::string("bin\0ary", 7));
  EXPECT_EQ(store_.ReadText("absent"), "");
  store_.SeekKey("k");
  store_.ReplaceRecord("");
  EXPECT_EQ(store_.RecordSize(), 0);
  EXPECT_EQ(store_.ReadRecord(), "");
}

TEST_F(QdbRecordsTest, DeletingMovesToThePreviousRecordOrLeavesAnEmptyKeyAtTheStart) {
  store_.AddRecord("a", "A");
  store_.AddRecord("b", "B");
  store_.AddRecord("c", "C");
  store_.MoveFirst();
  store_.DeleteRecord();
  EXPECT_EQ(store_.ItemIndex(), 0);
  EXPECT_EQ(store_.ItemKey(), "");
  EXPECT_EQ(store_.ReadRecord(), "B");  // position 0 is now the former second record
  store_.MoveLast();
  store_.DeleteRecord();
  EXPECT_EQ(store_.ItemIndex(), 0);
  EXPECT_EQ(store_.ItemKey(), "b");
  store_.DeleteRecord();
  EXPECT_EQ(store_.RecordCount(), 0);
  Reopen();
  EXPECT_EQ(store_.RecordCount(), 0);
}

TEST_F(QdbRecordsTest, MovingSetsEndAndBeginningFlagsAndChecksBounds) {
  for (const char* key : {"c", "a", "b"}) store_.AddRecord(key, key);
  store_.MoveFirst();
  EXPECT_EQ(store_.ItemKey(), "a");
  std::vector<std::string> walked;
  while (!store_.Eof()) {
    walked.push_back(store_.ReadRecord());
    store_.MoveNext();
  }
  EXPECT_THAT(walked, ElementsAre("a", "b", "c"));
  EXPECT_EQ(store_.ItemIndex(), 2);  // stays on the last record
  store_.MovePrior();
  EXPECT_FALSE(store_.Eof());
  EXPECT_EQ(store_.ItemKey(), "b");
  store_.MovePrior();
  store_.MovePrior();
  EXPECT_TRUE(store_.Bof());
  EXPECT_EQ(store_.ItemIndex(), 0);
  for (int index : {-1, 3}) {
    try {
      store_.MoveTo(index);
      ADD_FAILURE() << index;
    } catch (const EQDBOutOfBounds& error) {
      EXPECT_EQ(std::string(error.what()), "The list index is out of bounds");
    }
  }
  EXPECT_EQ(store_.ItemIndex(), 0);
}

TEST_F(QdbRecordsTest, AnEmptyStoreReportsNoDataOrCallsItsHook) {
  const std::string message = "File " + Path("records.qdb") + " is empty";
  for (auto operation : std::vector<std::function<void()>>{
           [&] { store_.MoveFirst(); }, [&] { store_.MoveLast(); }, [&] { store_.ReadRecord(); },
           [&] { store_.ReplaceRecord("x"); }, [&] { store_.DeleteRecord(); }}) {
    try {
      operation();
      ADD_FAILURE() << "no error on an empty store";
    } catch (const EQDBNoData& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
  int no_data = 0;
  int out_of_bounds = 0;
  store_.WarnNoData = [&no_data] { ++no_data; };
  store_.WarnOutOfBounds = [&out_of_bounds] { ++out_of_bounds; };
  store_.MoveFirst();
  EXPECT_EQ(store_.ReadRecord(), "");
  store_.ReplaceRecord("x");
  EXPECT_EQ(no_data, 3);
  EXPECT_EQ(store_.RecordCount(), 0);
  store_.AddRecord("k", "v");
  store_.MoveTo(5);
  EXPECT_EQ(out_of_bounds, 1);
  EXPECT_EQ(store_.ItemIndex(), 0);
}

TEST_F(QdbRecordsTest, SearchFromStartsAtTheCurrentRecordAndDoesNotWrap) {
  for (const char* key : {"ab-0", "ab-1", "xx-2", "zab-3", "Tab-4"}) store_.AddRecord(key, key);
  // Order: ab-0, ab-1, Tab-4, xx-2, zab-3.
  store_.MoveTo(2);
  EXPECT_TRUE(store_.SearchFrom("<ab>"));  // the current record itself matches
  EXPECT_EQ(store_.ItemIndex(), 2);
  store_.MoveTo(3);
  EXPECT_TRUE(store_.SearchFrom("<AB>"));
  EXPECT_EQ(store_.ItemKey(), "zab-3");
  EXPECT_FALSE(store_.SearchFrom("ab>"));  // ab-0 and ab-1 lie before: no wrap-around
  EXPECT_EQ(store_.ItemIndex(), 4);
  store_.MoveFirst();
  EXPECT_TRUE(store_.SearchFrom("<-4"));
  EXPECT_EQ(store_.ItemKey(), "Tab-4");
  EXPECT_TRUE(store_.SearchFrom(""));
  EXPECT_EQ(store_.ItemKey(), "Tab-4");
}

TEST_F(QdbRecordsTest, CaseSensitivityIsKeptInTheStoreAndSwitchingBackDropsCaseTwins) {
  store_.SetCaseSensitive(true);
  store_.AddRecord("a@x", "lower");
  store_.AddRecord("A@x", "upper");
  store_.AddRecord("b@x", "b");
  EXPECT_FALSE(store_.HasKey("A@X"));
  EXPECT_TRUE(store_.ReadSettingBool("QDBCaseSensitive"));
  Reopen();
  EXPECT_TRUE(store_.CaseSensitive());
  EXPECT_THAT(AllKeys(), ElementsAre("A@x", "a@x", "b@x"));
  store_.SeekKey("b@x");
  store_.SetCaseSensitive(false);
  EXPECT_THAT(AllKeys(), ElementsAre("A@x", "b@x"));
  EXPECT_FALSE(store_.ReadSettingBool("QDBCaseSensitive"));
  Reopen();
  EXPECT_FALSE(store_.CaseSensitive());
  EXPECT_EQ(store_.ReadText("a@X"), "upper");
}

TEST_F(QdbRecordsTest, ALoadedListOutOfOrderIsSortedAndKeepsTheFirstOfDuplicates) {
  store_.Close();
  // Records listed ascending (the reader expects descending) with a case twin: after the
  // reversal the list reads C, b, B, a; sorted stably it is a, b, B, C and B goes.
  std::string index = IndexBytes({{"a", 0, 1, 0}, {"B", 1, 1, 0}, {"b", 2, 1, 0}, {"C", 3, 1, 0}});
  WriteFile(Path("records.qdb"), ContainerBytes("1234", index));
  store_.SetFileName(Path("records.qdb"));
  EXPECT_THAT(AllKeys(), ElementsAre("a", "b", "C"));
  EXPECT_EQ(store_.ReadText("B"), "3");
  store_.AddRecord("bb", "x");
  EXPECT_THAT(AllKeys(), ElementsAre("a", "b", "bb", "C"));
}

TEST_F(QdbRecordsTest, TheCaseSensitivitySettingCountsWhereverTheIndexListsIt) {
  store_.Close();
  // Records listed descending in byte order; "QDBCaseSensitive" (true) first as writers put it,
  // or after the records.
  const qdb_testing::RawEntry setting{"QDBCaseSensitive", 0, 1, 1};
  const std::vector<qdb_testing::RawEntry> records = {
      {"b", 1, 1, 0}, {"a", 2, 1, 0}, {"B", 3, 1, 0}};
  for (bool setting_first : {true, false}) {
    std::vector<qdb_testing::RawEntry> entries = records;
    entries.insert(setting_first ? entries.begin() : entries.end(), setting);
    WriteFile(Path("records.qdb"), ContainerBytes("\1baB", IndexBytes(entries)));
    store_.SetFileName(Path("records.qdb"));
    EXPECT_TRUE(store_.CaseSensitive()) << setting_first;
    EXPECT_THAT(AllKeys(), ElementsAre("B", "a", "b")) << setting_first;
    EXPECT_EQ(store_.ReadText("B"), "B");
    store_.SetReadOnly(true);  // leave the hand-built file as it is for the next round
    store_.Close();
    store_.SetReadOnly(false);
  }
  store_.SetFileName(Path("records.qdb"));
}

// The cache shows through bodies changed in the working data file behind the store's back: a
// cached body comes back as it was written, an uncached one as the file now holds it.
TEST_F(QdbRecordsTest, TheReadCacheKeepsRecentBodiesUpToItsSize) {
  store_.SetCacheSize(16);
  store_.AddRecord("a", "AAAA");
  store_.AddRecord("b", "BBBB");
  store_.AddRecord("big", std::string(16, 'L'));  // as large as the cache: never cached
  auto scribble_over_data_file = [this] {
    store_.SaveIndex();  // writes out what the store still buffers
    for (const std::string& name : TempFiles()) {
      if (name.rfind("QDB", 0) != 0) continue;
      std::string path = temp_ + name;
      WriteFile(path, std::string(testing_support::ReadFile(path).size(), 'x'));
    }
  };
  scribble_over_data_file();
  EXPECT_EQ(store_.ReadText("big"), std::string(16, 'x'));
  EXPECT_EQ(store_.ReadText("a"), "AAAA");  // a is now the most recently used, b the least
  store_.AddRecord("c", "CCCCCCCCC");       // 9 more bytes: b must make room
  scribble_over_data_file();
  EXPECT_EQ(store_.ReadText("a"), "AAAA");
  EXPECT_EQ(store_.ReadText("b"), "xxxx");
  // Replacing drops the old body, deleting too.
  store_.SeekKey("a");
  store_.ReplaceRecord("new");
  EXPECT_EQ(store_.ReadRecord(), "new");
  store_.DeleteRecord();
  EXPECT_EQ(store_.ReadText("a"), "");
}

}  // namespace
}  // namespace tess
