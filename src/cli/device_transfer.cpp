#include "cli/device_transfer.h"

#include "transport/device_commands.h"

namespace halvorn::cli {

int RunInTransfer(CommandChannel& channel, const std::function<int()>& steps) {
  int result = BeginTransfer(channel);
  if (result == kResultSuccess) result = steps();
  // As the device objects do: the end goes out even after a failed begin,
  // which may have reached the device all the same.
  const int ended = EndTransfer(channel);
  return result == kResultSuccess ? ended : result;
}

}  // namespace halvorn::cli
