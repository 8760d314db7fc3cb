// The skin the user chose, kept in the data folder's "main.ini":
// [SKINIMAGE] FLAGS=1 with IMAGE=<picture> for a picture of their own,
// FLAGS=0 with the shipped background otherwise.
#pragma once

#include <filesystem>
#include <string_view>

namespace halvorn::profiles {

inline constexpr const char* kMainIniFile = "main.ini";
inline constexpr const char* kSkinSection = "SKINIMAGE";
inline constexpr const char* kSkinFlagsKey = "FLAGS";
inline constexpr const char* kSkinImageKey = "IMAGE";
inline constexpr const char* kDefaultSkinImage = "common/background.png";

// FLAGS "0", IMAGE the shipped background.
bool WriteSkinReset(const std::filesystem::path& dataFolder);

// FLAGS "1", IMAGE the picture; false for a name with a line break.
bool WriteSkinImage(const std::filesystem::path& dataFolder, std::string_view image);

}  // namespace halvorn::profiles
