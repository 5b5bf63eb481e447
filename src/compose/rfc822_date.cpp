/*
 * Formats a date and time as a mail header date, with fixed English day and month names and a
 * signed hours-and-minutes zone.
 */
#include "compose/rfc822_date.h"

#include <cstdio>
#include <cstdlib>

namespace tess {

namespace {

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};

std::string ZoneText(int minutesEast) {
  const int magnitude = std::abs(minutesEast);
  char text[16];
  // -330 gives "-0530"; hours are kept to two digits.
  std::snprintf(text, sizeof text, "%c%02d%02d", minutesEast < 0 ? '-' : '+', magnitude / 60 % 100,
                magnitude % 60);
  return text;
}

}  // namespace

std::string Rfc822Date(const LocalDateTime& t) {
  // Out-of-range weekday or month fall back to "Sun" and "jan".
  const char* day = t.weekday >= 0 && t.weekday <= 6 ? kDayNames[t.weekday] : "Sun";
  const char* month = t.month >= 1 && t.month <= 12 ? kMonthNames[t.month - 1] : "jan";
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d ", day, t.day, month, t.year,
                t.hour, t.minute, t.second);
  return text + ZoneText(t.utc_offset_minutes);
}

std::string Rfc822DateNow() { return Rfc822Date(CurrentLocalTime()); }

}  // namespace tess
