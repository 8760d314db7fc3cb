// The colour picker's file: its preset tiles' colours with the last preset
// chosen, and the favourites the user has filled. Kept in the data folder,
// made from the shipped copy on first use; a damaged file is moved aside
// and the shipped copy takes its place.
#pragma once

#include <json/value.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace halvorn::windows {

inline constexpr int kColourTiles = 20;
inline constexpr const char* kColourOptionFileName = "color_option_info.config";

// Eight upper-case hexadecimal digits, alpha first: 0xFF12AB00 -> "FF12AB00".
std::string ColorToHex8(uint32_t colour);
// One to eight hexadecimal digits and nothing else (no sign, prefix or
// space); anything else is no colour.
std::optional<uint32_t> ColourFromHex8(std::string_view text);

struct StoredFavourite {
  uint32_t colour = 0;
  std::string userData;  // "1" for a tile the user filled
  bool operator==(const StoredFavourite&) const = default;
};

// What the picker takes from a document.
struct ColourOptions {
  std::optional<int> presetIndex;  // 0-19
  bool favouriteIndexStored = false;
  std::array<std::optional<StoredFavourite>, kColourTiles> favourites;  // the elements with a colour
};

// Whether a document has the file's shape: an object "coloroptioninfo"
// whose tile arrays hold objects (or null), colours that ColourFromHex8
// reads, text user data and indexes in range. Members it does not know
// are allowed.
bool IsColourOptionDocument(const Json::Value& document);
ColourOptions ReadColourOptions(const Json::Value& document);

struct ColourPickerFolders {
  std::optional<std::filesystem::path> dataFolder;  // nullopt: nothing is kept
  std::filesystem::path defaultsFolder;
};

class ColourOptionFile {
 public:
  explicit ColourOptionFile(ColourPickerFolders folders);

  // The stored document, after making sure the file is sound: a missing
  // file is written from the shipped copy, a damaged one is moved aside
  // first. Null when there is neither a usable file nor a shipped copy.
  Json::Value Load();
  // Each save re-reads the file and rewrites it whole with its part
  // replaced, the other part as it was. A tile without a value (the layout
  // lacks it) leaves its element alone. True when the file was written.
  bool SavePresets(std::span<const std::optional<uint32_t>, kColourTiles> colours, int selected);
  bool SaveFavourites(std::span<const std::optional<StoredFavourite>, kColourTiles> tiles, int selected);

  const std::optional<std::filesystem::path>& File() const { return file_; }

 private:
  Json::Value Shipped() const;
  bool Write(const Json::Value& document);

  std::optional<std::filesystem::path> file_;
  std::filesystem::path shipped_;
  // A damaged file that could not be moved aside is not overwritten.
  bool writable_ = true;
};

}  // namespace halvorn::windows
