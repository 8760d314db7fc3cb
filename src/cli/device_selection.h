// Finding the device a halvornctl command talks to and opening its channel.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "transport/command_channel.h"

namespace halvorn::cli {

// Whether --device=KIND names a kind of device; the kinds, and the kinds as a
// list for messages ("keyboard, mouse, pad, headset").
bool IsDeviceKind(std::string_view kind);
std::vector<std::string_view> DeviceKinds();
std::string DeviceKindList();

// Opens the command interface of the first attached device of the kind
// (one IsDeviceKind accepts; "" for any supported one), by
// cable or through its receiver as the interface says. False, with a message
// in *error, when there is none or it cannot be opened.
bool OpenDeviceChannel(std::string_view kind, CommandChannel& channel, std::string* error);

}  // namespace halvorn::cli
