// Drives a window's controls by name through the paint manager's input
// entry points, as the Qt backend does: the pointer goes to the control's
// laid-out centre and hit testing, focus and capture decide the rest.
// A control that is missing, hidden, disabled or covered fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/message_queue.h"
#include "ui/menu.h"
#include "ui/paint_manager.h"

namespace dui::test {

class UiDriver {
 public:
  explicit UiDriver(CPaintManagerUI& manager) : manager_(manager) {}
  // Names are looked up inside scope only: a window may hold several pages
  // whose controls share names (each device's "key_0").
  UiDriver(CPaintManagerUI& manager, CControlUI* scope) : manager_(manager), scope_(scope) {}

  bool Click(std::string_view name);
  bool DoubleClick(std::string_view name);
  bool RightClick(std::string_view name);
  // Clicks the edit for the focus, then types each character of the UTF-8 text.
  bool TypeText(std::string_view name, std::string_view text);
  // A key press and release, to whatever has the focus.
  void PressKey(uint32_t key);
  // Opens the combo and clicks the item's row.
  bool SelectComboItem(std::string_view name, int index);
  // Scrolls the row into view with the wheel, then clicks it.
  bool SelectListItem(std::string_view name, int index);
  // Grabs the thumb and drags it to the value's place.
  bool DragSlider(std::string_view name, int value);

  // Picks an item of an open popup menu, as a click on its row would.
  static bool ChooseMenuItem(CMenuWnd& menu, std::string_view name);

  template <typename T>
  T* Find(std::string_view name) {
    CControlUI* control = Lookup(name);
    if (!control) {
      ADD_FAILURE() << "no control named \"" << name << "\"";
      return nullptr;
    }
    T* typed = dynamic_cast<T*>(control);
    if (!typed) ADD_FAILURE() << "control \"" << name << "\" is a " << control->GetClass();
    return typed;
  }

  static CDuiPoint Centre(const CDuiRect& rect) {
    return {rect.left + rect.GetWidth() / 2, rect.top + rect.GetHeight() / 2};
  }

 private:
  CControlUI* Lookup(std::string_view name);
  // The named control when the user could reach it now, else a failure.
  CControlUI* Reachable(std::string_view name);
  // Whether a pointer at the point lands on the control (or inside it).
  bool Hits(CControlUI* control, CDuiPoint point);
  // The reachable control's centre, where the pointer lands on it.
  std::optional<CDuiPoint> CentreOf(std::string_view name);
  void ClickAt(CDuiPoint point);

  CPaintManagerUI& manager_;
  CControlUI* scope_ = nullptr;
};

// A window on the queue that hands its messages (timers, deferred
// notifications) to the manager, which is initialised for it.
halvorn::WindowHandle CreateManagedWindow(halvorn::MessageQueue& queue, CPaintManagerUI& manager);

}  // namespace dui::test
