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
#include <string>
#include <string_view>

#include "devices/keyboard/quenlo_keyboard_device.h"

namespace halvorn::cli {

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

// A failed command result on err; the exit status, 1.
int ReportFailure(std::string_view label, int result, std::ostream& err);

// The keyboard took a change the profile file could not keep: said on err
// with the file's path; the exit status, 1.
int ReportUnsavedProfile(std::string_view label, devices::CQuenloKeyboardDevice& keyboard, std::ostream& err);

// What a macro download's result (devices::DownloadMacros) says went wrong:
// "" when the macros went out, or there were none to send.
std::string MacroDownloadProblem(int result);

// What storing the key assignments reported, each failure a line on err;
// the exit status, 0 or 1.
int ReportKeySave(std::string_view label, const devices::KeySaveOutcome& outcome,
                  devices::CQuenloKeyboardDevice& keyboard, std::ostream& err);

}  // namespace halvorn::cli
