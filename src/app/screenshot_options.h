// The screenshot flags of the desktop program, read apart from Qt so that
// they can be tested without a display.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app {

inline constexpr int kDefaultScreenshotDelayMs = 2000;

struct ScreenshotOptions {
  // Where the main window's PNG goes; nothing for a normal run.
  std::optional<std::filesystem::path> file;
  // Where every open window's PNG goes (--screenshot-all=DIR).
  std::optional<std::filesystem::path> allFolder;
  // How long the window runs before it is rendered: by default long enough
  // for the devices to be found, read and shown (start-up read after
  // 500 ms, the wireless link and the battery soon after).
  int afterMs = kDefaultScreenshotDelayMs;
  // Controls of the main window clicked in this order before it is
  // rendered (--screenshot-click=NAME,NAME:N...), to show a panel the user
  // opens: a tab, a key, row N of a list.
  std::vector<std::string> clicks;
  // A data folder whose copy the screenshot starts from
  // (--screenshot-data=DIR), to show profiles or macros made beforehand.
  std::optional<std::filesystem::path> dataFolder;

  bool Wanted() const { return file || allFolder; }
};

// For a screenshot run: the devices shown keep their profiles, and the
// window its stored choices, in a fresh folder under $TMPDIR that goes again
// with this object ($XDG_DATA_HOME and $XDG_CONFIG_HOME point into it
// meanwhile), so that nothing of the user's is changed. The user's stored
// choices are copied in first: the screenshot shows the user's language.
class ScratchHome {
 public:
  // startData: a data folder copied in as the scratch one's first content.
  explicit ScratchHome(const std::optional<std::filesystem::path>& startData = std::nullopt);
  ~ScratchHome();
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;
  // False when no folder could be made; nothing was changed then.
  bool Ready() const { return !folder_.empty(); }

 private:
  std::filesystem::path folder_;
};

// "window-<index>-<title>.png" with everything but letters, digits, '-' and
// '_' in the title made '_', so that any title gives a plain file name.
std::string ScreenshotFileName(size_t index, std::string_view title);

// --screenshot=FILE.png, --screenshot-all=DIR, --screenshot-after=MS,
// --screenshot-click=NAMES and --screenshot-data=DIR among the arguments;
// other arguments are someone else's. Nothing (and *error says why) for a
// missing file name, a delay that is not a whole number of milliseconds, an
// empty name, a data folder that is not one, or a delay, clicks or data
// without a file.
std::optional<ScreenshotOptions> ParseScreenshotOptions(int argc, const char* const* argv, std::string* error);

}  // namespace halvorn::app
