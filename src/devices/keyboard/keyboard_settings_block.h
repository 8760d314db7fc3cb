// The keyboard's on-board settings: a 33-byte block per on-board profile in
// its settings memory, p x 33 bytes in. What the program writes comes from
// the profile's light record and system settings; bytes the program does
// not own go back as they were read.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "profiles/profile_records.h"

namespace halvorn::devices {

inline constexpr uint16_t kKeyboardSettingsLength = 33;
// On-board profiles; the byte at settings address 0 is the one in use.
inline constexpr uint8_t kKeyboardOnboardProfiles = 4;
using KeyboardSettingsBlock = std::array<uint8_t, kKeyboardSettingsLength>;
// Effects the program streams itself: the keyboard is told 0xFE.
inline constexpr uint8_t kHostDrawnEffectCode = 0xFE;
inline constexpr uint8_t kMaxKeyboardSpeed = 4;
inline constexpr uint8_t kMaxKeyboardBrightness = 4;
inline constexpr uint8_t kPollingRateOptions = 4;

// The block to write: `last` (the last block read or written) with the
// light record, the system settings and byte 0 filled in. modeValues: the
// keyboard's code of each built-in effect in menu order.
KeyboardSettingsBlock EncodeKeyboardSettings(const KeyboardSettingsBlock& last, const profiles::LightInfoRecord& light,
                                             const profiles::KeyboardSystemStages& system,
                                             std::span<const int32_t> modeValues, uint8_t byte0);

// Reads a block into the light record and system settings. An effect code
// of 0xFE, or one the list does not have, keeps the effect; brightness and
// speed out of range are clamped.
void DecodeKeyboardSettings(const KeyboardSettingsBlock& block, std::span<const int32_t> modeValues,
                            profiles::LightInfoRecord& light, profiles::KeyboardSystemStages& system);

}  // namespace halvorn::devices
