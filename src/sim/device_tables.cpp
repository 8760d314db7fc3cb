#include "sim/device_tables.h"

#include "sim/report_descriptors.h"
#include "transport/device_commands.h"

namespace halvorn::sim {
namespace {

// ---- Keyboard ---------------------------------------------------------------

// The standard layer in device key order. Device key k is the page's key
// position k, so the host finds every key of its layout table here; 18-20 and
// 104 are holes in the matrix (0x20 0 0) and carry no LED.
constexpr uint8_t kKeyboardKeys[] = {
    // 0 Esc, 1-12 F1-F12
    0x20, 0, 0x29, 0x20, 0, 0x3A, 0x20, 0, 0x3B, 0x20, 0, 0x3C, 0x20, 0, 0x3D, 0x20, 0, 0x3E,
    0x20, 0, 0x3F, 0x20, 0, 0x40, 0x20, 0, 0x41, 0x20, 0, 0x42, 0x20, 0, 0x43, 0x20, 0, 0x44,
    0x20, 0, 0x45,
    // 13 PrintScreen, 14 ScrollLock, 15 Pause, 16 GM, 17 second GM key, 18-20 holes
    0x20, 0, 0x46, 0x20, 0, 0x47, 0x20, 0, 0x48, 0xA0, 0x1B, 0, 0xA0, 0x24, 0, 0x20, 0, 0,
    0x20, 0, 0, 0x20, 0, 0,
    // 21 `, 22-31 digits 1-0, 32 -, 33 =, 34 BackSpace
    0x20, 0, 0x35, 0x20, 0, 0x1E, 0x20, 0, 0x1F, 0x20, 0, 0x20, 0x20, 0, 0x21, 0x20, 0, 0x22,
    0x20, 0, 0x23, 0x20, 0, 0x24, 0x20, 0, 0x25, 0x20, 0, 0x26, 0x20, 0, 0x27, 0x20, 0, 0x2D,
    0x20, 0, 0x2E, 0x20, 0, 0x2A,
    // 35 Insert, 36 Home, 37 PageUp, 38 NumLock, 39 KP /, 40 KP *, 41 KP -
    0x20, 0, 0x49, 0x20, 0, 0x4A, 0x20, 0, 0x4B, 0x20, 0, 0x53, 0x20, 0, 0x54, 0x20, 0, 0x55,
    0x20, 0, 0x56,
    // 42 Tab, 43-52 Q-P, 53 [, 54 ], 55 backslash
    0x20, 0, 0x2B, 0x20, 0, 0x14, 0x20, 0, 0x1A, 0x20, 0, 0x08, 0x20, 0, 0x15, 0x20, 0, 0x17,
    0x20, 0, 0x1C, 0x20, 0, 0x18, 0x20, 0, 0x0C, 0x20, 0, 0x12, 0x20, 0, 0x13, 0x20, 0, 0x2F,
    0x20, 0, 0x30, 0x20, 0, 0x31,
    // 56 Delete, 57 End, 58 PageDown, 59-61 KP 7-9, 62 K42
    0x20, 0, 0x4C, 0x20, 0, 0x4D, 0x20, 0, 0x4E, 0x20, 0, 0x5F, 0x20, 0, 0x60, 0x20, 0, 0x61,
    0x20, 0, 0x32,
    // 63 CapsLock, 64-72 A-L, 73 ;, 74 ', 75 Enter
    0x20, 0, 0x39, 0x20, 0, 0x04, 0x20, 0, 0x16, 0x20, 0, 0x07, 0x20, 0, 0x09, 0x20, 0, 0x0A,
    0x20, 0, 0x0B, 0x20, 0, 0x0D, 0x20, 0, 0x0E, 0x20, 0, 0x0F, 0x20, 0, 0x33, 0x20, 0, 0x34,
    0x20, 0, 0x28,
    // 76-78 KP 4-6, 79 K132, 80 K131, 81 K151, 82 K150, 83 K133
    0x20, 0, 0x5C, 0x20, 0, 0x5D, 0x20, 0, 0x5E, 0x20, 0, 0x8A, 0x20, 0, 0x8B, 0x20, 0, 0x90,
    0x20, 0, 0x91, 0x20, 0, 0x88,
    // 84 left Shift, 85-91 Z-M, 92 ,, 93 ., 94 /, 95 right Shift, 96 Up
    0x20, 0x02, 0, 0x20, 0, 0x1D, 0x20, 0, 0x1B, 0x20, 0, 0x06, 0x20, 0, 0x19, 0x20, 0, 0x05,
    0x20, 0, 0x11, 0x20, 0, 0x10, 0x20, 0, 0x36, 0x20, 0, 0x37, 0x20, 0, 0x38, 0x20, 0x20, 0,
    0x20, 0, 0x52,
    // 97-99 KP 1-3, 100 K56, 101 K14, 102 K45, 103 K107, 104 hole
    0x20, 0, 0x59, 0x20, 0, 0x5A, 0x20, 0, 0x5B, 0x20, 0, 0x87, 0x20, 0, 0x89, 0x20, 0, 0x64,
    0x20, 0, 0x85, 0x20, 0, 0,
    // 105 left Ctrl, 106 left Win, 107 left Alt, 108 Space, 109 right Alt, 110 Fn, 111 App,
    // 112 right Ctrl
    0x20, 0x01, 0, 0x20, 0x08, 0, 0x20, 0x04, 0, 0x20, 0, 0x2C, 0x20, 0x40, 0, 0xA0, 0x01, 0,
    0x20, 0, 0x65, 0x20, 0x10, 0,
    // 113 Left, 114 Down, 115 Right, 116 KP 0, 117 KP ., 118 KP Enter, 119 KP +
    0x20, 0, 0x50, 0x20, 0, 0x51, 0x20, 0, 0x4F, 0x20, 0, 0x62, 0x20, 0, 0x63, 0x20, 0, 0x58,
    0x20, 0, 0x57,
    // 120-124 M1-M5, 125 right Win
    0xD0, 0xA2, 1, 0xD0, 0xA2, 2, 0xD0, 0xA2, 3, 0xD0, 0xA2, 4, 0xD0, 0xA2, 5, 0x20, 0x80, 0,
};
static_assert(sizeof kKeyboardKeys == 3 * 126);

// The LED of each device key: the keyboard numbers only the keys that have
// one, so the holes shift every later LED down.
constexpr uint8_t kKeyboardLeds[] = {
    0,     1,     2,     3,     4,     5,     6,     7,     8,     9,     //   0-9
    10,    11,    12,    13,    14,    15,    16,    17,    kNoLed, kNoLed,  //  10-19
    kNoLed, 18,   19,    20,    21,    22,    23,    24,    25,    26,    //  20-29
    27,    28,    29,    30,    31,    32,    33,    34,    35,    36,    //  30-39
    37,    38,    39,    40,    41,    42,    43,    44,    45,    46,    //  40-49
    47,    48,    49,    50,    51,    52,    53,    54,    55,    56,    //  50-59
    57,    58,    59,    60,    61,    62,    63,    64,    65,    66,    //  60-69
    67,    68,    69,    70,    71,    72,    73,    74,    75,    76,    //  70-79
    77,    78,    79,    80,    81,    82,    83,    84,    85,    86,    //  80-89
    87,    88,    89,    90,    91,    92,    93,    94,    95,    96,    //  90-99
    97,    98,    99,    100,   kNoLed, 101,  102,   103,   104,   105,   // 100-109
    106,   107,   108,   109,   110,   111,   112,   113,   114,   115,   // 110-119
    116,   117,   118,   119,   120,   121,                                // 120-125
};
static_assert(sizeof kKeyboardLeds == 126);

// One on-board profile's 33-byte block: effect code 0, brightness 4, byte 3 =
// 4 - speed 2, direction 0, multicolour, white; flags, polling-rate index,
// side light and custom colour page all 0 (side speed 2).
constexpr uint8_t kKeyboardSettings[] = {
    0, 0, 4, 2, 0, 1, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0,
};
static_assert(sizeof kKeyboardSettings == 33);

std::vector<SimInterface> KeyboardInterfaces() {
  return {{0, KeyboardCollection()}, {1, PeripheralInterface()}};
}

// ---- Mouse ------------------------------------------------------------------

// The eleven buttons in the mouse's own order; each holds the default code
// of its button kind, so the host finds every kind.
constexpr uint8_t kMouseButtons[] = {
    0x10, 0x01, 0x00,  // left
    0x10, 0x02, 0x00,  // right
    0x10, 0x04, 0x00,  // middle
    0x10, 0x08, 0x00,  // back
    0x10, 0x10, 0x00,  // forward
    0x13, 0x01, 0x00,  // DPI up
    0x13, 0x02, 0x00,  // DPI down
    0x13, 0x03, 0x00,  // DPI cycle
    0x14, 0x78, 0x02,  // fire
    0x16, 0x90, 0x01,  // M8
    0xA0, 0x1B, 0x00,  // GM
};

// One on-board profile's 71-byte block (stored 128 bytes apart): effect code
// 0, brightness 4, speed 2, multicolour red, report-rate index 3, active
// stage 1; stages 400, 800, 1600, 3200 and 6400 DPI as slider indices of the
// information block's scale, each with its colour; byte 59 = 1.
constexpr uint8_t kMouseSettings[] = {
    0, 0, 4, 2, 0, 1, 0xFF, 0, 0, 0, 0, 3, 1,
    1, 0, 2, 0, 2, 0, 0xFF, 0x00, 0x00,    // stage 0: 400
    1, 0, 6, 0, 6, 0, 0x00, 0xFF, 0x00,    // stage 1: 800
    1, 0, 14, 0, 14, 0, 0x00, 0x00, 0xFF,  // stage 2: 1600
    1, 0, 30, 0, 30, 0, 0xFF, 0xFF, 0x00,  // stage 3: 3200
    1, 0, 55, 0, 55, 0, 0xFF, 0x00, 0xFF,  // stage 4: 6400 (200 DPI a step above 5000)
    0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
static_assert(sizeof kMouseSettings == 71);

std::vector<SimInterface> MouseInterfaces() {
  return {{0, MouseCollection()}, {1, PeripheralInterface()}};
}

// ---- Mouse pad and headset --------------------------------------------------

// Their 21 meaningful bytes (read as 33, written as 21): effect code 0,
// brightness 4, speed 2, multicolour, white; the rest is theirs and kept.
constexpr uint8_t kLitBlock[] = {
    0, 0, 4, 2, 0, 1, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
static_assert(sizeof kLitBlock == 33);

std::vector<SimInterface> PadInterfaces() { return {{1, PeripheralInterface()}}; }
std::vector<SimInterface> HeadsetInterfaces() { return {{3, HeadsetInterface()}}; }

}  // namespace

// Information blocks: bytes 0-1 firmware version 1.02, 5 key positions, 6
// macro memory units, 7 link state 0 (never set up), 8 on-board profiles;
// the mouse adds its sensor code 0x3325 (9-10), 100 DPI per slider step (11),
// highest slider index 73 (12) and 200 DPI at index 0 (14-15).

const DeviceTable kKeyboardTable{
    .name = "keyboard",
    .vendorId = 0x320F,
    .cableProductId = 0x5000,
    .receiverProductId = 0x50EC,
    .interfaces = KeyboardInterfaces,
    .commandInterface = 1,
    .notifies = true,
    .information = {0x02, 0x01, 0, 0, 0, 126, 32, 0, 4},
    .settingsBlock = kKeyboardSettings,
    .settingsStride = 33,
    .onboardProfiles = 4,
    .keyTable = kKeyboardKeys,
    .keyByteTable = kKeyboardLeds,
    .functionLayer = true,
    .colourPages = 4,
    .colourFill = 0xFF,  // erased flash: every key white
    .streamLength = 510,
    .status = {100, 0, 0, 0, 0, 0, 0, 0},
    .profileEvent = 0x1000,
    .profileEventCarriesProfile = true,
};

const DeviceTable kMouseTable{
    .name = "mouse",
    .vendorId = 0x320F,
    .cableProductId = 0x222E,
    .receiverProductId = 0x2261,
    .interfaces = MouseInterfaces,
    .commandInterface = 1,
    .notifies = true,
    .information = {0x02, 0x01, 0, 0, 0, 11, 16, 0, 4, 0x25, 0x33, 100, 73, 0, 0xC8, 0x00},
    .settingsBlock = kMouseSettings,
    .settingsStride = 128,
    .onboardProfiles = 4,
    .dpiStageByte = 12,
    .keyTable = kMouseButtons,
    .recoilMemory = kRecoilMemoryBytes,  // four guns of 30 shots of 6 events: 2920 bytes
    .streamLength = 510,
    .status = {100, 0, 0, 0, 0, 0, 0, 0},
    .profileEvent = 0x1000,
    .profileEventCarriesProfile = true,
};

const DeviceTable kPadTable{
    .name = "pad",
    .vendorId = 0x320F,
    .cableProductId = 0x1004,
    .interfaces = PadInterfaces,
    .commandInterface = 1,
    .notifies = true,
    .information = {0x02, 0x01, 0, 0, 0, 15, 0, 0, 1},
    .settingsBlock = kLitBlock,
    .settingsStride = 64,
    .onboardProfiles = 1,
    .streamLength = 510,
    .status = {0, 0, 0, 0, 0, 0, 0, 0},  // no phone on the charging area
    .profileEvent = 0x401,               // the pad only asks to be read again
};

const DeviceTable kHeadsetTable{
    .name = "headset",
    .vendorId = 0x0C76,
    .cableProductId = 0x1630,
    .interfaces = HeadsetInterfaces,
    .commandInterface = 3,
    .notifies = false,  // its one collection carries no notifications
    .information = {0x02, 0x01, 0, 0, 0, 13, 0, 0, 1},
    .settingsBlock = kLitBlock,
    .settingsStride = 64,
    .onboardProfiles = 1,
    .streamLength = 0,  // its LEDs come as register reports instead
    .status = {100, 0, 0, 0, 0, 0, 0, 0},
    .ledRegisters = true,
};

}  // namespace halvorn::sim
