/*
 * Implements options: a selection flag, exclusivity within a group enforced by scanning the
 * window's whole control tree, driving a bound tab layout, and painting when no state images are
 * set. Apply sets the flag and, when selecting, clears every other selected option of the same
 * group and selects the bound tab; Selected wraps it and sends "selectchanged" once all states are
 * set. OnClick, SetAttribute, SetGroup and DoInit all go through these two. Painting chooses a
 * check box, a tab underline or a segment fill from the group and the bound tab layout name.
 */
#include "ui/option.h"

#include "ui/container.h"
#include "ui/paint_manager.h"
#include "ui/painter.h"

namespace dui {

void COptionUI::SetGroup(std::string group) {
  group_ = std::move(group);
  // Goes through Apply, so the new group's selected members are cleared without any notification.
  if (selected_) Apply(true);
}

std::vector<COptionUI*> COptionUI::Apply(bool selected) {
  std::vector<COptionUI*> unselected;
  selected_ = selected;
  Invalidate();
  // Unselecting touches no other option and leaves the bound tab as it is.
  if (!selected) return unselected;
  // Without a group, a manager or a root only this option changes, but the bound tab is still
  // selected below.
  if (!group_.empty() && manager_ && manager_->GetRoot()) {
    manager_->GetRoot()->FindControl([&](CControlUI* control) {
      auto* other = dynamic_cast<COptionUI*>(control);
      if (other && other != this && other->selected_ && other->group_ == group_) {
        // The field is set directly, so the others neither repaint their siblings nor select their
        // own bound tabs.
        other->selected_ = false;
        other->Invalidate();
        unselected.push_back(other);
      }
      return false;  // visit the whole window
    });
  }
  SelectBoundTab();
  return unselected;
}

void COptionUI::SelectBoundTab() {
  // An index of -1 or an empty layout name means no binding.
  if (!manager_ || bindTabIndex_ < 0 || bindTabLayoutName_.empty()) return;
  if (auto* tab = dynamic_cast<CTabLayoutUI*>(manager_->FindControl(bindTabLayoutName_))) {
    tab->SelectItem(bindTabIndex_);
  }
}

void COptionUI::Selected(bool selected, bool sendNotify) {
  // Setting the current state does nothing: no repaint and no notification.
  if (selected_ == selected) return;
  const std::vector<COptionUI*> unselected = Apply(selected);
  if (!sendNotify || !manager_) return;
  // Every state is final before the first handler looks at it.
  manager_->SendNotify(this, kNotifySelectChanged);
  for (COptionUI* other : unselected) manager_->SendNotify(other, kNotifySelectChanged);
}

void COptionUI::OnClick() {
  CButtonUI::OnClick();
  if (!manager_) return;
  if (group_.empty()) {
    Selected(!selected_, true);
  } else {
    // Clicking a selected grouped option leaves it selected and sends no "selectchanged", since
    // Selected returns early.
    Selected(true, true);  // a grouped option is unselected by its siblings only
  }
}

void COptionUI::DoInit() {
  // Options from a layout file settle their group once the window exists.
  if (selected_) Apply(true);
}

const std::string& COptionUI::CurrentImage() const {
  if (IsEnabled() && selected_) {
    // A selected option uses its selected-hot picture while hovered or pressed, then its selected
    // picture, then the button's pictures; a disabled one always uses the button's.
    if ((hot_ || pushed_) && !selectedHotImage_.empty()) return selectedHotImage_;
    if (!selectedImage_.empty()) return selectedImage_;
  }
  return CButtonUI::CurrentImage();
}

bool COptionUI::HasStateImages() const {
  return CButtonUI::HasStateImages() || !selectedImage_.empty() || !selectedHotImage_.empty();
}

CDuiRect COptionUI::CheckBoxRect(const CDPI& dpi) const {
  const int side = dpi.Scale(16);
  const int left = pos_.left + dpi.Scale(GetTextPadding().left);
  // The box is centred vertically and starts at the scaled left text padding.
  const int top = pos_.top + (pos_.GetHeight() - side) / 2;
  return {left, top, left + side, top + side};
}

void COptionUI::PaintStatusImage(IPainter& painter) {
  // Any state picture makes the button paint everything instead of the drawn look.
  if (HasStateImages()) return CButtonUI::PaintStatusImage(painter);
  const CDPI& dpi = painter.GetDPI();
  // The fill colour follows hovering and turns to the disabled text colour when the option is
  // disabled.
  const DuiColour accent = IsEnabled() ? (hot_ ? look::kAccentHot : look::kAccent) : look::kTextDisabled;
  if (IsCheckBox()) {
    const CDuiRect box = CheckBoxRect(dpi);
    painter.FillRect(box, RaisedColour(), look::Rounded(dpi, 3));
    painter.DrawBorder(box, hot_ ? look::kAccentHot : look::kEdge, dpi.Scale(1), look::Rounded(dpi, 3));
    if (selected_) {
      // The mark is the box inset by 4 scaled pixels on every side.
      const int inset = dpi.Scale(4);
      painter.FillRect({box.left + inset, box.top + inset, box.right - inset, box.bottom - inset}, accent,
                       look::Rounded(dpi, 1));
    }
  } else if (IsTab()) {
    // A tab draws only a 2-pixel accent line along its bottom edge, and only when selected.
    if (selected_) painter.FillRect({pos_.left, pos_.bottom - dpi.Scale(2), pos_.right, pos_.bottom}, accent);
  } else if (selected_) {
    // A disabled selected segment shows the raised hot fill instead of the accent.
    painter.FillRect(pos_, IsEnabled() ? accent : look::kRaisedHot, look::Rounded(dpi));
  } else if (!HasOwnBackground()) {
    // An unselected segment is filled only when it has no background of its own.
    painter.FillRect(pos_, RaisedColour(), look::Rounded(dpi));
  }
}

void COptionUI::PaintText(IPainter& painter) {
  // Only check boxes and tabs without pictures paint their own text; everything else paints as a
  // button.
  if (HasStateImages() || (!IsCheckBox() && !IsTab())) return CButtonUI::PaintText(painter);
  const std::string text = GetText();
  if (text.empty()) return;
  const CDPI& dpi = painter.GetDPI();
  CDuiRect area = TextRect(dpi);
  unsigned flags = TextFlags();
  DuiColour colour = CurrentTextColor();
  if (IsCheckBox()) {
    // The text follows the box, whatever the alignment says.
    area.left = CheckBoxRect(dpi).right + dpi.Scale(8);
    // Centre and right alignment are dropped so the text starts 8 scaled pixels right of the box.
    flags &= ~(kAlignCenter | kAlignRight);
  } else if (IsEnabled() && !selected_ && !hot_ && !(GetTextColor() >> 24)) {
    colour = look::kTextSecondary;  // tabs not chosen recede
  }
  painter.DrawText(area, text, colour, GetFont(), flags);
}

bool COptionUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "group") {
    SetGroup(std::string(value));
  } else if (name == "selected") {
    bool selected = false;
    if (!ParseAttributeBool(value, selected)) return false;
    // Applied without a notification; an unreadable value returns false and leaves the state
    // unchanged.
    Selected(selected, false);
  } else if (name == "selectedimage") {
    SetSelectedImage(std::string(value));
  } else if (name == "selectedhotimage") {
    SetSelectedHotImage(std::string(value));
  } else if (name == "bindtabindex") {
    int index = 0;
    // A negative or unreadable index is refused and the binding stays as it was.
    if (!ParseAttributeInt(value, index) || index < 0) return false;
    SetBindTabLayoutIndex(index);
  } else if (name == "bindtablayoutname") {
    SetBindTabLayoutName(std::string(value));
  } else {
    return CButtonUI::SetAttribute(name, value);
  }
  return true;
}

}  // namespace dui
