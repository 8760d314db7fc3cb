/*
 * Turns a mouse drag over the panel into a rubber-band selection of its key buttons. DoEvent lets
 * the layout handle each event first, then records a press, grows the band as the pointer moves,
 * and on release marks each DeviceKeyButton child selected or not by whether it overlaps the band,
 * then notifies. DoPaint draws the band over the children while a drag is in progress. pressed_,
 * selecting_, start_ and selection_ carry the drag from one event to the next.
 */
#include "devices/controls/select_panel.h"

#include <algorithm>

#include "devices/controls/device_key_button.h"
#include "ui/paint_manager.h"
#include "ui/painter.h"

namespace halvorn::devices {

namespace {

// Whether two rectangles share at least one pixel.
bool Intersects(const dui::CDuiRect& a, const dui::CDuiRect& b) {
  // Edges that only meet do not count: with a.right equal to b.left, max equals min and the test
  // fails.
  return std::max(a.left, b.left) < std::min(a.right, b.right) &&
         std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// For example, points (10, 5) and (3, 5) give {3, 5, 11, 6}: one pixel high although both points
// share a row.
dui::CDuiRect Normalised(dui::CDuiPoint a, dui::CDuiPoint b) {
  // One pixel wide at least, so a band dragged along a line still touches
  // what lies under it.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
}

}  // namespace

void CSelectPanelUI::DoEvent(dui::TEventUI& event) {
  // The base layout sees every event first; the drag tracking below runs after it and never
  // consumes the event.
  CVerticalLayoutUI::DoEvent(event);
  switch (event.type) {
    case dui::kEventButtonDown:
      if (IsEnabled()) {
        pressed_ = true;
        start_ = event.mouse;
      }
      break;
    case dui::kEventMouseMove:
      // A press alone selects nothing. The band starts only with the first move while the button
      // is held, so a plain click leaves the keys' selection as it was.
      if (pressed_) selecting_ = true;
      if (selecting_) {
        selection_ = Normalised(start_, event.mouse);
        Invalidate();
      }
      break;
    case dui::kEventButtonUp: {
      // Kept before the reset because the selection and the notification below depend on it.
      const bool wasSelecting = selecting_;
      pressed_ = selecting_ = false;
      if (wasSelecting) {
        // Keys outside the band are deselected, so each finished drag replaces the previous
        // selection.
        SelectTouchedKeys();
        Invalidate();
        if (manager_) manager_->SendNotify(this, kNotifySelectEnd);
      }
      break;
    }
    case dui::kEventKillFocus:
      // The drag is lost with the window's focus; nothing is selected.
      if (selecting_) Invalidate();
      pressed_ = selecting_ = false;
      break;
    default:
      break;
  }
}

void CSelectPanelUI::SelectTouchedKeys() {
  for (int i = 0; i < GetCount(); ++i) {
    dui::CControlUI* child = GetItemAt(i);
    // The class name filters before the cast, and the null check skips a child that reports the
    // name but is another type.
    if (child->GetClass() != "DeviceKeyButton") continue;
    auto* key = dynamic_cast<CDeviceKeyButtonUI*>(child);
    if (key) key->SetSelected(Intersects(key->GetPos(), selection_));
  }
}

void CSelectPanelUI::DoPaint(dui::IPainter& painter, const dui::CDuiRect& dirty) {
  CVerticalLayoutUI::DoPaint(painter, dirty);
  // Drawn after the children, so the band lies over the keys.
  if (!selecting_) return;
  painter.FillRect(selection_, dui::look::kSelectedRow);
  painter.DrawBorder(selection_, dui::look::kAccent, 1);
}

}  // namespace halvorn::devices
