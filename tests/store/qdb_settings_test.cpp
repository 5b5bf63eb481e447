// Settings: typed values over stored bodies, and their own key space.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "container_bytes.h"
#include "store/qdb.h"
#include "store_fixture.h"

namespace tess {
namespace {

using ::testing::ElementsAre;
using testing_support::ReadFile;

// Each test works on a freshly opened settings.qdb in the fixture's directory.
class QdbSettingsTest : public qdb_testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store_.SetFileName(Path("settings.qdb"));
  }
  void TearDown() override {
    // Closing writes the container, which the base TearDown then cleans up.
    store_.Close();
    StoreTest::TearDown();
  }
  TQDB store_;
};

TEST_F(QdbSettingsTest, TypedReadsLookAtTheStoredBodyLength) {
  store_.WriteSettingText("three", "abc");  // 4 bytes with the terminator
  store_.WriteSettingText("two", "ab");
  store_.WriteSettingText("x", "x");
  store_.WriteSettingInt("int", -2);
  store_.WriteSettingBool("yes", true);
  store_.WriteSettingBool("no", false);
  store_.Close();
  store_.SetFileName(Path("settings.qdb"));
  // The body "abc\0" read as a little-endian int32 gives bytes 61 62 63 00, that is 0x00636261.
  EXPECT_EQ(store_.ReadSettingInt("three"), 0x00636261);
  // The three-byte body "ab\0" is shorter than an int, so it reads as 0.
  EXPECT_EQ(store_.ReadSettingInt("two"), 0);
  EXPECT_EQ(store_.ReadSettingInt("int"), -2);
  // The two-byte body of "x" does not read as true.
  EXPECT_FALSE(store_.ReadSettingBool("x"));
  EXPECT_TRUE(store_.ReadSettingBool("yes"));
  EXPECT_FALSE(store_.ReadSettingBool("no"));
  EXPECT_EQ(store_.ReadSettingText("three"), "abc");
  // An int body read as text gives back its four raw bytes.
  EXPECT_EQ(store_.ReadSettingText("int"), std::string("\xfe\xff\xff\xff"));
  EXPECT_EQ(store_.ReadSettingBody("two"), std::string("ab\0", 3));
  EXPECT_THAT(store_.SettingKeys(), ElementsAre("int", "no", "three", "two", "x", "yes"));
  // Settings are not counted as records.
  EXPECT_EQ(store_.RecordCount(), 0);
}

// HasSetting reports absence without throwing, while typed reads of a missing key throw
// EQDBBadKey.
TEST_F(QdbSettingsTest, AMissingSettingIsABadKey) {
  EXPECT_FALSE(store_.HasSetting("nope"));
  try {
    (void)store_.ReadSettingBool("nope");
    ADD_FAILURE() << "read a missing setting";
  } catch (const EQDBBadKey& error) {
    EXPECT_EQ(std::string(error.what()), "The key \"nope\" does not exist");
  }
  EXPECT_THROW((void)store_.ReadSettingText("nope"), EQDBBadKey);
}

// The traced data is as follows. "long text\0" takes offsets 0..9. "short\0" overwrites it in
// place and leaves "ext\0" behind. "S" is the same key case-insensitively, but its 26-byte body no
// longer fits, so it goes to offset 10, making 36 bytes. The single entry keeps the key as first
// written, and flags 1 marks it as a setting.
TEST_F(QdbSettingsTest, RewritingStaysInPlaceUnlessTheBodyGrows) {
  store_.WriteSettingText("s", "long text");
  store_.WriteSettingText("s", "short");
  store_.WriteSettingText("S", "a longer text than before");
  store_.Close();
  auto parts = qdb_testing::SplitContainer(ReadFile(Path("settings.qdb")));
  EXPECT_EQ(parts.data, std::string("short\0ext\0a longer text than before\0", 36));
  auto entries = qdb_testing::ParseEntries(parts.index);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].key, "s");
  EXPECT_EQ(entries[0].offset, 10);
  EXPECT_EQ(entries[0].flags, 1);
}

}  // namespace
}  // namespace tess
