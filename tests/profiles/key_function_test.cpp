#include "profiles/key_function.h"

#include <gtest/gtest.h>

#include <vector>

namespace halvorn::profiles {
namespace {

using Kind = KeyFunctionKind;
constexpr KeyCode kDefaultA{0x20, 0x00, 0x04};  // the key's own default: A
constexpr size_t kMacros = 3;

KeyFunction Of(Kind kind) {
  KeyFunction function;
  function.kind = kind;
  return function;
}

// Every kind, a few of its functions at the edges of their fields: what the
// panel stores reads back as exactly what it showed.
TEST(KeyFunction, EveryKindReadsBackAsItWasStored) {
  std::vector<KeyFunction> functions;
  for (Kind kind : {Kind::kMouseButton, Kind::kDpi, Kind::kMedia, Kind::kSystem, Kind::kGunKey, Kind::kShortcut}) {
    for (size_t item = 0; item < KeyFunctionItems(kind).size(); ++item) {
      KeyFunction function = Of(kind);
      function.item = static_cast<int>(item);
      functions.push_back(function);
    }
  }
  for (Kind kind : {Kind::kSwing, Kind::kWheel}) {
    for (int item : {0, 1}) {
      for (int count : {1, 3, 127}) {
        KeyFunction function = Of(kind);
        function.item = item;
        function.count = count;
        function.delay = 15;
        function.speed = count % 16;
        functions.push_back(function);
      }
    }
  }
  for (auto [interval, count] : {std::pair{10, 1}, {255, 255}, {50, 2}}) {
    KeyFunction fire = Of(Kind::kFire);
    fire.interval = interval;
    fire.count = count;
    functions.push_back(fire);
  }
  for (auto [modifiers, key] :
       {std::pair<uint8_t, uint8_t>{0, 0x05}, {kModifierCtrl | kModifierShift, 0x04}, {0x40, 0x28}, {0x88, 0x3A}}) {
    KeyFunction keyboard = Of(Kind::kKeyboardKey);
    keyboard.modifiers = modifiers;
    keyboard.key = key;
    functions.push_back(keyboard);
  }
  for (int mode = 0; mode <= kMacroRepeatMode; ++mode) {
    KeyFunction macro = Of(Kind::kMacro);
    macro.macro = 2;
    macro.item = mode;
    if (mode == kMacroRepeatMode) macro.count = 255;
    functions.push_back(macro);
  }
  functions.push_back(Of(Kind::kDefault));
  functions.push_back(Of(Kind::kDisabled));

  for (const KeyFunction& function : functions) {
    const KeyCode code = Encode(function, kDefaultA, {});
    EXPECT_EQ(Decode(code, kDefaultA, kMacros), function)
        << "kind " << int(function.kind) << " item " << function.item << " code " << int(code.type) << " "
        << int(code.code1) << " " << int(code.code2);
  }
}

TEST(KeyFunction, CodesAreTheDevicesOwn) {
  struct Case {
    KeyFunction function;
    KeyCode code;
  };
  KeyFunction wheelDown = Of(Kind::kWheel);
  wheelDown.item = 1;
  wheelDown.count = 3;
  wheelDown.delay = 2;
  wheelDown.speed = 5;
  KeyFunction swing = Of(Kind::kSwing);
  swing.item = 1;
  swing.count = 4;
  KeyFunction ctrlShiftA = Of(Kind::kKeyboardKey);
  ctrlShiftA.modifiers = kModifierCtrl | kModifierShift;
  ctrlShiftA.key = 0x04;
  KeyFunction volumeUp = Of(Kind::kMedia);
  volumeUp.item = 6;
  KeyFunction repeat = Of(Kind::kMacro);
  repeat.macro = 1;
  repeat.item = kMacroRepeatMode;
  repeat.count = 3;
  KeyFunction paste = Of(Kind::kShortcut);
  paste.item = 6;
  const Case cases[] = {
      {wheelDown, {0x12, 0x25, 0xFD}}, {swing, {0x11, 0x00, 0x84}},  {ctrlShiftA, {0x20, 0x03, 0x04}},
      {volumeUp, {0x30, 0xE9, 0x00}},  {repeat, {0x71, 0x01, 0x03}}, {paste, {0x20, 0x10, 0x19}},
  };
  for (const Case& test : cases) EXPECT_EQ(Encode(test.function, kDefaultA, {}), test.code) << int(test.code.type);
}

// Fields hold what their bits can: a value past them is kept at the edge,
// never wrapped, and 0 is never stored where it means something else.
TEST(KeyFunction, FieldsAreKeptWithinTheirBits) {
  KeyFunction wheel = Of(Kind::kWheel);
  wheel.item = 1;
  wheel.count = 0;  // would be stored as 0x80: a wheel of 128 steps
  wheel.delay = 16;
  wheel.speed = -3;
  EXPECT_EQ(Encode(wheel, kDefaultA, {}), (KeyCode{0x12, 0xF0, 0xFF}));
  const KeyFunction shown = Clamped(wheel);
  EXPECT_EQ(shown.count, 1);
  EXPECT_EQ(shown.delay, 15);
  EXPECT_EQ(shown.speed, 0);

  KeyFunction swing = Of(Kind::kSwing);
  swing.count = 200;
  EXPECT_EQ(Encode(swing, kDefaultA, {}).code2, 127);

  KeyFunction fire = Of(Kind::kFire);
  fire.interval = 5;
  fire.count = 256;
  EXPECT_EQ(Encode(fire, kDefaultA, {}), (KeyCode{0x14, 10, 255}));

  KeyFunction repeat = Of(Kind::kMacro);
  repeat.macro = 0;
  repeat.item = kMacroRepeatMode;
  repeat.count = 0;
  EXPECT_EQ(Encode(repeat, kDefaultA, {}), (KeyCode{0x71, 0, 1}));

  // Right Ctrl alone would read back as a shortcut: stored as Ctrl.
  KeyFunction rightCtrl = Of(Kind::kKeyboardKey);
  rightCtrl.modifiers = 0x10;
  rightCtrl.key = 0x04;
  EXPECT_EQ(Encode(rightCtrl, kDefaultA, {}), (KeyCode{0x20, kModifierCtrl, 0x04}));
}

TEST(KeyFunction, WhatNoKindStoresIsShownAsUnknownAndKeptAsItIs) {
  const KeyCode strange[] = {
      {0x99, 1, 2},        // no such type
      {0x10, 0x03, 0},     // two mouse buttons at once
      {0x12, 0x00, 0x80},  // a wheel of 128 steps
      {0x14, 5, 2},        // fire faster than the device takes
      {0x70, 0, 9},        // no such run mode
      {0x71, 0, 0},        // repeated no times
      {0x20, 0x10, 0x7F},  // a shortcut that is not one
      {0xB0, 1, 1},
  };
  const KeyCode current{0x10, 0x01, 0};
  for (const KeyCode& code : strange) {
    const KeyFunction shown = Decode(code, kDefaultA, kMacros);
    EXPECT_EQ(shown.kind, Kind::kUnknown) << int(code.type) << " " << int(code.code1) << " " << int(code.code2);
    EXPECT_EQ(Encode(shown, kDefaultA, current), code);
  }
}

TEST(KeyFunction, TheDefaultAndARemovedMacro) {
  // Equal to the key's default: the default page, whatever the type.
  EXPECT_EQ(Decode({0x10, 0x01, 0}, {0x10, 0x01, 0}, kMacros).kind, Kind::kDefault);
  EXPECT_EQ(Encode(Of(Kind::kDefault), kDefaultA, {0x10, 1, 0}), kDefaultA);
  // A macro past the list: no macro selected, and saving keeps what the key had.
  const KeyCode removed{0x70, 5, 1};
  const KeyFunction shown = Decode(removed, kDefaultA, kMacros);
  EXPECT_EQ(shown.kind, Kind::kMacro);
  EXPECT_EQ(shown.macro, -1);
  EXPECT_EQ(shown.item, -1);
  EXPECT_EQ(Encode(shown, kDefaultA, removed), removed);
}

TEST(KeyFunction, ModifierOptionFoldsTheRightHandOnesOntoTheLeft) {
  const std::pair<uint8_t, int> cases[] = {{0, 0},    {0x01, 1}, {0x02, 2}, {0x04, 3},  {0x08, 4}, {0x10, 1},
                                           {0x20, 2}, {0x40, 3}, {0x80, 4}, {0x03, -1}, {0x41, -1}};
  for (auto [modifiers, option] : cases) EXPECT_EQ(ModifierOption(modifiers), option) << int(modifiers);
}

}  // namespace
}  // namespace halvorn::profiles
