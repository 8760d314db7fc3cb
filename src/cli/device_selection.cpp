/*
 * Finds and opens the device a command talks to. --device kinds map to pairs of device type codes.
 * FindCommandInterface lists the HID interfaces and returns the first one that the
 * supported-interface table marks as a command interface of a covered type. OpenDeviceChannel
 * opens that interface on the cable or receiver side of a CommandChannel. ChosenDeviceKind tries a
 * command's served kinds in order. Each lookup lists the interfaces again.
 */
#include "cli/device_selection.h"

#include <optional>
#include <utility>

#include "transport/hid_device.h"
#include "transport/supported_interfaces.h"

namespace halvorn::cli {
namespace {

// Which device type codes each --device kind covers.
constexpr std::pair<std::string_view, std::pair<uint8_t, uint8_t>> kKinds[] = {
    {"keyboard", {kKeyboardByCable, kKeyboardByReceiver}},
    {"mouse", {kMouseByCable, kMouseByReceiver}},
    {"pad", {kMousePad, kMousePad}},
    {"headset", {kHeadset, kHeadset}},
};

// An empty kind covers every type and an unknown kind none; a kind with one type code repeats it
// in both slots.
bool KindCovers(std::string_view kind, uint8_t deviceType) {
  if (kind.empty()) return true;
  for (const auto& [name, types] : kKinds) {
    if (name == kind) return deviceType == types.first || deviceType == types.second;
  }
  return false;
}

bool IsReceiverType(uint8_t deviceType) {
  return deviceType == kKeyboardByReceiver || deviceType == kMouseByReceiver;
}

}  // namespace

bool IsDeviceKind(std::string_view kind) {
  for (const auto& entry : kKinds) {
    if (entry.first == kind) return true;
  }
  return false;
}

std::vector<std::string_view> DeviceKinds() {
  std::vector<std::string_view> kinds;
  for (const auto& entry : kKinds) kinds.push_back(entry.first);
  return kinds;
}

std::string DeviceKindList() {
  std::string list;
  for (std::string_view kind : DeviceKinds()) list += (list.empty() ? "" : ", ") + std::string(kind);
  return list;
}

namespace {

// The first attached command interface of the kind: its path and device
// type code. Nothing when there is none; *listed tells whether the HID
// interfaces could be listed at all.
struct FoundInterface {
  std::string path;
  uint8_t deviceType = 0;
};

// The enumeration order decides which device counts as first.
std::optional<FoundInterface> FindCommandInterface(std::string_view kind, bool* listed) {
  hid::HidDevice lister;
  *listed = lister.Enumerate();
  if (!*listed) return std::nullopt;
  for (const hid::HidInterfaceInfo& info : lister.EnumeratedInterfaces()) {
    auto row = FindSupportedInterface(info.vendorId, info.productId, info.interfaceNumber,
                                      info.collectionNumber, info.usagePage, info.usage);
    // Interfaces the table does not know, or knows in another role, are skipped, so a device's
    // other interfaces are never picked.
    if (!row || kSupportedInterfaceTable[*row].role != kCommandInterface) continue;
    const uint8_t type = kSupportedInterfaceTable[*row].deviceType;
    if (KindCovers(kind, type)) return FoundInterface{info.path, type};
  }
  return std::nullopt;
}

constexpr const char* kNotListed = "the HID interfaces could not be listed";

}  // namespace

bool OpenDeviceChannel(std::string_view kind, CommandChannel& channel, std::string* error, uint8_t* deviceType) {
  bool listed = false;
  const std::optional<FoundInterface> found = FindCommandInterface(kind, &listed);
  // A listing failure is reported first. The message then names the kind, or any supported device
  // when no kind was given.
  if (!found) {
    *error = !listed        ? kNotListed
             : kind.empty() ? "no supported device is attached"
                            : "no " + std::string(kind) + " is attached";
    return false;
  }
  const bool receiver = IsReceiverType(found->deviceType);
  // A receiver type is opened on the channel's receiver interface and the transport mode is set to
  // match; all other types are treated as by cable.
  hid::HidDevice& interface = receiver ? channel.ReceiverInterface() : channel.CableInterface();
  if (!interface.Open(found->path, true, true, true, false)) {
    *error = "cannot open " + found->path + " (are you allowed to use it?)";
    return false;
  }
  channel.SetTransportMode(receiver ? kTransportReceiver : kTransportCable);
  // The channel is marked open and the type given only after the interface has opened.
  channel.SetOpen(true);
  if (deviceType) *deviceType = found->deviceType;
  return true;
}

// --device wins without probing. An unknown command serves no kinds and gets the "no supported
// device" message. A listing failure stops the search at once instead of trying the next kind.
std::optional<std::string> ChosenDeviceKind(const Invocation& invocation, std::string* error) {
  if (invocation.kind) return invocation.kind;
  const CommandSpec* command = FindCommand(invocation.command);
  const std::vector<std::string_view> kinds = command ? ServedKinds(*command) : std::vector<std::string_view>();
  for (std::string_view kind : kinds) {
    bool listed = false;
    if (FindCommandInterface(kind, &listed)) return std::string(kind);
    if (!listed) {
      *error = kNotListed;
      return std::nullopt;
    }
  }
  *error = command ? "no " + ServedKindsText(*command) + " is attached" : "no supported device is attached";
  return std::nullopt;
}

}  // namespace halvorn::cli
