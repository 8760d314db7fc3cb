#include "platform/event.h"

#include <chrono>

namespace halvorn {

void Event::Set() {
  // Notified under the lock: a waiter that wakes may free the event at once,
  // so Set must be done with it before the waiter can return.
  std::lock_guard lock(mutex_);
  set_ = true;
  if (manual_) {
    changed_.notify_all();
  } else {
    changed_.notify_one();
  }
}

void Event::Reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool Event::IsSet() const {
  std::lock_guard lock(mutex_);
  return set_;
}

WaitResult Event::Wait(uint32_t timeoutMs) const {
  std::unique_lock lock(mutex_);
  auto isSet = [this] { return set_; };
  if (timeoutMs == kInfinite) {
    changed_.wait(lock, isSet);
  } else if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet)) {
    return WaitResult::TimedOut;
  }
  if (!manual_) set_ = false;
  return WaitResult::Signalled;
}

}  // namespace halvorn
