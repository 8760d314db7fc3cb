#include "ui/label.h"

#include "ui/painter.h"

namespace dui {

bool CLabelUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "align") {
    if (value == "left") {
      SetAlign(TextHAlign::kLeft);
    } else if (value == "center") {
      SetAlign(TextHAlign::kCenter);
    } else if (value == "right") {
      SetAlign(TextHAlign::kRight);
    } else {
      return false;
    }
    return true;
  }
  if (name == "valign") {
    if (value == "top") {
      SetVAlign(TextVAlign::kTop);
    } else if (value == "center" || value == "vcenter") {
      SetVAlign(TextVAlign::kCenter);
    } else if (value == "bottom") {
      SetVAlign(TextVAlign::kBottom);
    } else {
      return false;
    }
    return true;
  }
  if (name == "textcolor" || name == "disabledtextcolor") {
    DuiColour colour = 0;
    if (!ParseAttributeColour(value, colour)) return false;
    name == "textcolor" ? SetTextColor(colour) : SetDisabledTextColor(colour);
    return true;
  }
  if (name == "font") {
    int index = 0;
    if (!ParseAttributeInt(value, index) || index < -1) return false;
    SetFont(index);
    return true;
  }
  if (name == "endellipsis" || name == "wordbreak") {
    bool on = false;
    if (!ParseAttributeBool(value, on)) return false;
    name == "endellipsis" ? SetEndEllipsis(on) : SetWordBreak(on);
    return true;
  }
  if (name == "textpadding") {
    CDuiRect padding;
    if (!ParseAttributeRect(value, padding)) return false;
    SetTextPadding(padding);
    return true;
  }
  return CControlUI::SetAttribute(name, value);
}

void CLabelUI::DoEvent(TEventUI& event) {
  // A label has no use for clicks and keys; its parent may (a list row that
  // holds the label is selected by a click on it).
  switch (event.type) {
    case kEventButtonDown:
    case kEventButtonUp:
    case kEventDoubleClick:
    case kEventKeyDown:
      DoCommonEvent(event);
      if (parent_) parent_->DoEvent(event);
      return;
    default:
      CControlUI::DoEvent(event);
  }
}

DuiColour CLabelUI::CurrentTextColor() const {
  if (!IsEnabled()) return (disabledTextColor_ >> 24) ? disabledTextColor_ : look::kTextDisabled;
  return (textColor_ >> 24) ? textColor_ : look::kTextPrimary;
}

unsigned CLabelUI::TextFlags() const {
  unsigned flags = 0;
  if (align_ == TextHAlign::kCenter) flags |= kAlignCenter;
  if (align_ == TextHAlign::kRight) flags |= kAlignRight;
  if (valign_ == TextVAlign::kCenter) flags |= kAlignVCenter;
  if (valign_ == TextVAlign::kBottom) flags |= kAlignBottom;
  if (endEllipsis_) flags |= kAlignEndEllipsis;
  if (wordBreak_) flags |= kAlignWordBreak;
  return flags;
}

CDuiRect CLabelUI::TextRect(const CDPI& dpi) const {
  const CDuiRect padding = dpi.Scale(textPadding_);
  return {pos_.left + padding.left, pos_.top + padding.top, pos_.right - padding.right,
          pos_.bottom - padding.bottom};
}

void CLabelUI::PaintText(IPainter& painter) {
  const std::string text = GetText();
  if (text.empty()) return;
  painter.DrawText(TextRect(painter.GetDPI()), text, CurrentTextColor(), font_, TextFlags());
}

}  // namespace dui
