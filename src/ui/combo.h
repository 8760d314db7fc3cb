// A drop-down choice among text rows (CListLabelElementUI). The open list is
// state of the combo (IsDropped); while open it lies below the combo (above
// when the window has no room) and takes the pointer over its rows.
//
// "itemselect" (wParam: new index, lParam: old index) follows a user pick
// only; SelectItem by code is silent unless asked.
#pragma once

#include <vector>

#include "ui/container.h"
#include "ui/list.h"

namespace dui {

class CComboUI : public CContainerUI {
 public:
  std::string_view GetClass() const override { return "Combo"; }
  CursorShape GetCursor() const override { return CursorShape::kHand; }

  // Only CListLabelElementUI items are taken (false otherwise; the caller
  // keeps the control).
  bool AddAt(CControlUI* control, int index) override;

  int GetCurSel() const;
  // -1 clears the selection; false for an index out of range.
  bool SelectItem(int index, bool sendNotify = false);
  // The selected item's text, or empty.
  std::string GetText() const override;

  bool IsDropped() const { return dropped_; }
  void DropDown();
  void CloseUp();
  // The open list's rectangle; empty while closed.
  const CDuiRect& GetDropRect() const { return dropRect_; }
  // The row under the pointer or the keys while open; -1 for none.
  int GetHotItem() const { return hotItem_; }
  // The first row the open list shows: a list taller than the room beside
  // the combo shows what fits and scrolls (wheel, arrow keys).
  int GetFirstShownRow() const { return firstRow_; }
  int GetItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height) { itemHeight_ = std::max(height, 1); NeedUpdate(); }

  void SetPos(const CDuiRect& rect) override;
  CControlUI* FindControlAt(CDuiPoint point) override;
  void SetVisible(bool visible = true) override;
  void SetEnabled(bool enabled = true) override;
  bool SetAttribute(std::string_view name, std::string_view value) override;
  void DoEvent(TEventUI& event) override;
  // The combo itself: its frame, the selected text and the drop arrow; the
  // rows are drawn only in the popup.
  void DoPaint(IPainter& painter, const CDuiRect& dirty) override;
  void PaintStatusImage(IPainter& painter) override;
  void PaintText(IPainter& painter) override;
  void DoPaintPopup(IPainter& painter) override;

 private:
  bool IsPickable(int index) const;
  int ItemAt(CDuiPoint point) const;
  void Pick(int index);
  void LayoutDropList();
  // The visible items' indexes, in order: the rows of the open list.
  std::vector<int> Rows() const;
  // Scrolls the open list so that item index shows.
  void ScrollToItem(int index);

  bool dropped_ = false;
  CDuiRect dropRect_;
  int hotItem_ = -1;
  int pressedItem_ = -1;
  int itemHeight_ = 28;
  int firstRow_ = 0;
  int shownRows_ = 0;
};

}  // namespace dui
