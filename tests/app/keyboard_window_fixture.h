// The main window with the simulated keyboard attached and its page shown.
#pragma once

#include "app/main_window_fixture.h"
#include "devices/keyboard/keyboard_key_layout.h"
#include "devices/keyboard/quenlo_keyboard_device.h"
#include "sim/peripheral_device.h"

namespace halvorn::app::test {

using devices::CQuenloKeyboardDevice;

// The key position whose own key sends the HID usage.
inline int PositionOf(uint8_t usage) {
  for (size_t p = 0; p < devices::kKeyLayoutTable.size(); ++p) {
    if (devices::kKeyLayoutTable[p] == devices::KeyAssignment{0x20, 0, usage}) return static_cast<int>(p);
  }
  ADD_FAILURE() << "no key sends usage " << int(usage);
  return -1;
}

class KeyboardWindowTest : public MainWindowTest {
 protected:
  void StartKeyboard() {
    Start("keyboard");
    ASSERT_NO_FATAL_FAILURE(AwaitKeyboard());
  }
  // The keyboard's entry chosen and its start-up read done.
  void AwaitKeyboard() {
    ASSERT_TRUE(RunUntil([&] { return Selected(kKeyboardEntry); }));
    keyboard_ = dynamic_cast<CQuenloKeyboardDevice*>(Entry(kKeyboardEntry)->Device());
    ASSERT_NE(keyboard_, nullptr);
    ASSERT_TRUE(RunUntil([&] { return keyboard_->LightThreadRunning(); }));
    window_->Manager().UpdateLayout();
  }
  sim::Firmware& Firmware() const { return sim::FindPeripheral(*bus_, Plugged(0))->Device(); }
  // A rubber band on the picture from the gap above the first key to the
  // middle of the second: it touches the keys of that row between them.
  void DragBand(int fromKey, int toKey) {
    dui::CPaintManagerUI& manager = window_->Manager();
    const dui::CDuiRect from = keyboard_->KeyButton(fromKey)->GetPos();
    const dui::CDuiRect to = keyboard_->KeyButton(toKey)->GetPos();
    manager.OnMouseMove({from.left + 2, from.top - 2});
    manager.OnButtonDown({from.left + 2, from.top - 2});
    manager.OnMouseMove({to.left + 10, to.top + 10});
    manager.OnButtonUp({to.left + 10, to.top + 10});
    RunFor(10ms);
    manager.UpdateLayout();
  }

  CQuenloKeyboardDevice* keyboard_ = nullptr;
};

}  // namespace halvorn::app::test
