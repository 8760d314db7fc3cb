// The fixed records a profile document is read into and written from. Field
// widths are the device's: values from a document are cut to them when read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace halvorn::profiles {

// The most entries a list read from a file can have; the rest is ignored, so
// that a damaged file cannot make the program allocate without bound. Each
// is far above what a device has.
inline constexpr size_t kMaxKeyPositions = 256;    // "KeyList"; the keyboard page has 170
inline constexpr size_t kMaxLedPositions = 256;    // "LightList", a custom colour group; 170 at most
inline constexpr size_t kMaxColourGroups = 16;     // "LightColorInfo" rows; the keyboard has 4 colour pages
inline constexpr size_t kMaxDpiStages = 16;        // "StageDPIs"; the mouse has 5
inline constexpr size_t kMaxCorrectEntries = 64;   // "CorrectInfo"
inline constexpr size_t kMaxEffectSteps = 256;     // "LEDEffectList" of a user-made effect
inline constexpr size_t kMaxUserEqualizers = 64;   // "CustomEQNameInfo" and "CustomEQHzValueInfo" rows
inline constexpr size_t kMaxLightNames = 256;      // each list of the lighting-name files
inline constexpr size_t kMaxDeviceIndex = 16;      // "Device" elements a record may address
inline constexpr size_t kEqualizerBands = 10;

// "LightInfo": fifteen stored members and three fields the document does not carry.
struct LightInfoRecord {
  uint8_t selectItem = 0;  // "SelectItem": selected effect; also the user-made effect LoadCustomEffect reads
  uint8_t light = 0;       // "Light"
  uint8_t speed = 0;       // "Speed"
  uint8_t fx = 0;          // "Fx"
  uint8_t multiColor = 0;  // "MultiColor": 0 or 1
  uint8_t red = 0;         // "Red"
  uint8_t green = 0;       // "Green"
  uint8_t blue = 0;        // "Blue"
  uint8_t unstored[3] = {0, 0, 0};
  uint8_t zzccLedMode = 0;  // "ZZCCLedMode"
  uint8_t customGroup = 0;  // "CustomGroup"
  uint8_t oldLedMode = 0;   // "OldLedmode"
  uint8_t sideMode = 0;     // "SideMode"
  uint8_t sideSpeed = 0;    // "SideSpeed"
  uint8_t sideColor = 0;    // "SideColor"
  uint8_t mLed = 0;         // "MLed"
  bool operator==(const LightInfoRecord&) const = default;
};

// "AudioLightInfo".
struct AudioLightInfoRecord {
  uint8_t audioMode = 0;                            // "AudioMode"
  uint8_t bkRed = 0, bkGreen = 0, bkBlue = 0;       // "BkColorR", "BkColorG", "BkColorB"
  uint8_t fgRed = 0, fgGreen = 0, fgBlue = 0;       // "FgColorR", "FgColorG", "FgColorB"
  uint8_t sevenColorFlags = 0;                      // "7ColorFlags": 0 or 1
  uint8_t colorTypeFlags = 0;                       // "ColorTypeFlags": 0 or 1
  bool operator==(const AudioLightInfoRecord&) const = default;
};

// A "LightList" element (read only).
struct LightListEntry {
  uint8_t regMode = 0;     // "LEDREGMode"
  uint8_t brightness = 0;  // "LEDBrightness"
  uint8_t speed = 0;       // "LEDSpeed"
  uint8_t direction = 0;   // "LEDDirection": 0 or 1
  uint8_t multiColor = 0;  // "LEDMultiColor": 0 or 1
  uint8_t red = 0, green = 0, blue = 0;  // "red", "green", "blue"
  uint8_t present = 0;     // 1: the element was an object; 0: null, every field 0
  bool operator==(const LightListEntry&) const = default;
};

// A "KeyList" element: the key's assignment and its default, each a 24-bit
// function code (type in bits 16-23, code 1 in 8-15, code 2 in 0-7). The
// position is the element's index in the array.
struct KeyListEntry {
  uint16_t position = 0;
  uint8_t type = 0, code1 = 0, code2 = 0;
  uint16_t defaultPosition = 0;
  uint8_t defaultType = 0, defaultCode1 = 0, defaultCode2 = 0;
  bool operator==(const KeyListEntry&) const = default;
};

// Keyboard "SystemStages": six stored members, three fields not carried.
struct KeyboardSystemStages {
  uint16_t repeat = 0;       // "Repeat"
  uint16_t repeatDelay = 0;  // "RepeatDelay"
  uint16_t key6Flag = 0;     // "Key6Flag"
  uint16_t pollingRate = 0;  // "PollingRate"
  uint16_t wFlag = 0;        // "WFlag"
  uint16_t winFlag = 0;      // "WinFlag"
  uint16_t unstored[3] = {0, 0, 0};
  bool operator==(const KeyboardSystemStages&) const = default;
};

// A mouse "StageDPIs" element.
struct DpiStage {
  uint8_t active = 0;   // "StageActive": the stage is enabled
  uint8_t xy = 0;       // "StageXY": separate X and Y values
  uint16_t dpiX = 0;    // "StageDPIX"
  uint16_t dpiY = 0;    // "StageDPIY"
  uint8_t red = 0, green = 0, blue = 0;  // "StageColorR", "StageColorG", "StageColorB"
  bool operator==(const DpiStage&) const = default;
};

// Mouse "SystemStages" members, then "ReportStages"."StageActive".
struct MouseSystemStages {
  uint16_t doubleClickTime = 0;   // "DoubleClickTime"
  uint16_t mouseSpeed = 0;        // "MouseSpeed"
  uint16_t pointerPrecision = 0;  // "PointerPrecision"
  uint16_t scrollPage = 0;        // "ScorllPage"
  uint16_t wheelScrollLines = 0;  // "WheelScorlllinse"
  uint16_t reportStage = 0;       // "ReportStages"."StageActive"
  bool operator==(const MouseSystemStages&) const = default;
};

// A mouse "CorrectInfo" element (read only).
struct CorrectInfoEntry {
  uint8_t pixThresh = 0;  // "CorrectPixThresh"
  uint8_t minSq = 0;      // "CorrectMinSq"
  uint8_t select = 0;     // "CorrectSelect"
  std::string name;       // "CorrectName"
  bool operator==(const CorrectInfoEntry&) const = default;
};

// Headset "SystemSetStages".
struct SystemSetStagesRecord {
  int32_t magicEnable = 0;         // "MagicEnable"
  int32_t magicType = 0;           // "MagicType"
  int32_t eqType = 0;              // "EqType"
  int32_t customEqSelectIndex = 0;  // "CustomEqSeletIndex"
  int32_t micInSelect = 0;         // "MicInSelect"
  int32_t micInValue = 0;          // "MicInValue"
  int32_t micMonitorSelect = 0;    // "MicMoniterSelect"
  int32_t micMonitorValue = 0;     // "MicMoniterValue"
  bool operator==(const SystemSetStagesRecord&) const = default;
};

// A step of a user-made lighting effect ("LEDEffectList" element).
struct LedEffectStep {
  uint8_t regMode = 0, brightness = 0, speed = 0, direction = 0, multiColor = 0;
  uint8_t red = 0, green = 0, blue = 0;
  int32_t time = 0;   // "Time"
  int32_t cycle = 0;  // "Cyle"
  bool operator==(const LedEffectStep&) const = default;
};

}  // namespace halvorn::profiles
