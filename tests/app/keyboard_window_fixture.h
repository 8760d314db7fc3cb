// The main window with the simulated keyboard attached and its page shown.
#pragma once

#include "app/main_window_fixture.h"
#include "devices/keyboard/quenlo_keyboard_device.h"
#include "sim/peripheral_device.h"

namespace halvorn::app::test {

using devices::CQuenloKeyboardDevice;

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

  CQuenloKeyboardDevice* keyboard_ = nullptr;
};

}  // namespace halvorn::app::test
