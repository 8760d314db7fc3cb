// The keyboard as every keyboard command of halvornctl finds it: its device
// object as the registry makes it, with the defaults beside the program,
// then attached on the first attached keyboard, by cable or through its
// receiver, which reads the keyboard and loads the profile of the user's
// data folder.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>

#include "cli/attached_device.h"
#include "devices/keyboard/quenlo_keyboard_device.h"

namespace halvorn::cli {

// The keyboard's --device kind, which is also its folder in the data folder.
inline constexpr std::string_view kKeyboardKind = "keyboard";

// The device object with the effect names and the default profile loaded;
// null, with a message on err, when they are missing from beside the
// program (without them the keyboard's settings cannot be translated).
std::unique_ptr<devices::CQuenloKeyboardDevice> LoadKeyboard(std::ostream& err);

// The keyboard's folder in the user's data folder, made when it is missing;
// nullopt, with a message on err, when there is none to be had.
std::optional<std::filesystem::path> KeyboardDataFolder(const devices::CQuenloKeyboardDevice& keyboard,
                                                        std::string_view label, std::ostream& err);

// Opens the first attached keyboard and attaches the device object to it.
// The exit status: 0, or 1 with a message on err (label starts it:
// "halvornctl effect: ").
int AttachKeyboard(devices::CQuenloKeyboardDevice& keyboard, std::string_view label, std::ostream& err);

}  // namespace halvorn::cli
