// The mouse's device object against the simulated mouse, by cable and
// through its receiver: attach, the settings block of the on-board profile
// in use, the DPI stages and report rate, the button download, the recoil
// download, failures midway and what the mouse reports on its
// notification interface.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "devices/base/device_messages.h"
#include "devices/mouse/quenlo_mouse_device.h"
#include "devices/mouse/recoil_image.h"
#include "platform/message_queue.h"
#include "profiles/product.h"
#include "sim/peripheral_device.h"
#include "sim/simulation.h"
#include "support/sim_interfaces.h"
#include "support/temp_dir.h"
#include "support/wait_for_queue.h"

namespace halvorn::devices {
namespace {

using namespace std::chrono_literals;
using profiles::DpiStage;

constexpr sim::DeviceId kMouseId = 1;

using test::WaitFor;

class Mouse : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", home_.Path().c_str(), 1);
    std::string error;
    bus_ = sim::InstallSimulation("mouse,mouse-receiver", &error);
    ASSERT_NE(bus_, nullptr) << error;
    hid::SetActiveHidBackend(nullptr);
    window_ = MessageQueue::Main().CreateWindow([this](MessageId message, WParam wParam, LParam lParam) {
      std::lock_guard lock(mutex_);
      posted_.push_back({message, wParam, lParam});
      return LParam{0};
    });
    device_ = std::make_unique<CQuenloMouseDevice>(bus_);
    device_->SetFolderName("mouse");
    device_->SetMainWindow(window_);
    device_->SetModelIndex(0);
    device_->SetKeyCount(15);
    device_->SetLedCount(kMouseLeds);
    CommandChannel& channel = device_->Channel();
    hid::HidDevice& port = ByReceiver() ? channel.ReceiverInterface() : channel.CableInterface();
    ASSERT_TRUE(
        port.Open(test::SimInterfacePath(bus_, kCommandInterface, ByReceiver() ? kMouseByReceiver : kMouseByCable),
                  true, true, true, false));
    channel.SetTransportMode(ByReceiver() ? kTransportReceiver : kTransportCable);
    channel.SetOpen(true);
  }
  void TearDown() override {
    device_.reset();
    MessageQueue::Main().DestroyWindow(window_);
    unsetenv("XDG_DATA_HOME");
  }

  bool ByReceiver() const { return GetParam(); }
  sim::Firmware& Firmware() const { return sim::FindPeripheral(*bus_, kMouseId)->Device(); }
  std::vector<uint8_t> Block(int profile) const {
    const auto settings = Firmware().Memory().settings;
    return {settings.begin() + profile * 128, settings.begin() + profile * 128 + 71};
  }
  std::vector<MessageId> PostedMessages() {
    std::lock_guard lock(mutex_);
    std::vector<MessageId> ids;
    for (const auto& [message, wParam, lParam] : posted_) ids.push_back(message);
    return ids;
  }
  std::filesystem::path DeviceFolder() const { return home_.Path() / profiles::kProductTitle / "mouse"; }

  test::TempDir home_;
  std::shared_ptr<sim::SimulatedHidBus> bus_;
  WindowHandle window_ = 0;
  std::mutex mutex_;
  std::vector<std::tuple<MessageId, WParam, LParam>> posted_;
  std::unique_ptr<CQuenloMouseDevice> device_;
};

TEST_P(Mouse, AttachReadsTheButtonsTheScaleAndTheStateTheMouseIsIn) {
  ASSERT_TRUE(Firmware().SwitchDpiStage(3));
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  EXPECT_EQ(device_->ButtonTable().size(), 33u);
  EXPECT_EQ(device_->ButtonKindPositions(), (ButtonPositions{0, 1, 2, 4, 3, 5, 6, 7, 10, 9, 8}));
  const DpiScale scale = device_->Scale();
  EXPECT_TRUE(scale.twoSegments);
  EXPECT_EQ(scale.DpiOf(55), 6400u);
  // The mouse is the authority for the active stage and the lighting; the
  // profile keeps its own stages.
  EXPECT_EQ(device_->ActiveStage(), 3);
  EXPECT_EQ(device_->Profile().GetActiveDpiStage(), 3);
  EXPECT_EQ(device_->GetLightRecord().red, 0xFF);
  ASSERT_EQ(device_->Stages().size(), 5u);
  EXPECT_TRUE(device_->LightThreadRunning());
  EXPECT_TRUE(WaitFor([&] { return device_->FramesDrawn() > 0; }));
}

TEST_P(Mouse, StagesAndReportRateGoToTheOnboardProfileInUseWithTheMousesResult) {
  ASSERT_TRUE(Firmware().SwitchOnboardProfile(2));
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  const std::vector<uint8_t> profile0 = Block(0);
  std::vector<DpiStage> stages = device_->Stages();
  stages.resize(2);
  stages[1] = DpiStage{1, 0, 50, 7, 0x10, 0x20, 0x30};
  ASSERT_EQ(device_->CommitStages(stages, 1).written, kResultSuccess);
  std::vector<uint8_t> block = Block(2);
  EXPECT_EQ(block[12], 1);
  EXPECT_EQ((std::vector<uint8_t>(block.begin() + 22, block.begin() + 31)),
            (std::vector<uint8_t>{1, 0, 50, 0, 7, 0, 0x10, 0x20, 0x30}));
  EXPECT_EQ(block[31], 0);  // stage 2 is not in the profile any more: zero
  EXPECT_EQ(Block(0), profile0);

  // Another active stage is one exchange with the mouse.
  const uint32_t commands = Firmware().Counters().commands;
  ASSERT_EQ(device_->CommitStages(device_->Stages(), 0).written, kResultSuccess);
  EXPECT_EQ(Firmware().Counters().commands, commands + 1);
  EXPECT_EQ(Block(2)[12], 0);

  ASSERT_EQ(device_->SetReportRate(4).written, kResultSuccess);
  EXPECT_EQ(Block(2)[11], 4);
  EXPECT_EQ(device_->Profile().GetMouseSystemStages().reportStage, 4);

  // A mouse that fails the write is told as a failure, not as success.
  sim::FirmwareFaults faults;
  faults.failReport = 1;  // the one write the change needs
  Firmware().SetFaults(faults);
  EXPECT_EQ(device_->SetReportRate(1).written, kResultStatusFailed);
  // Nobody knows what the mouse kept: the next write sends the block whole.
  const uint32_t transfers = Firmware().Counters().transfersBegun;
  ASSERT_EQ(device_->SetReportRate(1).written, kResultSuccess);
  EXPECT_EQ(Firmware().Counters().transfersBegun, transfers + 1);
  EXPECT_EQ(Block(2)[11], 1);
  if (ByReceiver()) {
    Firmware().SetFaults({});
    Firmware().SetOutOfReach(true);
    EXPECT_EQ(device_->SetReportRate(2).written, kResultOutOfReach);
    Firmware().SetOutOfReach(false);
  }
}

TEST_P(Mouse, RemappedButtonsGoToTheMouseAndKeepTheirKindAfterAnotherAttach) {
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  // Left click becomes right click and the reverse.
  const KeyAssignmentChange changes[] = {{0, {0x10, 0x02, 0x00}}, {1, {0x10, 0x01, 0x00}}};
  const KeySaveOutcome outcome = device_->StoreKeyAssignments(KeyLayer::kStandard, changes);
  EXPECT_EQ(outcome.keys, kResultSuccess);
  EXPECT_TRUE(outcome.profileSaved);
  const auto table = Firmware().Memory().keyTable;
  EXPECT_EQ((std::vector<uint8_t>(table.begin(), table.begin() + 6)), (std::vector<uint8_t>{0x10, 2, 0, 0x10, 1, 0}));

  CQuenloMouseDevice again(bus_);
  again.SetFolderName("mouse");
  again.SetKeyCount(15);
  again.SetLedCount(kMouseLeds);
  device_.reset();
  CommandChannel& channel = again.Channel();
  hid::HidDevice& port = ByReceiver() ? channel.ReceiverInterface() : channel.CableInterface();
  ASSERT_TRUE(
      port.Open(test::SimInterfacePath(bus_, kCommandInterface, ByReceiver() ? kMouseByReceiver : kMouseByCable), true,
                true, true, false));
  channel.SetTransportMode(ByReceiver() ? kTransportReceiver : kTransportCable);
  channel.SetOpen(true);
  ASSERT_EQ(again.Attach(), kResultSuccess);
  EXPECT_EQ(again.ButtonKindPositions()[0], 0);
  EXPECT_EQ(again.ButtonKindPositions()[1], 1);
  EXPECT_EQ(again.CurrentKeyList()[0].type, 0x10);
  EXPECT_EQ(again.CurrentKeyList()[0].code1, 0x02);
}

TEST_P(Mouse, StateNotificationsTakeTheProfileAndAStageTheMouseHas) {
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  const uint16_t type = ByReceiver() ? kMouseByReceiver : kMouseByCable;
  device_->AttachSecondaryInterface(type, test::SimInterfacePath(bus_, kNotificationInterface, type));
  sim::Firmware& firmware = Firmware();
  if (ByReceiver()) bus_->Unplug(kMouseId);  // reports now come through the receiver
  ASSERT_TRUE(WaitFor([&] {
    return device_->NotificationChannel().CableInterface().IsReading() ||
           device_->NotificationChannel().ReceiverInterface().IsReading();
  }));
  struct Case {
    uint16_t code;
    int profile, stage;
  };
  // 0x1123: profile 3, stage 2; 0x1021 only the profile; 0x1203 nothing;
  // a stage nibble past the five stages is held to the last; a profile the
  // mouse does not have is not taken.
  const Case cases[] = {{0x1123, 3, 2}, {0x1021, 1, 2}, {0x1203, 1, 2}, {0x11F0, 0, 4}, {0x1119, 0, 1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(firmware.Notify(c.code));
    EXPECT_TRUE(WaitFor([&] {
      return device_->OnboardProfile() == c.profile && device_->DeviceActiveStage() == c.stage;
    })) << std::hex
        << c.code << ": profile " << device_->OnboardProfile() << " stage " << device_->DeviceActiveStage();
  }
  // Each state notification asks the window for a re-read of the mouse.
  EXPECT_TRUE(WaitFor([&] {
    const auto ids = PostedMessages();
    return std::count(ids.begin(), ids.end(), kUwmEntryTimer) >= 4;
  }));
  device_->DetachSecondaryInterface(type);
}

TEST_P(Mouse, RecoilPatternsAreSentWholeOrNotAtAll) {
  ASSERT_EQ(device_->Attach(), kResultSuccess);
  std::ofstream(RecoilFilePath(DeviceFolder(), 0)) << R"({"Events":[{"Action":"down","Button":1,"Delay":5,"Type":1}]})";
  ASSERT_EQ(device_->RecoilDownload(), kResultSuccess);
  EXPECT_EQ(Firmware().Counters().recoilImages, 1u);
  EXPECT_EQ(Firmware().Memory().recoilMemory[2], 44);

  std::string events = "{\"Events\":[";
  for (int i = 0; i < 1100; ++i)
    events += std::string(i ? "," : "") + R"({"Action":"up","Button":1,"Delay":5,"Type":1})";
  std::ofstream(RecoilFilePath(DeviceFolder(), 3)) << events << "]}";
  std::string problem;
  EXPECT_EQ(device_->RecoilDownload(&problem), kResultImageTooLarge);
  EXPECT_FALSE(problem.empty());
  EXPECT_EQ(Firmware().Counters().recoilImages, 1u);  // nothing sent, the stored image stays
  EXPECT_EQ(Firmware().Memory().recoilMemory[2], 44);
}

INSTANTIATE_TEST_SUITE_P(CableAndReceiver, Mouse, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Receiver" : "Cable"; });

}  // namespace
}  // namespace halvorn::devices
