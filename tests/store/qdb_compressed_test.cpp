// Compressed bodies in a store: written with Compression on, read whatever the setting.
#include <gtest/gtest.h>

#include "container_bytes.h"
#include "store/qdb.h"
#include "store_fixture.h"

namespace tess {
namespace {

using qdb_testing::ContainerBytes;
using qdb_testing::IndexBytes;
using qdb_testing::ParseEntries;
using qdb_testing::SplitContainer;
using testing_support::ReadFile;
using testing_support::WriteFile;

class QdbCompressedTest : public qdb_testing::StoreTest {};

// Seven repeating lines make the text very compressible, which the data-size check below relies
// on.
std::string Letter(size_t size) {
  std::string text;
  for (int line = 0; text.size() < size; ++line) {
    text += "Dear customer " + std::to_string(line % 7) + ", our June mailing is here.\r\n";
  }
  text.resize(size);
  return text;
}

TEST_F(QdbCompressedTest, CompressedBodiesRoundTripAndAreFlagged) {
  const std::string name = Path("packed.qdb");
  const std::string big = Letter(100000);
  {
    TQDB store;
    store.SetFileName(name);
    // Compression is on before any record is added, so every record body written here is stored
    // compressed.
    store.SetCompression(true);
    store.AddRecord("letter", big);
    store.AddRecord("tiny", "x");
    store.AddRecord("empty", "");
    store.WriteSettingText("setting", Letter(200));  // settings are never compressed
    store.SeekKey("tiny");
    store.ReplaceRecord(Letter(5000));
    // RecordSize reports the plain length, not the compressed size.
    EXPECT_EQ(store.RecordSize(), 5000);
  }
  auto parts = SplitContainer(ReadFile(name));
  EXPECT_LT(parts.data.size(), big.size() / 4);
  for (const auto& entry : ParseEntries(parts.index)) {
    // Flag 1 marks the setting and flag 2 every compressed record, including the replaced one and
    // the empty one.
    EXPECT_EQ(entry.flags, entry.key == "setting" ? 1 : 2) << entry.key;
  }
  // Reopening without SetCompression still expands flagged bodies.
  TQDB store;
  store.SetFileName(name);
  EXPECT_EQ(store.ReadText("letter"), big);
  EXPECT_EQ(store.RecordSize(), 100000);
  EXPECT_EQ(store.ReadText("tiny"), Letter(5000));
  EXPECT_EQ(store.ReadText("empty"), "");
  EXPECT_EQ(store.ReadSettingText("setting"), Letter(200));
  // Without compression a replaced body is stored plain again.
  store.SeekKey("letter");
  store.ReplaceRecord("plain");
  store.Close();
  for (const auto& entry : ParseEntries(SplitContainer(ReadFile(name)).index)) {
    if (entry.key == "letter") {
      EXPECT_EQ(entry.flags, 0);
    }
  }
}

TEST_F(QdbCompressedTest, HandBuiltCompressedBodyIsExpandedOnRead) {
  // One compressed block: literals "ab", a copy of 5 bytes from 2 back ("ababa"), a run of 20
  // '!', and one stored block "end".
  std::string block = std::string("\x40\x30\x00", 3) + "ab" + std::string("\x00\x22", 2) +
                      std::string("\x00\x00\x04!", 4);
  // The first block's length is its 11 bytes, low byte then a zero high byte; the second block is
  // stored, length 4: type 128 plus "end".
  std::string body = std::string(1, static_cast<char>(block.size())) + '\0' + block +
                     std::string("\x04\x00\x80", 3) + "end";
  // Flag 2 with the size of both blocks tells the reader to expand the body.
  std::string index = IndexBytes({{"k", 0, static_cast<int32_t>(body.size()), 2}});
  const std::string name = Path("hand.qdb");
  WriteFile(name, ContainerBytes(body, index));
  TQDB store;
  store.SetFileName(name);
  store.MoveFirst();
  EXPECT_EQ(store.ReadRecord(), "ab" + std::string("ababa") + std::string(20, '!') + "end");
  // 30 = 2 literals + 5 copied + 20 run + 3 stored bytes, the expanded size.
  EXPECT_EQ(store.RecordSize(), 30);
}

}  // namespace
}  // namespace tess
