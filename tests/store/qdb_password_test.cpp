// Password-protected containers: the password section and the enciphered sections.
#include <gtest/gtest.h>

#include "container_bytes.h"
#include "store/qdb.h"
#include "store/qdb_cipher.h"
#include "store_fixture.h"

namespace tess {
namespace {

using qdb_testing::IndexBytes;
using qdb_testing::Int32;
using qdb_testing::ReadInt32;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Adds nothing to StoreTest; the tests use its Path and TempFiles helpers.
class QdbPasswordTest : public qdb_testing::StoreTest {};

// Enciphers or deciphers a section as the format describes: buffer by buffer, each buffer the
// section's length within 1 KB and 512 KB, the keystream restarting with each.
std::string Cipher(const std::string& password, std::string section) {
  // One key derived from the password serves every buffer; only the keystream position restarts.
  Sha1Digest key = PasswordKey(password);
  // For example, a 5-byte section gets a 1024-byte buffer and one pass. A 600000-byte section gets
  // 524288-byte buffers, two passes, with the keystream restarting at byte 524288. An empty
  // section skips the loop.
  size_t buffer = std::clamp<size_t>(section.size(), 1024, 512 * 1024);
  for (size_t at = 0; at < section.size(); at += buffer) {
    ApplyKeystream(key, reinterpret_cast<unsigned char*>(section.data() + at),
                   std::min(buffer, section.size() - at));
  }
  return section;
}

// Each body is "body ", the decimal index and 40 'x's, 46 to 50 bytes. Twelve thousand of them
// exceed 512 KB.
std::string Body(int i) { return "body " + std::to_string(i) + std::string(40, 'x'); }

TEST_F(QdbPasswordTest, AProtectedContainerIsWrittenAndReadBack) {
  const std::string name = Path("secret.qdb");
  // Over 512 KB of bodies, so that the data section spans two copy buffers.
  constexpr int kRecords = 12000;
  {
    TQDB store;
    store.SetFileName(name);
    store.SetPassword("s3cret");
    for (int i = 0; i < kRecords; ++i) store.AddRecord("key" + std::to_string(i), Body(i));
    store.WriteSettingInt("n", kRecords);
  }
  std::string bytes = ReadFile(name);
  // A protected container starts with the plain marker followed by the password section marker.
  ASSERT_EQ(bytes.substr(0, 8), std::string("QDB\0QPW\0", 8));
  Sha1Digest check = PasswordCheck("s3cret");
  // A 20-byte password check follows at bytes 8..27, then the plain data length at 28, then the
  // enciphered data from byte 32.
  EXPECT_EQ(bytes.substr(8, 20), std::string(reinterpret_cast<const char*>(check.data()), 20));
  int32_t data_length = ReadInt32(bytes, 28);
  ASSERT_GT(data_length, 512 * 1024);
  // Applying the same keystream again deciphers the section, so Cipher serves both directions.
  std::string data = Cipher("s3cret", bytes.substr(32, static_cast<size_t>(data_length)));
  EXPECT_EQ(data.substr(0, Body(0).size()), Body(0));
  // The int setting "n" was written last, so its four-byte value ends the data section.
  EXPECT_EQ(data.substr(data.size() - 4), Int32(kRecords));
  // No plaintext body may appear anywhere in the file.
  EXPECT_EQ(bytes.find("body 1"), std::string::npos);

  TQDB store;
  // The hook supplies the password when the container being opened has a password section.
  store.OnDemandPassword = [] { return std::string("s3cret"); };
  store.SetFileName(name);
  EXPECT_EQ(store.RecordCount(), kRecords);
  EXPECT_EQ(store.ReadText("key11999"), Body(11999));
  EXPECT_EQ(store.ReadSettingInt("n"), kRecords);
  // The container stays protected by the password it was opened with.
  store.Close();
  EXPECT_EQ(ReadFile(name).substr(0, 8), std::string("QDB\0QPW\0", 8));
}

TEST_F(QdbPasswordTest, AHandBuiltProtectedContainerOpens) {
  const std::string name = Path("hand.qdb");
  std::string data = "hello";
  std::string index = IndexBytes({{"greeting", 0, 5, 0}});
  Sha1Digest check = PasswordCheck("pw");
  // The markers, check and both lengths stay plain. The data and index sections are enciphered
  // separately, each from the start of its keystream, and the index length counts index bytes.
  WriteFile(name, std::string("QDB\0QPW\0", 8) +
                      std::string(reinterpret_cast<const char*>(check.data()), 20) + Int32(5) +
                      Cipher("pw", data) + std::string("QIX\0", 4) +
                      Int32(static_cast<int32_t>(index.size())) + Cipher("pw", index));
  TQDB store;
  store.OnDemandPassword = [] { return std::string("pw"); };
  store.SetFileName(name);
  EXPECT_EQ(store.ReadText("greeting"), "hello");
  // Removing the password writes a plain container.
  store.SetPassword("");
  store.Close();
  // After the marker come the plain length 5 as four little-endian bytes and then "hello"
  // unenciphered.
  EXPECT_EQ(ReadFile(name).substr(0, 13), std::string("QDB\0\5\0\0\0hello", 13));
}

TEST_F(QdbPasswordTest, AWrongOrMissingPasswordIsRefused) {
  const std::string name = Path("locked.qdb");
  {
    TQDB store;
    store.SetFileName(name);
    store.SetPassword("right");
    store.WriteText("k", "v");
  }
  const std::string before = ReadFile(name);
  // Without the hook no password is available, and that is refused with the same exception as a
  // wrong one.
  for (bool with_hook : {true, false}) {
    TQDB store;
    if (with_hook) store.OnDemandPassword = [] { return std::string("wrong"); };
    try {
      store.SetFileName(name);
      ADD_FAILURE() << "opened with a wrong password";
    } catch (const EQDBInvalidPW& error) {
      EXPECT_EQ(std::string(error.what()), "The password you have provided is invalid");
    }
    EXPECT_FALSE(store.IsOpen());
    // A refused open also clears the file name.
    EXPECT_EQ(store.FileName(), "");
  }
  // Failed opens must leave the file byte-for-byte unchanged.
  EXPECT_EQ(ReadFile(name), before);
  EXPECT_TRUE(TempFiles().empty());
}

}  // namespace
}  // namespace tess
