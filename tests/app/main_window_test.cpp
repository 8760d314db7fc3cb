// The main window's own features: monitor scaling, language fonts, hiding
// to the tray, the tray menu and, in simulation mode, its devices submenu.
#include <algorithm>

#include "app/main_window_fixture.h"
#include "platform/debug_output.h"
#include "sim/peripheral_device.h"
#include "support/ui_driver.h"

namespace halvorn::app::test {
namespace {

// Fixture for the main window's own behaviour; the desktop geometry and cursor source it touches
// are static on CWindowWnd, so they are put back in TearDown.
class MainWindowFeatures : public MainWindowTest {
 protected:
  // The tests below change process-wide desktop and cursor state, and this restores it before the
  // base fixture tears the window down. Without it, the next test would inherit a scripted cursor
  // or a shrunken work area.
  void TearDown() override {
    dui::CWindowWnd::SetDesktopGeometry({0, 0, 1920, 1080}, {0, 0, 1920, 1080});
    dui::CWindowWnd::SetCursorSource(nullptr);
    MainWindowTest::TearDown();
  }
  // True only when the manager holds exactly 14 fonts and every one has the given face. A one-font
  // custom set fails on the count before any name is compared.
  static bool AllFontsAre(const dui::CPaintManagerUI& manager, std::string_view face) {
    const auto& fonts = manager.GetFonts();
    return fonts.size() == 14 &&
           std::all_of(fonts.begin(), fonts.end(), [&](const dui::TFontInfo& font) { return font.name == face; });
  }
};

// Each case sets a monitor whose work area equals it, rescales, and checks size, DPI and
// horizontal centring. For example, on 1366x768 the window becomes 1000x640 at 96 DPI, so its left
// edge is (1366 - 1000) / 2 = 183.
TEST_F(MainWindowFeatures, MonitorScalingSizesTheWindowForTheMonitor) {
  struct Case {
    dui::CDuiRect monitor;
    int width, height, dpi;
  };
  Start("");
  for (const Case& c : {Case{{0, 0, 1920, 1080}, 1500, 960, 144}, Case{{0, 0, 1366, 768}, 1000, 640, 96}}) {
    dui::CWindowWnd::SetDesktopGeometry(c.monitor, c.monitor);
    window_->ApplyMonitorScale();
    const dui::CDuiRect rect = window_->GetWindowRect();
    EXPECT_EQ(rect.GetWidth(), c.width) << c.monitor.GetWidth();
    EXPECT_EQ(rect.GetHeight(), c.height) << c.monitor.GetWidth();
    EXPECT_EQ(window_->Manager().GetDPI().GetDPI(), c.dpi);
    // Centred on the monitor.
    EXPECT_EQ(rect.left, (c.monitor.GetWidth() - c.width) / 2);
  }
  // Puts every paint manager back at 96 DPI through the static setter, whatever the cases left
  // behind.
  dui::CPaintManagerUI::SetAllDPI(96);
}

// Switching to language 2 and switching away from it both replace the fonts with 14 of one face,
// while other switches keep whatever fonts are installed. custom() installs a one-font set before
// each switch, so each reset is seen on its own.
TEST_F(MainWindowFeatures, LanguagesTwoAndZeroResetTheFontsComingAndGoing) {
  Start("");
  auto custom = [&] { window_->Manager().SetFonts({dui::TFontInfo{0, "Custom", 9}}); };
  custom();
  window_->ApplyLanguage(2);
  EXPECT_TRUE(AllFontsAre(window_->Manager(), "Verdana Unicode MS"));
  custom();
  window_->ApplyLanguage(1);  // leaving 2
  EXPECT_TRUE(AllFontsAre(window_->Manager(), "Verdana Unicode MS"));
  custom();
  window_->ApplyLanguage(3);  // from 1 to 3: neither resets
  // Still the single custom font, because going from 1 to 3 touches neither end of the rule.
  EXPECT_EQ(window_->Manager().GetFonts().size(), 1u);
  window_->ApplyLanguage(3);  // the current one: nothing at all
  EXPECT_EQ(window_->LanguageIndex(), 3);
}

// The close button hides the window without destroying it and marks every device page hidden. Each
// left click on the tray icon then toggles visibility: the first shows the window again, the
// second hides it.
TEST_F(MainWindowFeatures, CloseButtonHidesToTheTrayAndTheTrayBringsItBack) {
  DebugCapture capture;
  Start("keyboard,mouse,pad,headset");
  // Raised by the arrival and once more after the first look for devices.
  ASSERT_TRUE(RunUntil([&] { return Shown(kHeadsetEntry) && Shown(kPadEntry) && capture.Contains("软件标示 "); }));
  // The layout is brought up to date before the driver looks up and clicks controls.
  window_->Manager().UpdateLayout();
  dui::test::UiDriver driver(window_->Manager());
  ASSERT_TRUE(driver.Click("closebtn"));
  // The click's effects are handled on the message loop, so the loop runs for 20 ms before
  // anything is checked.
  RunFor(20ms);
  EXPECT_FALSE(window_->IsWindowVisible());
  EXPECT_NE(window_->GetHWND(), 0u);  // still running
  // Nobody sees any device's page now: their previews slow down.
  for (int entry : {kMouseEntry, kKeyboardEntry, kPadEntry, kHeadsetEntry}) {
    EXPECT_TRUE(Entry(entry)->Device()->IsWindowHidden()) << entry;
  }

  // The same left-button-up message restores both the window and every device's visible state.
  window_->TrayIcon().OnMouse(dui::kWmLButtonUp);
  RunFor(20ms);
  EXPECT_TRUE(window_->IsWindowVisible());
  for (int entry : {kMouseEntry, kKeyboardEntry, kPadEntry, kHeadsetEntry}) {
    EXPECT_FALSE(Entry(entry)->Device()->IsWindowHidden()) << entry;
  }
  window_->TrayIcon().OnMouse(dui::kWmLButtonUp);
  RunFor(20ms);
  EXPECT_FALSE(window_->IsWindowVisible());
}

// The screen is 1080 high but the work area ends at 1040, as with a bottom panel, and the cursor
// sits at (1800, 1060) inside that panel. The menu's right edge lands at the cursor's x and its
// bottom at 1020, so it stays above the panel.
TEST_F(MainWindowFeatures, TrayMenuOpensAboveABottomPanel) {
  dui::CWindowWnd::SetDesktopGeometry({0, 0, 1920, 1080}, {0, 0, 1920, 1040});
  dui::CWindowWnd::SetCursorSource([] { return dui::CDuiPoint{1800, 1060}; });
  Start("");
  window_->TrayIcon().OnMouse(dui::kWmRButtonUp);
  // The click alone creates no menu; it appears only once the loop has run.
  EXPECT_EQ(window_->TrayMenu(), nullptr);  // after 10 ms
  ASSERT_TRUE(RunUntil([&] { return window_->TrayMenu() != nullptr; }));
  const dui::CDuiRect rect = window_->TrayMenu()->GetRect();
  EXPECT_EQ(rect.right, 1800);
  EXPECT_EQ(rect.bottom, 1020);
  EXPECT_NE(window_->TrayMenu()->FindItem("exit"), nullptr);
  EXPECT_EQ(window_->TrayMenu()->FindItem("sim_menu"), nullptr);  // not simulating
}

// A simulation menu built from the same list as the started devices adds a submenu with one item
// per device, in list order. Choosing the first item toggles the keyboard: the first choice
// unplugs it and the second plugs it back, while the mouse stays shown.
TEST_F(MainWindowFeatures, SimulatedDevicesSubmenuPlugsAndUnplugs) {
  Start("keyboard,mouse");
  window_->SetSimulationMenu(std::make_unique<SimulationMenu>(bus_, SplitSimulationList("keyboard,mouse")));
  ASSERT_TRUE(RunUntil([&] { return Shown(kKeyboardEntry) && Shown(kMouseEntry); }));
  // Opens the tray menu afresh on every call, checks that the submenu still lists both devices
  // with the keyboard first, then picks the item by name.
  auto choose = [&](const char* item) {
    window_->TrayIcon().OnMouse(dui::kWmRButtonUp);
    ASSERT_TRUE(RunUntil([&] { return window_->TrayMenu() != nullptr; }));
    const dui::MenuItem* menu = window_->TrayMenu()->FindItem("sim_menu");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->children.size(), 2u);
    EXPECT_EQ(menu->children[0].ShownText(), "keyboard");
    ASSERT_TRUE(window_->TrayMenu()->ChooseItem(item));
  };
  choose("sim_device_0");
  ASSERT_TRUE(RunUntil([&] { return !Shown(kKeyboardEntry); }));
  EXPECT_TRUE(Shown(kMouseEntry));
  choose("sim_device_0");
  ASSERT_TRUE(RunUntil([&] { return Shown(kKeyboardEntry); }));
}

// A message with the lighting-control id and wParam 1 sets the state from lParam: 0 takes control
// from this program and 1 gives it back. wParam 0 leaves the state as it is.
TEST_F(MainWindowFeatures, AnotherProgramTakesAndGivesBackTheLighting) {
  Start("keyboard");
  ASSERT_TRUE(RunUntil([&] { return Shown(kKeyboardEntry); }));
  CQuenloUSBDevice* keyboard = Entry(kKeyboardEntry)->Device();
  sim::Firmware& firmware = sim::FindPeripheral(*bus_, Plugged(0))->Device();
  // Index 2 of the registered message ids is the one this test sends as lighting control.
  const MessageId lightingControl = Messages().guid[2];

  window_->SendMessage(lightingControl, 1, 0);
  EXPECT_FALSE(window_->HasLightingControl());
  EXPECT_FALSE(keyboard->HasLightingControl());
  // The counter is read just before the hand-back, so the +1 below comes from that message alone.
  const uint32_t resumes = firmware.Counters().resumes;
  window_->SendMessage(lightingControl, 1, 1);
  EXPECT_TRUE(window_->HasLightingControl());
  EXPECT_TRUE(keyboard->HasLightingControl());
  EXPECT_EQ(firmware.Counters().resumes, resumes + 1);  // the keyboard resumes its own lighting
  window_->SendMessage(lightingControl, 0, 0);  // not a switch
  EXPECT_TRUE(window_->HasLightingControl());
}

}  // namespace
}  // namespace halvorn::app::test
