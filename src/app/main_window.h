// The program's main window: the title bar, the device selector and pages,
// the notice shown while no device is connected, and the registry of the
// devices present. A worker thread watches the HID interfaces and tells the
// window, by sent messages, when one appears or goes; every change to the
// registry is made here, on the main thread.
#pragma once

#include <array>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/simulation_menu.h"
#include "audio/audio_recorder.h"
#include "audio/music_bands.h"
#include "platform/worker_thread.h"
#include "transport/device_slot.h"
#include "transport/hid_backend.h"
#include "ui/dialog_builder.h"
#include "ui/menu.h"
#include "ui/notify_routes.h"
#include "ui/tray_icon.h"
#include "ui/window.h"

namespace dui {
class CContainerUI;
class CTabLayoutUI;
}  // namespace dui

namespace halvorn::devices {
class CQuenloUSBDevice;
class CDeviceOptionUI;
class CMpDevicePowerUI;
}  // namespace halvorn::devices

namespace halvorn::app {

// Where the main window finds the user's settings; folders that could not
// be had are empty.
struct MainWindowSettings {
  std::optional<std::filesystem::path> dataFolder;  // nullopt: nothing can be kept
  std::filesystem::path defaultsFolder;
  std::filesystem::path registryKey;
  // What the window hears the computer play through; null: nothing.
  audio::CAudioRecorImpl* capture = nullptr;
};

// The window's own messages.
inline constexpr MessageId kUwmTrayNotify = 1025;
inline constexpr MessageId kUwmHookSwitch = 1054;
inline constexpr MessageId kUwmShowProgress = 3072;
inline constexpr MessageId kUwmLanguageChanged = 3089;
inline constexpr MessageId kUwmOpenSettings = 3093;
inline constexpr MessageId kUwmUpdateSeen = 3094;
// The system's power messages: wParam 4 before sleep, 18 after resume.
inline constexpr MessageId kWmPowerBroadcast = 0x0218;
inline constexpr WParam kPowerSuspend = 4;
inline constexpr WParam kPowerResume = 18;
inline constexpr MessageId kWmActivate = 0x0006;
inline constexpr MessageId kWmDisplayChange = 0x007E;

// The window's timers.
enum MainWindowTimer : uintptr_t {
  kMonitorScaleTimer = 1011,
  kTrayMenuTimer = 1032,
  kProfileSwitchTimer = 1055,
  kGameLightTimer = 1066,
};

// Worker slots: 20, of which three run.
inline constexpr size_t kWorkerSlots = 20;
inline constexpr size_t kCaptureWorker = 0;
inline constexpr size_t kAudioWatchWorker = 1;
inline constexpr size_t kSyncLightWorker = 8;
// How often the capture thread looks at the HID interfaces. Told of
// changes, it looks after each one and after safetyMs in any case; while an
// interface it wants could not be opened yet (access rights can change
// without a word) it looks again after pollMs, then twice as long each time
// up to safetyMs. Where changes are not told it looks every pollMs.
struct CapturePeriods {
  uint32_t pollMs = 100;
  uint32_t safetyMs = 5000;
};
// Query receiver link tries when a product moves to its receiver.
inline constexpr int kReceiverLinkTries = 26;

// What CountVisibleOptions found.
struct VisibleOptions {
  int first = -1;
  int count = 0;
  bool any = false;
};

class CMainWnd : public dui::WindowImplBase, public dui::IDialogBuilderCallback, public dui::INotifyRouteOwner {
 public:
  explicit CMainWnd(MainWindowSettings settings);
  ~CMainWnd() override;

  int LanguageIndex() const { return languageIndex_; }
  // Loads the language at the index of "Language.config" and keeps the
  // choice; nothing when the index is the current one.
  void ApplyLanguage(int index);
  // Sizes the window for the monitor (1000 x 640 at 96 DPI, 144 DPI on
  // monitors larger than 1500 x 960) and centres it.
  void ApplyMonitorScale();
  // The first show: sized and placed for the screen before anything is on
  // it, so that the desktop never sees (and reports back) another size.
  void ShowAtStart();
  void CloseChildWindows();
  // What the close button does: the window goes to the tray, the devices'
  // periodic page work pauses.
  void HideToTray();
  // Tells every device whether the program drives its lighting.
  void SwitchLightingControl(bool on);
  bool HasLightingControl() const { return lightingControl_; }
  bool IsSystemAwake() const { return systemAwake_; }

  // --- the device registry
  // The device of the first entry that is visible and selected, else of the
  // last entry; null without entries.
  devices::CQuenloUSBDevice* CurrentDevice() const;
  VisibleOptions CountVisibleOptions() const;
  void ShowDeviceOption(int index, bool visible, bool select);
  void HideDeviceOption(int index);
  void SelectPrevDevice();
  void SelectNextDevice();
  void OnDeviceOptionSelected();
  void ShowAndRaise();
  // Stops and joins the worker threads.
  void StopWorkers();
  // A copy of a slot (the capture thread changes them).
  DeviceSlot Slot(size_t index) const;
  size_t SlotCount() const;
  const std::vector<devices::CDeviceOptionUI*>& Entries() const { return entries_; }
  const std::vector<devices::CQuenloUSBDevice*>& Keyboards() const { return keyboards_; }
  const std::vector<devices::CQuenloUSBDevice*>& Mice() const { return mice_; }
  const std::vector<devices::CQuenloUSBDevice*>& MousePads() const { return mousePads_; }
  const std::vector<devices::CQuenloUSBDevice*>& Headsets() const { return headsets_; }
  // The selector is off while a macro is recorded.
  void EnableSelector(bool enabled);
  bool IsSelectorEnabled() const { return selectorEnabled_; }
  dui::CTrayIcon& TrayIcon() { return trayIcon_; }
  // The tray menu while it is open, else null.
  const dui::CMenuWnd* TrayMenu() const { return trayMenu_ && trayMenu_->IsOpen() ? trayMenu_.get() : nullptr; }
  dui::CMenuWnd* TrayMenu() { return trayMenu_ && trayMenu_->IsOpen() ? trayMenu_.get() : nullptr; }
  // The latest spectrum of what the computer plays.
  const audio::Spectrum& LastSpectrum() const { return spectrum_; }
  // Before Create: the capture thread takes them when it starts.
  void SetCapturePeriods(CapturePeriods periods) { capturePeriods_ = periods; }
  // In simulation mode the tray menu can plug and unplug the simulated devices.
  void SetSimulationMenu(std::unique_ptr<SimulationMenu> menu) { simulationMenu_ = std::move(menu); }

  dui::CControlUI* CreateControl(std::string_view tag) override;
  // What the window routes by control name: its own routes (main_window.cpp)
  // and the menu items' (type dui::kNotifyMenuClick).
  const dui::CNotifyRouter& NotifyRoutes() const override { return routes_; }

 protected:
  std::string GetSkinFile() override { return "XML_MAIN"; }
  uint32_t GetClassStyle() const override { return 8; }
  void InitWindow() override;
  // Runs the route of the notification, then the library's handling.
  void Notify(dui::TNotifyUI& msg) override;
  dui::LParam MessageHandler(dui::MessageId message, dui::WParam wParam, dui::LParam lParam,
                             bool& handled) override;
  void OnDestroy() override;
  // The program ends with its main window.
  void OnFinalMessage(dui::WindowHandle window) override;

 private:
  // --- window initialisation and routing (main_window.cpp)
  static std::span<const dui::NotifyRoute<CMainWnd>> OwnRoutes();
  void OnWindowInit();
  void OnRootSized();
  // A page tab chose the key-function type its panel shows.
  void ShowPageTab(const dui::TNotifyUI& msg, int type);
  void ToggleLightingControl(dui::CControlUI& status);
  // Minimise, maximise or restore, when the sender is that title button.
  void TitleCommand(const dui::TNotifyUI& msg, size_t button, dui::WParam command);
  void OnTimer(uintptr_t id);
  void OnTrayNotify(dui::LParam mouseMessage);
  void ShowTrayMenu();
  // "menu.xml", or its text with the simulated devices' submenu.
  std::string TrayMenuLayout() const;
  void OnMenuClick(const std::string& name);
  void SetWindowHiddenFlags(bool hidden);
  void RefreshNoDeviceNotice();
  void RaiseOnce();
  bool HandleDeviceMessage(dui::MessageId message, dui::WParam wParam, dui::LParam lParam);
  // Arrivals and removals told while the system slept, in their order.
  void RunDeferredDeviceChanges();
  // Every device that is there reads its state again.
  void ReadDevicesAfterWakeUp();

  // Answers "...EBF18": the product description to the program listening
  // for it.
  void SendProductDescription();
  // --- what the computer plays (music_capture.cpp)
  // Capture starts once the window is up, with the window as its target.
  void StartAudioCapture();
  // A spectrum or screen sample from the capture side; anything else that
  // comes as copy-data is dropped.
  void OnCaptureCopyData(const CopyData& copy);
  // The latest of each, copied during the message (the sender reuses its buffers).
  audio::Spectrum spectrum_{};
  audio::ScreenStatistics screenStatistics_{};
  // What each spectrum does to the band levels, and whom they reach.
  void OnSpectrum();
  devices::CQuenloUSBDevice* SelectedOfKind(const std::vector<devices::CQuenloUSBDevice*>& kind, int selected) const;
  audio::MusicBands musicBands_;
  std::vector<audio::BandKind> bandRows_;  // the slot rows' kinds, in order

  // --- game events (game_lighting.cpp)
  void OnGameMessage(dui::WParam event, dui::LParam effect);
  void EndGameLighting();
  struct GameLighting {
    DeviceSlot device;
    uint8_t effect = 0;  // what it showed before the game's start
  };
  std::optional<GameLighting> gameLighting_;

  // --- the registry (device_registry.cpp)
  void InitRegistry();
  bool CreateDeviceEntry(size_t slotIndex, uint16_t subType);
  void DestroyDeviceEntry(size_t modelIndex);
  void OnDeviceArrived(size_t slotIndex);
  void OnDeviceRemoved(size_t slotIndex);
  void SwitchDevicePath(size_t slotIndex);
  void OnNoDeviceRefresh(dui::WParam linkMode);
  void OnDeviceLink(dui::WParam index, dui::LParam up);
  // The power area shows the entry's power indicator, or hides without one.
  void ShowPowerArea(const devices::CDeviceOptionUI& entry);
  void ArriveCommandInterface(size_t slotIndex);
  void AttachSecondaryInterface(const DeviceSlot& slot);
  // The slot whose device object stands for the slot's product.
  DeviceSlot ReferenceSlot(size_t slotIndex) const;
  std::optional<size_t> FindSlot(uint16_t vendorId, uint16_t productId, uint16_t type, uint16_t role) const;
  devices::CQuenloUSBDevice* FindDevice(const DeviceSlot& identity) const;
  devices::CDeviceOptionUI* EntryOf(const devices::CQuenloUSBDevice* device) const;
  std::vector<devices::CQuenloUSBDevice*>* KindList(uint16_t deviceType);
  std::vector<devices::CQuenloUSBDevice*> AllDevices() const;
  const char* KindWord(uint16_t deviceType) const;

  // --- worker threads (device_capture.cpp)
  void StartWorkers();
  void CaptureDevices(const Event& stop);
  // Claims free slots for new interfaces; false when it should look again
  // soon: the interfaces could not be listed, or one it wants could not be
  // opened.
  bool ClaimArrivedInterfaces(const std::shared_ptr<hid::HidBackend>& backend, const Event& stop);
  // Frees the slots whose interfaces are gone.
  void ReleaseLostInterfaces(hid::HidBackend& backend, const Event& stop);

  MainWindowSettings settings_;
  dui::CNotifyRouter routes_;
  int languageIndex_ = -1;
  bool dataFolderReported_ = false;
  bool initialised_ = false;
  bool lightingControl_ = true;
  bool systemAwake_ = true;
  struct DeferredDeviceChange {
    dui::MessageId message;
    dui::WParam slotIndex;
  };
  std::vector<DeferredDeviceChange> deferredDeviceChanges_;
  bool displayChanged_ = false;
  bool active_ = false;
  dui::CTrayIcon trayIcon_;
  std::unique_ptr<dui::CMenuWnd> trayMenu_;
  std::unique_ptr<SimulationMenu> simulationMenu_;
  std::array<dui::CControlUI*, 9> titleButtons_{};

  // The slots: the capture thread writes connected and path.
  mutable std::mutex slotsMutex_;
  std::vector<DeviceSlot> slots_;
  std::vector<devices::CQuenloUSBDevice*> keyboards_;
  std::vector<devices::CQuenloUSBDevice*> mice_;
  std::vector<devices::CQuenloUSBDevice*> mousePads_;
  std::vector<devices::CQuenloUSBDevice*> headsets_;
  std::vector<devices::CMpDevicePowerUI*> powerIndicators_;
  std::vector<devices::CDeviceOptionUI*> entries_;
  dui::CContainerUI* selectLayout_ = nullptr;
  dui::CTabLayoutUI* deviceSwitch_ = nullptr;
  dui::CTabLayoutUI* powerSwitch_ = nullptr;
  int selectedEntry_ = 0;
  int selectedKeyboard_ = 0;
  int selectedMouse_ = 0;
  int selectedKind_ = 0;
  int selectedSubKind_ = 0;
  bool selectorEnabled_ = true;
  std::array<WorkerThread, kWorkerSlots> workers_;
  bool workersStopped_ = false;
  CapturePeriods capturePeriods_;
};

}  // namespace halvorn::app
