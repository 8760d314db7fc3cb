// Waiting in a test for what threads do: the condition is checked every
// millisecond while the main thread's queue is run, so that what the threads
// post to the window is handled meanwhile.
#pragma once

#include <chrono>
#include <thread>

#include "platform/message_queue.h"

namespace halvorn::test {

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    MessageQueue::Main().ProcessPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace halvorn::test
