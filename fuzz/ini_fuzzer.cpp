// Fuzzes the INI update: whatever a settings file holds, setting one key
// must read back, leave every other key as it was, and be done once for all.
//
// Input: section, key, other section, other key and value, each ended by
// 0x1F, then the file's text. Without five 0x1F bytes, the whole input is the
// text and the names are those of main.ini.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "profiles/ini_file.h"

namespace {

using namespace halvorn::profiles;

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) ==
                                                std::tolower(static_cast<unsigned char>(y)); });
}

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::array<std::string_view, 5> fields = {"SKINIMAGE", "FLAGS", "SKINIMAGE", "IMAGE", "1"};
  std::array<std::string_view, 5> taken;
  std::string_view rest = input;
  size_t count = 0;
  for (; count < taken.size(); ++count) {
    const size_t end = rest.find('\x1f');
    if (end == std::string_view::npos) break;
    taken[count] = rest.substr(0, end);
    rest.remove_prefix(end + 1);
  }
  if (count == taken.size()) {
    fields = taken;
    input = rest;
  }
  const auto [section, key, otherSection, otherKey, value] = fields;
  const std::string_view text = input;

  const std::optional<std::string> updated = UpdateIniText(text, section, {{key, value}});
  const bool accepted = IsIniSectionName(section) && IsIniKeyName(key) && IsIniValue(value);
  Require(updated.has_value() == accepted);
  if (!updated || !IsIniText(text)) return 0;

  Require(IsIniText(*updated));
  Require(FindIniValue(*updated, Upper(section), Upper(key)) == std::string(Trim(value)));
  Require(UpdateIniText(*updated, section, {{key, value}}) == updated);
  if (!SameName(section, otherSection) || !SameName(key, otherKey)) {
    Require(FindIniValue(text, otherSection, otherKey) == FindIniValue(*updated, otherSection, otherKey));
  }
  return 0;
}
