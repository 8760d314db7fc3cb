/*
 * Runs a body on a std::thread with a shared State holding the body and its stop and finished
 * events. Because the thread's lambda co-owns that State, Stop can detach a thread that overran
 * its time-out and drop its own reference without freeing what the thread still uses.
 */
#include "platform/worker_thread.h"

#include "platform/debug_output.h"

namespace halvorn {

struct WorkerThread::State {
  Event stop{Event::Reset::Manual};
  Event finished{Event::Reset::Manual};
  Body body;
};

WorkerThread::~WorkerThread() {
  if (!state_) return;
  state_->stop.Set();
  thread_.join();
}

bool WorkerThread::Start(Body body) {
  if (state_) return false;
  auto state = std::make_shared<State>();
  state->body = std::move(body);
  thread_ = std::thread([state] {
    state->body(state->stop);
    state->finished.Set();
  });
  state_ = std::move(state);
  return true;
}

StopOutcome WorkerThread::Stop(uint32_t timeoutMs, const StopOutcomeLines& lines) {
  if (!state_) {
    DebugOutput(lines.failed);
    return StopOutcome::Failed;
  }
  state_->stop.Set();
  StopOutcome outcome;
  // finished is set only after body returns, so waiting on it bounds the wait, which join cannot
  // do.
  if (state_->finished.Wait(timeoutMs) == WaitResult::Signalled) {
    thread_.join();
    DebugOutput(lines.ended);
    outcome = StopOutcome::Ended;
  } else {
    thread_.detach();
    DebugOutput(lines.timedOut);
    outcome = StopOutcome::TimedOut;
  }
  state_.reset();
  return outcome;
}

}  // namespace halvorn
