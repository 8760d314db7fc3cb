// The lighting panel of a device page: the effect list, brightness, speed,
// direction, multicolour and the fixed colour (three numbers, a palette,
// swatches and a display), and the keyboard's custom-colour group and
// preset-colour lists. It shows a device's light record and tells which
// groups of controls each effect uses; what each change does is the page's
// routes' (light_control_routes). Which groups an effect uses is a table per
// device kind (data), so another device kind adds its table, not a panel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/profile_records.h"
#include "ui/container.h"

namespace dui {
class CComboUI;
class CEditUI;
class COptionUI;
class CSliderUI;
class CColorPaletteUI;
}  // namespace dui

namespace halvorn::devices {

enum class LightDeviceKind { kKeyboard = 1, kMouse = 2 };

class CLightControlUI : public dui::CHorizontalLayoutUI {
 public:
  std::string_view GetClass() const override { return "LightControl"; }

  void SetDeviceKind(LightDeviceKind kind) { kind_ = kind; }
  // The effect list: one item per name, an empty name hidden, and the
  // sliders' ranges.
  void FillEffectList(const std::vector<std::string>& names, int maxBrightness, int maxSpeed);
  // Every control from the record, and the groups its effect uses.
  void ShowLightRecord(const profiles::LightInfoRecord& record);
  // Shows the groups the effect uses (the device kind's table).
  void ApplyEffectLayout(int effect);

  // The music settings: the style, the seven-colour option, which colour
  // the colour controls edit ("ColorTypeFlags" set: the foreground) and
  // that colour; the colour controls are hidden for the style without one.
  void ShowMusicSettings(const profiles::AudioLightInfoRecord& music);
  // The settings with what the style list, the seven-colour option and the
  // colour options say; takeDisplay: the edited colour is the display's.
  profiles::AudioLightInfoRecord ReadMusicSettings(profiles::AudioLightInfoRecord music, bool takeDisplay);

  // Each colour has its fields, swatches, palette and display: the
  // effect's and the music's.
  enum class ColourSet { kEffect, kMusic };
  // The colour the three fields say: each clamped to 0-255 (an empty or
  // unreadable field is 0), the fields rewritten with what is used.
  uint32_t FieldColour(ColourSet set = ColourSet::kEffect);
  // The colour of swatch n (0xAARRGGBB), or nothing when there is none.
  std::optional<uint32_t> SwatchColour(int n, ColourSet set = ColourSet::kEffect) const;
  uint32_t PaletteColour(ColourSet set = ColourSet::kEffect) const;
  uint32_t DisplayColour(ColourSet set = ColourSet::kEffect) const;
  // A colour the fields, the palette and the display show.
  void ShowColour(uint32_t argb, ColourSet set = ColourSet::kEffect);

 private:
  dui::CControlUI* Find(std::string_view name) const;
  template <typename T>
  T* FindAs(std::string_view name) const;

  LightDeviceKind kind_ = LightDeviceKind::kKeyboard;
};

}  // namespace halvorn::devices
