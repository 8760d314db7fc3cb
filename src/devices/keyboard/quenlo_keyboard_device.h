// The keyboard's device object: its on-board settings block, its standard
// and function-layer key tables and the maps from the page's key positions
// to the keyboard's keys and LEDs, the downloads, its profile, the options
// on its page, what its notification interfaces report, and its light
// thread.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devices/base/quenlo_usb_device.h"
#include "devices/keyboard/keyboard_key_layout.h"
#include "devices/keyboard/keyboard_settings_block.h"
#include "devices/lighting/effect_clock.h"
#include "devices/lighting/keyboard_lighting_engine.h"
#include "devices/lighting/music_level_handover.h"
#include "profiles/keyboard_profile_data.h"
#include "profiles/light_names.h"

namespace dui {
class COptionUI;
class CSliderUI;
class CLabelUI;
}  // namespace dui

namespace halvorn::devices {

// Notification codes the keyboard sends.
inline constexpr uint16_t kCountedEvent = 0x404;
inline constexpr uint16_t kKeyPressBase = 0x500;
inline constexpr uint16_t kKeyReleaseBase = 0x600;
// How many repeat-delay choices the page offers (250 ms apart from 250 ms).
inline constexpr int kRepeatDelayChoices = 4;

enum class KeyEventKind { kPress, kRelease };

class CQuenloKeyboardDevice : public CQuenloUSBDevice {
 public:
  explicit CQuenloKeyboardDevice(std::shared_ptr<hid::HidBackend> backend = nullptr);
  ~CQuenloKeyboardDevice() override;
  std::string_view GetClass() const override { return "QuenloKeyboardDevice"; }

  // --- the device's operations
  void Initialize() override;
  void LoadLightSettings() override;
  // Shows the records (by key position) on the key buttons while the
  // lighting panel is up, and streams them in the keyboard's LED order for
  // the effects the program draws itself.
  void PaintPreview() override;
  // The key buttons repaint themselves when their light changes: the page
  // around them needs no repaint.
  bool PreviewIsLive() const override { return false; }
  bool PreviewStreams() const override;
  // A streamed effect draws at most one frame per tick of its clock.
  uint32_t StreamFramePeriodMs() const override;
  bool AnnouncesStreamFrames() const override { return true; }
  int Attach() override;
  int Reread() override;
  void PowerRefresh() override { RefreshPowerByReceiver(); }
  bool LinkCheck() override { return ReceiverLinkUp(); }
  void RefreshPage() override;
  void MacrosChanged() override;
  bool UsesMacro(size_t index) const override;
  int ButtonDownload(const std::vector<profiles::KeyListEntry>& keys) override;
  int ButtonDownloadCurrent() override;
  int FunctionLayerDownloadCurrent() override;
  int FunctionLayerDownload(const std::vector<profiles::KeyListEntry>& keys) override;
  // The pages ask for on-board profile 0; the keyboard writes the profile
  // its settings were read from (and keeps that block's byte 0), so that
  // what the page shows and what it changes are one profile.
  int SettingsDownload(int /*pageProfile*/) override { return SettingsDownload(onboardProfile_, settingsBlock_[0]); }
  // Writes on-board profile p's block, byte 0 = byte0. The first failing
  // result, else kResultSuccess.
  int SettingsDownload(int profileNumber, uint8_t byte0);
  void ShowFunctionPanel(int type) override;
  void SetLightRecord(const profiles::LightInfoRecord& record) override;
  bool HasKeyLayer(KeyLayer) const override { return true; }
  const std::vector<profiles::KeyListEntry>& KeyLayerList(KeyLayer layer) const override;
  // Every key of the layout but the Fn key on the function layer, which
  // the keyboard keeps as it is.
  bool IsAssignableKey(KeyLayer layer, int position) const override;
  KeySaveOutcome StoreKeyAssignments(KeyLayer layer, std::span<const KeyAssignmentChange> changes) override;
  void MarkChangedKeys(KeyLayer layer) override;
  void SelectKey(int position) override;
  void SelectFunctionLayerKey(int position) override;
  // The music's bands, as the main window hands them over.
  static constexpr size_t kMusicBands = 25;
  void MusicData(std::span<const int32_t> levels) override;
  void MusicLevels(std::span<const int32_t> levels) override;
  bool SetMusicLightRecord(const profiles::AudioLightInfoRecord& record) override;
  // The music settings the music effect draws with (any thread).
  profiles::AudioLightInfoRecord MusicSettings() const;
  // Light thread: the latest band levels, emptied (silence until new ones come).
  MusicLevelHandover<kMusicBands>::Levels TakeMusicData() { return bandLevels_.Take(); }

  // --- what was read from the keyboard
  const KeyboardKeyMaps& KeyMaps() const { return keyMaps_; }
  const KeyboardSettingsBlock& SettingsBlock() const { return settingsBlock_; }
  const std::vector<uint8_t>& StandardKeyTable() const { return standardTable_; }
  int OnboardProfile() const { return onboardProfile_; }
  // Frames the light thread has drawn.
  uint64_t FramesDrawn() const { return frames_.load(); }
  // The selections the keyboard reports when its own keys switch them.
  int OnboardSelection() const { return onboardSelection_.load(); }
  int SecondSelection() const { return secondSelection_.load(); }

  // --- the profile
  profiles::CBasicProfiledata* BasicProfile() override { return &profile_; }
  profiles::CKeyboardProfiledata& Profile() { return profile_; }
  const std::vector<profiles::KeyListEntry>& CurrentKeyList() const { return keyList_; }
  const std::vector<profiles::KeyListEntry>& FunctionKeyList() const { return functionKeyList_; }
  void SetCurrentKeyList(std::vector<profiles::KeyListEntry> keys) { keyList_ = std::move(keys); }
  profiles::KeyboardSystemStages GetSystemStages() const { return systemStages_; }
  // Keeps them, in the profile too, and saves the profile.
  void SetSystemStages(const profiles::KeyboardSystemStages& stages);
  // A change the user made on the System panel: kept as SetSystemStages
  // keeps it, shown, and written to the on-board profile in use.
  void ApplySystemStages(const profiles::KeyboardSystemStages& stages);

  // --- custom colour pages (effect 20): the LED colours of the page
  // "CustomGroup" of the keyboard, read into the LED records and the
  // profile, or written from the LED records.
  int ReadCustomColourPage();
  int WriteCustomColourPage();
  // Keeps the keys' colours in the profile's current group (saved), shows
  // them while the custom colours are the effect, and writes the group's
  // page from the profile, so that what another effect draws meanwhile
  // never reaches the page.
  int SetCustomColours(std::span<const int> positions, uint32_t record) override;
  bool HasCustomColours() const override { return true; }

  // --- a key the keyboard reports (device key index), for the reactive
  // effects of the lighting engine.
  virtual void KeyEvent(int deviceKey, KeyEventKind kind);
  const KeyboardLightingEngine& Engine() const { return engine_; }

  // --- the options on the page (found on first use)
  // n outside 0-3 selects 0.
  void SelectPollingRateOption(int n);
  int SelectedPollingRateOption();
  bool GetFlagOption(const char* name);
  void SetFlagOption(const char* name, bool on);
  int GetRepeatRate();
  void SetRepeatRate(int value);
  // Selects the repeat-delay option n and shows the delay.
  void SelectRepeatDelayOption(int n);
  void ClearRepeatInput();
  // The repeat-delay label's text for choice n: the localised
  // "Repeat_Delay_Time" then n x 250 + 250 and "ms".
  std::string RepeatDelayText(int n);

 protected:
  uint32_t LightThreadPass() override;
  void OnNotification(NotificationInterface which, const hid::HidData& firstItem) override;
  std::string LightThreadExitLine() const override { return "KB灯光线程设定退出"; }
  // The keyboard's lists in the lighting-name files (0 is the mouse's).
  int LightTable() const override { return 1; }
  std::string SyncThreadExitLine(NotificationInterface) const override { return "MS 设备同步线程设定退出"; }

 private:
  // Reads the on-board profile number and its block, translates it and
  // stores it in the profile. The first failing result stops it.
  int ReadState();
  void FetchProfile() override;
  // Starts an effect: its state is reset and seeded; effect 20 shows the
  // profile's custom colours (fromLoad) or reads them from the keyboard.
  void StartEffect(bool fromLoad);
  // The key table the device gets for a key list: from `base`, each sent
  // position's assignment at its device key, macro references renumbered
  // in `order`.
  std::vector<uint8_t> DownloadTable(const std::vector<uint8_t>& base, const std::vector<profiles::KeyListEntry>& keys,
                                     std::vector<int>& order) const;
  int SendKeyTable(const std::vector<uint8_t>& table, bool functionLayer);
  // The custom colour page of the current group, from colours by key position.
  int WriteCustomColours(const std::vector<profiles::CustomColor>& colours);
  // The layer whose changed keys the picture marks.
  KeyLayer ShownKeyLayer();
  std::vector<int> UsedMacros() const override;
  std::optional<std::filesystem::path> KeyMapFile() const;
  void KeepKeyMaps(const std::vector<uint8_t>& keyBytes);
  template <typename T>
  T* PageControl(const std::string& name);
  // One tick of the effects' clock: a frame when the effect's threshold is
  // reached (the user-made effect on every tick), then the per-LED effects.
  void RunTick(const profiles::LightInfoRecord& record);
  // Ticks from the last one run to the next that draws: 1 while something
  // draws on every tick, else until the effect's next frame.
  uint64_t TicksToNextChange(const profiles::LightInfoRecord& record) const;
  // While the effect streams: announces the frame when the records or the
  // stream's generation (a restart, after which it goes out whole) changed
  // since the last announcement.
  void AnnounceChangedFrame(bool streams);

  profiles::CKeyboardProfiledata profile_;
  KeyboardSettingsBlock settingsBlock_{};
  int onboardProfile_ = 0;
  std::vector<uint8_t> standardTable_;
  std::vector<uint8_t> keyByteTable_;
  std::vector<uint8_t> functionTable_;
  KeyboardKeyMaps keyMaps_;
  std::vector<profiles::KeyListEntry> keyList_;
  std::vector<profiles::KeyListEntry> functionKeyList_;
  profiles::KeyboardSystemStages systemStages_;
  Json::Value macroNames_;
  std::atomic<bool> profileSyncRequested_{false};
  std::atomic<int> onboardSelection_{0};
  std::atomic<int> secondSelection_{0};
  std::atomic<uint32_t> countedEvents_{0};
  // The device key -> key position map the synchronisation threads read.
  std::array<std::atomic<uint8_t>, 256> positionOfKey_{};
  // The screen statistics of the screen-colour effect (main thread writes,
  // light thread reads).
  static constexpr size_t kScreenStatistics = 6;
  std::array<std::atomic<int32_t>, kScreenStatistics> musicLevels_{};
  // The music's band levels, from the main thread to the light thread.
  MusicLevelHandover<kMusicBands> bandLevels_;
  // The profile's music settings, as the light thread draws them.
  mutable std::mutex musicMutex_;
  profiles::AudioLightInfoRecord musicSettings_;
  KeyboardLightingEngine engine_;

  // The light thread's frame clock.
  EffectClock clock_;
  // When the key buttons last showed the records, and for which panel (main thread).
  std::optional<uint64_t> lastButtonRefresh_;
  bool buttonsShowLighting_ = false;
  uint32_t tickCounter_ = 0;
  std::atomic<uint64_t> frames_{0};
  // What the light thread announced last; generation 0: nothing.
  std::array<uint32_t, kKeyboardKeyPositions> announcedRecords_{};
  uint64_t announcedGeneration_ = 0;
  int currentEffect_ = -1;
};

}  // namespace halvorn::devices
