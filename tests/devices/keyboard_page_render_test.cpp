// The keyboard's page as people see it in the main window, from the
// program's own skin and rendered images, at both DPIs: the lighting tab
// with the keys lit in a rainbow across the board, the system tab with the
// keys dark, the keys tab with a key's marks; and no text cut. With
// HALVORN_GALLERY_OUT=DIR the renders are kept as
// keyboard-page-{lighting,system,keys}-<dpi>.png.
#include <gtest/gtest.h>

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devices/controls/device_key_button.h"
#include "devices/keyboard/quenlo_keyboard_device.h"
#include "keyboard_page_support.h"
#include "main_window_layout.h"
#include "support/qt_test_app.h"
#include "ui/label.h"
#include "ui/option.h"
#include "ui/paint_manager.h"
#include "ui/qt/qt_event_loop.h"
#include "ui/qt/qt_painter.h"
#include "ui/qt/qt_window_host.h"
#include "ui/window.h"

namespace halvorn::devices {
namespace {

constexpr QRgb kAccent = 0xFFE5483A;
constexpr QRgb kKeyCap = 0xFF2B303D;

using test::MainWindowLayout;

class KeyboardPageLook : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    dui::test::TestApp();
    ASSERT_NO_FATAL_FAILURE(test::UseSkin(PROGRAM_SKIN_DIR));

    dui::CPaintManagerUI& manager = window_.GetPaintManager();
    manager.SetDPI(GetParam());
    // The size the main window always takes (in pixels at its DPI).
    ASSERT_TRUE(window_.Create(0, "keyboard page", {0, 0, Px(1000), Px(640)}));
    manager.FindControl("No_device_Link")->SetVisible(false);
    auto* pages = dynamic_cast<dui::CTabLayoutUI*>(manager.FindControl("device_switch"));
    ASSERT_NE(pages, nullptr);

    std::unique_ptr<dui::CControlUI> page = test::BuildKeyboardPage(window_.program_, manager);
    device_ = dynamic_cast<CQuenloUSBDevice*>(page.get());
    ASSERT_NE(device_, nullptr);
    ASSERT_TRUE(pages->Add(page.release()));
    test::InitializeLikeTheRegistry(*device_);
    manager.UpdateLayout();
  }
  void TearDown() override { dui::CPaintManagerUI::SetAllDPI(96); }

  int Px(int value) const { return (value * GetParam() + 48) / 96; }
  QImage Render(const char* name) {
    window_.GetPaintManager().UpdateLayout();
    QImage image = dui::RenderWindow(window_);
    if (const char* out = std::getenv("HALVORN_GALLERY_OUT")) {
      image.save(QString("%1/keyboard-page-%2-%3.png").arg(out).arg(name).arg(GetParam()), "PNG");
    }
    return image;
  }
  dui::CControlUI* Named(const std::string& name) { return window_.GetPaintManager().FindControl(name); }
  // A spot of the key clear of its legend, border and rounded corners.
  QPoint KeySpot(int position) {
    const dui::CDuiRect at = Named("key_" + std::to_string(position))->GetPos();
    return {at.left + Px(4), at.bottom - Px(4)};
  }
  // The rainbow: each key's hue follows its place across the picture.
  uint32_t RainbowRecord(int position) {
    const dui::CDuiRect picture = Named("keyboard_device_key_light")->GetPos();
    const dui::CDuiRect key = Named("key_" + std::to_string(position))->GetPos();
    const int hue = 300 * ((key.left + key.right) / 2 - picture.left) / picture.GetWidth();
    const QColor colour = QColor::fromHsv(hue, 255, 255);
    return 255u << 24 | static_cast<uint32_t>(colour.blue()) << 16 | static_cast<uint32_t>(colour.green()) << 8 |
           static_cast<uint32_t>(colour.red());
  }

  // The room a control's text has left when it is cut; 0 when it fits.
  int Overflow(const std::string& name, int besides = 0) {
    auto* control = dynamic_cast<dui::CLabelUI*>(Named(name));
    if (!control) {
      ADD_FAILURE() << "no text control " << name;
      return 0;
    }
    const dui::CDPI& dpi = window_.GetPaintManager().GetDPI();
    const QFontMetrics metrics(dui::QtFontTable::Get(control->GetFont(), dpi));
    const dui::CDuiRect padding = dpi.Scale(control->GetTextPadding());
    const int room = control->GetPos().GetWidth() - padding.left - padding.right - Px(besides);
    return std::max(metrics.horizontalAdvance(QString::fromStdString(control->GetText())) - room, 0);
  }

  dui::QtEventLoop loop_{MessageQueue::Main()};
  dui::QtWindowHost host_;
  MainWindowLayout window_;
  CQuenloUSBDevice* device_ = nullptr;
};

TEST_P(KeyboardPageLook, KeysShowTheirLightOnTheLightingTabOnlyAndTheirMarks) {
  ASSERT_NE(device_, nullptr);
  for (int n = 0; n < static_cast<int>(kKeyboardKeyPositions); ++n) {
    if (test::CarriesKey(static_cast<size_t>(n))) device_->SetLedColour(n, RainbowRecord(n));
  }
  device_->PaintPreview();
  const QImage lit = Render("lighting");
  ASSERT_EQ(lit.size(), QSize(Px(1000), Px(640)));
  // Full level lights the cap with the light's colour, the cap showing
  // through a little (200 of 255), from Esc to the keypad.
  auto blend = [](int light, int cap) { return (light * 200 + cap * 55) / 255; };
  for (const int key : {0, 21, 64, 108, 96, 118, 120}) {
    const uint32_t record = RainbowRecord(key);
    const QRgb pixel = lit.pixel(KeySpot(key));
    EXPECT_NEAR(qRed(pixel), blend(record & 0xFF, qRed(kKeyCap)), 2) << "key_" << key;
    EXPECT_NEAR(qGreen(pixel), blend((record >> 8) & 0xFF, qGreen(kKeyCap)), 2) << "key_" << key;
    EXPECT_NEAR(qBlue(pixel), blend((record >> 16) & 0xFF, qBlue(kKeyCap)), 2) << "key_" << key;
  }
  const dui::CDuiRect lightingTab = Named("deng_Op_tab")->GetPos();
  EXPECT_EQ(lit.pixel((lightingTab.left + lightingTab.right) / 2, lightingTab.bottom - 1), kAccent);

  // The main window hands the tab to the device, which darkens the keys
  // while they are not the lighting's.
  auto* systemTab = dynamic_cast<dui::COptionUI*>(Named("system_Op_tab"));
  ASSERT_NE(systemTab, nullptr);
  systemTab->Selected(true);
  device_->ShowFunctionPanel(4);
  // The options as the keyboard shows a profile's settings.
  auto* keyboard = dynamic_cast<CQuenloKeyboardDevice*>(device_);
  ASSERT_NE(keyboard, nullptr);
  keyboard->RefreshPage();
  device_->PaintPreview();
  const QImage dark = Render("system");
  for (const int key : {0, 64, 108, 120}) EXPECT_EQ(dark.pixel(KeySpot(key)), kKeyCap) << "key_" << key;
  const dui::CDuiRect tab = systemTab->GetPos();
  EXPECT_EQ(dark.pixel((tab.left + tab.right) / 2, tab.bottom - 1), kAccent);
  EXPECT_TRUE(Named("repeat_rate_slider")->IsVisible());

  // On the keys tab a remapped key carries a dot, the key being set a ring.
  ASSERT_NE(dynamic_cast<dui::COptionUI*>(Named("key_Op_tab")), nullptr);
  dynamic_cast<dui::COptionUI*>(Named("key_Op_tab"))->Selected(true);
  device_->ShowFunctionPanel(2);
  device_->KeyButton(64)->SetKeyUnsetMark(true);
  device_->KeyButton(65)->SetKeySetMark(true);
  const QImage keys = Render("keys");
  const dui::CDuiRect remapped = device_->KeyButton(64)->GetPos();
  EXPECT_EQ(keys.pixel(remapped.left + Px(7), remapped.top + Px(7)), kAccent);
  EXPECT_EQ(keys.pixel(KeySpot(64)), kKeyCap);
  const dui::CDuiRect set = device_->KeyButton(65)->GetPos();
  EXPECT_EQ(keys.pixel(set.left + Px(1), (set.top + set.bottom) / 2), kAccent);
}

// The painter keeps a key's cap and top as pictures: every change of what
// they show must still show, and going back must give the first look.
TEST_P(KeyboardPageLook, AKeysLookFollowsEachChangeThoughItsLayersAreKept) {
  ASSERT_NE(device_, nullptr);
  CDeviceKeyButtonUI* key = device_->KeyButton(21);
  ASSERT_NE(key, nullptr);
  device_->SetLedColour(21, RainbowRecord(21));
  device_->PaintPreview();
  const dui::CDuiRect at = key->GetPos();
  const QRect area(at.left, at.top, at.GetWidth(), at.GetHeight());
  auto look = [&] { return Render("kept").copy(area); };
  const QImage first = look();
  struct Change {
    const char* what;
    std::function<void(bool)> set;  // true: changed, false: as at first
  };
  const std::string text = key->GetText();
  const dui::DuiColour cap = key->GetBkColor();
  const uint32_t light = key->GetLightColour();
  const int level = key->GetLightLevel();
  const std::vector<Change> changes = {
      {"mark", [&](bool on) { key->SetKeySetMark(on); }},
      {"legend", [&](bool on) { key->SetText(on ? "Zz" : text); }},
      {"cap colour", [&](bool on) { key->SetBkColor(on ? 0xFF606060 : cap); }},
      {"light", [&](bool on) { key->SetLight(on ? 0x00FF00 : light, on ? 255 : level, true); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.set(true);
    EXPECT_NE(look(), first);
    change.set(false);
    EXPECT_EQ(look(), first);
  }
}

TEST_P(KeyboardPageLook, NoTextIsCut) {
  ASSERT_NE(device_, nullptr);
  auto* systemTab = dynamic_cast<dui::COptionUI*>(Named("system_Op_tab"));
  ASSERT_NE(systemTab, nullptr);
  systemTab->Selected(true);
  auto* keyboard = dynamic_cast<CQuenloKeyboardDevice*>(device_);
  ASSERT_NE(keyboard, nullptr);
  // The longest delay makes the longest label.
  keyboard->SelectRepeatDelayOption(3);
  // Painting lays the window out and gives the painter the window's fonts.
  ASSERT_FALSE(dui::RenderWindow(window_).isNull());
  // A legend keeps clear of its key's 1 px border.
  for (int n = 0; n < static_cast<int>(kKeyboardKeyPositions); ++n) {
    if (test::CarriesKey(static_cast<size_t>(n))) {
      EXPECT_EQ(Overflow("key_" + std::to_string(n), 3), 0) << n;
    }
  }
  for (const char* name : {"deng_Op_tab", "key_Op_tab", "macro_Op_tab", "system_Op_tab", "repeat_delay_time_label1"}) {
    EXPECT_EQ(Overflow(name), 0) << name;
  }
  for (const char* prefix : {"polling_rate_option_", "repeat_delay_check_"}) {
    for (int n = 0; n < 4; ++n) EXPECT_EQ(Overflow(prefix + std::to_string(n), 4), 0) << prefix << n;
  }
  // A check box's text starts 24 px in, after its box.
  for (const char* name : {"winlockflag_option", "wflag_option", "6flag_option"}) EXPECT_EQ(Overflow(name, 24), 0) << name;
}

INSTANTIATE_TEST_SUITE_P(Dpi, KeyboardPageLook, ::testing::Values(96, 144),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace halvorn::devices
