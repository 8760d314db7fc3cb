// What each simulated product is made of and holds when it leaves the
// factory: one table of data per product.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "sim/simulated_hid_bus.h"
#include "transport/device_commands.h"

namespace halvorn::sim {

inline constexpr size_t kStatusLength = 8;
inline constexpr uint8_t kNoLed = 0xFF;

struct DeviceTable {
  std::string_view name;  // names the state file
  uint16_t vendorId;
  uint16_t cableProductId;
  uint16_t receiverProductId = 0;  // 0: cable only
  // Every interface of the product; commands (and notifications, when the
  // product has them) go through commandInterface.
  std::vector<SimInterface> (*interfaces)();
  uint8_t commandInterface;
  bool notifies = false;

  // The 34-byte information block: byte 5 key positions, 6 macro memory in
  // 128-byte units (the memory's real size), 7 link state.
  std::array<uint8_t, kDeviceInformationLength> information;

  // Settings memory: onboardProfiles blocks, settingsStride bytes apart, each
  // starting out as settingsBlock; address 0 is the current on-board profile.
  std::span<const uint8_t> settingsBlock;
  uint16_t settingsStride;
  uint8_t onboardProfiles;
  uint8_t dpiStageByte = 0;  // active DPI stage inside a block; 0: no DPI stages

  std::span<const uint8_t> keyTable = {};      // 3 bytes per key position; empty: none
  std::span<const uint8_t> keyByteTable = {};  // LED position per key position; empty: none
  bool functionLayer = false;                  // starts as a copy of the key table

  uint8_t colourPages = 0;  // of 512 bytes each
  uint8_t colourFill = 0;   // what a never-written page holds
  uint16_t recoilMemory = 0;
  uint16_t streamLength = 0;  // per-key colour stream buffer; a frame is 3 × byte 5 of it

  std::array<uint8_t, kStatusLength> status;
  // Sent when the user switches on-board profile p on the device itself:
  // profileEvent | p when profileEventCarriesProfile, else profileEvent. 0: none.
  uint16_t profileEvent = 0;
  bool profileEventCarriesProfile = false;
  bool ledRegisters = false;  // LEDs set by register reports (sim/headset_leds.h)

  uint16_t KeyPositions() const { return information[5]; }
  size_t MacroMemory() const { return size_t{information[6]} * kMacroMemoryUnitBytes; }
  size_t SettingsSize() const { return size_t{settingsStride} * onboardProfiles; }
  size_t FrameLength() const { return size_t{3} * information[5]; }
};

extern const DeviceTable kKeyboardTable;
extern const DeviceTable kMouseTable;
extern const DeviceTable kPadTable;
extern const DeviceTable kHeadsetTable;

}  // namespace halvorn::sim
