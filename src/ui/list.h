// A scrolling list of rows. Rows are list elements: a text row
// (CListLabelElementUI) or a row holding other controls
// (CListContainerElementUI). A combo uses the text rows as its items.
//
// Notifications: "itemselect" (sender: the list, wParam: new index, lParam:
// old index), "itemclick" and "itemactivate" (sender: the row, wParam: its
// index).
#pragma once

#include <algorithm>
#include <vector>

#include "ui/container.h"
#include "ui/label.h"

namespace dui {

// What every row has, whatever it shows. The selection lives in the rows,
// so it follows a row that is moved and leaves with a row that is removed.
class IListItemUI {
 public:
  virtual ~IListItemUI() = default;
  bool IsSelected() const { return selected_; }

  // For the containers of rows (lists, combos): the selected row's index or
  // -1; select one row only (-1: none); the next row from index in
  // direction step that is visible and enabled, or -1.
  static int FindSelected(const CContainerUI& owner);
  static void SelectOnly(const CContainerUI& owner, int index);
  static int NextSelectable(const CContainerUI& owner, int index, int step);

 private:
  bool selected_ = false;
};

// The hot and selected fills behind a row, a list's or a combo's.
void PaintListRowBackground(IPainter& painter, const CDuiRect& row, bool hot, bool selected);

class CListLabelElementUI : public CLabelUI, public IListItemUI {
 public:
  CListLabelElementUI();
  std::string_view GetClass() const override { return "ListLabelElement"; }
  void DoEvent(TEventUI& event) override;
  void PaintStatusImage(IPainter& painter) override;
};

class CListContainerElementUI : public CHorizontalLayoutUI, public IListItemUI {
 public:
  std::string_view GetClass() const override { return "ListContainerElement"; }
  void DoEvent(TEventUI& event) override;
  void PaintStatusImage(IPainter& painter) override;
};

class CListUI : public CVerticalLayoutUI {
 public:
  std::string_view GetClass() const override { return "List"; }

  // Only list elements are taken (false otherwise; the caller keeps it).
  bool AddAt(CControlUI* control, int index) override;

  int GetCurSel() const;
  // By code: "itemselect" only when sendNotify is set. -1 clears the
  // selection; false for an index out of range.
  bool SelectItem(int index, bool sendNotify = false);

  // Vertical scrolling, in pixels from the top of the rows.
  int GetScrollPos() const { return scrollPos_; }
  int GetScrollRange() const;
  void SetScrollPos(int pos);
  // Scrolls the least that shows the whole row.
  void EnsureVisible(int index);
  // Rows without a height of their own are this high (at 96 DPI).
  int GetItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height) { itemHeight_ = std::max(height, 1); NeedUpdate(); }

  void SetPos(const CDuiRect& rect) override;
  CControlUI* FindControlAt(CDuiPoint point) override;
  bool SetAttribute(std::string_view name, std::string_view value) override;
  void DoEvent(TEventUI& event) override;
  // The rows are clipped to the area inside the border and inset, where they
  // scroll.
  void DoPaint(IPainter& painter, const CDuiRect& dirty) override;

  // From the rows: the user pressed or double-clicked one.
  void OnItemPressed(CControlUI* item);
  void OnItemActivated(CControlUI* item);

 private:
  struct Row {
    CControlUI* control;
    int top;  // from the top of the first row
    int height;
  };
  std::vector<Row> Rows() const;
  void LayoutRows();
  int ContentHeight() const;
  int ViewHeight() const { return InnerRect(pos_).GetHeight(); }
  bool UserSelect(int index);

  int itemHeight_ = 28;
  int scrollPos_ = 0;
  int wheelRemainder_ = 0;
  int pendingVisible_ = -1;  // EnsureVisible before the first layout
};

}  // namespace dui
