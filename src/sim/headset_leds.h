// The headset's LED registers, set by 17-byte output reports:
//   0 0xFF   1 target 0x22 or 0x44   2 register   3 0   4-10 channel values
// Registers 0xAA, 0xAB, 0xAC hold red, green, blue of LEDs 0-6; 0xAD, 0xAE,
// 0xAF those of LEDs 7-12.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace halvorn::sim {

inline constexpr uint8_t kLedReportId = 0xFF;
inline constexpr size_t kHeadsetLedCount = 13;

class HeadsetLeds {
 public:
  struct Plane {
    std::array<uint8_t, kHeadsetLedCount> red{}, green{}, blue{};
  };

  // False (nothing changes) for a report that is not a valid register write.
  bool Apply(std::span<const uint8_t> report);
  // target 0x22 or 0x44.
  const Plane& Target(uint8_t target) const { return targets_[target == 0x44 ? 1 : 0]; }
  uint32_t Reports() const { return reports_; }

 private:
  std::array<Plane, 2> targets_{};
  uint32_t reports_ = 0;
};

}  // namespace halvorn::sim
