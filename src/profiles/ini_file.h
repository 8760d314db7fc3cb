// Small settings files in the INI format ("main.ini"): [section] lines, then
// key=value lines; ";" and "#" start comments. An update replaces the key's
// line in its section, or adds the key at the end of the section, or adds
// the section at the end of the file, and keeps every other line byte for
// byte. Section and key names compare without regard to ASCII case; the
// first matching section and key count.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::profiles {

// Far above any settings file; a bigger one is not ours.
inline constexpr std::uintmax_t kMaxIniFileBytes = 1 << 20;

struct IniEntry {
  std::string_view key;
  std::string_view value;
};

// Names that read back as written: not empty, no line break or NUL, no
// blanks at either end; no "]" in a section name; no "=" in a key, which
// must not start like a comment or a section line either.
bool IsIniSectionName(std::string_view section);
bool IsIniKeyName(std::string_view key);
// No line break or NUL. Blanks at either end are not kept by a read.
bool IsIniValue(std::string_view value);
// Text the parser takes as INI: a file with NUL bytes is not.
bool IsIniText(std::string_view text);

// The value (without the blanks around it) of the key in the section.
std::optional<std::string> FindIniValue(std::string_view text, std::string_view section, std::string_view key);

// The text with each entry set in the section, in order; new lines use the
// text's first line ending. nullopt when a name or value is refused.
std::optional<std::string> UpdateIniText(std::string_view text, std::string_view section,
                                         const std::vector<IniEntry>& entries);

// Both move a damaged file (unreadable, too large, binary) aside: reading
// then finds nothing, writing starts a fresh file.
std::optional<std::string> ReadIniString(const std::filesystem::path& file, std::string_view section,
                                         std::string_view key);
// Written atomically; false for a refused name or value, or when the file
// could not be written.
bool WriteIniString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                    std::string_view value);
// Several keys of one section in one write: all of them or none.
bool WriteIniStrings(const std::filesystem::path& file, std::string_view section,
                     const std::vector<IniEntry>& entries);

}  // namespace halvorn::profiles
