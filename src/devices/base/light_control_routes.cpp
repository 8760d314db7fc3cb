/*
 * Connects the lighting panel's notifications to changes of the device's light record, or of its
 * separate music light record. Most handlers go through ChangeLight, which copies the record,
 * applies a lambda and writes it back. It then saves the profile, reloads the settings, downloads
 * them and refreshes the panel. ChangeByte accepts a combo index or slider value only within 0 to
 * 255. A chosen colour branches in ColourChosen: in per-key colour mode it goes to the selected
 * key buttons, otherwise into the record's fixed colour. Music controls go through ChangeMusic,
 * which rereads the panel into the music record and shows it again.
 */
#include "devices/base/light_control_routes.h"

#include <functional>

#include "devices/base/device_notices.h"
#include "devices/controls/device_key_button.h"
#include "devices/controls/light_control.h"
#include "ui/color_palette.h"
#include "ui/colour_order.h"
#include "ui/combo.h"
#include "ui/option.h"
#include "ui/paint_manager.h"
#include "ui/slider.h"

namespace halvorn::devices {
namespace {

using dui::RouteHit;
using dui::TNotifyUI;
using profiles::LightInfoRecord;

}  // namespace

// The lambda works on a copy of the current record, so it only has to touch the fields it changes.
// The record is set on the device before the profile is saved and the settings are loaded and
// downloaded.
void ChangeLight(CQuenloUSBDevice& device, const std::function<void(LightInfoRecord&)>& change) {
  device.Channel().SetLightPaused(false);
  LightInfoRecord light = device.GetLightRecord();
  change(light);
  device.SetLightRecord(light);
  device.SaveProfile();
  device.LoadLightSettings();
  device.SettingsDownload(0);
  ShowLightSettings(device);
}

namespace {

// The selected buttons are the keys taken for their own colour, whether by rubber band or by
// toggling clicks.
std::vector<int> ChosenKeys(const CQuenloUSBDevice& device) {
  std::vector<int> positions;
  for (int j = 0; j < device.GetKeyCount(); ++j) {
    if (CDeviceKeyButtonUI* button = device.KeyButton(j); button && button->IsSelected()) positions.push_back(j);
  }
  return positions;
}

// Both must hold: the device supports per-key colours, and the current effect is the per-key
// colour effect.
bool ShowsOwnColours(const CQuenloUSBDevice& device) {
  return device.HasCustomColours() && device.GetLightRecord().selectItem == kCustomColourEffect;
}

// A colour chosen (0xAARRGGBB): the chosen keys' own colour while every key
// shows its own, else the effect's fixed colour (multicolour off).
void ColourChosen(CQuenloUSBDevice& device, uint32_t argb) {
  // In per-key mode the record is not touched and nothing is saved here. With no key selected, the
  // colour is only shown on the panel.
  if (ShowsOwnColours(device)) {
    const std::vector<int> keys = ChosenKeys(device);
    if (!keys.empty()) device.SetCustomColours(keys, dui::BgrFromArgb(argb));
    if (CLightControlUI* panel = device.LightPanel()) panel->ShowColour(argb);
    return;
  }
  ChangeLight(device, [argb](LightInfoRecord& light) {
    // Example: 0xFF102030 gives red 0x10, green 0x20 and blue 0x30. The shifts and truncating
    // casts drop the alpha byte.
    light.red = static_cast<uint8_t>(argb >> 16);
    light.green = static_cast<uint8_t>(argb >> 8);
    light.blue = static_cast<uint8_t>(argb);
    light.multiColor = 0;
  });
}

// Returns -1 when the sender is not a combo, which ChangeByte then rejects.
int ComboChoice(const TNotifyUI& msg) {
  const auto* combo = dynamic_cast<const dui::CComboUI*>(msg.sender);
  return combo ? combo->GetCurSel() : -1;
}

int SliderValue(const TNotifyUI& msg) {
  const auto* slider = dynamic_cast<const dui::CSliderUI*>(msg.sender);
  return slider ? slider->GetValue() : -1;
}

// A control that is not what the route expects changes nothing: the
// record keeps its value rather than taking -1 as 0xFF.
template <typename Read, typename Store>
void ChangeByte(CQuenloUSBDevice& device, const TNotifyUI& msg, Read read, Store store) {
  // Example: a value of 300, or the -1 from a wrong control, stores nothing. The panel is reshown
  // from the record so the control returns to the stored value.
  const int value = read(msg);
  if (value < 0 || value > 0xFF) {
    ShowLightSettings(device);
    return;
  }
  ChangeLight(device, [&](LightInfoRecord& light) { store(light, static_cast<uint8_t>(value)); });
}

void EffectChosen(CQuenloUSBDevice& device, TNotifyUI& msg, RouteHit) {
  // The stored value is the combo's index.
  ChangeByte(device, msg, ComboChoice, [](LightInfoRecord& light, uint8_t v) { light.selectItem = v; });
  // Keys chosen for another effect's colours are not this one's.
  if (!ShowsOwnColours(device)) ChooseCustomColourKeys(device, {});
}

void BrightnessChanged(CQuenloUSBDevice& device, TNotifyUI& msg, RouteHit) {
  ChangeByte(device, msg, SliderValue, [](LightInfoRecord& light, uint8_t v) { light.light = v; });
}

void SpeedChanged(CQuenloUSBDevice& device, TNotifyUI& msg, RouteHit) {
  ChangeByte(device, msg, SliderValue, [](LightInfoRecord& light, uint8_t v) { light.speed = v; });
}

// The route's argument is the direction the option stands for.
void DirectionChosen(CQuenloUSBDevice& device, TNotifyUI& msg, RouteHit hit) {
  // Only the option becoming selected acts. The table gives deng_FXL_check 1 and deng_FXR_check 0
  // as hit.argument.
  const auto* option = dynamic_cast<const dui::COptionUI*>(msg.sender);
  if (!option || !option->IsSelected()) return;
  ChangeLight(device, [&hit](LightInfoRecord& light) { light.fx = static_cast<uint8_t>(hit.argument); });
}

void MulticolourChanged(CQuenloUSBDevice& device, TNotifyUI& msg, RouteHit) {
  // The record follows the check box both ways: 1 when checked, 0 when cleared.
  const auto* option = dynamic_cast<const dui::COptionUI*>(msg.sender);
  if (!option) return;
  ChangeLight(device, [on = option->IsSelected()](LightInfoRecord& light) { light.multiColor = on ? 1 : 0; });
}

void ColourFieldLeft(CQuenloUSBDevice& device, TNotifyUI&, RouteHit) {
  // Reached on leaving any of the R, G and B fields or pressing Enter in them; the panel combines
  // the three into one colour.
  if (CLightControlUI* panel = device.LightPanel()) ColourChosen(device, panel->FieldColour());
}

void PaletteChanged(CQuenloUSBDevice& device, TNotifyUI&, RouteHit) {
  if (CLightControlUI* panel = device.LightPanel()) ColourChosen(device, panel->PaletteColour());
}

// hit.number is the suffix of color_option_N; a swatch without a colour does nothing.
void SwatchClicked(CQuenloUSBDevice& device, TNotifyUI&, RouteHit hit) {
  CLightControlUI* panel = device.LightPanel();
  if (!panel) return;
  if (const auto colour = panel->SwatchColour(hit.number)) ColourChosen(device, *colour);
}

// The colour display opens the colour picker on its colour.
void ColourDisplayClicked(CQuenloUSBDevice& device, TNotifyUI& msg, RouteHit) {
  // The picker starts from the display's background colour, and nothing changes when it returns no
  // colour.
  if (const auto chosen = AskForColour(device, msg.sender->GetBkColor())) ColourChosen(device, *chosen);
}

void CustomGroupChosen(CQuenloUSBDevice& device, TNotifyUI& msg, RouteHit) {
  // Both this combo and the next store their selected index as a byte through ChangeByte.
  ChangeByte(device, msg, ComboChoice, [](LightInfoRecord& light, uint8_t v) { light.customGroup = v; });
}

void PresetColourChosen(CQuenloUSBDevice& device, TNotifyUI& msg, RouteHit) {
  ChangeByte(device, msg, ComboChoice, [](LightInfoRecord& light, uint8_t v) { light.zzccLedMode = v; });
}

// --- the music lighting's settings

using profiles::AudioLightInfoRecord;
using ColourSet = CLightControlUI::ColourSet;

// The steps of every music change: the settings as the panel says them
// (with the display's colour, or not), the change, kept and loaded, shown.
void ChangeMusic(CQuenloUSBDevice& device, bool takeDisplay,
                 const std::function<void(AudioLightInfoRecord&)>& change = {}) {
  // Nothing happens without a panel, or when the device has no music light record.
  CLightControlUI* panel = device.LightPanel();
  std::optional<AudioLightInfoRecord> music = device.MusicLightRecord();
  if (!panel || !music) return;
  *music = panel->ReadMusicSettings(*music, takeDisplay);
  if (change) change(*music);
  device.SetMusicLightRecord(*music);
  panel->ShowMusicSettings(*music);
}

// The colour the colour controls edit: the foreground's, which then no
// longer comes from the colour wheel, or the background's.
void SetEditedMusicColour(AudioLightInfoRecord& music, uint32_t argb) {
  // When colorTypeFlags is set, the foreground is edited and sevenColorFlags is cleared so the
  // colour stays fixed. When it is zero, the background is edited.
  const uint8_t red = static_cast<uint8_t>(argb >> 16), green = static_cast<uint8_t>(argb >> 8),
                blue = static_cast<uint8_t>(argb);
  if (music.colorTypeFlags) {
    music.fgRed = red, music.fgGreen = green, music.fgBlue = blue;
    music.sevenColorFlags = 0;
  } else {
    music.bkRed = red, music.bkGreen = green, music.bkBlue = blue;
  }
}

// The style combo and the seven-colour check reread the settings together with the display's
// colour.
void MusicStyleChosen(CQuenloUSBDevice& device, TNotifyUI&, RouteHit) { ChangeMusic(device, true); }
void MusicColourTypeChosen(CQuenloUSBDevice& device, TNotifyUI& msg, RouteHit) {
  const auto* option = dynamic_cast<const dui::COptionUI*>(msg.sender);
  // Only the option being selected acts, and the display's colour is left out because it belongs
  // to the other colour type.
  if (option && option->IsSelected()) ChangeMusic(device, false);
}

void MusicPaletteChanged(CQuenloUSBDevice& device, TNotifyUI&, RouteHit) {
  if (CLightControlUI* panel = device.LightPanel()) {
    const uint32_t colour = panel->PaletteColour(ColourSet::kMusic);
    ChangeMusic(device, false, [colour](AudioLightInfoRecord& music) { SetEditedMusicColour(music, colour); });
  }
}

void MusicSwatchClicked(CQuenloUSBDevice& device, TNotifyUI&, RouteHit hit) {
  CLightControlUI* panel = device.LightPanel();
  // hit.number is the suffix of audiocolor_option_N.
  const auto colour = panel ? panel->SwatchColour(hit.number, ColourSet::kMusic) : std::nullopt;
  if (colour)
    ChangeMusic(device, false, [c = *colour](AudioLightInfoRecord& music) { SetEditedMusicColour(music, c); });
}

void MusicFieldLeft(CQuenloUSBDevice& device, TNotifyUI&, RouteHit) {
  if (CLightControlUI* panel = device.LightPanel()) {
    const uint32_t colour = panel->FieldColour(ColourSet::kMusic);
    ChangeMusic(device, false, [colour](AudioLightInfoRecord& music) { SetEditedMusicColour(music, colour); });
  }
}

void NoMusicBackgroundClicked(CQuenloUSBDevice& device, TNotifyUI&, RouteHit) {
  // Sets the background to all zero components.
  ChangeMusic(device, false, [](AudioLightInfoRecord& music) { music.bkRed = music.bkGreen = music.bkBlue = 0; });
}

using dui::NameForm;
// As in the other tables, the third value is hit.argument. Here it is the direction byte for the
// two direction options.
constexpr dui::NotifyRoute<CQuenloUSBDevice> kLightRoutes[] = {
    {{dui::kNotifyItemSelect, "light_combo_modeSelect"}, &EffectChosen},
    {{dui::kNotifyValueChanged, "deng_light_slider"}, &BrightnessChanged},
    {{dui::kNotifyValueChanged, "deng_speed_slider"}, &SpeedChanged},
    {{dui::kNotifySelectChanged, "deng_FXL_check"}, &DirectionChosen, 1},
    {{dui::kNotifySelectChanged, "deng_FXR_check"}, &DirectionChosen, 0},
    {{dui::kNotifySelectChanged, "deng_7color_check"}, &MulticolourChanged},
    {{dui::kNotifyKillFocus, "deng_edit_R"}, &ColourFieldLeft},
    {{dui::kNotifyKillFocus, "deng_edit_G"}, &ColourFieldLeft},
    {{dui::kNotifyKillFocus, "deng_edit_B"}, &ColourFieldLeft},
    {{dui::kNotifyReturn, "deng_edit_R"}, &ColourFieldLeft},
    {{dui::kNotifyReturn, "deng_edit_G"}, &ColourFieldLeft},
    {{dui::kNotifyReturn, "deng_edit_B"}, &ColourFieldLeft},
    {{dui::kNotifyColorChanged, "deng_Color_Pallet"}, &PaletteChanged},
    {{dui::kNotifyClick, "color_option_", NameForm::kNumbered}, &SwatchClicked},
    {{dui::kNotifyClick, "deng_colordp_btn"}, &ColourDisplayClicked},
    {{dui::kNotifyItemSelect, "light_combo_custommodeSelect"}, &CustomGroupChosen},
    {{dui::kNotifyItemSelect, "light_combo_ZZCCmodeSelect"}, &PresetColourChosen},
    // The music lighting's settings.
    {{dui::kNotifyItemSelect, "light_combo_audiomodeSelect"}, &MusicStyleChosen},
    {{dui::kNotifySelectChanged, "deng_7audiocolor_check"}, &MusicStyleChosen},
    {{dui::kNotifySelectChanged, "audio_BkColor_check"}, &MusicColourTypeChosen},
    {{dui::kNotifySelectChanged, "audio_FgColor_check"}, &MusicColourTypeChosen},
    {{dui::kNotifyColorChanged, "deng_audioColor_Pallet"}, &MusicPaletteChanged},
    {{dui::kNotifyClick, "audiocolor_option_", NameForm::kNumbered}, &MusicSwatchClicked},
    {{dui::kNotifyKillFocus, "deng_audioedit_R"}, &MusicFieldLeft},
    {{dui::kNotifyKillFocus, "deng_audioedit_G"}, &MusicFieldLeft},
    {{dui::kNotifyKillFocus, "deng_audioedit_B"}, &MusicFieldLeft},
    {{dui::kNotifyReturn, "deng_audioedit_R"}, &MusicFieldLeft},
    {{dui::kNotifyReturn, "deng_audioedit_G"}, &MusicFieldLeft},
    {{dui::kNotifyReturn, "deng_audioedit_B"}, &MusicFieldLeft},
    {{dui::kNotifyClick, "Close_bkColor_btn"}, &NoMusicBackgroundClicked},
};

}  // namespace

// Returns a view of the static table.
std::span<const dui::NotifyRoute<CQuenloUSBDevice>> LightControlRoutes() { return kLightRoutes; }

void ChooseCustomColourKeys(CQuenloUSBDevice& device, const std::vector<int>& positions) {
  // Outside per-key mode, choosing is false, so every button is deselected whatever positions were
  // passed.
  const bool choosing = ShowsOwnColours(device);
  for (int j = 0; j < device.GetKeyCount(); ++j) {
    if (CDeviceKeyButtonUI* button = device.KeyButton(j)) {
      button->SetSelected(choosing && std::find(positions.begin(), positions.end(), j) != positions.end());
    }
  }
}

void ToggleCustomColourKey(CQuenloUSBDevice& device, int position) {
  CDeviceKeyButtonUI* button = device.KeyButton(position);
  // A click outside per-key mode, or on a position without a button, changes nothing. A second
  // click on the same key deselects it.
  if (!button || !ShowsOwnColours(device)) return;
  button->SetSelected(!button->IsSelected());
}

void ShowLightSettings(CQuenloUSBDevice& device) {
  // Fills the panel's controls from the stored record. ChangeByte also uses it to undo a rejected
  // value on screen.
  if (CLightControlUI* panel = device.LightPanel()) panel->ShowLightRecord(device.GetLightRecord());
}

}  // namespace halvorn::devices
