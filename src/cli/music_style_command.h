// halvornctl music-style: the style the music lighting draws in, kept in
// the current profile of the keyboard or the mouse.
#pragma once

#include <ostream>

#include "cli/command_table.h"

namespace halvorn::cli {

// The styles each kind has: the keyboard's 0-6, the mouse's 0-5.
inline constexpr unsigned kKeyboardMusicStyles = 7;
inline constexpr unsigned kMouseMusicStyles = 6;

int RunMusicStyle(const Invocation& invocation, std::ostream& out, std::ostream& err);

}  // namespace halvorn::cli
