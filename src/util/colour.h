// Colours as the program shows them.
#pragma once

#include <cstdint>
#include <string>

namespace tess {

// "#rrggbb" in lower-case hex from a colour value whose lowest byte is red, then green, then
// blue (the fourth byte is ignored): 0x00336699 gives "#996633".
std::string ColourToHtml(uint32_t colour);

}  // namespace tess
