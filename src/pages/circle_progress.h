// A progress shown as a ring: the background colour fills the round face,
// the fore colour fills the slice for the value (from the bottom, turning
// clockwise), and a white disc over the middle leaves only the ring.
#pragma once

#include "ui/progress.h"

namespace halvorn::pages {

class CCircleProgressUI : public dui::CProgressUI {
 public:
  std::string_view GetClass() const override { return "CircleProgress"; }

  // The slice's colour (forecolor="#AARRGGBB"); the accent until set.
  dui::DuiColour GetForeColor() const { return foreColor_; }
  void SetForeColor(dui::DuiColour colour) {
    foreColor_ = colour;
    Invalidate();
  }
  // Where the slice starts and how far it turns, in degrees (0 right, 90 down).
  static constexpr double kStartDegrees = 90.0;
  double SweepDegrees() const;
  // How far the white disc stays inside the face on every side, at 96 DPI.
  static constexpr int kRingWidth = 10;

  bool SetAttribute(std::string_view name, std::string_view value) override;
  void PaintBkColor(dui::IPainter& painter) override;
  void PaintStatusImage(dui::IPainter& painter) override;

 private:
  dui::DuiColour foreColor_ = dui::look::kAccent;
};

}  // namespace halvorn::pages
