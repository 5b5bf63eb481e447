/*
 * Builds the short texts the program shows for a colour and for a duration, each with plain
 * standard-library formatting and no state kept between calls.
 */
#include "util/formatting.h"

#include <cstdio>

namespace tess {

std::string ColourToHtml(uint32_t colour) {
  // Room for "#", three two-digit bytes and the terminating zero; masking each byte to 0xFF keeps
  // every field at two hex digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%.2x%.2x%.2x", colour & 0xFFu, (colour >> 8) & 0xFFu,
                (colour >> 16) & 0xFFu);
  return text;
}

std::string FormatDuration(std::chrono::seconds duration) {
  const int64_t total = duration.count() < 0 ? 0 : static_cast<int64_t>(duration.count());
  const int64_t hours = total / 3600 % 24;
  const int64_t minutes = total / 60 % 60;
  const int64_t seconds = total % 60;
  std::string text;
  if (hours != 0) text += std::to_string(hours) + " h";
  if (minutes != 0) text += std::to_string(minutes) + " '";
  text += std::to_string(seconds) + " \"";
  return text;
}

}  // namespace tess
