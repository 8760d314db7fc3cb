/*
 * Loads the language list from the language config file in the defaults folder and maps the stored
 * language id to a position in that list. Each "Language" element becomes a LanguageEntry only if
 * it has an integer id within int range, three string fields and a relative file path without any
 * ".." part. Elements that fail are skipped; the rest of the list is still read. Only an
 * unreadable file, a missing or non-array list, or a thrown std::exception gives no list at all.
 */
#include "profiles/language_settings.h"

#include <exception>

#include "platform/debug_output.h"
#include "profiles/document_fields.h"
#include "profiles/json_file.h"

namespace halvorn::profiles {
namespace {

const Json::Value* Member(const Json::Value& object, const char* name) {
  // Looks a member up without creating it. A non-object value gives null instead of reaching find.
  return object.isObject() ? object.find(name, name + std::char_traits<char>::length(name)) : nullptr;
}

bool StringMember(const Json::Value& object, const char* name, std::string* out) {
  const Json::Value* value = Member(object, name);
  if (!value || !value->isString()) return false;
  *out = value->asString();
  return true;
}

// The file is looked up inside the skin folder and must stay there.
bool IsSkinRelativePath(const std::string& file) {
  // Empty names are refused, as are names with an embedded NUL, before any path is built from
  // them.
  if (file.empty() || file.find('\0') != std::string::npos) return false;
  const std::filesystem::path path(file);
  if (!path.is_relative()) return false;
  // Iterating a path yields its elements one by one, so a ".." at any depth is caught, as in
  // "a/../b". Absolute paths were already refused by is_relative.
  for (const std::filesystem::path& part : path) {
    if (part == "..") return false;
  }
  return true;
}

std::optional<LanguageEntry> EntryFrom(const Json::Value& element) {
  LanguageEntry entry;
  const Json::Value* id = Member(element, "Language_ID");
  // An id that is missing, not a whole number or outside int range drops the whole element.
  const std::optional<int64_t> number = id ? WholeNumberOf(*id, INT32_MIN, INT32_MAX) : std::nullopt;
  if (!number) return std::nullopt;
  entry.id = static_cast<int>(*number);
  if (!StringMember(element, "Language_name", &entry.name) || !StringMember(element, "Language_file", &entry.file) ||
      !StringMember(element, "Language_text", &entry.text) || !IsSkinRelativePath(entry.file)) {
    return std::nullopt;
  }
  return entry;
}

}  // namespace

std::optional<std::vector<LanguageEntry>> LanguageEntriesFrom(const Json::Value& root) {
  try {
    const Json::Value* list = Member(root, "Language");
    if (!list || !list->isArray()) return std::nullopt;
    std::vector<LanguageEntry> entries;
    for (const Json::Value& element : *list) {
      if (std::optional<LanguageEntry> entry = EntryFrom(element)) entries.push_back(std::move(*entry));
    }
    return entries;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::vector<LanguageEntry>> ReadLanguageConfig(const std::filesystem::path& defaultsFolder) {
  const std::filesystem::path file = defaultsFolder / kLanguageConfigFile;
  const JsonDocument document = ReadJsonDocument(file);
  if (document.status != JsonDocument::Status::kOk) return std::nullopt;
  std::optional<std::vector<LanguageEntry>> entries = LanguageEntriesFrom(document.value);
  if (!entries) DebugPrintf("%s: no \"Language\" list", file.c_str());
  return entries;
}

int LanguageIndexOf(const std::vector<LanguageEntry>& entries, uint32_t id) {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].id >= 0 && static_cast<uint32_t>(entries[i].id) == id) return static_cast<int>(i);
  }
  // An id that no entry has falls back to index 0, and so does an empty list. Negative ids never
  // match. Example: id 3 against entries with ids 1 and 3 returns 1.
  return 0;
}

int ReadLanguageIndex(const RegistryStore& store, const std::filesystem::path& defaultsFolder) {
  const uint32_t id = store.ReadDword(kLanguageValueName).value_or(kDefaultLanguageId);
  const std::optional<std::vector<LanguageEntry>> entries = ReadLanguageConfig(defaultsFolder);
  // A missing registry value falls back to kDefaultLanguageId. An unreadable or list-less config
  // gives index 0.
  return entries ? LanguageIndexOf(*entries, id) : 0;
}

bool WriteLanguageId(RegistryStore& store, uint32_t id) {
  if (!store.WriteDword(kLanguageValueName, id)) return false;
  DebugOutput("写成功！");
  return true;
}

}  // namespace halvorn::profiles
