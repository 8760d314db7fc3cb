// Where the program keeps things: the per-user data folder with one folder
// per device kind, what the program ships (skin, fonts, defaults) beside it
// or where it is installed, and the folder of the registry value store.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace halvorn::profiles {

// The device kinds' folder names inside the data folder.
inline constexpr const char* kMouseFolder = "mouse";
inline constexpr const char* kKeyboardFolder = "keyboard";
inline constexpr const char* kMousePadFolder = "MousePad";
inline constexpr const char* kHeadsetFolder = "HD";

// dataHome + product title, created with its parents when missing. nullopt
// when dataHome is empty or relative, or the folder cannot be created.
std::optional<std::filesystem::path> DataFolder(const std::filesystem::path& dataHome);

// The data folder + kindName, both created. kindName must be one plain
// folder name (no "/", not "." or "..", not empty); anything else gives
// nullopt and creates nothing.
std::optional<std::filesystem::path> ProductFolder(const std::filesystem::path& dataHome, std::string_view kindName);

// The folder of what the program ships (skin/, Font/, DefaultData/): the
// program's folder itself when skin/ or DefaultData/ is there, as in the
// build tree; else, as installed, the share folder relative to it
// (../share/halvorn from bin/), so that a tree installed under any prefix or
// unpacked anywhere finds its files; else the program's folder.
std::filesystem::path ShippedFolder(const std::filesystem::path& programFolder);

// ShippedFolder(programFolder) + "DefaultData"; never created.
std::filesystem::path DefaultsFolder(const std::filesystem::path& programFolder);

// configHome + product title: the registry value store's key. Not created
// here: see RegistryStore::CreateKey.
std::filesystem::path RegistryKeyFolder(const std::filesystem::path& configHome);

// One path component that names a file or folder inside another.
bool IsPlainFolderName(std::string_view name);

}  // namespace halvorn::profiles
