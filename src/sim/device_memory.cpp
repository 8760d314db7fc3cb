/*
 * Builds a device's factory memory from its DeviceTable. It also exposes the eight regions as a
 * fixed array of pointers for code that walks them in their stored order. That order is defined
 * once in the non-const Regions, and the const overload reuses it.
 */
#include "sim/device_memory.h"

#include <algorithm>

namespace halvorn::sim {

DeviceMemory DeviceMemory::Fresh(const DeviceTable& table) {
  DeviceMemory memory;
  memory.information.assign(table.information.begin(), table.information.end());
  memory.settings.assign(table.SettingsSize(), 0);
  for (size_t profile = 0; profile < table.onboardProfiles; ++profile) {
    // Each on-board profile gets the same settings block at profile × stride. A block longer than
    // the stride is cut, so it cannot spill into the next profile, and the bytes after it stay
    // zero. For example, the mouse gets 71 bytes at 0, 128, 256 and 384, with 57 zero bytes after
    // each.
    const size_t length = std::min<size_t>(table.settingsBlock.size(), table.settingsStride);
    std::copy_n(table.settingsBlock.begin(), length,
                memory.settings.begin() + profile * table.settingsStride);
  }
  memory.keyTable.assign(table.keyTable.begin(), table.keyTable.end());
  // The function layer starts as a copy of the standard key table; without a function layer it
  // stays empty.
  if (table.functionLayer) memory.functionLayerTable = memory.keyTable;
  memory.keyByteTable.assign(table.keyByteTable.begin(), table.keyByteTable.end());
  // The page count is widened to size_t before multiplying. Every byte of every page starts at
  // colourFill.
  memory.colourPages.assign(size_t{table.colourPages} * kColourPageSize, table.colourFill);
  memory.macroMemory.assign(table.MacroMemory(), 0);
  memory.recoilMemory.assign(table.recoilMemory, 0);
  return memory;
}

std::array<std::vector<uint8_t>*, DeviceMemory::kRegionCount> DeviceMemory::Regions() {
  return {&information, &settings,    &keyTable,    &functionLayerTable,
          &keyByteTable, &colourPages, &macroMemory, &recoilMemory};
}

std::array<const std::vector<uint8_t>*, DeviceMemory::kRegionCount> DeviceMemory::Regions() const {
  std::array<const std::vector<uint8_t>*, kRegionCount> regions;
  // const_cast is used only to reuse the one ordered listing; the pointers become const as they
  // are copied.
  std::ranges::copy(const_cast<DeviceMemory*>(this)->Regions(), regions.begin());
  return regions;
}

}  // namespace halvorn::sim
