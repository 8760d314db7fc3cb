// One LED's colour as the device objects keep it: byte 0 red, byte 1 green,
// byte 2 blue, byte 3 level 0-255.
#pragma once

#include <cstdint>

#include "devices/lighting/lighting_tables.h"

namespace halvorn::devices {

constexpr uint32_t LedRecord(uint8_t red, uint8_t green, uint8_t blue, uint8_t level) {
  return uint32_t{red} | uint32_t{green} << 8 | uint32_t{blue} << 16 | uint32_t{level} << 24;
}
constexpr uint32_t LedRecord(Rgb colour, uint8_t level) {
  return LedRecord(colour.red, colour.green, colour.blue, level);
}
constexpr uint8_t RecordRed(uint32_t record) { return static_cast<uint8_t>(record); }
constexpr uint8_t RecordGreen(uint32_t record) { return static_cast<uint8_t>(record >> 8); }
constexpr uint8_t RecordBlue(uint32_t record) { return static_cast<uint8_t>(record >> 16); }
constexpr uint8_t RecordLevel(uint32_t record) { return static_cast<uint8_t>(record >> 24); }

// The colour value a key or LED button on the page takes: 0x00BBGGRR.
constexpr uint32_t ButtonColour(uint32_t record) { return record & 0x00FFFFFFu; }

// A level scaled by another level, as the effects combine curve and brightness.
constexpr uint8_t ScaleLevel(uint8_t level, uint8_t scale) { return static_cast<uint8_t>(level * scale / 256); }

}  // namespace halvorn::devices
