// Everything a simulated device keeps across power cycles, as flat regions
// that the commands address byte by byte.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/device_tables.h"

namespace halvorn::sim {

struct DeviceMemory {
  std::vector<uint8_t> information;         // 0x03 / 0x04
  std::vector<uint8_t> settings;            // 0x05 / 0x06
  std::vector<uint8_t> keyTable;            // 0x07 / 0x09
  std::vector<uint8_t> functionLayerTable;  // 0x27
  std::vector<uint8_t> keyByteTable;        // 0x1B
  std::vector<uint8_t> colourPages;         // 0x0A / 0x0B, page × 512 + offset
  std::vector<uint8_t> macroMemory;         // 0x15, the last accepted image
  std::vector<uint8_t> recoilMemory;        // 0x17, the last accepted image

  static constexpr size_t kRegionCount = 8;

  // What the product holds when it leaves the factory.
  static DeviceMemory Fresh(const DeviceTable& table);

  // The regions in their stored order.
  std::array<std::vector<uint8_t>*, kRegionCount> Regions();
  std::array<const std::vector<uint8_t>*, kRegionCount> Regions() const;

  bool operator==(const DeviceMemory&) const = default;
};

}  // namespace halvorn::sim
