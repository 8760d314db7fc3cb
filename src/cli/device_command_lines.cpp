/*
 * Runs the device commands info, status, read-keys, read-memory and write-memory through one
 * pattern, RunOnDevice. Each command is a DeviceSteps triple. RunOnDevice first checks the
 * arguments without touching a device. It then opens the first attached command interface of the
 * invocation's kind and runs the step, which fills a JSON value. It prints that value either as
 * JSON or through the text step. The check and run steps share ParseNumber and ParseHex, so a run
 * step can dereference their results once its check has passed. Steps that send several device
 * commands wrap them in RunInTransfer.
 */
#include "cli/device_command_lines.h"

#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "cli/device_selection.h"
#include "cli/json_output.h"
#include "transport/device_commands.h"

namespace halvorn::cli {
namespace {

using Arguments = std::vector<std::string>;

// Lowercase two-digit hex, with a space before every byte but the first: {0x01, 0xab} gives "01
// ab". The 4-byte buffer holds the space, two digits and the terminator.
std::string HexBytes(const uint8_t* bytes, size_t count) {
  std::string text;
  char byte[4];
  for (size_t i = 0; i < count; ++i) {
    snprintf(byte, sizeof byte, i ? " %02x" : "%02x", bytes[i]);
    text += byte;
  }
  return text;
}

// strtoul with base 0 takes decimal, "0x" hex and, for a leading 0, octal, so "010" is 8. The
// number is refused when it is empty, has trailing characters, overflows, exceeds max or starts
// with '-', a sign strtoul would otherwise accept and negate.
std::optional<uint32_t> ParseNumber(const std::string& text, uint32_t max) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  unsigned long value = strtoul(text.c_str(), &end, 0);  // decimal, or 0x… hex
  if (errno || *end || value > max || text[0] == '-') return std::nullopt;
  return static_cast<uint32_t>(value);
}

// Spaces and colons are removed and one leading "0x" is dropped; what is left must be an even
// count of hex digits: "0xAB:01" gives {0xab, 0x01}, while "abc" is refused for its odd length.
std::optional<std::vector<uint8_t>> ParseHex(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == ':'; });
  if (text.rfind("0x", 0) == 0) text.erase(0, 2);
  if (text.empty() || text.size() % 2) return std::nullopt;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    auto byte = ParseNumber("0x" + text.substr(i, 2), 0xFF);
    if (!byte || !isxdigit(static_cast<unsigned char>(text[i])) ||
        !isxdigit(static_cast<unsigned char>(text[i + 1]))) {
      return std::nullopt;
    }
    bytes.push_back(static_cast<uint8_t>(*byte));
  }
  return bytes;
}

// A device command's steps: what it reads goes into data, which is printed
// as text or, with --json, as it is.
struct DeviceSteps {
  // What is wrong with the arguments, checked before any device is touched;
  // "" when they are fine. Null: nothing to check.
  std::string (*check)(const Arguments& arguments);
  // Fills data from the device and returns a command result; anything but kResultSuccess makes
  // RunOnDevice report a failure and print nothing.
  int (*run)(CommandChannel& channel, const Arguments& arguments, Json::Value& data);
  // Null: the command prints nothing.
  void (*text)(const Json::Value& data, std::ostream& out);
};

Json::Value ByteArray(const uint8_t* bytes, size_t count) {
  Json::Value array(Json::arrayValue);
  for (size_t i = 0; i < count; ++i) array.append(bytes[i]);
  return array;
}

// Takes count bytes from first, cut off at the array's end, so ReadMemoryText's last row may be
// shorter than 16.
std::string HexBytes(const Json::Value& bytes, Json::ArrayIndex first, Json::ArrayIndex count) {
  std::vector<uint8_t> values;
  for (Json::ArrayIndex i = first; i < first + count && i < bytes.size(); ++i) {
    values.push_back(static_cast<uint8_t>(bytes[i].asUInt()));
  }
  return HexBytes(values.data(), values.size());
}

// Bytes 32 and 33 carry info.value low byte first: a value of 0x1234 is shown as "34 12". Macro
// memory is reported in bytes, as units times kMacroMemoryUnitBytes.
int Info(CommandChannel& channel, const Arguments&, Json::Value& data) {
  DeviceInformation info;
  const int result = ReadDeviceInformation(channel, info);
  if (result != kResultSuccess) return result;
  uint8_t bytes[kDeviceInformationLength];
  std::copy(info.bytes.begin(), info.bytes.end(), bytes);
  bytes[32] = static_cast<uint8_t>(info.value);
  bytes[33] = static_cast<uint8_t>(info.value >> 8);
  data["bytes"] = ByteArray(bytes, sizeof bytes);
  data["key_positions"] = info.KeyPositions();
  data["macro_memory"] = static_cast<Json::UInt>(info.MacroMemoryUnits() * kMacroMemoryUnitBytes);
  data["link_state"] = info.LinkState();
  return kResultSuccess;
}

void InfoText(const Json::Value& data, std::ostream& out) {
  out << HexBytes(data["bytes"], 0, data["bytes"].size()) << "\n"
      << "key positions: " << data["key_positions"].asUInt() << "\n"
      << "macro memory: " << data["macro_memory"].asUInt() << " bytes\n"
      << "link state: " << data["link_state"].asUInt() << "\n";
}

int Status(CommandChannel& channel, const Arguments&, Json::Value& data) {
  // Without a receiver link the status bytes are not read at all. Of the six bytes read, bytes 2
  // and 4 are not reported.
  if (!QueryReceiverLink(channel)) return kResultOutOfReach;
  uint8_t status[6] = {};
  const int result = ReadStatusBytes(channel, status, sizeof status, 0);
  if (result != kResultSuccess) return result;
  data["battery"] = status[0];
  data["charging_state"] = status[1];
  data["wireless"] = status[3];
  data["phone_type"] = status[5];
  return kResultSuccess;
}

void StatusText(const Json::Value& data, std::ostream& out) {
  out << "battery: " << data["battery"].asUInt() << "%\n"
      << "charging state: " << data["charging_state"].asUInt() << "\n"
      << "wireless: " << data["wireless"].asUInt() << "\n"
      << "phone type: " << data["phone_type"].asUInt() << "\n";
}

int ReadKeys(CommandChannel& channel, const Arguments&, Json::Value& data) {
  DeviceInformation info;
  std::vector<uint8_t> table;
  // The information and the key table are read within one transfer, since the table's length comes
  // from the key position count: 3 bytes each, so 104 positions ask for 312 bytes.
  const int result = RunInTransfer(channel, [&] {
    if (const int read = ReadDeviceInformation(channel, info); read != kResultSuccess) return read;
    // A table longer than the channel carries would be read cut short.
    if (!channel.SetTableLength(static_cast<uint16_t>(3 * info.KeyPositions()))) return int{kResultTooManyKeys};
    table.assign(channel.TableLength(), 0);
    return ReadKeyTable(channel, table.data());
  });
  if (result != kResultSuccess) return result;
  data = Json::Value(Json::arrayValue);
  // Only whole three-byte entries are kept, each as position index / 3: bytes 6 to 8 are position
  // 2, and a short tail is dropped.
  for (size_t position = 0; position + 2 < table.size(); position += 3) {
    Json::Value key(Json::objectValue);
    key["position"] = static_cast<Json::UInt>(position / 3);
    key["bytes"] = ByteArray(&table[position], 3);
    data.append(key);
  }
  return kResultSuccess;
}

void ReadKeysText(const Json::Value& data, std::ostream& out) {
  char label[16];
  for (const Json::Value& key : data) {
    snprintf(label, sizeof label, "%3u: ", key["position"].asUInt());
    out << label << HexBytes(key["bytes"], 0, key["bytes"].size()) << "\n";
  }
}

int ReadMemory(CommandChannel& channel, const Arguments& arguments, Json::Value& data) {
  // Both numbers passed CheckAddressAndLength, so the dereferences hold. The length limit of
  // 0x10000 - address keeps the read inside the 64 KiB space: at 0xfff0 it is at most 16.
  const uint32_t address = *ParseNumber(arguments[0], 0xFFFF);
  std::vector<uint8_t> bytes(*ParseNumber(arguments[1], 0x10000 - address));
  const int result =
      RunInTransfer(channel, [&] { return ReadSettingsMemory(channel, bytes.data(), bytes.size(), address); });
  if (result != kResultSuccess) return result;
  data["address"] = address;
  data["bytes"] = ByteArray(bytes.data(), bytes.size());
  return kResultSuccess;
}

void ReadMemoryText(const Json::Value& data, std::ostream& out) {
  char label[16];
  const Json::Value& bytes = data["bytes"];
  for (Json::ArrayIndex at = 0; at < bytes.size(); at += 16) {
    // Each row is labelled with its own start address: from 0x0100, the second row reads "0110: ".
    snprintf(label, sizeof label, "%04x: ", data["address"].asUInt() + at);
    out << label << HexBytes(bytes, at, 16) << "\n";
  }
}

int WriteMemory(CommandChannel& channel, const Arguments& arguments, Json::Value&) {
  const uint32_t address = *ParseNumber(arguments[0], 0xFFFF);
  // CheckAddressAndHex has already accepted both arguments, including that the bytes end within
  // the address space.
  const std::vector<uint8_t> bytes = *ParseHex(arguments[1]);
  return RunInTransfer(channel, [&] { return WriteSettingsMemory(channel, bytes.data(), bytes.size(), address); });
}

std::string CheckAddressAndLength(const Arguments& a) {
  auto address = ParseNumber(a[0], 0xFFFF);
  if (!address) return "ADDR must be a number from 0 to 0xffff";
  // LEN must be from 1 to 0x10000 - ADDR; the second parse only serves to refuse 0. At ADDR
  // 0xffff, only LEN 1 is accepted.
  if (!ParseNumber(a[1], 0x10000 - *address) || *ParseNumber(a[1], 0x10000) == 0) {
    return "LEN must be a number from 1 to the end of the address space";
  }
  return "";
}

std::string CheckAddressAndHex(const Arguments& a) {
  auto address = ParseNumber(a[0], 0xFFFF);
  if (!address) return "ADDR must be a number from 0 to 0xffff";
  auto bytes = ParseHex(a[1]);
  if (!bytes) return "HEX must be pairs of hexadecimal digits";
  // At ADDR 0xfffe, HEX may hold at most 2 bytes.
  if (bytes->size() > 0x10000 - *address) return "HEX runs past the end of the address space";
  return "";
}

// Exit status 2 means bad arguments, 1 a device that could not be opened or a failed step, and 0
// success. data starts as an object, though a step such as ReadKeys replaces it with an array.
int RunOnDevice(const Invocation& invocation, const DeviceSteps& steps, std::ostream& out, std::ostream& err) {
  const std::string label = invocation.Label();
  if (steps.check) {
    if (std::string problem = steps.check(invocation.arguments); !problem.empty()) {
      err << label << problem << "\n";
      return 2;
    }
  }
  CommandChannel channel;
  std::string error;
  // The channel is opened on the first attached device whose type the invocation's kind covers.
  if (!OpenDeviceChannel(invocation.Kind(), channel, &error)) {
    err << "halvornctl: " << error << "\n";
    return 1;
  }
  Json::Value data(Json::objectValue);
  const int result = steps.run(channel, invocation.arguments, data);
  if (result != kResultSuccess) {
    err << label << "failed with result " << result << " (" << CommandResultName(result) << ")\n";
    return 1;
  }
  // A command without a text step prints nothing, even with --json.
  if (!steps.text) return 0;
  if (invocation.json) {
    PrintJson(data, out);
  } else {
    steps.text(data, out);
  }
  return 0;
}

}  // namespace

int RunInfo(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunOnDevice(invocation, {nullptr, Info, InfoText}, out, err);
}

int RunStatus(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunOnDevice(invocation, {nullptr, Status, StatusText}, out, err);
}

int RunReadKeys(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunOnDevice(invocation, {nullptr, ReadKeys, ReadKeysText}, out, err);
}

int RunReadMemory(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunOnDevice(invocation, {CheckAddressAndLength, ReadMemory, ReadMemoryText}, out, err);
}

int RunWriteMemory(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunOnDevice(invocation, {CheckAddressAndHex, WriteMemory, nullptr}, out, err);
}

}  // namespace halvorn::cli
