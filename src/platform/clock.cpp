#include "platform/clock.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace tess {

namespace {

LocalDateTime FromTm(const std::tm& tm) {
  LocalDateTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.weekday = tm.tm_wday;
  t.utc_offset_minutes = static_cast<int>(tm.tm_gmtoff / 60);
  return t;
}

// Names come in the locale's own character set; a locale such as fr_FR.ISO-8859-1 needs them
// converted. A name that cannot be converted is dropped rather than shown garbled.
std::string ToUtf8(const char* text, const char* codeset) {
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") == 0 ||
      std::strcmp(codeset, "ANSI_X3.4-1968") == 0) {
    return text;
  }
  iconv_t cd = iconv_open("UTF-8", codeset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string in(text);
  std::string out(in.size() * 4 + 4, '\0');
  char* in_ptr = in.data();
  size_t in_left = in.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return "";
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

LocalDateTime LocalTimeAt(int64_t unixSeconds) {
  std::time_t seconds = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  if (localtime_r(&seconds, &tm) == nullptr) return LocalDateTime{};
  return FromTm(tm);
}

LocalDateTime CurrentLocalTime() { return LocalTimeAt(std::time(nullptr)); }

namespace {

// The locale that LC_TIME names for this process, as setlocale would resolve it.
std::string UserTimeLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

}  // namespace

TimeNames::TimeNames(const std::string& localeName) {
  const std::string name = localeName.empty() ? UserTimeLocaleName() : localeName;
  // The names are encoded in the character set of the locale they come from, which is a
  // property of LC_CTYPE: both categories are taken from the same locale.
  locale_t locale =
      newlocale(LC_TIME_MASK | LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  found_ = locale != static_cast<locale_t>(nullptr);
  if (!found_)
    locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  locale_ = locale;
}

TimeNames::~TimeNames() {
  if (locale_ != nullptr) freelocale(static_cast<locale_t>(locale_));
}

std::string TimeNames::Name(int item) const {
  locale_t locale = static_cast<locale_t>(locale_);
  if (locale == static_cast<locale_t>(nullptr)) return "";
  return ToUtf8(nl_langinfo_l(item, locale), nl_langinfo_l(CODESET, locale));
}

namespace {

int DayOfYear(const LocalDateTime& t) {
  static constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (t.month < 1 || t.month > 12) return 0;
  bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  return kDaysBefore[t.month - 1] + (leap && t.month > 2 ? 1 : 0) + t.day - 1;
}

std::tm ToTm(const LocalDateTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_wday = t.weekday;
  tm.tm_yday = DayOfYear(t);
  tm.tm_isdst = -1;
  tm.tm_gmtoff = static_cast<long>(t.utc_offset_minutes) * 60;
  return tm;
}

}  // namespace

std::string TimeNames::ShortDateTime(const LocalDateTime& t) const {
  locale_t locale = static_cast<locale_t>(locale_);
  if (locale == static_cast<locale_t>(nullptr)) return "";
  const std::string format =
      std::string(nl_langinfo_l(D_FMT, locale)) + " " + nl_langinfo_l(T_FMT, locale);
  // strftime_l reads the day and month names of %a, %b... from the locale directly and then
  // the whole result is in the locale's character set.
  const std::tm tm = ToTm(t);
  char buffer[256];
  size_t length = strftime_l(buffer, sizeof buffer, format.c_str(), &tm, locale);
  if (length == 0) return "";
  return ToUtf8(std::string(buffer, length).c_str(), nl_langinfo_l(CODESET, locale));
}

std::string TimeNames::DayName(int weekday) const {
  if (weekday < 0 || weekday > 6) return "";
  return Name(DAY_1 + weekday);
}

std::string TimeNames::MonthName(int month) const {
  if (month < 1 || month > 12) return "";
  return Name(MON_1 + month - 1);
}

const TimeNames& UserTimeNames() {
  static const TimeNames names;
  return names;
}

std::string FormatShortDateTime(const LocalDateTime& t) { return UserTimeNames().ShortDateTime(t); }

}  // namespace tess
