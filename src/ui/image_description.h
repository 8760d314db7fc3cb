// The image descriptions layouts write for bkimage, foreimage and the state
// images: a file name alone, or attributes such as
//   file='btn.png' source='0,0,40,28' dest='2,2,38,26' corner='4,4,4,4' fade='128' mask='#FF00FF'
// source and corner are in image pixels; dest is relative to the control's
// top-left corner at 96 DPI.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/ui_types.h"

namespace dui {

struct TImageDescription {
  std::string file;
  std::optional<CDuiRect> source;  // nothing: the whole image
  std::optional<CDuiRect> dest;    // nothing: the whole control
  CDuiRect corner;                 // left, top, right, bottom widths kept unstretched
  int fade = 255;                  // 0 (invisible) to 255 (opaque)
  std::optional<DuiColour> mask;   // this colour becomes transparent (alpha ignored)
};

// Nothing when the text is empty, names an unknown attribute, repeats one,
// lacks a file or has a malformed value (a rectangle with right < left, a
// negative source or corner, a fade outside 0-255, a mask that is no colour).
std::optional<TImageDescription> ParseImageDescription(std::string_view text);

}  // namespace dui
