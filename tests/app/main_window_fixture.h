// The main window without Qt: the UI library's model of it, with the
// program's skin and controls, its queue run by the test, and devices on
// the simulated bus.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <memory>
#include <string_view>
#include <thread>

#include "app/main_window.h"
#include "pages/program_controls.h"
#include "app/program_messages.h"
#include "devices/base/device_option.h"
#include "devices/base/quenlo_usb_device.h"
#include "profiles/product.h"
#include "sim/simulation.h"
#include "support/temp_dir.h"
#include "ui/container.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace halvorn::app::test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using devices::CDeviceOptionUI;
using devices::CQuenloUSBDevice;

// Entry (and model) indexes of the products.
constexpr int kMouseEntry = 0;
constexpr int kKeyboardEntry = 1;
constexpr int kPadEntry = 2;
constexpr int kHeadsetEntry = 3;

class TestWindow : public CMainWnd {
 public:
  using CMainWnd::CMainWnd;
  dui::CPaintManagerUI& Manager() { return m_pm; }
};

class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterProductTitleMessage();
    RegisterGuidMessages();
    pages::RegisterProgramControls();
  }

  void SetUp() override {
    // The devices keep their profiles in the test's own folder.
    setenv("XDG_DATA_HOME", folder_.Path().c_str(), 1);
    dui::CResourceManager& resources = dui::CResourceManager::GetInstance();
    resources.SetResourcePath(SKIN_DIR);
    ASSERT_TRUE(resources.LoadResource());
    resources.SetLanguage("lang/en.xml");
    resources.LoadLanguage();
    dui::CPaintManagerUI::SetAllDPI(96);
  }

  void TearDown() override {
    if (window_ && window_->GetHWND()) window_->Close();
    window_.reset();
    hid::SetActiveHidBackend(nullptr);
    unsetenv("XDG_DATA_HOME");
  }

  // Plugs the named devices and opens the window.
  void Start(std::string_view devices) {
    std::string error;
    bus_ = sim::InstallSimulation(devices, &error);
    ASSERT_NE(bus_, nullptr) << error;
    Open();
  }
  void Open() {
    window_ = std::make_unique<TestWindow>(
        MainWindowSettings{folder_.Path(), folder_.Path() / "defaults", folder_.Path() / "registry", capture_});
    window_->SetCapturePeriods(capturePeriods_);
    ASSERT_TRUE(window_->Create(0, profiles::kProductTitle));
    window_->ShowAtStart();  // as the program does
    // The placeholders are made on the layout's "windowinit".
    ASSERT_TRUE(RunUntil([&] { return window_->Entries().size() >= 3; }));
  }

  // Runs the window's queue until the condition holds.
  template <typename Condition>
  bool RunUntil(Condition condition, std::chrono::milliseconds limit = 3000ms) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
      if (Clock::now() >= deadline) return false;
      while (MessageQueue::Main().ProcessPending()) {
      }
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  void RunFor(std::chrono::milliseconds time) {
    RunUntil([] { return false; }, time);
  }

  CDeviceOptionUI* Entry(int index) const {
    const auto& entries = window_->Entries();
    return index < static_cast<int>(entries.size()) ? entries[index] : nullptr;
  }
  bool Shown(int index) const { return Entry(index) && Entry(index)->IsVisible(); }
  bool Selected(int index) const { return Shown(index) && Entry(index)->IsSelected(); }
  bool NoDeviceShown() { return window_->Manager().FindControl("No_device_Link")->IsVisible(); }
  int SelectedTab(const char* name) {
    return dynamic_cast<dui::CTabLayoutUI*>(window_->Manager().FindControl(name))->GetCurSel();
  }
  // Finds a plugged device by its simulated name order: the n-th plugged.
  sim::DeviceId Plugged(size_t n) const { return bus_->PluggedDevices().at(n); }

  halvorn::test::TempDir folder_;
  CapturePeriods capturePeriods_;              // the window's, as the test sets them before Open
  audio::CAudioRecorImpl* capture_ = nullptr;  // what the window hears: nothing unless set before Open
  std::shared_ptr<sim::SimulatedHidBus> bus_;
  std::unique_ptr<TestWindow> window_;
};

}  // namespace halvorn::app::test
