/*
 * Checks that THTMLSTYLELIST turns style sheet text into rules, each a selector with a THTMLSTYLE
 * list of "name=value" strings, and that ToText writes them back. Each case in the table checks
 * the parsed rules, the written text, and the rules read back from that text. Other tests cover
 * selector lookup, in-place editing through Style(i), name and value access on a single
 * THTMLSTYLE, and large or malformed inputs.
 */
#include "content/html_style.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tess {
namespace {

// Flat copy of one rule, so a whole sheet can be compared in one EXPECT_EQ; declarations keep the
// stored "name=value" form, not the ":" form of the sheet text.
struct Rule {
  std::string selector;
  std::vector<std::string> declarations;
  bool operator==(const Rule&) const = default;
};

// Reads rule i's declarations through Style(i), which is non-null for every index below Count().
std::vector<Rule> RulesOf(const THTMLSTYLELIST& sheet) {
  std::vector<Rule> rules;
  for (int i = 0; i < sheet.Count(); ++i) {
    Rule rule{sheet.Selector(i), {}};
    for (int j = 0; j < sheet.Style(i)->Count(); ++j) {
      rule.declarations.push_back(sheet.Style(i)->Strings(j));
    }
    rules.push_back(rule);
  }
  return rules;
}

// toText is the expected ToText output: a leading CR LF, then each rule as
// selector{name:value;...} followed by CR LF.
struct SheetCase {
  std::string name;
  std::string text;
  std::vector<Rule> rules;
  std::string toText;
};

TEST(THTMLSTYLELISTTest, ParsesAndWritesBack) {
  // Only the first ":" of a declaration becomes "=" when read, and only the first "=" becomes ":"
  // when written, so "p=q:r" is stored as "p=q=r", written as "p:q=r" and read back as "p=q=r". A
  // rule ends at the first "}", so the nested @media case splits into two rules.
  const SheetCase cases[] = {
      {"compact form",
       "body {color:red; margin:0}",
       {{"body", {"color=red", "margin=0"}}},
       "\r\nbody{color:red;margin:0;}\r\n"},
      {"blanks around the colon stay",
       "p { color : red }",
       {{"p", {"color = red"}}},
       "\r\np{color : red;}\r\n"},
      {"line breaks and tabs vanish",
       "h1,\n h2\t{\r\n font-size:\t2em;\n}\n",
       {{"h1, h2", {"font-size=2em"}}},
       "\r\nh1, h2{font-size:2em;}\r\n"},
      {"empty and blank declarations", "a{;;x:1;; ;y}", {{"a", {"x=1", "y"}}}, "\r\na{x:1;y;}\r\n"},
      {"only the first colon",
       "a{background:url(http://x/y.gif)}",
       {{"a", {"background=url(http://x/y.gif)"}}},
       "\r\na{background:url(http://x/y.gif);}\r\n"},
      {"an equals sign read back", "a{p=q:r}", {{"a", {"p=q=r"}}}, "\r\na{p:q=r;}\r\n"},
      {"empty rule", "a{}", {{"a", {}}}, "\r\na{}\r\n"},
      {"missing brace ends the sheet", "a{x:1} b{y:2", {{"a", {"x=1"}}}, "\r\na{x:1;}\r\n"},
      {"empty selector drops its rule",
       "{x:1} \t{z:3} a{y:2}",
       {{"a", {"y=2"}}},
       "\r\na{y:2;}\r\n"},
      {"duplicate selectors",
       "p{a:1}P{b:2}",
       {{"p", {"a=1"}}, {"P", {"b=2"}}},
       "\r\np{a:1;}\r\nP{b:2;}\r\n"},
      {"comments join the selector",
       "/* c */ p{a:1}",
       {{"/* c */ p", {"a=1"}}},
       "\r\n/* c */ p{a:1;}\r\n"},
      {"nested braces",
       "@media print { p { a:1 } } q{b:2}",
       {{"@media print", {"p { a=1"}}, {"} q", {"b=2"}}},
       "\r\n@media print{p { a:1;}\r\n} q{b:2;}\r\n"},
      {"no rules", "", {}, "\r\n"},
      {"text without braces", "p color:red }", {}, "\r\n"},
  };
  for (const SheetCase& c : cases) {
    SCOPED_TRACE(c.name);
    const THTMLSTYLELIST sheet(c.text);
    EXPECT_EQ(RulesOf(sheet), c.rules);
    EXPECT_EQ(sheet.ToText(), c.toText);
    // Reading back the written text must give the same rules; this catches any case where writing
    // changes what a later read would see.
    EXPECT_EQ(RulesOf(THTMLSTYLELIST(sheet.ToText())), c.rules);
  }
}

TEST(THTMLSTYLELISTTest, FindsSelectorsAndStyles) {
  THTMLSTYLELIST sheet("td{a:1} BODY{b:2} body{c:3}");
  // Selector lookup ignores case and returns the first match, so "body" finds "BODY" at 1 before
  // "body" at 2.
  EXPECT_EQ(sheet.IndexOfSelector("body"), 1);
  EXPECT_EQ(sheet.IndexOfSelector("Td"), 0);
  EXPECT_EQ(sheet.IndexOfSelector("p"), -1);
  ASSERT_NE(sheet.Style(2), nullptr);
  EXPECT_EQ(sheet.Style(2)->Values("c"), "3");
  // An index outside 0..Count()-1 gives nullptr on either side.
  EXPECT_EQ(sheet.Style(3), nullptr);
  EXPECT_EQ(sheet.Style(-1), nullptr);

  // A new name is appended after the rule's existing declarations, as the written text shows.
  sheet.Style(1)->SetValue("background-color", "#fff");
  EXPECT_EQ(sheet.ToText(), "\r\ntd{a:1;}\r\nBODY{b:2;background-color:#fff;}\r\nbody{c:3;}\r\n");
  sheet.Clear();
  EXPECT_EQ(sheet.Count(), 0);
  EXPECT_EQ(sheet.ToText(), "\r\n");
}

// Blanks around the colon stay part of the name and the value. Name lookup ignores case but trims
// nothing, so "color" misses "color " and SetValue adds a second entry.
TEST(THTMLSTYLETest, NamesKeepTheirBlanks) {
  THTMLSTYLELIST sheet("p { color : red }");
  THTMLSTYLE& style = *sheet.Style(0);
  EXPECT_EQ(style.Names(0), "color ");
  EXPECT_EQ(style.ValueFromIndex(0), " red");
  EXPECT_EQ(style.IndexOfName("color"), -1);
  EXPECT_EQ(style.IndexOfName("COLOR "), 0);
  style.SetValue("color", "blue");
  ASSERT_EQ(style.Count(), 2);
  EXPECT_EQ(style.Strings(1), "color=blue");
  EXPECT_EQ(sheet.ToText(), "\r\np{color : red;color:blue;}\r\n");
}

TEST(THTMLSTYLETest, NameValueAccess) {
  THTMLSTYLE style;
  style.Add("bold");
  style.Add("Color=red");
  style.Add("x=a=b");
  EXPECT_EQ(style.Names(0), "");
  EXPECT_EQ(style.ValueFromIndex(0), "");
  // Entries without "=" and entries with an empty name are never found by name.
  EXPECT_EQ(style.IndexOfName("bold"), -1);  // a line without "=" has no name
  EXPECT_EQ(style.IndexOfName(""), -1);
  EXPECT_EQ(style.Values("color"), "red");
  EXPECT_EQ(style.Values("x"), "a=b");
  EXPECT_EQ(style.Values("absent"), "");

  style.SetValue("COLOR", "blue");  // replaced in place, under the name given
  EXPECT_EQ(style.Strings(1), "COLOR=blue");
  style.SetValue("color", "");  // an empty value is kept, not deleted
  EXPECT_EQ(style.Count(), 3);
  EXPECT_EQ(style.Strings(1), "color=");
  style.SetValue("margin", "0");
  EXPECT_EQ(style.Strings(3), "margin=0");

  style.Delete(1);
  // Deleting past the end leaves the list unchanged.
  style.Delete(7);
  EXPECT_EQ(style.Count(), 3);
  EXPECT_EQ(style.IndexOfName("color"), -1);
  EXPECT_EQ(style.IndexOfName("margin"), 2);
}

// No time limit is set here; the sizes are chosen so that work growing faster than the input would
// make the test noticeably slow. Each line also checks how the count comes out on runs of stray
// braces or semicolons.
TEST(THTMLSTYLELISTTest, LongAndHostileInputsTakeLinearTime) {
  std::string rules;
  for (int i = 0; i < 1'000'000; ++i) rules += "a{b:c;}\n\t\r";  // 10 MB
  EXPECT_EQ(THTMLSTYLELIST(rules).Count(), 1'000'000);

  THTMLSTYLELIST declarations("p{" + std::string(10'000'000, ';') + "x:1}");
  ASSERT_EQ(declarations.Count(), 1);
  EXPECT_EQ(declarations.Style(0)->Count(), 1);

  EXPECT_EQ(THTMLSTYLELIST(std::string(100'000, '{')).Count(), 0);
  EXPECT_EQ(THTMLSTYLELIST(std::string(100'000, '{') + "}").Count(), 0);
  // A run of "{" after a selector still closes into one rule at the single "}".
  EXPECT_EQ(THTMLSTYLELIST("p" + std::string(100'000, '{') + "}").Count(), 1);
  EXPECT_EQ(THTMLSTYLELIST("p{" + std::string(10'000'000, 'x')).Count(), 0);
  EXPECT_EQ(THTMLSTYLELIST(std::string(10'000'000, '}') + "a{}").Count(), 1);
}

}  // namespace
}  // namespace tess
