/*
 * Tests how style files turn into pages of lines, one page per known style, and back. StylePagesOf
 * parses the text, and StyleFileTextOf writes the non-blank pages in table order and spelling with
 * CRLF endings. StyleEditor opens a file into such pages, lets them be edited and saves them back.
 * Pages are found by name through StyleIndex, and the tests show that names match regardless of
 * case. The shipped styles are also checked to be complete and to come through a parse and save
 * unchanged apart from line endings.
 */
#include "content/style_editor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/style_list.h"
#include "content/style_file.h"
#include "support/test_support.h"
#include "util/text_encoding.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;
using Lines = std::vector<std::string>;

// Dropping every CR lets a file checked out with LF endings compare equal to the CRLF text the
// editor writes.
std::string WithLf(std::string text) {
  std::erase(text, '\r');
  return text;
}

size_t PageOf(std::string_view name) { return static_cast<size_t>(StyleIndex(name)); }

TEST(StylePagesOfTest, LoadingRules) {
  // Lines before the first known header are dropped. A header may be indented and padded, and text
  // after its "]" becomes the first line. An unknown section loses its lines, "[ ]" and "[no end"
  // are ordinary lines, and a blank line is kept.
  const StylePages pages = StylePagesOf(
      "; a comment before the first section\r\n"
      "<b>dropped too</b>\r\n"
      "  [ TITLE ]<H1>~~</H1>\r\n"
      "second line of the title\r\n"
      "[Custom]\r\n"
      "lost with its section\r\n"
      "[$LINE]\r\n"
      "~~<br>\r\n"
      "[ ]not a header\r\n"
      "[no end\r\n"
      "\r\n"
      "[unsubscribe]   \n"
      "  <small>~~</small>\n");
  EXPECT_EQ(pages[PageOf("title")], (Lines{"<H1>~~</H1>", "second line of the title"}));
  EXPECT_EQ(pages[PageOf("$line")], (Lines{"~~<br>", "[ ]not a header", "[no end", ""}));
  // Text after "]" counts, even when it is only blanks; lines are kept as written.
  EXPECT_EQ(pages[PageOf("Unsubscribe")], (Lines{"   ", "  <small>~~</small>"}));
  for (std::string_view name : {"$page", "$Odd-Line", "$Even-Line", "$Rule", "Subtitle",
                                "Highlight", "Signature", "Post-scriptum"}) {
    EXPECT_TRUE(pages[PageOf(name)].empty()) << name;
  }
}

TEST(StylePagesOfTest, RepeatedSectionsGatherOnOnePage) {
  // The empty Rule section between the two title sections does not split them, so both lines land
  // on one page.
  const StylePages pages = StylePagesOf("[title]\r\na\r\n[Rule]\r\n[TITLE]\r\nb\r\n");
  EXPECT_EQ(pages[PageOf("title")], (Lines{"a", "b"}));
}

TEST(StylePagesOfTest, Windows1252FileIsReadAsUtf8) {
  // Leading bytes before the first header do not stop it from being found. A line that is not
  // valid UTF-8 comes back converted to UTF-8.
  const StylePages pages = StylePagesOf("\xEF\xBB\xBF[title]\r\n<h1>~~</h1>\r\n");
  EXPECT_EQ(pages[PageOf("title")], Lines{"<h1>~~</h1>"});
  const StylePages latin = StylePagesOf("[Signature]\r\n<i>R\xE9gis ~~</i>\r\n");
  EXPECT_EQ(latin[PageOf("Signature")], Lines{"<i>R\xC3\xA9gis ~~</i>"});
}

TEST(StyleFileTextOfTest, SavingRules) {
  // Pages are filled out of table order on purpose. Output follows the table. Pages whose lines
  // are all blank are dropped, while blank lines inside a kept page stay.
  StylePages pages;
  pages[PageOf("Unsubscribe")] = {"<small>~~</small>"};
  pages[PageOf("$page")] = {"<html><body>", "~~", "</body></html>"};
  pages[PageOf("$Odd-Line")] = {""};
  pages[PageOf("$Even-Line")] = {"  ", "\t"};
  pages[PageOf("title")] = {"", "<h1>~~</h1>", ""};
  EXPECT_EQ(StyleFileTextOf(pages),
            "[$page]\r\n<html><body>\r\n~~\r\n</body></html>\r\n"
            "[title]\r\n\r\n<h1>~~</h1>\r\n\r\n"
            "[Unsubscribe]\r\n<small>~~</small>\r\n");
  // With every page empty, nothing at all is written, not even a header.
  EXPECT_EQ(StyleFileTextOf(StylePages{}), "");
}

class StyleEditorTest : public ::testing::Test {
 protected:
  ScratchFolder folder_;
  StyleEditor editor_;
};

TEST_F(StyleEditorTest, NewStyleFileShowsTheDefaultsAndDropsTheEmptyWrappersOnSave) {
  // A new style file shows each default template as a single line. The two line styles have empty
  // defaults, so saving drops their sections and everything else stays byte for byte.
  const std::string path = folder_.File("User01.sty");
  WriteFile(path, NewStyleFileText());
  ASSERT_TRUE(editor_.Open(path));
  for (size_t i = 0; i < kStylePageCount; ++i) {
    const std::string_view defaultTemplate = kStyles[i].default_template;
    EXPECT_EQ(editor_.pages()[i], Lines{std::string(defaultTemplate)}) << kStyles[i].name;
  }
  ASSERT_TRUE(editor_.Save());
  std::string expected = NewStyleFileText();
  for (std::string_view empty : {"[$Odd-Line]\r\n\r\n", "[$Even-Line]\r\n\r\n"}) {
    expected.erase(expected.find(empty), empty.size());
  }
  EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(StyleEditorTest, EmptyDuplicateSavesAsAnEmptyFile) {
  const std::string path = folder_.File("User02.sty");
  WriteFile(path, "");
  ASSERT_TRUE(editor_.Open(path));
  EXPECT_EQ(editor_.pages(), StylePages{});
  ASSERT_TRUE(editor_.Save());
  EXPECT_EQ(ReadFile(path), "");
}

TEST_F(StyleEditorTest, SaveSpellsNamesAsTheTableAndDropsUnknownSections) {
  const std::string path = folder_.File("Hand made.sty");
  // LF endings, a comment, upper-case names and an unknown section. The save rewrites all of it
  // with CRLF and the table's spelling, and drops the comment and the unknown section.
  WriteFile(path, "# mine\n[TITLE]\n<h2>~~</h2>\n[Extra]\nx\n[$PAGE]<html>~~</html>\n");
  ASSERT_TRUE(editor_.Open(path));
  editor_.pages()[PageOf("Highlight")] = {"<b>~~</b>"};
  ASSERT_TRUE(editor_.Save());
  EXPECT_EQ(ReadFile(path),
            "[$page]\r\n<html>~~</html>\r\n[title]\r\n<h2>~~</h2>\r\n[Highlight]\r\n<b>~~</b>\r\n");
  // Written by replacement: nothing is left beside the file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(StyleEditorTest, OpenMakesTheFolderAndTitlesTheWindow) {
  // The file and its folders do not exist yet. Open creates the folders and gives empty pages, and
  // the title drops only the last extension.
  const std::string path = folder_.File("Styles/deep/Lettre.v2.sty");
  ASSERT_TRUE(editor_.Open(path));
  EXPECT_TRUE(std::filesystem::is_directory(folder_.File("Styles/deep")));
  EXPECT_EQ(editor_.pages(), StylePages{});
  EXPECT_EQ(editor_.Title("Modification du style"), "Modification du style Lettre.v2");
  editor_.pages()[PageOf("title")] = {"<h1>~~</h1>"};
  ASSERT_TRUE(editor_.Save());
  EXPECT_EQ(ReadFile(path), "[title]\r\n<h1>~~</h1>\r\n");
}

TEST_F(StyleEditorTest, UnreadableFileIsNeitherShownEmptyNorOverwritten) {
  // Root can read the file despite the permissions, so the check would not hold.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string path = folder_.File("Locked.sty");
  WriteFile(path, "[title]\r\n<h1>~~</h1>\r\n");
  std::filesystem::permissions(path, std::filesystem::perms::none);
  EXPECT_FALSE(editor_.Open(path));
  // Because Open failed, Save refuses rather than writing empty pages over the file. Permissions
  // are restored so the test can read it back.
  EXPECT_FALSE(editor_.Save());
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  EXPECT_EQ(ReadFile(path), "[title]\r\n<h1>~~</h1>\r\n");
}

TEST(StyleEditorSaveTest, NothingOpenSavesNothing) { EXPECT_FALSE(StyleEditor().Save()); }

// The styles shipped with the program: every section present, every template that shows text
// holding "~~", and the file unchanged through the editor.
TEST(ShippedStylesTest, EveryStyleIsComplete) {
  // Reads the styles from the source tree through a build-defined macro, not from an installed
  // copy.
  const std::string folder = TESSALINE_SOURCE_DIR "/share/styles";
  int count = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    if (file.path().extension() != ".sty") continue;
    ++count;
    const std::string name = file.path().filename().string();
    const std::string text = ReadFile(file.path().string());
    EXPECT_TRUE(IsValidUtf8(text)) << name;
    const StyleSections sections = ParseStyleFile(text);
    for (const StyleInfo& style : kStyles) {
      const auto found = std::find_if(sections.begin(), sections.end(),
                                      [&](const auto& s) { return s.name == style.name; });
      ASSERT_NE(found, sections.end()) << name << " " << style.name;
      // $Rule is the one style whose template shows no text, so it alone must lack "~~".
      const bool showsText = style.name != "$Rule";
      EXPECT_EQ(found->style.Template.find("~~") != std::string::npos, showsText)
          << name << " " << style.name;
    }
    // Together with the lookups above, this means each known style appears once and there are no
    // extra sections.
    EXPECT_EQ(sections.size(), kStyles.size()) << name;
    // Whatever line ends a checkout gives the file, the editor keeps every template.
    EXPECT_EQ(WithLf(StyleFileTextOf(StylePagesOf(text))), WithLf(text)) << name;
  }
  // Guards against the loop passing because the folder held no styles.
  EXPECT_GE(count, 3);
}

}  // namespace
}  // namespace tess
