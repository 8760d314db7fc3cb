// What controls draw with. The core describes the drawing; a backend (Qt)
// carries it out, and tests record it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/ui_types.h"

namespace dui {

enum TextAlign : unsigned {
  kAlignLeft = 0x0,
  kAlignCenter = 0x1,
  kAlignRight = 0x2,
  kAlignTop = 0x0,
  kAlignVCenter = 0x4,
  kAlignBottom = 0x8,
  kAlignEndEllipsis = 0x10,
  kAlignWordBreak = 0x20,
};

class IPainter {
 public:
  virtual ~IPainter() = default;
  // Everything drawn is clipped to the rectangle until the matching pop.
  virtual void PushClip(const CDuiRect& rect) = 0;
  virtual void PopClip() = 0;
  virtual void FillRect(const CDuiRect& rect, DuiColour colour, CDuiSize round = {}) = 0;
  virtual void DrawBorder(const CDuiRect& rect, DuiColour colour, int width, CDuiSize round = {}) = 0;
  // The ellipse that fits the rectangle, filled.
  virtual void FillEllipse(const CDuiRect& rect, DuiColour colour) = 0;
  // A slice of that ellipse. Angles in degrees as on the screen: 0 points
  // right, 90 down, and a positive sweep turns clockwise.
  virtual void FillPie(const CDuiRect& rect, double startDegrees, double sweepDegrees, DuiColour colour) = 0;
  // An image description as layouts write it: a file name alone, or
  // "file='a.png' source='0,0,10,10' dest='..' corner='..' fade='128' mask='#FF00FF'".
  // False when nothing could be drawn (missing or corrupt image).
  virtual bool DrawImage(const CDuiRect& rect, std::string_view description) = 0;
  // A generated picture (the colour palette's fields), width x height ARGB
  // pixels, scaled into the rectangle.
  virtual void DrawBitmap(const CDuiRect& rect, int width, int height, const DuiColour* pixels) = 0;
  // font: the index of a font the window declared (-1: the default font).
  virtual void DrawText(const CDuiRect& rect, std::string_view text, DuiColour colour, int font,
                        unsigned align) = 0;
  // The size text takes on one line (cx) and the height of a line (cy), for
  // placing a caret or a selection within it. The default guesses from the
  // character count, for painters without font metrics.
  virtual CDuiSize MeasureText(std::string_view text, int /*font*/) const {
    int chars = 0;
    for (const char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return {chars * GetDPI().Scale(7), GetDPI().Scale(17)};
  }
  // What paint draws within the rectangle. A painter may keep it as a
  // picture under the name and draw that again while name and size stay
  // the same: the name must change whenever what paint draws may.
  virtual void DrawKept(const CDuiRect& rect, std::string_view name, const std::function<void(IPainter&)>& paint) {
    (void)rect;
    (void)name;
    paint(*this);
  }
  // The scale the window paints at (its DPI / 96), for custom drawing.
  virtual const CDPI& GetDPI() const = 0;
};

}  // namespace dui
