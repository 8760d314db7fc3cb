/*
 * Finds which key position holds each of the eleven mouse button kinds. It matches the kind's
 * factory function first against each key's recorded default in the profile, then against the
 * mouse's table, where each position takes 3 bytes. Kinds are resolved in table order, and
 * positions already given to an earlier kind are skipped, so earlier kinds win a shared position.
 */
#include "devices/mouse/mouse_buttons.h"

#include <algorithm>

namespace halvorn::devices {

// Order matters: a kind earlier in the table is matched first and takes its position before later
// kinds.
const std::array<MouseButtonKind, kMouseButtonKinds> kMouseButtonKindTable{{
    {0x10, 0x01, 0x00, "mouse_key_left"},
    {0x10, 0x02, 0x00, "mouse_key_right"},
    {0x10, 0x04, 0x00, "mouse_key_middle"},
    {0x10, 0x10, 0x00, "mouse_key_forward"},
    {0x10, 0x08, 0x00, "mouse_key_back"},
    {0x13, 0x01, 0x00, "mouse_key_DPI_add"},
    {0x13, 0x02, 0x00, "mouse_key_DPI_sub"},
    {0x13, 0x03, 0x00, "mouse_key_DPI_loop"},
    {0xA0, 0x1B, 0x00, "keyboard_key_GM"},
    {0x16, 0x90, 0x01, "mouse_key_M8_key"},
    {0x14, 0x78, 0x02, "mouse_key_fire_key"},
}};

ButtonPositions FindButtonPositions(const std::vector<profiles::KeyListEntry>& keys, std::span<const uint8_t> table,
                                    size_t positions) {
  ButtonPositions found;
  found.fill(kNoButtonPosition);
  // Counts only whole 3-byte entries, so a short table cannot be read past its end.
  const size_t inTable = std::min(positions, table.size() / 3);
  // A linear search of the positions found so far.
  auto taken = [&](int position) { return std::find(found.begin(), found.end(), position) != found.end(); };
  for (size_t k = 0; k < kMouseButtonKinds; ++k) {
    const MouseButtonKind& kind = kMouseButtonKindTable[k];
    for (const profiles::KeyListEntry& key : keys) {
      if (key.position < positions && !taken(key.position) && key.defaultType == kind.type &&
          key.defaultCode1 == kind.code1 && key.defaultCode2 == kind.code2) {
        found[k] = key.position;
        break;
      }
    }
    // The table is searched only when no key's default matched this kind.
    if (found[k] != kNoButtonPosition) continue;
    for (size_t p = 0; p < inTable; ++p) {
      if (!taken(static_cast<int>(p)) && table[3 * p] == kind.type && table[3 * p + 1] == kind.code1 &&
          table[3 * p + 2] == kind.code2) {
        found[k] = static_cast<int>(p);
        break;
      }
    }
  }
  return found;
}

}  // namespace halvorn::devices
