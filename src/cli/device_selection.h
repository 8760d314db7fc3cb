// Finding the device a halvornctl command talks to and opening its channel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.h"
#include "transport/command_channel.h"

namespace halvorn::cli {

// Whether --device=KIND names a kind of device; the kinds, and the kinds as a
// list for messages ("keyboard, mouse, pad, headset").
bool IsDeviceKind(std::string_view kind);
std::vector<std::string_view> DeviceKinds();
std::string DeviceKindList();

// Opens the command interface of the first attached device of the kind
// (one IsDeviceKind accepts; "" for any supported one), by
// cable or through its receiver as the interface says, and gives its device
// type code in *deviceType when asked. False, with a message in *error, when
// there is none or it cannot be opened.
bool OpenDeviceChannel(std::string_view kind, CommandChannel& channel, std::string* error,
                       uint8_t* deviceType = nullptr);

// The kind a command that serves several kinds runs on: --device=KIND, else
// the first of its kinds, in the command's order, that has a device
// attached. Nothing, with a message in *error, when none has.
std::optional<std::string> ChosenDeviceKind(const Invocation& invocation, std::string* error);

}  // namespace halvorn::cli
