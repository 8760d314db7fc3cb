// One running copy per user. A second copy tells the first to show itself
// and ends; the first listens for that (and for the other registered
// messages of the program) on a per-user socket.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/instance_channel.h"
#include "platform/message_queue.h"
#include "platform/single_instance.h"

namespace halvorn::app {

class SingleCopy {
 public:
  enum class Claim {
    kRun,        // this is the only copy (or no guard could be had at all)
    kForwarded,  // another copy runs and was told to show itself: end now
    kRefused,    // another copy writes the same data folder and cannot be told: end now
  };

  // Takes the per-user guard. Without a private runtime folder the guard is
  // taken in the data folder instead, so that two copies never write the
  // same files; without either the program runs unguarded.
  Claim ClaimOrForward(const std::optional<std::filesystem::path>& dataFolder);

  // Hands the program's registered messages that later copies send to the
  // window, on the main queue. False when nobody can reach us.
  bool Listen(WindowHandle window);
  void StopListening() { server_.Stop(); }

 private:
  InstanceGuard guard_;
  InstanceServer server_;
  std::optional<std::filesystem::path> runtimeFolder_;
};

}  // namespace halvorn::app
