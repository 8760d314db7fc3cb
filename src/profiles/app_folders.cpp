#include "profiles/app_folders.h"

#include <system_error>

#include "profiles/product.h"

namespace halvorn::profiles {
namespace {

std::optional<std::filesystem::path> EnsureFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // create_directories says nothing useful when a file stands in the way.
  if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
  return folder;
}

}  // namespace

bool IsPlainFolderName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::optional<std::filesystem::path> DataFolder(const std::filesystem::path& dataHome) {
  // A relative home would scatter folders wherever the program was started.
  if (dataHome.empty() || dataHome.is_relative()) return std::nullopt;
  return EnsureFolder(dataHome / kProductTitle);
}

std::optional<std::filesystem::path> ProductFolder(const std::filesystem::path& dataHome, std::string_view kindName) {
  if (!IsPlainFolderName(kindName)) return std::nullopt;
  const std::optional<std::filesystem::path> data = DataFolder(dataHome);
  if (!data) return std::nullopt;
  return EnsureFolder(*data / kindName);
}

std::filesystem::path ShippedFolder(const std::filesystem::path& programFolder) {
  std::error_code error;
  for (const char* shipped : {"skin", "DefaultData"}) {
    if (std::filesystem::is_directory(programFolder / shipped, error)) return programFolder;
  }
  // The build tells where its install puts the share folder from the programs' folder.
  const std::filesystem::path installed = programFolder / HALVORN_SHARE_FROM_PROGRAM;
  if (std::filesystem::is_directory(installed, error)) return installed.lexically_normal();
  return programFolder;
}

std::filesystem::path DefaultsFolder(const std::filesystem::path& programFolder) {
  return ShippedFolder(programFolder) / "DefaultData";
}

std::filesystem::path RegistryKeyFolder(const std::filesystem::path& configHome) {
  return configHome / kProductTitle;
}

}  // namespace halvorn::profiles
