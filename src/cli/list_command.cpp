/*
 * Lists the HID interfaces the transport layer enumerates, each matched against the
 * supported-interface table. ListInterfaces enumerates once and looks up each interface's table
 * row. It drops unmatched interfaces unless --all is given. It then writes either one text line
 * per interface or a JSON object per interface, and the objects are printed as one array after the
 * loop. RunList only turns an Invocation into ListOptions.
 */
#include "cli/list_command.h"

#include <json/json.h>

#include <algorithm>
#include <cstdio>

#include "cli/json_output.h"
#include "transport/hid_device.h"
#include "transport/supported_interfaces.h"

namespace halvorn::cli {
namespace {

// Zero-padded lower-case hex of at least `digits` digits: Hex(0x1a, 4) gives "001a"; the 16-byte
// buffer holds any 32-bit unsigned in full.
std::string Hex(unsigned value, int digits) {
  char text[16];
  snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

// Any role other than the command interface's is named notification.
std::string RoleName(uint8_t role) { return role == kCommandInterface ? "command" : "notification"; }

Json::Value AsJson(const hid::HidInterfaceInfo& info, std::optional<size_t> row) {
  Json::Value object(Json::objectValue);
  object["vid"] = info.vendorId;
  object["pid"] = info.productId;
  object["mi"] = info.interfaceNumber;
  object["col"] = info.collectionNumber;
  object["usage_page"] = info.usagePage;
  object["usage"] = info.usage;
  // Unsupported interfaces get null type and role, so every object has the same keys.
  object["type"] = row ? Json::Value(kSupportedInterfaceTable[*row].deviceType) : Json::Value();
  object["role"] = row ? Json::Value(kSupportedInterfaceTable[*row].role) : Json::Value();
  object["path"] = info.path;
  return object;
}

std::string AsText(const hid::HidInterfaceInfo& info, std::optional<size_t> row) {
  std::string line = "vid " + Hex(info.vendorId, 4) + "  pid " + Hex(info.productId, 4) + "  mi " +
                     Hex(info.interfaceNumber, 2) + "  col " + Hex(info.collectionNumber, 2) +
                     "  usage " + Hex(info.usagePage, 4) + ":" + Hex(info.usage, 4);
  if (row) {
    const SupportedInterface& entry = kSupportedInterfaceTable[*row];
    line += "  type " + std::to_string(entry.deviceType) + " (" + DeviceTypeName(entry.deviceType) +
            ")  role 0x" + Hex(entry.role, 2) + " (" + RoleName(entry.role) + ")";
  } else {
    line += "  unsupported";
  }
  // The path goes last.
  return line + "  " + info.path;
}

}  // namespace

int ListInterfaces(const ListOptions& options, std::ostream& out, std::ostream& err) {
  hid::HidDevice lister;
  if (!lister.Enumerate()) {
    err << "halvornctl: the HID interfaces could not be listed\n";
    return 1;
  }
  Json::Value list(Json::arrayValue);
  for (const hid::HidInterfaceInfo& info : lister.EnumeratedInterfaces()) {
    std::optional<size_t> row =
        FindSupportedInterface(info.vendorId, info.productId, info.interfaceNumber,
                               info.collectionNumber, info.usagePage, info.usage);
    // Without --all, unsupported interfaces are left out of both the text and the JSON.
    if (!row && !options.all) continue;
    if (options.json) {
      list.append(AsJson(info, row));
    } else {
      out << AsText(info, row) << "\n";
    }
  }
  // The array prints only after the loop so the output is one JSON value; when nothing matches it
  // is an empty array.
  if (options.json) PrintJson(list, out);
  return 0;
}

int RunList(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  ListOptions options;
  // --all counts wherever it appears among the options.
  options.all = std::find(invocation.options.begin(), invocation.options.end(), "--all") != invocation.options.end();
  options.json = invocation.json;
  return ListInterfaces(options, out, err);
}

}  // namespace halvorn::cli
