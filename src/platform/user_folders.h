// Where the program's files live: beside the executable, in the user's data
// and configuration folders, and in a private per-user folder for the
// single-instance lock and the socket other copies talk to.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn {

// The longest name SafeFileName returns.
inline constexpr size_t kMaxSafeFileNameBytes = 64;

// name as one safe path element: bytes outside [A-Za-z0-9._-] become '_',
// at most kMaxSafeFileNameBytes long, never empty and never "." or "..".
std::string SafeFileName(std::string_view name);

// The executable's folder (from /proc/self/exe); the current folder when
// that cannot be read.
std::filesystem::path ProgramFolder();

// The user's home: $HOME when it is absolute, else the password database's
// entry. Empty when neither gives an absolute folder.
std::filesystem::path HomeFolder();

// $XDG_DATA_HOME when it is set and absolute, else ~/.local/share.
// Empty when there is no home folder to fall back on.
std::filesystem::path DataHome();

// $XDG_CONFIG_HOME when it is set and absolute, else ~/.config.
// Empty when there is no home folder to fall back on.
std::filesystem::path ConfigHome();

// A folder only this user can enter, for locks and sockets:
// $XDG_RUNTIME_DIR/<app> when XDG_RUNTIME_DIR is an absolute path to a
// directory we own, else /tmp/<app>-<uid>. app is made a SafeFileName.
// Created with mode 0700 when missing. An existing one must be a directory
// itself (not a symbolic link), owned by us, with no group or other
// permissions; otherwise nullopt, and the debugger output says why.
std::optional<std::filesystem::path> PrivateRuntimeFolder(std::string_view app);

}  // namespace halvorn
