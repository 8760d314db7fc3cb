// The keyboard's profile record: the shared record plus the keyboard's
// system settings ("SystemStages") and its custom colour groups
// ("CustomLightMode").
#pragma once

#include <cstdint>
#include <vector>

#include "profiles/profile_data.h"

namespace halvorn::profiles {

// A custom colour: red in the lowest byte, then green, blue, and alpha in the
// highest byte.
using CustomColor = uint32_t;

class CKeyboardProfiledata : public CBasicProfiledata {
 public:
  KeyboardSystemStages GetSystemStages();
  void SetSystemStages(const KeyboardSystemStages& stages);

  // The first `count` colours of colour group `group`. LEDs the document
  // lacks are written into it as black and read as black. A group outside
  // 0 .. kMaxColourGroups - 1 or a count above kMaxLedPositions reads as an
  // empty list and changes nothing.
  std::vector<CustomColor> GetCustomLightColors(int group, int count);
  // Writes colour i as LED i of the group (at most kMaxLedPositions).
  void SetCustomLightColors(const std::vector<CustomColor>& colors, int group);
  int GetCustomLightGroup();
  void SetCustomLightGroup(int group);

  // The function layer ("FunctionKeyList"), loaded and saved with the
  // profile. A profile without it reads as every key at its default
  // assignment: nothing remapped.
  std::vector<KeyListEntry> GetFunctionKeyList();
  void SetFunctionKeyList(const std::vector<KeyListEntry>& list);

 private:
  KeyboardSystemStages systemStages_;
  std::vector<CustomColor> customColors_;
  int customGroup_ = 0;
  std::vector<KeyListEntry> functionKeyList_;
};

}  // namespace halvorn::profiles
