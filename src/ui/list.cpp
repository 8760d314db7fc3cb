#include "ui/list.h"

#include <algorithm>
#include <utility>

#include "ui/combo.h"
#include "ui/paint_manager.h"
#include "ui/painter.h"

namespace dui {
namespace {

// Rows pass clicks, double clicks and keys to the list that holds them.
bool ForwardToList(CControlUI* row, TEventUI& event) {
  auto* list = dynamic_cast<CListUI*>(row->GetParent());
  if (!list) return false;
  switch (event.type) {
    case kEventButtonDown:
      list->OnItemPressed(row);
      return true;
    case kEventDoubleClick:
      list->OnItemActivated(row);
      return true;
    case kEventKeyDown:
      list->DoEvent(event);
      return true;
    default:
      return false;
  }
}

}  // namespace

void PaintListRowBackground(IPainter& painter, const CDuiRect& row, bool hot, bool selected) {
  if (hot) painter.FillRect(row, look::kRaisedHot);
  if (selected) painter.FillRect(row, look::kSelectedRow);
}

CListLabelElementUI::CListLabelElementUI() {
  SetTextPadding({8, 0, 8, 0});
  SetEndEllipsis(true);
}

void CListLabelElementUI::PaintStatusImage(IPainter& painter) {
  // In a combo the row under the pointer or the arrow keys is the combo's to say.
  bool hot = hot_;
  if (auto* combo = dynamic_cast<CComboUI*>(parent_)) hot = combo->GetHotItem() == combo->GetItemIndex(this);
  PaintListRowBackground(painter, pos_, hot && IsEnabled(), IsSelected());
}

void CListContainerElementUI::PaintStatusImage(IPainter& painter) {
  // The pointer over one of the row's controls is over the row.
  bool hot = false;
  for (const CControlUI* control = manager_ ? manager_->GetHover() : nullptr; control && !hot;
       control = control->GetParent()) {
    hot = control == this;
  }
  PaintListRowBackground(painter, pos_, hot && IsEnabled(), IsSelected());
}

void CListLabelElementUI::DoEvent(TEventUI& event) {
  if (ForwardToList(this, event)) return DoCommonEvent(event);
  CControlUI::DoEvent(event);
}

void CListContainerElementUI::DoEvent(TEventUI& event) {
  if (ForwardToList(this, event)) return DoCommonEvent(event);
  CControlUI::DoEvent(event);
}

bool CListUI::AddAt(CControlUI* control, int index) {
  if (!dynamic_cast<IListItemUI*>(control)) return false;
  const int selected = GetCurSel();
  if (!CVerticalLayoutUI::AddAt(control, index)) return false;
  // A row moved here from elsewhere brings no selection along.
  IListItemUI::SelectOnly(*this, selected >= index ? selected + 1 : selected);
  return true;
}

int IListItemUI::FindSelected(const CContainerUI& owner) {
  for (int i = 0; i < owner.GetCount(); ++i) {
    auto* item = dynamic_cast<IListItemUI*>(owner.GetItemAt(i));
    if (item && item->IsSelected()) return i;
  }
  return -1;
}

void IListItemUI::SelectOnly(const CContainerUI& owner, int index) {
  for (int i = 0; i < owner.GetCount(); ++i) {
    if (auto* item = dynamic_cast<IListItemUI*>(owner.GetItemAt(i))) item->selected_ = i == index;
  }
}

int IListItemUI::NextSelectable(const CContainerUI& owner, int index, int step) {
  for (index += step; index >= 0 && index < owner.GetCount(); index += step) {
    const CControlUI* item = owner.GetItemAt(index);
    if (item->IsVisible() && item->IsEnabled()) return index;
  }
  return -1;
}

int CListUI::GetCurSel() const { return IListItemUI::FindSelected(*this); }

bool CListUI::SelectItem(int index, bool sendNotify) {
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

bool CListUI::UserSelect(int index) {
  if (index < 0 || index == GetCurSel()) return false;
  SelectItem(index, true);
  EnsureVisible(index);
  return true;
}

void CListUI::OnItemPressed(CControlUI* item) {
  const int index = GetItemIndex(item);
  if (index < 0 || !item->Activate()) return;
  SelectItem(index, true);
  EnsureVisible(index);
  if (manager_) manager_->SendNotify(item, kNotifyItemClick, static_cast<WParam>(index));
}

void CListUI::OnItemActivated(CControlUI* item) {
  const int index = GetItemIndex(item);
  if (index < 0 || !item->Activate()) return;
  SelectItem(index, true);
  if (manager_) manager_->SendNotify(item, kNotifyItemActivate, static_cast<WParam>(index));
}

std::vector<CListUI::Row> CListUI::Rows() const {
  const CDPI dpi = manager_ ? manager_->GetDPI() : CDPI();
  const CDuiRect inner = InnerRect(pos_);
  std::vector<Row> rows;
  int top = 0;
  for (const auto& item : items_) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    const CDuiRect padding = dpi.Scale(item->GetPadding());
    int height = item->EstimateSize({inner.GetWidth(), inner.GetHeight()}).cy;
    if (height <= 0) height = dpi.Scale(itemHeight_);
    if (!rows.empty()) top += dpi.Scale(GetChildPadding());
    top += padding.top;
    rows.push_back({item.get(), top, height});
    top += height + padding.bottom;
  }
  return rows;
}

int CListUI::ContentHeight() const {
  const std::vector<Row> rows = Rows();
  if (rows.empty()) return 0;
  const CDPI dpi = manager_ ? manager_->GetDPI() : CDPI();
  return rows.back().top + rows.back().height + dpi.Scale(rows.back().control->GetPadding()).bottom;
}

int CListUI::GetScrollRange() const { return std::max(ContentHeight() - ViewHeight(), 0); }

void CListUI::SetScrollPos(int pos) {
  // Before the first layout the range is unknown; SetPos clamps later.
  pos = pos_.IsEmpty() ? std::max(pos, 0) : std::clamp(pos, 0, GetScrollRange());
  if (pos == scrollPos_) return;
  scrollPos_ = pos;
  if (!pos_.IsEmpty()) LayoutRows();
  Invalidate();
}

void CListUI::EnsureVisible(int index) {
  CControlUI* item = GetItemAt(index);
  if (!item || !item->IsVisible()) return;
  if (pos_.IsEmpty()) {
    pendingVisible_ = index;
    return;
  }
  for (const Row& row : Rows()) {
    if (row.control != item) continue;
    if (row.top < scrollPos_) {
      SetScrollPos(row.top);
    } else if (row.top + row.height > scrollPos_ + ViewHeight()) {
      SetScrollPos(row.top + row.height - ViewHeight());
    }
    return;
  }
}

void CListUI::LayoutRows() {
  const CDPI dpi = manager_ ? manager_->GetDPI() : CDPI();
  const CDuiRect inner = InnerRect(pos_);
  for (const Row& row : Rows()) {
    const CDuiRect padding = dpi.Scale(row.control->GetPadding());
    const int wanted = row.control->EstimateSize({inner.GetWidth(), inner.GetHeight()}).cx;
    const int left = inner.left + padding.left;
    const int right = wanted > 0 ? left + wanted : inner.right - padding.right;
    const int top = inner.top + row.top - scrollPos_;
    row.control->SetPos({left, top, std::max(right, left), top + row.height});
  }
  PlaceFloating(pos_);
}

void CListUI::SetPos(const CDuiRect& rect) {
  CControlUI::SetPos(rect);
  scrollPos_ = std::clamp(scrollPos_, 0, GetScrollRange());
  if (pendingVisible_ >= 0) {
    const int index = std::exchange(pendingVisible_, -1);
    EnsureVisible(index);
  }
  LayoutRows();
}

CControlUI* CListUI::FindControlAt(CDuiPoint point) {
  if (!IsVisible() || !pos_.Contains(point)) return nullptr;
  // Rows scrolled under the inset are out of sight and out of reach.
  if (InnerRect(pos_).Contains(point)) return CVerticalLayoutUI::FindControlAt(point);
  return IsMouseEnabled() ? this : nullptr;
}

void CListUI::DoEvent(TEventUI& event) {
  if (event.type == kEventScrollWheel) {
    // A notch (120) scrolls one row; finer wheels add up to notches.
    const int total = wheelRemainder_ + static_cast<int>(static_cast<intptr_t>(event.wParam));
    wheelRemainder_ = total % 120;
    const int notches = total / 120;
    const int step = manager_ ? manager_->GetDPI().Scale(itemHeight_) : itemHeight_;
    const int before = scrollPos_;
    if (notches != 0) SetScrollPos(scrollPos_ - notches * step);
    // At either end the wheel goes on to an outer scroller.
    if (scrollPos_ == before && notches != 0 && parent_) parent_->DoEvent(event);
    return;
  }
  if (event.type == kEventKeyDown) {
    const int current = GetCurSel();
    switch (event.key) {
      case kKeyUp:
        UserSelect(IListItemUI::NextSelectable(*this, current < 0 ? GetCount() : current, -1));
        return;
      case kKeyDown:
        UserSelect(IListItemUI::NextSelectable(*this, current, 1));
        return;
      case kKeyHome:
        UserSelect(IListItemUI::NextSelectable(*this, -1, 1));
        return;
      case kKeyEnd:
        UserSelect(IListItemUI::NextSelectable(*this, GetCount(), -1));
        return;
      case kKeyReturn:
        if (current >= 0) OnItemActivated(items_[current].get());
        return;
      default:
        break;
    }
  }
  CControlUI::DoEvent(event);
}

void CListUI::DoPaint(IPainter& painter, const CDuiRect& dirty) {
  if (!IsVisible() || pos_.Intersected(dirty).IsEmpty()) return;
  CControlUI::DoPaint(painter, dirty);
  const CDuiRect inner = InnerRect(pos_);
  if (const CDuiRect rowsDirty = inner.Intersected(dirty); !rowsDirty.IsEmpty()) {
    painter.PushClip(inner);
    // Rows scrolled out of sight meet no part of rowsDirty and are skipped.
    for (const auto& item : items_) {
      if (!item->IsFloat()) item->DoPaint(painter, rowsDirty);
    }
    painter.PopClip();
  }
  painter.PushClip(pos_);
  for (const auto& item : items_) {
    if (item->IsFloat()) item->DoPaint(painter, dirty);
  }
  painter.PopClip();
}

bool CListUI::SetAttribute(std::string_view name, std::string_view value) {
  if (int height = 0; name == "itemheight") {
    if (!ParseAttributeLength(value, height) || height == 0) return false;
    SetItemHeight(height);
    return true;
  }
  return CVerticalLayoutUI::SetAttribute(name, value);
}

}  // namespace dui
