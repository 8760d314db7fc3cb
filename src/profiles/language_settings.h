// The languages the program offers ("Language.config" among the shipped
// defaults) and the one the user chose (the registry value "LANGUAGE").
#pragma once

#include <json/value.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "profiles/registry_store.h"

namespace halvorn::profiles {

inline constexpr const char* kLanguageConfigFile = "Language.config";
inline constexpr const char* kLanguageValueName = "LANGUAGE";
// English, when nothing was chosen yet.
inline constexpr uint32_t kDefaultLanguageId = 520;

struct LanguageEntry {
  int id = 0;            // "Language_ID"
  std::string name;      // "Language_name"
  std::string file;      // "Language_file": a relative path inside the skin folder
  std::string text;      // "Language_text": the name as the language writes it
};

// The entries of a parsed Language.config in file order; entries of the
// wrong shape (or a language file that would leave the skin folder) are
// left out. nullopt when the root is not an object with a "Language" array.
std::optional<std::vector<LanguageEntry>> LanguageEntriesFrom(const Json::Value& root);

// Language.config from the defaults folder; nullopt when it is missing or
// unusable. The file belongs to the installation and is never moved.
std::optional<std::vector<LanguageEntry>> ReadLanguageConfig(const std::filesystem::path& defaultsFolder);

// The position of the first entry with this id, or 0.
int LanguageIndexOf(const std::vector<LanguageEntry>& entries, uint32_t id);

// The index into ReadLanguageConfig's entries of the language stored as
// "LANGUAGE" (English when none is stored); 0 when that language is not
// offered or Language.config cannot be read.
int ReadLanguageIndex(const RegistryStore& store, const std::filesystem::path& defaultsFolder);

// Stores the chosen language's id; says "写成功！" on the debugger output
// when it was stored.
bool WriteLanguageId(RegistryStore& store, uint32_t id);

}  // namespace halvorn::profiles
