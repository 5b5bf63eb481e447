// The date written in the "Date" header of a message and by the date field "{$date}".
#pragma once

#include <string>

#include "platform/clock.h"

namespace tess {

// "Wed, 5 mar 2003 09:07:02 +0100": English day abbreviation, day of the month without a
// leading zero, lower-case English month abbreviation, four-digit year, 24-hour time, and the
// zone as a sign with hours and minutes. The names never follow the user's locale, since mail
// readers parse them. A zone of UTC is written "+0000" and a half-hour zone keeps its minutes
// ("+0530"): a date without its zone, or with the wrong one, is misread by the receiver.
std::string Rfc822Date(const LocalDateTime& t);

// Rfc822Date of the current local time.
std::string Rfc822DateNow();

}  // namespace tess
