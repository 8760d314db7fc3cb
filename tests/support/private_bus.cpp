/*
 * Runs dbus-daemon with its output in a log in its own folder and polls that log for the address
 * line, which Address() then returns.
 */
#include "support/private_bus.h"

#include <fstream>

namespace halvorn::test {

using namespace std::chrono_literals;

PrivateBus::PrivateBus() {
  const auto daemon = FindProgram("dbus-daemon");
  if (!daemon) return;
  daemon_.emplace(*daemon, std::vector<std::string>{"--session", "--print-address", "--nofork"},
                  std::map<std::string, std::string>{}, dir_.Path() / "bus.log");
  // The daemon prints its address once it accepts connections.
  WaitUntil([&] { return ReadAddress(); }, 10s);
}

bool PrivateBus::ReadAddress() {
  std::ifstream log(dir_.Path() / "bus.log");
  for (std::string line; std::getline(log, line);) {
    // A line counts only when getline stopped at its newline rather than end of file, so a
    // half-written address is not taken.
    if (line.rfind("unix:", 0) == 0 && !log.eof()) {
      address_ = line;
      return true;
    }
  }
  return false;
}

}  // namespace halvorn::test
