#include "transport/hid_path.h"

#include <cctype>
#include <cstdio>

namespace halvorn::hid {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

size_t FindIgnoringCase(std::string_view text, std::string_view key) {
  if (key.size() > text.size()) return std::string_view::npos;
  for (size_t at = 0; at + key.size() <= text.size(); ++at) {
    size_t i = 0;
    while (i < key.size() && std::tolower(static_cast<unsigned char>(text[at + i])) == key[i]) ++i;
    if (i == key.size()) return at;
  }
  return std::string_view::npos;
}

// Where the "#vid_…" part of a path starts (its '#'), or npos when the path is
// a bare node. Only the last '#' counts, and only when no '/' follows it, so
// that folders above the node may hold any character.
size_t SuffixStart(std::string_view path) {
  const size_t hash = path.rfind('#');
  if (hash == std::string_view::npos || path.find('/', hash) != std::string_view::npos) {
    return std::string_view::npos;
  }
  return hash;
}

// The number after the key in the path's suffix, read the way a "%x"
// conversion reads it: blanks skipped, an optional 0x, then as many hex
// digits as follow.
uint16_t NumberAfterKey(std::string_view path, std::string_view key) {
  const size_t suffix = SuffixStart(path);
  if (suffix == std::string_view::npos) return 0;
  path = path.substr(suffix + 1);
  size_t at = FindIgnoringCase(path, key);
  if (at == std::string_view::npos) return 0;
  std::string_view rest = path.substr(at + key.size());
  size_t i = 0;
  while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
  if (i + 2 < rest.size() && rest[i] == '0' && (rest[i + 1] == 'x' || rest[i + 1] == 'X') &&
      HexDigit(rest[i + 2]) >= 0) {
    i += 2;
  }
  uint32_t value = 0;
  for (; i < rest.size() && HexDigit(rest[i]) >= 0; ++i) value = (value << 4) | HexDigit(rest[i]);
  return static_cast<uint16_t>(value);
}

}  // namespace

uint16_t ParseVendorId(std::string_view path) { return NumberAfterKey(path, "vid_"); }
uint16_t ParseProductId(std::string_view path) { return NumberAfterKey(path, "pid_"); }
uint16_t ParseInterfaceNumber(std::string_view path) { return NumberAfterKey(path, "&mi_"); }
uint16_t ParseCollectionNumber(std::string_view path) { return NumberAfterKey(path, "&col"); }

std::string FormatInterfacePath(std::string_view node, uint16_t vendorId, uint16_t productId,
                                uint8_t interfaceNumber, uint8_t collection) {
  char suffix[48];
  int length = snprintf(suffix, sizeof suffix, "#vid_%04x&pid_%04x&mi_%02x", vendorId, productId,
                        interfaceNumber);
  if (collection != 0) {
    length += snprintf(suffix + length, sizeof suffix - length, "&col%02x", collection);
  }
  std::string path(node);
  path.append(suffix, length);
  return path;
}

std::string_view DeviceNodeOfPath(std::string_view path) { return path.substr(0, SuffixStart(path)); }

}  // namespace halvorn::hid
