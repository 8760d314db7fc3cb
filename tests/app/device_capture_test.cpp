// The capture thread of the running window: told of plugs and unplugs it
// looks at once, without word of them it polls, and it never opens an
// interface only to see that it is still there.
#include <fcntl.h>

#include <atomic>

#include "app/main_window_fixture.h"
#include "sim/report_descriptors.h"
#include "support/sysfs_fixture.h"
#include "transport/hidraw_backend.h"

namespace halvorn::app::test {
namespace {

using DeviceCapture = MainWindowTest;

// Far longer than any test runs: a device found did not wait for it.
constexpr uint32_t kHourMs = 3'600'000;

TEST_F(DeviceCapture, PlugAndUnplugAreSeenWithoutWaitingForAPoll) {
  capturePeriods_ = {kHourMs, kHourMs};
  Start("");
  // The first look is done once the window has been raised.
  ASSERT_TRUE(RunUntil([&] { return window_->IsWindowVisible(); }));
  const sim::DeviceId id = bus_->Plug(sim::MakeSimulatedDevice("keyboard"));
  ASSERT_TRUE(RunUntil([&] { return Selected(kKeyboardEntry) && window_->Slot(1).connected == 1; }));
  bus_->Unplug(id);
  EXPECT_TRUE(RunUntil([&] { return !Shown(kKeyboardEntry) && window_->Slot(1).connected == 0; }));
}

TEST_F(DeviceCapture, WithoutWordOfChangesThePollFindsThem) {
  std::string error;
  bus_ = sim::InstallSimulation("", &error);
  ASSERT_NE(bus_, nullptr) << error;
  bus_->SetChangeSignal(false);  // as where no monitor can be opened
  Open();
  ASSERT_TRUE(RunUntil([&] { return window_->IsWindowVisible(); }));
  const sim::DeviceId id = bus_->Plug(sim::MakeSimulatedDevice("mouse"));
  ASSERT_TRUE(RunUntil([&] { return Selected(kMouseEntry); }));
  bus_->Unplug(id);
  EXPECT_TRUE(RunUntil([&] { return !Shown(kMouseEntry); }));
}

TEST_F(DeviceCapture, AnInterfaceThatCannotBeOpenedYetIsTriedAgainThoughNothingChanged) {
  capturePeriods_ = {100, kHourMs};
  std::string error;
  bus_ = sim::InstallSimulation("pad", &error);
  ASSERT_NE(bus_, nullptr) << error;
  bus_->SetFaults(Plugged(0), {.failOpen = true});  // as a node whose access rights are not set yet
  Open();
  ASSERT_TRUE(RunUntil([&] { return window_->IsWindowVisible(); }));
  EXPECT_FALSE(Shown(kPadEntry));
  bus_->SetFaults(Plugged(0), {});  // rights granted: no plug, no unplug
  EXPECT_TRUE(RunUntil([&] { return Selected(kPadEntry); }));
}

TEST_F(DeviceCapture, AnInterfaceThatStaysClosedIsTriedLessAndLessOften) {
  capturePeriods_ = {10, kHourMs};
  std::string error;
  bus_ = sim::InstallSimulation("pad", &error);
  ASSERT_NE(bus_, nullptr) << error;
  bus_->SetFaults(Plugged(0), {.failOpen = true});  // as a node the user may not open
  Open();
  RunFor(2000ms);
  // Tried after 10, 20, 40, ... ms: some eight looks at its two interfaces,
  // not the two hundred of a look every 10 ms.
  EXPECT_LT(bus_->OpenCalls(), 40u);
  EXPECT_FALSE(Shown(kPadEntry));
}

TEST_F(DeviceCapture, ConnectedInterfacesAreNotReopenedToSeeThemStillThere) {
  std::string error;
  bus_ = sim::InstallSimulation("keyboard,mouse,pad,headset", &error);
  ASSERT_NE(bus_, nullptr) << error;
  bus_->SetChangeSignal(false);  // a look every 100 ms
  Open();
  ASSERT_TRUE(RunUntil([&] {
    for (size_t slot : {0, 1, 4, 5, 8, 9, 10}) {
      if (window_->Slot(slot).connected != 1) return false;
    }
    return Shown(kHeadsetEntry);
  }));
  RunFor(500ms);  // the devices have opened what they use
  const size_t opened = bus_->OpenCalls();
  RunFor(1000ms);  // ten looks at seven connected interfaces
  EXPECT_EQ(bus_->OpenCalls(), opened);
}

TEST_F(DeviceCapture, AFixtureTreeIsPolledWithoutReopeningItsNodes) {
  halvorn::test::SysfsFixture fixture;
  const int node = fixture.Add({0x0C76, 0x1630, 3, sim::HeadsetInterface()});
  std::atomic<int> opens{0};
  // A node that takes every report and answers none.
  hid::SetActiveHidBackend(std::make_shared<hid::HidrawBackend>(fixture.Root(), [&](const std::string&, int flags) {
    ++opens;
    return open("/dev/null", flags);
  }));
  Open();
  ASSERT_TRUE(RunUntil([&] { return window_->Slot(10).connected == 1 && Shown(kHeadsetEntry); }));
  RunFor(500ms);
  const int opened = opens;
  RunFor(500ms);
  EXPECT_EQ(opens, opened);
  fixture.Unplug(node);
  EXPECT_TRUE(RunUntil([&] { return window_->Slot(10).connected == 0 && !Shown(kHeadsetEntry); }));
}

}  // namespace
}  // namespace halvorn::app::test
