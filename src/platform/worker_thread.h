// The worker-thread pattern: a manual-reset stop event, a body that loops
// while a 1 ms wait on it times out, and a stop that signals the event and
// waits a fixed time for the thread, writing the outcome to the debug output.
//
// A thread cannot be ended by force here, so every blocking wait a body makes
// must be abortable (the stop event, an aborted HID read, a failed send to
// the main thread). A thread that still has not ended when the wait runs out
// is reported with the time-out line and detached; the stop event and the
// body live in state the thread co-owns, so nothing it uses is freed under
// it. A body that may outlive its stop must co-own whatever else it touches.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "platform/event.h"

namespace halvorn {

enum class StopOutcome { Ended, TimedOut, Failed };

// The debug lines that report how a stop went.
struct StopOutcomeLines {
  const char* ended;
  const char* timedOut;
  const char* failed;
};

// Device light and synchronisation threads.
inline constexpr StopOutcomeLines kThreadStopLines{
    "线程退出：：对象处于激发状态\n",
    "线程退出：：对象处于非激发状态，超时\n",
    "线程退出：：错误\n",
};
// The main window's and the settings window's workers.
inline constexpr StopOutcomeLines kWorkerStopLines{
    "所有对象处于激发状态\n",
    "所有对象处于非激发状态，超时\n",
    "错误\n",
};

// Stop time-outs in milliseconds.
inline constexpr uint32_t kLightThreadStopMs = 1000;
inline constexpr uint32_t kMainWindowThreadStopMs = 1000;
inline constexpr uint32_t kSyncThreadStopMs = 500;
inline constexpr uint32_t kUpdateThreadStopMs = 100;

// Runs iteration() for as long as a 1 ms wait on the stop event times out.
template <typename Iteration>
void RunUntilStopped(const Event& stop, Iteration&& iteration) {
  while (stop.Wait(1) == WaitResult::TimedOut) iteration();
}

class WorkerThread {
 public:
  using Body = std::function<void(const Event& stop)>;

  WorkerThread() = default;
  ~WorkerThread();  // stops and joins a thread that is still running
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts body on a new thread with a fresh, unsignalled stop event.
  // False when a thread is already running.
  bool Start(Body body);

  // Signals the stop event and waits up to timeoutMs for the body to return;
  // writes the matching line of lines. Failed when no thread was running.
  StopOutcome Stop(uint32_t timeoutMs, const StopOutcomeLines& lines);

  bool Running() const { return state_ != nullptr; }

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace halvorn
