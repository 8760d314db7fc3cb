// Routing of notifications by the sender's name, kept as data. An owner (a
// window, a device's page, a page controller) lists its routes in a static
// array next to its handlers: the notification type, the control's name,
// the handler and an argument for it. A name is either whole, or the prefix
// of a numbered name ("key_" for "key_12"), whose number the handler gets.
// A router binds such lists to their owners and runs the first route that
// takes a notification.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ui/ui_event.h"

namespace dui {

// "key_12" taken apart at its last underscore into "key_" and 12; nothing
// when the name has no underscore or anything but a decimal number (that
// fits an int) follows it.
struct NumberedName {
  std::string_view prefix;  // up to and with the underscore
  int number = 0;
};
std::optional<NumberedName> SplitNumberedName(std::string_view name);

enum class NameForm : uint8_t {
  kWhole,      // the control's whole name
  kNumbered,   // the prefix of a numbered name; the handler gets the number
  kAnySender,  // every notification of the type, whoever sends it
};

enum class NameCase : uint8_t { kExact, kIgnore };

// What a route answers to.
struct RouteKey {
  std::string_view type;
  std::string_view name;
  NameForm form = NameForm::kWhole;
  NameCase letterCase = NameCase::kExact;

  // numbered: the sender's name split, as SplitNumberedName gives it.
  bool Matches(std::string_view notifyType, std::string_view senderName,
               const std::optional<NumberedName>& numbered) const;
  bool Matches(std::string_view notifyType, std::string_view senderName) const {
    return Matches(notifyType, senderName, SplitNumberedName(senderName));
  }
};

// What a route hands its handler besides the notification.
struct RouteHit {
  int number = 0;    // the number of a numbered name, 0 otherwise
  int argument = 0;  // the route's own argument
};

template <typename Owner>
struct NotifyRoute {
  RouteKey key;
  void (*handle)(Owner& owner, TNotifyUI& msg, RouteHit hit) = nullptr;
  int argument = 0;
};

class CNotifyRouter {
 public:
  CNotifyRouter() = default;
  CNotifyRouter(const CNotifyRouter&) = delete;
  CNotifyRouter& operator=(const CNotifyRouter&) = delete;

  // Appends an owner's routes, tried after those added before. Both outlive
  // the router: the routes are static arrays, the owner holds the router.
  template <typename Owner>
  void Add(Owner& owner, std::span<const NotifyRoute<Owner>> routes) {
    lists_.push_back({&owner, routes.data(), routes.size(), &KeyAt<Owner>, &Run<Owner>});
  }

  // Runs the first route that takes the notification from a control of
  // this name; false when none does.
  bool Dispatch(TNotifyUI& msg, std::string_view senderName) const;
  // Every route's key, in the order they are tried.
  std::vector<RouteKey> Keys() const;
  bool Empty() const;

 private:
  struct BoundList {
    void* owner;
    const void* routes;
    size_t count;
    const RouteKey& (*keyAt)(const void* routes, size_t index);
    void (*run)(void* owner, const void* routes, size_t index, TNotifyUI& msg, int number);
  };
  template <typename Owner>
  static const RouteKey& KeyAt(const void* routes, size_t index) {
    return static_cast<const NotifyRoute<Owner>*>(routes)[index].key;
  }
  template <typename Owner>
  static void Run(void* owner, const void* routes, size_t index, TNotifyUI& msg, int number) {
    const NotifyRoute<Owner>& route = static_cast<const NotifyRoute<Owner>*>(routes)[index];
    if (route.handle) route.handle(*static_cast<Owner*>(owner), msg, RouteHit{number, route.argument});
  }

  std::vector<BoundList> lists_;
};

// A window or control that routes notifications by name: what it routes is
// its router's keys (the layout checks read them).
class INotifyRouteOwner {
 public:
  virtual ~INotifyRouteOwner() = default;
  virtual const CNotifyRouter& NotifyRoutes() const = 0;
};

}  // namespace dui
