/*
 * Checks StyleList and the style-file helpers against real files in a scratch folder. The tests
 * cover which names the list shows and in what order, which entry is current, and how new,
 * duplicated, modified and deleted styles change both the folder and the list. Each fixture test
 * builds its list with List(), which passes FrenchText as the lookup, so the default entry's name
 * and the delete captions can be compared as plain strings. Put writes style files, and a list
 * sees files written after it was built only through Refill, Select or CurrentFileChanged.
 */
#include "app/style_list.h"

#include "app/resources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "util/format.h"
#include "workspace_fixture.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

// Looks the key up in a fixed French table and returns the key itself when it is absent, so an
// untranslated caption appears in expectations under its own key. For example, "qsDefault" gives
// "Standard", which is the name the tests expect for the first entry.
std::string FrenchText(std::string_view key) {
  // The transparent comparator std::less<> lets find take the string_view directly, without
  // building a std::string for each lookup.
  static const std::map<std::string, std::string, std::less<>> texts = {
      {"qsDefault", "Standard"},
      {"qsDeleteStyleCaption", "Suppression d'un style"},
      {"qsDeleteStyleWarning", "Le style %s va être supprimé définitivement."},
  };
  const auto found = texts.find(key);
  return found == texts.end() ? std::string(key) : found->second;
}

// Gives the display names in list order, so a single assertion can check both membership and
// sorting.
std::vector<std::string> NamesOf(const StyleList& list) {
  std::vector<std::string> names;
  for (const StyleEntry& entry : list.entries()) names.push_back(entry.name);
  return names;
}

// Moves a file's modification time on by a few seconds, as an editor saving it later would.
void Touch(const std::string& path) {
  namespace fs = std::filesystem;
  // Adds five seconds to the file's current stamp instead of setting it to now, so the new time is
  // sure to differ from the stamp the list recorded.
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
}

class StyleListTest : public ::testing::Test {
 protected:
  // Each call builds a fresh list over the scratch folder, with FrenchText as its caption lookup.
  StyleList List() { return StyleList(folder_.path(), FrenchText); }
  // The default text is a small style file with one title section and CRLF line ends; the content
  // matters only where a test reads it back.
  void Put(const std::string& name, const std::string& text = "[title]\r\n<H1>~~</H1>\r\n") {
    WriteFile(folder_.File(name), text);
  }

  ScratchFolder folder_;
};

// FreeUserStyleFile must return the lowest free two-digit number, and names are matched exactly.
// In the last case, "User1.sty" does not take number 01, so User01.sty is still free. When 01 to
// 99 are all taken, the number grows to three digits.
TEST(StyleFileNamesTest, NewStyleTakesTheSmallestFreeNumber) {
  struct Case {
    std::vector<std::string> present;
    std::string expected;
  };
  // Trace of the third case: User01 and User03 exist, so the first gap is 02 and the expected
  // result is User02.sty.
  const std::vector<Case> cases = {
      {{}, "User01.sty"},
      {{"User01.sty"}, "User02.sty"},
      {{"User01.sty", "User03.sty"}, "User02.sty"},
      {{"User02.sty", "User1.sty"}, "User01.sty"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    for (const std::string& name : c.present) WriteFile(folder.File(name), "");
    EXPECT_EQ(FreeUserStyleFile(folder.path()), folder.File(c.expected)) << c.expected;
  }
  ScratchFolder full;
  // "%.2d" pads each number to two digits, so this loop fills every slot from User01.sty to
  // User99.sty.
  for (int i = 1; i <= 99; ++i) WriteFile(full.File(Format("User%.2d.sty", {i})), "");
  EXPECT_EQ(FreeUserStyleFile(full.path()), full.File("User100.sty"));
}

TEST(StyleFileNamesTest, NewStyleFileHoldsEveryDefaultTemplate) {
  // The expected text is compared byte for byte, so the order of sections, the CRLF line ends and
  // the empty bodies of the two line sections must all stay exactly as listed.
  EXPECT_EQ(NewStyleFileText(),
            "[$page]\r\n<HTML><HEAD></HEAD><BODY BGCOLOR=\"white\">~~</BODY></HTML>\r\n"
            "[$line]\r\n~~<BR>\r\n"
            "[$Odd-Line]\r\n\r\n"
            "[$Even-Line]\r\n\r\n"
            "[$Rule]\r\n<HR>\r\n"
            "[title]\r\n<H3>~~</H3>\r\n"
            "[Subtitle]\r\n<H4>~~</H4>\r\n"
            "[Highlight]\r\n<B>~~</B>\r\n"
            "[Signature]\r\n<B>~~</B>\r\n"
            "[Post-scriptum]\r\n<I>~~</I>\r\n"
            "[Unsubscribe]\r\n<hr><span style=\"font-size:x-small\">~~</span>\r\n");
}

// The default entry always comes first. The .sty extension is matched in any case (alpha.STY is
// listed) and dropped from the name, and sorting ignores case (alpha, Beta, zeta). Other
// extensions, a trailing .bak and a directory named like a style file are all left out.
TEST_F(StyleListTest, DefaultComesFirstThenStyleFilesSorted) {
  Put("zeta.sty");
  Put("Beta.sty");
  Put("alpha.STY");
  Put("notes.txt");
  Put("User01.sty.bak");
  std::filesystem::create_directory(folder_.File("folder.sty"));
  StyleList list = List();
  EXPECT_EQ(NamesOf(list), (std::vector<std::string>{"Standard", "alpha", "Beta", "zeta"}));
  EXPECT_EQ(list.current(), 0);
  // The default entry points at Standard.sty in the folder even though no such file was written
  // here.
  EXPECT_EQ(list.entries()[0].path, folder_.File("Standard.sty"));
  // Index 2 is Beta, and its path keeps the file's own capitalisation.
  EXPECT_EQ(list.entries()[2].path, folder_.File("Beta.sty"));
}

// CurrentFile stays empty while the default entry has no file on disk; after the file is written
// and Refill rereads the folder, it returns that path.
TEST_F(StyleListTest, DefaultFileIsLoadedOnlyWhenItExists) {
  StyleList list = List();
  EXPECT_EQ(list.CurrentFile(), "");
  Put("Standard.sty");
  list.Refill();
  EXPECT_EQ(list.CurrentFile(), folder_.File("Standard.sty"));
  // The default's own file is neither modified nor deleted from its first entry.
  EXPECT_FALSE(list.CanModify());
  EXPECT_FALSE(list.CanDelete());
}

// SelectByPath matches on the file name alone, so a path in another directory still finds Lettre.
// A name that is not listed, or an empty path, falls back to entry 0.
TEST_F(StyleListTest, SelectByPathFindsTheEntryByName) {
  Put("Annonce.sty");
  Put("Lettre.sty");
  StyleList list = List();
  list.SelectByPath("/elsewhere/Lettre.sty");
  EXPECT_EQ(list.CurrentEntry().name, "Lettre");
  // A later entry whose file exists can be modified, unlike the first entry.
  EXPECT_TRUE(list.CanModify());
  list.SelectByPath("/elsewhere/Missing.sty");
  EXPECT_EQ(list.current(), 0);
  list.SelectByPath("");
  EXPECT_EQ(list.current(), 0);
}

// NewStyle writes the template into the free user file before it calls the editor, which is why
// the callback can read NewStyleFileText back. A true answer keeps the file, re-sorts the list
// with User01 between Standard and Zed, and selects it.
TEST_F(StyleListTest, NewStyleConfirmedIsKeptAndSelected) {
  Put("Zed.sty");
  StyleList list = List();
  std::string edited, textSeen;
  EXPECT_TRUE(list.NewStyle([&](const std::string& path) {
    edited = path;
    textSeen = ReadFile(path);
    return true;
  }));
  EXPECT_EQ(edited, folder_.File("User01.sty"));
  EXPECT_EQ(textSeen, NewStyleFileText());
  EXPECT_EQ(NamesOf(list), (std::vector<std::string>{"Standard", "User01", "Zed"}));
  EXPECT_EQ(list.CurrentEntry().name, "User01");
}

// User01 exists, so the new file is User02. A false answer deletes that file and leaves both the
// list and the selection (entry 1) as they were.
TEST_F(StyleListTest, NewStyleCancelledIsDeleted) {
  Put("User01.sty");
  StyleList list = List();
  list.Select(1);
  std::string edited;
  EXPECT_FALSE(list.NewStyle([&](const std::string& path) {
    edited = path;
    return false;
  }));
  EXPECT_EQ(edited, folder_.File("User02.sty"));
  EXPECT_FALSE(testing_support::FileExists(edited));
  EXPECT_EQ(NamesOf(list), (std::vector<std::string>{"Standard", "User01"}));
  EXPECT_EQ(list.current(), 1);
}

TEST_F(StyleListTest, NewStyleCreatesAMissingStylesFolder) {
  StyleList list(folder_.File("Styles"), FrenchText);
  EXPECT_TRUE(list.NewStyle([](const std::string&) { return true; }));
  EXPECT_EQ(ReadFile(folder_.File("Styles/User01.sty")), NewStyleFileText());
}

// With the default entry current and no Standard.sty on disk, the duplicate is an empty file.
// After Lettre is selected, its text is copied verbatim into the next free name, and the copy
// becomes the current entry.
TEST_F(StyleListTest, DuplicateCopiesTheCurrentFileOrGivesAnEmptyOne) {
  const std::string text = "[title]\r\n<H1>~~</H1>\r\n";
  Put("Lettre.sty", text);
  StyleList list = List();
  ASSERT_TRUE(list.DuplicateStyle([](const std::string&) { return true; }));
  EXPECT_EQ(ReadFile(folder_.File("User01.sty")), "");

  // A bare file name works in SelectByPath because only the name part is matched.
  list.SelectByPath("Lettre.sty");
  ASSERT_TRUE(list.DuplicateStyle([](const std::string&) { return true; }));
  EXPECT_EQ(ReadFile(folder_.File("User02.sty")), text);
  EXPECT_EQ(list.CurrentEntry().name, "User02");
}

// The ask callback receives the caption and the warning with the style name put in place of %s,
// and it must be offered OK and Cancel. Cancel keeps both the file and the selection. OK removes
// the file and its entry, and the selection falls back to entry 0. Both attempts asked the
// question, so asked holds two identical lines.
TEST_F(StyleListTest, DeleteAsksAndRemovesUnlessCancelled) {
  Put("Zed.sty");
  StyleList list = List();
  std::vector<std::string> asked;
  // The lambda captures answer by reference, so changing it later changes what the same callback
  // returns.
  int answer = mrCancel;
  const auto ask = [&](const std::string& text, const std::string& title, int buttons) {
    asked.push_back(title + "|" + text);
    EXPECT_EQ(buttons, mbOK | mbCancel);
    return answer;
  };

  list.Select(1);
  EXPECT_FALSE(list.DeleteStyle(ask));
  EXPECT_TRUE(testing_support::FileExists(folder_.File("Zed.sty")));
  EXPECT_EQ(list.current(), 1);

  answer = mrOk;
  EXPECT_TRUE(list.DeleteStyle(ask));
  EXPECT_FALSE(testing_support::FileExists(folder_.File("Zed.sty")));
  EXPECT_EQ(NamesOf(list), std::vector<std::string>{"Standard"});
  EXPECT_EQ(list.current(), 0);
  EXPECT_EQ(asked, std::vector<std::string>(
                       2, "Suppression d'un style|Le style Zed va être supprimé définitivement."));
}

// The first entry is refused before any question is asked, even when its file exists, so the
// callback must never run.
TEST_F(StyleListTest, DeleteIsRefusedForTheFirstEntry) {
  Put("Standard.sty");
  StyleList list = List();
  bool asked = false;
  EXPECT_FALSE(list.DeleteStyle([&](const std::string&, const std::string&, int) {
    asked = true;
    return int{mrOk};
  }));
  EXPECT_FALSE(asked);
  EXPECT_TRUE(testing_support::FileExists(folder_.File("Standard.sty")));
}

// The Host overload reaches the same confirmation through ShowMessage. ScriptedHost answers OK
// once its queue is empty, so the second call deletes the file.
TEST_F(StyleListTest, DeleteThroughTheHostMessageBox) {
  Put("Zed.sty");
  StyleList list = List();
  ScriptedHost host;
  host.answers = {mrCancel};
  list.Select(1);
  EXPECT_FALSE(list.DeleteStyle(host, false));
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0].title, "Suppression d'un style");
  EXPECT_TRUE(list.DeleteStyle(host, false));
  EXPECT_FALSE(testing_support::FileExists(folder_.File("Zed.sty")));
}

// ModifyStyle calls the editor only for a selected later entry whose file exists. On entry 0 it
// returns false, and once Zed.sty is removed, CanModify and ModifyStyle both refuse, so exactly
// one path is opened.
TEST_F(StyleListTest, ModifyOpensTheEditorOnExistingFilesOnly) {
  Put("Zed.sty");
  StyleList list = List();
  std::vector<std::string> opened;
  const auto edit = [&](const std::string& path) {
    opened.push_back(path);
    return true;
  };
  EXPECT_FALSE(list.ModifyStyle(edit));
  list.Select(1);
  EXPECT_TRUE(list.ModifyStyle(edit));
  std::filesystem::remove(folder_.File("Zed.sty"));
  EXPECT_FALSE(list.CanModify());
  EXPECT_FALSE(list.ModifyStyle(edit));
  EXPECT_EQ(opened, std::vector<std::string>{folder_.File("Zed.sty")});
}

// CurrentFileChanged reports each change once: it returns true on the first call after the file
// changes and false afterwards until the file changes again.
TEST_F(StyleListTest, LiveReloadReportsEachChangeOnce) {
  Put("Zed.sty");
  StyleList list = List();
  list.Select(1);
  EXPECT_FALSE(list.CurrentFileChanged());
  Touch(folder_.File("Zed.sty"));
  EXPECT_TRUE(list.CurrentFileChanged());
  EXPECT_FALSE(list.CurrentFileChanged());
  // A save by replacement within the same clock tick still counts as a change.
  ASSERT_TRUE(WriteFileAtomically(folder_.File("Zed.sty"), "[title]\r\n<H2>~~</H2>\r\n"));
  EXPECT_TRUE(list.CurrentFileChanged());
  EXPECT_FALSE(list.CurrentFileChanged());
  // Selecting records the file as it is now.
  Touch(folder_.File("Zed.sty"));
  // Select records the file's present stamp, so the touch just before it is not reported.
  list.Select(1);
  EXPECT_FALSE(list.CurrentFileChanged());
}

// While the default file is missing, nothing is reported. Its appearance is reported once, and its
// removal is not reported.
TEST_F(StyleListTest, LiveReloadSeesTheDefaultFileAppearAndIgnoresAMissingOne) {
  StyleList list = List();
  EXPECT_FALSE(list.CurrentFileChanged());
  Put("Standard.sty");
  EXPECT_TRUE(list.CurrentFileChanged());
  EXPECT_FALSE(list.CurrentFileChanged());
  std::filesystem::remove(folder_.File("Standard.sty"));
  EXPECT_FALSE(list.CurrentFileChanged());
}

// InstallSharedResources copies the build's shared data into the program folder, and the styles it
// ships must then appear after the default entry, in sorted order.
TEST(ShippedStylesInstallTest, ProgramFolderGetsTheShippedStyles) {
  ScratchFolder appFolder;
  InstallSharedResources(TESSALINE_BINARY_DIR "/share/tessaline", appFolder.path());
  StyleList list(appFolder.File("Styles"), FrenchText);
  EXPECT_EQ(NamesOf(list),
            (std::vector<std::string>{"Standard", "Annonce", "Lettre sobre", "Newsletter"}));
}

}  // namespace
}  // namespace tess
