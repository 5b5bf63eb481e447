/*
 * Exercises TBlacklist, which keeps listed addresses as keys of a TQDB container file. Beside the
 * keys it keeps two lists of domain entries, stored as settings texts: whole domains, and endings
 * that begin with a dot. The fixture opens a fresh Blacklist.db in a scratch folder for every test
 * and can close and reopen it to check what Save put in the file. The tests cover the matching
 * rules, how typed text, imports, deletions and clearing change the keys and the modified flag,
 * and how lists load from settings written by other means. They also cover export, the helpers a
 * grid and a search box use, and how a closed or unreadable blacklist behaves.
 */
#include "recipients/blacklist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "store/qdb.h"
#include "support/test_support.h"
#include "util/format.h"

namespace tess {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

// A blacklist open on a fresh container in a scratch folder.
class BlacklistTest : public ::testing::Test {
 protected:
  // Every test starts on an empty blacklist that is already open.
  void SetUp() override { blacklist_.Open(File()); }
  std::string File() const { return folder_.File("Blacklist.db"); }
  // Used after Save, so the checks that follow see only what the file holds.
  void Reopen() {
    blacklist_.Close();
    blacklist_.Open(File());
  }
  // Collects the keys in the order ForEachAddress yields them; returning true asks it to go on.
  std::vector<std::string> Addresses() {
    std::vector<std::string> all;
    blacklist_.ForEachAddress([&](const std::string& address) {
      all.push_back(address);
      return true;
    });
    return all;
  }

  ScratchFolder folder_;
  TBlacklist blacklist_;
};

// --- Matching -------------------------------------------------------------------------------

TEST_F(BlacklistTest, MatchesRecordsDomainsAndEndingsByTheirOwnRules) {
  // The key is 260 characters long, past the 255 that count. An address with the same first 255
  // characters but a different domain therefore still hits the listed record.
  const std::string long_key(260, 'l');
  blacklist_.BlacklistAdd("A@B.C");
  blacklist_.BlacklistAdd(long_key + "@long.example");
  // The first character sorts each entry: "b.org" and "spaced.org " join the domains, and ".net",
  // ".fr" and ".c.io" join the endings.
  for (const char* entry : {"b.org", "spaced.org ", ".net", ".fr", ".c.io"}) {
    blacklist_.AddDomainEntry(entry);
  }
  struct Case {
    std::string address;
    bool listed;
  };
  const Case cases[] = {
      // Records: case ignored, the tested address trimmed of blanks and control characters.
      {"a@b.c", true},
      {" a@b.c ", true},
      {"\ta@B.c\r\n", true},
      {"a@b.cc", false},
      // Only the first 255 characters of a key count.
      {long_key + "@other.example", true},
      // A domain matches exactly that domain, case ignored, never its subdomains.
      {"x@b.org", true},
      {"X@B.ORG", true},
      {"x@a.b.org", false},
      {"x@b.org.uk", false},
      // An entry typed with a trailing blank matches nothing: addresses are trimmed.
      {"x@spaced.org", false},
      {"x@spaced.org ", false},
      // Endings compare with case and need the whole ending, dot included.
      {"x@b.net", true},
      {"x@b.NET", false},
      {"x@net", false},
      {"x@b.network", false},
      // The ending also occurs earlier in the address: the end is what counts.
      {"x@fr.example.fr", true},
      {"x@a.fr.com", false},
      // '.c.io' covers the subdomains of c.io, not c.io itself nor bc.io.
      {"x@a.c.io", true},
      {"x@c.io", false},
      {"x@bc.io", false},
      // Without "@" only a record or an ending can match.
      {"nobody.net", true},
      {"b.org", false},
      {"", false},
      {"   ", false},
  };
  // Printing the address lets a failing case name itself, blanks included.
  for (const Case& c : cases) {
    EXPECT_EQ(blacklist_.IsBlacklisted(c.address), c.listed) << "'" << c.address << "'";
  }
}

// "b.org" and "B.org" are kept as two entries. Deleting "B.ORG" removes the first case-insensitive
// match, "b.org", so "B.org" remains and still matches. Deleting "b.org" then removes the last
// copy, and a third delete finds nothing.
TEST_F(BlacklistTest, ARepeatedEntryKeepsMatchingUntilItsLastCopyIsDeleted) {
  blacklist_.AddDomainEntry("b.org");
  blacklist_.AddDomainEntry("B.org");
  blacklist_.AddDomainEntry(".fr");
  EXPECT_TRUE(blacklist_.DeleteDomainEntry("B.ORG"));
  EXPECT_EQ(blacklist_.Domains(), std::vector<std::string>{"B.org"});
  EXPECT_TRUE(blacklist_.IsBlacklisted("x@b.org"));
  EXPECT_TRUE(blacklist_.DeleteDomainEntry("b.org"));
  EXPECT_FALSE(blacklist_.IsBlacklisted("x@b.org"));
  EXPECT_FALSE(blacklist_.DeleteDomainEntry("b.org"));
  // Deleting looks only in the list the text would join.
  EXPECT_FALSE(blacklist_.DeleteDomainEntry("fr"));
  // ".FR" finds ".fr" in the endings list regardless of case, even though endings match addresses
  // with case.
  EXPECT_TRUE(blacklist_.DeleteDomainEntry(".FR"));
  EXPECT_FALSE(blacklist_.IsBlacklisted("x@a.fr"));
}

// Once closed, lookups report nothing listed and the count reads 0. Every call that would change
// the store or touch a file throws EQDBNoFile.
TEST_F(BlacklistTest, AClosedBlacklistListsNothingAndRefusesChanges) {
  blacklist_.BlacklistAdd("a@b.c");
  blacklist_.Close();
  EXPECT_FALSE(blacklist_.IsBlacklisted("a@b.c"));
  EXPECT_EQ(blacklist_.BlacklistCount(), 0);
  EXPECT_THROW(blacklist_.BlacklistAdd("a@b.c"), EQDBNoFile);
  EXPECT_THROW(blacklist_.Import(folder_.File("none.txt")), EQDBNoFile);
  EXPECT_THROW(blacklist_.Export(folder_.File("out.txt")), EQDBNoFile);
  EXPECT_THROW(blacklist_.ClearAll(), EQDBNoFile);
}

// --- Domain entries -------------------------------------------------------------------------

TEST_F(BlacklistTest, DomainEntriesGoWhereTheirFirstCharacterSendsThemAsTyped) {
  // Empty text is refused and does not mark the blacklist modified.
  EXPECT_FALSE(blacklist_.AddDomainEntry(""));
  EXPECT_FALSE(blacklist_.Modified());
  blacklist_.AddDomainEntry(".b.org");
  // Entries are stored exactly as typed, neither trimmed nor case-folded, as the lists below show.
  blacklist_.AddDomainEntry("b.org ");
  blacklist_.AddDomainEntry("Example.COM");
  blacklist_.AddDomainEntry(".Fr");
  EXPECT_TRUE(blacklist_.Modified());
  EXPECT_EQ(blacklist_.Domains(), (std::vector<std::string>{"b.org ", "Example.COM"}));
  EXPECT_EQ(blacklist_.TopLevels(), (std::vector<std::string>{".b.org", ".Fr"}));
  // DomainListItems gives the domains first and then the endings, each in the order they were
  // added.
  EXPECT_EQ(blacklist_.DomainListItems(),
            (std::vector<std::string>{"b.org ", "Example.COM", ".b.org", ".Fr"}));
  // Both lists are emptied, so neither a domain nor an ending matches afterwards.
  blacklist_.ClearDomainEntries();
  EXPECT_TRUE(blacklist_.DomainListItems().empty());
  EXPECT_FALSE(blacklist_.IsBlacklisted("x@example.com"));
  EXPECT_FALSE(blacklist_.IsBlacklisted("x@a.b.org"));
}

// --- Adding ---------------------------------------------------------------------------------

TEST_F(BlacklistTest, TypedTextAddsItsValidPiecesUntrimmed) {
  struct Case {
    std::string text;
    int accepted, added;
  };
  const Case cases[] = {
      {"a@b.c;x", 1, 1},
      // The piece keeps its leading blank: a key no trimmed address will ever match.
      {"a@b.c; d@e.f", 2, 1},
      {"A@B.C", 1, 0},
      {"t\tab@b.c", 0, 0},  // a TAB is refused in typed text
      {";;", 0, 0},
  };
  for (const Case& c : cases) {
    const BlacklistTypedResult result = blacklist_.AddTypedAddresses(c.text);
    EXPECT_EQ(result.accepted, c.accepted) << c.text;
    EXPECT_EQ(result.added, c.added) << c.text;
  }
  EXPECT_EQ(Addresses(), (std::vector<std::string>{" d@e.f", "a@b.c"}));
  EXPECT_FALSE(blacklist_.IsBlacklisted("d@e.f"));
}

TEST_F(BlacklistTest, TypedTextReportsTheRowOfItsLastAddress) {
  blacklist_.AddTypedAddresses("c@x.org;a@x.org");
  EXPECT_EQ(blacklist_.AddTypedAddresses("b@x.org").lastPosition, 1);
  EXPECT_EQ(blacklist_.AddTypedAddresses("C@X.ORG;junk").lastPosition, 2);
  EXPECT_EQ(blacklist_.AddTypedAddresses("junk").lastPosition, -1);
}

// The second add differs only in case, so it finds the saved key: Modified stays false and
// OnAddressAdded is not called again.
TEST_F(BlacklistTest, OnlyANewAddressCountsAsAChange) {
  int signalled = 0;
  blacklist_.OnAddressAdded = [&] { ++signalled; };
  blacklist_.BlacklistAdd("a@b.c");
  blacklist_.Save();
  EXPECT_FALSE(blacklist_.Modified());
  blacklist_.BlacklistAdd("A@b.C");
  EXPECT_FALSE(blacklist_.Modified());
  EXPECT_EQ(signalled, 1);
  EXPECT_EQ(blacklist_.BlacklistCount(), 1);
}

// --- Import and export ----------------------------------------------------------------------

TEST_F(BlacklistTest, ImportCountsEveryValidFieldEvenWhenAlreadyListed) {
  blacklist_.BlacklistAdd("D@E.F");
  const std::string file = folder_.File("in.txt");
  WriteFile(file, "a@b.c;junk;d@e.f\r\n\" g@h.i \";;www@x.y\r\nnothing here\r\n");
  std::vector<int> percents;
  BlacklistProgress progress;
  // The reported percentages must never go down and must end at 100.
  progress.percent = [&](int percent) { percents.push_back(percent); };
  const BlacklistImportResult result = blacklist_.Import(file, progress);
  EXPECT_TRUE(result.opened);
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(result.imported, 3);
  EXPECT_EQ(Addresses(), (std::vector<std::string>{"a@b.c", "D@E.F", "g@h.i"}));
  ASSERT_FALSE(percents.empty());
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 100);
}

// keepGoing returning false stops after the first address has been added. The result reports the
// stop and counts that one address.
TEST_F(BlacklistTest, ImportStopsWhenAskedAndReportsAMissingFile) {
  const std::string file = folder_.File("in.txt");
  WriteFile(file, "a@b.c\nd@e.f\ng@h.i\n");
  BlacklistProgress progress;
  progress.keepGoing = [] { return false; };
  const BlacklistImportResult result = blacklist_.Import(file, progress);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.imported, 1);
  EXPECT_EQ(blacklist_.BlacklistCount(), 1);

  // A missing file is reported through opened and an error naming the file, not by an exception.
  const BlacklistImportResult missing = blacklist_.Import(folder_.File("none.txt"));
  EXPECT_FALSE(missing.opened);
  EXPECT_NE(missing.error.find("none.txt"), std::string::npos) << missing.error;
}

// Domain entries are not exported. Keys come out in case-insensitive order, each followed by CR
// LF, and the folders deep/er are created on the way.
TEST_F(BlacklistTest, ExportWritesKeyOrderWithCrLfAfterEachAddress) {
  for (const char* address : {"b@x.org", "C@x.org", "a@x.org"}) blacklist_.BlacklistAdd(address);
  blacklist_.AddDomainEntry("not.exported");
  const std::string file = folder_.File("deep/er/out.txt");
  const BlacklistExportResult result = blacklist_.Export(file);
  EXPECT_TRUE(result.written) << result.error;
  EXPECT_EQ(result.exported, 3);
  EXPECT_EQ(ReadFile(file), "a@x.org\r\nb@x.org\r\nC@x.org\r\n");
}

// An empty blacklist still writes, leaving an empty file. A stopped export keeps the lines written
// before the stop and drops the old contents.
TEST_F(BlacklistTest, ExportOfNothingOrStoppedEarlyReplacesTheOldFile) {
  const std::string file = folder_.File("out.txt");
  WriteFile(file, "old contents\r\n");
  EXPECT_TRUE(blacklist_.Export(file).written);
  EXPECT_EQ(ReadFile(file), "");

  blacklist_.BlacklistAdd("a@x.org");
  blacklist_.BlacklistAdd("b@x.org");
  BlacklistProgress progress;
  progress.keepGoing = [] { return false; };
  const BlacklistExportResult stopped = blacklist_.Export(file, progress);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.exported, 1);
  EXPECT_EQ(ReadFile(file), "a@x.org\r\n");
}

// "plain" is a file, so no folder can be made under it: written is false and the error names the
// path.
TEST_F(BlacklistTest, ExportIntoAnImpossiblePlaceFailsAndSaysWhere) {
  WriteFile(folder_.File("plain"), "a file, not a folder");
  const BlacklistExportResult result = blacklist_.Export(folder_.File("plain/out.txt"));
  EXPECT_FALSE(result.written);
  EXPECT_NE(result.error.find("plain/out.txt"), std::string::npos) << result.error;
}

// --- Deleting and clearing ------------------------------------------------------------------

TEST_F(BlacklistTest, DeleteRemovesTheAddressesFoundWhateverTheirCase) {
  // Keys match regardless of case, and the return counts the removals: 2 of 3 here, with the
  // missing address ignored. Modified is set again after Save had cleared it.
  for (const char* address : {"a@x.org", "b@x.org", "c@x.org"}) blacklist_.BlacklistAdd(address);
  blacklist_.Save();
  EXPECT_EQ(blacklist_.Delete({"A@X.ORG", "missing@x.org", "c@x.org"}), 2);
  EXPECT_TRUE(blacklist_.Modified());
  EXPECT_EQ(Addresses(), std::vector<std::string>{"b@x.org"});
}

TEST_F(BlacklistTest, ClearAllEmptiesTheAddressesAndKeepsTheDomainEntries) {
  blacklist_.BlacklistAdd("a@x.org");
  blacklist_.AddDomainEntry("b.org");
  blacklist_.Save();
  blacklist_.ClearAll();
  EXPECT_TRUE(blacklist_.Modified());
  EXPECT_EQ(blacklist_.BlacklistCount(), 0);
  EXPECT_FALSE(blacklist_.IsBlacklisted("a@x.org"));
  EXPECT_TRUE(blacklist_.IsBlacklisted("x@b.org"));
  // Still case-insensitive after the store was made afresh.
  blacklist_.BlacklistAdd("c@x.org");
  // The rebuilt store still compares keys without case.
  EXPECT_TRUE(blacklist_.IsBlacklisted("C@X.ORG"));
  blacklist_.Save();
  // After the reopen, only the address added after ClearAll is there, and the domain list came
  // back with it.
  Reopen();
  EXPECT_EQ(Addresses(), std::vector<std::string>{"c@x.org"});
  EXPECT_EQ(blacklist_.Domains(), std::vector<std::string>{"b.org"});
}

// --- Persistence ----------------------------------------------------------------------------

TEST_F(BlacklistTest, AddressesAndListsSurviveSaveCloseAndReopen) {
  // The duplicate domain survives the save as two lines. Neither Save nor a fresh Open leaves
  // Modified set.
  blacklist_.BlacklistAdd("a@x.org");
  blacklist_.AddDomainEntry("b.org");
  blacklist_.AddDomainEntry("b.org");
  blacklist_.AddDomainEntry(".fr");
  blacklist_.Save();
  EXPECT_FALSE(blacklist_.Modified());
  Reopen();
  EXPECT_FALSE(blacklist_.Modified());
  EXPECT_EQ(Addresses(), std::vector<std::string>{"a@x.org"});
  EXPECT_EQ(blacklist_.Domains(), (std::vector<std::string>{"b.org", "b.org"}));
  EXPECT_EQ(blacklist_.TopLevels(), std::vector<std::string>{".fr"});
  EXPECT_TRUE(blacklist_.IsBlacklisted("x@a.fr"));

  // A raw TQDB on the same file shows the stored layout: each list is one settings text with CR LF
  // after every entry, and QDBCaseSensitive is saved as false.
  TQDB store;
  store.SetFileName(File());
  EXPECT_EQ(store.ReadSettingText("Domains"), "b.org\r\nb.org\r\n");
  EXPECT_EQ(store.ReadSettingText("TopLevels"), ".fr\r\n");
  EXPECT_FALSE(store.ReadSettingBool("QDBCaseSensitive"));
}

TEST_F(BlacklistTest, OpenReadsListsAtAnyLineEndAndMakesKeysCaseInsensitive) {
  // The store is written directly with case-sensitive keys and with lines ended by CR, LF and CR
  // LF, to show what Open does with them.
  blacklist_.Close();
  {
    TQDB store;
    store.SetFileName(File());
    store.SetCaseSensitive(true);
    store.AddRecord("A@B.C", "1");
    // An empty line must not become an ending that every address ends with; an ending without
    // its dot, written by something else, still matches by the plain rule.
    store.WriteSettingText("Domains", "a.org\rb.org\nc.org\r\n\r\n");
    store.WriteSettingText("TopLevels", ".fr\r\n\r\ncom");
    store.Close();
  }
  blacklist_.Open(File());
  EXPECT_FALSE(blacklist_.Modified());
  EXPECT_EQ(blacklist_.Domains(), (std::vector<std::string>{"a.org", "b.org", "c.org"}));
  EXPECT_EQ(blacklist_.TopLevels(), (std::vector<std::string>{".fr", "com"}));
  EXPECT_TRUE(blacklist_.IsBlacklisted("a@b.c"));
  EXPECT_TRUE(blacklist_.IsBlacklisted("x@c.org"));
  // "com", with no leading dot, matches any address ending in it.
  EXPECT_TRUE(blacklist_.IsBlacklisted("x@anything.com"));
  EXPECT_FALSE(blacklist_.IsBlacklisted("x@y.net"));
}

// A file that is not a container makes Open throw EQDBError. The blacklist stays closed, and the
// file's bytes are left untouched.
TEST_F(BlacklistTest, AFileThatIsNoStoreIsRefusedAndLeftAlone) {
  blacklist_.Close();
  WriteFile(File(), "not a container");
  EXPECT_THROW(blacklist_.Open(File()), EQDBError);
  EXPECT_FALSE(blacklist_.IsOpen());
  EXPECT_FALSE(blacklist_.IsBlacklisted("a@b.c"));
  EXPECT_EQ(ReadFile(File()), "not a container");
}

// --- Grid, search and labels ----------------------------------------------------------------

TEST_F(BlacklistTest, TheGridShowsOneEmptyRowForAnEmptyBlacklist) {
  // An empty blacklist still reports one row for a grid to show. AddressAt gives "" both for that
  // row and for any row past the end.
  EXPECT_EQ(blacklist_.GridRowCount(), 1);
  EXPECT_EQ(blacklist_.AddressAt(0), "");
  blacklist_.BlacklistAdd("b@x.org");
  blacklist_.BlacklistAdd("a@x.org");
  EXPECT_EQ(blacklist_.GridRowCount(), 2);
  EXPECT_EQ(blacklist_.AddressAt(1), "b@x.org");
  EXPECT_EQ(blacklist_.AddressAt(2), "");
}

TEST_F(BlacklistTest, SearchGoesOnFromTheLastRowShownAndWrapsAtTheEnd) {
  // With no addresses, the single empty row is returned.
  EXPECT_EQ(blacklist_.Search("x"), 0);  // nothing to find: the only row
  for (const char* address : {"anna@x.org", "bob@y.org", "carl@x.org", "dora@y.org"}) {
    blacklist_.BlacklistAdd(address);
  }
  blacklist_.AddressAt(0);  // the grid painted row 0 last
  // The search starts at the row after the one last painted (row 0), ignores case, and leaves out
  // whatever follows the first ';'.
  EXPECT_EQ(blacklist_.Search("Y.ORG;ignored"), 1);
  blacklist_.AddressAt(2);
  // Row 2 was painted last, so the search starts at row 3 and finds dora there.
  EXPECT_EQ(blacklist_.Search("y.org"), 3);
  // From the last row the search starts again at the first.
  EXPECT_EQ(blacklist_.Search("@X"), 0);
  // Not found: the last row.
  blacklist_.AddressAt(0);
  // Nothing matches "zzz", so the last row, 3, comes back.
  EXPECT_EQ(blacklist_.Search("zzz"), 3);
  // ";" leaves no text to search for, and the result is -1.
  EXPECT_EQ(blacklist_.Search(";"), -1);
}

// BlacklistGridLabel always uses the capitalised plural form. BlacklistTimerLabel puts the given
// title before the count and uses the singular for 0 and 1.
TEST(BlacklistLabelTest, CountTextsFollowTheirTwoForms) {
  EXPECT_EQ(BlacklistGridLabel(1), "LISTE NOIRE : 1 adresses");
  EXPECT_EQ(BlacklistGridLabel(12), "LISTE NOIRE : 12 adresses");
  const std::pair<int, std::string> cases[] = {
      {0, "Liste noire : 0 adresse"},
      {1, "Liste noire : 1 adresse"},
      {2, "Liste noire : 2 adresses"},
  };
  for (const auto& [count, text] : cases) {
    EXPECT_EQ(BlacklistTimerLabel("Liste noire", count), text);
  }
}

}  // namespace
}  // namespace tess
