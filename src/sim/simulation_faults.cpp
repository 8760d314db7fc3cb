/*
 * Parses one --simulate entry, "name:fault=N:fault", into a device name and fault settings checked
 * against kFaultOptions. Each option names its target and holds a setter that writes its value
 * into a FaultSettings. The parser only stores the option and the number, and the caller applies
 * them later.
 */
#include "sim/simulation_faults.h"

#include <charconv>

namespace halvorn::sim {
namespace {

// Upper bounds for N: counts up to 65535, delays up to 60000 milliseconds.
constexpr uint32_t kMaxCount = 65535;
constexpr uint32_t kMaxDelayMs = 60000;

// A maxValue of 0 marks a fault that takes no number; both KnownFaults and ParseFault rely on
// that.
const FaultOption kFaultOptions[] = {
    {"fail-chunk", FaultTarget::Firmware, kMaxCount,
     [](FaultSettings& s, uint32_t n) { s.firmware.failChunk = static_cast<int>(n); }},
    {"fail-report", FaultTarget::Firmware, kMaxCount,
     [](FaultSettings& s, uint32_t n) { s.firmware.failReport = static_cast<int>(n); }},
    {"stray-replies", FaultTarget::Firmware, kMaxCount,
     [](FaultSettings& s, uint32_t n) { s.firmware.strayReplies = static_cast<int>(n); }},
    {"slow-reply", FaultTarget::Bus, kMaxDelayMs, [](FaultSettings& s, uint32_t ms) { s.bus.inputDelayMs = ms; }},
    {"drop-replies", FaultTarget::Bus, kMaxCount,
     [](FaultSettings& s, uint32_t n) { s.bus.dropInputReports = static_cast<int>(n); }},
    {"unplug-after", FaultTarget::Bus, kMaxCount,
     [](FaultSettings& s, uint32_t n) { s.bus.unplugAfterReports = static_cast<int>(n); }},
    {"out-of-reach", FaultTarget::Receiver, 0, [](FaultSettings& s, uint32_t) { s.outOfReach = true; }},
};

// Builds the list shown in the unknown-fault error in table order, for example "fail-chunk=N, ...,
// out-of-reach".
std::string KnownFaults() {
  std::string known;
  for (const FaultOption& option : kFaultOptions) {
    if (!known.empty()) known += ", ";
    known += option.name;
    if (option.maxValue != 0) known += "=N";
  }
  return known;
}

bool Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return false;
}

// "fault" or "fault=N", checked against the table.
bool ParseFault(std::string_view device, std::string_view text, FaultSetting& setting, std::string* error) {
  const size_t equals = text.find('=');
  const std::string_view name = text.substr(0, equals);
  const FaultOption* option = nullptr;
  for (const FaultOption& candidate : kFaultOptions) {
    if (candidate.name == name) option = &candidate;
  }
  const std::string where = " of simulated device \"" + std::string(device) + "\"";
  if (!option) {
    return Fail(error, "unknown fault \"" + std::string(name) + "\"" + where + " (known: " + KnownFaults() + ")");
  }
  if (option->maxValue == 0) {
    if (equals != std::string_view::npos) return Fail(error, "fault " + std::string(name) + where + " takes no number");
    setting = {option, 0};
    return true;
  }
  // A missing '=' leaves digits empty, so "fail-chunk" alone fails below just as "fail-chunk="
  // does.
  const std::string_view digits = equals == std::string_view::npos ? std::string_view() : text.substr(equals + 1);
  uint32_t value = 0;
  const auto [end, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars must consume every character, so "2x", "-1", 0 and anything above the option's
  // maximum all get the same message.
  if (digits.empty() || problem != std::errc() || end != digits.data() + digits.size() || value == 0 ||
      value > option->maxValue) {
    return Fail(error, "fault " + std::string(name) + where + " needs a number from 1 to " +
                           std::to_string(option->maxValue) + ", not \"" + std::string(digits) + "\"");
  }
  setting = {option, value};
  return true;
}

}  // namespace

std::optional<SimulatedEntry> ParseSimulatedEntry(std::string_view entry, std::string* error) {
  SimulatedEntry parsed;
  // The text before the first colon is the name, which is not checked here. Every later colon
  // starts one more fault, so "keyboard:" fails as an unknown empty fault.
  size_t colon = entry.find(':');
  parsed.name = std::string(entry.substr(0, colon));
  while (colon != std::string_view::npos) {
    entry = entry.substr(colon + 1);
    colon = entry.find(':');
    FaultSetting setting{};
    // The first bad fault aborts the whole entry.
    if (!ParseFault(parsed.name, entry.substr(0, colon), setting, error)) return std::nullopt;
    parsed.faults.push_back(setting);
  }
  return parsed;
}

}  // namespace halvorn::sim
