// The device object's worker threads: the light thread, which runs the
// device kind's frames, and one synchronisation thread per notification
// interface, which waits for what the device reports on its own.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "devices/base/quenlo_usb_device.h"
#include "platform/debug_output.h"

namespace halvorn::devices {

namespace {

// Large enough for any HID input report.
constexpr uint32_t kMaxInputReportLength = 4096;

size_t SyncThreadIndex(NotificationInterface which) {
  return which == NotificationInterface::Receiver ? 1 : 0;
}

}  // namespace

struct CQuenloUSBDevice::ThreadState {
  // Synchronisation threads: the stopper asks the body to read no more and
  // keeps aborting the pending read until the body says it is parked.
  std::atomic<bool> stopping{false};
  Event parked{Event::Reset::Manual};
  // Set once the body has left and no longer touches the device object.
  Event left{Event::Reset::Manual};
};

bool CQuenloUSBDevice::StartLightThread() {
  if (lightThread_.worker.Running()) return false;
  auto state = std::make_shared<ThreadState>();
  std::string exitLine = LightThreadExitLine();
  const bool started = lightThread_.worker.Start([this, state, exitLine](const Event& stop) {
    // A pass says how long the thread may sleep before the next one.
    uint32_t waitMs = kLightPassMs;
    while (stop.Wait(waitMs) == WaitResult::TimedOut) waitMs = std::max<uint32_t>(LightThreadPass(), kLightPassMs);
    DebugOutput(exitLine);
    state->left.Set();
  });
  if (started) lightThread_.state = std::move(state);
  return started;
}

StopOutcome CQuenloUSBDevice::StopLightThread() {
  const StopOutcome outcome = lightThread_.worker.Stop(kLightThreadStopMs, kThreadStopLines);
  if (outcome == StopOutcome::TimedOut) Linger(lightThread_.state);
  lightThread_.state.reset();
  return outcome;
}

CQuenloUSBDevice::DeviceThread& CQuenloUSBDevice::SyncThread(NotificationInterface which) {
  return syncThreads_[SyncThreadIndex(which)];
}

hid::HidDevice& CQuenloUSBDevice::NotificationPort(NotificationInterface which) {
  return which == NotificationInterface::Receiver ? notificationChannel_.ReceiverInterface()
                                                  : notificationChannel_.CableInterface();
}

bool CQuenloUSBDevice::SyncThreadRunning(NotificationInterface which) const {
  return syncThreads_[SyncThreadIndex(which)].worker.Running();
}

bool CQuenloUSBDevice::StartSyncThread(NotificationInterface which) {
  DeviceThread& thread = SyncThread(which);
  if (thread.worker.Running()) return false;
  auto state = std::make_shared<ThreadState>();
  hid::HidDevice& port = NotificationPort(which);
  std::string exitLine = SyncThreadExitLine(which);
  const bool started = thread.worker.Start([this, which, &port, state, exitLine](const Event& stop) {
    std::vector<uint8_t> report(kMaxInputReportLength);
    RunUntilStopped(stop, [&] {
      if (state->stopping.load()) {
        state->parked.Set();
        return;
      }
      uint32_t length = 0;
      if (!port.Read(report.data(), kMaxInputReportLength, &length, kInfinite) || length == 0) return;
      if (!port.UnpackInputReport(report.data(), length)) return;
      const hid::HidData* first = port.FirstInputItem();
      if (!first) return;
      const hid::HidData firstItem = *first;
      OnNotification(which, firstItem);
    });
    state->parked.Set();
    DebugOutput(exitLine);
    state->left.Set();
  });
  if (started) thread.state = std::move(state);
  return started;
}

StopOutcome CQuenloUSBDevice::StopSyncThread(NotificationInterface which) {
  DeviceThread& thread = SyncThread(which);
  uint32_t remainingMs = kSyncThreadStopMs;
  if (thread.state) {
    // An abort only ends a read already under way, so keep aborting until
    // the body has seen the request and will not start another.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kSyncThreadStopMs);
    thread.state->stopping = true;
    hid::HidDevice& port = NotificationPort(which);
    while (!thread.state->parked.IsSet() && Clock::now() < deadline) {
      port.Abort();
      thread.state->parked.Wait(1);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    remainingMs = static_cast<uint32_t>(std::max<int64_t>(0, left.count()));
  }
  const StopOutcome outcome = thread.worker.Stop(remainingMs, kThreadStopLines);
  if (outcome == StopOutcome::TimedOut) Linger(thread.state);
  thread.state.reset();
  return outcome;
}

void CQuenloUSBDevice::StopThreads() {
  if (lightThread_.worker.Running()) StopLightThread();
  for (NotificationInterface which : {NotificationInterface::Cable, NotificationInterface::Receiver}) {
    if (SyncThreadRunning(which)) StopSyncThread(which);
  }
  // A body that outlived its stop still runs in this object.
  for (const auto& state : lingering_) state->left.Wait(kInfinite);
  lingering_.clear();
}

void CQuenloUSBDevice::Linger(std::shared_ptr<ThreadState> state) {
  if (!state) return;
  std::erase_if(lingering_, [](const auto& other) { return other->left.IsSet(); });
  lingering_.push_back(std::move(state));
}

void CQuenloUSBDevice::AttachSecondaryInterface(uint16_t deviceType, const std::string& path) {
  const NotificationInterface which =
      IsReceiverType(deviceType) ? NotificationInterface::Receiver : NotificationInterface::Cable;
  DetachSecondaryInterface(deviceType);
  hid::HidDevice& port = NotificationPort(which);
  {
    std::lock_guard lock(notificationChannel_.IoLock());
    if (!port.Open(path, true, false, true, false)) {
      DebugPrintf("notification interface %s could not be opened", path.c_str());
      return;
    }
    notificationChannel_.SetOpen(true);
  }
  StartSyncThread(which);
}

void CQuenloUSBDevice::DetachSecondaryInterface(uint16_t deviceType) {
  const NotificationInterface which =
      IsReceiverType(deviceType) ? NotificationInterface::Receiver : NotificationInterface::Cable;
  // The thread reads the interface: it goes first.
  if (SyncThreadRunning(which)) StopSyncThread(which);
  std::lock_guard lock(notificationChannel_.IoLock());
  NotificationPort(which).Close();
  const bool anyOpen = notificationChannel_.CableInterface().IsOpen() ||
                       notificationChannel_.ReceiverInterface().IsOpen();
  notificationChannel_.SetOpen(anyOpen);
}

}  // namespace halvorn::devices
