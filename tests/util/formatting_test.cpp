/*
 * Checks how ColourToHtml turns a packed colour into "#rrggbb" and how FormatDuration writes
 * hours, minutes and seconds.
 */
#include "util/formatting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace tess {
namespace {

TEST(ColourToHtmlTest, RedIsTheLowestByte) {
  EXPECT_EQ(ColourToHtml(0x000000FF), "#ff0000");
  EXPECT_EQ(ColourToHtml(0x00336699), "#996633");
  EXPECT_EQ(ColourToHtml(0xFF0A0B0C), "#0c0b0a");  // the top byte is not a colour
}

// Zero minutes are left out after hours, as 3605 gives "1 h5"; seconds always appear, and whole
// days and negative spans drop out.
TEST(FormatDurationTest, PartsWithoutSeparators) {
  struct Case {
    long long seconds;
    std::string expected;
  } cases[] = {
      {0, "0 \""},
      {5, "5 \""},
      {3605, "1 h5 \""},
      {120, "2 '0 \""},
      {3 * 3600 + 25 * 60 + 7, "3 h25 '7 \""},
      {25 * 3600 + 61, "1 h1 '1 \""},  // whole days are not shown
      {24 * 3600, "0 \""},
      {-5, "0 \""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDuration(std::chrono::seconds(c.seconds)), c.expected) << c.seconds;
  }
  EXPECT_EQ(FormatDuration(std::chrono::minutes(2)), "2 '0 \"");
}

}  // namespace
}  // namespace tess
