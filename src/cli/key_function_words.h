// The words halvornctl reads and prints for what a key does: "key:ctrl+c",
// "media:volume-up", "macro:NAME:repeat=3", "fire:interval=50,count=2",
// "default" and so on. What KeyFunctionText prints, ParseKeyFunction reads
// back as the same function, so a line of "keymap get" can be pasted into
// "keymap set".
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "profiles/key_function.h"

namespace halvorn::cli {

// The word before the ':' of each kind ("key", "mouse", ..., "disabled",
// "unknown"); it is also the kind column of "keymap get".
std::string_view KeyFunctionKindWord(profiles::KeyFunctionKind kind);

// FUNCTION as written on the command line, in any letter case; macros are
// named as in macroNames (the device folder's "macro.config", in order).
// Nothing, with what is wrong in *problem, for text that names no function
// or a field out of its range (nothing is clamped).
std::optional<profiles::KeyFunction> ParseKeyFunction(std::string_view text, std::span<const std::string> macroNames,
                                                      std::string* problem);

// The function in the words ParseKeyFunction reads; "unknown" for a code no
// kind describes and for a macro macroNames does not have.
std::string KeyFunctionText(const profiles::KeyFunction& function, std::span<const std::string> macroNames);

}  // namespace halvorn::cli
