// The device picture's own controls: the key button's light and marks, its
// double click, and the selection panel's rubber band.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pages/program_controls.h"
#include "devices/controls/device_key_button.h"
#include "devices/controls/select_panel.h"
#include "platform/message_queue.h"
#include "support/recording_painter.h"
#include "support/ui_driver.h"
#include "ui/control_factory.h"
#include "ui/paint_manager.h"

namespace halvorn::devices {
namespace {

using dui::test::PaintKind;

struct Recorder : dui::INotifyUI {
  // Records each notification as "sender name:type", so a test can compare the whole sequence at
  // once.
  void Notify(dui::TNotifyUI& msg) override { seen.push_back(msg.sender->GetName() + ":" + msg.type); }
  std::vector<std::string> seen;
};

// A panel filling a 400 x 300 window with keys floated at given places.
class DevicePicture : public ::testing::Test {
 protected:
  // The panel fills the 400 x 300 client area, and the recorder sees every notification the
  // manager sends.
  DevicePicture() {
    dui::test::CreateManagedWindow(queue_, manager_);
    manager_.AddNotifier(&events_);
    manager_.SetClientSize({400, 300});
    panel_ = new CSelectPanelUI;
    panel_->SetName("panel");
    manager_.AttachDialog(panel_);
  }

  CDeviceKeyButtonUI* AddKey(std::string name, dui::CDuiRect at) {
    auto* key = new CDeviceKeyButtonUI;
    key->SetName(std::move(name));
    key->SetFloat(true);
    // Floated keys sit at the given rectangle, which the tests use as absolute window coordinates
    // for clicks and drags.
    key->SetFloatPos(at);
    EXPECT_TRUE(panel_->Add(key));
    return key;
  }
  // The move to the midpoint comes before the move to the end, so the drag passes through a move
  // before it reaches its end point.
  void Drag(dui::CDuiPoint from, dui::CDuiPoint to) {
    manager_.OnButtonDown(from);
    manager_.OnMouseMove({(from.x + to.x) / 2, (from.y + to.y) / 2});
    manager_.OnMouseMove(to);
    manager_.OnButtonUp(to);
  }

  MessageQueue queue_;
  dui::CPaintManagerUI manager_;
  Recorder events_;
  CSelectPanelUI* panel_ = nullptr;
};

TEST_F(DevicePicture, KeyStartsDarkRedAt200AndTakesItsAttributesInAnyCase) {
  CDeviceKeyButtonUI key;
  EXPECT_EQ(key.GetClass(), "DeviceKeyButton");
  // The colour's low byte is red, so 0x0000FF is red. The same order makes 0xFF2000 come out as
  // blue 0xFF in the ARGB tint below.
  EXPECT_EQ(key.GetLightColour(), 0x0000FFu);
  EXPECT_EQ(key.GetLightLevel(), 200);
  EXPECT_FALSE(key.IsLightShown());

  // Attribute names match in any letter case.
  EXPECT_TRUE(key.SetAttribute("LightImage", "light.png"));
  EXPECT_TRUE(key.SetAttribute("keysetimage", "set.png"));
  EXPECT_TRUE(key.SetAttribute("KEYUNSETIMAGE", "unset.png"));
  EXPECT_TRUE(key.SetAttribute("normalimage", "key.png"));  // the button's own
  EXPECT_EQ(key.GetLightImage(), "light.png");
  EXPECT_EQ(key.GetKeySetImage(), "set.png");
  EXPECT_EQ(key.GetKeyUnsetImage(), "unset.png");
  EXPECT_EQ(key.GetNormalImage(), "key.png");

  struct Case {
    const char* value;
    bool accepted;
    dui::DuiColour colour;
  };
  // A refused value leaves the colour as it was.
  for (const Case& c : {Case{"#FF8000", true, 0xFF8000}, Case{"ff8000", true, 0xFF8000}, Case{"#", false, 0xFF8000},
                        Case{"12G4", false, 0xFF8000}, Case{"123456789", false, 0xFF8000}}) {
    EXPECT_EQ(key.SetAttribute("gmnametextcolor", c.value), c.accepted) << c.value;
    EXPECT_EQ(key.GetNameTextColour(), c.colour) << c.value;
  }
}

TEST_F(DevicePicture, KeyPaintsLightTintedByColourAndLevelThenUnsetThenSetMark) {
  CDeviceKeyButtonUI* key = AddKey("key_1", {10, 10, 50, 50});
  key->SetNormalImage("key.png");
  key->SetLightImage("light.png");
  key->SetKeySetImage("set.png");
  key->SetKeyUnsetImage("unset.png");
  manager_.UpdateLayout();

  dui::test::RecordingPainter dark;
  // With the light not shown, only the key's own image is drawn.
  key->DoPaint(dark, key->GetPos());
  EXPECT_GE(dark.IndexOfImage("key.png"), 0);
  EXPECT_EQ(dark.IndexOfImage("light.png"), -1);  // not shown yet
  EXPECT_EQ(dark.IndexOfImage("set.png"), -1);

  // Blue at 0x20 green, level 128: the glow covers 200/255 of the cap at
  // full level, so ARGB alpha 100, red 0, green 0x20, blue 0xFF.
  key->SetLight(0xFF2000, 128, true);
  key->SetKeySetMark(true);
  key->SetKeyUnsetMark(true);
  dui::test::RecordingPainter lit;
  key->DoPaint(lit, key->GetPos());
  const int light = lit.IndexOfImage("light.png");
  const int tint = lit.IndexOfFill(0x640020FF);
  const int unset = lit.IndexOfImage("unset.png");
  const int set = lit.IndexOfImage("set.png");
  ASSERT_GE(light, 0);
  EXPECT_GT(light, lit.IndexOfImage("key.png"));
  // The tint fill comes straight after the light image and covers the whole key.
  EXPECT_EQ(tint, light + 1);
  EXPECT_EQ(lit.At(tint).rect, key->GetPos());
  EXPECT_GT(unset, tint);
  // The marks are drawn last, the unset mark before the set mark, so the set mark ends up on top.
  EXPECT_GT(set, unset);
}

TEST_F(DevicePicture, KeyRepaintsOnlyWhenItsLightMarksOrSelectionChange) {
  CDeviceKeyButtonUI* key = AddKey("key_1", {10, 10, 50, 50});
  manager_.UpdateLayout();
  // Drains the invalid area left by layout, so that later checks see only what the setters below
  // invalidated.
  manager_.TakeInvalidRect();
  // Each value here equals the state the key was built with or the state it already has, so
  // nothing is invalidated.
  key->SetLight(0x0000FF, 200, false);  // as constructed
  key->SetKeySetMark(false);
  key->SetKeyUnsetMark(false);
  key->SetSelected(false);
  EXPECT_TRUE(manager_.TakeInvalidRect().IsEmpty());

  key->SetLight(0x0000FF, 999, false);  // clamped to 255: a change
  EXPECT_EQ(key->GetLightLevel(), 255);
  EXPECT_FALSE(manager_.TakeInvalidRect().IsEmpty());
  key->SetKeySetMark(true);
  EXPECT_FALSE(manager_.TakeInvalidRect().IsEmpty());
  // Setting the same mark a second time is no change and does not repaint.
  key->SetKeySetMark(true);
  EXPECT_TRUE(manager_.TakeInvalidRect().IsEmpty());
}

TEST_F(DevicePicture, DoubleClickOnEnabledKeySendsDbclickAndNoClick) {
  CDeviceKeyButtonUI* key = AddKey("key_7", {10, 10, 50, 50});
  CDeviceKeyButtonUI* off = AddKey("key_8", {60, 10, 100, 50});
  off->SetEnabled(false);
  manager_.UpdateLayout();

  // A double click on an enabled key pushes it and gives it capture. On release it sends dbclick
  // and no click; the disabled key sends nothing.
  manager_.OnDoubleClick({20, 20});
  EXPECT_TRUE(key->IsPushed());
  EXPECT_EQ(manager_.GetCapture(), key);
  manager_.OnButtonUp({20, 20});
  manager_.OnDoubleClick({70, 20});
  manager_.OnButtonUp({70, 20});
  EXPECT_EQ(events_.seen, std::vector<std::string>{"key_7:dbclick"});
}

// Key a is at (10,10)-(50,50), b at (60,10)-(100,50) and c at (10,100)-(50,140).
TEST_F(DevicePicture, RubberBandSelectsExactlyTheTouchedKeys) {
  CDeviceKeyButtonUI* a = AddKey("key_1", {10, 10, 50, 50});
  CDeviceKeyButtonUI* b = AddKey("key_2", {60, 10, 100, 50});
  CDeviceKeyButtonUI* c = AddKey("key_3", {10, 100, 50, 140});
  manager_.UpdateLayout();

  // Dragged up and to the left: the band is normalised.
  Drag({95, 60}, {40, 5});
  EXPECT_TRUE(a->IsSelected());
  EXPECT_TRUE(b->IsSelected());
  EXPECT_FALSE(c->IsSelected());
  EXPECT_FALSE(panel_->IsSelecting());
  EXPECT_EQ(events_.seen, std::vector<std::string>{"panel:click_select_end"});

  // A band touching nothing clears every key and still reports the end.
  events_.seen.clear();
  // The band (200,200)-(300,250) meets no key, so a and b are both deselected.
  Drag({200, 200}, {300, 250});
  EXPECT_FALSE(a->IsSelected());
  EXPECT_FALSE(b->IsSelected());
  EXPECT_EQ(events_.seen, std::vector<std::string>{"panel:click_select_end"});
}

TEST_F(DevicePicture, PressWithoutDragChangesNothingAndDragDrawsTheBand) {
  CDeviceKeyButtonUI* a = AddKey("key_1", {10, 10, 50, 50});
  a->SetSelected(true);
  manager_.UpdateLayout();

  // A press and release with no move is no band: the selection stays and no end notification is
  // sent.
  manager_.OnButtonDown({200, 200});
  manager_.OnButtonUp({200, 200});
  EXPECT_TRUE(a->IsSelected());
  EXPECT_TRUE(events_.seen.empty());

  // While dragging, the band is drawn over the keys.
  manager_.OnButtonDown({200, 200});
  // The first move after the press starts the band, which is anchored at the press point
  // (200,200).
  manager_.OnMouseMove({250, 260});
  EXPECT_TRUE(panel_->IsSelecting());
  dui::test::RecordingPainter painter;
  panel_->DoPaint(painter, panel_->GetPos());
  const auto borders = painter.OfKind(PaintKind::kBorder);
  ASSERT_FALSE(borders.empty());
  // The band is the last border drawn, which puts it over the keys.
  EXPECT_EQ(borders.back().rect, panel_->GetSelectionRect());
  EXPECT_EQ(panel_->GetSelectionRect().left, 200);
  EXPECT_EQ(panel_->GetSelectionRect().top, 200);
}

TEST(ProgramControlTable, ProgramControlsAreCreatedByTheirClassNames) {
  // Only the controls registered so far are listed, so the check is that each one is known and
  // comes in order, not that all are present.
  ASSERT_TRUE(pages::RegisterProgramControls());
  // The program's registration order; the table holds the classes built so
  // far, in that order.
  const std::vector<std::string_view> order = {
      "CCircleProgressUI",     "CChartViewUI",          "CWndUI",
      "CSelectPanelUI",        "CDeviceKeyButtonUI",    "CCloudShareListItemUI",
      "CUpdateInfoListItemUI", "CDeviceOptionUI",       "CMpDevicePowerUI",
      "CComboEditContainerElementUI", "CHandImgButtonUI", "CHandImgSelectButtonUI",
      "CRedioMacroButtonUI",   "CAudioRecordUI",        "CLightControlUI",
      "CMacroControlUI",       "CKeySetControlUI",      "CDeviceProfileUI",
      "CShootControlUI",       "CMagicControlUI",       "CVoice6533ControlUI",
      "CQuenloUSBDevice",      "CQuenloMousePadDevice", "CQuenloVO6533Device"};
  ptrdiff_t last = -1;
  for (const auto& control : pages::ProgramControls()) {
    // A class name missing from the order gives at equal to order.size(), which fails the
    // assertion below.
    const ptrdiff_t at = std::find(order.begin(), order.end(), control.className) - order.begin();
    ASSERT_LT(at, static_cast<ptrdiff_t>(order.size())) << control.className;
    EXPECT_GT(at, last) << control.className << " is out of order";
    last = at;
  }
  // Factory names match in any letter case. Each control reports its class without the leading "C"
  // and without the "UI" suffix where it has one.
  for (const auto& [name, kind] : {std::pair{"CSelectPanelUI", "SelectPanel"},
                                   {"cdevicekeybuttonui", "DeviceKeyButton"},
                                   {"CQuenloUSBDevice", "QuenloUSBDevice"},
                                   {"CCircleProgressUI", "CircleProgress"},
                                   {"CDeviceOptionUI", "DeviceOption"},
                                   {"CMpDevicePowerUI", "MpDevicePower"}}) {
    // The unique_ptr takes the created control, so each check releases it.
    std::unique_ptr<dui::CControlUI> control(dui::CControlFactory::GetInstance().CreateControl(name));
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(control->GetClass(), kind);
  }
}

}  // namespace
}  // namespace halvorn::devices
