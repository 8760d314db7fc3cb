// The keyboard's key positions (the page's "key_" buttons) with the
// assignment each one's key carries when it leaves the factory, and the maps
// from key positions to the keyboard's own key indices and LEDs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "devices/base/key_assignment.h"

namespace halvorn::devices {

inline constexpr size_t kKeyboardKeyPositions = 170;
// Positions the downloads send: the rest of the table is empty.
inline constexpr size_t kKeyboardSentPositions = 126;
inline constexpr uint8_t kNoKeyIndex = 255;

// Type 0x20 is an ordinary key (code 1 modifier bits, code 2 the HID usage);
// 0x20, 0, 0 is no key.
extern const std::array<KeyAssignment, kKeyboardKeyPositions> kKeyLayoutTable;

// Key position -> device key index and -> LED position; kNoKeyIndex for none.
struct KeyboardKeyMaps {
  std::array<uint8_t, kKeyboardKeyPositions> deviceKey;
  std::array<uint8_t, kKeyboardKeyPositions> led;
  KeyboardKeyMaps() {
    deviceKey.fill(kNoKeyIndex);
    led.fill(kNoKeyIndex);
  }
  // Every position with a key in the layout found a device key of its own.
  bool Complete() const;
  bool operator==(const KeyboardKeyMaps&) const = default;
};

// Finds, for each position, the first device key (of keyCount) whose entry
// in the standard table holds the position's factory assignment; then the
// LED of each found key from the key byte table. A table shorter than
// 3 x keyCount (or key bytes shorter than keyCount) is read as far as it goes.
KeyboardKeyMaps BuildKeyMaps(std::span<const uint8_t> standardTable, std::span<const uint8_t> keyBytes,
                             size_t keyCount);

// The LED of each mapped key from the key byte table (of keyCount bytes).
void FillKeyLeds(KeyboardKeyMaps& maps, std::span<const uint8_t> keyBytes, size_t keyCount);

}  // namespace halvorn::devices
