// A bar filled in proportion to a value within [min, max]; the fill is the
// fore image (or the accent colour), horizontal or from the bottom up.
#pragma once

#include "ui/label.h"

namespace dui {

class CProgressUI : public CLabelUI {
 public:
  std::string_view GetClass() const override { return "Progress"; }

  int GetMinValue() const { return min_; }
  // Raising min past max (or lowering max past min) moves the other along.
  void SetMinValue(int value);
  int GetMaxValue() const { return max_; }
  void SetMaxValue(int value);
  int GetValue() const { return value_; }
  // Clamped to [min, max]; by code, so no notification.
  void SetValue(int value);
  bool IsHorizontal() const { return horizontal_; }
  void SetHorizontal(bool horizontal) { horizontal_ = horizontal; Invalidate(); }
  // How much of the bar the value fills, 0 to 1.
  double GetFraction() const;

  bool SetAttribute(std::string_view name, std::string_view value) override;
  void PaintStatusImage(IPainter& painter) override;

 protected:
  // The part of bar the value fills: from the left, or from the bottom up.
  CDuiRect FilledPart(const CDuiRect& bar) const;
  // The fore image drawn over the whole bar but clipped to the filled part,
  // so the picture does not squash as the value changes; else a plain fill.
  void PaintFill(IPainter& painter, const CDuiRect& bar, const CDuiRect& part, CDuiSize round) const;

 private:
  int min_ = 0;
  int max_ = 100;
  int value_ = 0;
  bool horizontal_ = true;
};

}  // namespace dui
