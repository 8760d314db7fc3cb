// Routing notifications by the sender's name: how names are taken apart,
// which routes take which notification, and the router's order.
#include "ui/notify_routes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/control.h"

namespace dui {
namespace {

// The text after the last underscore must be only decimal digits that fit in an int; leading zeros
// are read as decimal (key_007 gives 7), while a sign, a blank, a trailing letter, no digits at
// all or an overflow give no split.
TEST(NumberedNames, SplitAtTheLastUnderscoreBeforeADecimalNumber) {
  struct Case {
    const char* name;
    std::optional<std::pair<const char*, int>> split;
  };
  const Case cases[] = {
      {"key_12", std::pair{"key_", 12}},
      {"6533_eq_option_3", std::pair{"6533_eq_option_", 3}},  // digits in the prefix
      {"bullet_x_12_3", std::pair{"bullet_x_12_", 3}},
      {"key_007", std::pair{"key_", 7}},
      {"_7", std::pair{"_", 7}},
      {"key_", std::nullopt},
      {"key12", std::nullopt},
      {"key_5x", std::nullopt},
      {"key_-1", std::nullopt},
      {"key_+1", std::nullopt},
      {"key_ 1", std::nullopt},
      {"key_99999999999", std::nullopt},  // more than an int holds
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<NumberedName> split = SplitNumberedName(c.name);
    // Presence is compared first so the fields below are read only from a filled optional.
    ASSERT_EQ(split.has_value(), c.split.has_value());
    if (!split) continue;
    EXPECT_EQ(split->prefix, c.split->first);
    EXPECT_EQ(split->number, c.split->second);
  }
}

TEST(RouteKeys, MatchTypeExactlyAndNamesAsTheRouteSays) {
  // RouteKey takes a type, a name, then an optional name form and case rule; tabExact and keys
  // show that by default the case must match exactly, and tabExact compares the whole name.
  const RouteKey closeAnyCase{kNotifyClick, "closebtn", NameForm::kWhole, NameCase::kIgnore};
  const RouteKey tabExact{kNotifySelectChanged, "key_Op_tab"};
  const RouteKey keys{kNotifyClick, "key_", NameForm::kNumbered};
  const RouteKey colourAnyCase{kNotifyClick, "color_option_", NameForm::kNumbered, NameCase::kIgnore};
  // kAnySender ignores the name, even an empty one, yet still needs the exact type.
  const RouteKey init{kNotifyWindowInit, "", NameForm::kAnySender};
  struct Case {
    const RouteKey& key;
    const char* type;
    const char* name;
    bool takes;
  };
  // A numbered key takes a name only when the name splits into exactly its prefix and a number:
  // key_1_2 splits into key_1_ and 2, so the prefix differs and it is refused.
  const Case cases[] = {
      {closeAnyCase, kNotifyClick, "closebtn", true},
      {closeAnyCase, kNotifyClick, "CloseBtn", true},
      {closeAnyCase, "Click", "closebtn", false},  // types always compare exactly
      {closeAnyCase, kNotifyClick, "closebtn_1", false},
      {tabExact, kNotifySelectChanged, "key_Op_tab", true},
      {tabExact, kNotifySelectChanged, "key_op_tab", false},
      {tabExact, kNotifyClick, "key_Op_tab", false},
      {keys, kNotifyClick, "key_12", true},
      {keys, kNotifyClick, "KEY_12", false},
      {keys, kNotifyClick, "key_", false},   // the prefix alone carries no number
      {keys, kNotifyClick, "hkey_1", false},  // the whole prefix, not its end
      {keys, kNotifyClick, "key_1_2", false},
      {colourAnyCase, kNotifyClick, "Color_Option_4", true},
      {init, kNotifyWindowInit, "root", true},
      {init, kNotifyWindowInit, "", true},
      {init, kNotifyClick, "root", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.key.Matches(c.type, c.name), c.takes) << c.key.name << " <- " << c.type << " from " << c.name;
  }
}

// Owners that write down what their routes were handed.
struct Window {
  std::vector<std::string> calls;
  // Routes are tried in array order, so the key_7 route is never reached behind the numbered key_
  // route; the trailing 1 and 2 arrive as RouteHit::argument, letting one handler serve both tabs.
  static std::span<const NotifyRoute<Window>> Routes() {
    static constexpr NotifyRoute<Window> kRoutes[] = {
        {{kNotifyClick, "key_", NameForm::kNumbered},
         [](Window& w, TNotifyUI& m, RouteHit h) { w.calls.push_back(m.type + " key " + std::to_string(h.number)); }},
        {{kNotifySelectChanged, "deng_Op_tab"},
         [](Window& w, TNotifyUI&, RouteHit h) { w.calls.push_back("tab " + std::to_string(h.argument)); }, 1},
        {{kNotifySelectChanged, "key_Op_tab"},
         [](Window& w, TNotifyUI&, RouteHit h) { w.calls.push_back("tab " + std::to_string(h.argument)); }, 2},
        {{kNotifyClick, "key_7"}, [](Window& w, TNotifyUI&, RouteHit) { w.calls.push_back("never: key_ came first"); }},
    };
    return kRoutes;
  }
};
struct Page {
  std::vector<std::string> calls;
  static std::span<const NotifyRoute<Page>> Routes() {
    // Page's click on key_Op_tab runs only because Window has no click route for that name; its
    // select route is shadowed by Window's route for the same type and name.
    static constexpr NotifyRoute<Page> kRoutes[] = {
        {{kNotifyClick, "key_Op_tab"}, [](Page& p, TNotifyUI&, RouteHit) { p.calls.push_back("page tab click"); }},
        {{kNotifySelectChanged, "key_Op_tab"}, [](Page& p, TNotifyUI&, RouteHit) { p.calls.push_back("never"); }},
    };
    return kRoutes;
  }
};

TEST(NotifyRouter, RunsTheFirstRouteThatTakesANotificationInTheOrderTheListsWereAdded) {
  Window window;
  Page page;
  CNotifyRouter router;
  EXPECT_TRUE(router.Empty());
  // Lists are searched in the order they were added, so a Window route wins over a Page route for
  // the same notification.
  router.Add(window, Window::Routes());
  router.Add(page, Page::Routes());
  EXPECT_FALSE(router.Empty());

  struct Case {
    const char* type;
    const char* name;
    bool routed;
  };
  // Each result is whether any route took the notification: a key_7 click reaches the numbered
  // route with number 7, while another type on the same name and names no route takes return
  // false.
  const Case cases[] = {
      {kNotifyClick, "key_7", true},
      {kNotifyValueChanged, "key_7", false},
      {kNotifySelectChanged, "key_Op_tab", true},
      {kNotifySelectChanged, "deng_Op_tab", true},
      {kNotifyClick, "key_Op_tab", true},
      {kNotifyClick, "unknown_btn", false},
      {kNotifyClick, "", false},
  };
  for (const Case& c : cases) {
    TNotifyUI msg{c.type};
    EXPECT_EQ(router.Dispatch(msg, c.name), c.routed) << c.type << " from " << c.name;
  }
  // The select on key_Op_tab ran the route with argument 2, and the one on deng_Op_tab ran the
  // route with argument 1.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"click key 7", "tab 2", "tab 1"}));
  EXPECT_EQ(page.calls, std::vector<std::string>{"page tab click"});

  // Keys lists every route of every list in add order, Window's four then Page's two, so index 3
  // is key_7 and index 4 is Page's click key.
  const std::vector<RouteKey> keys = router.Keys();
  ASSERT_EQ(keys.size(), 6u);
  EXPECT_EQ(keys[0].name, "key_");
  EXPECT_EQ(keys[0].form, NameForm::kNumbered);
  EXPECT_EQ(keys[3].name, "key_7");
  EXPECT_EQ(keys[4].name, "key_Op_tab");
  EXPECT_EQ(keys[4].type, kNotifyClick);
}

}  // namespace
}  // namespace dui
