#include "cli/device_command_lines.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

#include "cli/device_selection.h"
#include "cli/device_transfer.h"
#include "transport/device_commands.h"

namespace halvorn::cli {
namespace {

using Arguments = std::vector<std::string>;

std::string HexBytes(const uint8_t* bytes, size_t count) {
  std::string text;
  char byte[4];
  for (size_t i = 0; i < count; ++i) {
    snprintf(byte, sizeof byte, i ? " %02x" : "%02x", bytes[i]);
    text += byte;
  }
  return text;
}

std::optional<uint32_t> ParseNumber(const std::string& text, uint32_t max) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  unsigned long value = strtoul(text.c_str(), &end, 0);  // decimal, or 0x… hex
  if (errno || *end || value > max || text[0] == '-') return std::nullopt;
  return static_cast<uint32_t>(value);
}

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

int Info(CommandChannel& channel, const Arguments&, std::ostream& out) {
  DeviceInformation info;
  const int result = ReadDeviceInformation(channel, info);
  if (result != kResultSuccess) return result;
  uint8_t bytes[kDeviceInformationLength];
  std::copy(info.bytes.begin(), info.bytes.end(), bytes);
  bytes[32] = static_cast<uint8_t>(info.value);
  bytes[33] = static_cast<uint8_t>(info.value >> 8);
  out << HexBytes(bytes, sizeof bytes) << "\n"
      << "key positions: " << int{info.KeyPositions()} << "\n"
      << "macro memory: " << info.MacroMemoryUnits() * kMacroMemoryUnitBytes << " bytes\n"
      << "link state: " << int{info.LinkState()} << "\n";
  return kResultSuccess;
}

int Status(CommandChannel& channel, const Arguments&, std::ostream& out) {
  if (!QueryReceiverLink(channel)) return kResultOutOfReach;
  uint8_t status[6] = {};
  const int result = ReadStatusBytes(channel, status, sizeof status, 0);
  if (result != kResultSuccess) return result;
  out << "battery: " << int{status[0]} << "%\n"
      << "charging state: " << int{status[1]} << "\n"
      << "wireless: " << int{status[3]} << "\n"
      << "phone type: " << int{status[5]} << "\n";
  return kResultSuccess;
}

int ReadKeys(CommandChannel& channel, const Arguments&, std::ostream& out) {
  DeviceInformation info;
  std::vector<uint8_t> table;
  const int result = RunInTransfer(channel, [&] {
    if (const int read = ReadDeviceInformation(channel, info); read != kResultSuccess) return read;
    // A table longer than the channel carries would be read cut short.
    if (!channel.SetTableLength(static_cast<uint16_t>(3 * info.KeyPositions()))) return int{kResultTooManyKeys};
    table.assign(channel.TableLength(), 0);
    return ReadKeyTable(channel, table.data());
  });
  if (result != kResultSuccess) return result;
  char line[32];
  for (size_t position = 0; position + 2 < table.size(); position += 3) {
    snprintf(line, sizeof line, "%3zu: ", position / 3);
    out << line << HexBytes(&table[position], 3) << "\n";
  }
  return kResultSuccess;
}

int ReadMemory(CommandChannel& channel, const Arguments& arguments, std::ostream& out) {
  const uint32_t address = *ParseNumber(arguments[0], 0xFFFF);
  std::vector<uint8_t> bytes(*ParseNumber(arguments[1], 0x10000 - address));
  const int result =
      RunInTransfer(channel, [&] { return ReadSettingsMemory(channel, bytes.data(), bytes.size(), address); });
  if (result != kResultSuccess) return result;
  char label[16];
  for (size_t at = 0; at < bytes.size(); at += 16) {
    snprintf(label, sizeof label, "%04zx: ", address + at);
    out << label << HexBytes(&bytes[at], std::min<size_t>(16, bytes.size() - at)) << "\n";
  }
  return kResultSuccess;
}

int WriteMemory(CommandChannel& channel, const Arguments& arguments, std::ostream&) {
  const uint32_t address = *ParseNumber(arguments[0], 0xFFFF);
  const std::vector<uint8_t> bytes = *ParseHex(arguments[1]);
  return RunInTransfer(channel, [&] { return WriteSettingsMemory(channel, bytes.data(), bytes.size(), address); });
}

// Checks the arguments before any device is touched; an empty string when
// they are fine.
std::string CheckAddressAndLength(const Arguments& a) {
  auto address = ParseNumber(a[0], 0xFFFF);
  if (!address) return "ADDR must be a number from 0 to 0xffff";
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
  if (bytes->size() > 0x10000 - *address) return "HEX runs past the end of the address space";
  return "";
}

struct DeviceCommand {
  const char* name;
  size_t arguments;
  std::function<std::string(const Arguments&)> check;
  std::function<int(CommandChannel&, const Arguments&, std::ostream&)> run;
};

const DeviceCommand kCommands[] = {
    {"info", 0, nullptr, Info},
    {"status", 0, nullptr, Status},
    {"read-keys", 0, nullptr, ReadKeys},
    {"read-memory", 2, CheckAddressAndLength, ReadMemory},
    {"write-memory", 2, CheckAddressAndHex, WriteMemory},
};

}  // namespace

const char* const kDeviceCommandUsage =
    "  info                    the device information block and what it says\n"
    "  status                  battery, charging state, wireless flag, phone type\n"
    "  read-keys               the key table, one key position a line\n"
    "  read-memory ADDR LEN    settings memory as hex\n"
    "  write-memory ADDR HEX   write bytes to settings memory\n"
    "options: --device=keyboard|mouse|pad|headset (first attached of that kind),\n"
    "         --trace (the debug output, command reports included, to stderr)\n";

int RunDeviceCommand(const std::vector<std::string>& words, const std::string& kind,
                     std::ostream& out, std::ostream& err) {
  for (const DeviceCommand& command : kCommands) {
    if (words[0] != command.name) continue;
    const Arguments arguments(words.begin() + 1, words.end());
    if (arguments.size() != command.arguments) {
      err << "halvornctl " << command.name << ": expected " << command.arguments
          << " argument(s)\n";
      return 2;
    }
    if (command.check) {
      if (std::string problem = command.check(arguments); !problem.empty()) {
        err << "halvornctl " << command.name << ": " << problem << "\n";
        return 2;
      }
    }
    CommandChannel channel;
    std::string error;
    if (!OpenDeviceChannel(kind, channel, &error)) {
      err << "halvornctl: " << error << "\n";
      return 1;
    }
    const int result = command.run(channel, arguments, out);
    if (result == kResultSuccess) return 0;
    err << "halvornctl " << command.name << ": failed with result " << result << " ("
        << CommandResultName(result) << ")\n";
    return 1;
  }
  return -1;
}

}  // namespace halvorn::cli
