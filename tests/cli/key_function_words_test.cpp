// The FUNCTION words of "halvornctl keymap": what set reads, stored as the
// keyboard stores it and read back from that code, prints as get prints
// it, and that text reads as the same function again.
#include "cli/key_function_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorn::cli {
namespace {

using profiles::KeyCode;
using profiles::KeyFunction;
using profiles::KeyFunctionKind;

// Indices 0 to 5 are the macro numbers stored in code1. "twin" is at 3 and 5, "Twin" at 4, and
// "a:b", at 2, contains a ':'.
const std::vector<std::string> kMacros = {"Open door", "burst", "a:b", "twin", "Twin", "twin"};
// The key's own default code, which Encode returns for the default function. 0x29 is the HID usage
// for Escape.
constexpr KeyCode kDefaultEsc{0x20, 0x00, 0x29};

// Parses against kMacros, the list in which a macro name must be found.
std::optional<KeyFunction> Parse(const std::string& text, std::string* problem) {
  return ParseKeyFunction(text, kMacros, problem);
}

TEST(KeyFunctionWords, TextReadsStoresAndPrintsBackAsTheSameFunction) {
  struct Case {
    std::string text;
    std::string printed;  // what get prints for the stored code
    KeyCode code;
  };
  // Modifier bits follow the HID layout: ctrl 0x01, shift 0x02, alt 0x04, right-ctrl 0x10 and
  // right-win 0x80, so alt+ctrl is 0x05 and right-ctrl+shift is 0x12. Swing packs delay*16+speed,
  // so 2 and 5 give 0x25, and adds 0x80 to the count for reverse, so 3 gives 0x83. Wheel down
  // stores the count negated, so 3 becomes 0xFD. An unnamed key prints as its hex code.
  const Case cases[] = {
      {"key:a", "key:a", {0x20, 0, 0x04}},
      {"KEY:Ctrl+Shift+A", "key:ctrl+shift+a", {0x20, 0x03, 0x04}},
      {"key:left-ctrl", "key:left-ctrl", {0x20, 0x01, 0}},
      {"key:ctrl", "key:left-ctrl", {0x20, 0x01, 0}},  // a modifier alone is the key
      {"key:right-win", "key:right-win", {0x20, 0x80, 0}},
      {"key:alt+ctrl", "key:ctrl+alt", {0x20, 0x05, 0}},
      {"key:right-ctrl+shift+x", "key:shift+right-ctrl+x", {0x20, 0x12, 0x1B}},
      {"key:f5", "key:f5", {0x20, 0, 0x3E}},
      {"key:kp-enter", "key:kp-enter", {0x20, 0, 0x58}},
      {"key:0x68", "key:0x68", {0x20, 0, 0x68}},  // a key the table has no name for
      {"key:0x04", "key:a", {0x20, 0, 0x04}},
      {"mouse:forward", "mouse:forward", {0x10, 0x10, 0}},
      {"media:Volume-Up", "media:volume-up", {0x30, 0xE9, 0}},
      {"system:wake-up", "system:wake-up", {0x40, 0x04, 0}},
      {"shortcut:select-all", "shortcut:select-all", {0x20, 0x10, 0x04}},
      {"dpi:cycle", "dpi:cycle", {0x13, 3, 0}},
      {"gun:4", "gun:4", {0x72, 3, 0}},
      {"fire:interval=50,count=2", "fire:interval=50,count=2", {0x14, 50, 2}},
      {"fire:count=255", "fire:interval=10,count=255", {0x14, 10, 255}},
      {"fire:", "fire:interval=10,count=1", {0x14, 10, 1}},
      {"swing:count=3,delay=2,speed=5,reverse", "swing:count=3,delay=2,speed=5,reverse", {0x11, 0x25, 0x83}},
      {"swing:speed=15,count=127", "swing:count=127,delay=0,speed=15", {0x11, 0x0F, 127}},
      {"wheel:down,count=3,delay=15,speed=0", "wheel:down,count=3,delay=15,speed=0", {0x12, 0xF0, 0xFD}},
      {"wheel:count=127,UP", "wheel:up,count=127,delay=0,speed=0", {0x12, 0, 127}},
      {"macro:Open door", "macro:Open door", {0x70, 0, 0}},
      {"macro:OPEN DOOR:Mode=3", "macro:Open door:mode=3", {0x70, 0, 3}},
      {"macro:burst:repeat=255", "macro:burst:repeat=255", {0x71, 1, 255}},
      // A name with a ':' of its own keeps its mode, so that it reads back.
      {"macro:a:b", "macro:a:b:mode=0", {0x70, 2, 0}},
      {"macro:a:b:mode=0", "macro:a:b:mode=0", {0x70, 2, 0}},
      // The exact name wins over the ones that differ only in letter case.
      {"macro:Twin", "macro:Twin", {0x70, 4, 0}},
      {"disabled", "disabled", {0x20, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string problem;
    const std::optional<KeyFunction> function = Parse(c.text, &problem);
    ASSERT_TRUE(function.has_value()) << problem;
    EXPECT_EQ(problem, "");
    // The third argument is empty here. The Default check below shows that it does not replace the
    // default code.
    const KeyCode code = profiles::Encode(*function, kDefaultEsc, {});
    EXPECT_EQ(code, c.code) << int(code.type) << " " << int(code.code1) << " " << int(code.code2);
    // get decodes against a default the code cannot be.
    const KeyFunction shown = profiles::Decode(code, {0xFF, 0xFF, 0xFF}, kMacros.size());
    EXPECT_EQ(KeyFunctionText(shown, kMacros), c.printed);
    // The printed text must parse back to the same code, so get output can be fed back to set.
    const std::optional<KeyFunction> again = Parse(c.printed, &problem);
    ASSERT_TRUE(again.has_value()) << problem;
    EXPECT_EQ(profiles::Encode(*again, kDefaultEsc, {}), code);
  }

  std::string problem;
  const std::optional<KeyFunction> reset = Parse("Default", &problem);
  ASSERT_TRUE(reset.has_value()) << problem;
  // Default yields the key's default code whatever the third argument holds.
  EXPECT_EQ(profiles::Encode(*reset, kDefaultEsc, {0x10, 1, 0}), kDefaultEsc);
  EXPECT_EQ(KeyFunctionText(*reset, kMacros), "default");
}

TEST(KeyFunctionWords, WhatNoWordsDescribePrintsAsUnknown) {
  // A macro macro.config no longer has, and a code of no kind.
  const KeyFunction missingMacro = profiles::Decode({0x70, 9, 0}, kDefaultEsc, kMacros.size());
  EXPECT_EQ(KeyFunctionKindWord(missingMacro.kind), "macro");
  EXPECT_EQ(KeyFunctionText(missingMacro, kMacros), "unknown");
  const KeyFunction unknown = profiles::Decode({0xD0, 0xA2, 0x01}, kDefaultEsc, kMacros.size());
  EXPECT_EQ(KeyFunctionKindWord(unknown.kind), "unknown");
  EXPECT_EQ(KeyFunctionText(unknown, kMacros), "unknown");
  std::string problem;
  // unknown is refused as input, so that printed text cannot be fed back to set.
  EXPECT_FALSE(Parse("unknown", &problem).has_value());
}

TEST(KeyFunctionWords, BadTextIsRefusedWithWhatIsWrong) {
  struct Case {
    std::string text;
    std::string problem;  // empty: any message
  };
  // 18446744073709551616 is 2^64 and 9223372036854775808 is 2^63. Values beyond 64-bit range still
  // give the range message. "TWIN" has no exact match, so all three case-insensitive matches are
  // counted.
  const Case cases[] = {
      {"", ""},
      {":", ""},
      {"keys:a",
       "FUNCTION must start with one of key, mouse, media, system, shortcut, macro, fire, swing, wheel, "
       "dpi, gun, disabled, default, not \"keys:a\""},
      {"key", ""},
      {"key:", ""},
      {"key:ctrl+", ""},
      {"key:+", ""},
      {"key:a+b", "key takes one key besides its modifiers"},
      {"key:0x00", ""},
      {"key:0x1", ""},
      {"key:0xzz", ""},
      {"key:0x100", ""},
      {"key:volume-up", "\"volume-up\" is no keyboard key; media:volume-up is"},
      {"key:fn", "\"fn\" is no keyboard key"},
      {"key:right-ctrl", "right-ctrl cannot be a key's only modifier, the keyboard reads that as a shortcut: use ctrl"},
      {"key:right-ctrl+c", ""},
      {"mouse", ""},
      {"mouse:", "mouse takes left, middle, right, forward, back after the ':'"},
      {"mouse:left,right", ""},
      {"gun:5", "gun takes 1, 2, 3, 4 after the ':'"},
      {"gun:gun-1", ""},
      {"fire:interval=9", "interval must be a number from 10 to 255"},
      {"fire:count=256", "count must be a number from 1 to 255"},
      {"fire:count=18446744073709551616", "count must be a number from 1 to 255"},
      {"fire:count=9223372036854775808", "count must be a number from 1 to 255"},
      {"fire:count=-1", ""},
      {"fire:count=+2", ""},
      {"fire:count= 2", ""},
      {"fire:interval", ""},
      {"fire:interval=", ""},
      {"fire:interval=50,", ""},
      {"fire:count=2,count=3", "fire takes one count"},
      {"fire:reverse", "fire takes interval, count, not \"reverse\""},
      {"swing:count=0", "count must be a number from 1 to 127"},
      {"swing:count=128", ""},
      {"swing:delay=16", "delay must be a number from 0 to 15"},
      {"swing:up", ""},
      {"wheel:count=3", "wheel needs up or down"},
      {"wheel:up,down", "wheel takes one direction"},
      {"macro", ""},
      {"macro:", "macro needs a macro's name, as the macro editor lists it"},
      {"macro::mode=1", ""},
      {"macro:nothere", "macro.config has no macro named \"nothere\""},
      {"macro:burst:mode=4", "mode must be a number from 0 to 3"},
      {"macro:burst:repeat=0", "repeat must be a number from 1 to 255"},
      {"macro:burst:repeat=256", ""},
      {"macro:twin", "2 macros are named \"twin\": rename one in the macro editor"},
      {"macro:TWIN", "3 macros are named \"TWIN\": rename one in the macro editor"},
      {"default:x", "default takes nothing after it"},
      {"disabled:", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string problem;
    EXPECT_FALSE(Parse(c.text, &problem).has_value());
    // Every refusal must give a reason, but only the cases with a stated message are compared
    // exactly.
    EXPECT_FALSE(problem.empty());
    if (!c.problem.empty()) {
      EXPECT_EQ(problem, c.problem);
    }
  }
  // Without a macro.config every macro name is unknown.
  std::string problem;
  EXPECT_FALSE(ParseKeyFunction("macro:burst", {}, &problem).has_value());
  EXPECT_EQ(problem, "macro.config has no macro named \"burst\"");
}

}  // namespace
}  // namespace halvorn::cli
