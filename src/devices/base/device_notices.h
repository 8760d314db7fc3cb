// What a device page asks and tells its user: message boxes and file
// dialogs over the page's window, and the outcome of sending keys and
// macros to the device.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "devices/base/quenlo_usb_device.h"
#include "ui/file_dialog.h"

namespace halvorn::devices {

// The language's text of id, or id itself when the language lacks it.
std::string TextOf(const char* id);
// The language's text with its number in place of "%d"; the text is data,
// never a format.
std::string WithNumber(const std::string& text, int number);

// A notice (one button) over the device's window.
void Tell(CQuenloUSBDevice& device, const std::string& text, bool isTextId);
// A question over the device's window: true when the user confirmed.
bool Ask(CQuenloUSBDevice& device, const char* textId);

// A file to open or a place to save, of one type: its name as shown
// ("Profile Files(*.json)"), its patterns ("*.json;") and the extension a
// name typed without one gets. Nothing when the user cancelled.
std::optional<std::filesystem::path> AskForFile(CQuenloUSBDevice& device, dui::FileDialogMode mode,
                                                std::string_view filterName, std::string_view patterns,
                                                std::string_view extension);

// The colour picker over the device's window, opened on `colour`
// (0xAARRGGBB); the colour chosen, or nothing when the user cancelled.
std::optional<uint32_t> AskForColour(CQuenloUSBDevice& device, uint32_t colour);

// Tells what went wrong sending keys and macros: the macros did not go
// ("message_text_7") or do not fit ("message_text_16" with how much too
// large), the key tables did not go, the profile was not saved. Nothing
// when everything went.
void TellKeySaveOutcome(CQuenloUSBDevice& device, const KeySaveOutcome& outcome);

}  // namespace halvorn::devices
