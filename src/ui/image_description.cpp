#include "ui/image_description.h"

#include <set>

#include "ui/control.h"
#include "ui/dialog_builder.h"

namespace dui {
namespace {

std::string_view Trim(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

bool ParseOrderedRect(std::string_view value, bool nonNegative, CDuiRect& out) {
  CDuiRect rect;
  if (!ParseAttributeRect(value, rect)) return false;
  if (nonNegative && (rect.left < 0 || rect.top < 0 || rect.right < 0 || rect.bottom < 0)) return false;
  out = rect;
  return true;
}

}  // namespace

std::optional<TImageDescription> ParseImageDescription(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  TImageDescription image;
  // Without '=' the whole text is a file name (which may hold spaces).
  if (text.find('=') == std::string_view::npos) {
    if (text.find_first_of("'\"") != std::string_view::npos) return std::nullopt;
    image.file.assign(text);
    return image;
  }
  const auto attributes = CDialogBuilder::ParseAttributeList(text);
  if (!attributes) return std::nullopt;
  std::set<std::string> seen;
  for (const auto& [rawName, value] : *attributes) {
    std::string name;
    for (char c : rawName) name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (!seen.insert(name).second) return std::nullopt;
    if (name == "file") {
      image.file.assign(Trim(value));
      if (image.file.empty()) return std::nullopt;
    } else if (name == "source" || name == "dest") {
      CDuiRect rect;
      if (!ParseOrderedRect(value, name == "source", rect)) return std::nullopt;
      if (rect.right < rect.left || rect.bottom < rect.top) return std::nullopt;
      (name == "source" ? image.source : image.dest) = rect;
    } else if (name == "corner") {
      if (!ParseOrderedRect(value, true, image.corner)) return std::nullopt;
    } else if (name == "fade") {
      if (!ParseAttributeInt(value, image.fade) || image.fade < 0 || image.fade > 255) return std::nullopt;
    } else if (name == "mask") {
      DuiColour colour = 0;
      if (!ParseAttributeColour(value, colour)) return std::nullopt;
      image.mask = colour | 0xFF000000u;
    } else {
      return std::nullopt;
    }
  }
  if (image.file.empty()) return std::nullopt;
  return image;
}

}  // namespace dui
