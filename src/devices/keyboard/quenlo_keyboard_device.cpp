/*
 * Drives one keyboard model: attaching it, reading and writing its on-board settings block, key
 * tables and custom-colour page, and running its lighting. Attach reads the device information,
 * the standard key table and the key byte table in one transfer. It then learns or reloads the map
 * from page positions to device keys and LEDs in KeepKeyMaps, loads the profile and reads the
 * settings block through ReadState. The light thread calls LightThreadPass, which advances the
 * effect clock, runs the ticks that are due and announces streamed frames; PaintPreview turns LED
 * records into key-button colours and a stream frame through keyMaps_.led. Key downloads write the
 * profile's assignments into copies of the read tables at each position's device key.
 */
#include "devices/keyboard/quenlo_keyboard_device.h"

#include <algorithm>
#include <chrono>

#include "devices/base/device_messages.h"
#include "devices/controls/key_set_control.h"
#include "devices/controls/light_control.h"
#include "devices/keyboard/keyboard_system_options.h"
#include "devices/base/macro_download.h"
#include "devices/lighting/effect_clock.h"
#include "devices/lighting/led_record.h"
#include "platform/debug_output.h"
#include "platform/tick_clock.h"
#include "profiles/document_fields.h"
#include "profiles/json_file.h"
#include "profiles/macro_store.h"
#include "profiles/profile_list.h"
#include "ui/label.h"
#include "ui/option.h"
#include "ui/paint_manager.h"
#include "ui/slider.h"

namespace halvorn::devices {

using profiles::KeyListEntry;

namespace {

constexpr const char* kKeyPanelName = "keyboard_device_key_light";
constexpr const char* kKeyMapFile = "KeyMap.json";
// The light thread sleeps this long on each pass while the channel is closed.
constexpr uint32_t kNoLinkSleepMs = 100;
constexpr uint64_t kTicksPerSecond = EffectClock::kTicksPerSecond;
constexpr uint32_t kMsPerTick = EffectClock::kMsPerTick;
// How often the key buttons show the records at most: 16 pictures a second
// (the selector's preview timer comes every 62 ms).
constexpr uint64_t kButtonRefreshMs = 58;
// The function-layer key keeps its own entry in the function layer.
constexpr size_t kFunctionLayerKey = 110;

// The music effect and the synchronised one are streamed by the preview.
bool Streams(int effect) { return effect == 29 || effect == 30; }

}  // namespace

CQuenloKeyboardDevice::CQuenloKeyboardDevice(std::shared_ptr<hid::HidBackend> backend)
    : CQuenloUSBDevice(backend), engine_(Lighting()) {
  // Until Attach learns the key maps no device key has a position, so KeyEvent ignores every key
  // report.
  for (auto& position : positionOfKey_) position = kNoKeyIndex;
  // The page's routes, panel by panel.
  AddPageRoutes(*this, SystemPanelRoutes());
  AddKeyAndLightingRoutes();
}

// ShutDownPage runs in the destructor body, while every member still exists.
CQuenloKeyboardDevice::~CQuenloKeyboardDevice() { ShutDownPage(); }

void CQuenloKeyboardDevice::Initialize() {
  InitKeyAndLightingPage(kKeyPanelName, KeySetDeviceKind::kKeyboard, LightDeviceKind::kKeyboard);
}

template <typename T>
T* CQuenloKeyboardDevice::PageControl(const std::string& name) {
  // Finds the control by exact name and casts it. A control with that name but another type gives
  // null, and every caller checks for null.
  return dynamic_cast<T*>(FindControl([&](dui::CControlUI* control) { return control->GetName() == name; }));
}

// --- profile ------------------------------------------------------------------

void CQuenloKeyboardDevice::FetchProfile() {
  // The base class's SetLightRecord is called directly, so the record just read is not written
  // back to the profile as this class's override would do.
  keyList_ = profile_.GetKeyList();
  functionKeyList_ = profile_.GetFunctionKeyList();
  CQuenloUSBDevice::SetLightRecord(profile_.GetLightInfo());
  systemStages_ = profile_.GetSystemStages();
}

void CQuenloKeyboardDevice::SetLightRecord(const profiles::LightInfoRecord& record) {
  // Keeps the device's record and the profile's in step. The profile is not saved here, unlike in
  // SetSystemStages.
  CQuenloUSBDevice::SetLightRecord(record);
  profile_.SetLightInfo(record);
}

void CQuenloKeyboardDevice::SetSystemStages(const profiles::KeyboardSystemStages& stages) {
  systemStages_ = stages;
  profile_.SetSystemStages(stages);
  profile_.Save();
}

bool CQuenloKeyboardDevice::UsesMacro(size_t index) const {
  // A macro counts as used if either layer refers to it.
  return profiles::RefersToMacro(keyList_, index) || profiles::RefersToMacro(functionKeyList_, index);
}

void CQuenloKeyboardDevice::MacrosChanged() {
  // After the macro list shrinks, any key in either layer whose macro index is now past its end
  // returns to its default assignment; with 5 macros, code1 5 is reset. Both lists are then saved.
  const size_t macros = MacroList().size();
  for (auto* keys : {&keyList_, &functionKeyList_}) {
    for (KeyListEntry& key : *keys) {
      if (profiles::IsMacroAssignment(key.type) && key.code1 >= macros) {
        key.type = key.defaultType;
        key.code1 = key.defaultCode1;
        key.code2 = key.defaultCode2;
      }
    }
  }
  profile_.SetKeyList(keyList_);
  profile_.SetFunctionKeyList(functionKeyList_);
  profile_.Save();
}

// --- lighting ------------------------------------------------------------------

void CQuenloKeyboardDevice::LoadLightSettings() {
  const profiles::LightInfoRecord record = profile_.GetLightInfo();
  // previous is the effect before the record is replaced. StartEffect runs only when the effect
  // changes, or when it is the custom colours, which are pushed from the profile each time.
  const int previous = currentEffect_;
  CQuenloUSBDevice::SetLightRecord(record);
  const profiles::AudioLightInfoRecord audio = profile_.GetAudioLightInfo();
  SetMusicLightSettings(audio.audioMode, 0, 0);
  {
    // The light thread reads musicSettings_ through MusicSettings, so it is written under the
    // mutex.
    std::lock_guard lock(musicMutex_);
    musicSettings_ = audio;
  }
  if (record.selectItem != previous || record.selectItem == kCustomColourEffect) StartEffect(true);
  Lighting().LoadPerLedEffects(profile_.GetLightList());
  profile_.LoadLightConfig(profile_.GetLightConfigPath());
  Lighting().LoadUserEffect(profile_.LoadCustomEffect());
}

void CQuenloKeyboardDevice::StartEffect(bool fromLoad) {
  // fromLoad says where the state came from: true for the profile, whose colours are pushed to the
  // keyboard, and false for a read from the keyboard, whose colours are pulled from it.
  const profiles::LightInfoRecord record = GetLightRecord();
  currentEffect_ = record.selectItem;
  engine_.Start(record, fromLoad);
  if (record.selectItem != kCustomColourEffect) return;
  if (!fromLoad) {
    // A state read from the keyboard: the colours come from its page.
    ReadCustomColourPage();
    return;
  }
  // The profile's colours of the group, shown and sent to the keyboard.
  const std::vector<profiles::CustomColor> colours =
      profile_.GetCustomLightColors(record.customGroup, static_cast<int>(kKeyboardKeyPositions));
  for (size_t i = 0; i < colours.size(); ++i) {
    const uint32_t c = colours[i];
    // Profile colours are packed as 0x00BBGGRR: 0x00336699 gives red 0x99, green 0x66 and blue
    // 0x33, passed with 0xFF as the fourth byte.
    SetLedColour(static_cast<int>(i), LedRecord(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, 0xFF));
  }
  WriteCustomColourPage();
}

uint32_t CQuenloKeyboardDevice::LightThreadPass() {
  CommandChannel& channel = Channel();
  // With no link, the thread only polls every 100 ms and the stream announcement is reset.
  if (!channel.IsOpen()) {
    AnnounceChangedFrame(false);
    return kNoLinkSleepMs;
  }
  // Synchronised lighting draws instead; the clock starts again after it.
  if (channel.LightPaused()) {
    clock_.Restart();
    AnnounceChangedFrame(false);
    return kMsPerTick;
  }
  const uint64_t now = TickCount();
  // Advance gives the number of ticks due at now, and each one is run in turn before the frame is
  // announced.
  const uint64_t due = clock_.Advance(now);
  // One copy of the record serves the whole pass, so every tick sees the same effect and speed.
  const profiles::LightInfoRecord record = ThreadLightRecord();
  for (uint64_t i = 0; i < due; ++i) RunTick(record);
  AnnounceChangedFrame(Streams(record.selectItem));
  // Asleep until the tick that changes the records next begins; without a
  // stream, only the key buttons read them, so the thread need not wake
  // more often than they do.
  const uint32_t pass = Streams(record.selectItem) ? kLightPassMs
                        : IsWindowHidden()          ? EffectClock::kHiddenPassMs
                                                    : EffectClock::kShownPassMs;
  return clock_.SleepUntil(now, TicksToNextChange(record), pass);
}

// Counts the ticks left until RunTick next draws a frame. With a threshold of 4 and tickCounter_
// at 1, 3 ticks remain. The min keeps the result at 1 or more once the counter has reached
// threshold - 1.
uint64_t CQuenloKeyboardDevice::TicksToNextChange(const profiles::LightInfoRecord& record) const {
  const int effect = record.selectItem;
  // The user-made effect and the per-LED effects draw on every tick.
  if (!KeyboardLightingEngine::HasFrame(effect) || !Lighting().PerLedEffectsIdle()) return 1;
  // A threshold of 0 is treated as 1, so threshold - 1 below cannot wrap.
  const uint32_t threshold = std::max<uint32_t>(KeyboardLightingEngine::FrameThreshold(effect, record.speed), 1);
  return threshold - std::min(tickCounter_, threshold - 1);
}

void CQuenloKeyboardDevice::RunTick(const profiles::LightInfoRecord& record) {
  const int effect = record.selectItem;
  DeviceLighting& lighting = Lighting();
  if (KeyboardLightingEngine::HasFrame(effect)) {
    // tickCounter_ counts the ticks since the last frame. A frame is drawn when it reaches the
    // effect's threshold for the current speed, and the counter then restarts at 0.
    ++tickCounter_;
    if (tickCounter_ >= KeyboardLightingEngine::FrameThreshold(effect, record.speed)) {
      tickCounter_ = 0;
      ++frames_;
      std::array<int32_t, kScreenStatistics> statistics;
      // Each level is read on its own with a relaxed load: each value is atomic, but the set of
      // values is not.
      for (size_t i = 0; i < statistics.size(); ++i) statistics[i] = musicLevels_[i].load(std::memory_order_relaxed);
      if (effect == kMusicEffect) {
        engine_.MusicFrame(record, MusicSettings(), bandLevels_.Take());
      } else {
        engine_.Frame(record, statistics);
      }
    }
  } else {
    // No frame of its own: the user-made effect, on every tick.
    lighting.RunUserEffect(record);
  }
  // Per-LED effects are applied on every tick, after any frame and whether or not one was drawn.
  lighting.ApplyPerLedEffects();
}

void CQuenloKeyboardDevice::AnnounceChangedFrame(bool streams) {
  if (!streams) {
    announcedGeneration_ = 0;  // a stream that starts again is announced at once
    return;
  }
  // A stream frame is announced only when some LED record differs from the last pass or the colour
  // stream's generation has moved. The stored records are updated in the same loop, so the next
  // pass compares against this one.
  bool changed = false;
  for (size_t i = 0; i < announcedRecords_.size(); ++i) {
    const uint32_t record = GetLedColour(static_cast<int>(i));
    // Once changed is true the comparison is skipped, but every record is still stored.
    changed = changed || record != announcedRecords_[i];
    announcedRecords_[i] = record;
  }
  const uint64_t generation = Channel().ColourStream().Generation();
  if (!changed && generation == announcedGeneration_) return;
  announcedGeneration_ = generation;
  AnnounceStreamFrame();
}

bool CQuenloKeyboardDevice::PreviewStreams() const { return Streams(GetLightRecord().selectItem); }

// A streamed frame lasts threshold ticks, that is threshold x 1000 / kTicksPerSecond ms, rounded
// down by integer division. Without a stream, or while per-LED effects run, frames can change on
// every tick.
uint32_t CQuenloKeyboardDevice::StreamFramePeriodMs() const {
  const profiles::LightInfoRecord record = ThreadLightRecord();
  if (!Streams(record.selectItem) || !Lighting().PerLedEffectsIdle()) return kMsPerTick;
  const uint32_t threshold = std::max<uint32_t>(KeyboardLightingEngine::FrameThreshold(record.selectItem, record.speed), 1);
  return threshold * 1000 / kTicksPerSecond;
}

void CQuenloKeyboardDevice::PaintPreview() {
  if (!HasLightingControl()) return;
  const bool lightingPanel = FunctionPanelType() == kLightingFunctionPanelType;
  // Nobody sees the buttons while the window is in the tray, and about 20
  // pictures a second show a light moving smoothly enough on screen.
  // A change of panel shows at once.
  const uint64_t now = TickCount();
  // lastButtonRefresh_ is empty before the first refresh, so the first call always refreshes. A
  // call 40 ms after the last one skips the buttons, unless the lighting panel has been switched
  // to or away from.
  const bool due = !lastButtonRefresh_ || now - *lastButtonRefresh_ >= kButtonRefreshMs ||
                   lightingPanel != buttonsShowLighting_;
  const bool showButtons = !IsWindowHidden() && due;
  if (showButtons) {
    lastButtonRefresh_ = now;
    buttonsShowLighting_ = lightingPanel;
  }
  // The frame is built on every call, whether or not the buttons are refreshed, because the stream
  // needs it each time.
  std::array<uint8_t, kColourPageSize> frame{};
  for (size_t i = 0; i < kKeyboardKeyPositions; ++i) {
    const uint32_t record = GetLedColour(static_cast<int>(i));
    CDeviceKeyButtonUI* button = showButtons ? LedButton(static_cast<int>(i)) : nullptr;
    if (button) {
      // Hidden buttons, and every button while another panel is shown, get colour 0 and level 0.
      const bool shown = button->IsVisible() && lightingPanel;
      button->SetLight(shown ? ButtonColour(record) : 0, shown ? RecordLevel(record) : 0, true);
    }
    // Each LED takes three bytes (red, green, blue) starting at 3 x its LED index, so LED 10 fills
    // bytes 30 to 32.
    const uint8_t q = keyMaps_.led[i];
    // LED positions outside the frame are ignored.
    if (q == kNoKeyIndex || 3u * q + 2 >= frame.size()) continue;
    const uint8_t level = RecordLevel(record);
    frame[3u * q] = ScaleLevel(RecordRed(record), level);
    frame[3u * q + 1] = ScaleLevel(RecordGreen(record), level);
    frame[3u * q + 2] = ScaleLevel(RecordBlue(record), level);
  }
  // Three bytes per key the device reports, capped at kMaxLedPositions LEDs. Bytes of unmapped
  // LEDs stay 0.
  const uint32_t length = std::min<uint32_t>(3u * Information().KeyPositions(), 3u * kMaxLedPositions);
  StreamPreviewFrame(PreviewStreams(), std::span(frame.data(), length));
}

void CQuenloKeyboardDevice::MusicData(std::span<const int32_t> levels) {
  // Band levels are kept for the next music frame. In beat style they go to MusicBeat at once and
  // are taken back out, so no frame uses them.
  bandLevels_.Put(levels);
  // The ripples' style listens for beats; its frames use no levels.
  if (GetLightRecord().selectItem == kMusicEffect && MusicSettings().audioMode == kMusicBeatStyle) {
    engine_.MusicBeat(levels);
    bandLevels_.Take();
  }
}

bool CQuenloKeyboardDevice::SetMusicLightRecord(const profiles::AudioLightInfoRecord& record) {
  // The base class saves the record; the copy under the mutex is what the light thread reads.
  const bool saved = CQuenloUSBDevice::SetMusicLightRecord(record);
  std::lock_guard lock(musicMutex_);
  musicSettings_ = record;
  return saved;
}

profiles::AudioLightInfoRecord CQuenloKeyboardDevice::MusicSettings() const {
  std::lock_guard lock(musicMutex_);
  return musicSettings_;
}

void CQuenloKeyboardDevice::MusicLevels(std::span<const int32_t> levels) {
  // Levels past the array's size are dropped, and a shorter span leaves the remaining levels as
  // they were.
  const size_t count = std::min(levels.size(), musicLevels_.size());
  for (size_t i = 0; i < count; ++i) musicLevels_[i].store(levels[i], std::memory_order_relaxed);
}

int CQuenloKeyboardDevice::ReadCustomColourPage() {
  CommandChannel& channel = Channel();
  if (!channel.IsOpen()) return kResultNoReply;
  // Three bytes per reported key, capped at the page size.
  const uint32_t length = std::min<uint32_t>(3u * Information().KeyPositions(), kColourPageSize);
  std::array<uint8_t, kColourPageSize> page{};
  // Reads the page of the current custom group. Each position gets its LED's colour both in its
  // LED record and in the profile. Positions without an LED, or whose LED lies past what was read,
  // keep their record and get colour 0 in the profile.
  const int result = ReadColourPage(channel, page.data(), length, GetLightRecord().customGroup, kColourPageSize);
  if (result != kResultSuccess) return result;
  std::vector<profiles::CustomColor> colours(kKeyboardKeyPositions, 0);
  for (size_t j = 0; j < kKeyboardKeyPositions; ++j) {
    const uint8_t q = keyMaps_.led[j];
    // Only LEDs inside what was read.
    if (q == kNoKeyIndex || 3u * q + 2 >= length) continue;
    const uint8_t r = page[3u * q], g = page[3u * q + 1], b = page[3u * q + 2];
    SetLedColour(static_cast<int>(j), LedRecord(r, g, b, 0xFF));
    // Packed in the profile's 0x00BBGGRR order, the reverse of the unpacking in StartEffect.
    colours[j] = r | (g << 8) | (b << 16);
  }
  profile_.SetCustomLightColors(colours, GetLightRecord().customGroup);
  profile_.Save();
  return kResultSuccess;
}

// Changes the given positions in the current group's colours, saves the profile and writes the
// whole group to the keyboard. Positions outside the colour list are skipped.
int CQuenloKeyboardDevice::SetCustomColours(std::span<const int> positions, uint32_t record) {
  const int group = GetLightRecord().customGroup;
  std::vector<profiles::CustomColor> colours =
      profile_.GetCustomLightColors(group, static_cast<int>(kKeyboardKeyPositions));
  // The record's fourth byte is dropped; 0xFF is added back only in the LED record shown.
  const uint32_t colour = LedRecord(RecordRed(record), RecordGreen(record), RecordBlue(record), 0);
  // The LED records show the colours only while the effect is the custom
  // colours; under another effect they are that effect's frame.
  const bool shown = GetLightRecord().selectItem == kCustomColourEffect;
  for (int position : positions) {
    if (position < 0 || position >= static_cast<int>(colours.size())) continue;
    colours[static_cast<size_t>(position)] = colour;
    if (shown) SetLedColour(position, colour | 0xFF000000u);
  }
  profile_.SetCustomLightColors(colours, group);
  profile_.Save();
  return WriteCustomColours(colours);
}

int CQuenloKeyboardDevice::WriteCustomColourPage() {
  std::vector<profiles::CustomColor> colours(kKeyboardKeyPositions, 0);
  // Sends what the LED records show now, with their fourth byte masked off.
  for (size_t j = 0; j < kKeyboardKeyPositions; ++j) colours[j] = GetLedColour(static_cast<int>(j)) & 0x00FFFFFFu;
  return WriteCustomColours(colours);
}

int CQuenloKeyboardDevice::WriteCustomColours(const std::vector<profiles::CustomColor>& colours) {
  CommandChannel& channel = Channel();
  if (!channel.IsOpen()) return kResultNoReply;
  const uint32_t length = std::min<uint32_t>(3u * Information().KeyPositions(), kColourPageSize);
  std::array<uint8_t, kColourPageSize> page{};
  // The page starts as zeros, and only mapped LEDs inside the length get their three bytes; the
  // rest are sent as zeros.
  for (size_t j = 0; j < std::min(colours.size(), kKeyboardKeyPositions); ++j) {
    const uint8_t q = keyMaps_.led[j];
    if (q == kNoKeyIndex || 3u * q + 2 >= length) continue;
    page[3u * q] = RecordRed(colours[j]);
    page[3u * q + 1] = RecordGreen(colours[j]);
    page[3u * q + 2] = RecordBlue(colours[j]);
  }
  const int result =
      halvorn::WriteColourPage(channel, page.data(), length, GetLightRecord().customGroup, kColourPageSize);
  if (result != kResultSuccess) AbortableWait(kFailedFrameWaitMs);
  return result;
}

// --- reading the keyboard -------------------------------------------------------

std::optional<std::filesystem::path> CQuenloKeyboardDevice::KeyMapFile() const {
  // Without a data folder there is no key map file, so KeepKeyMaps neither reads nor writes one.
  const auto folder = DataFolderPath();
  if (!folder) return std::nullopt;
  return *folder / kKeyMapFile;
}

// "KeyMap.json": which device key each position has, learnt from a
// keyboard whose every key still carried its factory assignment, and the
// key byte table (each device key's LED) of that keyboard. The LEDs are the
// keyboard's wiring, which no key download changes, so they tell the same
// keyboard from another one however its keys are assigned. An older file is
// the bare array of device keys.
namespace {

constexpr const char* kStoredDeviceKeys = "DeviceKeys";
constexpr const char* kStoredKeyBytes = "KeyBytes";

struct LearntKeyMap {
  KeyboardKeyMaps maps;
  std::optional<std::vector<uint8_t>> keyBytes;  // none in an older file
};

std::optional<LearntKeyMap> ReadLearntKeyMap(const std::filesystem::path& file, size_t keys) {
  // Accepts both forms of the file: a bare array holds the device keys alone, while an object
  // holds them under DeviceKeys with KeyBytes beside them.
  const Json::Value stored = profiles::ReadJsonFile(file);
  LearntKeyMap learnt;
  const Json::Value& deviceKeys = stored.isArray() ? stored : profiles::MemberOf(stored, kStoredDeviceKeys);
  // Exactly 170 entries are needed. An entry that is not a whole number from 0 to keys - 1 stays
  // unmapped, and the map is rejected unless Complete holds.
  if (!deviceKeys.isArray() || deviceKeys.size() != kKeyboardKeyPositions) return std::nullopt;
  for (Json::ArrayIndex j = 0; j < deviceKeys.size(); ++j) {
    if (const auto k = profiles::WholeNumberOf(deviceKeys[j], 0, static_cast<int64_t>(keys) - 1)) {
      learnt.maps.deviceKey[j] = static_cast<uint8_t>(*k);
    }
  }
  if (!learnt.maps.Complete()) return std::nullopt;
  const Json::Value& keyBytes = profiles::MemberOf(stored, kStoredKeyBytes);
  // Without a KeyBytes array the map comes back with no wiring, the form KeepKeyMaps treats as an
  // older file.
  if (!keyBytes.isArray()) return learnt;
  std::vector<uint8_t> bytes;
  for (const Json::Value& byte : keyBytes) {
    const auto led = profiles::WholeNumberOf(byte, 0, 0xFF);
    if (!led) return learnt;  // a wiring that cannot be read tells nothing
    bytes.push_back(static_cast<uint8_t>(*led));
  }
  learnt.keyBytes = std::move(bytes);
  return learnt;
}

bool WriteLearntKeyMap(const std::filesystem::path& file, const LearntKeyMap& learnt) {
  // Always writes the object form. A map without wiring is written with an empty KeyBytes array,
  // which reads back as empty wiring rather than none.
  Json::Value stored(Json::objectValue);
  Json::Value& deviceKeys = stored[kStoredDeviceKeys] = Json::Value(Json::arrayValue);
  for (uint8_t k : learnt.maps.deviceKey) deviceKeys.append(k);
  Json::Value& keyBytes = stored[kStoredKeyBytes] = Json::Value(Json::arrayValue);
  for (uint8_t byte : learnt.keyBytes.value_or(std::vector<uint8_t>{})) keyBytes.append(byte);
  return profiles::WriteJsonFile(file, stored);
}

}  // namespace

void CQuenloKeyboardDevice::KeepKeyMaps(const std::vector<uint8_t>& keyBytes) {
  // The maps are chosen in this order: a stored map whose wiring equals this keyboard's key bytes;
  // else a map found from factory assignments, which is also stored; else any stored map; else the
  // incomplete found map. positionOfKey_, the reverse map KeyEvent uses, is then rebuilt from the
  // chosen maps.
  const size_t keys = Information().KeyPositions();
  // Only the first keys bytes form the wiring, so the zero padding of the full-length buffer plays
  // no part in the comparison.
  const std::vector<uint8_t> wiring(keyBytes.begin(), keyBytes.begin() + std::min(keys, keyBytes.size()));
  const std::optional<std::filesystem::path> file = KeyMapFile();
  std::optional<LearntKeyMap> learnt;
  if (file) learnt = ReadLearntKeyMap(*file, keys);
  // Built even when a stored map is used, because its Complete test decides the second case.
  const KeyboardKeyMaps found = BuildKeyMaps(standardTable_, keyBytes, keys);
  if (learnt && learnt->keyBytes == wiring) {
    // The keyboard the map was learnt on. Its table may hold any remap of
    // the user's, a swap of two keys included: the keys stay where they are.
    keyMaps_ = learnt->maps;
    FillKeyLeds(keyMaps_, keyBytes, keys);
  } else if (found.Complete()) {
    // Every key as it left the factory: learnt here, for this keyboard.
    keyMaps_ = found;
    if (file && !WriteLearntKeyMap(*file, {found, wiring})) DebugOutput("keyboard: the key map could not be kept");
  } else if (learnt) {
    // A map from before the wiring was kept, and keys carrying the user's
    // assignments now: they stay where they were.
    keyMaps_ = learnt->maps;
    FillKeyLeds(keyMaps_, keyBytes, keys);
  } else {
    keyMaps_ = found;
  }
  for (auto& position : positionOfKey_) position = kNoKeyIndex;
  for (size_t j = 0; j < kKeyboardKeyPositions; ++j) {
    const uint8_t k = keyMaps_.deviceKey[j];
    // When two positions map to the same device key, the lower position keeps it.
    if (k != kNoKeyIndex && positionOfKey_[k] == kNoKeyIndex) positionOfKey_[k] = static_cast<uint8_t>(j);
  }
}

int CQuenloKeyboardDevice::Attach() {
  // Every read from the channel runs inside one transfer, and any failure there returns before the
  // profile loads. With no open channel, the profile and page load anyway from what was kept
  // before.
  CommandChannel& channel = Channel();
  DeviceInformation information = Information();
  bool informationRead = false;
  if (channel.IsOpen()) {
    std::vector<uint8_t> keyBytes;
    const int result = RunInTransfer(channel, [&] {
      int step = ReadDeviceInformation(channel, information);
      if (step != kResultSuccess) return step;
      informationRead = true;
      SetInformation(information);
      const size_t tableLength = 3u * information.KeyPositions();
      // The channel is given three bytes per key as the table length. A length it refuses ends the
      // attach with kResultTooManyKeys.
      if (!channel.SetTableLength(static_cast<uint16_t>(std::min<size_t>(tableLength, 0xFFFF)))) {
        DebugPrintf("keyboard reports %u keys: more than a key table holds", information.KeyPositions());
        return static_cast<int>(kResultTooManyKeys);
      }
      // The buffers have full length for the reads, and the table is then cut to three bytes per
      // key.
      std::vector<uint8_t> table(kMaxTableLength, 0);
      keyBytes.assign(kMaxTableLength, 0);
      step = ReadKeyTable(channel, table.data());
      if (step != kResultSuccess) return step;
      table.resize(tableLength);
      standardTable_ = table;
      // The function table is seeded from the standard table only when its size differs, so a
      // table of the right size keeps its contents.
      if (functionTable_.size() != tableLength) functionTable_ = table;
      return ReadKeyByteTable(channel, keyBytes.data());
    });
    if (result != kResultSuccess) return result;
    // keyByteTable_ keeps the full-length buffer, padding included.
    keyByteTable_ = keyBytes;
    KeepKeyMaps(keyBytes);
  }
  LoadProfile();
  LoadNameLists();
  // ReadState's result becomes the return value, but a failure does not stop the light settings,
  // the page refresh or the light thread.
  int result = ReadState();
  LoadLightSettings();
  RefreshPage();
  if (!LightThreadRunning()) StartLightThread();
  // When the block read shows link state 0, byte 7 is set to 1 and written. The stored information
  // changes only if that write succeeds.
  if (informationRead && information.LinkState() == 0) {
    // Only a block that was read goes back.
    information.bytes[7] = 1;
    if (WriteDeviceInformation(channel, information) == kResultSuccess) SetInformation(information);
  }
  PostToWindow(kUwmNoDeviceRefresh, Information().LinkState(), 0);
  return result;
}

int CQuenloKeyboardDevice::ReadState() {
  CommandChannel& channel = Channel();
  // Streaming is unpaused before the channel check, so the pause is cleared even with no link.
  channel.SetLightPaused(false);
  if (!channel.IsOpen()) return kResultNoReply;
  uint8_t current = 0;
  // Byte 0 of settings memory names the current on-board profile. Its block lies at profile x 33;
  // profile 2 is at address 66.
  int result = ReadSettingsMemory(channel, &current, 1, 0);
  if (result != kResultSuccess) return result;
  // A byte that names no on-board profile would point past the blocks: the
  // keyboard is taken to be on profile 0, whose block then keeps byte 0 as 0
  // so that the next settings download puts the byte right.
  const bool currentValid = current < kKeyboardOnboardProfiles;
  if (!currentValid) {
    DebugPrintf("keyboard's current on-board profile %u is out of range: profile 0 used", unsigned{current});
    current = 0;
  }
  onboardProfile_ = current;
  KeyboardSettingsBlock block{};
  result = ReadSettingsMemory(channel, block.data(), kKeyboardSettingsLength,
                              static_cast<uint16_t>(current * kKeyboardSettingsLength));
  if (result != kResultSuccess) return result;
  if (!currentValid) block[0] = 0;
  // The next EncodeKeyboardSettings copies settingsBlock_, so the bytes the program does not own
  // go back as read.
  settingsBlock_ = block;
  profiles::LightInfoRecord light = GetLightRecord();
  const int previous = light.selectItem;
  // Decoding starts from the present light record, so an effect code the menu lacks keeps the
  // current effect.
  DecodeKeyboardSettings(block, LightNames().effectValues, light, systemStages_);
  CQuenloUSBDevice::SetLightRecord(light);
  // With false, StartEffect reads the custom colours from the keyboard rather than the profile.
  if (light.selectItem != previous || light.selectItem == kCustomColourEffect) StartEffect(false);
  profile_.SetLightInfo(light);
  profile_.SetSystemStages(systemStages_);
  profile_.Save();
  return kResultSuccess;
}

int CQuenloKeyboardDevice::Reread() {
  // exchange clears the request as it reads it, so one profile sync request reloads the profile
  // only once.
  if (profileSyncRequested_.exchange(false)) LoadProfile();
  const int result = ReadState();
  LoadLightSettings();
  RefreshPage();
  return result;
}

// --- downloads ----------------------------------------------------------------

int CQuenloKeyboardDevice::SettingsDownload(int profileNumber, uint8_t byte0) {
  CommandChannel& channel = Channel();
  const KeyboardSettingsBlock block =
      EncodeKeyboardSettings(settingsBlock_, GetLightRecord(), systemStages_, LightNames().effectValues, byte0);
  if (!channel.IsOpen()) return kResultNoReply;
  const int result = RunInTransfer(channel, [&] {
    // profileNumber picks the block written: profile 1 covers addresses 33 to 65.
    return WriteSettingsMemory(channel, block.data(), kKeyboardSettingsLength,
                               static_cast<uint16_t>(profileNumber * kKeyboardSettingsLength));
  });
  // Only a successful write replaces settingsBlock_, so after a failure the next encode starts
  // from the last block the keyboard accepted.
  if (result == kResultSuccess) settingsBlock_ = block;
  return result;
}

std::vector<uint8_t> CQuenloKeyboardDevice::DownloadTable(const std::vector<uint8_t>& base,
                                                          const std::vector<KeyListEntry>& keys,
                                                          std::vector<int>& order) const {
  // Each key at a sent position (below 126) overwrites its device key's three bytes. Keys without
  // a device key, or whose bytes lie past the table, leave base as it is. order goes by reference
  // to DeviceAssignment.
  std::vector<uint8_t> table = base;
  const auto folder = DataFolderPath();
  // The macro count comes from the stored macro list, and is 0 without a data folder.
  const size_t macros = folder ? profiles::LoadMacroList(*folder).size() : 0;
  for (const KeyListEntry& key : keys) {
    if (key.position >= kKeyboardSentPositions) continue;
    const uint8_t d = keyMaps_.deviceKey[key.position];
    // Device key 20 takes bytes 60, 61 and 62.
    if (d == kNoKeyIndex || 3u * d + 2 >= table.size()) continue;
    const KeyAssignment sent = DeviceAssignment(key, macros, order);
    table[3u * d] = sent.type;
    table[3u * d + 1] = sent.code1;
    table[3u * d + 2] = sent.code2;
  }
  return table;
}

int CQuenloKeyboardDevice::SendKeyTable(const std::vector<uint8_t>& table, bool functionLayer) {
  CommandChannel& channel = Channel();
  if (!channel.IsOpen()) return kResultNoReply;
  return RunInTransfer(channel, [&] {
    return functionLayer ? WriteFunctionLayerKeyTable(channel, table.data(), 0)
                         : halvorn::WriteKeyTable(channel, table.data(), 0);
  });
}

std::vector<int> CQuenloKeyboardDevice::UsedMacros() const {
  const auto folder = DataFolderPath();
  if (!folder) return {};
  return CollectUsedMacros(keyList_, functionKeyList_, *folder);
}

int CQuenloKeyboardDevice::ButtonDownload(const std::vector<KeyListEntry>& keys) {
  CommandChannel& channel = Channel();
  // With an open channel the device information is read again first, and a failed read stops the
  // download.
  if (channel.IsOpen()) {
    DeviceInformation information;
    const int result = ReadDeviceInformation(channel, information);
    if (result != kResultSuccess) return result;
    SetInformation(information);
  }
  // No key table has been read yet, so there is no table to base the download on.
  if (standardTable_.empty()) return kResultNoReply;
  // One macro order for both layers, so that every reference is in the image.
  std::vector<int> order = UsedMacros();
  return SendKeyTable(DownloadTable(standardTable_, keys, order), false);
}

int CQuenloKeyboardDevice::ButtonDownloadCurrent() { return ButtonDownload(keyList_); }

int CQuenloKeyboardDevice::FunctionLayerDownload(const std::vector<KeyListEntry>& keys) {
  if (functionTable_.empty()) return kResultNoReply;
  std::vector<int> order = UsedMacros();
  std::vector<KeyListEntry> sent;
  for (const KeyListEntry& key : keys) {
    // The Fn key is left out, so its entry in the function layer stays as in the table read.
    if (key.position != kFunctionLayerKey) sent.push_back(key);
  }
  return SendKeyTable(DownloadTable(functionTable_, sent, order), true);
}

// --- key assignment ---------------------------------------------------------------

const std::vector<KeyListEntry>& CQuenloKeyboardDevice::KeyLayerList(KeyLayer layer) const {
  return layer == KeyLayer::kFunction ? functionKeyList_ : keyList_;
}

bool CQuenloKeyboardDevice::IsAssignableKey(KeyLayer layer, int position) const {
  // Assignable only below the sent positions, never the Fn key in the function layer, and only if
  // the layer's list has an entry for the position.
  if (position < 0 || position >= static_cast<int>(kKeyboardSentPositions)) return false;
  if (layer == KeyLayer::kFunction && position == static_cast<int>(kFunctionLayerKey)) return false;
  const auto& keys = KeyLayerList(layer);
  return std::any_of(keys.begin(), keys.end(),
                     [position](const KeyListEntry& key) { return key.position == position; });
}

KeySaveOutcome CQuenloKeyboardDevice::StoreKeyAssignments(KeyLayer layer,
                                                          std::span<const KeyAssignmentChange> changes) {
  std::vector<KeyListEntry>& keys = layer == KeyLayer::kFunction ? functionKeyList_ : keyList_;
  // The keys are changed before MacroDownload, so the download covers the macros they now use.
  AssignKeys(layer, keys, changes, false);
  KeySaveOutcome outcome;
  outcome.macros = MacroDownload();
  // The macros the keys use do not fit: the keys just changed keep their
  // default rather than point at a macro the keyboard does not have.
  if (outcome.macros > 0) AssignKeys(layer, keys, changes, true);
  // Both lists are saved, whichever layer changed.
  profile_.SetKeyList(keyList_);
  profile_.SetFunctionKeyList(functionKeyList_);
  outcome.profileSaved = profile_.Save();
  outcome.keys = ButtonDownloadCurrent();
  // The function layer is sent only after the standard layer succeeds, so outcome.keys holds the
  // first failure.
  if (outcome.keys == kResultSuccess) outcome.keys = FunctionLayerDownloadCurrent();
  MarkChangedKeys(layer);
  return outcome;
}

int CQuenloKeyboardDevice::FunctionLayerDownloadCurrent() { return FunctionLayerDownload(functionKeyList_); }

// --- notifications --------------------------------------------------------------

void CQuenloKeyboardDevice::OnNotification(NotificationInterface, const hid::HidData& firstItem) {
  const uint32_t code = NotificationCode(firstItem);
  DebugOutput("接收到自动添加设备的同步信息要求  TEST");
  // Both requests re-read the device; a profile sync also makes that re-read reload the profile,
  // through Reread.
  if (code == kSyncRequest || code == kProfileSyncRequest) {
    DebugOutput("接收到自动添加设备的同步信息要求");
    if (code == kProfileSyncRequest) profileSyncRequested_ = true;
    AskForReread();
  } else if (code >= kKeyPressBase && code < kKeyPressBase + 0x100) {
    KeyEvent(static_cast<int>(code - kKeyPressBase), KeyEventKind::kPress);
  } else if (code >= kKeyReleaseBase && code < kKeyReleaseBase + 0x100) {
    KeyEvent(static_cast<int>(code - kKeyReleaseBase), KeyEventKind::kRelease);
  } else if (code == kCountedEvent) {
    // Only counted here.
    ++countedEvents_;
  } else if ((code & 0xFF00) == 0x1000 || (code & 0xFF00) == 0x1100) {
    onboardSelection_ = static_cast<int>(code & 0x0F);
    if ((code & 0xFF00) == 0x1100) secondSelection_ = static_cast<int>((code >> 4) & 0x0F);
    // The keyboard's own keys switched its on-board profile: what the page
    // shows and where its changes go must be that profile's block, so it is
    // read again (the re-read refreshes the page).
    AskForReread();
  }
}

void CQuenloKeyboardDevice::KeyEvent(int deviceKey, KeyEventKind kind) {
  // Turns the device key into its page position through positionOfKey_. Keys outside the array or
  // without a position are ignored.
  if (deviceKey < 0 || deviceKey >= static_cast<int>(positionOfKey_.size())) return;
  const uint8_t position = positionOfKey_[static_cast<size_t>(deviceKey)];
  if (position == kNoKeyIndex || position >= kKeyboardKeyPositions) return;
  engine_.KeyEvent(position,
                   kind == KeyEventKind::kPress ? KeyboardLightingEngine::kKeyPress : KeyboardLightingEngine::kKeyRelease,
                   ThreadLightRecord());
}

// --- the page ------------------------------------------------------------------

void CQuenloKeyboardDevice::ShowFunctionPanel(int type) {
  CQuenloUSBDevice::ShowFunctionPanel(type);
  // The keys tab marks the keys of the layer it edits, and the Fn key while
  // that is the function layer; elsewhere the standard layer's.
  MarkChangedKeys(ShownKeyLayer());
}

KeyLayer CQuenloKeyboardDevice::ShownKeyLayer() {
  const CKeySetControlUI* keys = KeySetPanel();
  // The standard layer, unless the key panel exists and is the panel shown.
  return keys && FunctionPanelType() == kKeyFunctionPanelType ? keys->Layer() : KeyLayer::kStandard;
}

void CQuenloKeyboardDevice::SelectKey(int position) {
  CQuenloUSBDevice::SelectKey(position);
  HighlightKey(position);
  MarkChangedKeys(ShownKeyLayer());
}

void CQuenloKeyboardDevice::MarkChangedKeys(KeyLayer layer) {
  if (CDeviceKeyButtonUI* fnKey = KeyButton(static_cast<int>(kFunctionLayerKey))) {
    // The Fn key is marked only while the key panel is shown editing the function layer.
    fnKey->SetKeySetMark(layer == KeyLayer::kFunction && FunctionPanelType() == kKeyFunctionPanelType);
  }
  // Keys that carry another assignment than their own are marked.
  MarkKeysOf(KeyLayerList(layer));
}

void CQuenloKeyboardDevice::SelectFunctionLayerKey(int position) {
  CQuenloUSBDevice::SelectFunctionLayerKey(position);
  SelectKey(position);
}

void CQuenloKeyboardDevice::ApplySystemStages(const profiles::KeyboardSystemStages& stages) {
  // Saves the settings to the profile, then writes the current on-board profile's block, with byte
  // 0 kept as last read.
  SetSystemStages(stages);
  SelectRepeatDelayOption(systemStages_.repeatDelay);  // its label says the delay
  const int result = SettingsDownload(onboardProfile_, settingsBlock_[0]);
  // A failed write is only logged; the profile keeps the new settings.
  if (result != kResultSuccess) DebugPrintf("keyboard: system settings not written: %s", CommandResultName(result));
}

void CQuenloKeyboardDevice::RefreshPage() {
  // Puts systemStages_ into the System panel's controls, then fills the light panel's effect list,
  // record and music settings.
  SelectPollingRateOption(systemStages_.pollingRate);
  SetFlagOption("winlockflag_option", systemStages_.winFlag != 0);
  SetFlagOption("wflag_option", systemStages_.wFlag != 0);
  SetFlagOption("6flag_option", systemStages_.key6Flag != 0);
  SetRepeatRate(systemStages_.repeat);
  SelectRepeatDelayOption(systemStages_.repeatDelay);
  MarkChangedKeys(ShownKeyLayer());
  if (CLightControlUI* light = LightPanel()) {
    light->FillEffectList(profiles::EffectMenu(LightNames(), profile_.UserEffectNames()), kMaxKeyboardBrightness,
                          kMaxKeyboardSpeed);
    light->ShowLightRecord(GetLightRecord());
    light->ShowMusicSettings(profile_.GetAudioLightInfo());
  }
  // The macro panel shows its values as they arrive.
}

void CQuenloKeyboardDevice::SelectPollingRateOption(int n) {
  // A rate outside the options selects option 0.
  if (n < 0 || n >= kPollingRateOptions) n = 0;
  if (auto* option = PageControl<dui::COptionUI>("polling_rate_option_" + std::to_string(n))) {
    option->Selected(true, false);
  }
}

int CQuenloKeyboardDevice::SelectedPollingRateOption() {
  for (int n = 0; n < kPollingRateOptions; ++n) {
    auto* option = PageControl<dui::COptionUI>("polling_rate_option_" + std::to_string(n));
    if (option && option->IsSelected()) return n;
  }
  // 0 when no option is selected or none is found.
  return 0;
}

bool CQuenloKeyboardDevice::GetFlagOption(const char* name) {
  auto* option = PageControl<dui::COptionUI>(name);
  return option && option->IsSelected();
}

void CQuenloKeyboardDevice::SetFlagOption(const char* name, bool on) {
  if (auto* option = PageControl<dui::COptionUI>(name)) option->Selected(on, false);
}

int CQuenloKeyboardDevice::GetRepeatRate() {
  auto* slider = PageControl<dui::CSliderUI>("repeat_rate_slider");
  return slider ? slider->GetValue() : 0;
}

void CQuenloKeyboardDevice::SetRepeatRate(int value) {
  if (auto* slider = PageControl<dui::CSliderUI>("repeat_rate_slider")) slider->SetValue(value);
}

std::string CQuenloKeyboardDevice::RepeatDelayText(int n) {
  if (n < 0 || n >= kRepeatDelayChoices) n = 0;
  // The localised text through the page's hidden label.
  std::string text = "Repeat_Delay_Time";
  if (auto* label = PageControl<dui::CLabelUI>("text_test")) {
    label->SetTextId("Repeat_Delay_Time");
    text = label->GetText();
  }
  // Delays run 250 ms apart starting at 250: choice 2 shows 750ms.
  return text + std::to_string(n * 250 + 250) + "ms";
}

void CQuenloKeyboardDevice::SelectRepeatDelayOption(int n) {
  if (n < 0 || n >= kRepeatDelayChoices) n = 0;
  // The option names match the prefix kSystemControls routes for the repeat delay.
  if (auto* option = PageControl<dui::COptionUI>("repeat_delay_check_" + std::to_string(n))) {
    option->Selected(true, false);
  }
  if (auto* label = PageControl<dui::CLabelUI>("repeat_delay_time_label1")) label->SetText(RepeatDelayText(n));
}

void CQuenloKeyboardDevice::ClearRepeatInput() {
  if (auto* input = PageControl<dui::CControlUI>("repeat_input_richedit")) input->SetText("");
}

}  // namespace halvorn::devices
