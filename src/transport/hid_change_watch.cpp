#include "transport/hid_change_watch.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/debug_output.h"

namespace halvorn::hid {

HidChangeWatch::HidChangeWatch(HidBackend& backend, const Event& stop) : stop_(stop) {
  monitor_ = backend.WatchChanges();
  if (!monitor_) return;
  // Without a descriptor for the stop event the two cannot be waited on at
  // once; polling still works.
  stopFd_ = stop_.PollFd();
  if (stopFd_ < 0) monitor_.reset();
}

HidChangeWatch::Wake HidChangeWatch::Wait(uint32_t timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (monitor_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd fds[2] = {{stopFd_, POLLIN, 0}, {monitor_->Fd(), POLLIN, 0}};
    const int ready = poll(fds, 2, static_cast<int>(std::clamp<long long>(left, 0, 0x7FFFFFFF)));
    if (ready < 0 && errno == EINTR) continue;
    if (stop_.IsSet()) return Wake::Stopped;
    if (ready == 0) return Wake::TimedOut;
    if (ready > 0 && fds[1].revents == POLLIN) {
      monitor_->Take();
      return Wake::Changed;
    }
    // A monitor that fails would wake the thread for ever: drop it and poll.
    DebugOutput("HID interface changes can no longer be watched; polling for them");
    monitor_.reset();
  }
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return stop_.Wait(static_cast<uint32_t>(std::clamp<long long>(left, 0, 0xFFFFFFFE))) == WaitResult::Signalled
             ? Wake::Stopped
             : Wake::TimedOut;
}

}  // namespace halvorn::hid
