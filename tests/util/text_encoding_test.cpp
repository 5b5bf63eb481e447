#include "util/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace tess {
namespace {

TEST(IsValidUtf8Test, AcceptsWellFormedRejectsMalformed) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"é€𝄞", true},
      {"\xE9t\xE9", false},         // cp1252 "été"
      {"\xC3", false},              // truncated
      {"\xC3\x28", false},          // bad continuation
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong, three bytes
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF0\x9F\x98", false},      // truncated four-byte
      {"\x80", false},              // lone continuation
      {"\xEF\xBB\xBF", true},       // a BOM is a character like any other
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(Cp1252ToUtf8Test, HighHalfFollowsTheCodePage) {
  struct Case {
    std::string bytes, utf8;
  } cases[] = {
      {"caf\xE9", "café"},
      {"\x80", "€"},
      {"\x85\x92\x93\x94\x96\x97\x99", "…’“”–—™"},
      {"\x8A\x8C\x8E\x9A\x9C\x9E\x9F\x83", "ŠŒŽšœžŸƒ"},
      {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},  // unassigned bytes
      {"\xA0\xFF", "\u00A0ÿ"},
      {"ascii", "ascii"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp1252ToUtf8(c.bytes), c.utf8) << c.utf8;
}

TEST(TextToUtf8Test, KeepsValidUtf8AndConvertsTheRest) {
  EXPECT_EQ(TextToUtf8("déjà"), "déjà");
  EXPECT_EQ(TextToUtf8("d\xE9j\xE0"), "déjà");
  // Mixed text is not valid UTF-8, so the whole of it is taken as cp1252.
  EXPECT_EQ(TextToUtf8("\xC3\xA9 \xE9"), "Ã© é");
  std::string text = "\x80 5";
  MakeUtf8(text);
  EXPECT_EQ(text, "€ 5");
}

TEST(AppendUtf8Test, EncodesEachLength) {
  std::string out;
  for (char32_t c : {U'A', U'é', U'€', U'𝄞'}) AppendUtf8(out, c);
  EXPECT_EQ(out, "Aé€𝄞");
}

}  // namespace
}  // namespace tess
