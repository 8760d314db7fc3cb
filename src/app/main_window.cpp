#include "app/main_window.h"

#include <algorithm>
#include <array>

#include "app/device_models.h"
#include "app/incoming_messages.h"
#include "app/program_messages.h"
#include "app/tray_menu_placement.h"
#include "devices/base/device_messages.h"
#include "devices/base/device_option.h"
#include "devices/base/quenlo_usb_device.h"
#include "devices/controls/device_key_button.h"
#include "devices/controls/device_power.h"
#include "devices/controls/device_profile.h"
#include "devices/controls/key_set_control.h"
#include "devices/controls/light_control.h"
#include "devices/controls/macro_control.h"
#include "devices/controls/record_button.h"
#include "devices/controls/select_panel.h"
#include "devices/keyboard/quenlo_keyboard_device.h"
#include "devices/mouse/quenlo_mouse_device.h"
#include "pages/circle_progress.h"
#include "platform/debug_output.h"
#include "platform/instance_channel.h"
#include "platform/stored_file.h"
#include "platform/user_folders.h"
#include "profiles/language_settings.h"
#include "profiles/product.h"
#include "profiles/registry_store.h"
#include "transport/device_commands.h"
#include "ui/container.h"
#include "ui/label.h"
#include "ui/option.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"
#include "windows/msg_wnd.h"

namespace halvorn::app {

using devices::CQuenloUSBDevice;

namespace {

// A menu layout is a few items; anything larger is not one.
constexpr size_t kMaxMenuLayoutBytes = 64 * 1024;

// Told once when the settings folder cannot be made: changes are not kept.
constexpr const char* kDataFolderMessage = "message_text_40";

constexpr std::array<const char*, 9> kTitleButtonNames = {
    "closebtn", "maxbtn", "restorebtn", "minbtn", "skinbtn", "gamemodebtn", "cloudbtn", "smarteyesbtn", "setbtn",
};

// The face every font of the window uses after a language change, and the
// font table: id, size, bold, underline. The default font has an id of its
// own that no control names (the skin declares it the same way).
constexpr int kDefaultFontId = 99;
constexpr const char* kLanguageFontFace = "Verdana Unicode MS";
struct LanguageFont {
  int id;
  int size;
  bool bold;
  bool underline;
};
constexpr std::array<LanguageFont, 14> kLanguageFonts{{
    {kDefaultFontId, 14, false, false}, {0, 15, false, false}, {1, 14, false, true}, {2, 18, false, false},
    {3, 30, false, false},  {4, 16, false, false}, {5, 20, false, false}, {6, 22, false, false},
    {7, 14, false, false},  {8, 12, false, false}, {9, 11, false, false}, {10, 10, false, false},
    {11, 28, false, false}, {50, 18, true, false},
}};
// Language indexes whose change, to or from, resets the fonts.
bool ResetsFonts(int index) { return index == 15 || index == 0 || index == 2; }

// The title buttons InitWindow finds, by their place in kTitleButtonNames.
constexpr size_t kMaxButton = 1;
constexpr size_t kRestoreButton = 2;
constexpr size_t kMinButton = 3;
constexpr size_t kSetButton = 8;

// The program's own control classes by layout tag. The pages' controls and
// the other device kinds join this table with their pages.
struct ProgramTag {
  const char* tag;
  dui::CControlUI* (*create)();
};
constexpr std::array<ProgramTag, 10> kProgramTags{{
    {"QuenloKeyboardDevice", []() -> dui::CControlUI* { return new devices::CQuenloKeyboardDevice; }},
    {"QuenloMouseDevice", []() -> dui::CControlUI* { return new devices::CQuenloMouseDevice; }},
    {"CircleProgress", []() -> dui::CControlUI* { return new pages::CCircleProgressUI; }},
    {"SelectPanel", []() -> dui::CControlUI* { return new devices::CSelectPanelUI; }},
    {"DeviceKeyButton", []() -> dui::CControlUI* { return new devices::CDeviceKeyButtonUI; }},
    {"KeySetControl", []() -> dui::CControlUI* { return new devices::CKeySetControlUI; }},
    {"LightControl", []() -> dui::CControlUI* { return new devices::CLightControlUI; }},
    {"DeviceProfile", []() -> dui::CControlUI* { return new devices::CDeviceProfileUI; }},
    {"MacroControl", []() -> dui::CControlUI* { return new devices::CMacroControlUI; }},
    {"RedioMacroButton", []() -> dui::CControlUI* { return new devices::CRedioMacroButtonUI; }},
}};

}  // namespace

CMainWnd::CMainWnd(MainWindowSettings settings) : settings_(std::move(settings)) {
  routes_.Add(*this, OwnRoutes());
}

CMainWnd::~CMainWnd() {
  StopWorkers();
  trayMenu_.reset();
  for (size_t model = 0; model < kDeviceModelTable.size(); ++model) DestroyDeviceEntry(model);
}

dui::CControlUI* CMainWnd::CreateControl(std::string_view tag) {
  for (const ProgramTag& known : kProgramTags) {
    if (dui::IEquals(tag, known.tag)) return known.create();
  }
  return nullptr;
}

void CMainWnd::InitWindow() {
  DebugOutput("InitWindow");
  for (size_t i = 0; i < kTitleButtonNames.size(); ++i) titleButtons_[i] = m_pm.FindControl(kTitleButtonNames[i]);
  selectedEntry_ = selectedKeyboard_ = selectedMouse_ = 0;
  trayIcon_.CreateTrayIcon(GetHWND(), "images/app_icon.png", profiles::kProductTitle, &GetQueue());
}

void CMainWnd::OnWindowInit() {
  if (initialised_) return;
  profiles::RegistryStore store(settings_.registryKey);
  ApplyLanguage(profiles::ReadLanguageIndex(store, settings_.defaultsFolder));
  InitRegistry();
  ShowWindow(false);  // shown again once the devices are known
  StartWorkers();
  GetQueue().SetTimer(GetHWND(), kMonitorScaleTimer, 100);
  initialised_ = true;
  if (!settings_.dataFolder && !dataFolderReported_) {
    dataFolderReported_ = true;
    windows::ShowMessage(GetHWND(), "", kDataFolderMessage, m_pm.GetDPI().GetDPI(), true, windows::kMessageOk);
  }
}

void CMainWnd::ApplyLanguage(int index) {
  if (index == languageIndex_) return;
  if (ResetsFonts(index) || ResetsFonts(languageIndex_) || languageIndex_ == -1) {
    std::vector<dui::TFontInfo> fonts;
    for (const LanguageFont& font : kLanguageFonts) {
      dui::TFontInfo info;
      info.id = font.id;
      info.isDefault = font.id == kDefaultFontId;
      info.name = kLanguageFontFace;
      info.size = font.size;
      info.bold = font.bold;
      info.underline = font.underline;
      fonts.push_back(info);
    }
    m_pm.SetFonts(std::move(fonts));
  }
  languageIndex_ = index;
  const auto entries = profiles::ReadLanguageConfig(settings_.defaultsFolder);
  if (!entries || index < 0 || static_cast<size_t>(index) >= entries->size()) {
    DebugPrintf("language %d is not offered: the texts stay as they are", index);
    return;
  }
  const profiles::LanguageEntry& entry = (*entries)[index];
  dui::CResourceManager& resources = dui::CResourceManager::GetInstance();
  resources.SetLanguage(entry.file);
  if (!resources.LoadLanguage()) DebugPrintf("language file %s could not be loaded", entry.file.c_str());
  resources.ReloadText();
  profiles::RegistryStore store(settings_.registryKey);
  profiles::WriteLanguageId(store, static_cast<uint32_t>(entry.id));
  m_pm.NeedUpdate();
}

void CMainWnd::ApplyMonitorScale() {
  const bool shown = IsWindowVisible() && !IsMinimized();
  const dui::CDuiRect monitor = dui::CWindowWnd::GetScreenRect();
  const int dpi = dui::MonitorLayoutDpi({monitor.GetWidth(), monitor.GetHeight()});
  dui::CPaintManagerUI::SetAllDPI(96);
  SetWindowRect({0, 0, 1000, 640});
  dui::CPaintManagerUI::SetAllDPI(dpi);
  CenterWindow();
  ShowWindow(shown);
}

void CMainWnd::ShowAtStart() {
  ApplyMonitorScale();
  ShowWindow(true);
}

void CMainWnd::CloseChildWindows() {
  // The settings, about, colour picker and music windows join here with
  // their windows; none of them exists yet.
}

void CMainWnd::SwitchLightingControl(bool on) {
  for (CQuenloUSBDevice* device : AllDevices()) {
    device->SetLightingControl(on);
    if (on && device->Channel().IsOpen() && (device->GetTypeCode() == kKeyboardByCable ||
                                             device->GetTypeCode() == kKeyboardByReceiver)) {
      ResumeLighting(device->Channel());
    }
  }
}

void CMainWnd::EnableSelector(bool enabled) {
  // Only the selector: the page that records keeps its stop button.
  selectorEnabled_ = enabled;
  if (selectLayout_) selectLayout_->SetEnabled(enabled);
}

void CMainWnd::SetWindowHiddenFlags(bool hidden) {
  // Every kind: a page nobody sees needs no picture of its lights.
  for (CQuenloUSBDevice* device : AllDevices()) device->SetWindowHidden(hidden);
}

void CMainWnd::RefreshNoDeviceNotice() {
  if (dui::CControlUI* notice = m_pm.FindControl("No_device_Link")) notice->SetVisible(!CountVisibleOptions().any);
}

void CMainWnd::HideToTray() {
  CloseChildWindows();
  ShowWindow(false);
  SetWindowHiddenFlags(true);
}

// The window's own routes: the first that takes a notification runs. A page
// controller (or a window part) of the main window lists its routes in a
// static array beside its handlers and adds them to routes_ where it is
// made; a device kind adds its page's routes to its own router (see
// CQuenloUSBDevice), so that only the device whose page holds the control
// hears it.
std::span<const dui::NotifyRoute<CMainWnd>> CMainWnd::OwnRoutes() {
  using dui::NameCase;
  using dui::NameForm;
  using Msg = dui::TNotifyUI;
  using Hit = dui::RouteHit;
  static constexpr auto kShowTab = +[](CMainWnd& w, Msg& m, Hit h) { w.ShowPageTab(m, h.argument); };
  static constexpr dui::NotifyRoute<CMainWnd> kRoutes[] = {
      {{dui::kNotifyWindowInit, "", NameForm::kAnySender}, [](CMainWnd& w, Msg&, Hit) { w.OnWindowInit(); }},
      {{"windowsize", "root"}, [](CMainWnd& w, Msg&, Hit) { w.OnRootSized(); }},
      {{dui::kNotifySelectChanged, "device_select"}, [](CMainWnd& w, Msg&, Hit) { w.OnDeviceOptionSelected(); }},
      // The page tabs, with the key-function type each shows.
      {{dui::kNotifySelectChanged, "deng_Op_tab"}, kShowTab, 1},
      {{dui::kNotifySelectChanged, "key_Op_tab"}, kShowTab, 2},
      {{dui::kNotifySelectChanged, "macro_Op_tab"}, kShowTab, 3},
      {{dui::kNotifySelectChanged, "system_Op_tab"}, kShowTab, 4},
      {{dui::kNotifySelectChanged, "cursor_Op_tab"}, kShowTab, 5},
      {{dui::kNotifySelectChanged, "6533_voice_Op_tab"}, kShowTab, 6},
      {{dui::kNotifySelectChanged, "magic_Op_tab"}, kShowTab, 7},
      {{dui::kNotifySelectChanged, "Virtual7.1_Op_tab"}, kShowTab, 8},
      // Buttons.
      {{dui::kNotifyClick, "closebtn", NameForm::kWhole, NameCase::kIgnore},
       [](CMainWnd& w, Msg&, Hit) { w.HideToTray(); }},
      {{dui::kNotifyClick, "nodevice_ok_btn", NameForm::kWhole, NameCase::kIgnore},
       [](CMainWnd& w, Msg&, Hit) { w.ShowWindow(false); }},
      {{dui::kNotifyClick, "control_light_status", NameForm::kWhole, NameCase::kIgnore},
       [](CMainWnd& w, Msg& m, Hit) { w.ToggleLightingControl(*m.sender); }},
      {{dui::kNotifyClick, "minbtn"},
       [](CMainWnd& w, Msg& m, Hit) { w.TitleCommand(m, kMinButton, dui::kScMinimize); }},
      {{dui::kNotifyClick, "maxbtn"},
       [](CMainWnd& w, Msg& m, Hit) { w.TitleCommand(m, kMaxButton, dui::kScMaximize); }},
      {{dui::kNotifyClick, "restorebtn"},
       [](CMainWnd& w, Msg& m, Hit) { w.TitleCommand(m, kRestoreButton, dui::kScRestore); }},
      {{dui::kNotifyClick, "device_select_prev", NameForm::kWhole, NameCase::kIgnore},
       [](CMainWnd& w, Msg&, Hit) { w.SelectPrevDevice(); }},
      {{dui::kNotifyClick, "device_select_next", NameForm::kWhole, NameCase::kIgnore},
       [](CMainWnd& w, Msg&, Hit) { w.SelectNextDevice(); }},
      // The tray menu's items.
      {{dui::kNotifyMenuClick, "exit"}, [](CMainWnd& w, Msg&, Hit) {
         w.CloseChildWindows();
         w.Close();
       }},
  };
  return kRoutes;
}

void CMainWnd::Notify(dui::TNotifyUI& msg) {
  const std::string& name = msg.sender ? msg.sender->GetName() : std::string();
  if (msg.type != dui::kNotifyTimer) {
    DebugOutput(msg.type);
    DebugOutput(name);
  }
  routes_.Dispatch(msg, name);
  WindowImplBase::Notify(msg);
}

void CMainWnd::OnRootSized() {
  if (!displayChanged_) return;
  displayChanged_ = false;
  ApplyMonitorScale();
}

void CMainWnd::ShowPageTab(const dui::TNotifyUI& msg, int type) {
  // The tab the user left says so too; only the chosen one shows its panel.
  const auto* option = dynamic_cast<const dui::COptionUI*>(msg.sender);
  if (option && !option->IsSelected()) return;
  if (CQuenloUSBDevice* device = CurrentDevice()) device->ShowFunctionPanel(type);
}

void CMainWnd::ToggleLightingControl(dui::CControlUI& status) {
  lightingControl_ = !lightingControl_;
  SwitchLightingControl(lightingControl_);
  status.SetText(lightingControl_ ? "控制灯光" : "不控制灯光");
}

void CMainWnd::TitleCommand(const dui::TNotifyUI& msg, size_t button, dui::WParam command) {
  if (msg.sender == titleButtons_[button]) SendMessage(dui::kWmSysCommand, command);
}

void CMainWnd::OnTimer(uintptr_t id) {
  GetQueue().KillTimer(GetHWND(), id);
  switch (id) {
    case kMonitorScaleTimer:
      ApplyMonitorScale();
      if (m_pm.GetRoot()) m_pm.GetRoot()->Invalidate();
      StartAudioCapture();
      break;
    case kTrayMenuTimer:
      ShowTrayMenu();
      break;
    case kGameLightTimer:
      EndGameLighting();
      break;
    default:
      break;
  }
}

void CMainWnd::OnTrayNotify(dui::LParam mouseMessage) {
  if (mouseMessage == dui::kWmLButtonUp) {
    RefreshNoDeviceNotice();
    const bool shown = IsWindowVisible() && !IsMinimized();
    CloseChildWindows();
    if (shown) {
      ShowWindow(false);
      SetWindowHiddenFlags(true);
    } else {
      ShowWindow(true);
      ApplyMonitorScale();
      SendMessage(dui::kWmSysCommand, dui::kScRestore);
      BringToFront();
      if (m_pm.GetRoot()) m_pm.GetRoot()->Invalidate();
      SetWindowHiddenFlags(false);
      m_pm.NeedUpdate();
    }
    SendMessage(devices::kUwmNoDeviceRefresh, 0, 0);
  } else if (mouseMessage == dui::kWmRButtonUp) {
    GetQueue().SetTimer(GetHWND(), kTrayMenuTimer, 10);
  }
}

void CMainWnd::ShowTrayMenu() {
  trayMenu_ = std::make_unique<dui::CMenuWnd>();
  const TrayMenuPlacement place = PlaceTrayMenu(dui::CWindowWnd::GetScreenRect(), dui::CWindowWnd::GetAvailableRect(),
                                                dui::CWindowWnd::GetCursorPos());
  if (!trayMenu_->Init(TrayMenuLayout(), place.point, GetHWND(), place.alignment, &GetQueue())) trayMenu_.reset();
}

std::string CMainWnd::TrayMenuLayout() const {
  constexpr const char* kTrayMenu = "menu.xml";
  if (!simulationMenu_) return kTrayMenu;
  const auto path = dui::CResourceManager::GetInstance().ResolvePath(kTrayMenu);
  if (!path) return kTrayMenu;
  const FileContents contents = ReadFileLimited(*path, kMaxMenuLayoutBytes);
  if (contents.status != FileContents::Status::kRead) return kTrayMenu;
  return simulationMenu_->Extend(contents.bytes);
}

void CMainWnd::OnMenuClick(const std::string& name) {
  // The simulated devices' submenu is made at run time, with its own names.
  if (simulationMenu_ && simulationMenu_->Choose(name)) return;
  dui::TNotifyUI msg{dui::kNotifyMenuClick};
  if (routes_.Dispatch(msg, name)) return;
  // A page's own menu (a macro action's) is its device's.
  if (CQuenloUSBDevice* device = CurrentDevice()) device->NotifyRoutes().Dispatch(msg, name);
}

bool CMainWnd::HandleDeviceMessage(dui::MessageId message, dui::WParam wParam, dui::LParam lParam) {
  switch (message) {
    case devices::kUwmDeviceArrive:
      OnDeviceArrived(wParam);
      return true;
    case devices::kUwmDeviceRemove:
      OnDeviceRemoved(wParam);
      return true;
    case devices::kUwmNoDeviceRefresh:
      OnNoDeviceRefresh(wParam);
      return true;
    case devices::kUwmDeviceLink:
      OnDeviceLink(wParam, lParam);
      return true;
    case devices::kUwmEntryTimer:
      if (wParam < entries_.size()) {
        entries_[wParam]->StartTimer(static_cast<uintptr_t>(lParam) >> 16, static_cast<uint32_t>(lParam & 0xFFFF));
      }
      return true;
    case devices::kUwmRefreshPage:
      if (wParam < entries_.size() && entries_[wParam]->Device()) entries_[wParam]->Device()->RefreshPage();
      return true;
    case devices::kUwmStreamFrame:
      if (wParam < entries_.size()) entries_[wParam]->StreamChangedFrame();
      return true;
    case devices::kUwmMacroRecording:
      EnableSelector(wParam == 0);
      return true;
    default:
      return false;
  }
}

dui::LParam CMainWnd::MessageHandler(dui::MessageId message, dui::WParam wParam, dui::LParam lParam,
                                     bool& handled) {
  handled = false;
  const ProgramMessages& registered = Messages();
  if (message == kWmActivate) {
    active_ = wParam != 0;
    for (CQuenloUSBDevice* device : AllDevices()) {
      if (device->GetTypeCode() != kHeadset) device->SetWindowActive(active_);
    }
  } else if (message == halvorn::kWmCopyData) {
    OnCaptureCopyData(*reinterpret_cast<const CopyData*>(lParam));
    handled = true;
  } else if (message != 0 && message == registered.productTitle) {
    DebugPrintf("软件标示 %u，%lxd%lxd", message, static_cast<unsigned long>(wParam), static_cast<unsigned long>(lParam));
    ShowAndRaise();
  } else if (message != 0 && message == registered.guid[kDescriptionGuid]) {
    SendProductDescription();
  } else if (message != 0 && message == registered.guid[kSettingsGuid]) {
    // Handed on to the settings window, which comes with its issue.
    DebugOutput("a message for the settings window, which is not open");
  } else if (systemAwake_ && message != 0 &&
             std::find(registered.game.begin(), registered.game.end(), message) != registered.game.end()) {
    OnGameMessage(wParam, lParam);
  } else if (message != 0 && message == registered.guid[kLightingControlGuid] && wParam == 1) {
    // Another program takes (0) or gives back (1) the devices' lighting.
    lightingControl_ = lParam != 0;
    if (dui::CControlUI* status = m_pm.FindControl("control_light_status")) {
      status->SetText(lightingControl_ ? "控制灯光" : "不控制灯光");
    }
    SwitchLightingControl(lightingControl_);
  } else if (message == dui::kWmDestroy) {
    DebugOutput("退出测试");
    StopWorkers();
    GetQueue().Quit(0);
    handled = true;
  } else if (message == kWmPowerBroadcast) {
    if (wParam == kPowerResume) {
      systemAwake_ = true;
      RunDeferredDeviceChanges();
      SwitchLightingControl(lightingControl_);
      ReadDevicesAfterWakeUp();
    } else if (wParam == kPowerSuspend) {
      systemAwake_ = false;
      SwitchLightingControl(false);
    }
  } else if (!systemAwake_ && (message == devices::kUwmDeviceArrive || message == devices::kUwmDeviceRemove)) {
    // The capture thread tells each change once: one that came while the
    // system sleeps is handled on wake-up, or the device would stay lost
    // (or claimed) until it is plugged in again.
    deferredDeviceChanges_.push_back({message, wParam});
  } else if (systemAwake_) {
    // The input hooks' and game messages join here with their issue.
    if (HandleDeviceMessage(message, wParam, lParam)) {
    } else if (message == kUwmShowProgress) {
      if (dui::CControlUI* progress = m_pm.FindControl("setting_progress")) progress->SetVisible(true);
    } else if (message == kUwmUpdateSeen) {
      if (titleButtons_[kSetButton]) titleButtons_[kSetButton]->SetForeImage("");
    } else if (message == kUwmLanguageChanged) {
      ApplyLanguage(static_cast<int>(wParam));
    } else if (message == kUwmTrayNotify) {
      OnTrayNotify(lParam);
    } else if (message == dui::kWmMenuClick) {
      std::string name;
      if (wParam) {
        name = reinterpret_cast<const dui::MenuCmd*>(wParam)->name;
        dui::CMenuWnd::DeleteCmd(wParam);
      }
      OnMenuClick(name);
      handled = true;
    } else if (message == halvorn::kWmTimer) {
      OnTimer(wParam);
    } else if (message == kWmDisplayChange) {
      DebugOutput("显示器分辨率发生变化");
      displayChanged_ = true;
      ApplyMonitorScale();
    }
  }
  return 0;
}

void CMainWnd::ReadDevicesAfterWakeUp() {
  // While the computer slept a device may have been switched by its own
  // keys, or lost power, and what it told meanwhile was not heard: each
  // device there is read again, as a synchronisation request has it read.
  for (devices::CDeviceOptionUI* entry : entries_) {
    CQuenloUSBDevice* device = entry->Device();
    if (device && device->Channel().IsOpen()) entry->StartTimer(devices::kRereadTimer, devices::kRereadDelayMs);
  }
}

void CMainWnd::RunDeferredDeviceChanges() {
  std::vector<DeferredDeviceChange> changes;
  changes.swap(deferredDeviceChanges_);
  for (const DeferredDeviceChange& change : changes) HandleDeviceMessage(change.message, change.slotIndex, 0);
}

void CMainWnd::SendProductDescription() {
  // The program that asked listens in our runtime folder, if anywhere.
  const auto folder = PrivateRuntimeFolder(profiles::kProductTitle);
  const InstanceMessage answer{.type = InstanceMessageType::kCopyData,
                               .name = profiles::kProductTitle,
                               .wParam = kDescriptionTag,
                               .lParam = 0,
                               .payload = ProductDescription()};
  if (!folder || !SendToRunningInstance(*folder, kDescriptionListener, answer)) {
    DebugOutput("nobody to give the product description to");
  }
}

void CMainWnd::OnDestroy() { trayIcon_.DeleteTrayIcon(); }

void CMainWnd::OnFinalMessage(dui::WindowHandle) { GetQueue().Quit(0); }

}  // namespace halvorn::app
