// The local date and time with its offset from UTC, and the names of days and months and the
// short date and time format of the user's language (the LC_TIME locale), in UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace tess {

struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 4;             // 0 = Sunday
  int utc_offset_minutes = 0;  // minutes east of UTC, summer time included when in force
};

// The broken-down local time of a moment given in seconds since the epoch, in the time zone of
// the process (TZ, else the system's).
LocalDateTime LocalTimeAt(int64_t unixSeconds);
LocalDateTime CurrentLocalTime();

// Full day and month names of one locale. The default is the user's LC_TIME locale (LC_ALL,
// LC_TIME, LANG); a locale that is not installed falls back to the C locale's English names.
class TimeNames {
 public:
  explicit TimeNames(const std::string& localeName = "");
  ~TimeNames();
  TimeNames(const TimeNames&) = delete;
  TimeNames& operator=(const TimeNames&) = delete;

  // False when the locale asked for was not installed and the C names are used instead.
  bool found() const { return found_; }
  std::string DayName(int weekday) const;  // 0 = Sunday
  std::string MonthName(int month) const;  // 1 to 12
  // The locale's date format (D_FMT), a space and its time format (T_FMT) applied to t:
  // "03/05/03 08:07:02" in the C locale, "05/03/2003 08:07:02" in fr_FR. Fields out of their
  // ranges are written as they are, never rejected.
  std::string ShortDateTime(const LocalDateTime& t) const;

 private:
  std::string Name(int item) const;

  void* locale_ = nullptr;  // a locale_t; void* keeps <locale.h> out of this header
  bool found_ = false;
};

// The names of the user's locale, looked up once per process.
const TimeNames& UserTimeNames();

// t in the user's short date and time format: UserTimeNames().ShortDateTime(t).
std::string FormatShortDateTime(const LocalDateTime& t);

}  // namespace tess
