// The base of every device object: a container that holds the device's page
// (its key and LED buttons), the device's channels and information block,
// its lighting and the state the pages work on. It passes on notifications
// from its own page only. The virtual operations give the base behaviour;
// the device kinds override what they do differently.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devices/controls/device_key_button.h"
#include "devices/lighting/device_lighting.h"
#include "platform/event.h"
#include "platform/message_queue.h"
#include "platform/worker_thread.h"
#include "profiles/key_function.h"
#include "profiles/key_lists.h"
#include "profiles/light_names.h"
#include "profiles/macro_store.h"
#include "profiles/profile_records.h"
#include "transport/command_channel.h"
#include "transport/device_commands.h"
#include "transport/device_slot.h"
#include "ui/container.h"
#include "ui/notify_routes.h"
#include "ui/ui_event.h"

namespace halvorn::devices {

class CSelectPanelUI;
enum class KeySetDeviceKind;
enum class LightDeviceKind;
class CDeviceOptionUI;
class CKeySetControlUI;
class CLightControlUI;
class CMpDevicePowerUI;
class CDeviceProfileUI;
class CMacroControlUI;

// The shortest sleep of a light thread between two passes.
inline constexpr uint32_t kLightPassMs = 1;
// The lighting mode in which the program streams every frame to the device.
inline constexpr uint8_t kStreamingLightMode = 11;
// How long a preview waits after the device refused a colour frame.
inline constexpr uint32_t kFailedFrameWaitMs = 200;
// The power status bytes a device reports (command 0x1A at address 0).
inline constexpr uint32_t kPowerStatusLength = 6;
// The function panel type before the key page shows a panel.
inline constexpr int kDefaultFunctionPanelType = 1;
// The function panel types of the lighting tab, on which the picture's keys
// are chosen for their own colours, and of the keys tab, on which a click on
// a key opens the key assignment panel.
inline constexpr int kLightingFunctionPanelType = 1;
inline constexpr int kKeyFunctionPanelType = 2;
// The macros tab's type: the keys tab's page with the macro editor.
inline constexpr int kMacroFunctionPanelType = 3;
// The effect that shows each key in its own colour.
inline constexpr uint8_t kCustomColourEffect = 20;
// The keyboard's effect that follows the music, and its style that ripples
// with the beats.
inline constexpr uint8_t kMusicEffect = 29;
inline constexpr uint8_t kMusicBeatStyle = 2;

using profiles::KeyLayer;

// A key's new assignment.
struct KeyAssignmentChange {
  uint16_t position = 0;
  profiles::KeyCode code;
};

// What storing key assignments did: the macro download (0, -1 failed, n > 0
// the image too large by n, and the changed keys went back to their
// default), the key tables' download and the profile's save.
struct KeySaveOutcome {
  int macros = 0;
  int keys = 0;
  bool profileSaved = true;
};

// What switching to another profile did: the settings block's write and
// the keys' (macros, both key tables, the profile's save).
struct ProfileSwitchOutcome {
  int settings = 0;
  KeySaveOutcome keys;
  bool Succeeded() const;
};

// The notification interfaces of the notification channel; each gets its
// own synchronisation thread.
enum class NotificationInterface { Cable = 0, Receiver = 1 };

class CQuenloUSBDevice : public dui::CHorizontalLayoutUI,
                         public dui::INotifyUI,
                         public dui::CNotifyPump,
                         public dui::INotifyRouteOwner {
 public:
  // backend: where the channels open their interfaces; null: the active one.
  explicit CQuenloUSBDevice(std::shared_ptr<hid::HidBackend> backend = nullptr);
  ~CQuenloUSBDevice() override;

  std::string_view GetClass() const override { return "QuenloUSBDevice"; }

  // Passes on notifications whose sender is a control of this device's
  // page: to the page's routes, then to the registered handlers.
  void Notify(dui::TNotifyUI& msg) override;
  // Runs the page's route of the notification; false when it has none.
  bool HandleNotify(dui::TNotifyUI& msg) override;
  // The routes of the page's controls by name. A device kind adds the
  // routes of its pages in its constructor (AddPageRoutes) and, having
  // some, listens to the window's notifications from Initialize (as the
  // keyboard does); the base has none.
  const dui::CNotifyRouter& NotifyRoutes() const override { return pageRoutes_; }

  // --- channels and what was read from the device
  CommandChannel& Channel() { return commandChannel_; }
  CommandChannel& NotificationChannel() { return notificationChannel_; }
  const DeviceInformation& Information() const { return information_; }
  void SetInformation(const DeviceInformation& information) { information_ = information; }

  // --- names, identity and counts (set by the registry)
  const std::string& GetPageLayoutName() const { return pageLayoutName_; }
  void SetPageLayoutName(std::string name) { pageLayoutName_ = std::move(name); }
  // The name the device is shown under, and its model name.
  const std::string& GetDeviceName() const { return deviceName_; }
  void SetDeviceName(std::string name) { deviceName_ = std::move(name); }
  const std::string& GetModelName() const { return modelName_; }
  void SetModelName(std::string name) { modelName_ = std::move(name); }
  // The device folder's name inside the data folder and the defaults.
  const std::string& GetFolderName() const { return folderName_; }
  void SetFolderName(std::string name) { folderName_ = std::move(name); }
  WindowHandle GetMainWindow() const { return mainWindow_; }
  void SetMainWindow(WindowHandle window) { mainWindow_ = window; }
  uint32_t GetTypeCode() const { return typeCode_; }
  void SetTypeCode(uint32_t code) { typeCode_ = code; }
  uint32_t GetRole() const { return role_; }
  void SetRole(uint32_t role) { role_ = role; }

  // --- identity and links (set by the registry, main thread)
  const DeviceSlot& Identity() const { return identity_; }
  // Also takes the type code and role from the slot.
  void SetIdentity(const DeviceSlot& slot);
  // The product's row of the model table; -1 until set.
  int GetModelIndex() const { return modelIndex_; }
  void SetModelIndex(int index) { modelIndex_ = index; }
  CDeviceOptionUI* GetSelectorEntry() const { return selectorEntry_; }
  void SetSelectorEntry(CDeviceOptionUI* entry) { selectorEntry_ = entry; }
  CMpDevicePowerUI* GetPowerIndicator() const { return powerIndicator_; }
  void SetPowerIndicator(CMpDevicePowerUI* indicator) { powerIndicator_ = indicator; }
  // Not 0 for a product with a battery; the indicator is told at once.
  int GetPowerIndicatorMode() const { return powerIndicatorMode_; }
  void SetPowerIndicatorMode(int mode);
  bool HasPowerIndicator() const { return powerIndicatorMode_ != 0 && powerIndicator_ != nullptr; }
  int GetPowerSlot() const { return powerSlot_; }
  void SetPowerSlot(int slot) { powerSlot_ = slot; }
  int GetSecondKeyListSize() const { return secondKeyListSize_; }
  void SetSecondKeyListSize(int size) { secondKeyListSize_ = size; }
  int GetInitialKeyIndex() const { return initialKeyIndex_; }
  void SetInitialKeyIndex(int index) { initialKeyIndex_ = index; }
  const std::string& GetLightName() const { return lightName_; }
  void SetLightName(std::string name) { lightName_ = std::move(name); }

  // Which path a paired product uses now: its receiver (true) or its cable.
  bool IsWireless() const { return wireless_.load(); }
  void SetWireless(bool wireless) { wireless_ = wireless; }
  // The main window is hidden (periodic work pauses) / active.
  bool IsWindowHidden() const { return windowHidden_.load(); }
  // Hidden, a recording the page runs ends.
  void SetWindowHidden(bool hidden);
  bool IsWindowActive() const { return windowActive_.load(); }
  void SetWindowActive(bool active) { windowActive_ = active; }

  // The product's notification interface (by cable or receiver, by type)
  // came or went: it is opened on the notification channel and read by its
  // synchronisation thread, or the thread is stopped and the interface
  // closed. Attaching an interface that is attached reopens it.
  virtual void AttachSecondaryInterface(uint16_t deviceType, const std::string& path);
  virtual void DetachSecondaryInterface(uint16_t deviceType);
  // Whether the preview on the page changes with the lighting.
  virtual bool PreviewIsLive() const { return lightingControl_; }
  // Whether the preview sends the device its frames (they must go on while
  // nobody looks at the page).
  virtual bool PreviewStreams() const { return lightRecord_.selectItem == kStreamingLightMode; }
  // The shortest time between two streamed frames that differ, so that the
  // preview need not look more often; 0 when the frames may change at any
  // time.
  virtual uint32_t StreamFramePeriodMs() const { return 0; }
  // Whether the light thread tells the main window (kUwmStreamFrame) when the
  // frame to stream changed or must go out again, so that the preview need
  // not look for it.
  virtual bool AnnouncesStreamFrames() const { return false; }
  // The main thread took the announcement, before it builds the frame.
  void StreamFrameHeard() { streamFrameAnnounced_.store(false); }
  // The control the selector entry repaints with the preview.
  dui::CControlUI* PreviewControl() const;
  // After the start-up read: a failed result shows the page's notice with
  // its reason instead of the page; success shows the page again.
  void ShowReadResult(int result);
  bool IsShownUnavailable() const { return unavailable_; }

  int GetKeyCount() const { return static_cast<int>(keyButtons_.size()); }
  // Resizes the key-button list (new positions have no button).
  void SetKeyCount(int count);
  int GetLedCount() const { return static_cast<int>(ledButtons_.size()); }
  // Resizes the LED-button list (when the count differs) and clears every
  // LED record and per-LED effect; at most kMaxLedPositions.
  void SetLedCount(int count);
  // The button of a key or LED position; null where the page has none.
  CDeviceKeyButtonUI* KeyButton(int position) const;
  CDeviceKeyButtonUI* LedButton(int position) const;
  // The key position whose button the control is; nothing for another control.
  std::optional<int> KeyPositionOf(const dui::CControlUI* control) const;
  CSelectPanelUI* GetSelectPanel() const { return selectPanel_; }

  // --- folders. The device folder in the user's data folder (created with
  // its parents); nullopt when there is no usable data folder or the
  // folder name is not a plain name.
  std::optional<std::filesystem::path> DataFolderPath() const;
  // Where the device's profiles live: its data folder.
  std::optional<std::filesystem::path> ProfileFolder() const { return DataFolderPath(); }
  // The shipped default profile: DefaultData/<folder name>.Json beside the program.
  std::filesystem::path DefaultProfilePath() const;

  // --- lighting state
  DeviceLighting& Lighting() { return lighting_; }
  const DeviceLighting& Lighting() const { return lighting_; }
  const profiles::LightInfoRecord& GetLightRecord() const { return lightRecord_; }
  bool HasLightingControl() const { return lightingControl_; }
  // Taking the lighting back restarts the colour stream: the LEDs showed
  // something else meanwhile.
  void SetLightingControl(bool on);
  // Wakes a preview that waits after a failed frame (at shutdown).
  void AbortWaits() { abortWaits_.Set(); }

  // --- worker threads, started and stopped by the main thread. The light
  // thread calls LightThreadPass() after each wait on its stop event (1 ms,
  // or as long as the pass asks for);
  // a synchronisation thread reads its notification interface without a
  // time-out and hands the first item of each input report to
  // OnNotification(). Start: false when the thread already runs. Stop: waits
  // up to 1000 ms (light) or 500 ms (synchronisation), aborting the pending
  // read, and writes the outcome line. Stop a synchronisation thread before
  // closing its interface.
  bool StartLightThread();
  StopOutcome StopLightThread();
  bool LightThreadRunning() const { return lightThread_.worker.Running(); }
  bool StartSyncThread(NotificationInterface which);
  StopOutcome StopSyncThread(NotificationInterface which);
  bool SyncThreadRunning(NotificationInterface which) const;
  // Stops every thread still running and waits for any body that outlived
  // its stop to leave. The destructor calls it; a device kind whose pass or
  // notification handler uses its own members calls it in its own
  // destructor, before those members go.
  void StopThreads();

  // --- virtual operations
  // Builds the key-button and LED-button lists from the page.
  virtual void Initialize();
  virtual void LoadLightSettings() {}
  virtual void RenderBreathing();
  virtual void RenderFourColourBreathing();
  virtual void RenderStatic();
  virtual void RenderSpectrum();
  virtual void RenderBlinking();
  virtual void RenderFourColourBlinking();
  virtual void RenderOff();
  // Shows the LED records on the page's LED buttons and, in the streaming
  // mode, sends them to the device.
  virtual void PaintPreview();
  // LED records (byte 0 red, 1 green, 2 blue, 3 level); invalid positions
  // are ignored, and read as 0.
  virtual void SetLedColour(int position, uint32_t record);
  virtual uint32_t GetLedColour(int position) const;
  // The base has nothing to read: a device kind of its own reads its state.
  virtual int Attach() { return kResultSuccess; }
  virtual int Reread() { return 0; }
  // Reads the power status (0x1A) and shows it on the power indicator; in
  // receiver mode only while the link is up.
  virtual void PowerRefresh();
  // Whether the device can be reached now.
  virtual bool LinkCheck() { return true; }
  // Loads the profile the list selects and takes what it holds into the
  // device object (FetchProfile); false without a profile file.
  virtual bool LoadProfile();
  virtual void RefreshPage() {}
  virtual void MacrosChanged() {}
  // The profile becomes the shipped defaults (read only; without them it
  // stays as it is): taken into the device object, saved and shown.
  virtual void ResetToDefaults();
  // The names of the macros in the device's folder, in list order.
  virtual std::vector<std::string> MacroList() const;
  virtual int ButtonDownload(const std::vector<profiles::KeyListEntry>& /*keys*/) { return 0; }
  virtual int ButtonDownloadCurrent() { return 0; }
  virtual int FunctionLayerDownloadCurrent() { return 0; }
  virtual int FunctionLayerDownload(const std::vector<profiles::KeyListEntry>& /*keys*/) { return 0; }
  // Sends the macros the device's keys use (their image, in the order of
  // UsedMacros); the result of DownloadMacros. A device without keys sends
  // nothing (0).
  virtual int MacroDownload();
  // The macros the keys refer to, each once, in the order of the image.
  virtual std::vector<int> UsedMacros() const { return {}; }
  virtual int SettingsDownload(int /*profileNumber*/) { return 0; }
  // The built-in effects' names and codes (the shipped defaults, then the
  // user's own effects) of the device's lighting table.
  virtual void LoadNameLists();
  const profiles::LightNameLists& LightNames() const { return lightNames_; }
  // Key position -> device key index.
  virtual void SetKeyMap(const std::map<int, int>& map) { keyMap_ = map; }
  const std::map<int, int>& GetKeyMap() const { return keyMap_; }
  // Reactive lighting, on the lighting core's levels and ring.
  virtual uint8_t FadeStep(int led, uint8_t mode);
  virtual void TriggerReactions();
  virtual void RotateReactionRing(bool direction);
  virtual void ClearReactionState();
  // Shows the function panel's page for a key-function type.
  virtual void ShowFunctionPanel(int type);
  virtual int FunctionPanelType() const { return functionPanelType_; }
  // The device's profile record; null for a device without one. The base's
  // profile operations work on it.
  virtual profiles::CBasicProfiledata* BasicProfile() { return nullptr; }
  const profiles::CBasicProfiledata* BasicProfile() const {
    return const_cast<CQuenloUSBDevice*>(this)->BasicProfile();
  }
  // The profile's paths: the profile list's selected file, the defaults and
  // the light configuration of the device's folder.
  virtual void UpdateProfilePaths();
  virtual std::string ProfileName() const;
  virtual bool SaveProfile();
  virtual void SelectProfile(int number) { currentProfile_ = number; }
  virtual int CurrentProfileNumber() const { return currentProfile_; }
  // Keeps the record, and the light thread's copy of it.
  virtual void SetLightRecord(const profiles::LightInfoRecord& record);
  // The light thread's copy of the light record.
  profiles::LightInfoRecord ThreadLightRecord() const;
  virtual void SetMusicLightSettings(int mode, int first, int second);
  virtual void GetMusicLightSettings(int& mode, int& first, int& second) const;
  // --- key assignment (the key panel and halvornctl keymap)
  // Whether the device has the layer; a device without keys has none.
  virtual bool HasKeyLayer(KeyLayer /*layer*/) const { return false; }
  // The layer's keys: each position's assignment and default.
  virtual const std::vector<profiles::KeyListEntry>& KeyLayerList(KeyLayer layer) const;
  // Whether the position's key on the layer may be assigned.
  virtual bool IsAssignableKey(KeyLayer /*layer*/, int /*position*/) const { return false; }
  // Gives the keys of the layer their new assignments (positions the layer
  // lacks are left out), keeps both layers in the profile and saves it, then
  // sends the macros they use and the key tables. No changes: everything as
  // it stands is saved and sent again.
  virtual KeySaveOutcome StoreKeyAssignments(KeyLayer layer, std::span<const KeyAssignmentChange> changes);
  // Marks on the key picture the keys of the layer whose assignment is not
  // their default.
  virtual void MarkChangedKeys(KeyLayer /*layer*/) {}
  // Gives the keys at the positions their own colour (an LED record) in the
  // current custom-colour group: shown, kept in the profile (saved) and sent
  // to the device. A device without custom colours does nothing.
  virtual int SetCustomColours(std::span<const int> /*positions*/, uint32_t /*record*/) { return 0; }
  // Whether the device has that effect (kCustomColourEffect) at all.
  virtual bool HasCustomColours() const { return false; }
  // The music lighting's settings as the profile keeps them; nothing for a
  // device without music lighting. Setting them keeps them in the profile
  // (saved) and loads the light settings.
  virtual std::optional<profiles::AudioLightInfoRecord> MusicLightRecord();
  // False when the profile could not keep them.
  virtual bool SetMusicLightRecord(const profiles::AudioLightInfoRecord& record);
  // Makes profile `index` of the device's profile list the current one and
  // applies it to the device: loaded, shown, and its settings, keys, macros
  // and custom colours written. An index the list lacks changes nothing
  // (settings result kResultNoReply).
  virtual ProfileSwitchOutcome UseProfile(int index);
  // The page's lighting panel ("LightControlItem"), or null.
  CLightControlUI* LightPanel();
  // The page's key assignment panel ("KeySetControlItem"), or null.
  CKeySetControlUI* KeySetPanel();
  // The page's profile strip, or null.
  CDeviceProfileUI* ProfileStrip();
  // The page's macro editor ("MacroControlItem"), or null.
  CMacroControlUI* MacroPanel();
  // Ends a macro recording the editor runs (it is saved); nothing otherwise.
  void StopMacroRecording();
  // Tells the main window that the page's recording started or ended.
  void MacroRecordingChanged(bool recording);
  // Deletes macro `index` of the device's list (asking first), and when the
  // current profile's keys used it, loads them again and sends them.
  virtual profiles::DeleteMacroResult DeleteMacro(size_t index, const profiles::MacroPrompts& prompts);
  // Whether the device has a built-in effect at this place of its list.
  virtual bool HasEffect(int effect) const;
  // Whether a key of the current profile, on either layer, plays the macro.
  virtual bool UsesMacro(size_t /*index*/) const { return false; }
  // Sets the strip up for this device (kind, folders) and fills it from the
  // device's profile list, which is made first when there is none; the
  // first category tab is chosen. Called once the page is built.
  void InitProfileStrip();
  // Shows the key assignment panel in place of the keys tab's hint, or
  // the hint again.
  void ShowKeySetPanel(bool shown);
  virtual void SelectKey(int position) { selectedKey_ = position; }
  int SelectedKey() const { return selectedKey_; }
  virtual void SelectFunctionLayerKey(int position) { functionLayerKey_ = position; }
  int FunctionLayerKey() const { return functionLayerKey_; }
  // Main thread: the band levels of the music (25 for a keyboard, 9 for a
  // mouse), and the screen's colour statistics (six values).
  virtual void MusicData(std::span<const int32_t> /*levels*/) {}
  virtual void MusicLevels(std::span<const int32_t> /*levels*/) {}

 protected:
  template <typename Owner>
  void AddPageRoutes(Owner& owner, std::span<const dui::NotifyRoute<Owner>> routes) {
    pageRoutes_.Add(owner, routes);
  }
  // The routes of the page every keyboard and mouse has: the picture,
  // lighting, key assignment, profile strip and macro editor.
  void AddKeyAndLightingRoutes();
  // Sets that page up (listening to the window first): the buttons of the
  // picture pictureName, the panels told the device's kind, the profile
  // strip and the macro editor. Without a page layout the base's set-up
  // runs instead, and false is returned.
  bool InitKeyAndLightingPage(std::string_view pictureName, KeySetDeviceKind keys, LightDeviceKind light);
  // Ends a recording (kept) and the threads, and stops listening: a device
  // kind's destructor calls it before its own members go.
  void ShutDownPage();
  // The lists of the lighting-name files this device reads; -1: none.
  virtual int LightTable() const { return -1; }
  // Loads the profile the list selects (paths first); a name the list and
  // the file disagree on is mended. False without a profile file.
  bool LoadProfileDocument();
  // Takes what the loaded profile document holds into the device object.
  virtual void FetchProfile() {}
  // For a device with a receiver: the power status read only through the
  // receiver, while anybody looks, and told to the window; whether the
  // receiver reaches the device.
  void RefreshPowerByReceiver();
  bool ReceiverLinkUp();
  // Gives the keys of the layer's list the changes (or, toDefault, their
  // defaults back), passing over the positions that may not be assigned.
  void AssignKeys(KeyLayer layer, std::vector<profiles::KeyListEntry>& keys,
                  std::span<const KeyAssignmentChange> changes, bool toDefault) const;
  // Shows the chosen key position's button as chosen, the others not.
  void HighlightKey(int position);
  // Marks the buttons of the keys whose assignment is not their default.
  void MarkKeysOf(const std::vector<profiles::KeyListEntry>& keys);
  void PostToWindow(MessageId message, WParam wParam, LParam lParam) const;
  // The code a notification carries: its first item's usage or value.
  static uint32_t NotificationCode(const hid::HidData& firstItem);
  // Asks the window (from any thread) to have the device read again.
  void AskForReread() const;
  // Finds the function tabs' panels of the page; false when it has none.
  bool FindFunctionPanels();
  // Whether the device is a keyboard or a mouse (by cable or receiver).
  bool IsKeyboardOrMouse() const;
  // Binds the panel's "key_" + n buttons to key positions and the buttons
  // whose user data is "light_" + n to LED positions (within the counts);
  // null: no buttons.
  void BindPageButtons(CSelectPanelUI* panel);
  // Binds a key position to a button of the page (null: none).
  void SetKeyButton(int position, CDeviceKeyButtonUI* button);
  // Reads the power status (in receiver mode only while the link is up) and
  // shows it on the power indicator; the status read, or nothing.
  std::optional<std::array<uint8_t, kPowerStatusLength>> ShowPowerStatus();
  // Waits up to ms on the tick clock; AbortWaits ends it early.
  void AbortableWait(uint32_t ms);
  // The preview's part of the colour stream: with `streams`, sends the
  // frame (unless the device shows it already) and waits after a failure;
  // a stream that starts again sends its first frame whole.
  void StreamPreviewFrame(bool streams, std::span<const uint8_t> frame);
  // Light thread: asks the main window to stream the changed frame, unless
  // an announcement is still on its way.
  void AnnounceStreamFrame();

  // One pass of the light thread (the device kinds draw their frames here);
  // returns how many milliseconds the thread may sleep before the next one
  // (at least kLightPassMs).
  virtual uint32_t LightThreadPass() { return kLightPassMs; }
  // A notification the device sent: the first item of its input report.
  // Runs on the synchronisation thread.
  virtual void OnNotification(NotificationInterface /*which*/, const hid::HidData& /*firstItem*/) {}
  // The lines a thread writes when it leaves; taken when it starts.
  virtual std::string LightThreadExitLine() const { return "灯光线程设定退出"; }
  virtual std::string SyncThreadExitLine(NotificationInterface /*which*/) const {
    return "设备同步线程设定退出";
  }

 private:
  bool IsOwnControl(const dui::CControlUI* control);

  // What a thread's body shares with the object that stops it.
  struct ThreadState;
  struct DeviceThread {
    WorkerThread worker;
    std::shared_ptr<ThreadState> state;
  };
  DeviceThread& SyncThread(NotificationInterface which);
  hid::HidDevice& NotificationPort(NotificationInterface which);
  // A body that outlived its stop; StopThreads waits for it to leave.
  void Linger(std::shared_ptr<ThreadState> state);

  dui::CNotifyRouter pageRoutes_;
  CommandChannel commandChannel_;
  CommandChannel notificationChannel_;
  DeviceInformation information_;

  std::string pageLayoutName_;
  std::string deviceName_;
  std::string modelName_;
  std::string folderName_;
  WindowHandle mainWindow_ = 0;
  DeviceSlot identity_;
  int modelIndex_ = -1;
  CDeviceOptionUI* selectorEntry_ = nullptr;
  CMpDevicePowerUI* powerIndicator_ = nullptr;
  int powerIndicatorMode_ = 0;
  int powerSlot_ = 0;
  int secondKeyListSize_ = 0;
  int initialKeyIndex_ = -1;
  std::string lightName_;
  std::atomic<bool> wireless_{false};
  std::atomic<bool> windowHidden_{false};
  std::atomic<bool> windowActive_{false};
  uint32_t typeCode_ = 0;
  uint32_t role_ = 0;

  int selectedKey_ = -1;
  int functionLayerKey_ = -1;
  int functionPanelType_ = kDefaultFunctionPanelType;
  int currentProfile_ = 0;

  std::vector<CDeviceKeyButtonUI*> keyButtons_;
  std::vector<CDeviceKeyButtonUI*> ledButtons_;
  CSelectPanelUI* selectPanel_ = nullptr;
  dui::CTabLayoutUI* functionPanel_ = nullptr;
  dui::CTabLayoutUI* keyFunctionPanel_ = nullptr;
  CKeySetControlUI* keySetPanel_ = nullptr;
  CLightControlUI* lightPanel_ = nullptr;
  CDeviceProfileUI* profileStrip_ = nullptr;
  CMacroControlUI* macroPanel_ = nullptr;
  std::map<int, int> keyMap_;
  // What the unavailable notice hides while it is shown.
  std::vector<dui::CControlUI*> hiddenForNotice_;
  bool unavailable_ = false;

  profiles::LightInfoRecord lightRecord_;
  mutable std::mutex threadRecordMutex_;
  profiles::LightInfoRecord threadRecord_;  // threadRecordMutex_
  profiles::LightNameLists lightNames_;
  int musicMode_ = 0;
  int musicFirst_ = 0;
  int musicSecond_ = 0;
  bool lightingControl_ = true;
  bool previewStreamed_ = false;  // main thread
  std::atomic<bool> streamFrameAnnounced_{false};
  DeviceLighting lighting_;
  Event abortWaits_;

  DeviceThread lightThread_;
  std::array<DeviceThread, 2> syncThreads_;
  std::vector<std::shared_ptr<ThreadState>> lingering_;
};

}  // namespace halvorn::devices
