#include "cli/device_selection.h"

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

bool OpenDeviceChannel(std::string_view kind, CommandChannel& channel, std::string* error) {
  hid::HidDevice lister;
  if (!lister.Enumerate()) {
    *error = "the HID interfaces could not be listed";
    return false;
  }
  for (const hid::HidInterfaceInfo& info : lister.EnumeratedInterfaces()) {
    auto row = FindSupportedInterface(info.vendorId, info.productId, info.interfaceNumber,
                                      info.collectionNumber, info.usagePage, info.usage);
    if (!row || kSupportedInterfaceTable[*row].role != kCommandInterface) continue;
    const uint8_t type = kSupportedInterfaceTable[*row].deviceType;
    if (!KindCovers(kind, type)) continue;
    const bool receiver = IsReceiverType(type);
    hid::HidDevice& interface = receiver ? channel.ReceiverInterface() : channel.CableInterface();
    if (!interface.Open(info.path, true, true, true, false)) {
      *error = "cannot open " + info.path + " (are you allowed to use it?)";
      return false;
    }
    channel.SetTransportMode(receiver ? kTransportReceiver : kTransportCable);
    channel.SetOpen(true);
    return true;
  }
  *error = kind.empty() ? "no supported device is attached"
                        : "no " + std::string(kind) + " is attached";
  return false;
}

}  // namespace halvorn::cli
