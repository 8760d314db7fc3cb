// Every control in the skin that tells the program something has a route in
// the routes the program builds, or is listed below as inert with its
// reason. A control renamed in a layout, or a route renamed in the code,
// leaves a control without a route and fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "devices/keyboard/quenlo_keyboard_device.h"
#include "pages/program_controls.h"
#include "ui/container.h"
#include "ui/dialog_builder.h"
#include "ui/menu.h"
#include "ui/notify_routes.h"
#include "ui/resource_manager.h"
#include "windows/color_select_wnd.h"
#include "windows/msg_wnd.h"

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using dui::NameForm;
using dui::RouteKey;

// What the user can make each control class send (from the UI library and
// the program's controls). A class missing here fails the test: decide
// what it sends first. Any control with menu="true" also sends
// "menu" on a right click.
const std::map<std::string, std::vector<std::string>, std::less<>>& SentByClass() {
  static const std::map<std::string, std::vector<std::string>, std::less<>> sent = {
      // Nothing: pictures, texts and layouts.
      {"Control", {}},
      {"Container", {}},
      {"HorizontalLayout", {}},
      {"VerticalLayout", {}},
      {"TabLayout", {}},
      {"Label", {}},
      {"Progress", {}},
      {"CircleProgress", {}},
      // A device object holds its page; its controls are what send.
      {"QuenloUSBDevice", {}},
      {"QuenloKeyboardDevice", {}},
      {"QuenloMouseDevice", {}},
      // The key assignment panel: its controls send, routed by its device.
      {"KeySetControl", {}},
      {"LightControl", {}},
      // The profile strip: its tabs, list and buttons send.
      {"DeviceProfile", {}},
      {"MacroControl", {}},
      // Rows: their list or combo is what sends.
      {"ListLabelElement", {}},
      {"ListContainerElement", {}},
      {"Button", {dui::kNotifyClick}},
      {"RedioMacroButton", {dui::kNotifyClick}},
      {"Option", {dui::kNotifyClick, dui::kNotifySelectChanged}},
      {"Edit", {dui::kNotifyTextChanged, dui::kNotifyReturn, dui::kNotifySetFocus, dui::kNotifyKillFocus}},
      {"RichEdit", {dui::kNotifyTextChanged, dui::kNotifyReturn, dui::kNotifySetFocus, dui::kNotifyKillFocus}},
      {"Combo", {dui::kNotifyItemSelect}},
      {"List", {dui::kNotifyItemSelect}},
      {"Slider", {dui::kNotifyValueChanged, dui::kNotifyMoveValueChanged}},
      {"ColorPalette", {dui::kNotifyColorChanged}},
      {"DeviceKeyButton", {dui::kNotifyClick, dui::kNotifyDoubleClick}},
      {"SelectPanel", {"click_select_end"}},
      // Pressed where none of their children is, they tell it of themselves.
      {"DeviceOption", {dui::kNotifySelectChanged}},
      {"MpDevicePower", {dui::kNotifySelectChanged}},
  };
  return sent;
}

// A control that sends notifications the program leaves alone. Whole names,
// or numbered prefixes; an unnamed control goes by "<its class>".
struct InertControl {
  const char* name;
  NameForm form;
  const char* reason;
  const char* layout = nullptr;  // only in this layout; null: in any
};

constexpr InertControl kInertControls[] = {
    {"skinbtn", NameForm::kWhole, "window not built yet: the skin frame (hidden in the title bar)"},
    {"setbtn", NameForm::kWhole, "window not built yet: the settings window (hidden in the title bar)"},
    {"about_menu", NameForm::kWhole, "window not built yet: the about window"},
    {"setwnd_menu", NameForm::kWhole, "window not built yet: the settings window"},
    {"keyboard_device_key_light", NameForm::kWhole,
     "its rubber band is heard from any sender (the picture's routes take it from whichever device's page)"},
    {"mouse_device_key_light", NameForm::kWhole,
     "its rubber band is heard from any sender (the picture's routes take it from whichever device's page)"},
    {"led_", NameForm::kNumbered, "the mouse's LEDs only show their light", "XML/DeviceXml/mousedevice.xml"},
    {"mouse_pad_key_panel", NameForm::kWhole, "page not built yet: lighting (rubber-band selection)"},
    {"headset_key_panel", NameForm::kWhole, "page not built yet: lighting (rubber-band selection)"},
    {"key_", NameForm::kNumbered, "page not built yet: the mouse pad's lights", "XML/DeviceXml/mousepaddevice.xml"},
    {"key_", NameForm::kNumbered, "page not built yet: the headset's lights", "XML/DeviceXml/vo6533device.xml"},
    {"repeat_input_richedit", NameForm::kWhole, "a box to try the repeat rate in: what is typed just stays"},
    {"<DeviceOption>", NameForm::kWhole, "the entry itself: its option \"device_select\" is what selects it"},
    {"<MpDevicePower>", NameForm::kWhole, "the power indicator only shows the battery"},
};

// Which window shows a skin file; files of a folder go by the folder.
// A part of a device page is audited where the page includes it, with its
// device's routes.
// A device page's menu is routed by the device the main window hands its
// items to.
enum class Shown { kMainWindow, kMessageBox, kColourPicker, kDevicePagePart, kDeviceMenu, kNotALayout };
struct LayoutHome {
  const char* path;  // relative to the skin; ending in "/": the folder
  Shown window;
};
constexpr LayoutHome kLayoutHomes[] = {
    {"main.xml", Shown::kMainWindow},
    {"menu.xml", Shown::kMainWindow},  // the tray menu
    {"CustomControlXML/KeySetControl.xml", Shown::kDevicePagePart},
    {"CustomControlXML/LightControl.xml", Shown::kDevicePagePart},
    {"CustomControlXML/MacroControl.xml", Shown::kDevicePagePart},
    {"CustomControlXML/ProfileMenu.xml", Shown::kDevicePagePart},
    {"XML/Menus/macro_action_menu.xml", Shown::kDeviceMenu},
    {"CustomControlXML/", Shown::kMainWindow},
    {"XML/", Shown::kMainWindow},
    {"msg.xml", Shown::kMessageBox},
    {"PalletDialog.xml", Shown::kColourPicker},
    {"res.xml", Shown::kNotALayout},
    {"lang/", Shown::kNotALayout},
};

std::optional<Shown> HomeOf(const std::string& path) {
  for (const LayoutHome& home : kLayoutHomes) {
    const std::string_view place = home.path;
    if (place.ends_with('/') ? path.starts_with(place) : path == place) return home.window;
  }
  return std::nullopt;
}

std::string Identity(const dui::CControlUI& control) {
  return control.GetName().empty() ? "<" + std::string(control.GetClass()) + ">" : control.GetName();
}

bool NamesIt(const InertControl& inert, std::string_view layout, std::string_view identity) {
  if (inert.layout && layout != inert.layout) return false;
  if (inert.form == NameForm::kWhole) return identity == inert.name;
  const auto numbered = dui::SplitNumberedName(identity);
  return numbered && numbered->prefix == inert.name;
}

// Walks layouts and writes down each control that sends a notification
// without a route or an inert entry, and each inert entry that is wrong.
class RouteAudit {
 public:
  explicit RouteAudit(std::span<const InertControl> inert) : inert_(inert), inertUsed_(inert.size(), false) {}

  // routes: the window's. A control inside a route owner (a device page,
  // a selector entry) is routed by that owner too.
  void AuditTree(const std::string& layout, dui::CControlUI& control, std::vector<RouteKey> routes) {
    if (const auto* owner = dynamic_cast<const dui::INotifyRouteOwner*>(&control)) {
      const std::vector<RouteKey> own = owner->NotifyRoutes().Keys();
      routes.insert(routes.end(), own.begin(), own.end());
    }
    const auto sent = SentByClass().find(control.GetClass());
    if (sent == SentByClass().end()) {
      findings_.push_back(layout + ": class " + std::string(control.GetClass()) + " of " + Identity(control) +
                          ": which notifications does it send? (SentByClass)");
    } else {
      std::vector<std::string> types = sent->second;
      if (control.IsContextMenuUsed()) types.push_back(dui::kNotifyMenu);
      Check(layout, Identity(control), types, routes);
    }
    if (auto* container = dynamic_cast<dui::CContainerUI*>(&control)) {
      for (int i = 0; i < container->GetCount(); ++i) AuditTree(layout, *container->GetItemAt(i), routes);
    }
  }

  void AuditMenu(const std::string& layout, const std::vector<dui::MenuItem>& items,
                 const std::vector<RouteKey>& routes) {
    for (const dui::MenuItem& item : items) {
      // An item that opens a submenu is not chosen itself.
      if (item.children.empty()) {
        Check(layout, item.name.empty() ? "<MenuElement>" : item.name, {dui::kNotifyMenuClick}, routes);
      }
      AuditMenu(layout, item.children, routes);
    }
  }

  // What was found, with the inert entries that named no control.
  std::vector<std::string> Findings() const {
    std::vector<std::string> all = findings_;
    for (size_t i = 0; i < inert_.size(); ++i) {
      if (!inertUsed_[i]) all.push_back(std::string("inert ") + inert_[i].name + ": no such control any more");
    }
    return all;
  }

 private:
  void Check(const std::string& layout, const std::string& identity, const std::vector<std::string>& types,
             const std::vector<RouteKey>& routes) {
    if (types.empty()) return;
    const bool routed = std::any_of(routes.begin(), routes.end(), [&](const RouteKey& route) {
      return std::any_of(types.begin(), types.end(), [&](const std::string& type) {
        return route.form != NameForm::kAnySender && route.Matches(type, identity);
      });
    });
    bool inert = false;
    for (size_t i = 0; i < inert_.size(); ++i) {
      if (!NamesIt(inert_[i], layout, identity)) continue;
      inert = inertUsed_[i] = true;
      if (routed) findings_.push_back(layout + ": " + identity + " has a route now: not inert any more");
    }
    if (!routed && !inert) findings_.push_back(layout + ": " + identity + " has no route");
  }

  std::span<const InertControl> inert_;
  std::vector<bool> inertUsed_;
  std::vector<std::string> findings_;
};

class LayoutRoutes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pages::RegisterProgramControls(); }
  void SetUp() override {
    dui::CResourceManager& resources = dui::CResourceManager::GetInstance();
    resources.SetResourcePath(SKIN_DIR);
    ASSERT_TRUE(resources.LoadResource());
  }
  void TearDown() override { dui::CResourceManager::GetInstance().SetResourcePath({}); }

  // Builds a layout (a path in the skin or XML text) as the main window does.
  std::unique_ptr<dui::CControlUI> Build(std::string_view layout, dui::IDialogBuilderCallback* callback) {
    dui::CDialogBuilder builder;
    std::unique_ptr<dui::CControlUI> root(builder.Create(layout, callback));
    EXPECT_NE(root, nullptr) << layout << ": " << builder.GetLastError();
    return root;
  }

  CMainWnd mainWindow_{MainWindowSettings{}};
  windows::CMsgWnd messageBox_;  // never shown
  windows::CColorSelectWnd colourPicker_{{}};  // never shown
  devices::CQuenloKeyboardDevice keyboard_;    // never attached
};

TEST_F(LayoutRoutes, EveryControlInTheSkinThatSendsNotificationsIsRoutedOrListedAsInert) {
  RouteAudit audit(kInertControls);
  std::vector<std::string> audited;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(SKIN_DIR)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".xml") continue;
    const std::string path = entry.path().lexically_relative(SKIN_DIR).generic_string();
    const std::optional<Shown> home = HomeOf(path);
    if (!home) {
      ADD_FAILURE() << path << ": which window shows it? (kLayoutHomes)";
      continue;
    }
    if (*home == Shown::kNotALayout || *home == Shown::kDevicePagePart) continue;
    audited.push_back(path);
    const std::vector<RouteKey> routes = *home == Shown::kMessageBox     ? messageBox_.NotifyRoutes().Keys()
                                         : *home == Shown::kColourPicker ? colourPicker_.NotifyRoutes().Keys()
                                         : *home == Shown::kDeviceMenu   ? keyboard_.NotifyRoutes().Keys()
                                                                         : mainWindow_.NotifyRoutes().Keys();
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(entry.path().c_str())) << path;
    if (document.document_element().name() == std::string_view("Menu")) {
      dui::CMenuWnd menu;
      ASSERT_TRUE(menu.Init(path, {0, 0}, 0)) << path;
      audit.AuditMenu(path, menu.GetItems(), routes);
      continue;
    }
    std::unique_ptr<dui::CControlUI> root =
        Build(path, *home == Shown::kMainWindow ? static_cast<dui::IDialogBuilderCallback*>(&mainWindow_) : nullptr);
    ASSERT_NE(root, nullptr);
    audit.AuditTree(path, *root, routes);
  }
  for (const char* expected : {"main.xml", "menu.xml", "msg.xml", "PalletDialog.xml",
                               "XML/DeviceXml/keyboarddevice.xml", "CustomControlXML/DeviceOption.xml"}) {
    EXPECT_NE(std::find(audited.begin(), audited.end(), expected), audited.end()) << expected;
  }
  EXPECT_EQ(audit.Findings(), std::vector<std::string>{});
}

// The audit on a layout of its own, with the main window's routes and with
// routes where one was renamed.
constexpr const char* kFixtureLayout = R"(<Window size="200,100">
  <VerticalLayout name="root">
    <Label name="title"/>
    <Button name="closebtn"/>
    <Button name="close_button"/>
    <Option name="key_Op_tab"/>
    <Slider name="repeat_rate_slider"/>
    <Button name="key_12"/>
    <Button name="setbtn"/>
    <Button menu="true" name="minbtn"/>
    <Label name="context_label" menu="true"/>
  </VerticalLayout>
</Window>)";

// The main window's close route under another name, and nothing else.
struct RenamedRoutes {
  static std::span<const dui::NotifyRoute<RenamedRoutes>> Routes() {
    static constexpr dui::NotifyRoute<RenamedRoutes> kRoutes[] = {
        {{dui::kNotifyClick, "close_btn", NameForm::kWhole, dui::NameCase::kIgnore},
         [](RenamedRoutes&, dui::TNotifyUI&, dui::RouteHit) {}},
    };
    return kRoutes;
  }
};

TEST_F(LayoutRoutes, ARenamedControlOrRouteIsFoundAndSoIsAStaleInertEntry) {
  std::unique_ptr<dui::CControlUI> root = Build(kFixtureLayout, &mainWindow_);
  ASSERT_NE(root, nullptr);
  const InertControl inert[] = {
      {"key_", NameForm::kNumbered, "page not built yet"},
      {"setbtn", NameForm::kWhole, "window not built yet"},
      {"closebtn", NameForm::kWhole, "routed: listed by mistake"},
      {"gone_btn", NameForm::kWhole, "renamed long ago"},
  };

  RouteAudit withMainRoutes(inert);
  withMainRoutes.AuditTree("fixture", *root, mainWindow_.NotifyRoutes().Keys());
  EXPECT_EQ(withMainRoutes.Findings(), (std::vector<std::string>{
                                           "fixture: closebtn has a route now: not inert any more",
                                           "fixture: close_button has no route",
                                           // The slider's route is the keyboard page's, not the window's.
                                           "fixture: repeat_rate_slider has no route",
                                           "fixture: context_label has no route",
                                           "inert gone_btn: no such control any more",
                                       }));

  RenamedRoutes renamedOwner;
  dui::CNotifyRouter renamed;
  renamed.Add(renamedOwner, RenamedRoutes::Routes());
  RouteAudit withRenamedRoute(std::span<const InertControl>(inert, 2));
  withRenamedRoute.AuditTree("fixture", *root, renamed.Keys());
  EXPECT_EQ(withRenamedRoute.Findings(), (std::vector<std::string>{
                                             "fixture: closebtn has no route",
                                             "fixture: close_button has no route",
                                             "fixture: key_Op_tab has no route",
                                             "fixture: repeat_rate_slider has no route",
                                             "fixture: minbtn has no route",
                                             "fixture: context_label has no route",
                                         }));
}

}  // namespace
}  // namespace halvorn::app
