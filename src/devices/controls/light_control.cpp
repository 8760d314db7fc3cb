/*
 * Shows a device's light settings in the light panel and reads colours and music settings back
 * from it. For each device kind, tables of effect numbers decide which groups are enabled, which
 * extra parts show and which captions the two direction options carry. ShowLightRecord puts a
 * stored light record into the controls and then applies its effect's layout. Colours come in two
 * sets, the effect's and the music's, each with three channel edits, swatches, a palette and a
 * display button, chosen by ColourSet. Controls are looked up by name on each use, and a missing
 * one is skipped.
 */
#include "devices/controls/light_control.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <span>

#include "ui/color_palette.h"
#include "ui/combo.h"
#include "ui/edit.h"
#include "ui/list.h"
#include "ui/option.h"
#include "ui/slider.h"

namespace halvorn::devices {
namespace {

// Every effect item FillEffectList adds gets this fixed height.
constexpr int kEffectItemHeight = 30;
// The controls of each colour the panel edits.
struct ColourControls {
  const char* fields[3];
  const char* swatchPrefix;
  const char* palette;
  const char* display;
};
// Swatch names are the prefix followed by a number, as SwatchColour builds them.
constexpr ColourControls kEffectColour{
    {"deng_edit_R", "deng_edit_G", "deng_edit_B"}, "color_option_", "deng_Color_Pallet", "deng_colordp_btn"};
constexpr ColourControls kMusicColour{{"deng_audioedit_R", "deng_audioedit_G", "deng_audioedit_B"},
                                      "audiocolor_option_",
                                      "deng_audioColor_Pallet",
                                      "deng_audiocolordp_btn"};
const ColourControls& ControlsOf(CLightControlUI::ColourSet set) {
  // Any set other than kMusic gets the effect's controls.
  return set == CLightControlUI::ColourSet::kMusic ? kMusicColour : kEffectColour;
}
// The music style that has no colour.
constexpr uint8_t kColourlessMusicStyle = 3;

// The groups an effect enables or disables, in this order.
constexpr const char* kGroups[] = {"lighteffect_layout", "deng_7color_check", "deng_color_layout", "colorpallet_layout",
                                   "deng_light_layout",  "deng_speed_layout", "deng_fx_layout"};
// Each row's groups string is read at every index below this, so it must have one letter per
// group: seven.
constexpr size_t kGroupCount = std::size(kGroups);

// What else an effect shows.
enum Extra : uint8_t {
  kNone = 0,
  kSpeedHidden = 1,     // the speed has no meaning at all
  kCustomShown = 2,     // the custom-colour groups
  kPresetShown = 4,     // the preset colours
  kColourDisabled = 8,  // the whole colour card
  kMusicShown = 16,     // the music styles, and the colour card's music page
};

// The direction options' captions, left option first.
struct Captions {
  const char* left;
  const char* right;
};
constexpr Captions kHorizontal{"light_set_right_to_left_text", "light_set_left_to_right_text"};
constexpr Captions kTurning{"light_set_clockwise_text", "light_set_anticlockwise_text"};
constexpr Captions kUpward{"light_set_down_to_up_text", "light_set_up_to_down_text"};
// kDownward is kUpward with its two captions swapped.
constexpr Captions kDownward{"light_set_up_to_down_text", "light_set_down_to_up_text"};
constexpr Captions kInward{"light_set_outside_to_inside_text", "light_set_inside_to_outside_text"};

// One row of a device kind's table: the effects it covers, "E"nabled or
// "D"isabled per group, the extras and the direction's captions.
struct EffectLayout {
  // Only the first effectCount entries count; the rest of the array is ignored.
  std::array<uint8_t, 12> effects;
  uint8_t effectCount;
  // One letter per entry of kGroups, in its order; only 'E' enables.
  const char* groups;
  uint8_t extras = kNone;
  Captions captions = kHorizontal;
};

// Worked case: keyboard effect 11 falls in the third row, so lighteffect_layout, deng_light_layout
// and deng_speed_layout are enabled, the other four groups are disabled, and then the colour card
// goes off as a whole.
constexpr EffectLayout kKeyboardLayouts[] = {
    {{1, 2}, 2, "EEEEEEE"},
    {{3}, 1, "EEEEEEE", kNone, kTurning},
    {{4, 11, 26}, 3, "EDDDEED", kColourDisabled},
    {{5, 7, 8, 9, 10, 13, 14, 15, 22, 23, 25}, 11, "EEEEEED"},
    {{6, 16}, 2, "EEEEEDD"},
    {{12}, 1, "EDDDEEE", kNone, kUpward},
    {{17}, 1, "EDDDEED", kSpeedHidden | kPresetShown | kColourDisabled},
    {{18}, 1, "EDDDEDE", kColourDisabled, kInward},
    {{20}, 1, "EDEEEDD", kSpeedHidden | kCustomShown},
    {{21}, 1, "EEEEEEE", kNone, kDownward},
    {{24}, 1, "EEEEEEE", kNone, kTurning},
    {{27}, 1, "EDDDEED"},
    {{28}, 1, "EDDDDDD"},
    {{29}, 1, "EEEEEDE", kSpeedHidden | kMusicShown},
    {{30}, 1, "EDDDEDD", kColourDisabled},
};
// The mouse's built-in modes (0-11); its user-made ones (12 on) are others.
constexpr EffectLayout kMouseLayouts[] = {
    {{0, 5, 9}, 3, "EEEEEEE"},
    {{1}, 1, "EDDDEED", kColourDisabled},
    {{2, 4, 6}, 3, "EEEEEED"},
    {{3}, 1, "EEEEEDD"},
    {{7, 8}, 2, "EDDDEED", kColourDisabled},
    {{10}, 1, "EDDDDDD", kSpeedHidden | kColourDisabled},
    {{11}, 1, "EEEEEDE", kSpeedHidden | kMusicShown},
};
// The row for an effect no row lists and for a device kind with no table: only the effect list's
// group enabled, no extras, horizontal captions.
constexpr EffectLayout kOtherEffect{{}, 0, "EDDDDDD"};

// Each device kind's table; a kind joins with its rows.
struct KindLayouts {
  LightDeviceKind kind;
  std::span<const EffectLayout> rows;
};
// Only keyboards and mice have tables; every other kind gets kOtherEffect.
constexpr KindLayouts kLayoutsByKind[] = {{LightDeviceKind::kKeyboard, kKeyboardLayouts},
                                          {LightDeviceKind::kMouse, kMouseLayouts}};

// Finds the kind's table, then the first row that lists the effect.
const EffectLayout& LayoutOf(LightDeviceKind kind, int effect) {
  const auto table = std::find_if(std::begin(kLayoutsByKind), std::end(kLayoutsByKind),
                                  [kind](const KindLayouts& candidate) { return candidate.kind == kind; });
  if (table == std::end(kLayoutsByKind)) return kOtherEffect;
  for (const EffectLayout& row : table->rows) {
    if (std::find(row.effects.begin(), row.effects.begin() + row.effectCount, effect) !=
        row.effects.begin() + row.effectCount) {
      return row;
    }
  }
  return kOtherEffect;
}

uint32_t Argb(uint8_t red, uint8_t green, uint8_t blue) {
  // Alpha is always opaque: (0x12, 0x34, 0x56) gives 0xFF123456.
  return 0xFF000000u | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
}

}  // namespace

dui::CControlUI* CLightControlUI::Find(std::string_view name) const {
  // Searches this panel's controls by name; the const_cast lets the const colour readers look
  // controls up.
  return dui::FindNamedControl(const_cast<CLightControlUI&>(*this), name);
}

template <typename T>
T* CLightControlUI::FindAs(std::string_view name) const {
  // Null when the name is missing or the control is not a T.
  return dynamic_cast<T*>(Find(name));
}

// Replaces the effect list's items and sets the brightness and speed sliders' maxima.
void CLightControlUI::FillEffectList(const std::vector<std::string>& names, int maxBrightness, int maxSpeed) {
  if (auto* list = FindAs<dui::CComboUI>("light_combo_modeSelect")) {
    list->RemoveAll();
    for (size_t i = 0; i < names.size(); ++i) {
      auto* item = new dui::CListLabelElementUI;
      item->SetText(names[i]);
      item->SetToolTip(names[i]);
      item->SetFixedHeight(kEffectItemHeight);
      // An empty name still gets its item, but hidden, so each item's index stays its position in
      // names, the number ShowLightRecord selects and uses as the effect.
      item->SetVisible(!names[i].empty());
      if (!list->Add(item)) delete item;
    }
  }
  if (auto* brightness = FindAs<dui::CSliderUI>("deng_light_slider")) brightness->SetMaxValue(maxBrightness);
  if (auto* speed = FindAs<dui::CSliderUI>("deng_speed_slider")) speed->SetMaxValue(maxSpeed);
}

void CLightControlUI::ShowLightRecord(const profiles::LightInfoRecord& record) {
  // selectItem is both the list index selected here and the effect number whose layout is applied
  // at the end.
  if (auto* list = FindAs<dui::CComboUI>("light_combo_modeSelect")) list->SelectItem(record.selectItem);
  // The stage the keyboard holds, as it holds it.
  if (auto* brightness = FindAs<dui::CSliderUI>("deng_light_slider")) brightness->SetValue(record.light);
  if (auto* speed = FindAs<dui::CSliderUI>("deng_speed_slider")) speed->SetValue(record.speed);
  // fx 1 selects the left direction option and any other value the right, so exactly one of the
  // two is selected.
  if (auto* left = FindAs<dui::COptionUI>("deng_FXL_check")) left->Selected(record.fx == 1, false);
  if (auto* right = FindAs<dui::COptionUI>("deng_FXR_check")) right->Selected(record.fx != 1, false);
  if (auto* multi = FindAs<dui::COptionUI>("deng_7color_check")) multi->Selected(record.multiColor != 0, false);
  if (auto* group = FindAs<dui::CComboUI>("light_combo_custommodeSelect")) group->SelectItem(record.customGroup);
  if (auto* preset = FindAs<dui::CComboUI>("light_combo_ZZCCmodeSelect")) preset->SelectItem(record.zzccLedMode);
  // The record's colour goes to the effect colour set.
  ShowColour(Argb(record.red, record.green, record.blue));
  ApplyEffectLayout(record.selectItem);
}

void CLightControlUI::ApplyEffectLayout(int effect) {
  const EffectLayout& layout = LayoutOf(kind_, effect);
  // The card is enabled first, so a previous effect's kColourDisabled does not leave its groups
  // off.
  dui::SetEnabledWithin(Find("light_color_layout"), true);
  // Each group is enabled or disabled together with everything inside it, by its letter.
  for (size_t g = 0; g < kGroupCount; ++g) dui::SetEnabledWithin(Find(kGroups[g]), layout.groups[g] == 'E');
  if (dui::CControlUI* speed = Find("deng_speed_layout")) speed->SetVisible(!(layout.extras & kSpeedHidden));
  if (dui::CControlUI* custom = Find("lightcustom_layout")) custom->SetVisible(layout.extras & kCustomShown);
  if (dui::CControlUI* preset = Find("light_combo_ZZCCmodeSelectLayout")) {
    preset->SetVisible(layout.extras & kPresetShown);
  }
  if (dui::CControlUI* music = Find("light_combo_AudiomodeSelectLayout"))
    music->SetVisible(layout.extras & kMusicShown);
  if (auto* pages = FindAs<dui::CTabLayoutUI>("light_color_tablayout")) {
    // Tab page 1 is the music colour page, and page 0 the effect colour page.
    pages->SelectItem((layout.extras & kMusicShown) ? 1 : 0);
  }
  // The colour card goes off as a whole after its groups were set.
  if (layout.extras & kColourDisabled) dui::SetEnabledWithin(Find("light_color_layout"), false);
  // The captions change with the effect, while the options' selection stays.
  if (auto* left = FindAs<dui::COptionUI>("deng_FXL_check")) left->SetTextId(layout.captions.left);
  if (auto* right = FindAs<dui::COptionUI>("deng_FXR_check")) right->SetTextId(layout.captions.right);
}

// Reads the three channel edits as 0-255 and rewrites any edit whose text differs from the value
// taken: "300" becomes 255, "-5" and "abc" become 0, "007" becomes 7 and "12x" becomes 12, and
// each edit then shows that number. A missing edit leaves its channel at 0.
uint32_t CLightControlUI::FieldColour(ColourSet set) {
  const ColourControls& controls = ControlsOf(set);
  std::array<uint8_t, 3> channels{};
  for (size_t c = 0; c < channels.size(); ++c) {
    auto* field = FindAs<dui::CEditUI>(controls.fields[c]);
    if (!field) continue;
    const std::string text = field->GetText();
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Anything but a number is 0; a number past the channel is its top.
    if (error == std::errc::result_out_of_range) value = text.starts_with('-') ? 0 : 255;
    if (error != std::errc() && error != std::errc::result_out_of_range) value = 0;
    channels[c] = static_cast<uint8_t>(std::clamp(value, 0, 255));
    if (std::to_string(channels[c]) != text) field->SetText(std::to_string(channels[c]));
  }
  return Argb(channels[0], channels[1], channels[2]);
}

std::optional<uint32_t> CLightControlUI::SwatchColour(int n, ColourSet set) const {
  const dui::CControlUI* swatch = Find(ControlsOf(set).swatchPrefix + std::to_string(n));
  if (!swatch) return std::nullopt;
  // Alpha is forced opaque; a swatch number with no control gives nullopt.
  return swatch->GetBkColor() | 0xFF000000u;
}

uint32_t CLightControlUI::PaletteColour(ColourSet set) const {
  const auto* palette = FindAs<dui::CColorPaletteUI>(ControlsOf(set).palette);
  // Opaque black when the palette is missing.
  return palette ? palette->GetSelectColor() | 0xFF000000u : 0xFF000000u;
}

uint32_t CLightControlUI::DisplayColour(ColourSet set) const {
  const dui::CControlUI* display = Find(ControlsOf(set).display);
  // Opaque black when the display is missing.
  return display ? display->GetBkColor() | 0xFF000000u : 0xFF000000u;
}

void CLightControlUI::ShowColour(uint32_t argb, ColourSet set) {
  const ColourControls& controls = ControlsOf(set);
  // Red from bits 16-23, green from 8-15, blue from 0-7; the alpha byte is not shown in the edits.
  const uint8_t channels[] = {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                              static_cast<uint8_t>(argb)};
  for (size_t c = 0; c < std::size(controls.fields); ++c) {
    if (auto* field = FindAs<dui::CEditUI>(controls.fields[c])) field->SetText(std::to_string(channels[c]));
  }
  // The palette gets the colour as passed, and the display an opaque one.
  if (auto* palette = FindAs<dui::CColorPaletteUI>(controls.palette)) palette->SetSelectColor(argb);
  if (dui::CControlUI* display = Find(controls.display)) display->SetBkColor(argb | 0xFF000000u);
}

void CLightControlUI::ShowMusicSettings(const profiles::AudioLightInfoRecord& music) {
  if (auto* styles = FindAs<dui::CComboUI>("light_combo_audiomodeSelect")) styles->SelectItem(music.audioMode);
  // Any nonzero colour type means the foreground colour.
  const bool foreground = music.colorTypeFlags != 0;
  if (auto* option = FindAs<dui::COptionUI>("audio_FgColor_check")) option->Selected(foreground, false);
  if (auto* option = FindAs<dui::COptionUI>("audio_BkColor_check")) option->Selected(!foreground, false);
  if (auto* seven = FindAs<dui::COptionUI>("deng_7audiocolor_check")) {
    // The seven-colour option is selected and enabled only in foreground mode.
    seven->Selected(foreground && music.sevenColorFlags != 0, false);
    seven->SetEnabled(foreground);
  }
  ShowColour(
      foreground ? Argb(music.fgRed, music.fgGreen, music.fgBlue) : Argb(music.bkRed, music.bkGreen, music.bkBlue),
      ColourSet::kMusic);
  // Style 3 hides both colour groups, although the colour edits are still written above.
  const bool coloured = music.audioMode != kColourlessMusicStyle;
  for (const char* layout : {"light_audiocolor_layout", "audiocolorpallet_layout"}) {
    if (dui::CControlUI* group = Find(layout)) group->SetVisible(coloured);
  }
}

// Updates the record passed in only where the controls say something: the style only when one is
// selected, and the colour type only when the opposite option is selected, so a nonzero type is
// kept as it is rather than set to 1. The seven-colour flag is read only in foreground mode. With
// takeDisplay, the display's colour goes to the foreground or background channels according to the
// resulting type.
profiles::AudioLightInfoRecord CLightControlUI::ReadMusicSettings(profiles::AudioLightInfoRecord music,
                                                                  bool takeDisplay) {
  if (const auto* styles = FindAs<dui::CComboUI>("light_combo_audiomodeSelect"); styles && styles->GetCurSel() >= 0) {
    music.audioMode = static_cast<uint8_t>(styles->GetCurSel());
  }
  const auto* seven = FindAs<dui::COptionUI>("deng_7audiocolor_check");
  const auto* background = FindAs<dui::COptionUI>("audio_BkColor_check");
  const auto* foreground = FindAs<dui::COptionUI>("audio_FgColor_check");
  if (music.colorTypeFlags && background && background->IsSelected()) music.colorTypeFlags = 0;
  if (!music.colorTypeFlags && foreground && foreground->IsSelected()) music.colorTypeFlags = 1;
  if (seven && music.colorTypeFlags) music.sevenColorFlags = seven->IsSelected() ? 1 : 0;
  if (takeDisplay) {
    const uint32_t colour = DisplayColour(ColourSet::kMusic);
    // The background channels, unless the type is foreground.
    uint8_t* target[] = {&music.bkRed, &music.bkGreen, &music.bkBlue};
    if (music.colorTypeFlags) {
      target[0] = &music.fgRed, target[1] = &music.fgGreen, target[2] = &music.fgBlue;
    }
    *target[0] = static_cast<uint8_t>(colour >> 16);
    *target[1] = static_cast<uint8_t>(colour >> 8);
    *target[2] = static_cast<uint8_t>(colour);
  }
  return music;
}

}  // namespace halvorn::devices
