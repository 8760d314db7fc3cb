// Faults a simulated device can be started with, named in its entry of the
// --simulate list: "keyboard:fail-chunk=2:stray-replies=1,mouse-receiver:out-of-reach".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/firmware_core.h"
#include "sim/simulated_hid_bus.h"

namespace halvorn::sim {

// Who a fault is set on: the product's firmware (shared by its cable and
// receiver entries), the receiver's link to it, or the device's place on the bus.
enum class FaultTarget { Firmware, Receiver, Bus };

// Where the faults of one entry are collected before they are set.
struct FaultSettings {
  FirmwareFaults firmware;
  bool outOfReach = false;
  SimFaults bus;
};

struct FaultOption {
  std::string_view name;
  FaultTarget target;
  uint32_t maxValue;  // the number after '=' runs from 1 to this; 0: no number
  void (*apply)(FaultSettings& settings, uint32_t value);
};

struct FaultSetting {
  const FaultOption* option;
  uint32_t value;  // 0 for a fault without a number
};

// One entry of the list: a device name and the faults after it.
struct SimulatedEntry {
  std::string name;
  std::vector<FaultSetting> faults;
};

// Splits "name[:fault[=N]]..."; nothing (and *error says why) for an unknown
// fault, a missing or bad number, or a number given to a fault without one.
// The name itself is checked by the caller.
std::optional<SimulatedEntry> ParseSimulatedEntry(std::string_view entry, std::string* error);

}  // namespace halvorn::sim
