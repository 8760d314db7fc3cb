// halvornctl's keyboard settings: effect, brightness, speed, colour,
// polling-rate, profile and get. They work through the keyboard's device
// object as its page does: attach (which reads the keyboard and loads the
// profile of the user's data folder), change, write the settings block of
// the current on-board profile, keep the profile file up to date. Each runs
// on the first attached keyboard, by cable or through its receiver.
#pragma once

#include <ostream>

#include "cli/command_table.h"
#include "cli/light_arguments.h"

namespace halvorn::cli {

// A lighting command (effect, brightness, speed, colour) on the keyboard.
int RunKeyboardLight(const Invocation& invocation, LightArgumentParser parse, std::ostream& out, std::ostream& err);
int RunPollingRate(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunProfile(const Invocation& invocation, std::ostream& out, std::ostream& err);
// The keyboard's settings (get).
int RunKeyboardGet(const Invocation& invocation, std::ostream& out, std::ostream& err);

}  // namespace halvorn::cli
