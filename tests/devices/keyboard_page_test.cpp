// The keyboard's page as the program builds it from the skin: every key of
// the key layout on the picture, lit by its own LED record; the function
// tabs showing the panels the device selects; the option controls the
// keyboard works on, reachable on the system panel; and every text of the
// page in both languages.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "devices/controls/select_panel.h"
#include "devices/keyboard/quenlo_keyboard_device.h"
#include "keyboard_page_support.h"
#include "platform/message_queue.h"
#include "profiles/key_names.h"
#include "sim/device_tables.h"
#include "support/ui_driver.h"
#include "ui/label.h"
#include "ui/option.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"
#include "ui/rich_edit.h"
#include "ui/slider.h"

namespace halvorn::devices {
namespace {

using test::CarriesKey;

bool Overlap(const dui::CDuiRect& a, const dui::CDuiRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

class KeyboardPage : public test::KeyboardPageWindow {
 protected:
  CSelectPanelUI* Picture() { return Named<CSelectPanelUI>("keyboard_device_key_light"); }
  // The picture's keys by name.
  std::map<std::string, std::vector<CDeviceKeyButtonUI*>> KeysByName() {
    std::map<std::string, std::vector<CDeviceKeyButtonUI*>> keys;
    CSelectPanelUI* picture = Picture();
    for (int i = 0; picture && i < picture->GetCount(); ++i) {
      if (auto* key = dynamic_cast<CDeviceKeyButtonUI*>(picture->GetItemAt(i))) keys[key->GetName()].push_back(key);
    }
    return keys;
  }
};

TEST_F(KeyboardPage, PictureHasOneButtonForEachKeyAndNoneForTheGaps) {
  ASSERT_EQ(device_->GetClass(), "QuenloKeyboardDevice");
  CSelectPanelUI* picture = Picture();
  ASSERT_NE(picture, nullptr);
  // The device finds the picture as its selection panel and binds its keys.
  EXPECT_EQ(device_->GetSelectPanel(), picture);
  EXPECT_EQ(device_->GetItemIndex(picture), device_->GetCount() - 1) << "the picture lies on top of the page";

  auto keys = KeysByName();
  size_t expected = 0;
  for (size_t n = 0; n < kKeyboardKeyPositions; ++n) {
    const std::string name = "key_" + std::to_string(n);
    const auto found = keys.find(name);
    // The simulated keyboard lights exactly the keys of the layout table.
    const bool lit = n < sim::kKeyboardTable.keyByteTable.size() && sim::kKeyboardTable.keyByteTable[n] != sim::kNoLed;
    ASSERT_EQ(CarriesKey(n), lit) << n;
    if (!CarriesKey(n)) {
      EXPECT_EQ(found, keys.end()) << name << " has no key on the keyboard";
      EXPECT_EQ(device_->KeyButton(static_cast<int>(n)), nullptr) << name;
      continue;
    }
    ++expected;
    ASSERT_NE(found, keys.end()) << name;
    ASSERT_EQ(found->second.size(), 1u) << name;
    CDeviceKeyButtonUI* key = found->second.front();
    // Its LED record is numbered by key position, as the keyboard draws them.
    EXPECT_EQ(key->GetUserData(), "light_" + std::to_string(n));
    EXPECT_EQ(device_->KeyButton(static_cast<int>(n)), key);
    EXPECT_EQ(device_->LedButton(static_cast<int>(n)), key);
    EXPECT_TRUE(!key->GetText().empty() || n == 108) << name << " shows no legend";
  }
  EXPECT_EQ(expected, 122u);
  EXPECT_EQ(static_cast<size_t>(picture->GetCount()), expected) << "the picture holds something else than keys";
}

TEST_F(KeyboardPage, KeysLieInsideThePictureWithoutOverlapAtBothDpis) {
  for (const int dpi : {96, 144}) {
    manager_.SetDPI(dpi);
    manager_.SetClientSize(manager_.GetDPI().Scale(dui::CDuiSize{1000, 536}));
    manager_.UpdateLayout();
    const dui::CDuiRect area = Picture()->GetPos();
    std::vector<CDeviceKeyButtonUI*> keys;
    for (auto& [name, found] : KeysByName()) keys.insert(keys.end(), found.begin(), found.end());
    ASSERT_EQ(keys.size(), 122u);
    for (size_t i = 0; i < keys.size(); ++i) {
      const dui::CDuiRect at = keys[i]->GetPos();
      EXPECT_FALSE(at.IsEmpty()) << keys[i]->GetName();
      EXPECT_TRUE(at.left >= area.left && at.right <= area.right && at.top >= area.top && at.bottom <= area.bottom)
          << keys[i]->GetName() << " sticks out of the picture at " << dpi << " DPI";
      for (size_t j = i + 1; j < keys.size(); ++j) {
        EXPECT_FALSE(Overlap(at, keys[j]->GetPos())) << keys[i]->GetName() << " / " << keys[j]->GetName();
      }
    }
    // The function panels start below the picture.
    EXPECT_GE(Named<dui::CControlUI>("keyboard_function_tabs")->GetPos().top, area.bottom) << dpi;
  }
  manager_.SetDPI(96);
}

TEST_F(KeyboardPage, PreviewLightsEachKeyWithItsOwnRecord) {
  // A different colour and level for every record, as an effect draws them.
  auto record = [](int n) { return static_cast<uint32_t>((n + 1) << 24 | (n * 2) << 16 | (255 - n) << 8 | n); };
  for (int n = 0; n < static_cast<int>(kKeyboardKeyPositions); ++n) device_->SetLedColour(n, record(n));
  device_->PaintPreview();
  for (int n = 0; n < static_cast<int>(kKeyboardKeyPositions); ++n) {
    if (!CarriesKey(static_cast<size_t>(n))) continue;
    CDeviceKeyButtonUI* key = Named<CDeviceKeyButtonUI>("key_" + std::to_string(n));
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->IsLightShown()) << n;
    EXPECT_EQ(key->GetLightColour(), record(n) & 0xFFFFFF) << "key_" << n << " shows another key's light";
    EXPECT_EQ(key->GetLightLevel(), static_cast<int>(record(n) >> 24)) << n;
  }
}

TEST_F(KeyboardPage, EachTabShowsThePanelTheDeviceSelectsForIt) {
  struct Tab {
    const char* name;
    int type;              // the key-function type the main window hands the device
    const char* contains;  // a control the panel shown holds
  };
  const Tab tabs[] = {
      {"deng_Op_tab", 1, "light_combo_modeSelect"},
      {"key_Op_tab", 2, "device_key_function_switch"},
      {"macro_Op_tab", 3, "macro_name_list"},
      {"system_Op_tab", 4, "repeat_rate_slider"},
  };
  auto* panels = Named<dui::CTabLayoutUI>("device_function_switch");
  ASSERT_NE(panels, nullptr);
  ASSERT_GE(panels->GetCount(), 4);
  ASSERT_NE(Named<dui::CTabLayoutUI>("device_key_function_switch"), nullptr);
  EXPECT_TRUE(Named<dui::COptionUI>("deng_Op_tab")->IsSelected());
  EXPECT_EQ(panels->GetCurSel(), 0);

  dui::test::UiDriver ui(manager_);
  for (const Tab& tab : tabs) {
    auto* option = Named<dui::COptionUI>(tab.name);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->GetGroup(), "keyboard_function_tab") << tab.name;
    EXPECT_EQ(option->GetBindTabLayoutName(), "device_function_switch") << tab.name;
    // The device selects the panel itself when the main window passes the
    // tab on; a click and the device agree on it.
    device_->ShowFunctionPanel(tab.type);
    const int selected = panels->GetCurSel();
    device_->ShowFunctionPanel(1);
    ASSERT_TRUE(ui.Click(tab.name));
    EXPECT_TRUE(option->IsSelected()) << tab.name;
    EXPECT_EQ(panels->GetCurSel(), selected) << tab.name;
    EXPECT_EQ(option->GetBindTabLayoutIndex(), selected) << tab.name;
    dui::CControlUI* page = panels->GetItemAt(panels->GetCurSel());
    EXPECT_NE(page->FindControl([&](dui::CControlUI* c) { return c->GetName() == tab.contains; }), nullptr)
        << tab.name << " shows a panel without " << tab.contains;
  }
}

TEST_F(KeyboardPage, SystemPanelHoldsTheOptionsTheKeyboardWorksOn) {
  auto* keyboard = dynamic_cast<CQuenloKeyboardDevice*>(device_);
  ASSERT_NE(keyboard, nullptr);
  dui::test::UiDriver ui(manager_);
  ASSERT_TRUE(ui.Click("system_Op_tab"));

  // Polling rate and repeat delay are groups of their own; every option can
  // be clicked where it is shown.
  for (const char* prefix : {"polling_rate_option_", "repeat_delay_check_"}) {
    std::string group;
    for (int n = 0; n < 4; ++n) {
      const std::string name = prefix + std::to_string(n);
      auto* option = Named<dui::COptionUI>(name);
      ASSERT_NE(option, nullptr);
      if (n == 0) group = option->GetGroup();
      EXPECT_FALSE(group.empty()) << name;
      EXPECT_EQ(option->GetGroup(), group) << name;
      ASSERT_TRUE(ui.Click(name));
      EXPECT_TRUE(option->IsSelected()) << name;
    }
  }
  EXPECT_NE(Named<dui::COptionUI>("polling_rate_option_0")->GetGroup(),
            Named<dui::COptionUI>("repeat_delay_check_0")->GetGroup());
  // The three flags are check boxes: a click turns each on and off alone.
  for (const char* name : {"winlockflag_option", "wflag_option", "6flag_option"}) {
    auto* option = Named<dui::COptionUI>(name);
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(option->GetGroup().empty()) << name;
    ASSERT_TRUE(ui.Click(name));
    EXPECT_TRUE(keyboard->GetFlagOption(name)) << name;
    ASSERT_TRUE(ui.Click(name));
    EXPECT_FALSE(keyboard->GetFlagOption(name)) << name;
  }
  ASSERT_TRUE(ui.DragSlider("repeat_rate_slider", 20));
  EXPECT_EQ(keyboard->GetRepeatRate(), 20);

  // The keyboard's accessors find the controls and the texts they need.
  keyboard->SelectPollingRateOption(2);
  EXPECT_EQ(keyboard->SelectedPollingRateOption(), 2);
  keyboard->SelectRepeatDelayOption(2);
  EXPECT_TRUE(Named<dui::COptionUI>("repeat_delay_check_2")->IsSelected());
  EXPECT_EQ(Named<dui::CLabelUI>("repeat_delay_time_label1")->GetText(), "Repeat delay: 750ms");
  EXPECT_FALSE(Named<dui::CLabelUI>("text_test")->IsVisible());

  auto* input = Named<dui::CRichEditUI>("repeat_input_richedit");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->GetToolTip(), "Type here to try the repeat rate");
  ASSERT_TRUE(ui.TypeText("repeat_input_richedit", "aaa"));
  EXPECT_EQ(input->GetText(), "aaa");
  keyboard->ClearRepeatInput();
  EXPECT_EQ(input->GetText(), "");

  // In Chinese the label follows the language.
  dui::CResourceManager& resources = dui::CResourceManager::GetInstance();
  resources.SetLanguage("lang/zh_CN.xml");
  ASSERT_TRUE(resources.LoadLanguage());
  keyboard->SelectRepeatDelayOption(3);
  EXPECT_EQ(Named<dui::CLabelUI>("repeat_delay_time_label1")->GetText(), "重复延迟：1000ms");
}

TEST_F(KeyboardPage, EveryTextOfThePageIsInBothLanguages) {
  pugi::xml_document layout;
  ASSERT_TRUE(layout.load_file(SKIN_DIR "/XML/DeviceXml/keyboarddevice.xml"));
  pugi::xml_document keyPanel;
  ASSERT_TRUE(keyPanel.load_file(SKIN_DIR "/CustomControlXML/KeySetControl.xml"));
  std::vector<std::string> ids;
  for (const pugi::xml_document* file : {&layout, &keyPanel}) {
    for (const pugi::xpath_node found : file->select_nodes("//*[@textid or @tooltip]")) {
      for (const char* attribute : {"textid", "tooltip"}) {
        if (const pugi::xml_attribute id = found.node().attribute(attribute)) ids.emplace_back(id.value());
      }
    }
  }
  // The keyboard reads this one through the hidden label; the key panel
  // names keys and says what went wrong.
  ids.emplace_back("Repeat_Delay_Time");
  for (const profiles::KeyNameRow& key : profiles::KeyNameTable()) ids.emplace_back(key.nameId);
  for (const char* id : {"keyset_default_is", "keyset_unknown_text", "keyset_key_empty", "keyset_not_saved",
                         "keyset_key_prompt", "message_text_6", "message_text_7", "message_text_16"}) {
    ids.emplace_back(id);
  }
  ASSERT_GT(ids.size(), 20u);
  for (const char* language : {"lang/en.xml", "lang/zh_CN.xml"}) {
    dui::CResourceManager& resources = dui::CResourceManager::GetInstance();
    resources.SetLanguage(language);
    ASSERT_TRUE(resources.LoadLanguage()) << language;
    for (const std::string& id : ids) {
      const auto text = resources.GetText(id);
      EXPECT_TRUE(text && !text->empty()) << language << " lacks " << id;
    }
  }
  // Only key legends are written as plain text.
  for (const pugi::xpath_node found : layout.select_nodes("//*[@text]")) {
    EXPECT_STREQ(found.node().name(), "DeviceKeyButton") << found.node().attribute("name").value();
  }
}

}  // namespace
}  // namespace halvorn::devices
