// Events with manual or automatic reset, for worker threads and their owners.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace halvorn {

inline constexpr uint32_t kInfinite = 0xFFFFFFFF;

enum class WaitResult { Signalled, TimedOut };

class Event {
 public:
  enum class Reset { Manual, Auto };
  explicit Event(Reset reset = Reset::Manual, bool initiallySet = false)
      : manual_(reset == Reset::Manual), set_(initiallySet) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  // Waits until the event is set or timeoutMs passed (kInfinite: no limit).
  // An auto-reset event is cleared by the wait that sees it set.
  WaitResult Wait(uint32_t timeoutMs) const;

 private:
  const bool manual_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable bool set_;
};

}  // namespace halvorn
