/*
 * Tests MergeFields, which replaces brace groups in a text with recipient fields, date functions
 * and global variables. It also tests DateFunction, TGlobalVars, and the IsPersonalised checks
 * that report whether headers or body hold a personal group. Each MergeFields call takes the field
 * names, an optional record and a TGlobalVars that it may extend. Tests that look at created
 * globals therefore build their own TGlobalVars instead of using the Merge helper. The table cases
 * pin down which group spellings are replaced and which are copied byte for byte.
 */
#include "compose/personalisation.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tess {
namespace {

// Names are matched to record values by position. A group names a field by one of these names in
// any case, or by "%n" counting from 1, so "%3" picks the third value.
const std::vector<std::string> kFieldNames = {"Name", "Email", "City", "%4", "%5"};
const RecipientRecord kRecord = {"Anne", "anne@example.org", "Paris", "x4", "x5"};

// The text with its upper-case letters as "A", lower-case ones as "a" and digits as "9".
std::string Shape(std::string_view text) {
  std::string shape(text);
  for (char& c : shape) {
    if (c >= 'A' && c <= 'Z') c = 'A';
    if (c >= 'a' && c <= 'z') c = 'a';
    if (c >= '0' && c <= '9') c = '9';
  }
  return shape;
}

// Each call gets a fresh, empty TGlobalVars, so no global created by one case is seen by the next.
std::string Merge(std::string_view text, const RecipientRecord* record = &kRecord) {
  TGlobalVars globals;
  return MergeFields(text, record, kFieldNames, globals);
}

TEST(MergeFieldsTest, GroupsAreReplacedOrCopiedAsWritten) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Only exact groups are replaced. Blanks inside the braces, an index of zero, a negative or
  // non-numeric index, an empty or bare-sign group and an unknown name all leave the group as
  // written. An index past the end and an unknown date function give an empty string.
  const Case cases[] = {
      {"Dear {Name},", "Dear Anne,"},
      {"Dear {NAME},", "Dear Anne,"},
      {"{Name} <{Email}> of {City}", "Anne <anne@example.org> of Paris"},
      {"{ Name }", "{ Name }"},
      {"{%3}", "Paris"},
      {"{%9}", ""},
      {"{%0}", "{%0}"},
      {"{%x}", "{%x}"},
      {"{%-2}", "{%-2}"},
      {"{{Name}}", "{{Name}}"},
      {"Price: {*price", "Price: {*price"},
      {"a } b", "a } b"},
      {"{$}", "{$}"},
      {"{*}", "{*}"},
      {"{}", "{}"},
      {"{$week}", ""},
      {"no group at all", "no group at all"},
      {"{Unknown}", "{Unknown}"},
      {"p {color:red}", "p {color:red}"},
      {"{Name}{Name}", "AnneAnne"},
      {"}{Name}{", "}Anne{"},
  };
  for (const Case& c : cases) EXPECT_EQ(Merge(c.text), c.expected) << c.text;
}

// Without a record the field groups cannot be filled and stay as written, but "$" groups do not
// depend on the record and are still replaced.
TEST(MergeFieldsTest, WithoutRecordFieldsStayButFunctionsAreEvaluated) {
  EXPECT_EQ(Merge("Dear {Name},", nullptr), "Dear {Name},");
  EXPECT_EQ(Merge("{%3}", nullptr), "{%3}");
  EXPECT_EQ(Merge("{$week}{Name}", nullptr), "{Name}");
}

TEST(MergeFieldsTest, ShortRecordGivesEmptyValues) {
  // A record with one value: "Name" resolves, while "City" and "%5" fall past its end and give
  // empty strings rather than failing.
  const RecipientRecord short_record = {"Bob"};
  EXPECT_EQ(Merge("[{Name}|{City}|{%5}]", &short_record), "[Bob||]");
}

TEST(MergeFieldsTest, ValuesAreInsertedAsTheyAreAndNeverScannedAgain) {
  const RecipientRecord record = {"<b>{City}</b>\r\n", "", "Paris"};
  // The inserted value keeps its braces and line break, which shows that a value is never read as
  // a group itself.
  EXPECT_EQ(Merge("Hi {Name}!", &record), "Hi <b>{City}</b>\r\n!");
}

TEST(MergeFieldsTest, DateFunctionsIgnoreCaseAndBlanks) {
  // Tests run with TZ=UTC.
  for (const char* text : {"{$DATE}", "{$Date}", "{$ date }"}) {
    // Shape hides the current moment's letters and digits, so the check holds whatever the clock
    // says. The two accepted shapes differ only in a one- or two-digit day.
    const std::string shape = Shape(Merge(text));
    EXPECT_TRUE(shape == "Aaa, 9 aaa 9999 99:99:99 +9999" ||
                shape == "Aaa, 99 aaa 9999 99:99:99 +9999")
        << text << " gave " << Merge(text);
  }
  EXPECT_EQ(Shape(Merge("{$year}-{$month}-{$day}")), "9999-99-99");
}

TEST(MergeFieldsTest, UnknownGlobalVariablesAreCreatedEmpty) {
  TGlobalVars globals;
  globals.SetCommaText("Price=12");
  // "Offer" is unknown, so it merges to empty and is appended as "Offer=". "{* price }" finds
  // "Price" ignoring case and the surrounding blanks.
  EXPECT_EQ(MergeFields("{*Offer} at {* price }", &kRecord, kFieldNames, globals), " at 12");
  EXPECT_EQ(globals.Entries(), (std::vector<std::string>{"Price=12", "Offer="}));
  // Found now, so it is not added twice, whatever its case.
  EXPECT_EQ(MergeFields("{*OFFER}", nullptr, kFieldNames, globals), "");
  EXPECT_EQ(globals.Count(), 2);
}

// Both texts must finish in time proportional to their length. Each of the 100,000 copies of
// "{Name}" becomes the four bytes "Anne", giving 400,000.
TEST(MergeFieldsTest, LongAndDeeplyOpenedTextsStayLinear) {
  // 200,000 "{" with no "}" must be copied unchanged, without rescanning.
  const std::string opened(200'000, '{');
  EXPECT_EQ(Merge(opened), opened);
  std::string many;
  for (int i = 0; i < 100'000; ++i) many += "{Name}";
  EXPECT_EQ(Merge(many).size(), 400'000u);
}

// The moment's offset of 120 minutes shows as "+0200" in the "date" case. French names are checked
// only when TimeNames reports through found() that the locale exists.
TEST(DateFunctionTest, NamesAndNumbersOfAFixedMoment) {
  const LocalDateTime monday{2025, 8, 4, 9, 5, 0, 1, 120};
  TimeNames french("fr_FR.UTF-8");
  if (french.found()) {
    EXPECT_EQ(DateFunction("dayname", monday, french), "Lundi");
    EXPECT_EQ(DateFunction("MonthName", monday, french), "Août");
  }
  TimeNames english("C");
  EXPECT_EQ(DateFunction("dayname", monday, english), "Monday");
  EXPECT_EQ(DateFunction("day", monday, english), "04");
  EXPECT_EQ(DateFunction("month", monday, english), "08");
  EXPECT_EQ(DateFunction("year", monday, english), "2025");
  EXPECT_EQ(DateFunction("date", monday, english), "Mon, 4 aug 2025 09:05:00 +0200");
  // "week" is not one of the functions, so it gives an empty string, as in the "{$week}" merge
  // case.
  EXPECT_EQ(DateFunction("week", monday, english), "");
}

TEST(GlobalVarsTest, CommaTextRoundTrips) {
  TGlobalVars globals;
  // Entries holding a comma or quote are written in double quotes with inner quotes doubled.
  // SetCommaText undoes that, and CommaText writes the same text back.
  globals.SetCommaText(R"(Offer=10%,"Shop=Rue de la Paix","Quote=say ""hi""",Empty=)");
  EXPECT_EQ(globals.Entries(), (std::vector<std::string>{"Offer=10%", "Shop=Rue de la Paix",
                                                         "Quote=say \"hi\"", "Empty="}));
  // Value looks names up ignoring case and gives an empty string for a missing name.
  EXPECT_EQ(globals.Value("shop"), "Rue de la Paix");
  EXPECT_EQ(globals.Value("missing"), "");
  EXPECT_EQ(globals.CommaText(), R"(Offer=10%,"Shop=Rue de la Paix","Quote=say ""hi""",Empty=)");

  TGlobalVars copy;
  copy.SetCommaText(globals.CommaText());
  EXPECT_EQ(copy.Entries(), globals.Entries());
  copy.SetCommaText("");
  EXPECT_EQ(copy.Count(), 0);
  // Blanks after a comma are dropped, and a trailing comma adds one empty entry.
  copy.SetCommaText("a=1, b=2,");
  EXPECT_EQ(copy.Entries(), (std::vector<std::string>{"a=1", "b=2", ""}));
}

TEST(IsPersonalisedTest, PersonalGroupsInHeadersAndBodies) {
  struct Case {
    const char* text;
    bool personal;
  };
  // A group counts as personal when its braces hold at least two characters and it is not a date
  // function. "{A}", "{a}", "{$}", "{}" and a group with no closing brace do not count, while a
  // "*" global does.
  const Case cases[] = {
      {"", false},        {"no braces", false},  {"{$DATE}", false}, {"{A}", false},
      {"{AB}", true},     {"{*Offer}", true},    {"{$}", false},     {"{x", false},
      {"{{Name}}", true}, {"{} and {a}", false}, {"} {ab", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HoldsPersonalGroup(c.text), c.personal) << c.text;

  // Eight header strings. Only the fourth is varied here, and "{$DATE}" in the fifth shows that a
  // date function does not make the message personal.
  const std::vector<std::string> plain_headers = {"me@x.org", "",       "", "News",
                                                  "{$DATE}",  "normal", "", "1.0"};
  std::vector<std::string> headers = plain_headers;
  EXPECT_FALSE(IsPersonalised(headers, "Hello", "", false));
  headers[3] = "News for {Name}";
  EXPECT_TRUE(IsPersonalised(headers, "Hello", "", false));
  EXPECT_TRUE(IsPersonalised(plain_headers, "Hello {Name}", "", false));
  // The HTML body is examined only when the last argument is true.
  EXPECT_FALSE(IsPersonalised(plain_headers, "Hello", "<p>{Name}</p>", false));
  EXPECT_TRUE(IsPersonalised(plain_headers, "Hello", "<p>{Name}</p>", true));
}

TEST(IsPersonalisedTest, ScriptsAndStyleSheetsDoNotCount) {
  struct Case {
    const char* html;
    bool personal;
  };
  // Groups inside style and script elements are ignored. A group in the text after them, in a
  // tag's attribute or in a comment counts.
  const Case cases[] = {
      {"<style>p {color:red}</style><p>Hi</p>", false},
      {"<STYLE type=\"text/css\">\nbody { margin:0 }\n</STYLE>", false},
      {"<script>if (a) { go(); }</script>", false},
      {"<script>var s = '{Name}';</script><p>{Name}</p>", true},
      {"<style>p {x:y}</style>{City}", true},
      {"<p title=\"{Name}\">x</p>", true},
      {"<p>{$DATE}</p>", false},
      // A group cut by a tag spans two tokens and is not one group of either.
      {"<p>{Na<b>me}</b></p>", false},
      {"<!-- {Name} -->", true},
  };
  const std::vector<std::string> headers(8);
  for (const Case& c : cases)
    EXPECT_EQ(IsPersonalised(headers, "", c.html, true), c.personal) << c.html;
}

}  // namespace
}  // namespace tess
