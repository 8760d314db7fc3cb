/*
 * Implements the keyboard record's getters and setters over the profile's JSON document. Each
 * getter reads the document and caches the result in a member. Each setter stores its argument in
 * that member and writes it to the document. System settings are six fields mapped through a
 * table. Custom colours are per-LED objects whose four byte channels are packed into one 32-bit
 * value. The function layer is delegated to the key-list reader and writer. GetCustomLightColors
 * also writes, filling LEDs the group lacks with black.
 */
#include "profiles/keyboard_profile_data.h"

#include <algorithm>

#include "platform/debug_output.h"
#include "profiles/document_fields.h"
#include "profiles/key_lists.h"

namespace halvorn::profiles {
namespace {

using StageField = FieldKey<KeyboardSystemStages, uint16_t>;
// Each pair links a document key to a KeyboardSystemStages member, read and written as uint16_t by
// ReadFields and WriteFields.
constexpr StageField kSystemStageFields[] = {
    {"Repeat", &KeyboardSystemStages::repeat},           {"RepeatDelay", &KeyboardSystemStages::repeatDelay},
    {"Key6Flag", &KeyboardSystemStages::key6Flag},       {"PollingRate", &KeyboardSystemStages::pollingRate},
    {"WFlag", &KeyboardSystemStages::wFlag},             {"WinFlag", &KeyboardSystemStages::winFlag},
};

struct ColorChannel {
  const char* key;
  int shift;
};
// The shift is the channel's bit position in CustomColor. Example: red 0x11, green 0x22, blue 0x33
// and alpha 0x44 pack to 0x44332211.
constexpr ColorChannel kColorChannels[] = {{"Red", 0}, {"Green", 8}, {"Blue", 16}, {"Alpha", 24}};

CustomColor ReadColor(const Json::Value& led) {
  CustomColor color = 0;
  for (const ColorChannel& channel : kColorChannels) {
    // The channel is widened to 32 unsigned bits before shifting. Otherwise it would be promoted
    // to int, and shifting an alpha of 0x80 or more left by 24 would overflow a signed int.
    color |= CustomColor{FieldOf<uint8_t>(MemberOf(led, channel.key))} << channel.shift;
  }
  return color;
}

void WriteColor(Json::Value& led, CustomColor color) {
  // AsObject is called first so that led is an object before the channel keys are assigned. Each
  // channel is written as a plain integer 0-255.
  AsObject(led);
  for (const ColorChannel& channel : kColorChannels) led[channel.key] = static_cast<int>((color >> channel.shift) & 0xFF);
}

// Negative groups are rejected before the cast, so they cannot wrap round to a huge size_t that
// passes the bound.
bool IsColourGroup(int group) { return group >= 0 && static_cast<size_t>(group) < kMaxColourGroups; }

// "CustomLightMode"."LightColorInfo"[group], made an array.
Json::Value& ColourGroupRow(Json::Value& document, int group) {
  Json::Value& rows = AsArray(AsObject(AsObject(document)["CustomLightMode"])["LightColorInfo"]);
  return AsArray(rows[static_cast<Json::ArrayIndex>(group)]);
}

}  // namespace

KeyboardSystemStages CKeyboardProfiledata::GetSystemStages() {
  const Json::Value& group = MemberOf(profileDocument_, "SystemStages");
  // Reset before reading. A document without "SystemStages", or whose "SystemStages" is not an
  // object, then yields zero-initialised stages rather than the previous read.
  systemStages_ = {};
  if (group.isObject()) ReadFields(group, systemStages_, kSystemStageFields);
  return systemStages_;
}

void CKeyboardProfiledata::SetSystemStages(const KeyboardSystemStages& stages) {
  systemStages_ = stages;
  WriteFields(AsObject(profileDocument_)["SystemStages"], stages, kSystemStageFields);
}

std::vector<CustomColor> CKeyboardProfiledata::GetCustomLightColors(int group, int count) {
  // Checked before the vector is sized, since count decides the allocation. A count of 0 passes
  // and returns an empty list.
  if (!IsColourGroup(group) || count < 0 || static_cast<size_t>(count) > kMaxLedPositions) {
    DebugPrintf("profile: custom colour group %d with %d LEDs ignored", group, count);
    return {};
  }
  const Json::Value& row =
      ElementOf(MemberOf(MemberOf(profileDocument_, "CustomLightMode"), "LightColorInfo"), group);
  std::vector<CustomColor> colors(static_cast<size_t>(count), 0);
  std::vector<Json::ArrayIndex> missing;
  for (Json::ArrayIndex i = 0; i < colors.size(); ++i) {
    // A missing row, a missing index or a non-object value all count as missing. Such an LED reads
    // as 0, which is black with alpha 0.
    const Json::Value& led = ElementOf(row, i);
    if (led.isObject()) {
      colors[i] = ReadColor(led);
    } else {
      missing.push_back(i);
    }
  }
  // The group is made whole in the document, so that the next save stores
  // every LED the device shows.
  if (!missing.empty()) {
    // The row is created only when something is missing, so a complete group leaves the document
    // untouched.
    Json::Value& leds = ColourGroupRow(profileDocument_, group);
    for (const Json::ArrayIndex i : missing) WriteColor(leds[i], 0);
  }
  customColors_ = colors;
  return colors;
}

void CKeyboardProfiledata::SetCustomLightColors(const std::vector<CustomColor>& colors, int group) {
  if (!IsColourGroup(group)) {
    DebugPrintf("profile: custom colour group %d ignored", group);
    return;
  }
  // Colours past kMaxLedPositions are dropped. LEDs already in the document beyond colors.size()
  // keep their stored values.
  customColors_.assign(colors.begin(), colors.begin() + static_cast<ptrdiff_t>(std::min(colors.size(), kMaxLedPositions)));
  Json::Value& leds = ColourGroupRow(profileDocument_, group);
  for (Json::ArrayIndex i = 0; i < customColors_.size(); ++i) WriteColor(leds[i], customColors_[i]);
}

int CKeyboardProfiledata::GetCustomLightGroup() {
  // Read again on each call, so the cache always follows the document.
  customGroup_ = FieldOf<int32_t>(MemberOf(MemberOf(profileDocument_, "CustomLightMode"), "CustomLightModeGroupIndex"));
  return customGroup_;
}

void CKeyboardProfiledata::SetCustomLightGroup(int group) {
  customGroup_ = group;
  AsObject(AsObject(profileDocument_)["CustomLightMode"])["CustomLightModeGroupIndex"] = group;
}

std::vector<KeyListEntry> CKeyboardProfiledata::GetFunctionKeyList() {
  functionKeyList_ = ReadFunctionKeyList(profileDocument_);
  return functionKeyList_;
}

void CKeyboardProfiledata::SetFunctionKeyList(const std::vector<KeyListEntry>& list) {
  functionKeyList_ = list;
  WriteFunctionKeyList(profileDocument_, list);
}

}  // namespace halvorn::profiles
