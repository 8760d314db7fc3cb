// The two byte orders a colour has in the program: the UI library's
// 0xAARRGGBB (DuiColour) and the device light records' 0x00BBGGRR (red in
// the low byte, the top byte free for the record's level). Every crossing
// between them goes through these two.
#pragma once

#include <cstdint>

#include "ui/ui_types.h"

namespace dui {

// A light record's colour (its top byte is ignored) as an opaque UI colour.
constexpr DuiColour ArgbFromBgr(uint32_t bgr) {
  return 0xFF000000u | (bgr & 0xFFu) << 16 | (bgr & 0xFF00u) | (bgr >> 16 & 0xFFu);
}

// A UI colour as a light record's colour, 0x00BBGGRR: the alpha is dropped,
// the caller adds the record's level.
constexpr uint32_t BgrFromArgb(DuiColour argb) {
  return (argb >> 16 & 0xFFu) | (argb & 0xFF00u) | (argb & 0xFFu) << 16;
}

}  // namespace dui
