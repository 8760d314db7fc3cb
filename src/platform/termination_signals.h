// A polite end on SIGTERM, SIGINT and SIGHUP: instead of the process dying
// wherever it is, a thread of its own learns of the signal and asks the
// program to quit, so that everything is stored and released in order.
#pragma once

#include <functional>
#include <thread>

namespace halvorn {

class TerminationSignals {
 public:
  // Blocks the three signals in the calling thread and in every thread it
  // starts afterwards (so construct it before any other thread exists) and
  // calls onSignal(signal) on its own thread for each one that arrives.
  explicit TerminationSignals(std::function<void(int signal)> onSignal);
  // Stops the watching thread; the signals stay blocked.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  bool Watching() const { return thread_.joinable(); }

 private:
  int signalFd_ = -1;
  int stopFd_ = -1;
  std::thread thread_;
};

}  // namespace halvorn
