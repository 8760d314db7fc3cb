// The device object's light thread and synchronisation threads against a
// simulated keyboard connected by cable and by receiver.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "devices/base/quenlo_usb_device.h"
#include "platform/debug_output.h"
#include "sim/peripheral_device.h"
#include "support/sim_interfaces.h"
#include "sim/simulation.h"
#include "transport/supported_interfaces.h"

namespace halvorn::devices {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kEnded = "线程退出：：对象处于激发状态\n";
constexpr const char* kTimedOut = "线程退出：：对象处于非激发状态，超时\n";
constexpr const char* kFailed = "线程退出：：错误\n";
constexpr sim::DeviceId kCableKeyboard = 1;

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = 2000ms) {
  const auto deadline = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// How long a call takes.
template <typename Call>
std::chrono::milliseconds Timed(Call call) {
  const auto start = Clock::now();
  call();
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

size_t CountOf(const std::vector<std::string>& lines, std::string_view line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

struct Notification {
  NotificationInterface which;
  uint16_t usage;
};

// A device kind that counts its light passes and keeps its notifications.
class RecordingDevice : public CQuenloUSBDevice {
 public:
  using CQuenloUSBDevice::CQuenloUSBDevice;
  ~RecordingDevice() override { StopThreads(); }

  size_t Passes() const { return passes_.load(); }
  std::vector<Notification> Notifications() const {
    std::lock_guard lock(mutex_);
    return notifications_;
  }
  // The next pass waits until Release().
  void HoldNextPass() { hold_ = true; }
  void Release() { released_.Set(); }

 protected:
  uint32_t LightThreadPass() override {
    ++passes_;
    if (hold_.exchange(false)) released_.Wait(kInfinite);
    return kLightPassMs;
  }
  void OnNotification(NotificationInterface which, const hid::HidData& firstItem) override {
    const uint16_t usage = firstItem.isButton ? (firstItem.usages.empty() ? 0 : firstItem.usages[0])
                                              : static_cast<uint16_t>(firstItem.value);
    std::lock_guard lock(mutex_);
    notifications_.push_back({which, usage});
  }
  std::string LightThreadExitLine() const override { return "KB灯光线程设定退出"; }
  std::string SyncThreadExitLine(NotificationInterface which) const override {
    return which == NotificationInterface::Cable ? "KB 有线同步线程设定退出" : "KB 接收器同步线程设定退出";
  }

 private:
  std::atomic<size_t> passes_{0};
  std::atomic<bool> hold_{false};
  Event released_;
  mutable std::mutex mutex_;
  std::vector<Notification> notifications_;
};

// A keyboard plugged in by cable and by receiver, both notification
// interfaces open on the device's notification channel.
class DeviceThreads : public ::testing::Test {
 protected:
  DeviceThreads() {
    std::string error;
    bus_ = sim::InstallSimulation("keyboard,keyboard-receiver", &error);
    EXPECT_NE(bus_, nullptr) << error;
    hid::SetActiveHidBackend(nullptr);
    device_ = std::make_unique<RecordingDevice>(bus_);
    CommandChannel& channel = device_->NotificationChannel();
    EXPECT_TRUE(channel.CableInterface().Open(NotificationPath(kKeyboardByCable), true, false, true, false));
    EXPECT_TRUE(
        channel.ReceiverInterface().Open(NotificationPath(kKeyboardByReceiver), true, false, true, false));
  }

  std::string NotificationPath(uint8_t deviceType) {
    return test::SimInterfacePath(bus_, kNotificationInterface, deviceType);
  }
  sim::Firmware& Keyboard() const { return sim::FindPeripheral(*bus_, kCableKeyboard)->Device(); }
  bool BothReading() const {
    return device_->NotificationChannel().CableInterface().IsReading() &&
           device_->NotificationChannel().ReceiverInterface().IsReading();
  }

  std::shared_ptr<sim::SimulatedHidBus> bus_;
  std::unique_ptr<RecordingDevice> device_;
};

TEST_F(DeviceThreads, RunTogetherAndStopWellWithinTheirTimeOuts) {
  DebugCapture capture;
  ASSERT_TRUE(device_->StartLightThread());
  ASSERT_TRUE(device_->StartSyncThread(NotificationInterface::Cable));
  ASSERT_TRUE(device_->StartSyncThread(NotificationInterface::Receiver));
  EXPECT_FALSE(device_->StartLightThread());  // already running
  EXPECT_FALSE(device_->StartSyncThread(NotificationInterface::Cable));

  // The light pass runs again and again.
  EXPECT_TRUE(WaitFor([&] { return device_->Passes() >= 5; }));
  // A key press on the keyboard reaches the cable's thread.
  ASSERT_TRUE(WaitFor([&] { return BothReading(); }));
  ASSERT_TRUE(Keyboard().Notify(0x0123));
  ASSERT_TRUE(WaitFor([&] { return !device_->Notifications().empty(); }));
  std::vector<Notification> seen = device_->Notifications();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].which, NotificationInterface::Cable);
  EXPECT_EQ(seen[0].usage, 0x0123);

  // Both synchronisation threads sit in their reads with no time-out; a stop
  // aborts the read and returns at once.
  ASSERT_TRUE(WaitFor([&] { return BothReading(); }));
  for (NotificationInterface which : {NotificationInterface::Cable, NotificationInterface::Receiver}) {
    StopOutcome outcome{};
    EXPECT_LT(Timed([&] { outcome = device_->StopSyncThread(which); }), 100ms);
    EXPECT_EQ(outcome, StopOutcome::Ended);
    EXPECT_FALSE(device_->SyncThreadRunning(which));
  }
  StopOutcome outcome{};
  EXPECT_LT(Timed([&] { outcome = device_->StopLightThread(); }), 100ms);
  EXPECT_EQ(outcome, StopOutcome::Ended);

  // No pass after the stop.
  const size_t passes = device_->Passes();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(device_->Passes(), passes);

  // Each thread's own line comes before the outcome of its stop.
  const std::vector<std::string> expected = {"KB 有线同步线程设定退出", kEnded, "KB 接收器同步线程设定退出",
                                             kEnded, "KB灯光线程设定退出", kEnded};
  EXPECT_EQ(capture.Lines(), expected);
}

TEST_F(DeviceThreads, ReceiverThreadTakesNotificationsWhileTheCableIsGone) {
  ASSERT_TRUE(device_->StartSyncThread(NotificationInterface::Cable));
  ASSERT_TRUE(device_->StartSyncThread(NotificationInterface::Receiver));
  ASSERT_TRUE(WaitFor([&] { return BothReading(); }));
  sim::Firmware& keyboard = Keyboard();
  bus_->Unplug(kCableKeyboard);  // the cable's read fails from now on

  ASSERT_TRUE(keyboard.Notify(0x0042));
  ASSERT_TRUE(WaitFor([&] { return !device_->Notifications().empty(); }));
  std::vector<Notification> seen = device_->Notifications();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].which, NotificationInterface::Receiver);
  EXPECT_EQ(seen[0].usage, 0x0042);

  // The cable's thread keeps going over its failing reads and still stops.
  DebugCapture capture;
  EXPECT_EQ(device_->StopSyncThread(NotificationInterface::Cable), StopOutcome::Ended);
  EXPECT_EQ(device_->StopSyncThread(NotificationInterface::Receiver), StopOutcome::Ended);
  EXPECT_EQ(CountOf(capture.Lines(), kEnded), 2u);
}

TEST_F(DeviceThreads, StopRightAfterStartNeverStrandsTheRead) {
  // The stop may come before the body has begun its read.
  for (int round = 0; round < 25; ++round) {
    ASSERT_TRUE(device_->StartSyncThread(NotificationInterface::Cable));
    if (round % 2) std::this_thread::sleep_for(std::chrono::microseconds(round * 40));
    StopOutcome outcome{};
    EXPECT_LT(Timed([&] { outcome = device_->StopSyncThread(NotificationInterface::Cable); }), 200ms)
        << "round " << round;
    ASSERT_EQ(outcome, StopOutcome::Ended) << "round " << round;
  }
}

TEST_F(DeviceThreads, StoppingAThreadThatIsNotRunningFails) {
  DebugCapture capture;
  EXPECT_EQ(device_->StopLightThread(), StopOutcome::Failed);
  EXPECT_EQ(device_->StopSyncThread(NotificationInterface::Receiver), StopOutcome::Failed);
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{kFailed, kFailed}));
  // ... and a thread can be started again after its stop.
  ASSERT_TRUE(device_->StartLightThread());
  EXPECT_EQ(device_->StopLightThread(), StopOutcome::Ended);
  ASSERT_TRUE(device_->StartLightThread());
  EXPECT_EQ(device_->StopLightThread(), StopOutcome::Ended);
}

TEST_F(DeviceThreads, PassStillRunningAtTheTimeOutIsReportedAndWaitedForAtDestruction) {
  DebugCapture capture;
  device_->HoldNextPass();
  ASSERT_TRUE(device_->StartLightThread());
  ASSERT_TRUE(WaitFor([&] { return device_->Passes() >= 1; }));
  StopOutcome outcome{};
  const auto took = Timed([&] { outcome = device_->StopLightThread(); });
  EXPECT_EQ(outcome, StopOutcome::TimedOut);
  EXPECT_GE(took, 990ms);
  EXPECT_LT(took, 1500ms);
  EXPECT_FALSE(device_->LightThreadRunning());
  EXPECT_EQ(capture.Lines(), std::vector<std::string>{kTimedOut});

  // The body ends on its own once the pass returns, and the device is not
  // freed under it.
  std::thread release([device = device_.get()] {
    std::this_thread::sleep_for(50ms);
    device->Release();
  });
  device_.reset();
  release.join();
  EXPECT_TRUE(capture.Contains("KB灯光线程设定退出"));
}

TEST(DeviceThreadsBase, DestructorStopsEveryThreadStillRunning) {
  std::string error;
  auto bus = sim::InstallSimulation("keyboard", &error);
  ASSERT_NE(bus, nullptr) << error;
  hid::SetActiveHidBackend(nullptr);
  DebugCapture capture;
  {
    CQuenloUSBDevice device(bus);  // no notification interface open
    ASSERT_TRUE(device.StartLightThread());
    ASSERT_TRUE(device.StartSyncThread(NotificationInterface::Cable));
    ASSERT_TRUE(device.StartSyncThread(NotificationInterface::Receiver));
    std::this_thread::sleep_for(10ms);
  }
  const std::vector<std::string> lines = capture.Lines();
  EXPECT_EQ(CountOf(lines, "灯光线程设定退出"), 1u);
  EXPECT_EQ(CountOf(lines, "设备同步线程设定退出"), 2u);
  EXPECT_EQ(CountOf(lines, kEnded), 3u);
  EXPECT_EQ(lines.size(), 6u);
}

}  // namespace
}  // namespace halvorn::devices
