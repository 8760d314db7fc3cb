/*
 * Writes both skin keys of the SKINIMAGE section in one WriteIniStrings call: FLAGS "0" with the
 * shipped background, or FLAGS "1" with the user's picture.
 */
#include "profiles/skin_settings.h"

#include "profiles/ini_file.h"

namespace halvorn::profiles {

bool WriteSkinReset(const std::filesystem::path& dataFolder) {
  return WriteIniStrings(dataFolder / kMainIniFile, kSkinSection,
                         {{kSkinFlagsKey, "0"}, {kSkinImageKey, kDefaultSkinImage}});
}

bool WriteSkinImage(const std::filesystem::path& dataFolder, std::string_view image) {
  return WriteIniStrings(dataFolder / kMainIniFile, kSkinSection, {{kSkinFlagsKey, "1"}, {kSkinImageKey, image}});
}

}  // namespace halvorn::profiles
