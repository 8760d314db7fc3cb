// Containers: own their children and lay them out.
#pragma once

#include <memory>
#include <vector>

#include "ui/control.h"

namespace dui {

// Every child fills the inset area (the tab layout shows one of them).
class CContainerUI : public CControlUI {
 public:
  ~CContainerUI() override;
  std::string_view GetClass() const override { return "Container"; }

  // Ownership passes to the container; false for null or a control that
  // already has a parent.
  bool Add(CControlUI* control);
  virtual bool AddAt(CControlUI* control, int index);
  // Removes and destroys (or with doNotDestroy, hands back to the caller).
  bool Remove(CControlUI* control, bool doNotDestroy = false);
  virtual bool RemoveAt(int index, bool doNotDestroy = false);
  virtual void RemoveAll();
  int GetCount() const { return static_cast<int>(items_.size()); }
  CControlUI* GetItemAt(int index) const;
  int GetItemIndex(CControlUI* control) const;  // -1 when not a child
  // Moves a child to another index.
  virtual bool SetItemIndex(CControlUI* control, int index);

  const CDuiRect& GetInset() const { return inset_; }
  void SetInset(const CDuiRect& inset) { inset_ = inset; NeedUpdate(); }
  int GetChildPadding() const { return childPadding_; }
  void SetChildPadding(int padding) { childPadding_ = padding; NeedUpdate(); }

  void SetPos(const CDuiRect& rect) override;
  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
  CControlUI* FindControl(const std::function<bool(CControlUI*)>& match) override;
  CControlUI* FindControlAt(CDuiPoint point) override;
  bool SetAttribute(std::string_view name, std::string_view value) override;
  void SetVisible(bool visible = true) override;
  // Itself, then the children inside its area (floating ones last, on top);
  // itself not where a child hides it.
  void DoPaint(IPainter& painter, const CDuiRect& dirty) override;
  bool HidesBeneath(const CDuiRect& area, const CDPI& dpi) const override;
  // Whether its background is its background colour over its whole area,
  // rounded at its corners: so for the plain layouts; a class that paints
  // its own way says so only when that holds.
  virtual bool PaintsPlainBackground() const;

 protected:
  // The area inside the border and inset, in pixels.
  CDuiRect InnerRect(const CDuiRect& rect) const;
  // Places floating children at their float positions within rect.
  void PlaceFloating(const CDuiRect& rect);

  std::vector<std::unique_ptr<CControlUI>> items_;

 private:
  CDuiRect inset_;
  int childPadding_ = 0;
};

// Children side by side: fixed widths first, the rest shared by the others.
class CHorizontalLayoutUI : public CContainerUI {
 public:
  std::string_view GetClass() const override { return "HorizontalLayout"; }
  void SetPos(const CDuiRect& rect) override;
};

// Children one below the other.
class CVerticalLayoutUI : public CContainerUI {
 public:
  std::string_view GetClass() const override { return "VerticalLayout"; }
  void SetPos(const CDuiRect& rect) override;
};

// One child shown at a time.
class CTabLayoutUI : public CContainerUI {
 public:
  std::string_view GetClass() const override { return "TabLayout"; }
  int GetCurSel() const { return current_; }
  bool SelectItem(int index);
  bool SelectItem(CControlUI* control);
  bool AddAt(CControlUI* control, int index) override;
  bool SetAttribute(std::string_view name, std::string_view value) override;
  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;

 private:
  void ShowOnlyCurrent();
  int current_ = 0;
};

}  // namespace dui
