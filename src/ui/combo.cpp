/*
 * A drop-down list whose rows are the combo's own children, given positions only while open.
 * DropDown sets dropped_, lets LayoutDropList choose the side and the rows that fit, and registers
 * the list rectangle with the manager as a popup. CloseUp clears that state and the rows'
 * positions. While open, DoEvent turns presses, releases, moves, keys and wheel turns into a hot
 * row, scrolling and picks, and DoPaintPopup draws the laid-out rows with a scroll thumb.
 */
#include "ui/combo.h"

#include <algorithm>
#include <utility>

#include "ui/paint_manager.h"
#include "ui/painter.h"

namespace dui {
namespace {

constexpr int kArrowBox = 24;   // the drop arrow's square at the right, at 96 DPI
constexpr int kArrowWidth = 8;  // at 96 DPI

}  // namespace

bool CComboUI::AddAt(CControlUI* control, int index) {
  if (!dynamic_cast<CListLabelElementUI*>(control)) return false;
  // Read before the insert, because an item inserted at or before the selected one pushes it down
  // one place: selected 2, insert at 1, and the selection is applied again at 3. No selection (-1)
  // stays -1, since a successful insert never has a negative index.
  const int selected = GetCurSel();
  if (!CContainerUI::AddAt(control, index)) return false;
  // An item moved here from elsewhere brings no selection along.
  IListItemUI::SelectOnly(*this, selected >= index ? selected + 1 : selected);
  return true;
}

int CComboUI::GetCurSel() const { return IListItemUI::FindSelected(*this); }

bool CComboUI::SelectItem(int index, bool sendNotify) {
  // -1 is allowed and clears the selection. Selecting the index already chosen returns true
  // without notifying, so itemselect fires only on a real change.
  if (index < -1 || index >= GetCount()) return false;
  const int old = GetCurSel();
  if (index == old) return true;
  IListItemUI::SelectOnly(*this, index);
  Invalidate();
  if (sendNotify && manager_) {
    manager_->SendNotify(this, kNotifyItemSelect, static_cast<WParam>(index), old);
  }
  return true;
}

std::string CComboUI::GetText() const {
  const int index = GetCurSel();
  return index >= 0 ? items_[index]->GetText() : std::string();
}

bool CComboUI::IsPickable(int index) const {
  const CControlUI* item = GetItemAt(index);
  // GetItemAt gives null for any index out of range, so the -1 used for no hot or pressed row is
  // never pickable.
  return item && item->IsVisible() && item->IsEnabled();
}

void CComboUI::DropDown() {
  // Activate fails unless the combo is really visible and it and every ancestor are enabled, so a
  // hidden or disabled combo never opens.
  if (dropped_ || !manager_ || !Activate()) return;
  dropped_ = true;
  // The hot row starts on the selection. LayoutDropList must run before ScrollToItem, which reads
  // shownRows_ and does nothing unless dropped_ is set.
  hotItem_ = GetCurSel();
  pressedItem_ = -1;
  firstRow_ = 0;
  LayoutDropList();
  ScrollToItem(hotItem_);
}

void CComboUI::CloseUp() {
  if (!dropped_) return;
  dropped_ = false;
  hotItem_ = pressedItem_ = -1;
  dropRect_ = {};
  for (const auto& item : items_) item->SetPos({});
  if (manager_) manager_->ClosePopup(this);
  Invalidate();
}

std::vector<int> CComboUI::Rows() const {
  std::vector<int> rows;
  for (int i = 0; i < GetCount(); ++i) {
    if (items_[i]->IsVisible()) rows.push_back(i);
  }
  return rows;
}

void CComboUI::LayoutDropList() {
  if (!dropped_ || !manager_) return;
  const int rowHeight = manager_->GetDPI().Scale(itemHeight_);
  const std::vector<int> rows = Rows();
  const int count = static_cast<int>(rows.size());
  // Below the combo, or above it when only that fits; a list that fits
  // neither takes the larger side and scrolls.
  const int below = manager_->GetClientSize().cy - pos_.bottom;
  const int above = pos_.top;
  const int height = count * rowHeight;
  // Example with 28-pixel rows and 10 rows (280 pixels): with 200 below and 150 above, neither
  // side fits, so it opens down because 200 >= 150; 200 / 28 = 7 rows show and firstRow_ is
  // clamped to 0..3. With 100 below and 400 above it opens upward and shows all 10.
  bool down = height <= below || height > above;
  if (height > below && height > above) down = below >= above;
  // At least one row shows even with no room, and never more rows than there are.
  shownRows_ = std::clamp((down ? below : above) / rowHeight, 1, std::max(count, 1));
  firstRow_ = std::clamp(firstRow_, 0, std::max(count - shownRows_, 0));
  int top = down ? pos_.bottom : pos_.top - shownRows_ * rowHeight;
  dropRect_ = {pos_.left, top, pos_.right, top + std::min(count, shownRows_) * rowHeight};
  // Every item is cleared first, so hidden items and rows scrolled out of view keep no old
  // position. Only rows firstRow_ to firstRow_ + shownRows_ - 1 are stacked down from top.
  for (const auto& item : items_) item->SetPos({});
  for (int row = firstRow_; row < count && row < firstRow_ + shownRows_; ++row) {
    items_[rows[row]]->SetPos({pos_.left, top, pos_.right, top + rowHeight});
    top += rowHeight;
  }
  manager_->SetPopup(this, dropRect_);
}

void CComboUI::ScrollToItem(int index) {
  const std::vector<int> rows = Rows();
  const auto at = std::find(rows.begin(), rows.end(), index);
  // Nothing happens while closed, or for an item that is not a visible row, -1 included.
  if (!dropped_ || at == rows.end()) return;
  const int row = static_cast<int>(at - rows.begin());
  // Scrolls as little as needed. With 7 rows shown from row 0, row 9 becomes the last one shown
  // with firstRow_ 3. A row already in view changes nothing.
  if (row < firstRow_) {
    firstRow_ = row;
  } else if (row >= firstRow_ + shownRows_) {
    firstRow_ = row - shownRows_ + 1;
  } else {
    return;
  }
  LayoutDropList();
  Invalidate();
}

void CComboUI::SetPos(const CDuiRect& rect) {
  CControlUI::SetPos(rect);
  // The open list is placed from pos_, so moving the combo moves its list.
  LayoutDropList();
}

CControlUI* CComboUI::FindControlAt(CDuiPoint point) {
  // The items are the combo's own drawing, not targets of their own.
  return CControlUI::FindControlAt(point);
}

void CComboUI::SetVisible(bool visible) {
  // Closing before hiding lets CloseUp's Invalidate still reach the manager; Invalidate does
  // nothing once the control is not really visible.
  if (!visible) CloseUp();
  CContainerUI::SetVisible(visible);
}

void CComboUI::SetEnabled(bool enabled) {
  if (!enabled) CloseUp();
  CContainerUI::SetEnabled(enabled);
}

int CComboUI::ItemAt(CDuiPoint point) const {
  if (!dropped_ || !dropRect_.Contains(point)) return -1;
  for (int i = 0; i < GetCount(); ++i) {
    if (items_[i]->IsVisible() && items_[i]->GetPos().Contains(point)) return i;
  }
  return -1;
}

void CComboUI::Pick(int index) {
  if (!IsPickable(index)) return;
  // Closes before selecting, so itemselect handlers see the list already shut. A row that cannot
  // be picked leaves the list open.
  CloseUp();
  if (index != GetCurSel()) SelectItem(index, true);
}

void CComboUI::DoEvent(TEventUI& event) {
  switch (event.type) {
    case kEventButtonDown:
    case kEventDoubleClick:
      // A press on the combo toggles the list. A press anywhere else only records the row beneath
      // it (-1 when none), to be matched on release. These events never reach the base class.
      if (pos_.Contains(event.mouse)) {
        dropped_ ? CloseUp() : DropDown();
      } else {
        pressedItem_ = ItemAt(event.mouse);
      }
      return;
    case kEventButtonUp: {
      // A pick needs press and release on the same row.
      const int item = ItemAt(event.mouse);
      // The exchange runs only when the release is over a row. Otherwise pressedItem_ keeps its
      // value until the next press overwrites it.
      if (item >= 0 && item == std::exchange(pressedItem_, -1)) Pick(item);
      return;
    }
    case kEventMouseMove:
      if (dropped_) {
        const int item = ItemAt(event.mouse);
        // Disabled or hidden rows never become hot; the previous hot row stays.
        if (item >= 0 && IsPickable(item) && item != hotItem_) {
          hotItem_ = item;
          Invalidate();
        }
      }
      return;
    case kEventKeyDown:
      switch (event.key) {
        case kKeyUp:
        case kKeyDown: {
          const int step = event.key == kKeyUp ? -1 : 1;
          if (dropped_) {
            // With nothing hot, an upward step starts from GetCount(), one past the last index,
            // rather than from -1.
            const int from = hotItem_ < 0 && step < 0 ? GetCount() : hotItem_;
            const int next = IListItemUI::NextSelectable(*this, from, step);
            if (next >= 0) hotItem_ = next;
            ScrollToItem(hotItem_);
            Invalidate();
          } else {
            const int current = GetCurSel();
            // While closed, the arrow keys change the selection at once and notify, without
            // opening the list.
            const int next = IListItemUI::NextSelectable(*this, current < 0 && step < 0 ? GetCount() : current, step);
            if (next >= 0) SelectItem(next, true);
          }
          return;
        }
        case kKeyReturn:
          if (dropped_) {
            IsPickable(hotItem_) ? Pick(hotItem_) : CloseUp();
          } else {
            DropDown();
          }
          return;
        case kKeyEscape:
          CloseUp();
          return;
        default:
          return;
      }
    case kEventScrollWheel:
      if (dropped_) {
        // Three rows a notch, as lists scroll.
        const auto delta = static_cast<intptr_t>(event.wParam);
        // A positive delta scrolls toward the first row. LayoutDropList clamps firstRow_, so
        // scrolling past either end stops there.
        firstRow_ += delta > 0 ? -3 : delta < 0 ? 3 : 0;
        LayoutDropList();
        Invalidate();
        return;
      }
      break;
    case kEventKillFocus:
      // Losing focus closes the list; the base class then repaints for the focus change.
      CloseUp();
      break;
    default:
      break;
  }
  CControlUI::DoEvent(event);
}

// Calls CControlUI's painting rather than CContainerUI's, so the children are left out here.
void CComboUI::DoPaint(IPainter& painter, const CDuiRect& dirty) { CControlUI::DoPaint(painter, dirty); }

void CComboUI::PaintStatusImage(IPainter& painter) {
  if (HasOwnBackground()) return;
  DuiColour colour = look::kRaised;
  // Pressed or open wins over hot. A disabled combo always shows the plain raised colour.
  if (IsEnabled() && (pushed_ || dropped_)) {
    colour = look::kRaisedPushed;
  } else if (IsEnabled() && hot_) {
    colour = look::kRaisedHot;
  }
  painter.FillRect(pos_, colour, look::Rounded(painter.GetDPI()));
}

void CComboUI::PaintText(IPainter& painter) {
  const CDPI& dpi = painter.GetDPI();
  const DuiColour colour = IsEnabled() ? look::kTextPrimary : look::kTextDisabled;
  const int arrowLeft = pos_.right - dpi.Scale(kArrowBox);
  const std::string text = GetText();
  if (!text.empty()) {
    const auto* item = dynamic_cast<const CLabelUI*>(GetItemAt(GetCurSel()));
    painter.DrawText({pos_.left + dpi.Scale(8), pos_.top, arrowLeft, pos_.bottom}, text, colour,
                     item ? item->GetFont() : -1, kAlignLeft | kAlignVCenter | kAlignEndEllipsis);
  }
  // A triangle of one-pixel rows, pointing down (up while open).
  const int width = dpi.Scale(kArrowWidth);
  // At 96 DPI the arrow is 8 wide with 4 rows. Closed, row r spans 2 * (4 - r) pixels (8, 6, 4,
  // 2); open, the order reverses so it points up.
  const int rows = std::max(width / 2, 1);
  const int centre = arrowLeft + dpi.Scale(kArrowBox) / 2;
  const int top = pos_.top + (pos_.GetHeight() - rows) / 2;
  const DuiColour arrow = !IsEnabled() ? look::kTextDisabled : hot_ ? look::kTextPrimary : look::kTextSecondary;
  for (int row = 0; row < rows; ++row) {
    const int half = width / 2 - (dropped_ ? rows - 1 - row : row);
    painter.FillRect({centre - half, top + row, centre + half, top + row + 1}, arrow);
  }
}

void CComboUI::DoPaintPopup(IPainter& painter) {
  if (!dropped_ || dropRect_.IsEmpty()) return;
  painter.PushClip(dropRect_);
  painter.FillRect(dropRect_, look::kPanel);
  for (const auto& item : items_) item->DoPaint(painter, dropRect_);
  // A list that scrolls shows where its rows are, on a thin bar at the right.
  const int count = static_cast<int>(Rows().size());
  if (count > shownRows_ && shownRows_ > 0) {
    const int height = dropRect_.GetHeight();
    const int width = painter.GetDPI().Scale(4);
    // The thumb spans the shown rows' share of the list height. For 10 rows, 7 shown from row 3,
    // and height 196, it runs from top + 58 to top + 196, less 2 pixels at each end.
    const int top = dropRect_.top + height * firstRow_ / count;
    const int bottom = dropRect_.top + height * (firstRow_ + shownRows_) / count;
    painter.FillRect({dropRect_.right - width - 2, top + 2, dropRect_.right - 2, bottom - 2}, look::kTextDisabled);
  }
  painter.DrawBorder(dropRect_, look::kEdge, painter.GetDPI().Scale(1));
  painter.PopClip();
}

bool CComboUI::SetAttribute(std::string_view name, std::string_view value) {
  // The name is compared with ==, so case matters here, unlike names tested with AttributeNameIs.
  // A height of 0 is refused, as is anything ParseAttributeLength refuses.
  if (int height = 0; name == "itemheight") {
    if (!ParseAttributeLength(value, height) || height == 0) return false;
    SetItemHeight(height);
    return true;
  }
  return CContainerUI::SetAttribute(name, value);
}

}  // namespace dui
