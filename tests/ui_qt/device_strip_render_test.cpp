// The device selector strip as people see it, from the program's own skin
// and rendered images, at both DPIs: a selected keyboard marked for
// synchronised lighting, a wireless mouse charging at 62 %, and a mouse pad
// with a phone on it. With HALVORN_GALLERY_OUT=DIR the renders are kept as
// device-strip-96.png and device-strip-144.png.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <memory>
#include <string>

#include "pages/program_controls.h"
#include "devices/base/device_option.h"
#include "devices/controls/device_power.h"
#include "support/qt_test_app.h"
#include "support/skin_in_english.h"
#include "transport/device_slot.h"
#include "ui/dialog_builder.h"
#include "ui/paint_manager.h"
#include "ui/qt/qt_event_loop.h"
#include "ui/qt/qt_window_host.h"
#include "ui/resource_manager.h"
#include "ui/window.h"

namespace halvorn::devices {
namespace {

constexpr QRgb kAccent = 0xFFE5483A;
constexpr QRgb kCharge = 0xFF3FC37A;
constexpr QRgb kUsed = 0xFF2A2F3C;
constexpr QRgb kStrip = 0xFF161920;

// The main window's strip: the entries, then the battery of each product
// side by side (the program shows one at a time).
class StripWindow : public dui::WindowImplBase {
 protected:
  std::string GetSkinFile() override {
    return R"(<Window size="520,128">
      <Font id="0" name="Noto Sans" size="14" default="true"/>
      <Font id="1" name="Noto Sans" size="14" bold="true"/>
      <VerticalLayout bkcolor="#FF12141A">
        <HorizontalLayout name="strip" height="64" bkcolor="#FF161920" inset="16,8,16,8" childpadding="8">
          <HorizontalLayout name="device_select_layout" childpadding="8"/>
        </HorizontalLayout>
        <HorizontalLayout name="powers" height="64" bkcolor="#FF161920" inset="16,8,16,8" childpadding="40"/>
      </VerticalLayout>
    </Window>)";
  }
};

template <typename T>
T* Build(const char* layout) {
  dui::CDialogBuilder builder;
  std::unique_ptr<dui::CControlUI> built(builder.Create(layout));
  auto* typed = dynamic_cast<T*>(built.get());
  EXPECT_NE(typed, nullptr) << layout << ": " << builder.GetLastError();
  if (typed) built.release();
  return typed;
}

class DeviceStripLook : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    dui::test::TestApp();
    ASSERT_NO_FATAL_FAILURE(dui::test::UseSkinInEnglish(PROGRAM_SKIN_DIR));
    ASSERT_TRUE(pages::RegisterProgramControls());
  }
  void TearDown() override { dui::CPaintManagerUI::SetAllDPI(96); }

  CDeviceOptionUI* AddEntry(int kind, const char* name) {
    auto* entry = Build<CDeviceOptionUI>("XML\\CustomControlXML\\DeviceOption.xml");
    if (!entry) return nullptr;
    EXPECT_TRUE(Container("device_select_layout")->Add(entry));
    entry->SetGroup("tab_header_device");
    entry->SetKind(kind, 0);
    entry->SetNameText(name);
    return entry;
  }
  CMpDevicePowerUI* AddPower(int kind, int mode, std::initializer_list<uint8_t> report) {
    auto* power = Build<CMpDevicePowerUI>("XML\\CustomControlXML\\MpDevicePower.xml");
    if (!power) return nullptr;
    EXPECT_TRUE(Container("powers")->Add(power));
    power->SetKind(kind, 0);
    power->ShowPower(mode);
    const std::vector<uint8_t> bytes(report);
    power->Update(bytes.data(), bytes.size());
    return power;
  }
  dui::CContainerUI* Container(const char* name) {
    return dynamic_cast<dui::CContainerUI*>(window_.GetPaintManager().FindControl(name));
  }
  dui::CControlUI* Part(dui::CControlUI* parent, const char* name) {
    return parent->FindControl([name](dui::CControlUI* c) { return c->GetName() == name; });
  }

  dui::QtEventLoop loop_{MessageQueue::Main()};
  dui::QtWindowHost host_;
  StripWindow window_;
};

TEST_P(DeviceStripLook, EntriesAndBatteriesShowTheirStates) {
  window_.GetPaintManager().SetDPI(GetParam());
  ASSERT_TRUE(window_.Create(0, "device strip", {}));
  CDeviceOptionUI* keyboard = AddEntry(kIconKeyboard, "keyboard");
  CDeviceOptionUI* mouse = AddEntry(kIconMouse, "mouse");
  CDeviceOptionUI* pad = AddEntry(kIconMousePad, "MousePad");
  ASSERT_TRUE(keyboard && mouse && pad);
  keyboard->Select(true);
  keyboard->SetSynchro(true);
  CMpDevicePowerUI* mouseBattery = AddPower(kMouseByReceiver, 1, {62, 1, 0, 1});
  CMpDevicePowerUI* keyboardBattery = AddPower(kKeyboardByCable, 1, {100, 2, 0, 0});
  CMpDevicePowerUI* padPhone = AddPower(kMousePad, 0, {0, 0, 0, 0, 0, 1});
  ASSERT_TRUE(mouseBattery && keyboardBattery && padPhone);

  const QImage image = dui::RenderWindow(window_);
  ASSERT_FALSE(image.isNull());
  if (const char* out = std::getenv("HALVORN_GALLERY_OUT")) {
    image.save(QString("%1/device-strip-%2.png").arg(out).arg(GetParam()), "PNG");
  }
  const double scale = GetParam() / 96.0;
  EXPECT_EQ(image.size(), QSize(qRound(520 * scale), qRound(128 * scale)));

  // The selected keyboard's tile is framed in the accent; the mouse's is not.
  const dui::CDuiRect kbIcon = Part(keyboard, "device_select")->GetPos();
  const dui::CDuiRect msIcon = Part(mouse, "device_select")->GetPos();
  const int middle = (kbIcon.top + kbIcon.bottom) / 2;
  EXPECT_EQ(image.pixel(kbIcon.left + qRound(scale), middle), kAccent);
  EXPECT_NE(image.pixel(msIcon.left + qRound(scale), middle), kAccent);
  // The mark on the keyboard's corner is set: an accent disc.
  const dui::CDuiRect mark = Part(keyboard, "synchro_device_select")->GetPos();
  EXPECT_EQ(image.pixel(mark.left + qRound(2 * scale), (mark.top + mark.bottom) / 2), kAccent);

  // 62 %: the used 38 % turns clockwise from the bottom past the left side,
  // the charge fills the rest; a white disc sits in the middle.
  const dui::CDuiRect ring = Part(mouseBattery, "device_Power_progress")->GetPos();
  const int cx = (ring.left + ring.right) / 2;
  const int cy = (ring.top + ring.bottom) / 2;
  const int band = qRound(5 * scale);  // the middle of the 10 px ring
  EXPECT_EQ(image.pixel(ring.left + band, cy), kUsed);
  EXPECT_EQ(image.pixel(ring.right - band, cy), kCharge);
  EXPECT_EQ(image.pixel(cx, ring.top + band), kCharge);
  EXPECT_EQ(image.pixel(cx, cy), 0xFFFFFFFFu);
  // The wireless mark shows for the mouse only; the pad shows its phone.
  const dui::CDuiRect logo = Part(mouseBattery, "device_wuxian_logo")->GetPos();
  EXPECT_TRUE(Part(mouseBattery, "device_wuxian_logo")->IsVisible());
  EXPECT_FALSE(Part(keyboardBattery, "device_wuxian_logo")->IsVisible());
  bool inked = false;
  for (int x = logo.left; x < logo.right && !inked; ++x) {
    for (int y = logo.top; y < logo.bottom && !inked; ++y) inked = image.pixel(x, y) != kStrip;
  }
  EXPECT_TRUE(inked) << "the wireless mark's image was not drawn";
  EXPECT_TRUE(Part(padPhone, "device_phone_type")->IsVisible());
  EXPECT_EQ(Part(padPhone, "device_phone_type")->GetText(), "iPhone");
}

INSTANTIATE_TEST_SUITE_P(Dpi, DeviceStripLook, ::testing::Values(96, 144),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace halvorn::devices
