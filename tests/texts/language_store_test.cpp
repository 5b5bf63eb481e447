/*
 * Tests TLanguageStore against language files that WriteLanguageFile writes into a scratch folder.
 * It covers string lookup, ~ address keys, scrambled records, switching languages, missing or
 * damaged files, and picking the language from settings. LanguageStoreTest writes the fr file from
 * kFrenchSource and a small us file before each test. LanguageSettingsTest also points
 * XDG_CONFIG_HOME at a scratch folder and resets the settings trees, so only the settings a test
 * writes are seen.
 */
#include "texts/language_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/ini_file.h"
#include "platform/settings_keys.h"
#include "support/test_support.h"
#include "texts/language_fixture.h"

namespace tess {
namespace {

using testing_support::ScratchFolder;

class LanguageStoreTest : public ::testing::Test {
 protected:
  // Fresh files for each test, so no test sees another's changes.
  void SetUp() override {
    WriteLanguageFile(folder_.File("Tessaline.fr"), kFrenchSource);
    WriteLanguageFile(folder_.File("Tessaline.us"),
                      "[Strings]\nqsYes=Yes\n[Url]\nG=https://example.com/\n");
  }
  ScratchFolder folder_;
};

TEST_F(LanguageStoreTest, LookupFollowsTheStoredTexts) {
  TLanguageStore store(folder_.path());
  store.Open("fr");
  ASSERT_TRUE(store.IsOpen());
  EXPECT_EQ(store.Lookup("qsYes"), "Oui");
  // Keys match regardless of case.
  EXPECT_EQ(store.Lookup("QSYES"), "Oui");
  // A "~" in a stored value comes back as "|", which DialogText later turns into CR LF.
  EXPECT_EQ(store.Lookup("qsSendError"), "Erreur d'envoi :|%s");
  EXPECT_EQ(store.Lookup("qsTwoLines"), "un|deux");
  // Of two definitions of a key, the first counts.
  EXPECT_EQ(store.Lookup("qsTwice"), "premier");
  // A "[~]" value counts as present, yet Lookup answers with the key itself, just as for a missing
  // key. Only HasString tells the two apart.
  EXPECT_EQ(store.Lookup("qsTodo"), "qsTodo");
  EXPECT_TRUE(store.HasString("qsTodo"));
  EXPECT_EQ(store.Lookup("qsMissing"), "qsMissing");
  EXPECT_FALSE(store.HasString("qsMissing"));
}

TEST_F(LanguageStoreTest, ExpandsAddressKeysInEitherCase) {
  TLanguageStore store(folder_.path());
  store.Open("fr");
  // Letters match in either case, and the empty S and @ values make ~S~@ vanish.
  EXPECT_EQ(store.ExpandUrlKeys("voir ~g ou ~G, ~F; ~S~@."),
            "voir https://example.org/ ou https://example.org/, "
            "https://example.org/faq.html; .");
  EXPECT_EQ(store.ExpandUrlKeys("~x stays"), "~x stays");
  EXPECT_EQ(store.ExpandUrlKeys("no keys"), "no keys");
}

TEST_F(LanguageStoreTest, ReadsScrambledRecords) {
  TLanguageStore store(folder_.path());
  store.Open("fr");
  EXPECT_EQ(store.ReadScrambled("AdsText"),
            "Envoyé avec Tessaline\r\n# kept: no comments here\r\n~G");
  EXPECT_EQ(store.ExpandUrlKeys(store.ReadScrambled("AdsHtml")),
            "<p><a href=\"https://example.org/\">Tessaline</a></p>");
  // Scrambled on disk: the plain text is not in the record.
  EXPECT_EQ(store.ReadRecord("AdsText").find("Tessaline"), std::string::npos);
  EXPECT_EQ(store.ReadScrambled("NoSuchRecord"), "");
}

TEST(ScrambleTest, RoundTripsEveryByteAndRejectsThePlaceholder) {
  std::string all;
  // Every byte value appears three times, each time at a different position.
  for (int i = 0; i < 256 * 3; ++i) all += static_cast<char>(i);
  std::string stored = ScrambleText(all);
  // The stored form is one byte longer than the text: the check byte.
  EXPECT_EQ(stored.size(), all.size() + 1);
  EXPECT_NE(stored.substr(0, all.size()), all);
  EXPECT_EQ(UnscrambleText(stored), all);
  EXPECT_EQ(ScrambleText(""), "");
  EXPECT_EQ(UnscrambleText(""), "");
  // A single byte cannot hold text plus a check byte, so it reads as empty.
  EXPECT_EQ(UnscrambleText("x"), "");
  // Position 1: 'A' ^ 0x1F ^ 2; the check byte is the XOR of the plain bytes.
  EXPECT_EQ(ScrambleText("A"), std::string({static_cast<char>('A' ^ 0x1F ^ 2), 'A'}));

  // Writes "[~]" straight through TQDB, unscrambled. Reading it as a scrambled record must then
  // throw EConvertError rather than return text.
  ScratchFolder folder;
  LanguageSource source;
  source.records = {{"AdsText", ""}};
  WriteLanguageStore(source, folder.File("Tessaline.xx"));
  TQDB db;
  db.SetFileName(folder.File("Tessaline.xx"));
  db.WriteText("AdsText", "[~]");
  db.Close();
  TLanguageStore store(folder.path());
  store.Open("xx");
  EXPECT_THROW(store.ReadScrambled("AdsText"), EConvertError);
}

TEST_F(LanguageStoreTest, SwitchesOnlyToLanguagesThatExist) {
  TLanguageStore store(folder_.path());
  store.Open("fr");
  EXPECT_EQ(store.Lookup("qsYes"), "Oui");  // parses and keeps "Strings"
  // A code without a file is refused, and the current language and its parsed strings stay.
  EXPECT_FALSE(store.SelectLanguage("qc"));
  EXPECT_EQ(store.Code(), "fr");
  EXPECT_EQ(store.Lookup("qsYes"), "Oui");

  EXPECT_TRUE(store.SelectLanguage("us"));
  EXPECT_EQ(store.Code(), "us");
  EXPECT_EQ(store.Lookup("qsYes"), "Yes");
  // Strings and addresses now come only from the us file; nothing from fr carries over.
  EXPECT_EQ(store.Lookup("qsNo"), "qsNo");
  EXPECT_EQ(store.ExpandUrlKeys("~G ~F"), "https://example.com/ ~F");

  // An empty code rereads the current language and counts as success.
  EXPECT_TRUE(store.SelectLanguage(""));  // the current one, reread
  EXPECT_EQ(store.Code(), "us");
}

TEST_F(LanguageStoreTest, MissingOrDamagedFileLeavesAnEmptyStore) {
  testing_support::WriteFile(folder_.File("Tessaline.zz"), "not a record store at all");
  // qc has no file and zz is not a store. Both give a closed store that still reports its code and
  // falls back to the key or to empty text.
  for (const char* code : {"qc", "zz"}) {
    TLanguageStore store(folder_.path());
    store.Open(code);
    EXPECT_FALSE(store.IsOpen()) << code;
    EXPECT_EQ(store.Code(), code);
    EXPECT_EQ(store.Lookup("qsYes"), "qsYes");
    EXPECT_EQ(store.ExpandUrlKeys("~G"), "~G");
    EXPECT_EQ(store.ReadScrambled("AdsText"), "");
  }
  // The missing file is not created, so it cannot later pass for a language that exists.
  EXPECT_FALSE(testing_support::FileExists(folder_.File("Tessaline.qc")));
}

class LanguageSettingsTest : public LanguageStoreTest {
 protected:
  void SetUp() override {
    // The language files are written first. XDG_CONFIG_HOME is then redirected, and the settings
    // trees are reset so they read from the scratch folder.
    LanguageStoreTest::SetUp();
    if (const char* value = std::getenv("XDG_CONFIG_HOME")) saved_ = value;
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    ResetSettingsTrees();
  }
  void TearDown() override {
    if (saved_) {
      setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    // The old value is restored or removed, and the trees are reset again so later tests do not
    // read the scratch settings.
    ResetSettingsTrees();
  }
  ScratchFolder config_;
  std::optional<std::string> saved_;
};

TEST_F(LanguageSettingsTest, OpensTheLanguageOfTheSettings) {
  TLanguageStore store(folder_.path());
  // With no setting written yet, the store opens fr.
  store.OpenFromSettings();
  EXPECT_EQ(store.Code(), "fr");
  EXPECT_EQ(store.Lookup("qsYes"), "Oui");

  // After keys::kLanguage is set to "us" in the user settings, a new store opens the us file.
  ASSERT_TRUE(CurrentUserSettings().WriteString("Software\\TAZU Software\\Tessaline\\",
                                                keys::kLanguage, "us"));
  TLanguageStore english(folder_.path());
  english.OpenFromSettings();
  EXPECT_EQ(english.Code(), "us");
  EXPECT_EQ(english.Lookup("qsYes"), "Yes");
}

}  // namespace
}  // namespace tess
