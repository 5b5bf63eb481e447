// Damaged containers: every one must be refused with an EQDBError (or open as a valid store),
// and a refused one leaves no working files behind.
#include <gtest/gtest.h>

#include "container_bytes.h"
#include "store/qdb.h"
#include "store_fixture.h"

namespace tess {
namespace {

using qdb_testing::ContainerBytes;
using qdb_testing::IndexBytes;
using qdb_testing::Int32;
using testing_support::WriteFile;

// Adds nothing to StoreTest; the tests use its Path and TempFiles helpers.
class QdbCorruptTest : public qdb_testing::StoreTest {};

// Names which of the two exception types a case expects. The loop checks that the exception caught
// matches it, because both types carry the same message.
enum class Refusal { kFileError, kIndexError };

// One damaged case. The fault label goes into every failure message, bytes is the whole file
// written to disk, and refusal is the exception type that opening must raise.
struct Damaged {
  const char* fault;
  std::string bytes;
  Refusal refusal;
};

// Keeps exactly size bytes, so embedded zero bytes such as the marker's terminator survive;
// building from a plain const char* would stop at the first zero.
std::string Bytes(const char* text, size_t size) { return std::string(text, size); }

TEST_F(QdbCorruptTest, DamagedContainersAreRefusedAtOpen) {
  // A valid one-entry index whose entry is key "k" at offset 0, size 3 and flags 0, covering the
  // whole three-byte data section "abc".
  const std::string good_index = IndexBytes({{"k", 0, 3, 0}});
  const std::string good = ContainerBytes("abc", good_index);
  // The offsets come from the good container. The marker sits at 0..3, the data length at 4..7,
  // "abc" at 8..10, the index marker at 11..14 and the index length from 15. So substr(0, 10) cuts
  // inside the data, substr(0, 11) stops right after it, and replace(11, 3, ...) spoils the index
  // marker.
  const Damaged cases[] = {
      {"empty file", "", Refusal::kFileError},
      {"marker only", Bytes("QDB\0", 4), Refusal::kFileError},
      {"wrong marker", "QDX" + good.substr(3), Refusal::kFileError},
      {"marker without its zero", "QDBB" + good.substr(4), Refusal::kFileError},
      {"negative data length", Bytes("QDB\0", 4) + Int32(-1) + good.substr(8), Refusal::kFileError},
      {"data length past the end", Bytes("QDB\0", 4) + Int32(1 << 30) + good.substr(8),
       Refusal::kFileError},
      {"truncated in the data", good.substr(0, 10), Refusal::kFileError},
      {"no index marker", good.substr(0, 11), Refusal::kFileError},
      {"wrong index marker", ContainerBytes("abc", good_index).replace(11, 3, "QIY"),
       Refusal::kFileError},
      {"index length past the end", good.substr(0, 15) + Int32(1000) + good_index,
       Refusal::kFileError},
      {"negative index length", good.substr(0, 15) + Int32(-5) + good_index, Refusal::kFileError},
      {"truncated in the index", good.substr(0, good.size() - 1), Refusal::kFileError},
      {"password section cut short", Bytes("QDB\0QPW\0", 8) + std::string(10, 'p'),
       Refusal::kFileError},
      {"empty index section", ContainerBytes("abc", ""), Refusal::kIndexError},
      {"index shorter than its count", ContainerBytes("abc", "\1\0"), Refusal::kIndexError},
      {"negative entry count", ContainerBytes("abc", Int32(-1)), Refusal::kIndexError},
      {"more entries counted than present", ContainerBytes("abc", IndexBytes({{"k", 0, 3, 0}}, 2)),
       Refusal::kIndexError},
      {"huge entry count", ContainerBytes("abc", Int32(0x7FFFFFFF) + good_index.substr(4)),
       Refusal::kIndexError},
      {"key without its zero byte", ContainerBytes("abc", Int32(1) + "key"), Refusal::kIndexError},
      {"key longer than 255 bytes",
       ContainerBytes("abc", IndexBytes({{std::string(256, 'k'), 0, 3, 0}})), Refusal::kIndexError},
      {"entry cut short", ContainerBytes("abc", good_index.substr(0, good_index.size() - 1)),
       Refusal::kIndexError},
      {"negative offset", ContainerBytes("abc", IndexBytes({{"k", -1, 3, 0}})),
       Refusal::kIndexError},
      {"negative size", ContainerBytes("abc", IndexBytes({{"k", 0, -3, 0}})), Refusal::kIndexError},
      {"body past the data section", ContainerBytes("abc", IndexBytes({{"k", 1, 3, 0}})),
       Refusal::kIndexError},
      {"huge offset", ContainerBytes("abc", IndexBytes({{"k", 0x7FFFFFFF, 1, 0}})),
       Refusal::kIndexError},
      {"setting past the data section", ContainerBytes("abc", IndexBytes({{"s", 2, 2, 1}})),
       Refusal::kIndexError},
  };
  // Every case overwrites the same file, so each one starts from its own bytes only.
  const std::string name = Path("damaged.qdb");
  for (const Damaged& c : cases) {
    WriteFile(name, c.bytes);
    TQDB store;
    // SetFileName opens the container and must throw here; getting past it means the damaged bytes
    // were accepted.
    try {
      store.SetFileName(name);
      ADD_FAILURE() << c.fault << ": opened";
    } catch (const EQDBFileError& error) {
      // Only the exception type tells a section-level refusal from an index-level one, since the
      // text is identical.
      EXPECT_EQ(c.refusal, Refusal::kFileError) << c.fault;
      EXPECT_EQ(std::string(error.what()), "The file " + name + " is not a valid QDB file")
          << c.fault;
    } catch (const EQDBIndexError& error) {
      EXPECT_EQ(c.refusal, Refusal::kIndexError) << c.fault;
      EXPECT_EQ(std::string(error.what()), "The file " + name + " is not a valid QDB file")
          << c.fault;
    }
    // A refused open must leave the object closed and no working files in the temp directory.
    EXPECT_FALSE(store.IsOpen()) << c.fault;
    EXPECT_TRUE(TempFiles().empty()) << c.fault;
  }
}

// The index entry count, not the section length, decides how many entries are parsed, so trailing
// bytes inside the index section are never read.
TEST_F(QdbCorruptTest, BytesAfterTheLastEntryAreIgnored) {
  const std::string name = Path("trailing.qdb");
  WriteFile(name, ContainerBytes("abc", IndexBytes({{"k", 0, 3, 0}}) + "junk after the entries"));
  TQDB store;
  store.SetFileName(name);
  EXPECT_EQ(store.RecordCount(), 1);
  EXPECT_EQ(store.ReadText("k"), "abc");
}

TEST_F(QdbCorruptTest, ADamagedCompressedBodyFailsOnlyWhenRead) {
  const std::string name = Path("badblock.qdb");
  const std::string bad_block = Bytes("\x04\x00\x41xyz", 6);  // unknown block type 65
  // The data section is the six-byte bad block followed by "ok", eight bytes in all. "ok" is a
  // plain body at offset 6, size 2, while "bad" covers bytes 0..5 with flags 2, so its body is
  // expanded when read. Opening does not expand bodies, so it succeeds.
  WriteFile(name,
            ContainerBytes(bad_block + "ok", IndexBytes({{"ok", 6, 2, 0}, {"bad", 0, 6, 2}})));
  TQDB store;
  store.SetFileName(name);
  EXPECT_EQ(store.ReadText("ok"), "ok");
  // ASSERT because the reads that follow need the current record to be "bad".
  ASSERT_TRUE(store.SeekKey("bad"));
  try {
    store.ReadRecord();
    ADD_FAILURE() << "expanded a damaged body";
  } catch (const EQDBIndexError& error) {
    EXPECT_EQ(std::string(error.what()), "The file " + name + " is not a valid QDB file");
  }
  // RecordSize also needs the expanded body, so it fails with the same exception type.
  EXPECT_THROW(store.RecordSize(), EQDBIndexError);
  // The store stays usable.
  store.WriteText("new", "fine");
  // A failed expansion must not leave the store unable to write or read.
  EXPECT_EQ(store.ReadText("new"), "fine");
}

}  // namespace
}  // namespace tess
