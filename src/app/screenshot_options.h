// The screenshot flags of the desktop program, read apart from Qt so that
// they can be tested without a display.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace halvorn::app {

struct ScreenshotOptions {
  // Where the main window's PNG goes; nothing for a normal run.
  std::optional<std::filesystem::path> file;
  // How long the window runs before it is rendered.
  int afterMs = 0;
};

// --screenshot=FILE.png and --screenshot-after=MS among the arguments; other
// arguments are someone else's. Nothing (and *error says why) for a missing
// file name, a delay that is not a whole number of milliseconds, or a delay
// without a file.
std::optional<ScreenshotOptions> ParseScreenshotOptions(int argc, const char* const* argv, std::string* error);

}  // namespace halvorn::app
