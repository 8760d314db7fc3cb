// The mouse's physical buttons: eleven kinds, each with the function it has
// from the factory and its label. Which key position of the button table a
// kind sits at is found by that factory function, in the profile's record
// of each position's default first (so that a button the user remapped on
// the mouse is still found), then in the table the mouse reports.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "profiles/profile_records.h"

namespace halvorn::devices {

inline constexpr size_t kMouseButtonKinds = 11;
// The position of a kind the mouse does not have.
inline constexpr int kNoButtonPosition = 170;

struct MouseButtonKind {
  uint8_t type, code1, code2;
  const char* label;  // language key
};

extern const std::array<MouseButtonKind, kMouseButtonKinds> kMouseButtonKindTable;

using ButtonPositions = std::array<int, kMouseButtonKinds>;

// Each kind's key position: the first position whose default in `keys`
// is the kind's factory function, else the first position of `table`
// (3 bytes a position, `positions` of them) holding it, else
// kNoButtonPosition. A position goes to one kind only.
ButtonPositions FindButtonPositions(const std::vector<profiles::KeyListEntry>& keys, std::span<const uint8_t> table,
                                    size_t positions);

}  // namespace halvorn::devices
