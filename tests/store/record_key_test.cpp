#include "store/record_key.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tess {
namespace {

TEST(CutKeyTest, KeepsShortKeysAndCutsLongOnesAt255Bytes) {
  EXPECT_EQ(CutKey("a@x"), "a@x");
  EXPECT_EQ(CutKey(std::string(255, 'k')), std::string(255, 'k'));
  EXPECT_EQ(CutKey(std::string(300, 'k')), std::string(255, 'k'));
  EXPECT_EQ(CutKey(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(CutKey(""), "");
}

TEST(CutKeyTest, BacksOffToACharacterBoundaryInUtf8) {
  struct Case {
    std::string text;
    size_t expected_length;
  };
  const std::string e_acute = "\xC3\xA9";        // 2 bytes
  const std::string euro = "\xE2\x82\xAC";       // 3 bytes
  const std::string emoji = "\xF0\x9F\x98\x80";  // 4 bytes
  const Case cases[] = {
      // A 2-byte character starting at byte 254 would end at 256: dropped whole.
      {std::string(254, 'a') + e_acute + "zz", 254},
      // Ending exactly at 255 stays.
      {std::string(253, 'a') + e_acute + "zz", 255},
      {std::string(253, 'a') + euro + "z", 253},
      {std::string(252, 'a') + euro + "z", 255},
      {std::string(252, 'a') + emoji, 252},
      {std::string(254, 'a') + emoji, 254},
      // Not valid UTF-8 (a lone continuation byte elsewhere): plain 255-byte cut.
      {"\x80" + std::string(253, 'a') + e_acute + "zz", 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutKey(c.text).size(), c.expected_length) << c.text.size();
  }
}

TEST(CompareKeysTest, FoldsAsciiLettersOnlyWhenCaseInsensitive) {
  struct Case {
    const char* a;
    const char* b;
    int insensitive;
    int sensitive;
  };
  const Case cases[] = {
      {"a@x", "A@X", 0, 1},
      {"abc", "abd", -1, -1},
      {"ab", "abc", -1, -1},
      {"B", "a", 1, -1},
      // Letters fold to lower case, so '_' (0x5F) sorts before 'a' but after 'A' unfolded.
      {"_", "a", -1, -1},
      {"_", "A", -1, 1},
      // Bytes above 127 compare unsigned and never fold.
      {"\xC3\xA9", "z", 1, 1},
      {"\xC3\x89", "\xC3\xA9", -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareKeys(c.a, c.b, false), c.insensitive) << c.a << " " << c.b;
    EXPECT_EQ(CompareKeys(c.b, c.a, false), -c.insensitive) << c.a << " " << c.b;
    EXPECT_EQ(CompareKeys(c.a, c.b, true) < 0 ? -1 : (CompareKeys(c.a, c.b, true) > 0 ? 1 : 0),
              c.sensitive)
        << c.a << " " << c.b;
  }
}

// The comparison works eight bytes at a time; a byte-by-byte reference must agree with it on
// keys made of the bytes around the letter ranges.
TEST(CompareKeysTest, AgreesWithAByteByByteReference) {
  const std::string alphabet = std::string("@AZ[`az{09_.") + "\x80\xC3\xA9\xFF";
  auto reference = [](const std::string& a, const std::string& b, bool sensitive) {
    auto fold = [sensitive](unsigned char c) {
      return !sensitive && c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
    };
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
      unsigned char ca = fold(static_cast<unsigned char>(a[i]));
      unsigned char cb = fold(static_cast<unsigned char>(b[i]));
      if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  };
  std::mt19937 random(3);
  auto random_key = [&] {
    std::string key;
    size_t length = random() % 20;
    for (size_t i = 0; i < length; ++i) key += alphabet[random() % alphabet.size()];
    return key;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string a = random_key();
    // Often a case variant of a, so that long equal stretches are compared too.
    std::string b = random() % 2 ? random_key() : a;
    for (char& c : b) {
      if (random() % 4 == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    if (random() % 3 == 0) b += alphabet[random() % alphabet.size()];
    for (bool sensitive : {false, true}) {
      ASSERT_EQ(CompareKeys(a, b, sensitive), reference(a, b, sensitive)) << a << " | " << b;
      uint64_t pa = KeyPrefix(a, sensitive);
      uint64_t pb = KeyPrefix(b, sensitive);
      if (pa != pb) {
        ASSERT_EQ(pa < pb, reference(a, b, sensitive) < 0) << a << " | " << b;
      }
    }
  }
}

TEST(CompareKeysTest, PrefixesOrderKeysAsTheComparisonDoes) {
  const char* keys[] = {"",          "a",        "A",  "ab",   "abcdefgh",
                        "abcdefghi", "abcdefgz", "_x", "\xff", "Zz"};
  for (bool sensitive : {false, true}) {
    for (const char* a : keys) {
      for (const char* b : keys) {
        uint64_t pa = KeyPrefix(a, sensitive);
        uint64_t pb = KeyPrefix(b, sensitive);
        if (pa == pb) continue;
        EXPECT_EQ(pa < pb, CompareKeys(a, b, sensitive) < 0) << a << " " << b;
      }
    }
  }
}

TEST(KeyPatternTest, MatchesAsSearchFromDescribes) {
  struct Case {
    const char* pattern;
    const char* key;
    bool insensitive;
    bool sensitive;
  };
  const Case cases[] = {
      {"<ab>", "xxabyy", true, true},
      {"<ab>", "xxAByy", true, false},
      {"<ab>", "xxa-b", false, false},
      {"ab>", "abzz", true, true},
      {"ab>", "zab", false, false},
      {"<ab", "zzab", true, true},
      {"<ab", "abz", false, false},
      {"ab", "ab", true, true},
      {"ab", "abzab", true, true},  // begins with and ends with an occurrence
      {"ab", "abz", false, false},
      {"aa", "aaa", true, true},  // overlapping occurrences: last one ends the key
      {"", "anything", true, true},
      {"<", "anything", true, true},
      {">", "anything", true, true},
      {"<>", "anything", true, true},
      {"a<b", "xa<b", true, true},  // "<" inside frees the start and stays literal
      {"a<b", "xab", false, false},
      {"t>>", "t>>x", true, true},  // first ">" is not the last character: kept literal
      {"t>>", "tx", false, false},
      {"<T>", "xtx", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyPattern(c.pattern, false).Matches(c.key), c.insensitive)
        << c.pattern << " ~ " << c.key;
    EXPECT_EQ(KeyPattern(c.pattern, true).Matches(c.key), c.sensitive)
        << c.pattern << " ~ " << c.key;
  }
}

}  // namespace
}  // namespace tess
