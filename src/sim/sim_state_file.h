// A simulated device's memory in a file, so that it survives a restart.
//
// Format, little-endian: "HLVNSIMS", version (16-bit), the device's name
// (8-bit length, bytes), the region count (8-bit), each region as a 32-bit
// length and its bytes, then a 32-bit FNV-1a hash of everything before it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/device_memory.h"

namespace halvorn::sim {

std::vector<uint8_t> EncodeDeviceMemory(std::string_view name, const DeviceMemory& memory);
// Nothing when the bytes are not a state of this device whose regions have
// exactly the sizes of shape's.
std::optional<DeviceMemory> DecodeDeviceMemory(std::span<const uint8_t> bytes,
                                               std::string_view name, const DeviceMemory& shape);

// Temp file in the same folder, fsync, rename. False (and *error) on failure.
bool SaveDeviceMemory(const std::filesystem::path& file, std::string_view name,
                      const DeviceMemory& memory, std::string* error);

// The memory stored in file; the table's fresh memory when there is none. A
// file that cannot be used is moved aside (see MoveAside); when even that
// fails, writable is false so that nothing overwrites it.
struct LoadedMemory {
  DeviceMemory memory;
  bool writable = true;
};
LoadedMemory LoadDeviceMemory(const std::filesystem::path& file, const DeviceTable& table);

}  // namespace halvorn::sim
