// The few DWORD values the program keeps between runs, in "registry.json"
// inside a key folder ($XDG_CONFIG_HOME/<product title>/). The key is made
// once at start-up, as an installer would; reading and writing never make it.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace halvorn::profiles {

inline constexpr const char* kRegistryStoreFile = "registry.json";

class RegistryStore {
 public:
  explicit RegistryStore(std::filesystem::path keyFolder);

  // The stored value; nothing when the key, the file or the value is
  // missing or the value is not an integer in 0..0xFFFFFFFF. A damaged
  // store file is moved aside.
  std::optional<uint32_t> ReadDword(std::string_view name) const;

  // Stores the value, keeping the others. False, without creating anything,
  // when the key folder does not exist; a damaged store file is moved aside
  // and a fresh one started. A value stored as it is already is not
  // written again.
  bool WriteDword(std::string_view name, uint32_t value);

  // Creates the key folder with its parents; true when it exists afterwards.
  bool CreateKey();

  const std::filesystem::path& KeyFolder() const { return keyFolder_; }
  std::filesystem::path StoreFile() const { return keyFolder_ / kRegistryStoreFile; }

 private:
  std::filesystem::path keyFolder_;
};

// The value named in a parsed store object, validated as ReadDword does.
std::optional<uint32_t> DwordFromStore(const Json::Value& store, std::string_view name);

}  // namespace halvorn::profiles
