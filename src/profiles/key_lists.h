// The key layers of a device document: the standard layer "KeyList" and the
// keyboard's function layer "FunctionKeyList", each an array of
// {"Assignment", "DefaultAssignment"} indexed by key position.
#pragma once

#include <json/value.h>

#include <optional>
#include <vector>

#include "profiles/profile_records.h"

namespace halvorn::profiles {

// The layers a device's keys are assigned on: the standard one, and the
// keyboard's function layer (while its Fn key is held).
enum class KeyLayer { kStandard = 0, kFunction = 1 };

inline constexpr const char* kKeyListKey = "KeyList";
inline constexpr const char* kFunctionKeyListKey = "FunctionKeyList";

// "KeyList"; empty when the document has none. An element without
// "DefaultAssignment" has the default 0, 0, 0.
std::vector<KeyListEntry> ReadKeyList(const Json::Value& document);
// Writes each entry's assignment; "DefaultAssignment" comes from the default
// file only and is never written.
void WriteKeyList(Json::Value& document, const std::vector<KeyListEntry>& entries);

// "FunctionKeyList". A document without it (every file older than the
// function layer) reads as each key of "KeyList" at its default assignment:
// nothing remapped. An element's missing "DefaultAssignment" is the standard
// layer's default of that key, its missing "Assignment" that default.
std::vector<KeyListEntry> ReadFunctionKeyList(const Json::Value& document);
// The same, but nothing when the document holds no function layer.
std::optional<std::vector<KeyListEntry>> StoredFunctionKeyList(const Json::Value& document);
// Writes each entry's assignment and default, so that a layer that started
// as the fallback stands on its own.
void WriteFunctionKeyList(Json::Value& document, const std::vector<KeyListEntry>& entries);

}  // namespace halvorn::profiles
