#include "ui/colour_order.h"

#include <gtest/gtest.h>

namespace dui {
namespace {

TEST(ColourOrder, RedIsTheLowByteOfARecordAndTheHighColourByteOfTheUi) {
  struct Case {
    uint32_t bgr;  // as a light record keeps it, top byte its level
    DuiColour argb;
  };
  for (const Case& c : {Case{0x000000FF, 0xFFFF0000}, Case{0x0000FF00, 0xFF00FF00}, Case{0x00FF0000, 0xFF0000FF},
                        Case{0x00123456, 0xFF563412}, Case{0x00000000, 0xFF000000}}) {
    EXPECT_EQ(ArgbFromBgr(c.bgr), c.argb) << std::hex << c.bgr;
    EXPECT_EQ(BgrFromArgb(c.argb), c.bgr) << std::hex << c.argb;
  }
  // The record's level and the UI's alpha stay on their own side.
  EXPECT_EQ(ArgbFromBgr(0x80123456), 0xFF563412u);
  EXPECT_EQ(BgrFromArgb(0x40563412), 0x00123456u);
}

}  // namespace
}  // namespace dui
