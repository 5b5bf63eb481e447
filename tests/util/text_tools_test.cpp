/*
 * Checks the string helpers: lookup, trimming and unquoting, replacement, French accent and case
 * tables, name capitalisation, header lookup, joining and hex-escape decoding.
 */
#include "util/text_tools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

// The third argument is the last index searched, inclusive, and is cut down to the last element
// when too large.
TEST(IndexOfTextTest, FindsFirstMatchWithinHighIgnoringAsciiCase) {
  const std::vector<std::string> items = {"Alpha", "beta", "BETA", "gamma"};
  EXPECT_EQ(IndexOfText("BETA", items, 3), 1);
  EXPECT_EQ(IndexOfText("gamma", items, 2), -1);  // beyond high
  EXPECT_EQ(IndexOfText("gamma", items, 99), 3);  // high clamped to the array
  EXPECT_EQ(IndexOfText("delta", items, 3), -1);
  EXPECT_EQ(IndexOfText("alpha", std::vector<std::string>{}, -1), -1);
  const std::string_view literals[] = {"Fr", "Qc", "Us"};
  EXPECT_EQ(IndexOfText("us", literals, 2), 2);
  // Only ASCII letters fold: É and é are different characters.
  const std::vector<std::string> accented = {"éric"};
  EXPECT_EQ(IndexOfText("Éric", accented, 0), -1);
}

// Blanks are trimmed in every case; the delimiters go only when the text starts with the first and
// ends with the second, and a lone "<" cannot be both.
TEST(StripDelimitersTest, TrimsAndRemovesMatchingEnds) {
  struct Case {
    std::string text;
    bool stripped;
    std::string result;
  } cases[] = {
      {"  <a@b.c>  ", true, "a@b.c"},
      {"<>", true, ""},
      {"<", false, "<"},
      {" <a@b.c ", false, "<a@b.c"},
      {"a@b.c>", false, "a@b.c>"},
  };
  for (Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(StripDelimiters(text, '<', '>'), c.stripped) << c.text;
    EXPECT_EQ(text, c.result) << c.text;
  }
}

TEST(CharacterTestsTest, CountAndMembershipLookAtAsciiBytes) {
  EXPECT_EQ(CountChar('"', "a\"b\"\"c"), 3u);
  EXPECT_EQ(CountChar('x', ""), 0u);
  EXPECT_TRUE(IsNumberText("+33-1.45"));
  EXPECT_TRUE(IsNumberText(""));
  EXPECT_FALSE(IsNumberText("12a"));
  EXPECT_FALSE(IsNumberText("1 2"));
  // A byte above 127 is never a member, even when the set holds the same bytes.
  EXPECT_FALSE(ConsistsOf("é", "é"));
  EXPECT_TRUE(ConsistsOf("abba", "ab"));
}

// After each replacement the search starts over from the beginning, so four blanks shrink to
// three, then two, then one.
TEST(ReplaceAllTest, RestartsAfterEachReplacement) {
  struct Case {
    std::string text, find, replacement, expected;
  } cases[] = {
      {"a    b", "  ", " ", "a b"},  // collapsing needs the restart
      {"xaabby", "ab", "", "xy"},    // removal joins a new "ab"
      {"no match", "zz", "y", "no match"},
      {"abc", "", "x", "abc"},  // empty find: nothing to do
      {"a.b.c", ".", "\r\n", "a\r\nb\r\nc"},
      {"CaSe", "case", "x", "CaSe"},  // case is significant
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceAll(c.text, c.find, c.replacement), c.expected) << c.text;
  }
}

// When the replacement contains the text sought, a single left-to-right pass is made, since
// restarting would never end.
TEST(ReplaceAllTest, ReplacementHoldingFindIsOnePassInsteadOfEndless) {
  EXPECT_EQ(ReplaceAll("a&b&", "&", "&amp;"), "a&amp;b&amp;");
  EXPECT_EQ(ReplaceAllNoCase("x-X", "x", "[X]"), "[X]-[X]");
}

TEST(ReplaceNoCaseTest, FindsWithoutCaseAndInsertsReplacementAsGiven) {
  EXPECT_EQ(ReplaceAllNoCase("Hello HELLO hello", "hello", "Bye"), "Bye Bye Bye");
  // With restarts "a  B  b" becomes "a b  b", then "ab  b", "ab b" and "abb".
  EXPECT_EQ(ReplaceAllNoCase("a  B  b", " b", "b"), "abb");
  EXPECT_EQ(ReplaceFirstNoCase("Hello HELLO", "hello", "Bye"), "Bye HELLO");
  EXPECT_EQ(ReplaceFirstNoCase("abc", "x", "y"), "abc");
  EXPECT_EQ(ReplaceFirstNoCase("abc", "", "y"), "abc");
}

// Surrounding blanks are trimmed, then a pair of double quotes and then of single quotes is
// removed, over and over while either still encloses the text.
TEST(UnquoteTest, PeelsDoubleThenSingleQuotesRepeatedly) {
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"  'x'  ", "x"},
      {"\" 'x' \"", "x"},
      {"'\"x\"'", "x"},        // peeling starts again after
                               // the single quotes
      {"\"'x\"'", "\"'x\"'"},  // the pairs interleave, so neither encloses the text
      {"\"\"x\"\"", "x"},
      {"\"", "\""},
      {"\"x", "\"x"},
      {"''", ""},
      {"\t ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Unquote(c.text), c.expected) << c.text;
}

// Only characters in the tables change, each whole UTF-8 sequence at a time, so É, €, ñ and an
// incomplete sequence stay as they are.
TEST(AccentTest, TablesMapWholeUtf8Characters) {
  EXPECT_EQ(RemoveAccents("éèêëàâäùûüîïôöÂÊÎÔÛÄËÏÖÜç"), "eeeeaaauuuiiooAEIOUAEIOUc");
  EXPECT_EQ(RemoveAccents("Éric Noël, façade"), "Éric Noel, facade");  // É is not in the table
  EXPECT_EQ(RemoveAccents("€ ñ"), "€ ñ");
  EXPECT_EQ(FrenchLowerCase("ÂÊÎÔÛÄËÏÖÜ"), "âêîôûäëïöü");
  EXPECT_EQ(FrenchLowerCase("JOSÉ BLÂME"), "josÉ blâme");
  // A stray lead byte at the end of a text is left alone.
  EXPECT_EQ(RemoveAccents(std::string("a\xC3")), std::string("a\xC3"));
}

// The text is lowered with the French table, then the first letter and each letter after a hyphen
// are raised if ASCII; "et" stays lower, and an apostrophe starts no new word.
TEST(CapitalizeNameTest, RaisesFirstLetterAndLettersAfterHyphens) {
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"ÉLODIE-marie", "Élodie-Marie"},
      {"jean-pierre", "Jean-Pierre"},
      {"et", "et"},
      {"ET", "et"},
      {"", ""},
      {"anne-", "Anne-"},
      {"ÂNGELA", "ângela"},  // an accented first letter stays lower-case
      {"marie-édith", "Marie-édith"},
      {"o'NEIL", "O'neil"},
  };
  for (const Case& c : cases) EXPECT_EQ(CapitalizeName(c.text), c.expected) << c.text;
}

// The name matches without case only when the colon follows it directly, the first such line wins,
// and the last line need not end with CR LF.
TEST(HeaderValueTest, FirstMatchingLineTrimmed) {
  const std::string text = "X-Mailer-Id: 1\r\nSubject:  Hello \r\nsubject: second\r\nTo:x";
  EXPECT_EQ(HeaderValue(text, "SUBJECT"), "Hello");
  EXPECT_EQ(HeaderValue(text, "to"), "x");
  EXPECT_EQ(HeaderValue(text, "X-Mailer"), "");  // a longer name is not a match
  EXPECT_EQ(HeaderValue(text, "From"), "");
}

// A last index of -1 means the end of the list; any other range outside it or reversed gives "".
TEST(JoinRangeTest, JoinsInclusiveRangeOrGivesEmpty) {
  const std::vector<std::string> list = {"a", "b", "c"};
  struct Case {
    int first, last;
    std::string expected;
  } cases[] = {
      {0, -1, "a;b;c"}, {1, 1, "b"}, {1, 2, "b;c"}, {-1, 2, ""}, {0, 3, ""}, {2, 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinRange(list, c.first, c.last, ";"), c.expected) << c.first << ".." << c.last;
  }
  EXPECT_EQ(JoinRange({}, 0, -1, ";"), "");
}

// A marker followed by two hex digits of either case becomes one byte; a short or non-hex escape,
// or another marker, is copied as it is.
TEST(DecodeHexEscapesTest, DecodesWholeEscapesOnly) {
  const struct {
    const char* text;
    char marker;
    const char* decoded;
  } cases[] = {
      {"a%20b", '%', "a b"}, {"%C3%a9", '%', "\xC3\xA9"}, {"100%", '%', "100%"},
      {"%2", '%', "%2"},     {"%zz%41", '%', "%zzA"},     {"caf=E9=", '=', "caf\xE9="},
      {"=3D=3d", '=', "=="}, {"%41", '=', "%41"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(DecodeHexEscapes(row.text, row.marker), row.decoded) << row.text;
  }
}

}  // namespace
}  // namespace tess
