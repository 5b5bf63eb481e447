/*
 * Checks Format, a printf-like formatter fed a pattern and a vector of FormatArg values, against a
 * table of patterns and results and then against very long patterns. The table expects a specifier
 * it cannot fill, because the argument is missing, of the wrong type or the letter is unknown, to
 * stay in the output as written.
 */
#include "util/format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

// One row: the pattern, the arguments in the order they are used, and the exact text Format must
// return.
struct Case {
  const char* pattern;
  std::vector<FormatArg> args;
  std::string expected;
};

TEST(FormatTest, Table) {
  // In "%1:s %0:s %s" with "a" and "b" an index picks the argument, and the plain "%s" after it
  // takes the one following the last used, giving "b a b".
  const std::vector<Case> cases = {
      {"Plain text", {}, "Plain text"},
      {"%d envois", {42}, "42 envois"},
      {"%d", {-7}, "-7"},
      {"%.5d", {42}, "00042"},
      {"%.5d", {-42}, "-00042"},
      {"%6.3d|", {7}, "   007|"},
      {"%-6d|", {7}, "7     |"},
      {"%u", {-1}, "18446744073709551615"},
      {"%x %X %.4x", {255, 255, 10}, "FF FF 000A"},
      {"%f", {3.14159}, "3.14"},
      {"%4.2f|", {1.5}, "1.50|"},
      {"%8.2f|", {1.5}, "    1.50|"},
      {"%.0f", {2.5}, "2"},
      {"%f", {3}, "3.00"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%.0n", {-1234567}, "-1,234,567"},
      {"%s et %s", {"a", std::string("b")}, "a et b"},
      {"[%-10s]", {"abc"}, "[abc       ]"},
      {"[%10s]", {"abc"}, "[       abc]"},
      {"%.2s", {"abcdef"}, "ab"},
      {"%s|%s", {12, 0.5}, "12|0.5"},
      {"100%% sûr", {}, "100% sûr"},
      {"%1:s %0:s %s", {"a", "b"}, "b a b"},
      {"%0:5s|", {"a"}, "    a|"},
      {"%*d|%-*d|", {4, 1, 3, 2}, "   1|2  |"},
      {"%D %S", {1, "x"}, "1 x"},
      {"%s=%d", {"k", "not a number"}, "k=%d"},
      {"%d and %s", {}, "%d and %s"},
      {"%d %d", {1}, "1 %d"},
      {"%q %d", {5}, "%q 5"},
      {"50% of %d", {5}, "50% of 5"},
      {"ends with %", {}, "ends with %"},
      {"ends with %5.", {}, "ends with %5."},
      {"%9:s", {"a"}, "%9:s"},
      {"%*d", {"x", 1}, "%*d"},
      {"%99999999999d|", {1}, std::string(1023, ' ').append("1|")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Format(c.pattern, c.args), c.expected) << "pattern: " << c.pattern;
  }
}

TEST(FormatTest, InitializerListAndLongInput) {
  EXPECT_EQ(Format("%s: %d", {"n", 3}), "n: 3");
  std::string percents(200000, '%');
  // Each "%%" pair yields one percent sign, so 200000 signs become 100000.
  EXPECT_EQ(Format(percents, {}), std::string(100000, '%'));
  std::string specs;
  for (int i = 0; i < 100000; ++i) specs += "%s";
  // Only the first "%s" finds an argument; the other 99999 stay as two characters each.
  EXPECT_EQ(Format(specs, {"x"}).size(), 1 + 2 * 99999u);
}

}  // namespace
}  // namespace tess
