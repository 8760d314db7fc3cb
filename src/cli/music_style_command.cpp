/*
 * Sets the music lighting style of the keyboard or the mouse. The kind is settled first because
 * the number of styles depends on it. The style is range-checked before any device is loaded. Then
 * the device's profile is loaded and its music record read. Only audioMode is replaced before
 * SetMusicLightRecord saves the record.
 */
#include "cli/music_style_command.h"

#include <memory>

#include "cli/attached_keyboard.h"
#include "cli/attached_mouse.h"
#include "cli/device_selection.h"
#include "cli/setting_text.h"

namespace halvorn::cli {

int RunMusicStyle(const Invocation& invocation, std::ostream&, std::ostream& err) {
  const std::string label = invocation.Label();
  std::string error;
  const std::optional<std::string> kind = ChosenDeviceKind(invocation, &error);
  if (!kind) {
    err << "halvornctl: " << error << "\n";
    return 1;
  }
  const bool mouse = *kind == kMouseKind;
  const unsigned styles = mouse ? kMouseMusicStyles : kKeyboardMusicStyles;
  // Styles count from 0, so the upper bound is one less than the kind's style count.
  const std::optional<unsigned> style = ParseDecimal(invocation.arguments[0], styles - 1);
  if (!style) {
    err << label << "N must be a music style of the " << *kind << " from 0 to " << styles - 1 << "\n";
    return 2;
  }
  std::unique_ptr<devices::CQuenloUSBDevice> device;
  if (mouse) {
    device = LoadMouse(err);
  } else {
    device = LoadKeyboard(err);
  }
  if (!device) return 1;
  // A failed LoadProfile skips MusicLightRecord and gives the same "cannot be read" error.
  std::optional<profiles::AudioLightInfoRecord> music =
      device->LoadProfile() ? device->MusicLightRecord() : std::nullopt;
  if (!music) {
    err << label << "the " << *kind << "'s current profile cannot be read\n";
    return 1;
  }
  // Every other field of the record stays as it was read.
  music->audioMode = static_cast<uint8_t>(*style);
  if (!device->SetMusicLightRecord(*music)) {
    err << label << "the " << *kind << "'s current profile could not be saved\n";
    return 1;
  }
  // Success prints nothing.
  return 0;
}

}  // namespace halvorn::cli
