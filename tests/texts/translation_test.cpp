/*
 * Tests TranslateAllWindows, which replaces window and component texts with the values in the
 * window's record of the language file. It also tests WriteFormsTemplate, which writes the
 * built-in texts into an INI file and keeps the keys already there.
 */
#include "texts/translation.h"

#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "support/test_support.h"
#include "texts/language_fixture.h"
#include "texts/language_store.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

// Two windows: MainForm has components with and without caption, hint and name. msgform has no
// record in kFrenchSource.
std::vector<WindowText> BuiltInWindows() {
  return {
      {"MainForm",
       "Tessaline",
       {{"SendBut", "Envoi", true, "Envoyer le message", true},
        {"Sep1", "-", true, "", false},
        {"Grid", "", false, "Destinataires", true},
        {"", "sans nom", true, "", false}}},
      {"msgform", "", {{"NoMoreCb", "Ne plus afficher cette fenêtre", true, "", true}}},
  };
}

TEST(TranslationTest, ReplacesCaptionsAndHintsByName) {
  ScratchFolder folder;
  // The added lines land in the MainForm section, the last one in kFrenchSource, so the grid has
  // entries there.
  WriteLanguageFile(folder.File("Tessaline.fr"),
                    std::string(kFrenchSource) + "Grid=not a caption\nhint_Grid=Liste~ok\n");
  TLanguageStore store(folder.path());
  store.Open("fr");
  std::vector<WindowText> windows = BuiltInWindows();
  TranslateAllWindows(store, windows);
  const WindowText& main = windows[0];
  // The window caption comes from the key named after the window.
  EXPECT_EQ(main.caption, "Tessaline (fr)");
  EXPECT_EQ(main.components[0].caption, "Envoyer");
  EXPECT_EQ(main.components[0].hint, "Lancer l'envoi");
  EXPECT_EQ(main.components[1].caption, "-");
  // No caption to set on a grid; its hint comes as stored, "~" and all.
  EXPECT_EQ(main.components[2].caption, "");
  EXPECT_EQ(main.components[2].hint, "Liste~ok");
  // No record for msgform: the built-in text stays.
  EXPECT_EQ(windows[1].components[0].caption, "Ne plus afficher cette fenêtre");
}

TEST(TranslationTest, NothingChangesWithoutALanguageFile) {
  ScratchFolder folder;
  TLanguageStore store(folder.path());
  // Open finds no file, so every built-in text stays.
  store.Open("fr");
  std::vector<WindowText> windows = BuiltInWindows();
  TranslateAllWindows(store, windows);
  EXPECT_EQ(windows[0].caption, "Tessaline");
  EXPECT_EQ(windows[0].components[0].caption, "Envoi");
}

TEST(TranslationTest, FormsTemplateHoldsTheBuiltInTexts) {
  ScratchFolder folder;
  std::string path = folder.File("forms.ini");
  // The file already holds an old SendBut value and a key the program does not write.
  WriteFile(path, "[MainForm]\nSendBut=old\nUserKey=kept\n");
  ASSERT_TRUE(WriteFormsTemplate(BuiltInWindows(), path));
  // SendBut is updated in place and UserKey kept. New keys are appended, with a blank line after
  // each section, and a closing section is written. No entries appear for Sep1, Grid or the
  // unnamed component.
  EXPECT_EQ(ReadFile(path),
            "[MainForm]\nSendBut=Envoi\nUserKey=kept\nMainForm=Tessaline\n"
            "hint_SendBut=Envoyer le message\n\n"
            "[msgform]\nNoMoreCb=Ne plus afficher cette fenêtre\n\n"
            "[Tessaline]\nVersion=P1.15b\n");
}

}  // namespace
}  // namespace tess
