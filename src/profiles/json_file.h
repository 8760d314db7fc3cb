// Reading and writing the program's JSON files: parsed with a size limit,
// written whole in one fixed layout, and never an exception to the caller.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn::profiles {

// Far above any file the program keeps; a bigger one is not ours.
inline constexpr std::uintmax_t kMaxJsonFileBytes = 16 << 20;

struct JsonDocument {
  // kDamaged: the file exists but cannot be read, is too large, empty or
  // not JSON.
  enum class Status { kMissing, kOk, kDamaged };
  Status status = Status::kMissing;
  Json::Value value;  // null unless kOk
  std::string error;  // why it is damaged
};

// The parse every JSON file goes through: comments allowed (and dropped),
// any root value, as the default reader does. kOk or kDamaged; a document
// that would not be written back as it is (a text that is not UTF-8, a NUL
// in a member name) is damaged too.
JsonDocument ParseJsonDocument(std::string_view text);

// Reads and parses a file; says on the debugger output why a file that
// exists could not be used.
JsonDocument ReadJsonDocument(const std::filesystem::path& file, std::uintmax_t maxBytes = kMaxJsonFileBytes);

// The parsed document; null when the file is missing, empty or not JSON.
Json::Value ReadJsonFile(const std::filesystem::path& file);

// For the owner of a file that holds one JSON object and updates it: the
// stored object, or an empty object when the file is missing or was damaged
// (not an object counts as damaged) and has been moved aside. nullopt when a
// damaged file could not be moved aside; it must not be overwritten then.
std::optional<Json::Value> ReadJsonObjectMovingDamagedAside(const std::filesystem::path& file);

// The document as the program writes it: three-space indent, members in
// ascending key order, short arrays on one line up to column 74, and one
// line feed at the end.
std::string StyledJsonText(const Json::Value& value);
// The value on one line, without spaces: what a macro row keeps of an event.
std::string CompactJsonText(const Json::Value& value);

// Writes StyledJsonText(value) atomically; true when it reached the disk.
// A value that would not read back as it is (see ParseJsonDocument) is not
// written.
bool WriteJsonFile(const std::filesystem::path& file, const Json::Value& value);

// Local time as "2025_08_04_08_34_04_123": year, month, day, hour, minute,
// second, millisecond.
std::string MakeTimeStamp();

// The file name without its folder and its last extension.
std::string GetFileStem(const std::filesystem::path& file);

}  // namespace halvorn::profiles
