// The keyboard's device object against the simulated keyboard, by cable
// and through its receiver: attach and the key maps, the settings block,
// the key-table downloads with their macro numbering, failures midway, and
// what the keyboard reports on its notification interface.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "devices/base/device_messages.h"
#include "devices/base/device_option.h"
#include "devices/keyboard/quenlo_keyboard_device.h"
#include "devices/lighting/led_record.h"
#include "platform/message_queue.h"
#include "platform/tick_clock.h"
#include "profiles/json_file.h"
#include "profiles/macro_store.h"
#include "profiles/product.h"
#include "sim/peripheral_device.h"
#include "sim/simulation.h"
#include "support/sim_interfaces.h"
#include "support/temp_dir.h"
#include "support/wait_for_queue.h"

namespace halvorn::devices {
namespace {

using namespace std::chrono_literals;
using profiles::KeyListEntry;

constexpr sim::DeviceId kKeyboardId = 1;
constexpr uint16_t kPositionA = 64;  // "A"
constexpr uint16_t kPositionS = 65;  // "S"

using test::WaitFor;

struct Posted {
  MessageId message;
  WParam wParam;
  LParam lParam;
};

// A keyboard plugged in by cable and by receiver; the device object talks to
// it by one of them. Its data folder is a temporary XDG_DATA_HOME.
class Keyboard : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", home_.Path().c_str(), 1);
    std::string error;
    bus_ = sim::InstallSimulation("keyboard,keyboard-receiver", &error);
    ASSERT_NE(bus_, nullptr) << error;
    hid::SetActiveHidBackend(nullptr);
    window_ = MessageQueue::Main().CreateWindow([this](MessageId message, WParam wParam, LParam lParam) {
      std::lock_guard lock(mutex_);
      posted_.push_back({message, wParam, lParam});
      return LParam{0};
    });
    device_ = MakeDevice();
  }
  void TearDown() override {
    device_.reset();
    MessageQueue::Main().DestroyWindow(window_);
    unsetenv("XDG_DATA_HOME");
  }

  bool ByReceiver() const { return GetParam(); }
  std::unique_ptr<CQuenloKeyboardDevice> MakeDevice() {
    auto device = std::make_unique<CQuenloKeyboardDevice>(bus_);
    device->SetFolderName("keyboard");
    device->SetMainWindow(window_);
    device->SetModelIndex(1);
    device->SetKeyCount(static_cast<int>(kKeyboardKeyPositions));
    device->SetLedCount(static_cast<int>(kKeyboardKeyPositions));
    EXPECT_TRUE(OpenCommandPort(*device));
    return device;
  }
  // The keyboard's command channel open on the path the test runs on.
  bool OpenCommandPort(CQuenloKeyboardDevice& device) {
    CommandChannel& channel = device.Channel();
    hid::HidDevice& port = ByReceiver() ? channel.ReceiverInterface() : channel.CableInterface();
    if (!port.Open(
            test::SimInterfacePath(bus_, kCommandInterface, ByReceiver() ? kKeyboardByReceiver : kKeyboardByCable),
            true, true, true, false)) {
      return false;
    }
    channel.SetTransportMode(ByReceiver() ? kTransportReceiver : kTransportCable);
    channel.SetOpen(true);
    return true;
  }
  sim::Firmware& Firmware() const { return sim::FindPeripheral(*bus_, kKeyboardId)->Device(); }
  std::vector<uint8_t> Settings(int profile) const {
    const auto settings = Firmware().Memory().settings;
    return {settings.begin() + profile * 33, settings.begin() + profile * 33 + 33};
  }
  std::vector<Posted> PostedMessages() {
    std::lock_guard lock(mutex_);
    return posted_;
  }
  std::filesystem::path DeviceFolder() const { return home_.Path() / profiles::kProductTitle / "keyboard"; }
  // "macro.config" with `count` macros.
  void WriteMacroList(int count) {
    Json::Value index;
    for (int i = 0; i < count; ++i) {
      index["MacroInfo"][Json::ArrayIndex(i)]["MacroName"] = "macro " + std::to_string(i);
      index["MacroInfo"][Json::ArrayIndex(i)]["Guid"] = "m" + std::to_string(i);
    }
    ASSERT_TRUE(profiles::WriteJsonFile(DeviceFolder() / profiles::kMacroIndexFile, index));
  }
  static KeyListEntry Key(uint16_t position, KeyAssignment now) {
    const KeyAssignment factory = kKeyLayoutTable[position];
    return {position, now.type, now.code1, now.code2, position, factory.type, factory.code1, factory.code2};
  }
  std::array<uint8_t, 3> DeviceEntry(uint16_t position) {
    const uint8_t d = device_->KeyMaps().deviceKey[position];
    const auto table = Firmware().Memory().keyTable;
    return {table[3u * d], table[3u * d + 1], table[3u * d + 2]};
  }

  test::TempDir home_;
  std::shared_ptr<sim::SimulatedHidBus> bus_;
  WindowHandle window_ = 0;
  std::mutex mutex_;
  std::vector<Posted> posted_;
  std::unique_ptr<CQuenloKeyboardDevice> device_;
};

TEST_P(Keyboard, AttachMapsEveryKeyAndTellsTheWindowTheLink) {
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  const KeyboardKeyMaps& maps = device_->KeyMaps();
  EXPECT_TRUE(maps.Complete());
  struct Case {
    uint16_t position;
    uint8_t key, led;
  };
  // The keyboard numbers only keys with an LED: the holes shift later LEDs.
  for (const Case& c :
       {Case{0, 0, 0}, Case{17, 17, 17}, Case{21, 21, 18}, Case{kPositionA, 64, 61}, Case{105, 105, 101},
        Case{125, 125, 121}, Case{18, 18, kNoKeyIndex}, Case{104, 18, kNoKeyIndex}, Case{150, 18, kNoKeyIndex}}) {
    EXPECT_EQ(maps.deviceKey[c.position], c.key) << c.position;
    EXPECT_EQ(maps.led[c.position], c.led) << c.position;
  }
  // The first attach marks the link as known and tells the window.
  EXPECT_EQ(Firmware().Memory().information[7], 1);
  ASSERT_TRUE(WaitFor([&] { return !PostedMessages().empty(); }));
  EXPECT_EQ(PostedMessages().back().message, kUwmNoDeviceRefresh);
  EXPECT_EQ(PostedMessages().back().wParam, 1u);
  // The profile the page works on exists now, started from the defaults.
  EXPECT_TRUE(std::filesystem::exists(DeviceFolder() / "ProfileList.ini"));
  EXPECT_FALSE(device_->CurrentKeyList().empty());
  EXPECT_TRUE(device_->LightThreadRunning());
}

TEST_P(Keyboard, SettingsBlockGoesToTheCurrentOnboardProfileAndReadsBack) {
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  const std::vector<int32_t>& modes = device_->LightNames().effectValues;
  ASSERT_GT(modes.size(), 30u);
  profiles::LightInfoRecord light = device_->GetLightRecord();
  light.selectItem = 5;
  light.speed = 4;
  light.light = 3;
  light.red = 0x12;
  device_->SetLightRecord(light);
  ASSERT_EQ(device_->SettingsDownload(0), kResultSuccess);
  std::vector<uint8_t> block = Settings(0);
  EXPECT_EQ(block[1], modes[5]);
  EXPECT_EQ(block[2], 3);
  EXPECT_EQ(block[3], 0);  // speed 4, counted the other way
  EXPECT_EQ(block[6], 0x12);

  // Effects the program streams are 0xFE on the keyboard; reading 0xFE
  // keeps the effect the program has.
  light.selectItem = 29;
  device_->SetLightRecord(light);
  ASSERT_EQ(device_->SettingsDownload(0), kResultSuccess);
  EXPECT_EQ(Settings(0)[1], kHostDrawnEffectCode);
  ASSERT_EQ(device_->Reread(), kResultSuccess);
  EXPECT_EQ(device_->GetLightRecord().selectItem, 29);

  // The keyboard's own speed 4 reads as 0; a brightness past the scale is clamped.
  KeyboardSettingsBlock raw{};
  std::copy(block.begin(), block.end(), raw.begin());
  raw[3] = 4;
  raw[2] = 9;
  profiles::LightInfoRecord read;
  profiles::KeyboardSystemStages system;
  DecodeKeyboardSettings(raw, modes, read, system);
  EXPECT_EQ(read.speed, 0);
  EXPECT_EQ(read.light, kMaxKeyboardBrightness);
}

TEST_P(Keyboard, PageChangesGoToTheOnboardProfileTheSettingsCameFrom) {
  ASSERT_TRUE(Firmware().SwitchOnboardProfile(2));
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  EXPECT_EQ(device_->OnboardProfile(), 2);
  const std::vector<uint8_t> profile0 = Settings(0);
  profiles::LightInfoRecord light = device_->GetLightRecord();
  light.light = 1;
  device_->SetLightRecord(light);
  ASSERT_EQ(device_->SettingsDownload(0), kResultSuccess);  // what the page asks for
  EXPECT_EQ(Settings(2)[2], 1);
  EXPECT_EQ(Settings(0), profile0);  // the current profile stays 2
}

TEST_P(Keyboard, StreamedEffectsSendTheRecordsInTheKeyboardsLedOrder) {
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  profiles::LightInfoRecord light = device_->GetLightRecord();
  light.selectItem = 29;
  device_->SetLightRecord(light);
  device_->StopThreads();                                        // the records stay as set
  device_->SetLedColour(21, LedRecord(0xFF, 0x80, 0x00, 0xFF));  // "`", LED 18
  const uint32_t frames = Firmware().Counters().frames;
  device_->PaintPreview();
  ASSERT_EQ(Firmware().Counters().frames, frames + 1);
  const std::vector<uint8_t> frame = Firmware().LastFrame();
  ASSERT_EQ(frame.size(), 3u * 126);
  EXPECT_EQ(frame[3 * 18], 0xFE);
  EXPECT_EQ(frame[3 * 18 + 1], 0x7F);
  EXPECT_EQ(frame[3 * 21], 0);  // LED 21 belongs to another key
}

TEST_P(Keyboard, TheStreamSendsAFrameOnlyWhenTheKeyboardDoesNotShowItYet) {
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  device_->StopThreads();  // the records stay as set
  auto setEffect = [&](uint8_t effect) {
    profiles::LightInfoRecord light = device_->GetLightRecord();
    light.selectItem = effect;
    device_->SetLightRecord(light);
  };
  CommandChannel& channel = device_->Channel();
  struct Case {
    const char* what;
    std::function<void()> happen;
  };
  const Case cases[] = {
      {"a key's colour changed", [&] { device_->SetLedColour(21, LedRecord(0x10, 0x20, 0x30, 0xFF)); }},
      {"replugged",
       [&] {
         channel.SetOpen(false);
         device_->PaintPreview();  // nothing to send to
         channel.SetOpen(true);
       }},
      {"woken up", [&] { ASSERT_EQ(ResumeLighting(channel), kResultSuccess); }},
      {"lighting taken back",
       [&] {
         device_->SetLightingControl(false);
         device_->PaintPreview();
         device_->SetLightingControl(true);
       }},
      {"stream restarted",
       [&] {
         setEffect(6);  // the keyboard draws it itself
         device_->PaintPreview();
         setEffect(29);
       }},
  };
  setEffect(29);
  device_->SetLedColour(21, LedRecord(0xFF, 0x80, 0x00, 0xFF));
  device_->PaintPreview();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The keyboard shows the frame: it is not sent again.
    const uint32_t frames = Firmware().Counters().frames;
    device_->PaintPreview();
    ASSERT_EQ(Firmware().Counters().frames, frames);
    c.happen();
    device_->PaintPreview();
    EXPECT_EQ(Firmware().Counters().frames, frames + 1);
    EXPECT_TRUE(Firmware().Counters().hostLighting);
    EXPECT_EQ(Firmware().LastFrame()[3 * 18], ScaleLevel(RecordRed(device_->GetLedColour(21)), 0xFF));
  }
}

TEST_P(Keyboard, CustomColoursGoToTheirPageInLedOrderAndComeBack) {
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  device_->StopThreads();
  std::vector<profiles::CustomColor> colours(kKeyboardKeyPositions, 0);
  colours[21] = 0x3322EE;  // red EE, green 22, blue 33
  device_->Profile().SetCustomLightColors(colours, 1);
  profiles::LightInfoRecord light = device_->GetLightRecord();
  light.selectItem = 20;
  light.customGroup = 1;
  device_->SetLightRecord(light);
  device_->LoadLightSettings();
  const auto pages = Firmware().Memory().colourPages;
  EXPECT_EQ(pages[512 + 3 * 18], 0xEE);
  EXPECT_EQ(pages[512 + 3 * 18 + 1], 0x22);
  EXPECT_EQ(pages[512 + 3 * 18 + 2], 0x33);
  EXPECT_EQ(pages[512 + 3 * 21], 0);  // LED 21 is another key's

  // Read back from a page the keyboard never had written: erased, white.
  light.customGroup = 2;
  device_->SetLightRecord(light);
  ASSERT_EQ(device_->ReadCustomColourPage(), kResultSuccess);
  EXPECT_EQ(device_->GetLedColour(21), LedRecord(0xFF, 0xFF, 0xFF, 0xFF));
  EXPECT_EQ(device_->Profile().GetCustomLightColors(2, 22)[21], 0xFFFFFFu);
}

TEST_P(Keyboard, BadKeyboardLeavesTheProfileAsItWas) {
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  ASSERT_TRUE(device_->SaveProfile());
  const auto profileFile = device_->Profile().GetProfilePath();
  const std::string before = profiles::StyledJsonText(profiles::ReadJsonFile(profileFile));
  const KeyboardKeyMaps maps = device_->KeyMaps();

  // 255 keys: more than a key table holds.
  DeviceInformation information = device_->Information();
  information.bytes[5] = 255;
  ASSERT_EQ(WriteDeviceInformation(device_->Channel(), information), kResultSuccess);
  EXPECT_EQ(device_->Attach(), kResultTooManyKeys);
  EXPECT_EQ(device_->KeyMaps(), maps);
  EXPECT_FALSE(Firmware().Counters().transferOpen);

  // A keyboard that fails midway through its key table.
  information.bytes[5] = 126;
  ASSERT_EQ(WriteDeviceInformation(device_->Channel(), information), kResultSuccess);
  sim::FirmwareFaults faults;
  faults.failReport = 4;  // the key table's second chunk
  Firmware().SetFaults(faults);
  EXPECT_NE(device_->Attach(), kResultSuccess);
  EXPECT_EQ(device_->KeyMaps(), maps);
  EXPECT_FALSE(Firmware().Counters().transferOpen);
  EXPECT_EQ(profiles::StyledJsonText(profiles::ReadJsonFile(profileFile)), before);
}

TEST_P(Keyboard, ButtonDownloadNumbersMacrosByFirstUseAndSendsOnlyRealKeys) {
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  WriteMacroList(6);
  const KeyAssignment macro5{0x70, 5, 0}, macro2{0x70, 2, 0}, macro9{0x70, 9, 0}, keyB{0x20, 0, 0x05};
  std::vector<KeyListEntry> keys = {Key(kPositionA, macro5), Key(kPositionS, macro2), Key(66, macro9), Key(130, keyB)};
  ASSERT_EQ(device_->ButtonDownload(keys), kResultSuccess);
  EXPECT_EQ(DeviceEntry(kPositionA), (std::array<uint8_t, 3>{0x70, 0, 0}));
  EXPECT_EQ(DeviceEntry(kPositionS), (std::array<uint8_t, 3>{0x70, 1, 0}));
  // A macro the list does not have: the key's own assignment.
  const KeyAssignment d = kKeyLayoutTable[66];
  EXPECT_EQ(DeviceEntry(66), (std::array<uint8_t, 3>{d.type, d.code1, d.code2}));
  // Nothing reaches keys past the 126 sent positions (130 maps to a hole).
  EXPECT_EQ(Firmware().Memory().keyTable[3u * 18 + 2], 0);
  EXPECT_EQ(Firmware().Counters().transfersBegun, Firmware().Counters().transfersEnded);
}

TEST_P(Keyboard, RemappedKeysKeepTheirPlaceWhenTheKeyboardIsAttachedAgain) {
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  const KeyAssignment keyB{0x20, 0, 0x05};
  ASSERT_EQ(device_->ButtonDownload({Key(kPositionA, keyB)}), kResultSuccess);
  // "A" is gone from the keyboard; B is on it twice.
  const KeyboardKeyMaps before = device_->KeyMaps();
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  EXPECT_EQ(device_->KeyMaps(), before);
  // So does a device object of a later run, from what the first one learnt.
  device_ = MakeDevice();
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  EXPECT_EQ(device_->KeyMaps().deviceKey, before.deviceKey);
  EXPECT_EQ(device_->KeyMaps().deviceKey[kPositionA], 64);
}

TEST_P(Keyboard, SwappedAndCycledKeysKeepTheirOwnKeysLightsAndReactions) {
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  const KeyboardKeyMaps learnt = device_->KeyMaps();
  constexpr uint16_t kPositionD = 66;
  auto factory = [](uint16_t position) { return kKeyLayoutTable[position]; };
  // Each key gets the factory assignment of the key after it in the ring.
  const std::vector<std::vector<uint16_t>> rings = {{kPositionA, kPositionS}, {kPositionA, kPositionS, kPositionD}};
  for (const std::vector<uint16_t>& ring : rings) {
    SCOPED_TRACE(ring.size());
    std::vector<KeyListEntry> remap, restore;
    for (size_t i = 0; i < ring.size(); ++i) {
      remap.push_back(Key(ring[i], factory(ring[(i + 1) % ring.size()])));
      restore.push_back(Key(ring[i], factory(ring[i])));
    }
    ASSERT_EQ(device_->ButtonDownload(remap), kResultSuccess);
    // Attached again, and by the device object of a later run.
    ASSERT_EQ(device_->Attach(), kResultSuccess);
    EXPECT_EQ(device_->KeyMaps(), learnt);
    device_ = MakeDevice();
    ASSERT_EQ(device_->Attach(), kResultSuccess);
    EXPECT_EQ(device_->KeyMaps(), learnt);
    device_->StopThreads();

    // A press of A's key lights A; A's custom colour goes to A's LED; the
    // next download of A reaches A's key.
    profiles::LightInfoRecord light = device_->GetLightRecord();
    light.selectItem = 25;
    device_->SetLightRecord(light);
    device_->KeyEvent(learnt.deviceKey[kPositionA], KeyEventKind::kPress);
    EXPECT_TRUE(device_->Engine().Held(kPositionA));
    EXPECT_FALSE(device_->Engine().Held(kPositionS));
    device_->KeyEvent(learnt.deviceKey[kPositionA], KeyEventKind::kRelease);
    device_->SetLedColour(kPositionA, LedRecord(0x11, 0x22, 0x33, 0xFF));
    light.selectItem = 20;
    light.customGroup = 0;
    device_->SetLightRecord(light);
    ASSERT_EQ(device_->WriteCustomColourPage(), kResultSuccess);
    EXPECT_EQ(Firmware().Memory().colourPages[3u * learnt.led[kPositionA]], 0x11);
    const KeyAssignment keyB{0x20, 0, 0x05};
    ASSERT_EQ(device_->ButtonDownload({Key(kPositionA, keyB)}), kResultSuccess);
    const auto table = Firmware().Memory().keyTable;
    EXPECT_EQ(table[3u * learnt.deviceKey[kPositionA] + 2], 0x05);

    ASSERT_EQ(device_->ButtonDownload(restore), kResultSuccess);
  }
}

TEST_P(Keyboard, AKeyMapFileThatCannotBeTrustedIsLearntAgain) {
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  const KeyboardKeyMaps learnt = device_->KeyMaps();
  const std::filesystem::path file = DeviceFolder() / "KeyMap.json";
  auto keys = [](const char* value) {
    Json::Value array(Json::arrayValue);
    const Json::Value number = profiles::ParseJsonDocument(value).value;
    for (size_t j = 0; j < kKeyboardKeyPositions; ++j) array.append(number);
    return array;
  };
  // A map with A and S the other way round, learnt on other wiring.
  Json::Value wrongWiring;
  wrongWiring["DeviceKeys"] = profiles::ReadJsonFile(file)["DeviceKeys"];
  std::swap(wrongWiring["DeviceKeys"][kPositionA], wrongWiring["DeviceKeys"][kPositionS]);
  wrongWiring["KeyBytes"] = keys("7");
  // Every position on one key, numbers past every key, and the map of a
  // keyboard wired otherwise.
  for (const Json::Value& stored : {keys("3"), keys("1e19"), keys("-1"), keys("18446744073709551615"), wrongWiring}) {
    ASSERT_TRUE(profiles::WriteJsonFile(file, stored));
    ASSERT_EQ(device_->Attach(), kResultSuccess);
    EXPECT_EQ(device_->KeyMaps(), learnt) << profiles::StyledJsonText(stored).substr(0, 60);
  }
}

TEST_P(Keyboard, FailureMidwayIsReportedAndTheTransferStillEnds) {
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  const std::vector<uint8_t> before = Settings(0);
  sim::FirmwareFaults faults;
  faults.failReport = 2;  // the write after the transfer began
  Firmware().SetFaults(faults);
  profiles::LightInfoRecord light = device_->GetLightRecord();
  light.light = 1;
  device_->SetLightRecord(light);
  EXPECT_NE(device_->SettingsDownload(0), kResultSuccess);
  EXPECT_EQ(Settings(0), before);
  EXPECT_FALSE(Firmware().Counters().transferOpen);

  faults = {};
  faults.failReport = 4;  // the second chunk of the table: after the block read and the transfer's start
  Firmware().SetFaults(faults);
  EXPECT_NE(device_->ButtonDownload({Key(kPositionA, {0x20, 0, 0x05})}), kResultSuccess);
  EXPECT_FALSE(Firmware().Counters().transferOpen);
}

TEST_P(Keyboard, NotificationsAskForARereadAndFollowKeysAndProfiles) {
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  profiles::LightInfoRecord light = device_->GetLightRecord();
  light.selectItem = 25;  // the glow that spreads from held keys
  device_->SetLightRecord(light);
  const NotificationInterface which = ByReceiver() ? NotificationInterface::Receiver : NotificationInterface::Cable;
  device_->AttachSecondaryInterface(
      ByReceiver() ? kKeyboardByReceiver : kKeyboardByCable,
      test::SimInterfacePath(bus_, kNotificationInterface, ByReceiver() ? kKeyboardByReceiver : kKeyboardByCable));
  ASSERT_TRUE(device_->SyncThreadRunning(which));
  sim::Firmware& firmware = Firmware();
  if (ByReceiver()) bus_->Unplug(kKeyboardId);  // reports now come through the receiver
  ASSERT_TRUE(WaitFor([&] {
    return device_->NotificationChannel().CableInterface().IsReading() ||
           device_->NotificationChannel().ReceiverInterface().IsReading();
  }));

  ASSERT_TRUE(firmware.Notify(kSyncRequest));
  ASSERT_TRUE(WaitFor([&] {
    for (const Posted& p : PostedMessages()) {
      if (p.message == kUwmEntryTimer) return true;
    }
    return false;
  }));
  const Posted timer = [&] {
    for (const Posted& p : PostedMessages()) {
      if (p.message == kUwmEntryTimer) return p;
    }
    return Posted{};
  }();
  EXPECT_EQ(timer.wParam, 1u);
  EXPECT_EQ(timer.lParam, static_cast<LParam>((kEntryRereadTimer << 16) | kRereadDelayMs));

  ASSERT_TRUE(firmware.Notify(kKeyPressBase + kPositionA));
  EXPECT_TRUE(WaitFor([&] { return device_->Engine().Held(kPositionA); }));
  ASSERT_TRUE(firmware.Notify(kKeyReleaseBase + kPositionA));
  EXPECT_TRUE(WaitFor([&] { return !device_->Engine().Held(kPositionA); }));
  ASSERT_TRUE(firmware.Notify(0x1013));
  EXPECT_TRUE(WaitFor([&] { return device_->OnboardSelection() == 3; }));
  device_->DetachSecondaryInterface(ByReceiver() ? kKeyboardByReceiver : kKeyboardByCable);
  EXPECT_FALSE(device_->SyncThreadRunning(which));
}

// The light thread's passes, driven by hand on the manual clock.
class PassedKeyboard : public CQuenloKeyboardDevice {
 public:
  using CQuenloKeyboardDevice::CQuenloKeyboardDevice;
  uint32_t Pass() { return LightThreadPass(); }
};

// A keyboard with all its key positions, its channel open by cable.
std::unique_ptr<PassedKeyboard> OpenPassedKeyboard(const std::shared_ptr<sim::SimulatedHidBus>& bus) {
  auto device = std::make_unique<PassedKeyboard>(bus);
  device->SetFolderName("keyboard");
  device->SetLedCount(static_cast<int>(kKeyboardKeyPositions));
  CommandChannel& channel = device->Channel();
  EXPECT_TRUE(channel.CableInterface().Open(test::SimInterfacePath(bus, kCommandInterface, kKeyboardByCable), true,
                                            true, true, false));
  channel.SetOpen(true);
  return device;
}

TEST_P(Keyboard, EffectsRunAtTheSameSpeedHoweverOftenTheThreadWakes) {
  struct Run {
    uint64_t frames;
    uint32_t sleep;
  };
  auto run = [&](uint32_t wakeMs, bool hidden = false, uint8_t effect = 8) {
    ScopedManualClock clock(10000);
    auto device = OpenPassedKeyboard(bus_);
    profiles::LightInfoRecord light;
    light.selectItem = effect;  // 8: thresholds 4, 3, 3, 3, 2; 30 streams
    light.speed = 0;
    device->SetLightRecord(light);
    device->SetWindowHidden(hidden);
    Run result{0, 0};
    for (uint32_t t = 0; t <= 2000; t += wakeMs) {
      result.sleep = device->Pass();
      clock.Advance(wakeMs);
    }
    result.frames = device->FramesDrawn();
    return result;
  };
  const Run everyMs = run(1), every5Ms = run(5), every16Ms = run(16);
  // 2 s are 128 ticks of 1/64 s: a frame every 4 ticks.
  EXPECT_NEAR(static_cast<double>(everyMs.frames), 32, 1);
  EXPECT_NEAR(static_cast<double>(every5Ms.frames), static_cast<double>(everyMs.frames), 1);
  EXPECT_NEAR(static_cast<double>(every16Ms.frames), static_cast<double>(everyMs.frames), 1);
  // Streaming, between ticks the thread asks to sleep until the next one.
  const Run streaming = run(1, false, 30);
  EXPECT_GE(streaming.sleep, 1u);
  EXPECT_LE(streaming.sleep, 16u);

  // Without a stream only the key buttons read the records, 16 times a
  // second, or in the tray not at all: the thread sleeps about as long and
  // catches the same frames up; a stream wakes it for every frame.
  const Run shown = run(60), hidden = run(250, true);
  EXPECT_GE(shown.sleep, 60u);
  EXPECT_LE(shown.sleep, 63u);  // or until the next frame, 4 ticks apart
  EXPECT_EQ(hidden.sleep, 250u);
  EXPECT_NEAR(static_cast<double>(shown.frames), static_cast<double>(everyMs.frames), 1);
  EXPECT_NEAR(static_cast<double>(hidden.frames), static_cast<double>(everyMs.frames), 1);
  EXPECT_LE(run(5, true, 30).sleep, 16u) << "in the tray";
}

TEST_P(Keyboard, ALightThreadThatSleepsAsItAsksDrawsTheSameFrames) {
  struct Case {
    const char* what;
    uint8_t effect;
    bool hidden = false;
    bool perLedEffect = false;
  };
  const Case cases[] = {
      {"column wave, a frame every tick", 1},
      {"diagonal ripple, every 4 ticks", 8},
      {"in the tray", 8, true},
      {"music, streamed every 2 ticks", 29, true},
      {"screen colour, streamed", 30},
      {"the user-made effect", 19},
      {"streamed, with a per-LED effect on every tick", 29, false, true},
  };
  constexpr uint64_t kStartMs = 10000, kEndMs = 12000;
  using Records = std::vector<uint32_t>;
  struct Seen {
    std::vector<Records> pictures;  // each different picture, in order
    uint64_t frames = 0;
    int passes = 0;
  };
  // wakeMs 0: as long as the pass asks.
  auto run = [&](const Case& c, uint32_t wakeMs) {
    ScopedManualClock clock(kStartMs);
    auto device = OpenPassedKeyboard(bus_);
    profiles::LightInfoRecord light;
    light.selectItem = c.effect;
    light.light = 4;
    light.multiColor = 1;
    device->SetLightRecord(light);
    device->SetWindowHidden(c.hidden);
    if (c.perLedEffect) {
      profiles::LightListEntry breathing;
      breathing.present = 1;
      breathing.red = 0xFF;
      breathing.brightness = 4;
      device->Lighting().LoadPerLedEffects({breathing});
    }
    device->Lighting().LoadUserEffect({profiles::LedEffectStep{.regMode = 4, .brightness = 4, .time = 100000}});
    Seen seen;
    for (uint64_t now = kStartMs; now <= kEndMs; now = clock.NowMs()) {
      const uint32_t sleep = device->Pass();
      ++seen.passes;
      Records records;
      for (int i = 0; i < 126; ++i) records.push_back(device->GetLedColour(i));
      if (seen.pictures.empty() || seen.pictures.back() != records) seen.pictures.push_back(records);
      // The last pass runs at the end whatever the sleep; then the run stops.
      clock.Set(now < kEndMs ? std::min<uint64_t>(now + (wakeMs ? wakeMs : sleep), kEndMs) : kEndMs + 1);
    }
    seen.frames = device->FramesDrawn();
    return seen;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Seen everyMs = run(c, 1), asked = run(c, 0);
    EXPECT_EQ(asked.frames, everyMs.frames);
    ASSERT_FALSE(asked.pictures.empty());
    EXPECT_EQ(asked.pictures.back(), everyMs.pictures.back());
    if (c.effect == 29 || c.effect == 30) {
      // A stream sees every picture.
      EXPECT_EQ(asked.pictures, everyMs.pictures);
    } else {
      // The key buttons see some of them, in the same order.
      auto next = everyMs.pictures.begin();
      for (const Records& picture : asked.pictures) {
        next = std::find(next, everyMs.pictures.end(), picture);
        ASSERT_NE(next, everyMs.pictures.end());
      }
    }
    // It wakes no more often than the pictures change, or than the buttons look.
    if (c.effect == 29 && !c.perLedEffect) {
      EXPECT_LE(asked.passes, static_cast<int>(asked.frames) + 2);
    }
    if (c.perLedEffect) {
      EXPECT_GE(asked.passes, 128);
    }
  }
}

// The light thread announces a streamed frame that changed; the main window
// hands the announcement to the keyboard's selector entry, which streams the
// frame at once. Passes run by hand on the manual clock; the entry has no
// window of its own, so only announcements make it stream.
class AnnouncedStream {
 public:
  explicit AnnouncedStream(std::shared_ptr<sim::SimulatedHidBus> bus) : device(std::move(bus)) {
    window_ = MessageQueue::Main().CreateWindow([this](MessageId message, WParam wParam, LParam) {
      if (message == kUwmStreamFrame && wParam == 1) {
        ++heard;
        entry.StreamChangedFrame();
      }
      return LParam{0};
    });
    device.SetFolderName("keyboard");
    device.SetMainWindow(window_);
    device.SetModelIndex(1);
    device.SetLedCount(static_cast<int>(kKeyboardKeyPositions));
    entry.SetDevice(&device);
  }
  ~AnnouncedStream() {
    entry.SetDevice(nullptr);
    MessageQueue::Main().DestroyWindow(window_);
  }
  // One pass, then the main thread handles what it was told.
  uint32_t Pass() {
    const uint32_t sleep = device.Pass();
    MessageQueue::Main().ProcessPending();
    return sleep;
  }

  PassedKeyboard device;
  CDeviceOptionUI entry;
  int heard = 0;

 private:
  WindowHandle window_ = 0;
};

TEST_P(Keyboard, AChangingStreamSendsEveryChangedFrameInOrderAndAStillOneNothing) {
  struct Case {
    const char* what;
    uint8_t effect;
    bool perLedEffect;  // breathing on position 0: a new picture every tick
  };
  for (const Case& c :
       {Case{"music with a breathing key", 29, true}, Case{"screen colour, nothing on screen", 30, false}}) {
    SCOPED_TRACE(c.what);
    AnnouncedStream stream(bus_);
    PassedKeyboard& device = stream.device;
    ASSERT_TRUE(OpenCommandPort(device));
    CommandChannel& channel = device.Channel();
    ASSERT_EQ(device.Attach(), kResultSuccess);  // the key maps
    device.StopThreads();                        // passes by hand from here
    profiles::LightInfoRecord light = device.GetLightRecord();
    light.selectItem = c.effect;
    light.light = 4;
    device.SetLightRecord(light);
    if (c.perLedEffect) {
      profiles::LightListEntry breathing;
      breathing.present = 1;
      breathing.red = 0xFF;
      breathing.brightness = 4;
      device.Lighting().LoadPerLedEffects({breathing});
    }
    const uint8_t led0 = device.KeyMaps().led[0];
    ASSERT_NE(led0, kNoKeyIndex);

    ScopedManualClock clock(10000);
    stream.Pass();
    ASSERT_GE(stream.heard, 1) << "the stream's first frame";
    // The screen colour settles on what it has seen in its first frames.
    for (int settle = 0; settle < 500 && !c.perLedEffect; ++settle) {
      clock.Advance(1);
      stream.Pass();
    }
    uint32_t frames = Firmware().Counters().frames;
    const int heardAtStart = stream.heard;
    int pictures = 0;
    uint32_t last = device.GetLedColour(0);
    std::vector<uint32_t> shown, sent;
    // 2 s, waking as the pass asks (in 1 ms steps, as a message loop would).
    const uint64_t end = clock.NowMs() + 2000;
    for (uint64_t next = clock.NowMs(); clock.NowMs() < end; clock.Advance(1)) {
      if (clock.NowMs() < next) continue;
      next = clock.NowMs() + stream.Pass();
      const uint32_t record = device.GetLedColour(0);
      if (record != last) {
        ++pictures;
        shown.push_back(ScaleLevel(RecordRed(record), RecordLevel(record)));
        last = record;
      }
      if (Firmware().Counters().frames != frames) {
        frames = Firmware().Counters().frames;
        sent.push_back(Firmware().LastFrame()[3u * led0]);
      }
    }
    if (c.perLedEffect) {
      // Every picture reached the keyboard, in order, in the pass that drew it.
      EXPECT_GE(pictures, 100);
      EXPECT_EQ(sent, shown);
      // One announcement per picture (another LED may change alone now and then).
      EXPECT_GE(stream.heard - heardAtStart, pictures);
      EXPECT_LE(stream.heard - heardAtStart, pictures + 2);
    } else {
      // Nothing changes: nothing is announced, nothing sent.
      EXPECT_EQ(pictures, 0);
      EXPECT_TRUE(sent.empty());
      EXPECT_EQ(stream.heard, heardAtStart);
    }

    // After anything that restarts the stream, the frame goes out again
    // whole at the next pass, changed or not.
    struct Restart {
      const char* what;
      std::function<void()> happen;
    };
    const Restart restarts[] = {
        {"replugged",
         [&] {
           channel.SetOpen(false);
           stream.Pass();
           channel.SetOpen(true);
         }},
        {"woken up", [&] { ASSERT_EQ(ResumeLighting(channel), kResultSuccess); }},
        {"synchronised lighting gave the LEDs back",
         [&] {
           channel.SetLightPaused(true);
           stream.Pass();
           channel.SetLightPaused(false);
         }},
    };
    for (const Restart& r : restarts) {
      SCOPED_TRACE(r.what);
      r.happen();
      const uint32_t before = Firmware().Counters().frames;
      clock.Advance(20);  // past the shortest time between two frames
      stream.Pass();
      EXPECT_GE(Firmware().Counters().frames, before + 1);
      EXPECT_EQ(Firmware().LastFrame()[3u * led0],
                ScaleLevel(RecordRed(device.GetLedColour(0)), RecordLevel(device.GetLedColour(0))));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Transport, Keyboard, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Receiver" : "Cable"; });

}  // namespace
}  // namespace halvorn::devices
