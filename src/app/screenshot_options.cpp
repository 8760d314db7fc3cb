#include "app/screenshot_options.h"

#include <stdlib.h>

#include <charconv>
#include <string_view>

namespace halvorn::app {
namespace {

// A day is plenty; anything longer is a typo.
constexpr int kMaxDelayMs = 24 * 60 * 60 * 1000;

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

}  // namespace

std::optional<ScreenshotOptions> ParseScreenshotOptions(int argc, const char* const* argv, std::string* error) {
  constexpr std::string_view kFile = "--screenshot=";
  constexpr std::string_view kAfter = "--screenshot-after=";
  constexpr std::string_view kAll = "--screenshot-all=";
  ScreenshotOptions options;
  bool delayGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with(kFile)) {
      const std::string_view file = arg.substr(kFile.size());
      if (file.empty()) {
        Fail(error, "--screenshot needs a file name");
        return std::nullopt;
      }
      options.file = std::filesystem::path(std::string(file));
    } else if (arg.starts_with(kAll)) {
      const std::string_view folder = arg.substr(kAll.size());
      if (folder.empty()) {
        Fail(error, "--screenshot-all needs a folder");
        return std::nullopt;
      }
      options.allFolder = std::filesystem::path(std::string(folder));
    } else if (arg.starts_with(kAfter)) {
      const std::string_view value = arg.substr(kAfter.size());
      int ms = -1;
      const auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), ms);
      if (value.empty() || code != std::errc() || end != value.data() + value.size() || ms < 0 ||
          ms > kMaxDelayMs) {
        Fail(error, "--screenshot-after needs milliseconds from 0 to " + std::to_string(kMaxDelayMs) + ", not \"" +
                        std::string(value) + "\"");
        return std::nullopt;
      }
      options.afterMs = ms;
      delayGiven = true;
    }
  }
  if (delayGiven && !options.Wanted()) {
    Fail(error, "--screenshot-after needs --screenshot=FILE.png or --screenshot-all=DIR");
    return std::nullopt;
  }
  return options;
}

std::string ScreenshotFileName(size_t index, std::string_view title) {
  std::string name = "window-" + std::to_string(index) + "-";
  for (char c : title) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    name += plain ? c : '_';
  }
  return name + ".png";
}

ScratchDataHome::ScratchDataHome() {
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "halvorn-screenshot-XXXXXX").string();
  if (error || !mkdtemp(pattern.data())) return;
  folder_ = pattern;
  setenv("XDG_DATA_HOME", folder_.c_str(), 1);
}

ScratchDataHome::~ScratchDataHome() {
  if (folder_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

}  // namespace halvorn::app
