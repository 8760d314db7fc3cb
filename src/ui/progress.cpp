/*
 * Keeps a value within [min, max] and paints a bar filled by its fraction of that range. Every
 * setter ends in SetValue, which clamps and invalidates only when the value changes. Painting
 * draws a raised background unless the control has its own, computes FilledPart from pos_, and
 * hands it to PaintFill.
 */
#include "ui/progress.h"

#include <algorithm>
#include <cmath>

#include "ui/painter.h"

namespace dui {

void CProgressUI::SetMinValue(int value) {
  min_ = value;
  // Example: with min 0 and max 100, SetMinValue(150) raises max to 150, and the re-clamp below
  // moves the value up to 150.
  max_ = std::max(max_, min_);
  SetValue(value_);
}

void CProgressUI::SetMaxValue(int value) {
  max_ = value;
  min_ = std::min(min_, max_);
  SetValue(value_);
}

void CProgressUI::SetValue(int value) {
  value = std::clamp(value, min_, max_);
  // Unchanged values skip the repaint, so re-clamping after a range change costs nothing when the
  // value stays inside.
  if (value == value_) return;
  value_ = value;
  Invalidate();
}

double CProgressUI::GetFraction() const {
  // An empty range would divide by zero, so it reads as empty. Doubles keep max - min from
  // overflowing int.
  if (max_ == min_) return 0.0;
  return (static_cast<double>(value_) - min_) / (static_cast<double>(max_) - min_);
}

CDuiRect CProgressUI::FilledPart(const CDuiRect& bar) const {
  const double fraction = std::clamp(GetFraction(), 0.0, 1.0);
  if (horizontal_) {
    // Example: a bar 200 wide at fraction 0.25 fills its left 50 pixels. Rounding makes the value
    // at max reach the right edge exactly.
    return {bar.left, bar.top, bar.left + static_cast<int>(std::lround(bar.GetWidth() * fraction)), bar.bottom};
  }
  return {bar.left, bar.bottom - static_cast<int>(std::lround(bar.GetHeight() * fraction)), bar.right, bar.bottom};
}

void CProgressUI::PaintFill(IPainter& painter, const CDuiRect& bar, const CDuiRect& part, CDuiSize round) const {
  if (part.IsEmpty()) return;
  if (!GetForeImage().empty()) {
    painter.PushClip(part);
    painter.DrawImage(bar, GetForeImage());
    painter.PopClip();
  } else {
    painter.FillRect(part, IsEnabled() ? look::kAccent : look::kTextDisabled, round);
  }
}

void CProgressUI::PaintStatusImage(IPainter& painter) {
  const CDuiSize round = look::Rounded(painter.GetDPI(), 3);
  if (!HasOwnBackground()) painter.FillRect(pos_, look::kRaised, round);
  PaintFill(painter, pos_, FilledPart(pos_), round);
}

bool CProgressUI::SetAttribute(std::string_view name, std::string_view value) {
  int number = 0;
  if (name == "min" || name == "max" || name == "value") {
    // An unparseable number fails the attribute and leaves the range and the value unchanged.
    if (!ParseAttributeInt(value, number)) return false;
    if (name == "min") SetMinValue(number);
    if (name == "max") SetMaxValue(number);
    if (name == "value") SetValue(number);
    return true;
  }
  if (name == "hor") {
    bool horizontal = true;
    if (!ParseAttributeBool(value, horizontal)) return false;
    SetHorizontal(horizontal);
    return true;
  }
  return CLabelUI::SetAttribute(name, value);
}

}  // namespace dui
