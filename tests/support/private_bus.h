// A message bus daemon of the test's own (dbus-daemon --session), for tests
// that play the system's services on it or give a program a session bus.
#pragma once

#include <optional>
#include <string>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace halvorn::test {

class PrivateBus {
 public:
  // Starts the daemon and waits until it listens.
  PrivateBus();
  // Its address once it listens; empty when it could not start.
  const std::string& Address() const { return address_; }

 private:
  bool ReadAddress();

  TempDir dir_;
  std::optional<ChildProcess> daemon_;
  std::string address_;
};

}  // namespace halvorn::test
