/*
 * Draws a CProgressUI as a ring. PaintBkColor fills the round face, then PaintStatusImage adds the
 * pie slice from SweepDegrees and covers the middle with a white disc. SetAttribute adds the
 * forecolor attribute for the slice.
 */
#include "pages/circle_progress.h"

#include "ui/painter.h"

namespace halvorn::pages {

namespace {
constexpr dui::DuiColour kWhite = 0xFFFFFFFF;
}  // namespace

// Example: min 0, max 200 and value 50 give 50 / 200 * 360 = 90 degrees.
double CCircleProgressUI::SweepDegrees() const {
  const double range = static_cast<double>(GetMaxValue()) - GetMinValue();
  // An empty range has no share to show.
  if (range <= 0) return 0.0;
  return GetValue() / range * 360.0;
}

bool CCircleProgressUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "forecolor") {
    dui::DuiColour colour = 0;
    if (!dui::ParseAttributeColour(value, colour)) return false;
    SetForeColor(colour);
    return true;
  }
  return CProgressUI::SetAttribute(name, value);
}

void CCircleProgressUI::PaintBkColor(dui::IPainter& painter) {
  // A colour whose top (alpha) byte is zero counts as unset, and the face falls back to
  // look::kRaised.
  const dui::DuiColour face = (GetBkColor() >> 24) ? GetBkColor() : dui::look::kRaised;
  painter.FillEllipse(pos_, face);
}

void CCircleProgressUI::PaintStatusImage(dui::IPainter& painter) {
  // The fore image is not drawn: the slice stands for it.
  if (const double sweep = SweepDegrees(); sweep != 0.0) painter.FillPie(pos_, kStartDegrees, sweep, foreColor_);
  const int inset = painter.GetDPI().Scale(kRingWidth);
  const dui::CDuiRect hole{pos_.left + inset, pos_.top + inset, pos_.right - inset, pos_.bottom - inset};
  // When the control is no more than twice the scaled inset across, the hole is empty and no disc
  // is drawn, leaving a full pie.
  if (!hole.IsEmpty()) painter.FillEllipse(hole, kWhite);
}

}  // namespace halvorn::pages
