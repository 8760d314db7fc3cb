// halvornctl's keyboard settings: effect, brightness, speed, colour,
// polling-rate, profile and get. They work through the keyboard's device
// object as its page does: attach (which reads the keyboard and loads the
// profile of the user's data folder), change, write the settings block of
// the current on-board profile, keep the profile file up to date.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace halvorn::cli {

// Runs the keyboard command words[0] with its argument on the first attached
// keyboard, by cable or through its receiver (kind: empty or "keyboard").
// -1 when words[0] is not one of them; else the exit status.
int RunKeyboardCommand(const std::vector<std::string>& words, const std::string& kind,
                       std::ostream& out, std::ostream& err);

// The usage lines of these commands.
extern const char* const kKeyboardCommandUsage;

}  // namespace halvorn::cli
