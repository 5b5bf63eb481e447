/*
 * Tests the recipient imports. AddressBookLines turns contacts into semicolon-separated lines
 * through a text lookup. RecipientImport, run in a started workspace, turns a vCard book, a SQLite
 * table, the Halvorine file or a plain text file into the recipients file, attaches it to the
 * workspace and reports through the host's shown messages. The database tests also cover the table
 * chooser, cancelling versus aborting mid-conversion, and when an existing target is replaced.
 */
#include "app/recipient_import.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "app/workspace_fixture.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/settings_keys.h"
#include "support/test_support.h"
#include "util/format.h"
#include "util/paths.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// --- The address-book lines ---------------------------------------------------------------------

TEST(AddressBookLinesTest, AppliesTheContactRules) {
  // The lookup drops the first two characters of each key, so the header line shows the rest of
  // each key.
  const TextLookup lookup = [](std::string_view key) { return std::string(key.substr(2)); };
  const std::vector<AddressBookContact> contacts = {
      // The display name is the address in another case: surname and given name, no blank.
      {"jean@example.org", "JEAN@example.org", "Dupont", "Jean", ""},
      // No names at all: the part before "@".
      {"'\"solo@example.org\"'", "", "", "", "\"Solo Ltd\""},
      // Invalid or missing addresses are left out.
      {"not-an-address", "X", "", "", ""},
      {"", "Nobody", "", "", ""},
      // A quote or a line break inside a value cannot break the record apart.
      {"q@example.org", "Le \"Grand\"\r\nChef", "", "", ""},
  };
  // The header has no trailing semicolon, but each contact line does. A display name that equals
  // the address gives the alias "DupontJean", and no names at all gives "solo". Outer quotes are
  // stripped, an inner double quote becomes an apostrophe, and CR and LF each become a space,
  // hence the two blanks.
  const std::vector<std::string> expected = {
      "\"Email\";\"Alias\";\"Name\";\"GivenName\";\"Company\"",
      "\"jean@example.org\";\"DupontJean\";\"Dupont\";\"Jean\";\"\";",
      "\"solo@example.org\";\"solo\";\"\";\"\";\"Solo Ltd\";",
      "\"q@example.org\";\"Le 'Grand'  Chef\";\"\";\"\";\"\";",
  };
  EXPECT_EQ(AddressBookLines(contacts, lookup), expected);
  // With no valid contact even the header is left out.
  EXPECT_TRUE(AddressBookLines({{"bad", "", "", "", ""}}, lookup).empty());
}

// --- The imports in a workspace
// -------------------------------------------------------------------

void RunSql(const std::string& file, const std::string& sql) {
  // sqlite3_open creates the file if needed. The error text is freed whether or not exec failed.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
  sqlite3_free(error);
  sqlite3_close(db);
}

class RecipientImportTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    // Messages shown while starting are cleared so LastMessage reflects only the test. With an
    // empty project, target_ ends in "Recipients.txt".
    workspace_ = Started();
    host_.shown.clear();
    target_ = DatabaseTarget(workspace_->settings(), "");
  }
  std::string LastMessage() const { return host_.shown.empty() ? "" : host_.shown.back().text; }
  // A database whose table "people" holds rows (SQL value lists).
  std::string Database(const std::string& rows, const std::string& more = "") {
    // The old file is removed so each call builds a fresh database holding only these rows.
    const std::string file = home_.File("db.sqlite");
    RemoveFile(file);
    RunSql(file, "CREATE TABLE people (note TEXT, email TEXT, name TEXT, age INTEGER);" +
                     (rows.empty() ? "" : "INSERT INTO people VALUES " + rows + ";") + more);
    return file;
  }
  // Stops the conversion at the given pump with stop (analysis takes one pump when the first
  // record fills every column, then one pump per record written).
  void StopAtPump(int pump, std::function<void()> stop) {
    // count lives in the mutable lambda, so each StopAtPump call counts from zero again.
    host_.onPump = [this, pump, stop, count = 0]() mutable {
      if (++count == pump) stop();
    };
  }

  std::unique_ptr<Workspace> workspace_;
  std::string target_;
};

TEST_F(RecipientImportTest, VCardBecomesTheRecipientsFile) {
  const std::string vcf = home_.File("contacts.vcf");
  WriteFile(vcf,
            "BEGIN:VCARD\nVERSION:3.0\nFN:Ann\nEMAIL:ann@example.org\nEND:VCARD\n"
            "BEGIN:VCARD\nVERSION:3.0\nFN:Bad\nEMAIL:bad\nEND:VCARD\n");
  RecipientImport import(*workspace_);
  // Of the two cards only Ann's address is valid, hence 1. Her alias comes from FN, lines end in
  // CR LF, and FirstLineFlag marks the header line.
  EXPECT_EQ(import.ImportAddressBook(vcf), 1);
  const std::string target = AddressBookTarget(workspace_->settings());
  EXPECT_EQ(import.Target(), target);
  EXPECT_EQ(ReadFile(target),
            "\"Email\";\"Alias\";\"Nom\";\"Pr\xC3\xA9nom\";\"Soci\xC3\xA9t\xC3\xA9\"\r\n"
            "\"ann@example.org\";\"Ann\";\"\";\"\";\"\";\r\n");
  EXPECT_EQ(workspace_->recipients().FileName(), target);
  EXPECT_TRUE(workspace_->recipients().FirstLineFlag());
  EXPECT_EQ(workspace_->recipients().GetRecordCount(false), 1);
  EXPECT_NE(LastMessage().find(target), std::string::npos) << LastMessage();

  // A book without a valid contact, or none at all, imports nothing and attaches nothing.
  WriteFile(vcf, "BEGIN:VCARD\nEMAIL:bad\nEND:VCARD\n");
  workspace_->recipients().SetRecipientsFile("", false, -1, -1);
  EXPECT_EQ(import.ImportAddressBook(vcf), 0);
  EXPECT_EQ(import.ImportAddressBook(home_.File("missing.vcf")), 0);
  EXPECT_EQ(import.ImportAddressBook(""), 0);  // no Thunderbird in this home
  // Each failed import leaves this message, and the recipients stay detached.
  EXPECT_EQ(LastMessage(), workspace_->Lookup("qsNulResultImport"));
  EXPECT_EQ(workspace_->recipients().FileName(), "");
}

TEST_F(RecipientImportTest, DatabaseExportsTheFilledColumnsAndSkipsEmptyRecords) {
  // The all-empty row is skipped, and the note column is left out because no row fills it. NULL
  // gives an empty field, "Ann; Jr" is written unquoted, and the line break becomes a space,
  // giving 3 records. The database path is remembered in the settings.
  const std::string db = Database(
      "(NULL, 'a@example.org', 'Ann; Jr', 30), ('', '', '', NULL),"
      "(NULL, 'b@example.org', NULL, 41), (NULL, NULL, 'line\nbreak', NULL)");
  RecipientImport import(*workspace_);
  EXPECT_EQ(import.ImportDatabase(db), 3);
  EXPECT_EQ(ReadFile(target_),
            "email;name;age\r\n"
            "a@example.org;Ann; Jr;30\r\n"
            "b@example.org;;41\r\n"
            ";line break;\r\n");
  EXPECT_EQ(workspace_->recipients().FileName(), target_);
  EXPECT_EQ(workspace_->recipients().GetRecordCount(false), 3);
  EXPECT_EQ(workspace_->settings().path(FileKind::Database), db);

  // Nothing chosen, nothing filled, a file that is no database: 0, and the error is shown.
  EXPECT_EQ(import.ImportDatabase(""), -1);
  EXPECT_EQ(import.ImportDatabase(Database("(NULL, '', NULL, NULL)")), 0);
  EXPECT_EQ(LastMessage(), workspace_->Lookup("qsNulResultImport"));
  WriteFile(db, "plain text, long enough to be no SQLite header at all");
  host_.shown.clear();
  EXPECT_EQ(import.ImportDatabase(db), 0);
  // A file that is not a database gives 0 and two messages, the first titled "Attention".
  ASSERT_EQ(host_.shown.size(), 2u);
  EXPECT_EQ(host_.shown[0].title, "Attention");
}

TEST_F(RecipientImportTest, TheChooserPicksAmongSeveralTables) {
  const std::string db = Database("('n', 'a@example.org', 'A', 1)",
                                  "CREATE TABLE other (mail TEXT); "
                                  "INSERT INTO other VALUES ('x@example.org'), ('y@example.org');");
  RecipientImport import(*workspace_);
  // With two tables and no chooser nothing is imported. The chooser gets the names in creation
  // order, and its 1 picks "other".
  EXPECT_EQ(import.ImportDatabase(db), 0);  // no chooser: no table
  std::vector<std::string> offered;
  import.ChooseTable = [&](const std::vector<std::string>& tables) { offered = tables;
  return 1;
};
EXPECT_EQ(import.ImportDatabase(db), 2);
EXPECT_EQ(offered, (std::vector<std::string>{"people", "other"}));
EXPECT_EQ(ReadFile(target_), "mail\r\nx@example.org\r\ny@example.org\r\n");
}  // namespace

TEST_F(RecipientImportTest, AnExistingTargetIsReplacedOnlyAtTheEnd) {
  const std::string db = Database(
      "('1', 'a@example.org', 'A', 1), ('2', 'b@example.org', 'B', 2), "
      "('3', 'c@example.org', 'C', 3)");
  WriteFile(target_, "old\r\n");
  RecipientImport import(*workspace_);
  // "Abandonner" after two records: the old file stays, alone in its folder.
  StopAtPump(3, [&] { import.CancelButClick(); });
  EXPECT_EQ(import.ImportDatabase(db), 0);
  EXPECT_EQ(ReadFile(target_), "old\r\n");
  std::vector<std::string> files;
  ListFiles(FolderOf(target_) + "*", files, false);
  EXPECT_EQ(files, (std::vector<std::string>{"Recipients.txt"}));
  // "Interrompre" after two records: what was converted replaces it.
  StopAtPump(3, [&] { workspace_->lists().AbortOperation(); });
  EXPECT_EQ(import.ImportDatabase(db), 2);
  EXPECT_EQ(ReadFile(target_),
            "note;email;name;age\r\n1;a@example.org;A;1\r\n2;b@example.org;B;2\r\n");
}

TEST_F(RecipientImportTest, CancellingANewTargetLeavesItUnattached) {
  const std::string db = Database("('1', 'a@example.org', 'A', 1), ('2', 'b@example.org', 'B', 2)");
  RecipientImport import(*workspace_);
  // Pump 2 comes after one record. With no old target the file is written directly, so the partial
  // file stays but is not attached.
  StopAtPump(2, [&] { import.CancelButClick(); });
  EXPECT_EQ(import.ImportDatabase(db), 0);
  EXPECT_TRUE(FileExists(target_));  // the partial file written directly stays
  EXPECT_EQ(workspace_->recipients().FileName(), "");
}

TEST_F(RecipientImportTest, TargetsAreNamedAfterTheProject) {
  const TSettings& settings = workspace_->settings();
  const std::string folder = FolderOf(settings.path(FileKind::LocalFiles));
  // The target takes the project's base name with .txt in the LocalFiles folder, or Recipients.txt
  // when there is no project. The address book always gets its own fixed name.
  EXPECT_EQ(DatabaseTarget(settings, ""), folder + "Recipients.txt");
  EXPECT_EQ(DatabaseTarget(settings, "/p/Soldes ete.mlg"), folder + "Soldes ete.txt");
  EXPECT_EQ(AddressBookTarget(settings), folder + "Adresse book.txt");
}

TEST_F(RecipientImportTest, HalvorineFileFromTheSettings) {
  RecipientImport import(*workspace_);
  // With no settings entry the file is unavailable, and trying it shows qsNoHalvorine.
  EXPECT_FALSE(import.HalvorineAvailable());
  EXPECT_FALSE(import.UseHalvorine());
  EXPECT_EQ(LastMessage(), workspace_->Lookup("qsNoHalvorine"));

  const std::string file = home_.File("halvorine.txt");
  ASSERT_TRUE(CurrentUserSettings().WriteString(keys::filenames::kKey,
                                                keys::filenames::kHalvorineTxt, file));
  // Available now means only that a file name is set. Using it fails silently while the file is
  // missing.
  EXPECT_TRUE(import.HalvorineAvailable());
  host_.shown.clear();
  EXPECT_FALSE(import.UseHalvorine());  // the file is not there: nothing happens
  EXPECT_TRUE(host_.shown.empty());

  WriteFile(file, "Email;Nom\r\na@example.org;A\r\nb@example.org;B\r\n");
  EXPECT_TRUE(import.UseHalvorine());
  EXPECT_EQ(workspace_->recipients().FileName(), file);
  // The count given is 2: the header line is not counted as a record.
  EXPECT_EQ(LastMessage(), Format(workspace_->Lookup("qsHalvorineSelected"), {2}));
}

TEST_F(RecipientImportTest, TextFileIsTakenAsItIs) {
  RecipientImport import(*workspace_);
  // A missing file is refused. An existing one is attached unconverted and also stored as the Dest
  // path.
  EXPECT_FALSE(import.UseTextFile(home_.File("none.txt")));
  const std::string file = home_.File("list.txt");
  WriteFile(file, "a@example.org\r\n");
  EXPECT_TRUE(import.UseTextFile(file));
  EXPECT_EQ(workspace_->recipients().FileName(), file);
  EXPECT_EQ(workspace_->settings().path(FileKind::Dest), file);
}

}  // namespace tess
}  // namespace tess
