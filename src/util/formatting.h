// Colours and durations as the program shows them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tess {

// "#rrggbb" in lower-case hex from a colour value whose lowest byte is red, then green, then
// blue (the fourth byte is ignored): 0x00336699 gives "#996633".
std::string ColourToHtml(uint32_t colour);

// Hours, minutes and seconds of a duration: the hours and " h" when not 0, the minutes and
// " '" when not 0, then always the seconds and " \"", with nothing in between:
// 3605 s gives "1 h5 \"", 120 s gives "2 '0 \"". Whole days are not shown (25 h shows as 1 h);
// a negative duration counts as 0.
std::string FormatDuration(std::chrono::seconds duration);

}  // namespace tess
