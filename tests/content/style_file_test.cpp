/*
 * Checks the table of known style names and the reading of style files into named sections, each
 * holding an HTML template. It also checks how a template splits at its "~~" mark, and how a
 * style's template is chosen. The choice falls back from the file's own sections to "$line" and
 * then to built-in defaults. Loading from disk is checked for a missing file and for two text
 * encodings.
 */
#include "content/style_file.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tess {
namespace {

struct Section {
  std::string name;
  std::string templ;
  bool operator==(const Section&) const = default;
};

// Keeps only each section's name and template text, so parse results compare in one EXPECT_EQ.
std::vector<Section> Parsed(std::string_view text) {
  std::vector<Section> result;
  for (const StyleSection& section : ParseStyleFile(text)) {
    result.push_back({section.name, section.style.Template});
  }
  return result;
}

// Lookup ignores case and gives -1 for a name not in the table.
TEST(StyleTableTest, HoldsTheElevenStylesInOrderAndFindsThemWithoutRegardToCase) {
  ASSERT_EQ(kStyles.size(), 11u);
  EXPECT_EQ(kStyles[0].name, "$page");
  EXPECT_EQ(kStyles[3].hint_key, "qshbEvenLine");
  EXPECT_EQ(kStyles[10].name, "Unsubscribe");
  EXPECT_EQ(StyleIndex("$Page"), 0);
  EXPECT_EQ(StyleIndex("$LINE"), 1);
  EXPECT_EQ(StyleIndex("$rule"), 4);
  EXPECT_EQ(StyleIndex("POST-SCRIPTUM"), 9);
  EXPECT_EQ(StyleIndex("Aucun"), -1);
  EXPECT_TRUE(IsStructuralStyle("$Odd-Line"));
  EXPECT_FALSE(IsStructuralStyle("title"));
}

TEST(ParseStyleFileTest, ReadsHeadersAndTemplates) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Section> expected;
  };
  // Every template line ends with CR LF, whatever ending the file used. A header is a line whose
  // first non-blank character is "[" with a non-empty trimmed name before "]". Text after "]"
  // starts the template unless it is only blanks. Lines that fail these rules are kept as template
  // text, and duplicate names stay as separate sections.
  const Case cases[] = {
      {"each line followed by CR LF",
       "[title]\r\n<H3>~~\r\n</H3>\r\n",
       {{"title", "<H3>~~\r\n</H3>\r\n"}}},
      {"LF endings read the same",
       "[title]\n<H3>~~</H3>\n[$line]\n~~<BR>",
       {{"title", "<H3>~~</H3>\r\n"}, {"$line", "~~<BR>\r\n"}}},
      {"lines before the first header are ignored",
       "junk\r\n\r\n[$rule]\r\n<HR>\r\n",
       {{"$rule", "<HR>\r\n"}}},
      {"text after ] is the first line",
       "[title]<H3>~~</H3>\r\nmore\r\n",
       {{"title", "<H3>~~</H3>\r\nmore\r\n"}}},
      {"blanks alone after ] add no line",
       "[title]  \r\n<H3>~~</H3>\r\n",
       {{"title", "<H3>~~</H3>\r\n"}}},
      {"an empty line gives CR LF",
       "[$Odd-Line]\r\n\r\n[$Even-Line]\r\n",
       {{"$Odd-Line", "\r\n"}, {"$Even-Line", ""}}},
      {"name trimmed, header indented", "  \t[ Highlight ]x\r\n", {{"Highlight", "x\r\n"}}},
      {"an empty name or a missing ] is no header",
       "[a]\r\n[]\r\n[ ]\r\n[b\r\n",
       {{"a", "[]\r\n[ ]\r\n[b\r\n"}}},
      {"a [ after other text is no header", "[a]\r\nx [b]\r\n", {{"a", "x [b]\r\n"}}},
      {"duplicates are kept in file order",
       "[a]\r\n1\r\n[A]\r\n2\r\n",
       {{"a", "1\r\n"}, {"A", "2\r\n"}}},
      {"nothing at all", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parsed(c.text), c.expected) << c.what;
}

TEST(SplitTemplateTest, CutsAtTheFirstMarkAndHidesWithoutOne) {
  // The text before the first "~~" opens and everything after it closes, later marks included.
  // Without a mark the whole template opens and the style hides its text; for an empty template,
  // hides_text is the only field checked.
  const StyleTemplate both = SplitTemplate("<B>~~</B>~~");
  EXPECT_EQ(both.opening, "<B>");
  EXPECT_EQ(both.closing, "</B>~~");
  EXPECT_FALSE(both.hides_text);
  const StyleTemplate rule = SplitTemplate("<HR>");
  EXPECT_EQ(rule.opening, "<HR>");
  EXPECT_EQ(rule.closing, "");
  EXPECT_TRUE(rule.hides_text);
  EXPECT_TRUE(SplitTemplate("").hides_text);
}

TEST(FindStyleTemplateTest, FallsBackFromSectionToLineToDefault) {
  // The file holds two title sections with different cases, and an even-line section whose only
  // line is empty.
  const StyleSections file = ParseStyleFile(
      "[TITLE]\r\n<h1>~~</h1>\r\n[title]\r\nsecond\r\n[$line]\r\n<p>~~</p>\r\n"
      "[$Even-Line]\r\n\r\n[mine]\r\n<u>~~</u>\r\n");
  const StyleSections no_line = ParseStyleFile("[$Odd-Line]\r\n<i>~~</i>\r\n");
  struct Case {
    const StyleSections* sections;
    const char* name;
    std::string opening, closing;
    bool hides;
  };
  const StyleSections none;
  // A section whose template is just an empty line counts as blank. An odd or even line with no
  // usable section uses "$line", then the default of an empty opening and "<BR>" closing. A name
  // that neither the file nor the defaults know yields empty parts that do not hide text.
  const Case cases[] = {
      // The first section of a name wins, names compared without regard to case.
      {&file, "Title", "<h1>", "</h1>\r\n", false},
      {&file, "$Odd-Line", "<p>", "</p>\r\n", false},
      // A blank odd or even section (what a new style file holds) falls back to "$line".
      {&file, "$Even-Line", "<p>", "</p>\r\n", false},
      {&no_line, "$odd-line", "<i>", "</i>\r\n", false},
      {&no_line, "$Even-Line", "", "<BR>", false},
      {&none, "$Odd-Line", "", "<BR>", false},
      {&none, "$RULE", "<HR>", "", true},
      {&none, "$page", "<HTML><HEAD></HEAD><BODY BGCOLOR=\"white\">", "</BODY></HTML>", false},
      {&none, "Unsubscribe", "<hr><span style=\"font-size:x-small\">", "</span>", false},
      // Sections of other names load but only name them; unknown names contribute nothing.
      {&file, "mine", "<u>", "</u>\r\n", false},
      {&none, "mine", "", "", false},
  };
  for (const Case& c : cases) {
    const StyleTemplate found = FindStyleTemplate(*c.sections, c.name);
    EXPECT_EQ(found.opening, c.opening) << c.name;
    EXPECT_EQ(found.closing, c.closing) << c.name;
    EXPECT_EQ(found.hides_text, c.hides) << c.name;
  }
}

TEST(LoadStyleFileTest, MissingFileGivesNoSectionsAndOldEncodingsAreConverted) {
  testing_support::ScratchFolder scratch;
  // A missing file gives no sections rather than an error.
  EXPECT_TRUE(LoadStyleFile(scratch.File("none.sty")).empty());

  // A leading UTF-8 byte order mark is removed and the rest is kept byte for byte.
  testing_support::WriteFile(scratch.File("bom.sty"), "\xEF\xBB\xBF[title]\r\n<b>\xC3\xA9~~\r\n");
  const StyleSections bom = LoadStyleFile(scratch.File("bom.sty"));
  ASSERT_EQ(bom.size(), 1u);
  EXPECT_EQ(bom[0].name, "title");
  EXPECT_EQ(bom[0].style.Template, "<b>\xC3\xA9~~\r\n");

  // Without the mark, a lone high byte that is not valid UTF-8 is converted, giving the two-byte
  // sequence the test expects.
  testing_support::WriteFile(scratch.File("old.sty"), "[title]\r\n<b>\xE9~~\r\n");
  const StyleSections old = LoadStyleFile(scratch.File("old.sty"));
  ASSERT_EQ(old.size(), 1u);
  EXPECT_EQ(old[0].style.Template, "<b>\xC3\xA9~~\r\n");
}

}  // namespace
}  // namespace tess
