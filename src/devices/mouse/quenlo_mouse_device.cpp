/*
 * Drives one mouse over CQuenloUSBDevice. Attach reads the device information and button table
 * through the channel, then loads the profile and reads the on-board settings block. RefreshPage
 * then shows that state. Page changes come back through CommitStages and SetReportRate. Those
 * calls save the profile and encode the settings block, and SettingsDownload writes it into the
 * on-board profile's memory. lastBlock_ and knownProfile_ remember what the mouse holds, so later
 * writes send only the differing bytes. The light thread calls LightThreadPass repeatedly to run
 * effect ticks. Notifications from the mouse update onboardProfile_ and deviceActiveStage_ and ask
 * for a reread.
 */
#include "devices/mouse/quenlo_mouse_device.h"

#include <algorithm>

#include "devices/base/device_messages.h"
#include "devices/controls/key_set_control.h"
#include "devices/controls/light_control.h"
#include "devices/base/macro_download.h"
#include "devices/mouse/performance_page.h"
#include "devices/mouse/performance_routes.h"
#include "devices/mouse/recoil_image.h"
#include "platform/debug_output.h"
#include "platform/tick_clock.h"
#include "profiles/macro_store.h"
#include "profiles/profile_list.h"
#include "ui/paint_manager.h"

namespace halvorn::devices {

using profiles::KeyListEntry;

namespace {

constexpr const char* kKeyPanelName = "mouse_device_key_light";
// This is the pass's sleep while no channel is open, so the thread polls for the link without
// spinning.
constexpr uint32_t kNoLinkSleepMs = 100;

bool IsMacroReference(uint8_t type) { return profiles::IsMacroAssignment(type); }

}  // namespace

CQuenloMouseDevice::CQuenloMouseDevice(std::shared_ptr<hid::HidBackend> backend)
    : CQuenloUSBDevice(backend), engine_(Lighting()) {
  AddKeyAndLightingRoutes();
  AddPageRoutes(*this, PerformanceRoutes());
}

CQuenloMouseDevice::~CQuenloMouseDevice() { ShutDownPage(); }

void CQuenloMouseDevice::Initialize() {
  // If the page cannot be built, the kind buttons stay unset and BindButtonKinds never runs.
  if (!InitKeyAndLightingPage(kKeyPanelName, KeySetDeviceKind::kMouse, LightDeviceKind::kMouse)) return;
  // The picture's "key_" + n buttons are the button kinds; they move to
  // their kinds' key positions once the mouse says where those are.
  for (size_t k = 0; k < kMouseButtonKinds; ++k) kindButtons_[k] = KeyButton(static_cast<int>(k));
  BindButtonKinds();
}

void CQuenloMouseDevice::BindButtonKinds() {
  // Every key slot is cleared first, so a kind whose position moved leaves no button bound at its
  // old slot.
  for (int j = 0; j < GetKeyCount(); ++j) SetKeyButton(j, nullptr);
  for (size_t k = 0; k < kMouseButtonKinds; ++k) {
    if (!kindButtons_[k]) continue;
    const int position = buttonPositions_[k];
    // A kind the mouse does not have keeps its button unbound (and hidden).
    kindButtons_[k]->SetVisible(position != kNoButtonPosition);
    if (position != kNoButtonPosition) SetKeyButton(position, kindButtons_[k]);
  }
}

// --- profile ------------------------------------------------------------------

void CQuenloMouseDevice::FetchProfile() {
  // These are in-memory copies of the profile's records. Later reads and downloads use these
  // copies, not the profile.
  keyList_ = profile_.GetKeyList();
  CQuenloUSBDevice::SetLightRecord(profile_.GetLightInfo());
  stages_ = profile_.GetDpiStages();
  activeStage_ = profile_.GetActiveDpiStage();
  systemStages_ = profile_.GetMouseSystemStages();
  corrections_ = profile_.GetCorrectInfo();
}

bool CQuenloMouseDevice::LoadProfile() {
  if (!CQuenloUSBDevice::LoadProfile()) return false;
  // Button kinds whose positions the table did not give are found by the
  // profile's defaults.
  buttonPositions_ =
      FindButtonPositions(keyList_, buttonTable_, std::max<size_t>(Information().KeyPositions(), keyList_.size()));
  BindButtonKinds();
  MarkChangedKeys(KeyLayer::kStandard);
  return true;
}

void CQuenloMouseDevice::SetLightRecord(const profiles::LightInfoRecord& record) {
  CQuenloUSBDevice::SetLightRecord(record);
  profile_.SetLightInfo(record);
}

void CQuenloMouseDevice::MusicData(std::span<const int32_t> levels) { bandLevels_.Put(levels); }

bool CQuenloMouseDevice::UsesMacro(size_t index) const { return profiles::RefersToMacro(keyList_, index); }

// A key pointing at macro index code1 falls back to its defaults when that macro no longer exists.
// For example, with 3 macros left, code1 = 3 resets. The profile is saved only if some key was
// reset.
void CQuenloMouseDevice::MacrosChanged() {
  const size_t macros = MacroList().size();
  bool reset = false;
  for (KeyListEntry& key : keyList_) {
    if (IsMacroReference(key.type) && key.code1 >= macros) {
      key.type = key.defaultType;
      key.code1 = key.defaultCode1;
      key.code2 = key.defaultCode2;
      reset = true;
    }
  }
  if (!reset) return;
  profile_.SetKeyList(keyList_);
  profile_.Save();
  MarkChangedKeys(KeyLayer::kStandard);
}

// --- lighting ------------------------------------------------------------------

void CQuenloMouseDevice::LoadLightSettings() {
  const profiles::LightInfoRecord record = profile_.GetLightInfo();
  CQuenloUSBDevice::SetLightRecord(record);
  const profiles::AudioLightInfoRecord audio = profile_.GetAudioLightInfo();
  SetMusicLightSettings(audio.audioMode, 0, 0);
  // The engine restarts only when the mode changes, so reloading the same mode leaves its
  // animation running.
  if (record.selectItem != currentMode_) {
    currentMode_ = record.selectItem;
    engine_.Start(record);
  }
  Lighting().LoadPerLedEffects(profile_.GetLightList());
  profile_.LoadLightConfig(profile_.GetLightConfigPath());
  Lighting().LoadUserEffect(profile_.LoadCustomEffect());
}

// Returns how many milliseconds the light thread should sleep before its next pass.
uint32_t CQuenloMouseDevice::LightThreadPass() {
  CommandChannel& channel = Channel();
  if (!channel.IsOpen()) return kNoLinkSleepMs;
  // Synchronised lighting draws instead; the clock starts again after it.
  if (channel.LightPaused()) {
    clock_.Restart();
    return EffectClock::kMsPerTick;
  }
  const uint64_t now = TickCount();
  // Advance gives the number of ticks due since the last pass. All of them run, so a late pass
  // catches up instead of slowing the effect.
  const uint64_t due = clock_.Advance(now);
  const profiles::LightInfoRecord record = ThreadLightRecord();
  for (uint64_t i = 0; i < due; ++i) RunTick(record);
  // The streaming mode returns a fixed pass length and skips the frame wait.
  const bool streams = record.selectItem == kStreamingLightMode;
  if (streams) return kLightPassMs;
  // Asleep until the tick of the next frame, but no longer than the
  // buttons' painting allows.
  uint64_t ticksToFrame = 1;
  if (MouseLightingEngine::HasFrame(record.selectItem) && Lighting().PerLedEffectsIdle()) {
    // The threshold is raised to at least 1, so threshold - 1 cannot wrap.
    const uint32_t threshold =
        std::max<uint32_t>(MouseLightingEngine::FrameThreshold(record.selectItem, record.speed), 1);
    // This is the number of ticks left until the next frame. For example, with threshold 5 and
    // tickCounter_ 2 it is 3. A counter at or past 4 gives 1.
    ticksToFrame = threshold - std::min(tickCounter_, threshold - 1);
  }
  return clock_.SleepUntil(now, ticksToFrame, IsWindowHidden() ? EffectClock::kHiddenPassMs : EffectClock::kShownPassMs);
}

void CQuenloMouseDevice::RunTick(const profiles::LightInfoRecord& record) {
  if (MouseLightingEngine::HasFrame(record.selectItem)) {
    // A frame is drawn once tickCounter_ reaches the mode's threshold, and the counter then
    // restarts at 0. Modes without frames run the user effect every tick. Per-LED effects are
    // applied on every tick either way.
    if (++tickCounter_ >= MouseLightingEngine::FrameThreshold(record.selectItem, record.speed)) {
      tickCounter_ = 0;
      ++frames_;
      engine_.Frame(record);
    }
  } else {
    Lighting().RunUserEffect(record);
  }
  Lighting().ApplyPerLedEffects();
}

// --- reading the mouse ------------------------------------------------------------

int CQuenloMouseDevice::Attach() {
  // With no open channel, the device information and button table are not read. The profile, names
  // and last block are still loaded and shown.
  CommandChannel& channel = Channel();
  if (channel.IsOpen()) {
    const int result = RunInTransfer(channel, [&] {
      DeviceInformation information;
      const int read = ReadDeviceInformation(channel, information);
      if (read != kResultSuccess) return read;
      SetInformation(information);
      // The table holds 3 bytes per key position. For example, 10 positions gives 30 bytes. A
      // length the channel refuses ends Attach with kResultTooManyKeys.
      const size_t tableLength = 3u * information.KeyPositions();
      if (!channel.SetTableLength(static_cast<uint16_t>(tableLength))) return static_cast<int>(kResultTooManyKeys);
      // The read fills a buffer of the largest table size, which is then cut to this mouse's
      // length.
      std::vector<uint8_t> table(kMaxTableLength, 0);
      const int tableRead = ReadKeyTable(channel, table.data());
      if (tableRead != kResultSuccess) return tableRead;
      table.resize(tableLength);
      buttonTable_ = std::move(table);
      return static_cast<int>(kResultSuccess);
    });
    if (result != kResultSuccess) return result;
  }
  LoadProfile();
  LoadNameLists();
  // A failed ReadState is returned, but the light settings, page and thread are still set up from
  // what is known.
  int result = ReadState();
  LoadLightSettings();
  RefreshPage();
  if (!LightThreadRunning()) StartLightThread();
  PostToWindow(kUwmNoDeviceRefresh, Information().LinkState(), 0);
  return result;
}

// Byte 0 of settings memory names the on-board profile in use. That profile's block is read at
// current * kMouseSettingsStride, so profile 2 starts two strides in.
int CQuenloMouseDevice::ReadState() {
  CommandChannel& channel = Channel();
  channel.SetLightPaused(false);
  // With the channel closed, the last block read stands in. Without one there is nothing to
  // decode, and kResultNoReply is returned.
  MouseSettingsBlock block = lastBlock_;
  if (channel.IsOpen()) {
    uint8_t current = 0;
    int result = ReadSettingsMemory(channel, &current, 1, 0);
    if (result != kResultSuccess) return result;
    // A byte that names no on-board profile would point past the blocks.
    if (current >= kMouseOnboardProfiles) {
      DebugPrintf("mouse's current on-board profile %u is out of range: profile 0 used", unsigned{current});
      current = 0;
    }
    result = ReadSettingsMemory(channel, block.data(), kMouseSettingsLength,
                                static_cast<uint16_t>(current * kMouseSettingsStride));
    if (result != kResultSuccess) return result;
    // The profile number, clamped if needed, is written into the block, so a later diff against
    // lastBlock_ compares like with like.
    block[mouse_block::kCurrentProfile] = current;
    lastBlock_ = block;
    blockRead_ = true;
    // A fresh read means the mouse holds exactly lastBlock_ for this profile. Both the write
    // target and the diff base follow it.
    knownProfile_ = current;
    onboardProfile_ = current;
  } else if (!blockRead_) {
    return kResultNoReply;
  }
  profiles::LightInfoRecord light = GetLightRecord();
  DecodeMouseLight(block, LightNames().effectValues, light);
  SetLightRecord(light);
  activeStage_ = DecodeActiveStage(block);
  // The decoded stage becomes both the page's active stage and the mouse's, and it is saved in the
  // profile.
  deviceActiveStage_ = activeStage_;
  profile_.SetActiveDpiStage(activeStage_);
  profile_.Save();
  return kResultSuccess;
}

int CQuenloMouseDevice::Reread() {
  const int result = ReadState();
  LoadLightSettings();
  RefreshPage();
  return result;
}

// --- downloads ----------------------------------------------------------------

void CQuenloMouseDevice::SetScreenSize(uint16_t width, uint16_t height) { screenSize_ = {width, height}; }

MouseBlockContent CQuenloMouseDevice::BlockContent() const {
  // This collects everything the settings block encodes, taken from the cached profile records.
  return {GetLightRecord(), stages_, activeStage_, systemStages_.reportStage, corrections_};
}

int CQuenloMouseDevice::SettingsDownload(int) {
  // The page's changes go to the on-board profile the mouse uses, so that
  // what it shows and what it changes are one profile, and the mouse stays
  // on that profile.
  const int onboard = onboardProfile_.load();
  MouseBlockArguments arguments;
  arguments.byte0 = static_cast<uint8_t>(onboard);
  // A screen size given through SetScreenSize wins. Otherwise the last block's two little-endian
  // bytes are kept. For example, bytes 0x80 and 0x07 give 1920.
  if (screenSize_) {
    arguments.screenWidth = screenSize_->first;
    arguments.screenHeight = screenSize_->second;
  } else {
    arguments.screenWidth =
        static_cast<uint16_t>(lastBlock_[mouse_block::kScreenWidth] | lastBlock_[mouse_block::kScreenWidth + 1] << 8);
    arguments.screenHeight =
        static_cast<uint16_t>(lastBlock_[mouse_block::kScreenHeight] | lastBlock_[mouse_block::kScreenHeight + 1] << 8);
  }
  const MouseSettingsBlock block = EncodeMouseSettings(BlockContent(), LightNames().effectValues, arguments);
  CommandChannel& channel = Channel();
  // The block is encoded before the open check, but nothing is sent or kept while the link is
  // down.
  if (!channel.IsOpen()) return kResultNoReply;
  const uint16_t base = static_cast<uint16_t>(onboard * kMouseSettingsStride);
  // While the mouse holds the block last read or written, only the bytes
  // that differ go, and a change that fits one report (a stage, the active
  // stage, the report rate) is one exchange.
  if (knownProfile_ == onboard) {
    // first is the first differing byte and last is one past the last differing byte. For example,
    // differences at offsets 10 and 13 give offset 10 and length 4. With no difference, nothing is
    // sent.
    const auto first = std::mismatch(block.begin(), block.end(), lastBlock_.begin()).first;
    if (first == block.end()) return kResultSuccess;
    const auto last = std::mismatch(block.rbegin(), block.rend(), lastBlock_.rbegin()).first.base();
    const auto offset = static_cast<uint16_t>(first - block.begin());
    const auto length = static_cast<uint32_t>(last - first);
    // A run longer than one chunk falls through to a whole-block write inside a transfer.
    if (length <= channel.ChunkSize()) {
      const int result = WriteSettingsMemory(channel, &*first, length, static_cast<uint16_t>(base + offset));
      KeepWritten(result, onboard, block);
      return result;
    }
  }
  const int result =
      RunInTransfer(channel, [&] { return WriteSettingsMemory(channel, block.data(), kMouseSettingsLength, base); });
  KeepWritten(result, onboard, block);
  return result;
}

void CQuenloMouseDevice::KeepWritten(int result, int onboard, const MouseSettingsBlock& block) {
  // After a failure nobody knows what the mouse holds: the next write is whole.
  knownProfile_.reset();
  if (result != kResultSuccess) return;
  lastBlock_ = block;
  knownProfile_ = onboard;
}

std::vector<int> CQuenloMouseDevice::UsedMacros() const {
  const auto folder = DataFolderPath();
  if (!folder) return {};
  return CollectUsedMacros(keyList_, *folder);
}

// Each key's three bytes go at 3 * position in a copy of the table. A position whose bytes fall
// past the end is skipped; for example, position 10 in a 30-byte table. The copy is kept only
// after a successful write, so buttonTable_ stays what the mouse last took.
int CQuenloMouseDevice::ButtonDownload(const std::vector<KeyListEntry>& keys) {
  CommandChannel& channel = Channel();
  if (!channel.IsOpen() || buttonTable_.empty()) return kResultNoReply;
  const auto folder = DataFolderPath();
  // Without a data folder, the macro count is 0.
  const size_t macros = folder ? profiles::LoadMacroList(*folder).size() : 0;
  std::vector<int> order = UsedMacros();
  std::vector<uint8_t> table = buttonTable_;
  for (const KeyListEntry& key : keys) {
    if (3u * key.position + 2 >= table.size()) continue;
    const KeyAssignment sent = DeviceAssignment(key, macros, order);
    table[3u * key.position] = sent.type;
    table[3u * key.position + 1] = sent.code1;
    table[3u * key.position + 2] = sent.code2;
  }
  const int result = RunInTransfer(channel, [&] { return halvorn::WriteKeyTable(channel, table.data(), 0); });
  if (result == kResultSuccess) buttonTable_ = table;
  return result;
}

int CQuenloMouseDevice::ButtonDownloadCurrent() { return ButtonDownload(keyList_); }

// Nothing is sent without a data folder, a channel and a non-empty image. A problem text
// containing "bytes" maps to kResultImageTooLarge; every other problem maps to kResultNoReply.
int CQuenloMouseDevice::RecoilDownload(std::string* problem) {
  const auto folder = DataFolderPath();
  if (!folder) return kResultNoReply;
  CommandChannel& channel = Channel();
  if (!channel.IsOpen()) return kResultNoReply;
  const RecoilImage image = ReadRecoilImage(*folder, kRecoilMemoryBytes);
  if (image.bytes.empty()) {
    if (problem) *problem = image.problem;
    DebugPrintf("mouse: recoil patterns not sent: %s", image.problem.c_str());
    return image.problem.find("bytes") != std::string::npos ? kResultImageTooLarge : kResultNoReply;
  }
  return RunInTransfer(channel, [&] {
    return WriteRecoilImage(channel, image.bytes.data(), static_cast<uint32_t>(image.bytes.size()));
  });
}

// --- key assignment ---------------------------------------------------------------

const std::vector<KeyListEntry>& CQuenloMouseDevice::KeyLayerList(KeyLayer layer) const {
  // Only the standard layer comes from this mouse's key list; other layers are left to the base
  // class.
  return layer == KeyLayer::kStandard ? keyList_ : CQuenloUSBDevice::KeyLayerList(layer);
}

bool CQuenloMouseDevice::IsAssignableKey(KeyLayer layer, int position) const {
  // Only standard-layer positions present in the key list can be assigned.
  if (layer != KeyLayer::kStandard) return false;
  return std::any_of(keyList_.begin(), keyList_.end(),
                     [position](const KeyListEntry& key) { return key.position == position; });
}

KeySaveOutcome CQuenloMouseDevice::StoreKeyAssignments(KeyLayer layer, std::span<const KeyAssignmentChange> changes) {
  // Keys are assigned once before the macro download. If that download returns a value above 0,
  // they are assigned again with the flag set. The profile is saved, and the buttons are
  // downloaded afterwards.
  AssignKeys(layer, keyList_, changes, false);
  KeySaveOutcome outcome;
  outcome.macros = MacroDownload();
  if (outcome.macros > 0) AssignKeys(layer, keyList_, changes, true);
  profile_.SetKeyList(keyList_);
  outcome.profileSaved = profile_.Save();
  outcome.keys = ButtonDownloadCurrent();
  MarkChangedKeys(KeyLayer::kStandard);
  return outcome;
}

void CQuenloMouseDevice::MarkChangedKeys(KeyLayer) {
  MarkKeysOf(keyList_);
}

void CQuenloMouseDevice::SelectKey(int position) {
  CQuenloUSBDevice::SelectKey(position);
  HighlightKey(position);
}

// --- notifications --------------------------------------------------------------

void CQuenloMouseDevice::OnNotification(NotificationInterface which, const hid::HidData& firstItem) {
  // Sync requests only ask for a reread. A click reaches the engine only from the cable interface.
  // Other codes are used only while the channel is open and only when their high byte is a profile
  // or stage event.
  const uint32_t code = NotificationCode(firstItem);
  DebugOutput("接收到自动添加设备的同步信息要求  TEST");
  if (code == kSyncRequest || code == kProfileSyncRequest) {
    DebugOutput("接收到自动添加设备的同步信息要求");
    AskForReread();
    return;
  }
  if (code == kMouseClick) {
    if (which == NotificationInterface::Cable) engine_.Click(ThreadLightRecord());
    return;
  }
  if (!Channel().IsOpen()) return;
  const uint32_t kind = code & 0xFF00;
  if (kind != kMouseProfileEvent && kind != kMouseStageEvent) return;
  // The low nibble is the on-board profile. For a stage event, bits 4-7 are the stage, so 0x32
  // gives profile 2 and stage 3.
  const int profile = static_cast<int>(code & 0x0F);
  // A number the mouse does not have is not taken.
  if (profile < kMouseOnboardProfiles) onboardProfile_ = profile;
  if (kind == kMouseStageEvent) {
    // The nibble holds 0-15; the mouse has five stages.
    deviceActiveStage_ = std::min(static_cast<int>((code >> 4) & 0x0F), static_cast<int>(kMouseDpiStages) - 1);
  }
  // The page shows what the mouse now uses: its block is read again.
  AskForReread();
}

// --- the page ------------------------------------------------------------------

void CQuenloMouseDevice::ShowFunctionPanel(int type) {
  CQuenloUSBDevice::ShowFunctionPanel(type);
  if (dui::CControlUI* hint = dui::FindNamedControl(*this, "device_tishi_info")) hint->SetVisible(false);
  MarkChangedKeys(KeyLayer::kStandard);
}

// The light panel is filled only when the page has one. The performance page gets its ranges
// first, so the sliders can take the stage indices that Fill puts in.
void CQuenloMouseDevice::RefreshPage() {
  MarkChangedKeys(KeyLayer::kStandard);
  if (CLightControlUI* light = LightPanel()) {
    light->FillEffectList(profiles::EffectMenu(LightNames(), profile_.UserEffectNames()), kMaxMouseBrightness,
                          kMaxMouseSpeed);
    light->ShowLightRecord(GetLightRecord());
    light->ShowMusicSettings(profile_.GetAudioLightInfo());
  }
  PerformancePage& page = Performance();
  page.SetRanges(Scale());
  page.Fill(stages_, activeStage_, systemStages_.reportStage, Scale());
  // What the profile keeps is what the page shows, pointer settings too.
  page.ShowPointer(systemStages_);
}

// --- performance settings -----------------------------------------------------------

MouseSettingsOutcome CQuenloMouseDevice::CommitStages(std::vector<profiles::DpiStage> stages, int activeStage) {
  // Stages past the fifth are dropped, and an active stage outside 0-4 becomes 0. Both the
  // download result and the save flag are returned, even when the save fails.
  if (stages.size() > kMouseDpiStages) stages.resize(kMouseDpiStages);
  if (activeStage < 0 || activeStage >= static_cast<int>(kMouseDpiStages)) activeStage = 0;
  stages_ = std::move(stages);
  activeStage_ = activeStage;
  profile_.SetDpiStages(stages_);
  profile_.SetActiveDpiStage(activeStage_);
  const bool saved = profile_.Save();
  return {SettingsDownload(0), saved};
}

bool CQuenloMouseDevice::StoreSystemStages(const profiles::MouseSystemStages& stages) {
  systemStages_ = stages;
  profile_.SetMouseSystemStages(stages);
  return profile_.Save();
}

MouseSettingsOutcome CQuenloMouseDevice::SetReportRate(int index) {
  profiles::MouseSystemStages stages = systemStages_;
  // An index outside the options is stored as 0. The profile is saved first, and then the whole
  // settings block is encoded and downloaded.
  stages.reportStage = static_cast<uint16_t>(index >= 0 && index < kReportRateOptions ? index : 0);
  const bool saved = StoreSystemStages(stages);
  return {SettingsDownload(0), saved};
}

}  // namespace halvorn::devices
