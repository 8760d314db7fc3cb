/*
 * Reads, checks and writes the picker's JSON document with jsoncpp. Load prefers the data-folder
 * file, falls back to the shipped copy, and writes that copy into place when the file is missing
 * or has been moved aside. Each save goes through Load again, edits only its own part and writes
 * the whole document, so presets and favourites saved one after the other do not overwrite each
 * other. IsColourOptionDocument decides whether a read document is used at all, and
 * ReadColourOptions turns a document into what the picker needs.
 */
#include "windows/colour_option_file.h"

#include "platform/debug_output.h"
#include "platform/stored_file.h"
#include "profiles/document_fields.h"
#include "profiles/json_file.h"

namespace halvorn::windows {
namespace {

using profiles::ElementOf;
using profiles::MemberOf;

constexpr const char* kInfoKey = "coloroptioninfo";
constexpr const char* kPresetsKey = "palletDialogcoloroption";
constexpr const char* kPresetIndexKey = "palletDialogcoloroption_selectitem";
constexpr const char* kFavouritesKey = "palletDialogcollectcoloroption";
constexpr const char* kFavouriteIndexKey = "palletDialogcollectcoloroption_selectitem";
constexpr const char* kColourKey = "color";
constexpr const char* kUserDataKey = "UserData";

// Far more elements than tiles means the file is not ours.
constexpr Json::ArrayIndex kMostElements = 256;

bool IsTileArray(const Json::Value& tiles) {
  // A missing array is allowed; the picker then keeps the layout's tiles.
  if (tiles.isNull()) return true;
  if (!tiles.isArray() || tiles.size() > kMostElements) return false;
  for (const Json::Value& tile : tiles) {
    if (tile.isNull()) continue;
    if (!tile.isObject()) return false;
    const Json::Value& colour = MemberOf(tile, kColourKey);
    // A colour must parse with ColourFromHex8, so "FF12AB00" passes while "#FF12AB00" rejects the
    // whole document.
    if (!colour.isNull() && (!colour.isString() || !ColourFromHex8(colour.asString()))) return false;
    const Json::Value& userData = MemberOf(tile, kUserDataKey);
    if (!userData.isNull() && !userData.isString()) return false;
  }
  return true;
}

bool IsIndex(const Json::Value& index, int low) {
  // Favourites pass low -1, because the picker stores -1 while no favourite has been selected;
  // presets pass 0. Both stop at 19.
  return index.isNull() || profiles::WholeNumberOf(index, low, kColourTiles - 1).has_value();
}

}  // namespace

std::string ColorToHex8(uint32_t colour) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(8, '0');
  // Digits are filled from the right, four bits at a time, so leading zeros stay: 0xA gives
  // "0000000A".
  for (int i = 7; i >= 0; --i, colour >>= 4) text[static_cast<size_t>(i)] = kDigits[colour & 0xF];
  return text;
}

std::optional<uint32_t> ColourFromHex8(std::string_view text) {
  // At most eight digits, so the shifting can't lose bits: "ABC" gives 0xABC.
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t colour = 0;
  for (char c : text) {
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
    colour = colour << 4 | digit;
  }
  return colour;
}

bool IsColourOptionDocument(const Json::Value& document) {
  const Json::Value& info = MemberOf(document, kInfoKey);
  return info.isObject() && IsTileArray(MemberOf(info, kPresetsKey)) && IsTileArray(MemberOf(info, kFavouritesKey)) &&
         IsIndex(MemberOf(info, kPresetIndexKey), 0) && IsIndex(MemberOf(info, kFavouriteIndexKey), -1);
}

ColourOptions ReadColourOptions(const Json::Value& document) {
  ColourOptions options;
  const Json::Value& info = MemberOf(document, kInfoKey);
  if (auto index = profiles::WholeNumberOf(MemberOf(info, kPresetIndexKey), 0, kColourTiles - 1)) {
    options.presetIndex = static_cast<int>(*index);
  }
  // Only whether the index is present counts, not its value; LoadFavorites then starts with no
  // favourite selected.
  options.favouriteIndexStored = !MemberOf(info, kFavouriteIndexKey).isNull();
  const Json::Value& favourites = MemberOf(info, kFavouritesKey);
  for (int n = 0; n < kColourTiles; ++n) {
    const Json::Value& tile = ElementOf(favourites, static_cast<Json::ArrayIndex>(n));
    const std::optional<uint32_t> colour = ColourFromHex8(profiles::TextOf(MemberOf(tile, kColourKey)));
    // A favourite whose colour doesn't parse stays nullopt and keeps its layout look.
    if (colour) options.favourites[static_cast<size_t>(n)] = {*colour, profiles::TextOf(MemberOf(tile, kUserDataKey))};
  }
  return options;
}

ColourOptionFile::ColourOptionFile(ColourPickerFolders folders)
    : shipped_(folders.defaultsFolder / kColourOptionFileName) {
  // Without a data folder, file_ stays empty: Load always returns the shipped copy and Write
  // returns false.
  if (folders.dataFolder) file_ = *folders.dataFolder / kColourOptionFileName;
}

Json::Value ColourOptionFile::Shipped() const {
  profiles::JsonDocument shipped = profiles::ReadJsonDocument(shipped_);
  if (shipped.status == profiles::JsonDocument::Status::kOk && IsColourOptionDocument(shipped.value)) {
    return std::move(shipped.value);
  }
  // A missing shipped copy is not reported; a null document comes back in either case.
  if (shipped.status != profiles::JsonDocument::Status::kMissing) {
    DebugPrintf("%s: not a colour option document", shipped_.c_str());
  }
  return Json::Value();
}

Json::Value ColourOptionFile::Load() {
  if (!file_ || !writable_) return Shipped();
  profiles::JsonDocument stored = profiles::ReadJsonDocument(*file_);
  if (stored.status == profiles::JsonDocument::Status::kOk && IsColourOptionDocument(stored.value)) {
    return std::move(stored.value);
  }
  if (stored.status != profiles::JsonDocument::Status::kMissing) {
    DebugPrintf("%s: not a colour option document", file_->c_str());
    if (!MoveAside(*file_)) {
      // The damaged file stays where it is, and no later save writes over it.
      writable_ = false;
      return Shipped();
    }
  }
  Json::Value shipped = Shipped();
  // When the shipped copy is also unusable, nothing is written and the null document goes back to
  // the caller.
  if (!shipped.isNull()) profiles::WriteJsonFile(*file_, shipped);
  return shipped;
}

bool ColourOptionFile::Write(const Json::Value& document) {
  return file_ && writable_ && profiles::WriteJsonFile(*file_, document);
}

bool ColourOptionFile::SavePresets(std::span<const std::optional<uint32_t>, kColourTiles> colours, int selected) {
  // Loading first keeps the favourites as stored; with no document at all, the structure is built
  // here from nothing.
  Json::Value document = Load();
  Json::Value& info = profiles::AsObject(profiles::AsObject(document)[kInfoKey]);
  Json::Value& tiles = profiles::AsArray(info[kPresetsKey]);
  for (int n = 0; n < kColourTiles; ++n) {
    if (!colours[static_cast<size_t>(n)]) continue;
    // Writing a jsoncpp array at index n grows the array up to n, so a short array gets the
    // missing elements added.
    profiles::AsObject(tiles[static_cast<Json::ArrayIndex>(n)])[kColourKey] =
        ColorToHex8(*colours[static_cast<size_t>(n)]);
  }
  // The index is written as given, even when no tile colour was supplied.
  info[kPresetIndexKey] = selected;
  return Write(document);
}

bool ColourOptionFile::SaveFavourites(std::span<const std::optional<StoredFavourite>, kColourTiles> tiles,
                                      int selected) {
  Json::Value document = Load();
  Json::Value& info = profiles::AsObject(profiles::AsObject(document)[kInfoKey]);
  Json::Value& elements = profiles::AsArray(info[kFavouritesKey]);
  for (int n = 0; n < kColourTiles; ++n) {
    const std::optional<StoredFavourite>& tile = tiles[static_cast<size_t>(n)];
    if (!tile) continue;
    Json::Value& element = profiles::AsObject(elements[static_cast<Json::ArrayIndex>(n)]);
    element[kColourKey] = ColorToHex8(tile->colour);
    element[kUserDataKey] = profiles::ValidUtf8(tile->userData);
  }
  // The picker's -1 is stored as is; IsIndex accepts it on the next read.
  info[kFavouriteIndexKey] = selected;
  return Write(document);
}

}  // namespace halvorn::windows
