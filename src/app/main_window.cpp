#include "app/main_window.h"

#include <array>

#include "app/device_models.h"
#include "app/program_messages.h"
#include "app/tray_menu_placement.h"
#include "devices/controls/device_key_button.h"
#include "devices/base/device_messages.h"
#include "devices/base/device_option.h"
#include "devices/controls/device_power.h"
#include "devices/keyboard/quenlo_keyboard_device.h"
#include "devices/base/quenlo_usb_device.h"
#include "devices/controls/select_panel.h"
#include "pages/circle_progress.h"
#include "platform/debug_output.h"
#include "platform/stored_file.h"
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

// The registered message by which another program switches the lighting
// control ("...EBF17").
constexpr size_t kLightingControlGuid = 2;

// The page tabs and the key-function type each shows.
struct PageTab {
  const char* name;
  int type;
};
constexpr std::array<PageTab, 8> kPageTabs{{
    {"deng_Op_tab", 1}, {"key_Op_tab", 2}, {"macro_Op_tab", 3}, {"system_Op_tab", 4},
    {"cursor_Op_tab", 5}, {"6533_voice_Op_tab", 6}, {"magic_Op_tab", 7}, {"Virtual7.1_Op_tab", 8},
}};

// The program's own control classes by layout tag. The pages' controls and
// the other device kinds join this table with their pages.
struct ProgramTag {
  const char* tag;
  dui::CControlUI* (*create)();
};
constexpr std::array<ProgramTag, 4> kProgramTags{{
    {"QuenloKeyboardDevice", []() -> dui::CControlUI* { return new devices::CQuenloKeyboardDevice; }},
    {"CircleProgress", []() -> dui::CControlUI* { return new pages::CCircleProgressUI; }},
    {"SelectPanel", []() -> dui::CControlUI* { return new devices::CSelectPanelUI; }},
    {"DeviceKeyButton", []() -> dui::CControlUI* { return new devices::CDeviceKeyButtonUI; }},
}};


}  // namespace

CMainWnd::CMainWnd(MainWindowSettings settings) : settings_(std::move(settings)) {}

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
  selectorEnabled_ = enabled;
  if (selectLayout_) selectLayout_->SetEnabled(enabled);
  if (CQuenloUSBDevice* device = CurrentDevice()) device->SetEnabled(enabled);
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

void CMainWnd::Notify(dui::TNotifyUI& msg) {
  const std::string& name = msg.sender ? msg.sender->GetName() : std::string();
  if (msg.type != dui::kNotifyTimer) {
    DebugOutput(msg.type);
    DebugOutput(name);
  }
  if (msg.type == dui::kNotifyWindowInit) {
    OnWindowInit();
  } else if (msg.type == "windowsize") {
    if (name == "root" && displayChanged_) {
      displayChanged_ = false;
      ApplyMonitorScale();
    }
  } else if (msg.type == dui::kNotifySelectChanged) {
    OnSelectChanged(msg);
  } else if (msg.type == "click_wpremove" || msg.type == "click_wpedit") {
    return;
  }
  // The lighting page's palettes, sliders, combos and edits, and the key
  // grids' rubber band, are routed here by name as their pages arrive.
  WindowImplBase::Notify(msg);
}

void CMainWnd::OnClick(dui::TNotifyUI& msg) {
  const std::string& name = msg.sender->GetName();
  if (dui::IEquals(name, "closebtn")) {
    HideToTray();
  } else if (dui::IEquals(name, "nodevice_ok_btn")) {
    ShowWindow(false);
  } else if (dui::IEquals(name, "control_light_status")) {
    lightingControl_ = !lightingControl_;
    SwitchLightingControl(lightingControl_);
    msg.sender->SetText(lightingControl_ ? "控制灯光" : "不控制灯光");
  } else if (msg.sender == titleButtons_[3]) {
    SendMessage(dui::kWmSysCommand, dui::kScMinimize);
  } else if (msg.sender == titleButtons_[1]) {
    SendMessage(dui::kWmSysCommand, dui::kScMaximize);
  } else if (msg.sender == titleButtons_[2]) {
    SendMessage(dui::kWmSysCommand, dui::kScRestore);
  } else if (dui::IEquals(name, "device_select_prev")) {
    SelectPrevDevice();
  } else if (dui::IEquals(name, "device_select_next")) {
    SelectNextDevice();
  }
  // Numbered names ("key_" + n, "color_option_" + n, ...) and the pages'
  // buttons are routed here as their pages arrive.
}

void CMainWnd::OnSelectChanged(dui::TNotifyUI& msg) {
  const std::string& name = msg.sender->GetName();
  if (name == "device_select") {
    OnDeviceOptionSelected();
    return;
  }
  for (const PageTab& tab : kPageTabs) {
    if (name == tab.name) {
      // The tab the user left says so too; only the chosen one shows its panel.
      const auto* option = dynamic_cast<const dui::COptionUI*>(msg.sender);
      if (option && !option->IsSelected()) return;
      if (CQuenloUSBDevice* device = CurrentDevice()) device->ShowFunctionPanel(tab.type);
      return;
    }
  }
  // The pages' options are routed here as their pages arrive.
}

void CMainWnd::OnTimer(uintptr_t id) {
  GetQueue().KillTimer(GetHWND(), id);
  switch (id) {
    case kMonitorScaleTimer:
      ApplyMonitorScale();
      if (m_pm.GetRoot()) m_pm.GetRoot()->Invalidate();
      // System audio capture starts here with its issue.
      break;
    case kTrayMenuTimer:
      ShowTrayMenu();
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
  if (simulationMenu_ && simulationMenu_->Choose(name)) return;
  if (name == "exit") {
    CloseChildWindows();
    Close();
  }
  // "about_menu", "setwnd_menu" and the macro action items open their
  // windows and pages as those arrive.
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
  } else if (message != 0 && message == registered.productTitle) {
    DebugPrintf("软件标示 %u，%lxd%lxd", message, static_cast<unsigned long>(wParam), static_cast<unsigned long>(lParam));
    ShowAndRaise();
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
      if (titleButtons_[8]) titleButtons_[8]->SetForeImage("");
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

void CMainWnd::OnDestroy() { trayIcon_.DeleteTrayIcon(); }

void CMainWnd::OnFinalMessage(dui::WindowHandle) { GetQueue().Quit(0); }

}  // namespace halvorn::app
