// The mouse's device object: its information block and DPI scale, its button
// table and which key position each button kind has, the settings block of
// each on-board profile, its profile, the performance page's stages, report
// rate and pointer settings, the recoil patterns, what its notification
// interfaces report, and its light thread (the window's preview).
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devices/base/quenlo_usb_device.h"
#include "devices/lighting/effect_clock.h"
#include "devices/lighting/mouse_lighting_engine.h"
#include "devices/lighting/music_level_handover.h"
#include "devices/mouse/mouse_buttons.h"
#include "devices/mouse/mouse_settings_block.h"
#include "devices/mouse/performance_page.h"
#include "profiles/light_names.h"
#include "profiles/mouse_profile_data.h"
#include "transport/dpi_scale.h"

namespace halvorn::devices {

// Notification codes the mouse sends.
inline constexpr uint16_t kMouseClick = 0x403;
inline constexpr uint16_t kMouseProfileEvent = 0x1000;
inline constexpr uint16_t kMouseStageEvent = 0x1100;
inline constexpr int kMouseLeds = 16;

// What a change of the performance settings did: the settings block's
// write (kResultSuccess or the mouse's failure) and the profile's save.
struct MouseSettingsOutcome {
  int written = kResultNoReply;
  bool profileSaved = true;
};

class CQuenloMouseDevice : public CQuenloUSBDevice {
 public:
  explicit CQuenloMouseDevice(std::shared_ptr<hid::HidBackend> backend = nullptr);
  ~CQuenloMouseDevice() override;
  std::string_view GetClass() const override { return "QuenloMouseDevice"; }

  // --- the device's operations
  void Initialize() override;
  void LoadLightSettings() override;
  int Attach() override;
  int Reread() override;
  void PowerRefresh() override { RefreshPowerByReceiver(); }
  bool LinkCheck() override { return ReceiverLinkUp(); }
  bool LoadProfile() override;
  void RefreshPage() override;
  void MacrosChanged() override;
  bool UsesMacro(size_t index) const override;
  int ButtonDownload(const std::vector<profiles::KeyListEntry>& keys) override;
  int ButtonDownloadCurrent() override;
  // Writes on-board profile p's settings block from the profile (byte 0 =
  // 0, byte 59 = 1, the screen's size); the mouse's result: kResultSuccess
  // or the first failure (over the receiver, out of reach).
  int SettingsDownload(int profileNumber) override;
  void ShowFunctionPanel(int type) override;
  void SetLightRecord(const profiles::LightInfoRecord& record) override;
  bool HasKeyLayer(KeyLayer layer) const override { return layer == KeyLayer::kStandard; }
  const std::vector<profiles::KeyListEntry>& KeyLayerList(KeyLayer layer) const override;
  bool IsAssignableKey(KeyLayer layer, int position) const override;
  KeySaveOutcome StoreKeyAssignments(KeyLayer layer, std::span<const KeyAssignmentChange> changes) override;
  void MarkChangedKeys(KeyLayer layer) override;
  void SelectKey(int position) override;
  // The music's bands, as the main window hands them over.
  static constexpr size_t kMusicBands = 9;
  void MusicData(std::span<const int32_t> levels) override;
  // Light thread: the latest band levels, emptied (silence until new ones come).
  MusicLevelHandover<kMusicBands>::Levels TakeMusicData() { return bandLevels_.Take(); }

  // --- what was read from the mouse
  DpiScale Scale() const { return DpiScale::From(Information()); }
  const std::vector<uint8_t>& ButtonTable() const { return buttonTable_; }
  const ButtonPositions& ButtonKindPositions() const { return buttonPositions_; }
  const MouseSettingsBlock& LastBlock() const { return lastBlock_; }
  int OnboardProfile() const { return onboardProfile_.load(); }
  // The active stage the mouse reported last (its own buttons change it).
  int DeviceActiveStage() const { return deviceActiveStage_.load(); }
  const MouseLightingEngine& Engine() const { return engine_; }
  uint64_t FramesDrawn() const { return frames_.load(); }

  // --- the profile and the performance settings
  profiles::CBasicProfiledata* BasicProfile() override { return &profile_; }
  profiles::CMouseProfiledata& Profile() { return profile_; }
  const std::vector<profiles::KeyListEntry>& CurrentKeyList() const { return keyList_; }
  const std::vector<profiles::DpiStage>& Stages() const { return stages_; }
  int ActiveStage() const { return activeStage_; }
  // Keeps the stages and the active stage (held to 0-4) in the profile,
  // saves it and writes the settings block.
  MouseSettingsOutcome CommitStages(std::vector<profiles::DpiStage> stages, int activeStage);
  profiles::MouseSystemStages SystemStages() const { return systemStages_; }
  // Keeps the pointer settings and report rate in the profile and saves it.
  bool StoreSystemStages(const profiles::MouseSystemStages& stages);
  // A new report rate (0-4): kept as above, then the settings block written.
  MouseSettingsOutcome SetReportRate(int index);
  // The screen size the settings block carries; until it is set, the one
  // the mouse has keeps going back.
  void SetScreenSize(uint16_t width, uint16_t height);

  // The performance page's controls.
  PerformancePage& Performance() { return performance_; }

  // Sends the four recoil patterns of the data folder. kResultImageTooLarge
  // (nothing sent) when they do not fit, kResultNoReply when a pattern file
  // cannot be used; `problem` then says why.
  int RecoilDownload(std::string* problem = nullptr);

 protected:
  uint32_t LightThreadPass() override;
  void OnNotification(NotificationInterface which, const hid::HidData& firstItem) override;
  std::string LightThreadExitLine() const override { return "MS灯光线程设定退出"; }
  // The mouse's lists in the lighting-name files.
  int LightTable() const override { return 0; }
  std::string SyncThreadExitLine(NotificationInterface) const override { return "MS 设备同步线程设定退出"; }

 private:
  int ReadState();
  void FetchProfile() override;
  void BindButtonKinds();
  MouseBlockContent BlockContent() const;
  void KeepWritten(int result, int onboard, const MouseSettingsBlock& block);
  std::vector<int> UsedMacros() const override;
  void RunTick(const profiles::LightInfoRecord& record);

  profiles::CMouseProfiledata profile_;
  std::vector<profiles::KeyListEntry> keyList_;
  std::vector<profiles::DpiStage> stages_;
  int activeStage_ = 0;
  profiles::MouseSystemStages systemStages_;
  std::vector<profiles::CorrectInfoEntry> corrections_;
  std::vector<uint8_t> buttonTable_;
  ButtonPositions buttonPositions_{};
  // The page's key button of each kind, found when the page is built.
  std::array<CDeviceKeyButtonUI*, kMouseButtonKinds> kindButtons_{};
  MouseSettingsBlock lastBlock_{};
  bool blockRead_ = false;
  // The on-board profile whose block the mouse holds as lastBlock_.
  std::optional<int> knownProfile_;
  std::optional<std::pair<uint16_t, uint16_t>> screenSize_;
  std::atomic<int> onboardProfile_{0};
  std::atomic<int> deviceActiveStage_{0};
  MouseLightingEngine engine_;
  // The music's band levels, from the main thread to the light thread.
  MusicLevelHandover<kMusicBands> bandLevels_;
  PerformancePage performance_{*this};

  EffectClock clock_;
  uint32_t tickCounter_ = 0;
  std::atomic<uint64_t> frames_{0};
  int currentMode_ = -1;
};

}  // namespace halvorn::devices
