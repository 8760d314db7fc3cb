// The mouse's recoil patterns as it stores them: one image of the four gun
// files "ShootData_<n>.Shoot" of the mouse's data folder. All numbers little
// endian: signature 0x55AA, total size, record count 4, 10 reserved bytes,
// each record's offset, then the records (event count, 2 reserved bytes, 4
// bytes an event: delay, type with bit 7 for a press, button).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "profiles/macro_store.h"

namespace halvorn::devices {

inline constexpr size_t kRecoilGuns = 4;
inline constexpr uint16_t kRecoilSignature = 0x55AA;

std::filesystem::path RecoilFilePath(const std::filesystem::path& deviceFolder, size_t gun);

// The image of the four guns' events.
std::vector<uint8_t> BuildRecoilImage(std::span<const std::vector<profiles::MacroEventRecord>, kRecoilGuns> guns);

struct RecoilImage {
  std::vector<uint8_t> bytes;  // empty when a file could not be used
  std::string problem;         // which file, and why
};

// The image of the folder's gun files; a missing file is a gun without
// events. A file that exists but cannot be read, or is not an object with
// an "Events" list, gives no image (its pattern must not be replaced by an
// empty one on the mouse), and neither do guns that do not fit `capacity`.
RecoilImage ReadRecoilImage(const std::filesystem::path& deviceFolder, uint32_t capacity);

}  // namespace halvorn::devices
