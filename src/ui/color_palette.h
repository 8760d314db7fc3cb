// Picks a colour: a hue (across) by saturation (down) field at the current
// brightness, and a brightness bar beneath it. User clicks and drags send
// "colorchanged" (wParam: the colour); SetSelectColor is silent.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/control.h"

namespace dui {

// Hue in [0, 360), saturation and brightness in [0, 1].
struct HsbColour {
  double hue = 0;
  double saturation = 0;
  double brightness = 0;
};

HsbColour RgbToHsb(DuiColour colour);
// Every 8-bit colour survives RgbToHsb and back unchanged.
DuiColour HsbToRgb(const HsbColour& hsb, uint8_t alpha = 0xFF);

class CColorPaletteUI : public CControlUI {
 public:
  std::string_view GetClass() const override { return "ColorPalette"; }

  DuiColour GetSelectColor() const { return colour_; }
  void SetSelectColor(DuiColour colour);
  const HsbColour& GetHsb() const { return hsb_; }

  // Heights at 96 DPI; a palette height of 0 takes what the bar leaves.
  int GetBarHeight() const { return barHeight_; }
  void SetBarHeight(int height) { barHeight_ = std::max(height, 1); Invalidate(); }
  int GetPaletteHeight() const { return paletteHeight_; }
  void SetPaletteHeight(int height) { paletteHeight_ = std::max(height, 0); Invalidate(); }
  const std::string& GetThumbImage() const { return thumbImage_; }

  // Laid out, in window pixels, and where the markers of the present
  // colour sit in them.
  CDuiRect GetPaletteRect() const;
  CDuiRect GetBarRect() const;
  CDuiPoint GetPaletteMarker() const;
  CDuiPoint GetBarMarker() const;

  bool SetAttribute(std::string_view name, std::string_view value) override;
  void DoEvent(TEventUI& event) override;
  // The field, the bar and their markers.
  void PaintStatusImage(IPainter& painter) override;

 private:
  enum class Part { kNone, kPalette, kBar };
  void TrackTo(CDuiPoint point);

  // Generated pixels, kept until the size or the colour part they show
  // changes: the field shows the brightness, the bar the hue and saturation.
  struct Pixels {
    std::vector<DuiColour> data;
    CDuiSize size;
    double first = -1;
    double second = -1;
  };
  const Pixels& FieldPixels(CDuiSize size);
  const Pixels& BarPixels(int width);
  Pixels field_;
  Pixels bar_;

  DuiColour colour_ = 0xFFFF0000;
  HsbColour hsb_{0, 1, 1};
  int barHeight_ = 10;
  int paletteHeight_ = 0;
  std::string thumbImage_;
  Part dragging_ = Part::kNone;
};

}  // namespace dui
