/*
 * Containers own their children through unique_ptr, and they lay out, paint and hit-test them.
 * SetPos places the children: the base gives each visible non-floating child the inset area less
 * its padding, the horizontal and vertical layouts share one axis through LayoutLine, and each
 * then sets floating children at their float positions. Painting and hit-testing walk the same
 * order in opposite directions, non-floating before floating and earlier before later.
 * HidesBeneath lets a container skip its own painting where an opaque child covers the dirty area.
 * The tab layout keeps only its current page visible.
 */
#include "ui/container.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "ui/paint_manager.h"
#include "ui/painter.h"

namespace dui {
namespace {

// Lays the visible, non-floating children side by side along one axis.
// Children with a fixed size along the axis keep it; the others share what
// is left, within their minimum and maximum; the last sharer takes the
// rounding remainder so the row always fills the area.
void LayoutLine(const std::vector<std::unique_ptr<CControlUI>>& items, const CDuiRect& area,
                int childPadding, const CDPI& dpi, bool horizontal) {
  struct Slot {
    CControlUI* control;
    CDuiSize wanted;
    CDuiRect padding;
  };
  std::vector<Slot> slots;
  const int along = horizontal ? area.GetWidth() : area.GetHeight();
  const int across = horizontal ? area.GetHeight() : area.GetWidth();
  int used = 0;
  int sharers = 0;
  for (const auto& item : items) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    const CDuiRect padding = dpi.Scale(item->GetPadding());
    // Each child is measured against the whole area. A positive size along the axis is a fixed
    // length; zero or less makes the child a sharer.
    const CDuiSize wanted = item->EstimateSize({area.GetWidth(), area.GetHeight()});
    const int fixed = horizontal ? wanted.cx : wanted.cy;
    // Padding along the axis counts against the room for every child, whether fixed or sharing.
    used += horizontal ? padding.left + padding.right : padding.top + padding.bottom;
    if (fixed > 0) {
      used += fixed;
    } else {
      ++sharers;
    }
    slots.push_back({item.get(), wanted, padding});
  }
  if (slots.empty()) return;
  // Child padding goes only between children, n - 1 gaps. Room that runs out gives sharers 0
  // rather than a negative share.
  used += childPadding * static_cast<int>(slots.size() - 1);
  int shared = std::max(along - used, 0);

  int cursor = horizontal ? area.left : area.top;
  for (const Slot& slot : slots) {
    const CDuiSize minimum = dpi.Scale(slot.control->GetMinSize());
    const CDuiSize maximum = dpi.Scale(slot.control->GetMaxSize());
    int length = horizontal ? slot.wanted.cx : slot.wanted.cy;
    if (length <= 0) {
      // sharers counts the slots still to place with length <= 0, so it is at least 1 here. Each
      // share divides what is left: along 100 with one fixed 31 and two sharers, shared is 69,
      // giving 34 and then 35 when min and max do not bind. The last sharer takes the remainder.
      length = shared / sharers;
      length = std::clamp(length, horizontal ? minimum.cx : minimum.cy,
                          std::max(horizontal ? maximum.cx : maximum.cy, 0));
      shared -= length;
      --sharers;
    }
    int breadth = horizontal ? slot.wanted.cy : slot.wanted.cx;
    const int room = across - (horizontal ? slot.padding.top + slot.padding.bottom
                                          : slot.padding.left + slot.padding.right);
    // A child with no fixed breadth fills the cross axis inside its padding, never less than 0.
    if (breadth <= 0) breadth = std::max(room, 0);
    CDuiRect rect;
    if (horizontal) {
      cursor += slot.padding.left;
      rect = {cursor, area.top + slot.padding.top, cursor + length, area.top + slot.padding.top + breadth};
      cursor += length + slot.padding.right + childPadding;
    } else {
      cursor += slot.padding.top;
      rect = {area.left + slot.padding.left, cursor, area.left + slot.padding.left + breadth, cursor + length};
      cursor += length + slot.padding.bottom + childPadding;
    }
    slot.control->SetPos(rect);
  }
}

}  // namespace

CContainerUI::~CContainerUI() {
  // Children go first, while the manager still knows them.
  items_.clear();
}

bool CContainerUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CContainerUI::AddAt(CControlUI* control, int index) {
  // A control that already has a parent is refused, so no control is owned twice. index may equal
  // GetCount() to append.
  if (!control || control->GetParent() || index < 0 || index > GetCount()) return false;
  items_.insert(items_.begin() + index, std::unique_ptr<CControlUI>(control));
  // DoInit runs only if this container is already attached. Otherwise it runs when SetManager
  // later reaches the container with init set.
  control->SetManager(manager_, this, manager_ != nullptr);
  NeedUpdate();
  return true;
}

bool CContainerUI::Remove(CControlUI* control, bool doNotDestroy) {
  return RemoveAt(GetItemIndex(control), doNotDestroy);
}

bool CContainerUI::RemoveAt(int index, bool doNotDestroy) {
  if (index < 0 || index >= GetCount()) return false;
  std::unique_ptr<CControlUI> removed = std::move(items_[index]);
  // Erased before the removed control is destroyed or detached, so items_ never holds a pointer to
  // it meanwhile.
  items_.erase(items_.begin() + index);
  NeedUpdate();
  if (doNotDestroy) {
    removed->SetManager(nullptr, nullptr, false);  // forgets focus, hover, timers
    // Detaching has cleared its parent, so it can be added to a container again. release keeps the
    // unique_ptr from deleting it.
    removed.release();
  }
  return true;
}

void CContainerUI::RemoveAll() {
  items_.clear();
  NeedUpdate();
}

CControlUI* CContainerUI::GetItemAt(int index) const {
  return index >= 0 && index < GetCount() ? items_[index].get() : nullptr;
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (items_[i].get() == control) return i;
  }
  return -1;
}

bool CContainerUI::SetItemIndex(CControlUI* control, int index) {
  const int from = GetItemIndex(control);
  // The target must be an existing index. Erasing and then inserting at that index leaves the
  // child exactly there: moving index 0 of 4 to 3 makes it last.
  if (from < 0 || index < 0 || index >= GetCount()) return false;
  std::unique_ptr<CControlUI> moved = std::move(items_[from]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + index, std::move(moved));
  NeedUpdate();
  return true;
}

CDuiRect CContainerUI::InnerRect(const CDuiRect& rect) const {
  const CDuiRect inset = manager_ ? manager_->GetDPI().Scale(inset_) : inset_;
  // The inset never turns the rectangle inside out. A 10-wide rect with insets of 8 and 8 gives a
  // zero-wide area, not a negative one.
  return {rect.left + inset.left, rect.top + inset.top, std::max(rect.right - inset.right, rect.left + inset.left),
          std::max(rect.bottom - inset.bottom, rect.top + inset.top)};
}

void CContainerUI::PlaceFloating(const CDuiRect& rect) {
  for (const auto& item : items_) {
    if (!item->IsVisible() || !item->IsFloat()) continue;
    const CDuiRect at = manager_ ? manager_->GetDPI().Scale(item->GetFloatPos()) : item->GetFloatPos();
    // Float positions are measured from the container's outer rectangle, not from the inset area.
    item->SetPos(at.Offset(rect.left, rect.top));
  }
}

void CContainerUI::SetPos(const CDuiRect& rect) {
  CControlUI::SetPos(rect);
  const CDuiRect inner = InnerRect(rect);
  // Every visible non-floating child gets the inner rectangle less its own padding, so they
  // overlap; later ones paint and hit-test on top.
  for (const auto& item : items_) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    const CDuiRect padding = manager_ ? manager_->GetDPI().Scale(item->GetPadding()) : item->GetPadding();
    item->SetPos({inner.left + padding.left, inner.top + padding.top, inner.right - padding.right,
                  inner.bottom - padding.bottom});
  }
  PlaceFloating(rect);
}

bool CContainerUI::PaintsPlainBackground() const {
  static constexpr std::array<std::string_view, 4> kPlainLayouts = {"Container", "HorizontalLayout",
                                                                    "VerticalLayout", "TabLayout"};
  // Matched by exact class name, so a derived class that returns another name is not plain unless
  // it overrides this.
  return std::find(kPlainLayouts.begin(), kPlainLayouts.end(), GetClass()) != kPlainLayouts.end();
}

bool CContainerUI::HidesBeneath(const CDuiRect& area, const CDPI& dpi) const {
  if (!IsVisible() || !pos_.Contains(area)) return false;
  if (PaintsPlainBackground() && (GetBkColor() >> 24) == 0xFF) {
    // Rounded corners show what lies beneath them.
    const CDuiSize round = dpi.Scale(GetBorderRound());
    // With borderround 8,8 at 96 DPI each side is pulled in by 5, so the area must lie at least 5
    // pixels inside the edges. A colour with alpha below 0xFF never hides.
    const int insetX = round.cx > 0 ? round.cx / 2 + 1 : 0;
    const int insetY = round.cy > 0 ? round.cy / 2 + 1 : 0;
    if (CDuiRect{pos_.left + insetX, pos_.top + insetY, pos_.right - insetX, pos_.bottom - insetY}.Contains(area)) {
      return true;
    }
  }
  // Failing that, any child that hides the area is enough, checked recursively.
  return std::any_of(items_.begin(), items_.end(), [&](const auto& item) { return item->HidesBeneath(area, dpi); });
}

void CContainerUI::DoPaint(IPainter& painter, const CDuiRect& dirty) {
  if (!IsVisible() || pos_.IsEmpty()) return;
  const CDuiRect area = dirty.Intersected(pos_);
  if (area.IsEmpty()) return;
  // Where a child hides this container (an opaque panel under a few keys
  // being repainted), the container's own painting would not be seen.
  const CDPI& dpi = painter.GetDPI();
  // Skipped only when one child hides the whole dirty part of this container. Partial cover still
  // paints.
  if (std::none_of(items_.begin(), items_.end(), [&](const auto& item) { return item->HidesBeneath(area, dpi); })) {
    CControlUI::DoPaint(painter, dirty);
  }
  painter.PushClip(pos_);
  // Pass 0 paints non-floating children and pass 1 floating ones, so floats lie over the rest.
  // Each child gets the full dirty rect and does its own intersection.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& item : items_) {
      if (item->IsFloat() == (pass == 1)) item->DoPaint(painter, dirty);
    }
  }
  painter.PopClip();
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  // Children are attached first, so they are initialised before this container's own DoInit runs.
  for (const auto& item : items_) item->SetManager(manager, this, init);
  CControlUI::SetManager(manager, parent, init);
}

CControlUI* CContainerUI::FindControl(const std::function<bool(CControlUI*)>& match) {
  // Depth first, this container before its children; the first match wins.
  if (match(this)) return this;
  for (const auto& item : items_) {
    if (CControlUI* found = item->FindControl(match)) return found;
  }
  return nullptr;
}

CControlUI* CContainerUI::FindControlAt(CDuiPoint point) {
  if (!IsVisible() || !pos_.Contains(point)) return nullptr;
  // Later children lie on top of earlier ones, floating ones on top of all.
  for (int pass = 0; pass < 2; ++pass) {
    for (auto item = items_.rbegin(); item != items_.rend(); ++item) {
      // Pass 0 takes floating children and pass 1 the rest, each from last to first. This reverses
      // the paint order, so the topmost drawn child is found first.
      if ((*item)->IsFloat() != (pass == 0)) continue;
      if (CControlUI* found = (*item)->FindControlAt(point)) return found;
    }
  }
  // A container that takes no mouse input lets a point over its empty parts through by returning
  // null.
  return IsMouseEnabled() ? this : nullptr;
}

void CContainerUI::SetVisible(bool visible) {
  CControlUI::SetVisible(visible);
  // The base drops the focus only when it is on this control. Here it is also dropped when it is
  // on any descendant, found by walking up from the focused control.
  if (!visible && manager_ && manager_->GetFocus()) {
    for (CControlUI* c = manager_->GetFocus(); c; c = c->GetParent()) {
      if (c == this) {
        manager_->SetFocus(nullptr);
        break;
      }
    }
  }
}

bool CContainerUI::SetAttribute(std::string_view name, std::string_view value) {
  // inset takes four values, each within ±kMaxLayoutLength, so negatives are allowed. childpadding
  // must be 0 to kMaxLayoutLength.
  if (AttributeNameIs(name, "inset")) {
    CDuiRect inset;
    if (!ParseAttributeRect(value, inset)) return false;
    SetInset(inset);
    return true;
  }
  if (AttributeNameIs(name, "childpadding")) {
    int padding = 0;
    if (!ParseAttributeLength(value, padding)) return false;
    SetChildPadding(padding);
    return true;
  }
  return CControlUI::SetAttribute(name, value);
}

void CHorizontalLayoutUI::SetPos(const CDuiRect& rect) {
  // Calls CControlUI::SetPos, not CContainerUI's, so the fill-everything layout does not run
  // first. Without a manager the padding is unscaled and a default-constructed CDPI is passed.
  CControlUI::SetPos(rect);
  const int padding = manager_ ? manager_->GetDPI().Scale(GetChildPadding()) : GetChildPadding();
  LayoutLine(items_, InnerRect(rect), padding, manager_ ? manager_->GetDPI() : CDPI(), true);
  PlaceFloating(rect);
}

void CVerticalLayoutUI::SetPos(const CDuiRect& rect) {
  CControlUI::SetPos(rect);
  const int padding = manager_ ? manager_->GetDPI().Scale(GetChildPadding()) : GetChildPadding();
  LayoutLine(items_, InnerRect(rect), padding, manager_ ? manager_->GetDPI() : CDPI(), false);
  PlaceFloating(rect);
}

bool CTabLayoutUI::SelectItem(int index) {
  if (index < 0 || index >= GetCount()) return false;
  current_ = index;
  ShowOnlyCurrent();
  return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* control) { return SelectItem(GetItemIndex(control)); }

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
  if (!CContainerUI::AddAt(control, index)) return false;
  // Each add recomputes which page shows, so a new page starts hidden unless it is current.
  ShowOnlyCurrent();
  return true;
}

void CTabLayoutUI::ShowOnlyCurrent() {
  // A selection past the pages shows the first; it stays, as a layout's
  // selectedid comes before the pages are added.
  const int shown = current_ < GetCount() ? current_ : 0;
  // Example: selectedid 2 with one page shows page 0 and keeps current_ at 2; once a third page is
  // added, that page shows instead.
  for (int i = 0; i < GetCount(); ++i) items_[i]->SetVisible(i == shown);
  NeedUpdate();
}

void CTabLayoutUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  CContainerUI::SetManager(manager, parent, init);
  ShowOnlyCurrent();
}

bool CTabLayoutUI::SetAttribute(std::string_view name, std::string_view value) {
  if (AttributeNameIs(name, "selectedid")) {
    int index = 0;
    // Any non-negative index is taken; it is not checked against the page count.
    if (!ParseAttributeInt(value, index) || index < 0) return false;
    current_ = index;  // applied once the children exist
    return true;
  }
  return CContainerUI::SetAttribute(name, value);
}

}  // namespace dui
