/*
 * Tests RecipientsFile, which reads the first lines of a delimited recipients file to settle its
 * separator, whether line one holds field names, the names themselves and a lower-cased sample
 * record. The address column is named Email and unnamed columns %1, %2 and so on. The same object
 * then counts records, splits lines, reads records by number and watches the file's stamp,
 * reanalysing when it changes. It tells the front end through OnFileSet and OnRecordCountChanged.
 * Several tests check that ForEachRecord splits and numbers lines the same way SplitRecord,
 * SplitQuoted, ReadDelimitedFile and RecipientsReader do. The fixture writes each content to
 * dest.txt in a scratch folder.
 */
#include "recipients/recipients_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "recipients/recipients_reader.h"
#include "support/test_support.h"
#include "util/delimited_file.h"
#include "util/splitting.h"
#include "util/text_tools.h"

namespace tess {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

std::string Repeat(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// n lines "userI@example.org".
std::string Addresses(int n) {
  std::string text;
  // Every line ends with CR LF, numbered from user1.
  for (int i = 1; i <= n; ++i) text += "user" + std::to_string(i) + "@example.org\r\n";
  return text;
}

class RecipientsFileTest : public ::testing::Test {
 protected:
  // Returns the full path so a test can hand it back to SetRecipientsFile or read its stamp.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = scratch_.File(name);
    testing_support::WriteFile(path, bytes);
    return path;
  }
  // Rewrites a file and gives it a modification time of its own, so that its stamp changes
  // however quickly the test runs.
  void Rewrite(const std::string& path, const std::string& bytes) {
    const auto before = std::filesystem::last_write_time(path);
    testing_support::WriteFile(path, bytes);
    // The new time is 7 seconds past the old one, so FileStamp differs even when both writes fall
    // within the same clock tick.
    std::filesystem::last_write_time(path, before + std::chrono::seconds(7));
  }
  // -1 for the stored stamp and count means nothing stored is reused and every count comes from
  // the file itself. dest_ is returned so a test can chain its checks.
  RecipientsFile& Set(const std::string& content, bool fieldLine = false) {
    dest_.SetRecipientsFile(Write("dest.txt", content), fieldLine, -1, -1);
    return dest_;
  }

  testing_support::ScratchFolder scratch_;
  RecipientsFile dest_;
};

// Each case gives the content and the first-line flag a project passes in, followed by what the
// analysis finds. "\n" as the separator means one value per line. An empty separator means no line
// split consistently. Names and samples are joined with "|", and both are empty for an empty file
// or a lone line feed.
TEST_F(RecipientsFileTest, AnalysisFindsSeparatorNamesAndSample) {
  struct Case {
    std::string what, content;
    bool field_line;  // as given
    std::string separator;
    bool first_line;            // as found
    std::string names, sample;  // joined with "|"
  } cases[] = {
      {"addresses, 9 lines in 10", Addresses(4) + "\r\n" + Addresses(5), false, "\n", false,
       "Email", "user1@example.org"},
      {"addresses, 8 lines in 10: one column, no separator",
       Addresses(4) + "\r\nnobody\r\n" + Addresses(4), false, "", false, "Email",
       "user1@example.org"},
      {"addresses, the flag given by a project is dropped", Addresses(3), true, "\n", false,
       "Email", "user1@example.org"},
      {"a field-name line above one address column", "E-mail\r\n" + Addresses(9), false, "\n", true,
       "Email", "user1@example.org"},
      {"field names", "Nom;Prénom;E-mail\r\nDUPONT;Anne;Anne@X.org\r\nMartin;Paul;paul@x.org\r\n",
       false, ";", true, "Nom|Prénom|Email", "dupont|anne|anne@x.org"},
      {"field names unknown to the tokens, flag given by a project",
       "Civ,Qui,Courriel,Code\nM.,Luc,luc@x.org,75011\n", true, ",", true, "Civ|Qui|Email|Code",
       "m.|luc|luc@x.org|75011"},
      {"data holding the token nom",
       "nom;marie-claire;marie@x.org\ndurand;luc;luc@x.org\nli;wu;wu@x.org\nbo;al;al@x.org\n",
       false, ";", false, "Nom|Marie-Claire|Email", "nom|marie-claire|marie@x.org"},
      {"URLs do not make / the separator",
       Repeat("Dupont;http://x.org/a/b/c;a@x.org\n", 4) + "Li;https://y.org/d/e/f;l@y.org\n", false,
       ";", false, "%1|%2|Email", "dupont|http://x.org/a/b/c|a@x.org"},
      {"/ as the separator, told by the field names",
       "Nom / Prénom / Email\n" + Repeat("Dupont/Anne/a@x.org\n", 4), false, "/", true,
       "Nom|Prénom|Email", "dupont|anne|a@x.org"},
      // "/" and "$" may appear in an address, so without field names each whole line passes
      // for one.
      {"/ as the separator, without field names", Repeat("Dupont/Anne/a@x.org\n", 5), false, "\n",
       false, "Email", "dupont/anne/a@x.org"},
      {"a quoted value holds the separator", Repeat("\"Dupont; Anne\";\"a@x.org\";Paris\n", 5),
       false, ";", false, "%1|Email|%3", "dupont; anne|a@x.org|paris"},
      {"TAB", Repeat("Dupont\tAnne, Marie\ta@x.org\n", 6), false, "\t", false, "%1|%2|Email",
       "dupont|anne, marie|a@x.org"},
      {"comma, address not always in the same column",
       Repeat("Dupont,a@x.org,Paris\n", 3) + "b@x.org,Dupont,Paris\n", false, ",", false,
       "%1|Email|%3", "dupont|a@x.org|paris"},
      {"dollar", "Name $ Email $ Zip\n" + Repeat("Dupont$a@x.org$75011\n", 5), false, "$", true,
       "Name|Email|Zip", "dupont|a@x.org|75011"},
      {"dollar, data that is no address", Repeat("Dupont (Anne)$a@x.org\n", 5), false, "$", false,
       "%1|Email", "dupont (anne)|a@x.org"},
      {"mixed: the majority of lines decides",
       Repeat("a;b;c@x.org\n", 6) + Repeat("a,b,c@x.org\n", 4), false, ";", false, "%1|%2|Email",
       "a|b|c@x.org"},
      {"no valid address", Repeat("Dupont;Anne;Paris\n", 4), false, ";", false, "%1|%2|%3",
       "dupont|anne|paris"},
      {"a short line leaves sample values empty", "a;b\nc;d;e@x.org\nf;g;h@x.org\ni;j;k@x.org\n",
       false, ";", false, "%1|%2|Email", "a|b|"},
      {"empty file", "", false, "", false, "", ""},
      {"one empty line", "\n", false, "", false, "", ""},
  };
  // SCOPED_TRACE adds the case's description to every failure in the loop. HasEmailField has to
  // agree with whether Email appears among the names.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecipientsFile& dest = Set(c.content, c.field_line);
    EXPECT_EQ(dest.GetSeparator(), c.separator);
    EXPECT_EQ(dest.FirstLineFlag(), c.first_line);
    EXPECT_EQ(JoinRange(dest.FieldNames(), 0, -1, "|"), c.names);
    EXPECT_EQ(JoinRange(dest.SampleValues(), 0, -1, "|"), c.sample);
    EXPECT_EQ(dest.HasEmailField(), c.names.find("Email") != std::string::npos);
  }
}

// Up to three lines, each separator under which some line shows an address gets one vote, and
// the preference for the earlier of TAB ; , / $ then weighs more than that vote.
TEST_F(RecipientsFileTest, SmallFilesVoteByAddressColumn) {
  struct Case {
    std::string content, separator;
    std::vector<std::string> names;
  } cases[] = {
      {"Dupont;Anne;a@x.org", ";", {"%1", "%2", "Email"}},
      {"Dupont;a@x.org\nMartin;m@x.org\n", ";", {"%1", "Email"}},
      {"Dupont Anne;a@x.org\nx y\n", ";", {"%1", "Email"}},
      {"Dupont,a@x.org\nMartin,m@x.org\n", "\t", {"%1"}},
      {"Dupont,Anne", "\t", {"%1"}},
      // No address: three lines outvote the preference.
      {"Dupont,Anne\nLi,Wu\nBo,Al\n", ",", {"%1", "%2"}},
      // A single line that is an address is a list of one.
      {"Dupont$a@x.org\n", "\n", {"Email"}},
  };
  // None of these short files is taken to have a field-name line. Two comma lines with addresses
  // still come out as TAB and one field, as does a comma line without one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    RecipientsFile& dest = Set(c.content);
    EXPECT_EQ(dest.GetSeparator(), c.separator);
    EXPECT_FALSE(dest.FirstLineFlag());
    EXPECT_THAT(dest.FieldNames(), ElementsAreArray(c.names));
  }
}

// The header holds Nom, Prénom, E-mail and Ville; an empty line sits between the two records.
TEST_F(RecipientsFileTest, FieldNameLineIsKeptAsHeaderAndLeftOutOfTheCount) {
  RecipientsFile& dest =
      Set("Nom;Prénom;E-mail;Ville\r\nDupont;Anne;a@x.org;Paris\r\n\r\nLi;Wu;w@x.org\r\n");
  // HeaderLine keeps the header lower-cased, while FieldName keeps the spelling of the file.
  EXPECT_EQ(dest.HeaderLine(), "nom;prénom;e-mail;ville");
  EXPECT_EQ(dest.FieldCount(), 4);
  EXPECT_EQ(dest.FieldName(1), "Prénom");
  EXPECT_EQ(dest.FieldName(-1), "");
  EXPECT_EQ(dest.FieldName(4), "");
  EXPECT_EQ(dest.FieldIndex("VILLE"), 3);
  EXPECT_EQ(dest.FieldIndex("%2"), 1);
  // E-mail was renamed Email, so the file's own name no longer resolves.
  EXPECT_EQ(dest.FieldIndex("E-mail"), -1);  // renamed
  EXPECT_TRUE(dest.HasEmailField());
  // Without the flag, no count is made yet and -1 comes back. Counting on demand gives 3: the two
  // records plus the empty line, with the header left out.
  EXPECT_EQ(dest.GetRecordCount(false), -1);
  EXPECT_EQ(dest.GetRecordCount(true), 3);

  // Passing false again still finds the header, because its names are recognised tokens.
  dest.SetRecipientsFile(dest.FileName(), false, -1, -1);  // the tokens find the names again
  EXPECT_TRUE(dest.FirstLineFlag());
  // Without a header, HeaderLine is empty and every line counts.
  Set("Dupont;Anne;a@x.org\nLi;Wu;w@x.org\n");
  EXPECT_EQ(dest.HeaderLine(), "");
  EXPECT_EQ(dest.GetRecordCount(true), 2);
}

TEST_F(RecipientsFileTest, Windows1252AndByteOrderMarkReachNamesAndValuesAsUtf8) {
  // Bytes that are not valid UTF-8 are read as Windows-1252 and turned into UTF-8: 0xE9 gives é
  // and 0xC9 gives É. Samples lower-case only ASCII letters, which is why "LÉGER" becomes "lÉger".
  RecipientsFile& dest = Set("Nom;Pr\xE9nom;Email\r\nL\xC9GER;Zo\xE9;z@x.org\r\nA;B;b@x.org\r\n");
  EXPECT_THAT(dest.FieldNames(), ElementsAre("Nom", "Prénom", "Email"));
  EXPECT_THAT(dest.SampleValues(), ElementsAre("lÉger", "zoé", "z@x.org"));

  // The UTF-8 byte order mark is dropped before analysis. "Email" is therefore recognised on the
  // first line, and the record handed on carries no mark.
  Set("\xEF\xBB\xBF"
      "Email;Ville\nz@x.org;Paris\n");
  EXPECT_TRUE(dest.FirstLineFlag());
  EXPECT_THAT(dest.FieldNames(), ElementsAre("Email", "Ville"));
  std::vector<std::string> lines;
  dest.ForEachRecord([&](int64_t, const std::string& line, const std::vector<std::string>&) {
    lines.push_back(line);
    return true;
  });
  EXPECT_THAT(lines, ElementsAre("z@x.org;Paris"));
}

TEST_F(RecipientsFileTest, OnlyTheFirstHundredLinesAreAnalysed) {
  // Read whole, the commas would outvote the semicolons.
  const std::string content =
      Repeat("a;b;c@x.org\n", RecipientsFile::kAnalysedLines) + Repeat("a,b,c@x.org\n", 100000);
  // Only the first kAnalysedLines lines decide the separator, so the 100000 comma lines after them
  // cannot change it.
  RecipientsFile& dest = Set(content);
  EXPECT_EQ(dest.GetSeparator(), ";");
  EXPECT_THAT(dest.FieldNames(), ElementsAre("%1", "%2", "Email"));
  EXPECT_EQ(dest.GetRecordCount(false), -1);  // a large file is counted only when asked
  // Counting on demand reads the whole file; with no header, every line counts.
  EXPECT_EQ(dest.GetRecordCount(true), RecipientsFile::kAnalysedLines + 100000);
}

TEST_F(RecipientsFileTest, LongLineIsAnalysedInOnePass) {
  // A 10 MiB value in the first line. The sample keeps it at full length and the field count stays
  // 3, so the line was not cut short.
  const std::string value(10 * 1024 * 1024, 'v');
  RecipientsFile& dest = Set("Dupont;" + value + ";a@x.org\n" + Repeat("Li;w;w@x.org\n", 3));
  EXPECT_EQ(dest.GetSeparator(), ";");
  EXPECT_EQ(dest.FieldCount(), 3);
  EXPECT_EQ(dest.SampleValues()[1].size(), value.size());
}

TEST_F(RecipientsFileTest, MissingFileHasNoNameNoFieldsAndNoRecords) {
  int notified = 0;
  dest_.OnFileSet = [&] { ++notified; };
  dest_.SetRecipientsFile(scratch_.File("missing.txt"), true, -1, -1);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(dest_.FileName(), "");
  EXPECT_EQ(dest_.FileStamp(), -1);
  EXPECT_EQ(dest_.FileSize(), 0);
  EXPECT_FALSE(dest_.FirstLineFlag());
  EXPECT_EQ(dest_.GetSeparator(), "??");
  EXPECT_EQ(dest_.FieldCount(), 0);
  EXPECT_FALSE(dest_.HasEmailField());
  EXPECT_THAT(dest_.SampleValues(), IsEmpty());
  EXPECT_EQ(dest_.GetRecordCount(false), -1);
  EXPECT_EQ(dest_.ForEachRecord(nullptr), -1);
  EXPECT_FALSE(dest_.CheckFileChange());
}

TEST_F(RecipientsFileTest, ReadErrorEndsTheAnalysis) {
  // Reading this file's first bytes fails with EIO.
  const std::string unreadable = "/proc/self/mem";
  ASSERT_TRUE(FileExists(unreadable));
  // A readable file is analysed first, so the unreadable one has earlier state to replace.
  Set("Nom;Email\nLi;l@x.org\n");
  dest_.SetRecipientsFile(unreadable, true, -1, -1);
  EXPECT_EQ(dest_.FileName(), unreadable);
  EXPECT_EQ(dest_.GetSeparator(), "");
  EXPECT_EQ(dest_.FieldCount(), 0);  // nothing left from the previous file
  EXPECT_THAT(dest_.SampleValues(), IsEmpty());
  EXPECT_EQ(dest_.GetRecordCount(true), -1);
  EXPECT_THROW(dest_.ForEachRecord(nullptr), std::system_error);
}

// A stored count is reused while the stored stamp equals the file's stamp, or when no stamp was
// stored (-1). A different stamp, or a stored count of -1, makes GetRecordCount(true) count the
// file's 3 addresses.
TEST_F(RecipientsFileTest, StoredCountIsKeptWhileTheStampMatches) {
  const std::string path = Write("dest.txt", Addresses(3));
  const int32_t stamp = FileStamp(path);
  ASSERT_NE(stamp, -1);
  struct Case {
    int32_t stored_stamp;
    int64_t stored_count, expected;
  } cases[] = {
      {stamp, 42, 42},  // not recounted: the file holds 3
      {-1, 42, 42},     // an import's count, no stamp
      {stamp ^ 1, 42, 3},
      {stamp, -1, 3},
  };
  for (const Case& c : cases) {
    // Whatever is stored, FileStamp and FileSize always describe the file as it is now.
    dest_.SetRecipientsFile(path, false, c.stored_stamp, c.stored_count);
    EXPECT_EQ(dest_.FileStamp(), stamp);
    EXPECT_EQ(dest_.FileSize(), static_cast<int64_t>(Addresses(3).size()));
    EXPECT_EQ(dest_.GetRecordCount(true), c.expected) << c.stored_stamp << " " << c.stored_count;
  }
}

TEST_F(RecipientsFileTest, WatchReanalysesAChangedFileAndCountsSmallOnes) {
  const std::string path = Write("dest.txt", Addresses(5));
  int sets = 0;
  std::vector<int64_t> counts;
  dest_.OnFileSet = [&] { ++sets; };
  dest_.OnRecordCountChanged = [&](int64_t count) { counts.push_back(count); };
  dest_.SetRecipientsFile(path, false, FileStamp(path), 99);
  // The stamp matches, so there is no change to report and the stored 99 stands.
  EXPECT_FALSE(dest_.CheckFileChange());  // counted already, as stored
  EXPECT_EQ(dest_.GetRecordCount(false), 99);

  // The rewrite gives a new stamp. The next check reanalyses, raises OnFileSet a second time,
  // finds the header and, the file being small, counts it: 2 records, reported once.
  Rewrite(path, "Nom;Email\nLi;l@x.org\nBo;b@x.org\n");
  EXPECT_TRUE(dest_.CheckFileChange());
  EXPECT_EQ(sets, 2);
  EXPECT_EQ(dest_.FileStamp(), FileStamp(path));
  EXPECT_EQ(dest_.GetSeparator(), ";");
  EXPECT_TRUE(dest_.FirstLineFlag());
  EXPECT_THAT(dest_.FieldNames(), ElementsAre("Nom", "Email"));
  EXPECT_EQ(dest_.GetRecordCount(false), 2);  // the stored 99 dropped, the small file counted
  EXPECT_THAT(counts, ElementsAre(2));
  // A second check with the stamp unchanged does nothing.
  EXPECT_FALSE(dest_.CheckFileChange());
  EXPECT_EQ(sets, 2);

  // A removed file is a change too: the state is cleared as for a missing file, and a further
  // check finds nothing new.
  ASSERT_TRUE(RemoveFile(path));
  EXPECT_TRUE(dest_.CheckFileChange());
  EXPECT_EQ(dest_.FileName(), "");
  EXPECT_EQ(dest_.FieldCount(), 0);
  EXPECT_FALSE(dest_.CheckFileChange());
}

TEST_F(RecipientsFileTest, WatchLeavesLargeFilesUncounted) {
  // Each line is 36 bytes. The integer division gives the most whole lines that fit, which keeps
  // the file below kAutoCountSize.
  const std::string line = "Dupont;Anne;anne.dupont@example.org\n";
  const std::string path = Write(
      "dest.txt", Repeat(line, static_cast<int>(RecipientsFile::kAutoCountSize / line.size())));
  dest_.SetRecipientsFile(path, false, -1, -1);
  ASSERT_LT(dest_.FileSize(), RecipientsFile::kAutoCountSize);
  // The file was set with no count, so the first check counts it and reports a change.
  EXPECT_TRUE(dest_.CheckFileChange());
  EXPECT_EQ(dest_.GetRecordCount(false), RecipientsFile::kAutoCountSize / line.size());

  // One more line brings the file to kAutoCountSize or above. Reanalysis still happens, but the
  // count is left at -1 until asked for.
  Rewrite(path, Repeat(line, static_cast<int>(RecipientsFile::kAutoCountSize / line.size()) + 1));
  EXPECT_TRUE(dest_.CheckFileChange());
  ASSERT_GE(dest_.FileSize(), RecipientsFile::kAutoCountSize);
  EXPECT_EQ(dest_.GetRecordCount(false), -1);
  EXPECT_FALSE(dest_.CheckFileChange());
}

TEST_F(RecipientsFileTest, NotificationsFollowTheFileAndTheCount) {
  std::vector<std::string> events;
  dest_.OnFileSet = [&] {
    // The analysis is done by the time the front end hears of the file.
    events.push_back("set:" + std::to_string(dest_.FieldCount()));
  };
  dest_.OnRecordCountChanged = [&](int64_t count) {
    events.push_back("count:" + std::to_string(count));
  };
  // Expected events: set:2 from the analysis, then count:1 from the first count. The second count
  // and SetRecordCount(1) change nothing, so only SetRecordCount(-1) adds count:-1.
  Set("Nom;Email\nLi;l@x.org\n");
  dest_.GetRecordCount(true);
  dest_.GetRecordCount(true);  // counted already
  dest_.SetRecordCount(1);     // unchanged
  dest_.SetRecordCount(-1);
  EXPECT_THAT(events, ElementsAre("set:2", "count:1", "count:-1"));
}

TEST_F(RecipientsFileTest, SplitRecordPadsAndReturnsTheAddress) {
  RecipientsFile& dest = Set("Nom;Prénom;Email;Ville\nDupont;Anne;a@x.org;Paris\n");
  RecipientRecord record;
  // The quoted value loses its quotes and keeps its ';'. The record is padded to the four fields,
  // and the value of the Email column is returned.
  EXPECT_EQ(dest.SplitRecord("Li;\"Wu; Bo\";w@x.org", record), "w@x.org");
  EXPECT_THAT(record, ElementsAre("Li", "Wu; Bo", "w@x.org", ""));
  // Field lookup by name ignores ASCII case. %9 lies outside the record and gives "".
  EXPECT_EQ(dest.GetField(record, "prénom"), "Wu; Bo");
  EXPECT_EQ(dest.GetField(record, "%9"), "");
  EXPECT_EQ(dest.SplitRecord("", record), "");
  EXPECT_THAT(record, ElementsAre("", "", "", ""));
  // A longer line keeps all six values and returns what sits in the Email column, "c".
  EXPECT_EQ(dest.SplitRecord("a;b;c;d;e;f", record), "c");
  EXPECT_EQ(record.size(), 6u);  // longer lines keep their extra values

  dest.SetEmailInRecord(record, "new@x.org");
  EXPECT_EQ(record[2], "new@x.org");
  RecipientRecord short_record = {"Li"};
  // SetEmailInRecord writes only when the record reaches the Email column, so a one-value record
  // stays as it was.
  dest.SetEmailInRecord(short_record, "new@x.org");
  EXPECT_THAT(short_record, ElementsAre("Li"));
}

TEST_F(RecipientsFileTest, SplitRecordWithoutSeparatorTakesTheWholeLine) {
  RecipientsFile& dest = Set(Addresses(10));
  ASSERT_EQ(dest.GetSeparator(), "\n");
  RecipientRecord record;
  // With "\n" as the separator the whole line is one field: the blanks around it are trimmed and
  // the quotes removed, so the ';' stays inside the address.
  EXPECT_EQ(dest.SplitRecord(" \"a;b@x.org\" ", record), "a;b@x.org");
  EXPECT_THAT(record, ElementsAre("a;b@x.org"));

  Set("Dupont,Anne\nMartin,Paul\n");
  ASSERT_FALSE(dest.HasEmailField());
  // Without an Email field, SplitRecord returns "" and SetEmailInRecord leaves the record alone.
  EXPECT_EQ(dest.SplitRecord("Li,w@x.org", record), "");
  dest.SetEmailInRecord(record, "new@x.org");
  EXPECT_THAT(record, ElementsAre("Li", "w@x.org"));

  RecipientsFile unset;
  // A RecipientsFile with no file still puts the whole line in the record and returns no address.
  EXPECT_EQ(unset.SplitRecord("a;b", record), "");
  EXPECT_THAT(record, ElementsAre("a;b"));
}

TEST_F(RecipientsFileTest, ForEachRecordNumbersRecordsAfterTheFieldNames) {
  struct Seen {
    int64_t number;
    std::string line;
    std::vector<std::string> values;
  };
  std::vector<Seen> seen;
  auto record = [&](int64_t number, const std::string& line, const std::vector<std::string>& v) {
    seen.push_back({number, line, v});
    return true;
  };
  // The quoted ';' inside the address does not split it, and the quotes stay in the value. The
  // return is 3, the number of the last line read.
  Set("Nom;Email\r\nLi;l@x.org\r\n\r\nBo;\"b;1\"@x.org\r\n");
  EXPECT_EQ(dest_.ForEachRecord(record), 3);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].number, 1);
  EXPECT_EQ(seen[0].line, "Li;l@x.org");
  EXPECT_EQ(seen[1].number, 3);  // the empty line is numbered, not handed on
  EXPECT_THAT(seen[1].values, ElementsAre("Bo", "\"b;1\"@x.org"));

  seen.clear();
  // Without a header, numbering starts with the first line of the file.
  Set("Li;l@x.org\nBo;b@x.org\nAl;a@x.org\n");
  EXPECT_EQ(dest_.ForEachRecord(record), 3);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].number, 1);
  EXPECT_EQ(seen[0].line, "Li;l@x.org");

  int calls = 0;
  EXPECT_EQ(
      dest_.ForEachRecord([&](int64_t number, const std::string&, const std::vector<std::string>&) {
        ++calls;
        // The callback returns false at record 2, which stops the walk: two calls, and 2 returned.
        return number < 2;
      }),
      2);
  EXPECT_EQ(calls, 2);

  seen.clear();
  Set(Addresses(10));
  EXPECT_EQ(dest_.ForEachRecord(record), 10);
  ASSERT_EQ(seen.size(), 10u);
  // With one address per line, each record holds exactly one value.
  EXPECT_THAT(seen[9].values, ElementsAre("user10@example.org"));
}

TEST_F(RecipientsFileTest, ReadRecordFindsARecordByItsNumber) {
  Set("Nom;Email\r\nLi;l@x.org\r\n\r\nBo;b@x.org\r\n");
  RecipientRecord record;
  // ReadRecord numbers lines as ForEachRecord does, header excluded.
  ASSERT_TRUE(dest_.ReadRecord(3, record));
  EXPECT_THAT(record, ElementsAre("Bo", "b@x.org"));
  ASSERT_TRUE(dest_.ReadRecord(2, record));  // the empty line: every field empty
  EXPECT_THAT(record, ElementsAre("", ""));
  EXPECT_FALSE(dest_.ReadRecord(4, record));
}

// A session splits each line with SplitRecord, the other readers get ForEachRecord's values:
// both must see the same fields, quotes and blanks however placed.
TEST_F(RecipientsFileTest, ForEachRecordSplitsAsSplitRecord) {
  // The fixed seed makes the 3000 random lines the same on every run. Each line is up to 13
  // characters drawn from letters, blanks, ';', both quotes, commas and TAB.
  std::mt19937 random(20240611);
  const std::string alphabet = "a ;\"',\t";
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) {
    std::string line(random() % 14, ' ');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    lines.push_back(line);
  }
  // The header's Email name lets the analysis settle on ';' whatever the random lines hold; the
  // assert confirms it.
  std::string content = "Nom;Email\n";
  for (const std::string& line : lines) content += line + "\n";
  Set(content);
  ASSERT_EQ(dest_.GetSeparator(), ";");
  std::vector<std::string> expected;
  int64_t handed = 0;
  dest_.ForEachRecord(
      [&](int64_t number, const std::string& line, const std::vector<std::string>& values) {
        ++handed;
        EXPECT_EQ(line, lines[number - 1]);
        EXPECT_EQ(values, SplitQuoted(line, expected, ';')) << "[" << line << "]";
        return true;
      });
  // Lines that split into no values are not handed on, so the handed count equals the lines
  // SplitQuoted turns into at least one value.
  EXPECT_EQ(handed, std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
              return !SplitQuoted(line, expected, ';').empty();
            }));

  // The same for separators a project never gets from the analysis, the quote itself included.
  const std::string path = Write("plain.txt", content);
  // The separators run through TAB, blank, comma, double quote and single quote, each checked line
  // by line against SplitQuoted.
  for (char separator : std::string("\t ,\"'")) {
    ReadDelimitedFile(
        path, std::string(1, separator), 2,
        [&](int64_t number, const std::string& line, const std::vector<std::string>& values) {
          EXPECT_EQ(values, SplitQuoted(line, expected, separator))
              << "[" << line << "] on [" << separator << "] line " << number;
          return true;
        });
  }
}

// Lines past the analysed ones can be anything; reading them stays linear in their length.
TEST_F(RecipientsFileTest, ForEachRecordReadsHugeUnbalancedLines) {
  const int size = 10 * 1024 * 1024;
  // open_quote opens a quote that is never closed, followed by repeated "a;" until it passes 10
  // MiB. quotes is 10 MiB plus one double quotes.
  std::string open_quote = "\"";
  while (open_quote.size() < static_cast<size_t>(size)) open_quote += "a;";
  const std::string quotes(size + 1, '"');
  Set("Nom;Email\n" + Repeat("Li;l@x.org\n", RecipientsFile::kAnalysedLines) + open_quote + "\n" +
      quotes + "\n");
  std::vector<std::vector<std::string>> tail;
  EXPECT_EQ(dest_.ForEachRecord(
                [&](int64_t number, const std::string&, const std::vector<std::string>& values) {
                  // Numbers exclude the header, so the last ordinary line is kAnalysedLines - 1...
                  // no: it is kAnalysedLines. The tail therefore holds that line and the two huge
                  // ones, and the return counts them all: kAnalysedLines + 2.
                  if (number > RecipientsFile::kAnalysedLines - 1) tail.push_back(values);
                  return true;
                }),
            RecipientsFile::kAnalysedLines + 2);
  ASSERT_EQ(tail.size(), 3u);
  // The quote is never closed, so the whole line is one field.
  ASSERT_EQ(tail[1].size(), 1u);
  EXPECT_EQ(tail[1][0], open_quote);
  EXPECT_EQ(tail[2], std::vector<std::string>{"\""});  // pairs of quotes peeled to the last one
}

// The session reads lines with RecipientsReader, the other readers with ForEachRecord: they
// must see the same lines, whatever the endings, encodings and lengths.
TEST_F(RecipientsFileTest, ForEachRecordSeesTheLinesTheSessionReaderSees) {
  // The content starts with a byte order mark and a header. It is built from random pieces that
  // mix CR, LF and CR LF, é in Windows-1252 and in UTF-8, quotes and blanks, with an occasional
  // run of 20000 to 39999 x's. It ends on a line followed by a lone CR.
  std::mt19937 random(7);
  const std::string pieces[] = {"a", "b", ";", " ", "\r", "\n", "\r\n", "\xE9", "\xC3\xA9", "\""};
  std::string content = "\xEF\xBB\xBFNom;Email\r\n";
  while (content.size() < 300000) {
    if (random() % 500 == 0) content += std::string(20000 + random() % 20000, 'x');
    content += pieces[random() % std::size(pieces)];
  }
  content += "\nthe last line;without an ending\r";
  Set(content);
  ASSERT_EQ(dest_.GetSeparator(), ";");
  ASSERT_TRUE(dest_.FirstLineFlag());

  RecipientsReader reader;
  ASSERT_TRUE(reader.Open(dest_.FileName(), true));
  std::vector<std::string> session_lines;
  for (std::string line; reader.NextLine(line);) session_lines.push_back(line);
  ASSERT_GT(session_lines.size(), 300u);

  int64_t handed = 0;
  const int64_t counted = dest_.ForEachRecord(
      [&](int64_t number, const std::string& line, const std::vector<std::string>&) {
        ++handed;
        EXPECT_EQ(line, session_lines.at(number - 1)) << number;
        return true;
      });
  // ForEachRecord returns the number of lines the session reader yields, hands on just the
  // non-empty ones, and the full count agrees with both.
  EXPECT_EQ(counted, static_cast<int64_t>(session_lines.size()));
  EXPECT_EQ(handed, std::count_if(session_lines.begin(), session_lines.end(),
                                  [](const std::string& line) { return !line.empty(); }));
  EXPECT_EQ(dest_.GetRecordCount(true), counted);
}

TEST_F(RecipientsFileTest, CountExcludesOnlyTheFieldNameLine) {
  struct Case {
    std::string content;
    int64_t count;
  } cases[] = {
      {std::string(100000, '\n'), 100000},  // as many line feeds as a count can take at once
      {Repeat("a@x.org\r\n", 5000) + "z@x.org", 5001},
      {"E-mail\n" + Repeat("a@x.org\r\n", 5000) + "z@x.org", 5001},
      {"Nom;Email", 0},
      {"a@x.org\rb@x.org\r", 1},  // a lone CR ends no line
  };
  for (const Case& c : cases) EXPECT_EQ(Set(c.content).GetRecordCount(true), c.count);
}

}  // namespace
}  // namespace tess
