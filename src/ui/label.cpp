#include "ui/label.h"

namespace dui {

bool CLabelUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "align") {
    if (value == "left") {
      SetAlign(TextAlign::kLeft);
    } else if (value == "center") {
      SetAlign(TextAlign::kCenter);
    } else if (value == "right") {
      SetAlign(TextAlign::kRight);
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

}  // namespace dui
