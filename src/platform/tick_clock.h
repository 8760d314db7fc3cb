// A millisecond tick count, like the system's uptime in milliseconds.
// Tests replace the source with a ManualClock to drive time by hand.
#pragma once

#include <atomic>
#include <cstdint>

namespace halvorn {

class TickSource {
 public:
  virtual ~TickSource() = default;
  virtual uint64_t NowMs() const = 0;
};

// Milliseconds since an arbitrary fixed point (CLOCK_MONOTONIC).
uint64_t TickCount();

// Replaces the tick source for the whole process; nullptr restores the real
// clock. The caller keeps the source alive while it is installed.
void SetTickSource(const TickSource* source);

class ManualClock : public TickSource {
 public:
  explicit ManualClock(uint64_t startMs = 0) : now_(startMs) {}
  uint64_t NowMs() const override { return now_.load(std::memory_order_acquire); }
  void Advance(uint64_t ms) { now_.fetch_add(ms, std::memory_order_acq_rel); }
  void Set(uint64_t ms) { now_.store(ms, std::memory_order_release); }

 private:
  std::atomic<uint64_t> now_;
};

// Installs a ManualClock for the lifetime of the object.
class ScopedManualClock : public ManualClock {
 public:
  explicit ScopedManualClock(uint64_t startMs = 0) : ManualClock(startMs) { SetTickSource(this); }
  ~ScopedManualClock() override { SetTickSource(nullptr); }
  ScopedManualClock(const ScopedManualClock&) = delete;
  ScopedManualClock& operator=(const ScopedManualClock&) = delete;
};

}  // namespace halvorn
