#include "transport/udev_rules.h"

#include <cstdio>
#include <set>
#include <tuple>
#include <utility>

#include "transport/supported_interfaces.h"

namespace halvorn {
namespace {

constexpr const char* kHeader =
    "# Access for the user at the seat to the devices the Halvorn configurator\n"
    "# supports. Written by \"halvornctl udev-rules\" from the program's table of\n"
    "# supported interfaces: change the table, not this file. Must sort before\n"
    "# 73-seat-late.rules, which turns the uaccess tag into the user's access.\n"
    "\n"
    "ACTION==\"remove\", GOTO=\"halvorn_end\"\n";

constexpr const char* kFooter = "\nLABEL=\"halvorn_end\"\n";

std::string Hex(const char* format, unsigned value) {
  char text[8];
  snprintf(text, sizeof text, format, value);
  return text;
}

// The USB interface's modalias ("usb:vVVVVpPPPPd…inNN", upper-case hex)
// names vendor, product and interface number in one attribute of one
// parent, so that no other interface of the device is opened to the user.
std::string HidrawRule(const SupportedInterface& row) {
  return "SUBSYSTEM==\"hidraw\", ATTRS{modalias}==\"usb:v" + Hex("%04X", row.vendorId) + "p" +
         Hex("%04X", row.productId) + "d*in" + Hex("%02X", row.interfaceNumber) + "\", TAG+=\"uaccess\"\n";
}

// Key presses come from the keyboard's other interfaces too (its boot
// keyboard above all), so every event node of the keyboard is given.
std::string InputRule(const SupportedInterface& row) {
  return "SUBSYSTEM==\"input\", KERNEL==\"event*\", ATTRS{idVendor}==\"" + Hex("%04x", row.vendorId) +
         "\", ATTRS{idProduct}==\"" + Hex("%04x", row.productId) + "\", TAG+=\"uaccess\"\n";
}

bool IsKeyboard(uint8_t deviceType) { return deviceType == kKeyboardByCable || deviceType == kKeyboardByReceiver; }

}  // namespace

std::string UdevRules() {
  std::string rules = kHeader;
  rules += "\n# The HID interfaces the program talks to, by vendor, product and USB interface.\n";
  // One hidraw node holds every collection of its interface: rows that
  // differ only in collection share a rule.
  std::set<std::tuple<uint16_t, uint16_t, uint16_t>> interfaces;
  for (const SupportedInterface& row : kSupportedInterfaceTable) {
    if (!interfaces.insert({row.vendorId, row.productId, row.interfaceNumber}).second) continue;
    rules += "# " + DeviceTypeName(row.deviceType) + ", interface " + std::to_string(row.interfaceNumber) + "\n";
    rules += HidrawRule(row);
  }
  rules += "\n# The keyboards' input events, for recording macros.\n";
  std::set<std::pair<uint16_t, uint16_t>> keyboards;
  for (const SupportedInterface& row : kSupportedInterfaceTable) {
    if (!IsKeyboard(row.deviceType) || !keyboards.insert({row.vendorId, row.productId}).second) continue;
    rules += "# " + DeviceTypeName(row.deviceType) + "\n";
    rules += InputRule(row);
  }
  return rules + kFooter;
}

}  // namespace halvorn
