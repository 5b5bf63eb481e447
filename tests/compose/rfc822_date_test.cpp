/*
 * Checks Rfc822Date, which formats a local time as a mail date with a lower-case month and a
 * signed hours-and-minutes zone, and Rfc822DateNow, which uses the process's own zone.
 */
#include "compose/rfc822_date.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(Rfc822DateTest, FormatsDayMonthTimeAndZone) {
  struct Case {
    LocalDateTime t;
    const char* expected;
  };
  // The seventh field selects the day name (3 gives "Wed", 0 gives "Sun") and the last is the
  // offset in minutes. So 330 becomes "+0530", -210 becomes "-0330" and 845 becomes "+1405".
  const Case cases[] = {
      {{2003, 3, 5, 9, 7, 2, 3, 60}, "Wed, 5 mar 2003 09:07:02 +0100"},
      {{2003, 3, 5, 8, 7, 2, 3, 0}, "Wed, 5 mar 2003 08:07:02 +0000"},
      {{2003, 3, 5, 3, 7, 2, 3, -300}, "Wed, 5 mar 2003 03:07:02 -0500"},
      {{2003, 3, 5, 13, 37, 2, 3, 330}, "Wed, 5 mar 2003 13:37:02 +0530"},
      {{2003, 3, 5, 4, 37, 2, 3, -210}, "Wed, 5 mar 2003 04:37:02 -0330"},
      {{2024, 12, 31, 23, 59, 59, 2, 600}, "Tue, 31 dec 2024 23:59:59 +1000"},
      {{2025, 8, 10, 0, 0, 0, 0, 120}, "Sun, 10 aug 2025 00:00:00 +0200"},
      {{2025, 1, 1, 0, 0, 0, 3, 845}, "Wed, 1 jan 2025 00:00:00 +1405"},
  };
  for (const Case& c : cases) EXPECT_EQ(Rfc822Date(c.t), c.expected);
}

TEST(Rfc822DateTest, NowUsesTheProcessZone) {
  // Tests run with TZ=UTC.
  const std::string now = Rfc822DateNow();
  EXPECT_EQ(now.substr(now.size() - 6), " +0000");
  EXPECT_EQ(now[3], ',');
}

}  // namespace
}  // namespace tess
