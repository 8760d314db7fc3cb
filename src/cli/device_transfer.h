// halvornctl's transfers: every command that begins one (0x01) runs its
// steps through here, so that the transfer is ended (0x02) whatever failed.
#pragma once

#include <functional>

#include "transport/command_channel.h"

namespace halvorn::cli {

// Begins a transfer, runs steps (a command result) when that worked, and
// ends the transfer in any case. The result is the first that failed: the
// beginning's, the steps', else the end's.
int RunInTransfer(CommandChannel& channel, const std::function<int()>& steps);

}  // namespace halvorn::cli
