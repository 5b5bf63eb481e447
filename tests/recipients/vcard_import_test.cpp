/*
 * Tests the address-book import: ParseVCards turns vCard text into contacts,
 * FindThunderbirdAddressBook locates the default profile's address book under a home folder, and
 * ReadThunderbirdAddressBook reads contacts from that SQLite file. Each expected contact lists the
 * address, display name, last name, first name and organisation, in that order. Only cards that
 * yield a usable address become contacts.
 */
#include "recipients/vcard_import.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "support/test_support.h"

namespace tess {
namespace {

using testing_support::ScratchFolder;
using testing_support::WriteFile;

struct VCardCase {
  const char* name;
  const char* text;
  // Contacts the text must give, one per card that yields an address, in card order; an empty list
  // means nothing is returned.
  std::vector<AddressBookContact> expected;
};

TEST(ParseVCardsTest, ReadsEachVersion) {
  const VCardCase cases[] = {
      // Quoted-printable with a soft break and a Latin-1 character set; the PREF address wins.
      {"2.1",
       "BEGIN:VCARD\r\nVERSION:2.1\r\n"
       "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:L=E9vy;Ren=\r\n=E9e\r\n"
       "FN;QUOTED-PRINTABLE:Ren=E9e L=E9vy\r\n"
       "EMAIL;INTERNET:old@example.org\r\nEMAIL;INTERNET;PREF:renee@example.org\r\n"
       "ORG:Atelier;Ventes\r\nEND:VCARD\r\n",
       {{"renee@example.org",
         "Ren\xC3\xA9"
         "e L\xC3\xA9vy",
         "L\xC3\xA9vy",
         "Ren\xC3\xA9"
         "e",
         "Atelier"}}},
      // A folded line, escaped commas, several cards, an invalid first address passed over.
      {"3.0",
       "BEGIN:VCARD\nVERSION:3.0\nFN:Dupont\\, Jean\nN:Dupont;Jean;;;\n"
       "EMAIL;TYPE=INTERNET:not an address\nEMAIL;TYPE=INTERNET:jean.dupont@exam\n ple.org\n"
       "END:VCARD\nBEGIN:VCARD\nVERSION:3.0\nEMAIL;TYPE=INTERNET,PREF:b@example.org\n"
       "END:VCARD\n",
       {{"jean.dupont@example.org", "Dupont, Jean", "Dupont", "Jean", ""},
        {"b@example.org", "", "", "", ""}}},
      // Groups, PREF=1 on the second address, quoted parameter values.
      {"4.0",
       "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Anna Berg\r\nN:Berg;Anna;;;\r\n"
       "item1.EMAIL;TYPE=\"home\":home@example.org\r\n"
       "item2.EMAIL;PREF=1;TYPE=work:work@example.org\r\nORG:Berg AB\r\nEND:VCARD\r\n",
       {{"work@example.org", "Anna Berg", "Berg", "Anna", "Berg AB"}}},
      // Lines outside a card and an unfinished card give nothing.
      {"stray", "EMAIL:x@example.org\nBEGIN:VCARD\nEMAIL:y@example.org\n", {}},
  };
  // Each case puts its name in the failure message, so a broken version is easy to identify.
  for (const VCardCase& c : cases) {
    EXPECT_EQ(ParseVCards(c.text), c.expected) << c.name;
  }
}

// Opens or creates the SQLite file and runs the whole script on it; a failing statement's message
// is printed with the failure.
void RunSql(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
  sqlite3_free(error);
  sqlite3_close(db);
}

TEST(ThunderbirdAddressBookTest, FindsTheDefaultProfileAndReadsItsCards) {
  ScratchFolder home;
  const std::string root = home.File(".thunderbird/");
  ASSERT_TRUE(CreateFolders(root + "other.profile") && CreateFolders(root + "main.default"));
  // Default=1 marks the profile to use, although its section comes second in the file.
  WriteFile(root + "profiles.ini",
            "[Profile1]\nName=other\nIsRelative=1\nPath=other.profile\n\n"
            "[Profile0]\nName=main\nIsRelative=1\nPath=main.default\nDefault=1\n");
  // The other profile has no address book: the default one's is found whatever the order.
  const std::string book = root + "main.default/abook.sqlite";
  // Properties are rows of card, name and value: c1 has only separate fields, so its display name
  // stays empty, while c2 also carries a _vCard whose address replaces its stale PrimaryEmail and
  // whose FN gives the name.
  RunSql(book,
         "CREATE TABLE properties (card TEXT, name TEXT, value TEXT);"
         "INSERT INTO properties VALUES ('c1', 'PrimaryEmail', 'ann@example.org'),"
         " ('c1', 'LastName', 'Smith'), ('c1', 'FirstName', 'Ann'), ('c1', 'Company', 'ACME'),"
         " ('c2', 'PrimaryEmail', 'stale@example.org'),"
         " ('c2', '_vCard', 'BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bo\r\n"
         "EMAIL;PREF=1:bo@example.org\r\nEND:VCARD\r\n');");
  ASSERT_EQ(FindThunderbirdAddressBook(home.path()), book);
  const std::vector<AddressBookContact> expected = {{"ann@example.org", "", "Smith", "Ann", "ACME"},
                                                    {"bo@example.org", "Bo", "", "", ""}};
  EXPECT_EQ(ReadThunderbirdAddressBook(book), expected);

  ScratchFolder empty;
  // A home with no Thunderbird folder gives an empty path rather than an error.
  EXPECT_EQ(FindThunderbirdAddressBook(empty.path()), "");
  // A file SQLite cannot read as a database makes the reader throw std::runtime_error.
  WriteFile(empty.File("junk.sqlite"), "not a database at all, just text long enough");
  EXPECT_THROW(ReadThunderbirdAddressBook(empty.File("junk.sqlite")), std::runtime_error);
}

}  // namespace
}  // namespace tess
