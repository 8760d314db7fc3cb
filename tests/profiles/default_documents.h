// The documents shipped in DefaultData, built from what the simulated
// devices hold when they leave the factory (sim/device_tables) and, for what
// a device does not store, the program's own choices. The default-data test
// checks the shipped files against these and rewrites them on request; the
// crash test and the profile benchmark use the keyboard's as a full profile.
#pragma once

#include <json/value.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "profiles/app_folders.h"
#include "sim/device_memory.h"

namespace halvorn::test::defaults {

// The light table index of each device kind: its row in the main window's
// device model table.
inline constexpr int kMouseLightTable = 0;
inline constexpr int kKeyboardLightTable = 1;
inline constexpr int kMousePadLightTable = 2;
inline constexpr int kHeadsetLightTable = 3;

struct Effect {
  const char* name;  // empty: a number with no effect of its own, hidden
  int value;         // the device's own code of the effect
};

// The keyboard's list is indexed by the lighting engine's effect number
// (1-30); the keyboard's own codes count from 0, so code c is effect c + 1.
// Effects 29 and 30 are drawn by the program, which sends 0xFE for them.
inline std::vector<Effect> KeyboardEffects() {
  const char* names[] = {"",
                         "Column wave",
                         "Column pulse",
                         "Key order wave",
                         "Spectrum",
                         "Column breathing",
                         "Static",
                         "Reactive glow",
                         "Diagonal ripple",
                         "Row ripple",
                         "Sparkle",
                         "Rainbow drift",
                         "Row wave",
                         "Fountain",
                         "Intro",
                         "Phase wave",
                         "Bouncing fronts",
                         "Preset colour",
                         "Area rainbow",
                         "",
                         "Custom colours",
                         "Trail",
                         "Pulse wave",
                         "Blinking",
                         "Scan",
                         "Held key glow",
                         "Breathing, four colours",
                         "Blinking, four colours",
                         "Off",
                         "Music",
                         "Screen colour"};
  std::vector<Effect> effects;
  for (int i = 0; i < static_cast<int>(std::size(names)); ++i) effects.push_back({names[i], i == 0 ? 0xFF : i - 1});
  return effects;
}

// The other kinds' lists are indexed by their own codes.
inline std::vector<Effect> MouseEffects() {
  return {{"Wave", 0},   {"Spectrum", 1},         {"Breathing", 2},
          {"Static", 3}, {"Blinking", 4},         {"Column breathing", 5},
          {"Reactive", 6}, {"Breathing, four colours", 7}, {"Blinking, four colours", 8},
          {"Column wave", 9}, {"Off", 10},        {"Music", 11}};
}

// Code 5 of the pad and the headset plays a user-made effect.
inline std::vector<Effect> LitDeviceEffects(const char* six, const char* seven) {
  return {{"Wave", 0}, {"Spectrum", 1}, {"Breathing", 2}, {"Static", 3}, {"Blinking", 4},
          {"", 5},     {six, 6},        {seven, 7},       {"Off", 8}};
}

inline Json::Value EffectList(const std::vector<Effect>& effects) {
  Json::Value list(Json::arrayValue);
  for (const Effect& effect : effects) {
    Json::Value entry;
    entry["LightName"] = effect.name;
    entry["visible"] = *effect.name != '\0';
    entry["value"] = effect.value;
    list.append(entry);
  }
  return list;
}

inline Json::Value NameList(std::initializer_list<const char*> names) {
  Json::Value list(Json::arrayValue);
  for (const char* name : names) list.append(Json::Value(Json::objectValue))["LightName"] = name;
  return list;
}

// default_light.json
inline Json::Value DefaultLightNames() {
  Json::Value document;
  Json::Value& effects = document["DefaultLightName"];
  effects[kMouseLightTable] = EffectList(MouseEffects());
  effects[kKeyboardLightTable] = EffectList(KeyboardEffects());
  effects[kMousePadLightTable] = EffectList(LitDeviceEffects("Running light", "Pattern run"));
  effects[kHeadsetLightTable] = EffectList(LitDeviceEffects("Column fade", "Pair ring"));
  Json::Value& areas = document["AreaLightName"];
  areas[kMouseLightTable] = NameList({"Body", "Logo"});
  areas[kKeyboardLightTable] = NameList({"Keys", "Side"});
  areas[kMousePadLightTable] = NameList({"Edge"});
  areas[kHeadsetLightTable] = NameList({"Ear cups"});
  return document;
}

// The menu position of the effect the device reports as `code`.
inline int EffectIndex(const std::vector<Effect>& effects, int code) {
  for (size_t i = 0; i < effects.size(); ++i) {
    if (*effects[i].name != '\0' && effects[i].value == code) return static_cast<int>(i);
  }
  return 0;
}

// Profile 0's settings block of a fresh device.
inline std::vector<uint8_t> FreshBlock(const sim::DeviceTable& table) {
  const std::vector<uint8_t> settings = sim::DeviceMemory::Fresh(table).settings;
  return {settings.begin(), settings.begin() + table.settingsStride};
}

// "LightInfo" from a settings block's effect code (byte 1), brightness (2),
// reversed speed (3), direction (4), multicolour (5) and colour (6-8).
inline Json::Value LightInfo(const std::vector<uint8_t>& block, const std::vector<Effect>& effects) {
  Json::Value light;
  light["SelectItem"] = EffectIndex(effects, block[1]);
  light["Light"] = block[2];
  light["Speed"] = 4 - block[3];
  light["Fx"] = block[4];
  light["MultiColor"] = block[5] != 0 ? 1 : 0;
  light["Red"] = block[6];
  light["Green"] = block[7];
  light["Blue"] = block[8];
  for (const char* key : {"ZZCCLedMode", "CustomGroup", "SideMode", "SideSpeed", "SideColor", "MLed"}) light[key] = 0;
  // The effect a game effect hands back to.
  light["OldLedmode"] = light["SelectItem"];
  return light;
}

// Music lighting is the program's own: multicolour on a white foreground.
inline Json::Value AudioLightInfo() {
  Json::Value audio;
  audio["AudioMode"] = 0;
  for (const char* key : {"BkColorR", "BkColorG", "BkColorB", "ColorTypeFlags"}) audio[key] = 0;
  for (const char* key : {"FgColorR", "FgColorG", "FgColorB"}) audio[key] = 255;
  audio["7ColorFlags"] = 1;
  return audio;
}

// Each key's default is the fresh key table's entry at its position.
inline Json::Value KeyList(std::span<const uint8_t> keyTable) {
  Json::Value keys(Json::arrayValue);
  for (size_t i = 0; i + 2 < keyTable.size(); i += 3) {
    const int code = keyTable[i] << 16 | keyTable[i + 1] << 8 | keyTable[i + 2];
    Json::Value key;
    key["Assignment"] = code;
    key["DefaultAssignment"] = code;
    keys.append(key);
  }
  return keys;
}

inline Json::Value Document(const Json::Value& device) {
  Json::Value document;
  document["Device"][0] = device;
  return document;
}

// keyboard.Json
inline Json::Value KeyboardDefaults() {
  const sim::DeviceTable& table = sim::kKeyboardTable;
  const std::vector<uint8_t> block = FreshBlock(table);
  Json::Value device;
  Json::Value light = LightInfo(block, KeyboardEffects());
  light["ZZCCLedMode"] = block[18];
  light["SideMode"] = block[27];
  light["SideSpeed"] = block[28];
  light["SideColor"] = block[29];
  light["CustomGroup"] = block[31];
  light["MLed"] = block[32];
  device["LightInfo"] = light;
  device["AudioLightInfo"] = AudioLightInfo();
  device["LightList"] = Json::Value(Json::arrayValue);
  device["KeyList"] = KeyList(table.keyTable);
  // A fresh function layer is a copy of the key table: every key at its default.
  device["FunctionKeyList"] = KeyList(sim::DeviceMemory::Fresh(table).functionLayerTable);

  Json::Value& system = device["SystemStages"];
  system["WFlag"] = block[19];
  system["Key6Flag"] = block[20];
  system["WinFlag"] = block[21];
  system["PollingRate"] = block[22];
  // Not in the block: the program's key repeat, 500 ms before it starts.
  system["Repeat"] = 0;
  system["RepeatDelay"] = 1;

  // One colour group per colour page, one colour per key position; a fresh
  // page is erased flash, every key white.
  Json::Value& custom = device["CustomLightMode"];
  custom["CustomLightModeGroupIndex"] = block[31];
  const uint8_t fill = table.colourFill;
  for (Json::ArrayIndex page = 0; page < table.colourPages; ++page) {
    Json::Value& leds = custom["LightColorInfo"][page] = Json::Value(Json::arrayValue);
    for (size_t key = 0; key < table.KeyPositions(); ++key) {
      Json::Value led;
      led["Red"] = fill;
      led["Green"] = fill;
      led["Blue"] = fill;
      led["Alpha"] = 255;
      leds.append(led);
    }
  }
  return Document(device);
}

// mouse.Json
inline Json::Value MouseDefaults() {
  const sim::DeviceTable& table = sim::kMouseTable;
  const std::vector<uint8_t> block = FreshBlock(table);
  Json::Value device;
  device["LightInfo"] = LightInfo(block, MouseEffects());
  device["AudioLightInfo"] = AudioLightInfo();
  device["LightList"] = Json::Value(Json::arrayValue);
  device["KeyList"] = KeyList(table.keyTable);

  Json::Value& stages = device["DPIStages"];
  stages["StageActive"] = block[table.dpiStageByte];
  stages["StageDPIs"] = Json::Value(Json::arrayValue);
  for (size_t at = 13; at + 9 <= 58; at += 9) {
    Json::Value stage;
    stage["StageActive"] = block[at];
    stage["StageXY"] = block[at + 1];
    stage["StageDPIX"] = block[at + 2] | block[at + 3] << 8;
    stage["StageDPIY"] = block[at + 4] | block[at + 5] << 8;
    stage["StageColorR"] = block[at + 6];
    stage["StageColorG"] = block[at + 7];
    stage["StageColorB"] = block[at + 8];
    stages["StageDPIs"].append(stage);
  }
  device["ReportStages"]["StageActive"] = block[11];
  // Applied to the desktop, not stored in the mouse: common desktop defaults.
  Json::Value& system = device["SystemStages"];
  system["DoubleClickTime"] = 500;
  system["MouseSpeed"] = 10;
  system["PointerPrecision"] = 1;
  system["ScorllPage"] = 0;
  system["WheelScorlllinse"] = 3;

  // Surfaces to choose from; none chosen, as bytes 64 and 65 of a fresh
  // block say.
  const std::array<std::pair<const char*, std::array<int, 2>>, 3> surfaces = {
      {{"Cloth", {3, 2}}, {"Hard", {4, 3}}, {"Glass", {6, 4}}}};
  Json::Value& correction = device["CorrectInfo"] = Json::Value(Json::arrayValue);
  for (const auto& [name, values] : surfaces) {
    Json::Value entry;
    entry["CorrectName"] = name;
    entry["CorrectPixThresh"] = values[0];
    entry["CorrectMinSq"] = values[1];
    entry["CorrectSelect"] = 0;
    correction.append(entry);
  }
  return Document(device);
}

inline Json::Value LitDeviceLight(const sim::DeviceTable& table, const std::vector<Effect>& effects) {
  Json::Value device;
  device["LightInfo"] = LightInfo(FreshBlock(table), effects);
  device["LightList"] = Json::Value(Json::arrayValue);
  return device;
}

// MousePad.Json
inline Json::Value MousePadDefaults() {
  return Document(LitDeviceLight(sim::kPadTable, LitDeviceEffects("Running light", "Pattern run")));
}

// The headset's fixed equalizer presets 1-12, band gains in dB; row 0 is
// never selected and stays flat.
inline constexpr int kEqualizerPresets[13][10] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},        {7, 11, 2, -3, -1, 4, 9, 12, 9, 5},
    {7, 11, 6, -3, -11, -1, 6, 13, 6, 13}, {10, 4, 0, -3, -4, -3, -2, -1, 0, 0},
    {2, 1, -2, -3, -5, -7, 0, 4, 9, 8},    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {7, 14, -13, -6, -1, 8, 13, 7, 2, 6},  {14, 10, 4, 0, -4, -3, -1, 1, 2, 3},
    {2, 1, -2, -3, -5, -1, 7, 11, 15, 13}, {8, 2, -4, -8, 1, 3, 8, 11, 14, 16},
    {-3, 4, 10, 0, -11, 3, 9, 13, 6, 0},   {18, 14, 8, 2, -3, -6, -1, 2, 5, 6},
    {2, 1, -2, -4, -8, 4, 12, 16, 18, 15},
};

// HD.Json
inline Json::Value HeadsetDefaults() {
  Json::Value device = LitDeviceLight(sim::kHeadsetTable, LitDeviceEffects("Column fade", "Pair ring"));
  // The audio chip's settings: voice changer off (first voice), flat
  // equalizer, microphone on at full volume, monitoring off at half.
  Json::Value& system = device["SystemSetStages"];
  system["MagicEnable"] = 0;
  system["MagicType"] = 1;
  system["EqType"] = 0;
  system["CustomEqSeletIndex"] = 0;
  system["MicInSelect"] = 1;
  system["MicInValue"] = 100;
  system["MicMoniterSelect"] = 0;
  system["MicMoniterValue"] = 50;
  for (const auto& preset : kEqualizerPresets) {
    Json::Value& row = device["EQHzValueInfo"].append(Json::Value(Json::arrayValue));
    for (const int gain : preset) row.append(Json::Value(Json::objectValue))["value"] = gain;
  }
  device["CustomEQNameInfo"] = Json::Value(Json::arrayValue);
  device["CustomEQHzValueInfo"] = Json::Value(Json::arrayValue);
  return Document(device);
}

struct DefaultFile {
  std::string name;
  Json::Value (*build)();
};

// Each device folder's default profile, and the built-in effect names.
inline std::vector<DefaultFile> DefaultFiles() {
  return {{std::string(profiles::kKeyboardFolder) + ".Json", KeyboardDefaults},
          {std::string(profiles::kMouseFolder) + ".Json", MouseDefaults},
          {std::string(profiles::kMousePadFolder) + ".Json", MousePadDefaults},
          {std::string(profiles::kHeadsetFolder) + ".Json", HeadsetDefaults},
          {"default_light.json", DefaultLightNames}};
}

}  // namespace halvorn::test::defaults
