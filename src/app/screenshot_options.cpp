/*
 * Reads the screenshot flags into ScreenshotOptions, names the PNG of each window, and sets up the
 * throwaway home that a screenshot run works in. ParseScreenshotOptions checks each flag where it
 * meets it, then checks that the extra flags come with a file or a folder. ScratchHome fills a
 * temporary folder from a start data folder and the user's stored choices, points the XDG
 * variables into it, and removes it when destroyed.
 */
#include "app/screenshot_options.h"

#include <stdlib.h>

#include <charconv>
#include <string_view>
#include <system_error>

#include "platform/stored_file.h"
#include "platform/user_folders.h"
#include "profiles/app_folders.h"
#include "profiles/json_file.h"
#include "profiles/registry_store.h"

namespace halvorn::app {
namespace {

// A day is plenty; anything longer is a typo.
constexpr int kMaxDelayMs = 24 * 60 * 60 * 1000;

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// The user's registry store, copied into the scratch configuration folder as
// it is; nothing when the user has no key, or no store that can be read.
bool CopyStoredChoices(const std::filesystem::path& userConfig, const std::filesystem::path& scratchConfig) {
  // An empty user folder, or a key folder that is not there, is nothing to copy, and that is not a
  // failure.
  if (userConfig.empty()) return true;
  const std::filesystem::path userKey = profiles::RegistryKeyFolder(userConfig);
  std::error_code error;
  if (!std::filesystem::is_directory(userKey, error)) return true;
  profiles::RegistryStore scratch(profiles::RegistryKeyFolder(scratchConfig));
  if (!scratch.CreateKey()) return false;
  const FileContents store = ReadFileLimited(userKey / profiles::kRegistryStoreFile, profiles::kMaxJsonFileBytes);
  // A store that could not be read leaves the scratch key empty and still succeeds; the result is
  // false only when writing the bytes that were read fails.
  return store.status != FileContents::Status::kRead || WriteFileAtomically(scratch.StoreFile(), store.bytes);
}

}  // namespace

std::optional<ScreenshotOptions> ParseScreenshotOptions(int argc, const char* const* argv, std::string* error) {
  constexpr std::string_view kFile = "--screenshot=";
  constexpr std::string_view kAfter = "--screenshot-after=";
  constexpr std::string_view kAll = "--screenshot-all=";
  constexpr std::string_view kClick = "--screenshot-click=";
  constexpr std::string_view kData = "--screenshot-data=";
  ScreenshotOptions options;
  bool delayGiven = false;
  // Arguments are checked in order. A repeated flag replaces the earlier value, except clicks,
  // which add up. Arguments with none of these prefixes are skipped.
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
      // from_chars must use the whole value: "1500" gives 1500, while "", "15s", "-1" or anything
      // above a day is refused.
      if (value.empty() || code != std::errc() || end != value.data() + value.size() || ms < 0 ||
          ms > kMaxDelayMs) {
        Fail(error, "--screenshot-after needs milliseconds from 0 to " + std::to_string(kMaxDelayMs) + ", not \"" +
                        std::string(value) + "\"");
        return std::nullopt;
      }
      options.afterMs = ms;
      delayGiven = true;
    } else if (arg.starts_with(kData)) {
      const std::filesystem::path folder(std::string(arg.substr(kData.size())));
      std::error_code notThere;
      if (folder.empty() || !std::filesystem::is_directory(folder, notThere)) {
        Fail(error, "--screenshot-data needs a data folder, not \"" + folder.string() + "\"");
        return std::nullopt;
      }
      options.dataFolder = folder;
    } else if (arg.starts_with(kClick)) {
      // Example: "tab,key:3" gives two clicks, while "", "a,,b" or a trailing comma fails on the
      // empty name.
      std::string_view names = arg.substr(kClick.size());
      while (true) {
        const size_t comma = names.find(',');
        const std::string_view name = names.substr(0, comma);
        if (name.empty()) {
          Fail(error, "--screenshot-click needs control names separated by commas");
          return std::nullopt;
        }
        options.clicks.emplace_back(name);
        if (comma == std::string_view::npos) break;
        names.remove_prefix(comma + 1);
      }
    }
  }
  // A delay, clicks or a data folder without --screenshot or --screenshot-all is an error; the
  // message names the first given, in the order delay, data, clicks.
  if ((delayGiven || !options.clicks.empty() || options.dataFolder) && !options.Wanted()) {
    Fail(error, std::string(delayGiven           ? "--screenshot-after"
                            : options.dataFolder ? "--screenshot-data"
                                                 : "--screenshot-click") +
                    " needs --screenshot=FILE.png or --screenshot-all=DIR");
    return std::nullopt;
  }
  return options;
}

std::string ScreenshotFileName(size_t index, std::string_view title) {
  std::string name = "window-" + std::to_string(index) + "-";
  for (char c : title) {
    // Bytes are tested, not characters, so each byte of a multi-byte character becomes its own
    // '_'; index 3 and "Main Window!" give "window-3-Main_Window_.png".
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    name += plain ? c : '_';
  }
  return name + ".png";
}

ScratchHome::ScratchHome(const std::optional<std::filesystem::path>& startData) {
  std::error_code error;
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the real path of the folder.
  std::string pattern = (std::filesystem::temp_directory_path(error) / "halvorn-screenshot-XXXXXX").string();
  if (error || !mkdtemp(pattern.data())) return;
  const std::filesystem::path folder = pattern;
  const std::filesystem::path data = folder / "data";
  const std::filesystem::path config = folder / "config";
  // Each step runs only if the ones before it succeeded; the copy of startData uses the comma
  // operator so that the error it sets decides.
  if (!std::filesystem::create_directory(data, error) || !std::filesystem::create_directory(config, error) ||
      (startData &&
       (std::filesystem::copy(*startData, data, std::filesystem::copy_options::recursive, error), error)) ||
      !CopyStoredChoices(ConfigHome(), config) || setenv("XDG_DATA_HOME", data.c_str(), 1) != 0 ||
      setenv("XDG_CONFIG_HOME", config.c_str(), 1) != 0) {
    // A failed step removes the half-made folder, and folder_ stays empty, so Ready is false.
    std::filesystem::remove_all(folder, error);
    return;
  }
  folder_ = folder;
}

ScratchHome::~ScratchHome() {
  // A ScratchHome that never got a folder has nothing to remove; errors from the removal are
  // ignored.
  if (folder_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

}  // namespace halvorn::app
