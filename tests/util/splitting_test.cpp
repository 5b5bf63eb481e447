#include "util/splitting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using Fields = std::vector<std::string>;

TEST(SplitOnCharsTest, SkipsEmptyPiecesBetweenAnyDelimiters) {
  struct Case {
    std::string text, delimiters;
    Fields expected;
  } cases[] = {
      {";;a; b,,c;", ";,", {"a", " b", "c"}},
      {"", ";", {}},
      {";;;", ";", {}},
      {"abc", "", {"abc"}},
  };
  Fields list = {"left over"};
  for (const Case& c : cases) {
    EXPECT_THAT(SplitOnChars(c.text, list, c.delimiters), ElementsAreArray(c.expected)) << c.text;
  }
}

TEST(SplitOnCharsTest, AppliesOptionsInOrderUnquoteLowerRemoveAccents) {
  Fields list;
  EXPECT_THAT(
      SplitOnChars(" 'ÉCOLE' ;\"Noël\";''", list, ";", soUnquote | soLowerCase | soRemoveAccents),
      ElementsAre("École", "noel", ""));  // É is in neither table; '' unquotes to ""
  EXPECT_THAT(SplitOnChars("Hé,HO", list, ",", soLowerCase), ElementsAre("hé", "ho"));
  EXPECT_THAT(SplitOnChars(" 'x' ", list, ",", 0), ElementsAre(" 'x' "));
}

TEST(SplitQuotedTest, QuoteAwareFields) {
  struct Case {
    std::string line;
    Fields expected;
  } cases[] = {
      {"a;\"b;c\";d", {"a", "b;c", "d"}},
      {"a;;b;", {"a", "", "b"}},
      {"", {}},
      {"  'x'  ", {"x"}},
      {" a ; \"b\" ;c", {"a", "b", "c"}},
      {"a;\"b;c", {"a", "\"b;c"}},          // never closed: runs to the end, quote and all
      {"\"a;b;c\";\"d\"", {"a;b;c", "d"}},  // two separators inside one quoted field
      {"x;'y';'z'", {"x", "'y'", "z"}},     // only the last field loses single quotes
      {"a; ", {"a", ""}},                   // blank after the last separator is a field
      {"\"a\"\"b\";c", {"a\"\"b", "c"}},    // even quote count: the field closes
  };
  Fields list = {"left over"};
  for (const Case& c : cases) {
    EXPECT_THAT(SplitQuoted(c.line, list, ';'), ElementsAreArray(c.expected)) << c.line;
  }
}

TEST(SplitQuotedTest, HostileLongLinesStayLinear) {
  // An open quote followed by a million separators is one field; the quotes of half a million
  // nested pairs are all peeled from the last field without one call per level.
  const std::string open_field = "\"" + std::string(1'000'000, ';');
  Fields list;
  ASSERT_EQ(SplitQuoted(open_field, list, ';').size(), 1u);
  EXPECT_EQ(list[0].size(), 1'000'001u);

  const std::string nested = std::string(500'000, '"') + "x" + std::string(500'000, '"');
  EXPECT_THAT(SplitQuoted("a;" + nested, list, ';'), ElementsAre("a", "x"));
  EXPECT_EQ(SplitQuoted(std::string(1'000'000, ';') + "z", list, ';').size(), 1'000'001u);
}

TEST(SplitQuotedOnCharsTest, QuotesToggleAndDisappear) {
  struct Case {
    std::string line, delimiters;
    Fields expected;
  } cases[] = {
      {"a, \"b,c\" ,", ",", {"a", "b,c", ""}},
      {"", ",", {}},
      {"a;b,c", ",;", {"a", "b", "c"}},
      {",", ",", {"", ""}},
      {"\"say \"\"hi\"\"\",x", ",", {"say hi", "x"}},  // a doubled quote is not one quote
      {"\"open, never closed", ",", {"open, never closed"}},
  };
  Fields list = {"left over"};
  for (const Case& c : cases) {
    EXPECT_THAT(SplitQuotedOnChars(c.line, list, c.delimiters), ElementsAreArray(c.expected))
        << c.line;
  }
  EXPECT_THAT(SplitQuotedOnChars("", list, ","), IsEmpty());
}

}  // namespace
}  // namespace tess
