// The macro image the keyboard keeps in its macro memory (also the layout of
// the mouse's recoil image), little-endian:
//   0   magic 0x55AA          2   total length        4   macro count N
//   6   10 zero bytes         16  N record offsets from the image start
//   then per macro: event count E (16-bit), 2 zero bytes, E events of 4 bytes
//   (delay 16-bit, type with bit 7 set for a press, key or button code).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace halvorn {

inline constexpr uint16_t kMacroImageMagic = 0x55AA;
inline constexpr size_t kMacroImageHeaderLength = 16;

struct MacroEvent {
  uint16_t delayMs = 0;
  uint8_t type = 0;
  bool down = false;  // a press: bit 7 of the type byte
  uint8_t code = 0;
};

using MacroEvents = std::vector<MacroEvent>;

// The image of the macros in order. Nothing when it would not fit the
// 16-bit length and count fields.
std::optional<std::vector<uint8_t>> BuildMacroImage(const std::vector<MacroEvents>& macros);

// How many events must go for an image of imageLength bytes to fit into
// macro memory of the given size (in 128-byte units); 0 when it fits.
uint32_t MacroEventsToRemove(size_t imageLength, uint8_t memoryUnits);

// Reads an image back: nothing when the magic, lengths, count or offsets do
// not hold together.
std::optional<std::vector<MacroEvents>> ParseMacroImage(std::span<const uint8_t> image);

}  // namespace halvorn
