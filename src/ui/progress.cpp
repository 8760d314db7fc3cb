#include "ui/progress.h"

#include <algorithm>

namespace dui {

void CProgressUI::SetMinValue(int value) {
  min_ = value;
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
  if (value == value_) return;
  value_ = value;
  Invalidate();
}

double CProgressUI::GetFraction() const {
  if (max_ == min_) return 0.0;
  return (static_cast<double>(value_) - min_) / (static_cast<double>(max_) - min_);
}

bool CProgressUI::SetAttribute(std::string_view name, std::string_view value) {
  int number = 0;
  if (name == "min" || name == "max" || name == "value") {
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
