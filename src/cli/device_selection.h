// Finding the device a halvornctl command talks to and opening its channel.
#pragma once

#include <string>
#include <string_view>

#include "transport/command_channel.h"

namespace halvorn::cli {

// Opens the command interface of the first attached device of the kind
// ("keyboard", "mouse", "pad", "headset"; "" for any supported one), by
// cable or through its receiver as the interface says. False, with a message
// in *error, when there is none or it cannot be opened.
bool OpenDeviceChannel(std::string_view kind, CommandChannel& channel, std::string* error);

}  // namespace halvorn::cli
