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
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  // Waits until the event is set or timeoutMs passed (kInfinite: no limit).
  // An auto-reset event is cleared by the wait that sees it set.
  WaitResult Wait(uint32_t timeoutMs) const;
  // A descriptor that poll() finds readable while the event is set, for a
  // thread that waits on the event together with other descriptors; it
  // only wakes, IsSet or Wait tell the state. Made on first use; -1 when
  // it could not be made.
  int PollFd() const;

 private:
  // Under mutex_: the state, mirrored in the descriptor.
  void Store(bool set) const;

  const bool manual_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable bool set_;
  mutable int pollFd_ = -1;
};

}  // namespace halvorn
