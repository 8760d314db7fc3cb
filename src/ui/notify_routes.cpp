/*
 * Splits sender names such as "key_12" into a prefix and a number, and matches notifications
 * against route keys. CNotifyRouter walks its bound lists in the order they were added and each
 * list's routes in array order, running only the first match. Each list keeps its owner and routes
 * as untyped pointers plus functions made for their Owner type by Add, so one router holds routes
 * of different owner types.
 */
#include "ui/notify_routes.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "ui/control.h"

namespace dui {

std::optional<NumberedName> SplitNumberedName(std::string_view name) {
  // The last underscore splits, so "my_key_3" gives "my_key_" and 3.
  const size_t underscore = name.rfind('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  const std::string_view digits = name.substr(underscore + 1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
      })) {
    return std::nullopt;
  }
  NumberedName result;
  result.prefix = name.substr(0, underscore + 1);
  // The digit check rules out signs; from_chars still fails on a number too large for an int, so
  // "key_99999999999" gives nothing, while "key_007" gives 7.
  const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result.number);
  if (error != std::errc() || stop != digits.data() + digits.size()) return std::nullopt;
  return result;
}

bool RouteKey::Matches(std::string_view notifyType, std::string_view senderName,
                       const std::optional<NumberedName>& numbered) const {
  // The type must match exactly; the case rule applies to names only.
  if (notifyType != type) return false;
  auto same = [this](std::string_view a, std::string_view b) {
    return letterCase == NameCase::kIgnore ? IEquals(a, b) : a == b;
  };
  switch (form) {
    case NameForm::kWhole:
      return same(senderName, name);
    case NameForm::kNumbered:
      // A sender whose name is not numbered never matches a numbered route.
      return numbered && same(numbered->prefix, name);
    case NameForm::kAnySender:
      return true;
  }
  return false;
}

bool CNotifyRouter::Dispatch(TNotifyUI& msg, std::string_view senderName) const {
  // Split once here and shared by every key tried.
  const std::optional<NumberedName> numbered = SplitNumberedName(senderName);
  for (const BoundList& list : lists_) {
    for (size_t i = 0; i < list.count; ++i) {
      const RouteKey& key = list.keyAt(list.routes, i);
      if (!key.Matches(msg.type, senderName, numbered)) continue;
      // numbered is present here, since a numbered key matches only when the split succeeded.
      list.run(list.owner, list.routes, i, msg, key.form == NameForm::kNumbered ? numbered->number : 0);
      return true;
    }
  }
  return false;
}

std::vector<RouteKey> CNotifyRouter::Keys() const {
  std::vector<RouteKey> keys;
  for (const BoundList& list : lists_) {
    for (size_t i = 0; i < list.count; ++i) keys.push_back(list.keyAt(list.routes, i));
  }
  return keys;
}

bool CNotifyRouter::Empty() const {
  return std::all_of(lists_.begin(), lists_.end(), [](const BoundList& list) { return list.count == 0; });
}

}  // namespace dui
