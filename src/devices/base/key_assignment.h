// A key's assignment as a device's key table holds it: a type and two codes.
#pragma once

#include <cstdint>

namespace halvorn::devices {

struct KeyAssignment {
  uint8_t type = 0;
  uint8_t code1 = 0;
  uint8_t code2 = 0;
  bool operator==(const KeyAssignment&) const = default;
};

}  // namespace halvorn::devices
