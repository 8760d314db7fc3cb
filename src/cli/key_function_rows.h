// What each key or button of a key layer does, as "keymap get" and "buttons"
// print it: the position, the name of the key or button there, the kind of
// its function, its three code bytes, the function in the words their set
// commands take, and whether it is the key's default.
#pragma once

#include <json/json.h>

#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/key_function.h"
#include "profiles/profile_records.h"

namespace halvorn::cli {

profiles::KeyCode AssignmentOf(const profiles::KeyListEntry& key);
profiles::KeyCode DefaultOf(const profiles::KeyListEntry& key);

// The name of the key at a position; nothing leaves the position out.
using PositionName = std::function<std::optional<std::string>(size_t position)>;

// One object a key: "position", nameKey ("key", "button") with the name,
// "kind", "function", "type", "code1", "code2", "default".
Json::Value KeyFunctionRows(std::span<const profiles::KeyListEntry> keys, std::span<const std::string> macros,
                            std::string_view nameKey, const PositionName& nameOf);
void PrintKeyFunctionRows(const Json::Value& rows, std::string_view nameKey, std::ostream& out);

}  // namespace halvorn::cli
