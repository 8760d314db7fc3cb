/*
 * Keeps named 32-bit values as members of one JSON object file inside the key folder. Reads parse
 * the whole file and pick one member through DwordFromStore. Writes re-read the file, change one
 * member and rewrite the whole object, so the other members survive. CreateKey has to run first,
 * because WriteDword refuses to write when the folder is missing.
 */
#include "profiles/registry_store.h"

#include <string>
#include <system_error>

#include "profiles/document_fields.h"
#include "profiles/json_file.h"

namespace halvorn::profiles {

RegistryStore::RegistryStore(std::filesystem::path keyFolder) : keyFolder_(std::move(keyFolder)) {}

std::optional<uint32_t> DwordFromStore(const Json::Value& store, std::string_view name) {
  if (!store.isObject()) return std::nullopt;
  // The find overload taking a begin and end pointer lets a string_view that is not
  // null-terminated be looked up.
  const Json::Value* value = store.find(name.data(), name.data() + name.size());
  if (!value) return std::nullopt;
  // WholeNumberOf is asked for a whole number from 0 to UINT32_MAX; when it gives none, the member
  // counts as absent.
  const std::optional<int64_t> number = WholeNumberOf(*value, 0, UINT32_MAX);
  if (!number) return std::nullopt;
  return static_cast<uint32_t>(*number);
}

std::optional<uint32_t> RegistryStore::ReadDword(std::string_view name) const {
  const std::optional<Json::Value> store = ReadJsonObjectMovingDamagedAside(StoreFile());
  if (!store) return std::nullopt;
  return DwordFromStore(*store, name);
}

bool RegistryStore::WriteDword(std::string_view name, uint32_t value) {
  std::error_code error;
  // The error_code overload reports a failure as false instead of throwing.
  if (!std::filesystem::is_directory(keyFolder_, error)) return false;
  std::optional<Json::Value> store = ReadJsonObjectMovingDamagedAside(StoreFile());
  if (!store) return false;
  // Stored as it is already: nothing to write (start-up stores the
  // language it applies every time).
  const Json::Value* stored = store->find(name.data(), name.data() + name.size());
  // Only an integer-typed member counts as already stored. For example, a stored 5 of uintValue
  // with value 5 returns at once, while a stored "5" string or 5.0 double is rewritten as an
  // integer.
  if (stored && (stored->type() == Json::intValue || stored->type() == Json::uintValue) && stored->isUInt() &&
      stored->asUInt() == value) {
    return true;
  }
  (*store)[std::string(name)] = Json::Value(static_cast<Json::UInt>(value));
  return WriteJsonFile(StoreFile(), *store);
}

bool RegistryStore::CreateKey() {
  std::error_code error;
  // The error from create_directories is ignored, and success is judged by is_directory
  // afterwards, so an existing folder also returns true.
  std::filesystem::create_directories(keyFolder_, error);
  return std::filesystem::is_directory(keyFolder_, error);
}

}  // namespace halvorn::profiles
