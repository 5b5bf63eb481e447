/*
 * Checks how clock.h breaks a moment into local fields under several time zones, how TimeNames
 * reads day and month names from a locale, and how short date-times are written. ZoneScope changes
 * TZ for the length of one case and restores it afterwards, so each case sees exactly one zone.
 * Tests that need a French locale skip themselves when that locale cannot be found.
 */
#include "platform/clock.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

namespace tess {
namespace {

// Sets TZ for one test (POSIX zone strings, so no time-zone database is needed) and puts the
// pinned one back afterwards.
class ZoneScope {
 public:
  // If TZ was unset, "UTC" is restored in its place, so TZ never ends up unset after a scope.
  explicit ZoneScope(const char* zone) {
    const char* old = std::getenv("TZ");
    old_ = old != nullptr ? old : "UTC";
    setenv("TZ", zone, 1);
    // tzset makes the C library read the new TZ again. Without it, later local-time calls could
    // keep the previous zone.
    tzset();
  }
  ~ZoneScope() {
    setenv("TZ", old_.c_str(), 1);
    tzset();
  }

 private:
  // The value is copied because a pointer returned by getenv may be overwritten by the next
  // setenv.
  std::string old_;
};

TEST(LocalTimeTest, BrokenDownTimeCarriesTheOffsetInForce) {
  struct Case {
    const char* zone;
    int64_t when;  // seconds since the epoch
    int hour, minute, weekday, offset;
  };
  // POSIX zone strings invert the sign, so CET-1 is UTC+1: 08:07 becomes 09:07 with offset 60.
  // IST-5:30 gives 08:07+5:30 = 13:37 (offset 330), and NST3:30 gives 08:07−3:30 = 04:37 (offset
  // −210). In August, CEST applies: 12:00 becomes 14:00 (offset 120) on weekday 0, Sunday.
  const Case cases[] = {
      // Wednesday 5 March 2003, 08:07:02 UTC.
      {"UTC0", 1046851622, 8, 7, 3, 0},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1046851622, 9, 7, 3, 60},
      // Sunday 10 August 2025, 12:00:00 UTC: summer time.
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1754827200, 14, 0, 0, 120},
      {"IST-5:30", 1046851622, 13, 37, 3, 330},
      {"NST3:30", 1046851622, 4, 37, 3, -210},
  };
  for (const Case& c : cases) {
    // The scope is created inside the loop, so TZ is restored at the end of every iteration before
    // the next zone is set.
    ZoneScope zone(c.zone);
    LocalDateTime t = LocalTimeAt(c.when);
    EXPECT_EQ(t.hour, c.hour) << c.zone;
    EXPECT_EQ(t.minute, c.minute) << c.zone;
    EXPECT_EQ(t.weekday, c.weekday) << c.zone;
    EXPECT_EQ(t.utc_offset_minutes, c.offset) << c.zone;
  }
  // The date fields are checked once, in UTC, where 1046851622 falls on 2003-03-05.
  ZoneScope zone("UTC0");
  LocalDateTime t = LocalTimeAt(1046851622);
  EXPECT_EQ(t.year, 2003);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 5);
  EXPECT_EQ(t.second, 2);
}

TEST(TimeNamesTest, FrenchNamesComeFromTheLocaleInUtf8) {
  TimeNames names("fr_FR.UTF-8");
  if (!names.found()) GTEST_SKIP() << "fr_FR.UTF-8 is not installed (scripts/setup makes it)";
  // Days are numbered from 0 = Sunday, and months from 1 = January.
  EXPECT_EQ(names.DayName(1), "lundi");
  EXPECT_EQ(names.DayName(0), "dimanche");
  EXPECT_EQ(names.MonthName(8), "août");
  EXPECT_EQ(names.MonthName(2), "février");
}

TEST(TimeNamesTest, SingleByteLocaleNamesAreConvertedToUtf8) {
  TimeNames names("fr_FR.ISO-8859-1");
  if (!names.found()) GTEST_SKIP() << "fr_FR.ISO-8859-1 is not installed (scripts/setup makes it)";
  EXPECT_EQ(names.MonthName(8), "août");
  EXPECT_EQ(names.MonthName(12), "décembre");
}

// Without the locale, found() is false and English names are used. Day 7 and month 0 lie outside
// 0..6 and 1..12, so they give an empty string instead of failing.
TEST(TimeNamesTest, MissingLocaleFallsBackToEnglishAndRangesAreChecked) {
  TimeNames names("xx_NOWHERE.UTF-8");
  EXPECT_FALSE(names.found());
  EXPECT_EQ(names.DayName(1), "Monday");
  EXPECT_EQ(names.MonthName(12), "December");
  EXPECT_EQ(names.DayName(7), "");
  EXPECT_EQ(names.MonthName(0), "");
}

TEST(ShortDateTimeTest, FollowsTheDateAndTimeFormatsOfTheLocale) {
  // Wednesday 5 March 2003, 08:07:02: day and month told apart, single digits padded.
  LocalDateTime t;
  // The fields are filled by hand, joined with the comma operator. The date is 5 March, so a
  // day/month swap would show up.
  t.year = 2003, t.month = 3, t.day = 5, t.hour = 8, t.minute = 7, t.second = 2, t.weekday = 3;
  TimeNames c_names("C");
  // The C locale writes month/day/two-digit year, padding each single digit to two places.
  EXPECT_EQ(c_names.ShortDateTime(t), "03/05/03 08:07:02");
  // The tests run under LC_ALL=C.UTF-8, whose formats are the C ones.
  EXPECT_EQ(FormatShortDateTime(t), "03/05/03 08:07:02");
  TimeNames french("fr_FR.UTF-8");
  if (!french.found()) GTEST_SKIP() << "fr_FR.UTF-8 is not installed (scripts/setup makes it)";
  // The French locale puts the day first and writes a four-digit year.
  EXPECT_EQ(french.ShortDateTime(t), "05/03/2003 08:07:02");
  t.year = 2024, t.month = 12, t.day = 31, t.hour = 23, t.minute = 59, t.second = 59;
  EXPECT_EQ(french.ShortDateTime(t), "31/12/2024 23:59:59");
}

TEST(ShortDateTimeTest, FieldsOutOfRangeAreWrittenNotRejected) {
  LocalDateTime t;
  // Year 10000 is written as its last two digits, "00". The out-of-range month 13 and day 0 are
  // written as they are.
  t.year = 10000, t.month = 13, t.day = 0, t.hour = 25, t.minute = -1, t.weekday = 9;
  TimeNames c_names("C");
  const std::string text = c_names.ShortDateTime(t);
  EXPECT_EQ(text.substr(0, 9), "13/00/00 ");
  EXPECT_EQ(text.substr(9, 3), "25:");
}

}  // namespace
}  // namespace tess
