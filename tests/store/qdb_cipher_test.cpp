// The password section and keystream of docs/formats/qdb.md ("Password section"); the expected
// bytes were worked out independently of this code.
#include "store/qdb_cipher.h"

#include <gtest/gtest.h>

#include <string>

namespace tess {
namespace {

std::string Hex(const unsigned char* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

std::string Hex(const Sha1Digest& digest) { return Hex(digest.data(), digest.size()); }

TEST(QdbCipherTest, DigestsAreSha1OfThePasswordAndOfThatDigest) {
  EXPECT_EQ(Hex(Sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Hex(PasswordKey("secret")), "e5e9fa1ba31ecd1ae84f75caaa474f3a663f05f4");
  EXPECT_EQ(Hex(PasswordCheck("secret")), "14e65567abdb5135d0cfd9a70b3032c179a49ee7");
  EXPECT_EQ(Hex(PasswordCheck("")), "be1bdec0aa74b4dcb079943e70528096cca985f8");
}

TEST(QdbCipherTest, KeystreamCoversWordsThenTheTailBytes) {
  struct Case {
    Sha1Digest key;
    std::string plain;
    const char* enciphered;
  };
  const Sha1Digest zero{};
  const Case cases[] = {
      // State 0: the first word gets 1013904223, the tail bytes k = k * 13 + 95 from its low byte.
      {zero, std::string(7, '\0'), "5ff36e3c32e934"},
      // Fewer than four bytes: the tail starts from the key's state itself.
      {zero, std::string(3, '\0'), "5f32e9"},
      {PasswordKey("secret"), "QDB test bytes!", "08805be49004d9d6d3a12385d3ee79"},
  };
  for (const Case& c : cases) {
    std::string bytes = c.plain;
    ApplyKeystream(c.key, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
    EXPECT_EQ(Hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
              c.enciphered);
    // The same transform deciphers.
    ApplyKeystream(c.key, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
    EXPECT_EQ(bytes, c.plain);
  }
}

}  // namespace
}  // namespace tess
