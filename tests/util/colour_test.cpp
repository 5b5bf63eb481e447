#include "util/colour.h"

#include <gtest/gtest.h>

#include <string>

namespace tess {
namespace {

TEST(ColourToHtmlTest, RedIsTheLowestByte) {
  EXPECT_EQ(ColourToHtml(0x000000FF), "#ff0000");
  EXPECT_EQ(ColourToHtml(0x00336699), "#996633");
  EXPECT_EQ(ColourToHtml(0xFF0A0B0C), "#0c0b0a");  // the top byte is not a colour
}

}  // namespace
}  // namespace tess
