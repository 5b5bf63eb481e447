/*
 * Tests how the user's settings are read from and written to an INI-backed tree, and the helpers
 * that build file-dialog filters and start folders. Defaults appear for a missing, empty or
 * damaged file, and every field round-trips. A table of stored settings drives both directions,
 * values of the wrong type fall back, and install keys reset the program folders. Each fixture
 * test redirects the home, config, data and program folders into a scratch folder, so the registry
 * file lives there. ReadFresh is the only way the tests read back, which makes each check depend
 * on the file rather than on the tree held in memory.
 */
#include "app/settings.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/settings_keys.h"
#include "support/test_support.h"
#include "util/email_address.h"

namespace tess {
namespace {

using testing_support::ScratchFolder;
using testing_support::WriteFile;

// Points the user's settings tree and every well-known folder into a scratch folder, and puts
// the environment back afterwards.
class SettingsTest : public ::testing::Test {
 protected:
  // The variables must be set before ComputeFolders derives the folders from them.
  // ResetSettingsTrees comes last so that the next tree opens the registry file under the scratch
  // config folder.
  void SetUp() override {
    Set("HOME", scratch_.File("home/"));
    Set("XDG_CONFIG_HOME", scratch_.File("config/"));
    Set("XDG_DATA_HOME", scratch_.File("data/"));
    Set("TESSALINE_HOME", scratch_.File("app/"));
    CreateFolders(scratch_.File("home/"));
    ComputeFolders();
    ResetSettingsTrees();
  }
  // Reading settings sets the numeric mailbox domain globally, so it is cleared here along with
  // the environment and folders, or the next test would inherit it.
  void TearDown() override {
    environment_.Restore();
    ComputeFolders();
    ResetSettingsTrees();
    SetNumericMailboxDomain("");
  }

  IniFile& Tree() { return CurrentUserSettings(); }
  // Under the XDG_CONFIG_HOME set in SetUp, so the tests can remove, write or inspect the file
  // directly.
  std::string RegistryFile() { return scratch_.File("config/tessaline/registry.ini"); }
  std::string App() { return AppFolder(); }
  std::string Home() { return scratch_.File("home/"); }

  TSettings ReadFresh() {
    ResetSettingsTrees();  // a new tree: what is read comes from the file
    TSettings settings;
    settings.ReadSettings(Tree());
    return settings;
  }

  ScratchFolder scratch_;

 private:
  void Set(const char* name, const std::string& value) { environment_.Set(name, value); }
  testing_support::EnvironmentGuard environment_;
};

// Three cases run through the same checks: no file at all, an empty file, and a damaged one. Each
// must give exactly a default TSettings.
TEST_F(SettingsTest, DefaultsWhenTheFileIsMissingEmptyOrDamaged) {
  // The explicit length keeps the embedded NUL byte, which the C-string constructor would stop at.
  // The rest mixes an unclosed header, an unparsable flag, a number too large for 32 bits, empty
  // values and keys, a line with no "=", and 100000 "[" characters.
  const std::string damaged = std::string("\0\xff\xfe garbage\n[", 13) +
                              "\n[Software\\Tazu Software\\Tessaline\\Send]\nQuickSend=bool:zz\n"
                              "MaxCount=int:99999999999\nPauseType=str:\n=int:4\nPauseCount\n"
                              "[Software\\Tazu Software\\Tessaline\\Header\nCharset=str:utf-8\n" +
                              std::string(100000, '[');
  const std::optional<std::string> contents[] = {std::nullopt, "", damaged};
  for (const auto& content : contents) {
    SCOPED_TRACE(content ? content->substr(0, 20) : "(no file)");
    // Removing first means the previous case's file never leaks into the no-file case.
    RemoveFile(RegistryFile());
    if (content) WriteFile(RegistryFile(), *content);
    TSettings settings = ReadFresh();
    // The lines after this pin what the defaults are: the emails database under XDG_DATA_HOME,
    // projects and templates under the program folder, and images and recipients at home.
    EXPECT_EQ(settings, TSettings());
    EXPECT_TRUE(settings.window.centred);
    EXPECT_EQ(settings.skin, "Tessaline.skn");
    EXPECT_EQ(settings.charset, "UTF-8");
    EXPECT_EQ(settings.emails_db, scratch_.File("data/") + "TAZU Software/Tessaline/Tessaline.edb");
    EXPECT_EQ(settings.path(FileKind::Projects), App() + "Projects/");
    EXPECT_EQ(settings.path(FileKind::Images), Home());
    EXPECT_EQ(settings.path(FileKind::Templates), App() + "Models/");
    EXPECT_EQ(settings.path(FileKind::Dest), Home());
    // Reading creates these program folders even when the file stores nothing.
    for (const char* folder : {"Projects/", "Sounds/", "Files/", "Styles/", "Models/"}) {
      EXPECT_TRUE(FolderExists(App() + folder)) << folder;
    }
  }
}

// Every field gets a value unlike its default, so a field that is not written or not read would
// show up in the comparison.
TEST_F(SettingsTest, EveryWrittenValueReadsBack) {
  TSettings out;
  out.log_file = "/var/log/mailing.log";
  out.text_import = "/h/import.txt";
  out.last_project = "/h/Projects/Promo été.mlg";
  out.skin = "hiskin.skn";
  out.emails_db = "/h/sent.edb";
  out.text2html = "/h/style.sty";
  out.sender = "Ann <ann@example.org>";
  out.reply_to = "reply@example.org";
  out.charset = "UTF-8";
  out.test1 = false;
  out.test2 = true;
  out.send = true;
  out.resume = true;
  out.test_address = "test@example.org";
  out.test_count = 7;
  out.quick_send = false;
  out.max_count = 100000;
  out.pause_type = 11;
  out.pause_count = 3;
  out.emails_db_check = 2;
  out.emails_db_use = false;
  // INT32_MIN is spelled this way because the literal 2147483648 does not fit in an int.
  out.sent_count = -2147483647 - 1;
  out.log_use = false;
  out.check_list = 0;
  // The password holds "=", a backslash and a newline, characters an INI line could split or
  // misread, so escaping must round-trip.
  out.smtp = {
      "smtp.example.org", "", "bulk@example.org", true, "ann", "p=a\\ss\nword", 120, 587, ssTls};
  out.smtp_ca_file = "/etc/ssl/own-ca.pem";
  // Each kind gets its own folder, so the test can see that reading created it. The check on
  // "chosen/14/" needs at least 15 kinds.
  for (int kind = 0; kind < kFileKindCount; ++kind) {
    out.paths[kind] = scratch_.File("chosen/") + std::to_string(kind) + "/file.x";
  }
  out.setup = 9;
  out.no_more = 2;
  out.dedup_flags = 42;  // bits 64 and 128 would read back as 0
  // A normal window (state 0) with a negative coordinate. Its bounds are written because the
  // window is not maximised.
  out.window = {0, -5, 10, 1024, 768, false};
  out.numeric_domain = "numeric.example";
  ASSERT_TRUE(out.WriteSettings(Tree()));

  TSettings in = ReadFresh();
  EXPECT_EQ(in, out);
  EXPECT_EQ(NumericMailboxDomain(), "numeric.example");
  // Reading created the folder of every path.
  EXPECT_TRUE(FolderExists(scratch_.File("chosen/14/")));

  // Values the file already holds are not written again: the file stays as it was.
  const auto before = IdentityOf(RegistryFile());
  // IdentityOf is unchanged only if the file was not rewritten, which shows that writing unchanged
  // values leaves the file alone.
  ASSERT_TRUE(in.WriteSettings(Tree()));
  EXPECT_EQ(IdentityOf(RegistryFile()), before);

  // A maximised window keeps the normal bounds of the session before.
  out.window = {2, 1, 1, 1, 1, false};
  // State 2 is stored, but width still holds the 1024 written before, not the placeholder 1.
  ASSERT_TRUE(out.WriteSettings(Tree()));
  EXPECT_EQ(Tree().ReadInteger(keys::window::kKey, keys::window::kState), 2);
  EXPECT_EQ(Tree().ReadInteger(keys::window::kKey, keys::window::kWidth), 1024);
  EXPECT_EQ(ReadFresh().window.state, 2);
}

// A stored value as text, so that two settings compare value by value.
std::string Shown(StoredSetting::ConstMember member) {
  // The variant holds a pointer to text, to a 32-bit number or to a flag. The last branch is taken
  // for the flag, so numbers print in decimal and flags as true or false.
  if (auto text = std::get_if<const std::string*>(&member)) return **text;
  if (auto number = std::get_if<const int32_t*>(&member)) return std::to_string(**number);
  return *std::get<const bool*>(member) ? "true" : "false";
}

// Every (section, key) the file holds, through every section below the root.
std::set<std::string> StoredNames(const IniFile& tree, const std::string& section = "") {
  std::set<std::string> names;
  for (const std::string& key : tree.KeyNames(section)) names.insert(section + " / " + key);
  for (const std::string& below : tree.SubsectionNames(section)) {
    names.merge(StoredNames(tree, section.empty() ? below : section + "\\" + below));
  }
  return names;
}

std::string NameOf(const StoredSetting& setting) {
  return std::string(setting.section) + " / " + std::string(setting.key);
}

// Walks the table itself: a value read but not written, written but not read, or written to
// a name the table does not hold fails here, whatever the value.
TEST_F(SettingsTest, EveryStoredSettingIsWrittenAndReadBackAndNothingElse) {
  // member returns a variant of mutable pointers into out, so the loop changes every tabled field
  // whatever its type.
  const std::span<const StoredSetting> table = StoredSettings();
  TSettings out;
  for (size_t i = 0; i < table.size(); ++i) {
    StoredSetting::Member member = table[i].member(out);
    if (auto text = std::get_if<std::string*>(&member)) {
      **text = scratch_.File("values/") + std::to_string(i);  // absolute, as paths must be
    } else if (auto number = std::get_if<int32_t*>(&member)) {
      // Unlike every default, and within the six bits of the deduplication options.
      **number = 30 + static_cast<int32_t>(i % 30);
    } else {
      bool* flag = std::get<bool*>(member);
      *flag = !*flag;
    }
  }
  // The loop may have set the state to a nonzero number. A maximised state would keep the old
  // bounds instead of those set here.
  out.window.state = 0;  // a normal window: its bounds are kept
  ASSERT_TRUE(out.WriteSettings(Tree()));

  TSettings in = ReadFresh();
  std::set<std::string> expected;
  for (const StoredSetting& setting : table) {
    SCOPED_TRACE(NameOf(setting));
    // A key is in the file exactly when the table marks it written, which catches both missing
    // writes and writes of read-only entries.
    EXPECT_EQ(Tree().KeyExists(setting.section, setting.key), setting.written);
    if (setting.written) {
      EXPECT_EQ(Shown(setting.const_member(in)), Shown(setting.const_member(out)));
      expected.insert(NameOf(setting));
    }
  }
  // The file holds no name beyond the written entries, so nothing is written outside the table.
  EXPECT_EQ(StoredNames(Tree()), expected);

  // The values the program only reads, put there by someone else.
  for (const StoredSetting& setting : table) {
    if (setting.written) continue;
    // Read-only entries are stored as text through Shown, so reading must accept "true"/"false"
    // and decimal text for flags and numbers.
    ASSERT_TRUE(Tree().WriteString(setting.section, setting.key, Shown(setting.const_member(out))))
        << NameOf(setting);
  }
  in = ReadFresh();
  // Now every entry, read-only ones included, must come back as set on out.
  for (const StoredSetting& setting : table) {
    EXPECT_EQ(Shown(setting.const_member(in)), Shown(setting.const_member(out))) << NameOf(setting);
  }
}

// Saving a project makes its SMTP settings the session's; the files only the settings know (the
// transcript and the CA file) must survive that, in memory and in the file.
TEST_F(SettingsTest, AProjectsSmtpSettingsKeepTheSettingsOwnFiles) {
  // The SMTP transcript is stored before reading. The project's SmtpSettings below does not carry
  // it.
  ASSERT_TRUE(Tree().WriteString(keys::smtp::kKey, keys::smtp::kLogfile, "/var/log/smtp.txt"));
  TSettings settings = ReadFresh();
  settings.smtp_ca_file = "/etc/ssl/own-ca.pem";
  const SmtpSettings project{
      "mx.example.org:2525", "", "me@example.org", true, "me", "pw", 30, 2525, ssNone};
  // Only smtp is replaced. smtp_log_file and smtp_ca_file are separate members, and both must
  // still be written and read back.
  settings.smtp = project;
  ASSERT_TRUE(settings.WriteSettings(Tree()));

  const TSettings again = ReadFresh();
  EXPECT_EQ(again.smtp, project);
  EXPECT_EQ(again.smtp_log_file, "/var/log/smtp.txt");
  EXPECT_EQ(again.smtp_ca_file, "/etc/ssl/own-ca.pem");
}

// Each stored value is of the wrong type, empty or relative. The expectations give the fallback
// for each.
TEST_F(SettingsTest, ValuesOfAnotherTypeOrEmptyFallBack) {
  IniFile& tree = Tree();
  tree.WriteInteger(keys::filenames::kKey, keys::filenames::kSkin, 3);        // text expected
  tree.WriteString(keys::header::kKey, keys::header::kCharset, "");           // empty text
  tree.WriteString(keys::send::kKey, keys::send::kMaxCount, "12");            // number expected
  tree.WriteInteger(keys::send::kKey, keys::send::kQuickSend, 0);             // flag as number
  tree.WriteBool(keys::send::kKey, keys::send::kPauseType, true);             // number as flag
  tree.WriteInteger(keys::send::kKey, "checklist", 3);                        // either spelling
  tree.WriteString(keys::smtp::kKey, keys::smtp::kServer, "");                // empty server
  tree.WriteString(keys::smtp::kKey, keys::smtp::kLogfile, "logs/smtp.txt");  // relative
  tree.WriteString(keys::paths::kKey, keys::paths::kValueNames[3], "");       // empty path
  tree.WriteInteger(keys::window::kKey, keys::window::kState, 1);
  tree.WriteString(keys::html_editor::kCommandKey, keys::html_editor::kDefaultValue, "bluefish %1");

  TSettings settings;
  // Values present before ReadSettings stay when the stored one is unusable: the server survives
  // an empty stored server, and the width survives a window section holding only the state.
  settings.smtp.Server = "account.example.org";  // what the default mail account gave
  settings.window.width = 640;                   // the window's current size
  settings.ReadSettings(tree);
  EXPECT_EQ(settings.skin, "Tessaline.skn");
  EXPECT_EQ(settings.charset, "UTF-8");
  // Text where a number is expected reads as 0, and a number 0 where a flag is expected reads as
  // false.
  EXPECT_EQ(settings.max_count, 0);
  EXPECT_FALSE(settings.quick_send);
  EXPECT_EQ(settings.pause_type, 1);
  EXPECT_EQ(settings.check_list, 3);
  EXPECT_EQ(settings.smtp.Server, "account.example.org");
  // A relative log path is resolved against the program folder.
  EXPECT_EQ(settings.smtp_log_file, App() + "logs/smtp.txt");
  EXPECT_EQ(settings.path(FileKind::Html), Home());
  // Only the state was stored. The width is the 640 set before reading, and the other bounds take
  // the values shown.
  EXPECT_EQ(settings.window, (WindowPlacement{1, 0, 0, 640, 600, false}));
  // With no description, the caption uses the editor command as stored. Once a description is set,
  // it takes the command's place.
  EXPECT_EQ(HtmlEditorCaption(settings, [](std::string_view) { return "Editer avec"; }),
            "Editer avec bluefish %1");
  settings.html_editor_description = "Bluefish";
  EXPECT_EQ(HtmlEditorCaption(settings, [](std::string_view) { return "Editer avec"; }),
            "Editer avec Bluefish");

  // The checklist topics start again from 15 when the value is gone.
  tree.DeleteKey(keys::send::kKey, keys::send::kCheckList);
  settings.ReadSettings(tree);
  EXPECT_EQ(settings.check_list, 15);
}

// The return value tells a first start (false) from a later one (true).
TEST_F(SettingsTest, InstallKeysResetTheProgramFoldersFromTheSecondStartOn) {
  IniFile& tree = Tree();
  // The first start writes the product keys but no paths section at all.
  EXPECT_FALSE(WriteInstallKeys(tree, "tessaline"));
  EXPECT_EQ(tree.ReadString(keys::kProduct, keys::kProductName), "Tessaline");
  EXPECT_EQ(tree.ReadString(keys::kProduct, keys::kExefile), "tessaline");
  EXPECT_EQ(tree.ReadString(keys::kProduct, keys::kPath), App());
  EXPECT_EQ(tree.ReadString(keys::kProduct, keys::kVersion), "1.15b");
  EXPECT_FALSE(tree.SectionExists(keys::paths::kKey));

  tree.WriteString(keys::paths::kKey, "Projects", "/elsewhere/a.mlg");
  tree.WriteString(keys::paths::kKey, "Text", "/elsewhere/b.txt");
  // A later start puts Projects and Templates back to the program folders, leaves other paths such
  // as Text alone, and recreates the program folders.
  EXPECT_TRUE(WriteInstallKeys(tree, "tessaline"));
  EXPECT_EQ(tree.ReadString(keys::paths::kKey, "Projects"), App() + "Projects/");
  EXPECT_EQ(tree.ReadString(keys::paths::kKey, "Templates"), App() + "Models/");
  EXPECT_EQ(tree.ReadString(keys::paths::kKey, "Text"), "/elsewhere/b.txt");
  for (const char* folder : {"Projects/", "Sounds/", "Files/", "Styles/", "Models/"}) {
    EXPECT_TRUE(FolderExists(App() + folder)) << folder;
  }
}

TEST(FileFiltersTest, ProjectsFilterAndTheKeysAskedFor) {
  const std::map<std::string, std::string, std::less<>> texts = {
      {"qsmlgFiles", "Projets Tessaline"},
      {"qsmlgExt", "*.mlg"},
      {"qsallFiles", "Tous les fichiers"},
      {"qsallExt", "*.*"}};
  std::set<std::string> asked;
  // The lookup records each key asked for and returns the key itself when there is no text for it.
  // That is why untranslated filters such as filters[3] show raw key names.
  auto lookup = [&](std::string_view key) {
    asked.insert(std::string(key));
    auto found = texts.find(key);
    return found == texts.end() ? std::string(key) : found->second;
  };
  auto filters = BuildFileFilters(lookup);
  EXPECT_EQ(filters[0], "Projets Tessaline (*.mlg)|*.mlg|Tous les fichiers (*.*)|*.*|");
  EXPECT_EQ(filters[3],
            "qshtmFiles (qshtmExt)|qshtmExt|qsimgFiles (qsimgExt)|qsimgExt|"
            "Tous les fichiers (*.*)|*.*|");
  EXPECT_EQ(filters[7], "Tous les fichiers (*.*)|*.*|");

  // The set comparison shows the list names exactly the keys used. The size check shows none is
  // listed twice.
  std::vector<std::string> keys = FileFilterKeys();
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), asked);
  EXPECT_EQ(keys.size(), asked.size());  // each once
}

TEST_F(SettingsTest, DialogStartsAndConfirmedFiles) {
  TSettings settings;
  const std::string docs_file = Home() + "letter.txt";
  // The folder differs only in case from the program's Files folder. The cases below show it is
  // still treated as the local files folder.
  const std::string local_file = App() + "FILES/import.txt";  // the LocalFiles folder, other case
  CreateFolders(App() + "FILES/");
  WriteFile(docs_file, "x");
  WriteFile(local_file, "x");
  settings.path(FileKind::Text) = App() + "Projects/notes.txt";
  settings.path(FileKind::Dest) = App() + "Files/";

  struct Case {
    FileKind kind;
    std::string current;
    FileDialogStart open;
  };
  // An existing file outside the local files opens at its own folder. A file inside them, a
  // missing file or none at all falls back to the stored path. For recipients, the stored path is
  // a folder, so no file name is proposed.
  const Case cases[] = {
      {FileKind::Text, docs_file, {Home(), "letter.txt"}},
      {FileKind::Text, local_file, {App() + "Projects/", "notes.txt"}},
      {FileKind::Text, Home() + "missing.txt", {App() + "Projects/", "notes.txt"}},
      {FileKind::Text, "", {App() + "Projects/", "notes.txt"}},
      {FileKind::Dest, docs_file, {App() + "Files/", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    EXPECT_EQ(OpenDialogStart(settings, c.kind, c.current), c.open);
  }
  // Saving starts at the current file even inside the local files folder, unlike opening.
  EXPECT_EQ(SaveDialogStart(settings, FileKind::Text, local_file),
            (FileDialogStart{App() + "FILES/", "import.txt"}));
  EXPECT_EQ(SaveDialogStart(settings, FileKind::Dest, ""), (FileDialogStart{App() + "Files/", ""}));

  // A recipients file chosen among the import results is not remembered; elsewhere it is.
  EXPECT_EQ(ConfirmOpenedFile(settings, FileKind::Dest, App() + "Files/out.txt"),
            App() + "Files/out.txt");
  EXPECT_EQ(settings.path(FileKind::Dest), App() + "Files/");
  ConfirmOpenedFile(settings, FileKind::Dest, docs_file);
  EXPECT_EQ(settings.path(FileKind::Dest), docs_file);
  ConfirmOpenedFile(settings, FileKind::Text, local_file);
  EXPECT_EQ(settings.path(FileKind::Text), local_file);
  EXPECT_EQ(ConfirmSavedFile(settings, FileKind::Log, Home() + "run.log"), Home() + "run.log");
  EXPECT_EQ(settings.path(FileKind::Log), Home() + "run.log");
}

}  // namespace
}  // namespace tess
