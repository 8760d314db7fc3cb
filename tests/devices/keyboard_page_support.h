// The keyboard's page for its tests: the skin, and the page built and set up
// the way the device registry does it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/device_models.h"
#include "app/main_window.h"
#include "devices/base/quenlo_usb_device.h"
#include "devices/keyboard/keyboard_key_layout.h"
#include "pages/program_controls.h"
#include "platform/message_queue.h"
#include "support/skin_in_english.h"
#include "support/ui_driver.h"
#include "transport/supported_interfaces.h"
#include "ui/dialog_builder.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace halvorn::devices::test {

inline constexpr size_t kKeyboardModel = 1;
inline const app::DevicePage& KeyboardPageRow() { return app::kDevicePageTable[kKeyboardModel]; }

// Whether the key layout has a key at the position.
inline bool CarriesKey(size_t position) {
  return position < kKeyLayoutTable.size() && kKeyLayoutTable[position] != KeyAssignment{0x20, 0, 0};
}

// The skin in the folder, in English, with the program's registered classes.
inline void UseSkin(const char* folder) {
  ASSERT_NO_FATAL_FAILURE(dui::test::UseSkinInEnglish(folder));
  ASSERT_TRUE(pages::RegisterProgramControls());
}

// The page as the registry builds it: the main window makes the picture's
// classes, the program's registered classes the rest.
inline std::unique_ptr<dui::CControlUI> BuildKeyboardPage(app::CMainWnd& mainWindow, dui::CPaintManagerUI& manager) {
  dui::CDialogBuilder builder;
  std::unique_ptr<dui::CControlUI> page(builder.Create(KeyboardPageRow().layout, &mainWindow, &manager));
  EXPECT_NE(page, nullptr) << builder.GetLastError();
  EXPECT_NE(dynamic_cast<CQuenloUSBDevice*>(page.get()), nullptr) << "the page's root is no device";
  return page;
}

// Once the page is in its window: what the registry gives a wired keyboard,
// then the device binds its page.
inline void InitializeLikeTheRegistry(CQuenloUSBDevice& device) {
  device.SetPageLayoutName(KeyboardPageRow().layout);
  device.SetKeyCount(KeyboardPageRow().keyCount);
  device.SetLedCount(KeyboardPageRow().secondKeyListSize);
  device.SetTypeCode(kKeyboardByCable);
  device.Initialize();
}

// The page alone in a window of the main window's body size.
class KeyboardPageWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(UseSkin(SKIN_DIR));
    window_ = dui::test::CreateManagedWindow(MessageQueue::Main(), manager_);
    manager_.SetClientSize({1000, 536});
    std::unique_ptr<dui::CControlUI> page = BuildKeyboardPage(mainWindow_, manager_);
    device_ = dynamic_cast<CQuenloUSBDevice*>(page.get());
    ASSERT_NE(device_, nullptr);
    manager_.AttachDialog(page.release());
    InitializeLikeTheRegistry(*device_);
    manager_.UpdateLayout();
  }
  void TearDown() override { MessageQueue::Main().DestroyWindow(window_); }

  template <typename T>
  T* Named(std::string_view name) {
    auto* found = dynamic_cast<T*>(manager_.FindControl(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  app::CMainWnd mainWindow_{app::MainWindowSettings{}};
  dui::CPaintManagerUI manager_;
  WindowHandle window_ = 0;
  CQuenloUSBDevice* device_ = nullptr;
};

}  // namespace halvorn::devices::test
