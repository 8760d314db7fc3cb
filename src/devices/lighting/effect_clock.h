// The clock the light threads draw their effects by: ticks of 1/64 s on the
// monotonic clock, however often the thread wakes (a frame threshold counts
// these). A late wake catches up a few ticks, so the same frames come at
// the same ticks. While nothing streams, only the page's buttons show the
// records, about 16 times a second or (the window in the tray) not at all:
// the thread then wakes about as often.
#pragma once

#include <algorithm>
#include <cstdint>

namespace halvorn::devices {

class EffectClock {
 public:
  static constexpr uint64_t kTicksPerSecond = 64;
  static constexpr uint32_t kMsPerTick = 1000 / kTicksPerSecond;
  // The longest sleep between passes while the page is shown or hidden.
  static constexpr uint32_t kShownPassMs = 60;
  static constexpr uint32_t kHiddenPassMs = 250;
  // At most this many ticks are caught up after a late wake.
  static constexpr uint64_t kMaxCatchUpTicks = kHiddenPassMs * kTicksPerSecond / 1000 + 8;

  // The next Advance starts counting again (after a pause).
  void Restart() { started_ = false; }
  // The ticks that passed since the last call, at nowMs (0 after a restart).
  uint64_t Advance(uint64_t nowMs) {
    const uint64_t tick = nowMs * kTicksPerSecond / 1000;
    if (!started_) {
      lastTick_ = tick;
      started_ = true;
    }
    const uint64_t due = std::min<uint64_t>(tick - lastTick_, kMaxCatchUpTicks);
    lastTick_ = tick;
    return due;
  }
  // How long from nowMs until `ticks` ticks after the last one counted have
  // begun, but at least minMs.
  uint32_t SleepUntil(uint64_t nowMs, uint64_t ticks, uint32_t minMs) const {
    const uint64_t dueMs = ((lastTick_ + ticks) * 1000 + kTicksPerSecond - 1) / kTicksPerSecond;
    return static_cast<uint32_t>(std::max<uint64_t>(dueMs > nowMs ? dueMs - nowMs : 0, minMs));
  }

 private:
  uint64_t lastTick_ = 0;
  bool started_ = false;
};

}  // namespace halvorn::devices
