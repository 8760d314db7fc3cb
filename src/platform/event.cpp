#include "platform/event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>

namespace halvorn {

Event::~Event() {
  if (pollFd_ >= 0) close(pollFd_);
}

void Event::Store(bool set) const {
  if (pollFd_ >= 0 && set != set_) {
    uint64_t count = 1;
    // The count is 1 while set and 0 otherwise, so neither call can block.
    [[maybe_unused]] ssize_t n = set ? write(pollFd_, &count, sizeof count) : read(pollFd_, &count, sizeof count);
  }
  set_ = set;
}

void Event::Set() {
  // Notified under the lock: a waiter that wakes may free the event at once,
  // so Set must be done with it before the waiter can return.
  std::lock_guard lock(mutex_);
  Store(true);
  if (manual_) {
    changed_.notify_all();
  } else {
    changed_.notify_one();
  }
}

void Event::Reset() {
  std::lock_guard lock(mutex_);
  Store(false);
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
  if (!manual_) Store(false);
  return WaitResult::Signalled;
}

int Event::PollFd() const {
  std::lock_guard lock(mutex_);
  if (pollFd_ < 0) pollFd_ = eventfd(set_ ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC);
  return pollFd_;
}

}  // namespace halvorn
