/*
 * Simulates a user on a paint manager's window. Each action finds a control by name, checks
 * through layout, visibility, enablement and hit testing that a pointer could reach it, then feeds
 * the manager the mouse, wheel, key or character events a window would deliver. Click,
 * DoubleClick, RightClick and TypeText go through Reachable, Hits and CentreOf. Each of these
 * reports a gtest failure with its reason and yields nothing, so the action returns false. The
 * combo, list and slider helpers reuse Reachable and Hits, then check the resulting selection or
 * value. CreateManagedWindow routes a queue window's messages into the manager.
 */
#include "support/ui_driver.h"

#include "ui/combo.h"
#include "ui/edit.h"
#include "ui/list.h"
#include "ui/slider.h"

namespace dui::test {

CControlUI* UiDriver::Lookup(std::string_view name) {
  // Without a scope the whole window is searched. With one, only the scope's FindControl is asked,
  // with a name predicate, so same-named controls on other pages are never matched.
  if (!scope_) return manager_.FindControl(name);
  return scope_->FindControl([name](CControlUI* control) { return control->GetName() == name; });
}

CControlUI* UiDriver::Reachable(std::string_view name) {
  // The layout is brought up to date first, so the visibility and position checks below see
  // current rectangles.
  manager_.UpdateLayout();
  CControlUI* control = Lookup(name);
  if (!control) {
    ADD_FAILURE() << "no control named \"" << name << "\"";
    return nullptr;
  }
  if (!control->IsReallyVisible()) {
    ADD_FAILURE() << "control \"" << name << "\" is hidden";
    return nullptr;
  }
  // A false result from Activate is reported as the control being disabled.
  if (!control->Activate()) {
    ADD_FAILURE() << "control \"" << name << "\" is disabled";
    return nullptr;
  }
  // An empty rectangle means the layout gave the control no room, so no point could land on it.
  if (control->GetPos().IsEmpty()) {
    ADD_FAILURE() << "control \"" << name << "\" has no room in the layout";
    return nullptr;
  }
  return control;
}

bool UiDriver::Hits(CControlUI* control, CDuiPoint point) {
  CControlUI* hit = manager_.FindControl(point);
  // The walk goes from the control under the point up through its parents. A press on a child
  // inside the target, such as a label in a button, still counts for the target.
  for (CControlUI* c = hit; c; c = c->GetParent()) {
    if (c == control) return true;
  }
  // An open drop list lies over the window.
  if (manager_.GetPopup() == control && manager_.GetPopupRect().Contains(point)) return true;
  ADD_FAILURE() << "\"" << control->GetName() << "\" at (" << point.x << "," << point.y << ") is covered by "
                << (hit ? "\"" + hit->GetName() + "\" (" + std::string(hit->GetClass()) + ")" : "nothing");
  return false;
}

void UiDriver::ClickAt(CDuiPoint point) {
  // The pointer moves before the press, so the manager sees the hover first, as it would with a
  // real pointer.
  manager_.OnMouseMove(point);
  manager_.OnButtonDown(point);
  manager_.OnButtonUp(point);
}

std::optional<CDuiPoint> UiDriver::CentreOf(std::string_view name) {
  CControlUI* control = Reachable(name);
  if (!control) return std::nullopt;
  // Centre halves with integer division: a rectangle from left 10 with width 21 gives x = 10 + 10
  // = 20.
  const CDuiPoint centre = Centre(control->GetPos());
  if (!Hits(control, centre)) return std::nullopt;
  return centre;
}

bool UiDriver::Click(std::string_view name) {
  const auto centre = CentreOf(name);
  if (centre) ClickAt(*centre);
  return centre.has_value();
}

bool UiDriver::DoubleClick(std::string_view name) {
  const auto centre = CentreOf(name);
  if (!centre) return false;
  // The order a windowing system reports: press, release, double click, release.
  ClickAt(*centre);
  // This follows the press and release that ClickAt has just sent.
  manager_.OnDoubleClick(*centre);
  manager_.OnButtonUp(*centre);
  return true;
}

bool UiDriver::RightClick(std::string_view name) {
  const auto centre = CentreOf(name);
  if (!centre) return false;
  manager_.OnMouseMove(*centre);
  manager_.OnRightButtonDown(*centre);
  manager_.OnRightButtonUp(*centre);
  return true;
}

// The lambda holds the manager by reference, so the manager must outlive the window. Each message
// goes to MessageHandler, and the lambda returns the result it fills, which starts at 0.
halvorn::WindowHandle CreateManagedWindow(halvorn::MessageQueue& queue, CPaintManagerUI& manager) {
  const halvorn::WindowHandle window =
      queue.CreateWindow([&manager](halvorn::MessageId message, WParam wParam, LParam lParam) {
        LParam result = 0;
        manager.MessageHandler(message, wParam, lParam, result);
        return result;
      });
  // Init runs after the window exists, so the manager receives the real handle and the queue.
  manager.Init(window, &queue);
  return window;
}

bool UiDriver::TypeText(std::string_view name, std::string_view text) {
  if (!Click(name)) return false;
  CControlUI* control = Lookup(name);
  // Lookup is called again to compare with the focus; it finds the same control that Click just
  // pressed.
  if (manager_.GetFocus() != control) {
    ADD_FAILURE() << "control \"" << name << "\" did not take the focus";
    return false;
  }
  // Each code point goes in as one OnChar, so a two-byte UTF-8 character arrives as one character,
  // not as two bytes.
  for (char32_t c : Utf8ToUtf32(text)) manager_.OnChar(static_cast<uint32_t>(c));
  return true;
}

void UiDriver::PressKey(uint32_t key) {
  manager_.OnKeyDown(key);
  manager_.OnKeyUp(key);
}

bool UiDriver::SelectComboItem(std::string_view name, int index) {
  auto* combo = Find<CComboUI>(name);
  if (!combo) return false;
  // An open combo is left as it is. A closed one is opened by a click at its centre, which also
  // checks that it is reachable.
  if (!combo->IsDropped() && !Click(name)) return false;
  if (!combo->IsDropped()) {
    ADD_FAILURE() << "combo \"" << name << "\" did not open";
    return false;
  }
  CControlUI* item = combo->GetItemAt(index);
  if (!item || !item->IsVisible() || !item->IsEnabled()) {
    ADD_FAILURE() << "combo \"" << name << "\" has no item " << index << " to pick";
    return false;
  }
  // A long list shows part of its rows: the wheel brings the row in, as a
  // user would turn it.
  int row = 0;  // among the rows the list shows
  // Only visible items before the target are counted, so hidden items do not shift its place. For
  // index 4 with item 2 hidden, row is 3.
  for (int i = 0; i < index; ++i) row += combo->GetItemAt(i)->IsVisible() ? 1 : 0;
  // The loop stops once the drop rectangle contains the item's rectangle, or after GetCount() + 1
  // turns. Each turn scrolls up (+120) when the row lies above the first shown row, and down
  // (-120) otherwise.
  for (int turns = 0; turns <= combo->GetCount() && !combo->GetDropRect().Contains(item->GetPos()); ++turns) {
    manager_.OnWheel(Centre(combo->GetDropRect()), row < combo->GetFirstShownRow() ? 120 : -120);
  }
  const CDuiPoint centre = Centre(item->GetPos());
  // The check is against the combo, because Hits accepts a point inside the open drop list when
  // the popup is that combo.
  if (!Hits(combo, centre)) return false;
  ClickAt(centre);
  // The pick only succeeds if the combo's current selection is now the index.
  return combo->GetCurSel() == index;
}

bool UiDriver::SelectListItem(std::string_view name, int index) {
  auto* list = Find<CListUI>(name);
  if (!list || !Reachable(name)) return false;
  CControlUI* item = list->GetItemAt(index);
  if (!item || !item->IsVisible() || !item->IsEnabled()) {
    ADD_FAILURE() << "list \"" << name << "\" has no item " << index << " to pick";
    return false;
  }
  // Turn the wheel over the list until the whole row shows, as a user would.
  const CDuiPoint over = Centre(list->GetPos());
  // At most GetCount() + 1 turns are made, so a list that never brings the row into view fails
  // instead of looping.
  for (int turns = 0; turns <= list->GetCount(); ++turns) {
    // The layout is rebuilt on each turn, so the row and view rectangles reflect the scrolling
    // just done.
    manager_.UpdateLayout();
    const CDuiRect row = item->GetPos();
    const CDuiRect view = list->GetPos();
    // Within the list's own rectangle, a row partly above scrolls up and a row partly below
    // scrolls down. Only a row fully inside is clicked.
    if (row.top < view.top) {
      manager_.OnWheel(over, 120);
    } else if (row.bottom > view.bottom) {
      manager_.OnWheel(over, -120);
    } else {
      const CDuiPoint centre = Centre(row);
      if (!Hits(item, centre)) return false;
      ClickAt(centre);
      return list->GetCurSel() == index;
    }
  }
  ADD_FAILURE() << "row " << index << " of list \"" << name << "\" never scrolled into view";
  return false;
}

bool UiDriver::DragSlider(std::string_view name, int value) {
  auto* slider = Find<CSliderUI>(name);
  if (!slider || !Reachable(name)) return false;
  const CDuiPoint grab = Centre(slider->GetThumbRect());
  // The thumb's centre must not be covered; otherwise the press would go to another control.
  if (!Hits(slider, grab)) return false;
  // The drag ends at the point the slider itself gives for the value. Success means GetValue
  // equals the value exactly afterwards.
  const CDuiPoint target = slider->PointForValue(value);
  manager_.OnMouseMove(grab);
  manager_.OnButtonDown(grab);
  // Through the midpoint, so a drag is more than one move.
  manager_.OnMouseMove({(grab.x + target.x) / 2, (grab.y + target.y) / 2});
  manager_.OnMouseMove(target);
  manager_.OnButtonUp(target);
  return slider->GetValue() == value;
}

bool UiDriver::ChooseMenuItem(CMenuWnd& menu, std::string_view name) {
  // No pointer events or hit testing are used here. After the open, visible and enabled checks,
  // the choice is handed to the menu's ChooseItem.
  if (!menu.IsOpen()) {
    ADD_FAILURE() << "no menu is open to choose \"" << name << "\" from";
    return false;
  }
  const MenuItem* item = menu.FindItem(name);
  if (!item || !item->visible || !item->enabled) {
    ADD_FAILURE() << "menu item \"" << name << "\" is " << (item ? "hidden or disabled" : "missing");
    return false;
  }
  return menu.ChooseItem(name);
}

}  // namespace dui::test
