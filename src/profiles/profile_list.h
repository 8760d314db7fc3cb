// A device's profile list, "ProfileList.ini" in its folder (a JSON
// document): the profiles in menu order, each a name and an identity whose
// file is <folder>/<identity>.Json, and the selected one. This is the file
// side; the profile strip of the page works on it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace halvorn::profiles {

inline constexpr const char* kProfileListFile = "ProfileList.ini";
inline constexpr const char* kFirstProfileName = "Profile1";
// The most profiles a device keeps.
inline constexpr size_t kMaxProfiles = 50;

// The selected profile's file. A list that is missing, damaged (moved aside
// first) or empty is made again from the profile files in the folder, or,
// when there are none, started with one profile, "Profile1", made from the
// default file. nullopt when no usable profile can be had (the
// folder cannot be written, the selected identity is not a plain name).
std::optional<std::filesystem::path> SelectedProfileFile(const std::filesystem::path& deviceFolder,
                                                         const std::filesystem::path& defaultFile);

}  // namespace halvorn::profiles
