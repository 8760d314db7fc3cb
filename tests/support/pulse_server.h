// A sound server of the test's own: PulseAudio as an ordinary user-level
// server in the test's own runtime folder, with two null outputs ("first"
// the default, "second"), and a tone played into one of them.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace halvorn::test {

class PulseServer {
 public:
  static constexpr const char* kFirstOutput = "halvorn_first";
  static constexpr const char* kSecondOutput = "halvorn_second";
  static constexpr unsigned kRate = 48000;
  static constexpr unsigned kChannels = 2;

  // Starts the server and waits until it takes connections.
  PulseServer();
  // "unix:/…/native"; the same across restarts.
  std::string Address() const { return "unix:" + (dir_.Path() / "native").string(); }
  bool Running() const { return server_.has_value(); }
  // Ends the server at once (SIGKILL), as a crash would.
  void Kill();
  // Starts it again on the same address; false when it does not come up.
  bool Start();
  // Makes output the default, as a user switching outputs does.
  bool SetDefaultOutput(const std::string& output);

 private:
  bool TakesConnections() const;

  TempDir dir_;
  std::optional<ChildProcess> server_;
};

// Plays a sine of the given frequency into an output until destroyed, with
// pacat in a process of its own (so the test process has only the client
// under test), started again when the server goes and comes back.
class TonePlayer {
 public:
  TonePlayer(std::string server, std::string output, double frequency, double amplitude = 300);
  ~TonePlayer();
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;

 private:
  void Play();

  TempDir dir_;
  const std::string server_;
  const std::string output_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace halvorn::test
