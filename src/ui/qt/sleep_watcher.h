// Tells the program when the system is about to sleep and when it has woken
// up: the login manager's PrepareForSleep(bool) signal on the system bus.
//
// Without a bus to watch (none running, or the connection refused) the
// watcher says so once on the debugger output and stays quiet: the program
// then runs as if the system never slept.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace dui {

class SleepSignalReceiver;

class SleepWatcher {
 public:
  // suspending: true just before the system sleeps, false once it has resumed.
  using Callback = std::function<void(bool suspending)>;

  // The environment variable naming a D-Bus address to watch in place of the
  // system bus (a test's private bus).
  static constexpr const char* kBusVariable = "HALVORN_SLEEP_BUS";

  // Watches the system bus, or the bus named by HALVORN_SLEEP_BUS when that
  // is set and not empty. Create and destroy the watcher on the main thread,
  // after the application object; onSleep runs there, from its event loop,
  // and never after the watcher is gone.
  explicit SleepWatcher(Callback onSleep);
  // Watches the bus at a D-Bus address ("unix:path=/run/...").
  SleepWatcher(Callback onSleep, const std::string& busAddress);
  ~SleepWatcher();
  SleepWatcher(const SleepWatcher&) = delete;
  SleepWatcher& operator=(const SleepWatcher&) = delete;

  // Whether the signal is watched.
  bool IsConnected() const { return receiver_ != nullptr; }

 private:
  // An empty address means the system bus.
  void Connect(Callback onSleep, const std::string& busAddress);

  std::string connectionName_;  // of a private connection, closed with the watcher
  std::unique_ptr<SleepSignalReceiver> receiver_;
};

}  // namespace dui
