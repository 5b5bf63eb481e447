/*
 * Builds "#rrggbb" from the low three bytes, red first: 0x000000FF gives "#ff0000".
 */
#include "util/colour.h"

#include <cstdio>

namespace tess {

std::string ColourToHtml(uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%.2x%.2x%.2x", colour & 0xFFu, (colour >> 8) & 0xFFu,
                (colour >> 16) & 0xFFu);
  return text;
}

}  // namespace tess
