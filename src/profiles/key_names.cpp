/*
 * Holds one fixed table of key names and looks rows up in it by stored code, capture code, command
 * word or HID usage. Every lookup is a linear scan that returns a pointer to the first matching
 * row, or null. Row order therefore decides the result whenever two rows could match. The span
 * accessor hands out the table itself, whose first kModifierRows rows the header's combination
 * text indexes directly as the modifier names.
 */
#include "profiles/key_names.h"

#include <algorithm>
#include <cctype>

namespace halvorn::profiles {
namespace {

// Rows are not sorted by any column. The modifier rows come first, with the modifier bit in code 1
// and 0 in code 2. Next come keyboard keys with type 0x20, code 1 of 0 and the usage in code 2.
// Last come rows with other type bytes. Only the type 0x20, code 1 0 rows are reachable through
// KeyNameByUsage. Rows whose capture code is 0 are never returned by KeyNameByVirtualKey.
constexpr KeyNameRow kKeyNames[] = {
    {162, {0x20, 0x01, 0x00}, "keyboard_key_LCtrl", "left-ctrl"},
    {160, {0x20, 0x02, 0x00}, "keyboard_key_LShift", "left-shift"},
    {164, {0x20, 0x04, 0x00}, "keyboard_key_LAlt", "left-alt"},
    {91, {0x20, 0x08, 0x00}, "keyboard_key_LWin", "left-win"},
    {163, {0x20, 0x10, 0x00}, "keyboard_key_RCtrl", "right-ctrl"},
    {161, {0x20, 0x20, 0x00}, "keyboard_key_RShift", "right-shift"},
    {165, {0x20, 0x40, 0x00}, "keyboard_key_RAlt", "right-alt"},
    {92, {0x20, 0x80, 0x00}, "keyboard_key_RWin", "right-win"},
    {65, {0x20, 0x00, 0x04}, "keyboard_key_A", "a"},
    {66, {0x20, 0x00, 0x05}, "keyboard_key_B", "b"},
    {67, {0x20, 0x00, 0x06}, "keyboard_key_C", "c"},
    {68, {0x20, 0x00, 0x07}, "keyboard_key_D", "d"},
    {69, {0x20, 0x00, 0x08}, "keyboard_key_E", "e"},
    {70, {0x20, 0x00, 0x09}, "keyboard_key_F", "f"},
    {71, {0x20, 0x00, 0x0A}, "keyboard_key_G", "g"},
    {72, {0x20, 0x00, 0x0B}, "keyboard_key_H", "h"},
    {73, {0x20, 0x00, 0x0C}, "keyboard_key_I", "i"},
    {74, {0x20, 0x00, 0x0D}, "keyboard_key_J", "j"},
    {75, {0x20, 0x00, 0x0E}, "keyboard_key_K", "k"},
    {76, {0x20, 0x00, 0x0F}, "keyboard_key_L", "l"},
    {77, {0x20, 0x00, 0x10}, "keyboard_key_M", "m"},
    {78, {0x20, 0x00, 0x11}, "keyboard_key_N", "n"},
    {79, {0x20, 0x00, 0x12}, "keyboard_key_O", "o"},
    {80, {0x20, 0x00, 0x13}, "keyboard_key_P", "p"},
    {81, {0x20, 0x00, 0x14}, "keyboard_key_Q", "q"},
    {82, {0x20, 0x00, 0x15}, "keyboard_key_R", "r"},
    {83, {0x20, 0x00, 0x16}, "keyboard_key_S", "s"},
    {84, {0x20, 0x00, 0x17}, "keyboard_key_T", "t"},
    {85, {0x20, 0x00, 0x18}, "keyboard_key_U", "u"},
    {86, {0x20, 0x00, 0x19}, "keyboard_key_V", "v"},
    {87, {0x20, 0x00, 0x1A}, "keyboard_key_W", "w"},
    {88, {0x20, 0x00, 0x1B}, "keyboard_key_X", "x"},
    {89, {0x20, 0x00, 0x1C}, "keyboard_key_Y", "y"},
    {90, {0x20, 0x00, 0x1D}, "keyboard_key_Z", "z"},
    {49, {0x20, 0x00, 0x1E}, "keyboard_key_1", "1"},
    {50, {0x20, 0x00, 0x1F}, "keyboard_key_2", "2"},
    {51, {0x20, 0x00, 0x20}, "keyboard_key_3", "3"},
    {52, {0x20, 0x00, 0x21}, "keyboard_key_4", "4"},
    {53, {0x20, 0x00, 0x22}, "keyboard_key_5", "5"},
    {54, {0x20, 0x00, 0x23}, "keyboard_key_6", "6"},
    {55, {0x20, 0x00, 0x24}, "keyboard_key_7", "7"},
    {56, {0x20, 0x00, 0x25}, "keyboard_key_8", "8"},
    {57, {0x20, 0x00, 0x26}, "keyboard_key_9", "9"},
    {48, {0x20, 0x00, 0x27}, "keyboard_key_0", "0"},
    {13, {0x20, 0x00, 0x28}, "keyboard_key_Enter", "enter"},
    {27, {0x20, 0x00, 0x29}, "keyboard_key_Esc", "esc"},
    {8, {0x20, 0x00, 0x2A}, "keyboard_key_BackSpace", "backspace"},
    {9, {0x20, 0x00, 0x2B}, "keyboard_key_Tab", "tab"},
    {32, {0x20, 0x00, 0x2C}, "keyboard_key_Space", "space"},
    {189, {0x20, 0x00, 0x2D}, "keyboard_key_-", "minus"},
    {187, {0x20, 0x00, 0x2E}, "keyboard_key_=", "equal"},
    {219, {0x20, 0x00, 0x2F}, "keyboard_key_[", "left-bracket"},
    {221, {0x20, 0x00, 0x30}, "keyboard_key_]", "right-bracket"},
    {220, {0x20, 0x00, 0x31}, "keyboard_key_xiegang", "backslash"},
    {186, {0x20, 0x00, 0x33}, "keyboard_key_;", "semicolon"},
    {222, {0x20, 0x00, 0x34}, "keyboard_key_'", "quote"},
    {192, {0x20, 0x00, 0x35}, "keyboard_key_`", "grave"},
    {188, {0x20, 0x00, 0x36}, "keyboard_key_<", "comma"},
    {190, {0x20, 0x00, 0x37}, "keyboard_key_>", "period"},
    {191, {0x20, 0x00, 0x38}, "keyboard_key_?", "slash"},
    {20, {0x20, 0x00, 0x39}, "keyboard_key_Caplk", "caps-lock"},
    {112, {0x20, 0x00, 0x3A}, "keyboard_key_F1", "f1"},
    {113, {0x20, 0x00, 0x3B}, "keyboard_key_F2", "f2"},
    {114, {0x20, 0x00, 0x3C}, "keyboard_key_F3", "f3"},
    {115, {0x20, 0x00, 0x3D}, "keyboard_key_F4", "f4"},
    {116, {0x20, 0x00, 0x3E}, "keyboard_key_F5", "f5"},
    {117, {0x20, 0x00, 0x3F}, "keyboard_key_F6", "f6"},
    {118, {0x20, 0x00, 0x40}, "keyboard_key_F7", "f7"},
    {119, {0x20, 0x00, 0x41}, "keyboard_key_F8", "f8"},
    {120, {0x20, 0x00, 0x42}, "keyboard_key_F9", "f9"},
    {121, {0x20, 0x00, 0x43}, "keyboard_key_F10", "f10"},
    {122, {0x20, 0x00, 0x44}, "keyboard_key_F11", "f11"},
    {123, {0x20, 0x00, 0x45}, "keyboard_key_F12", "f12"},
    {44, {0x20, 0x00, 0x46}, "keyboard_key_PrtSc", "print-screen"},
    {145, {0x20, 0x00, 0x47}, "keyboard_key_ScrLk", "scroll-lock"},
    {19, {0x20, 0x00, 0x48}, "keyboard_key_Pause", "pause"},
    {45, {0x20, 0x00, 0x49}, "keyboard_key_Insert", "insert"},
    {36, {0x20, 0x00, 0x4A}, "keyboard_key_Home", "home"},
    {33, {0x20, 0x00, 0x4B}, "keyboard_key_PgUp", "page-up"},
    {46, {0x20, 0x00, 0x4C}, "keyboard_key_Delete", "delete"},
    {35, {0x20, 0x00, 0x4D}, "keyboard_key_End", "end"},
    {34, {0x20, 0x00, 0x4E}, "keyboard_key_PgDn", "page-down"},
    {39, {0x20, 0x00, 0x4F}, "keyboard_key_Right", "right"},
    {37, {0x20, 0x00, 0x50}, "keyboard_key_Left", "left"},
    {40, {0x20, 0x00, 0x51}, "keyboard_key_Down", "down"},
    {38, {0x20, 0x00, 0x52}, "keyboard_key_Up", "up"},
    {144, {0x20, 0x00, 0x53}, "keyboard_key_NumLk", "num-lock"},
    {111, {0x20, 0x00, 0x54}, "keyboard_key_Num/", "kp-divide"},
    {106, {0x20, 0x00, 0x55}, "keyboard_key_Num*", "kp-multiply"},
    {109, {0x20, 0x00, 0x56}, "keyboard_key_Num-", "kp-minus"},
    {107, {0x20, 0x00, 0x57}, "keyboard_key_Num+", "kp-plus"},
    {262, {0x20, 0x00, 0x58}, "keyboard_key_NumEnter", "kp-enter"},
    {97, {0x20, 0x00, 0x59}, "keyboard_key_Num1", "kp-1"},
    {98, {0x20, 0x00, 0x5A}, "keyboard_key_Num2", "kp-2"},
    {99, {0x20, 0x00, 0x5B}, "keyboard_key_Num3", "kp-3"},
    {100, {0x20, 0x00, 0x5C}, "keyboard_key_Num4", "kp-4"},
    {101, {0x20, 0x00, 0x5D}, "keyboard_key_Num5", "kp-5"},
    {102, {0x20, 0x00, 0x5E}, "keyboard_key_Num6", "kp-6"},
    {103, {0x20, 0x00, 0x5F}, "keyboard_key_Num7", "kp-7"},
    {104, {0x20, 0x00, 0x60}, "keyboard_key_Num8", "kp-8"},
    {105, {0x20, 0x00, 0x61}, "keyboard_key_Num9", "kp-9"},
    {96, {0x20, 0x00, 0x62}, "keyboard_key_Num0", "kp-0"},
    {110, {0x20, 0x00, 0x63}, "keyboard_key_Num.", "kp-period"},
    {93, {0x20, 0x00, 0x65}, "keyboard_key_App", "menu"},
    {226, {0x20, 0x00, 0x64}, "keyboard_key_K45", "iso-backslash"},
    {193, {0x20, 0x00, 0x87}, "keyboard_key_K56", "ro"},
    {0, {0x20, 0x00, 0x89}, "keyboard_key_K14", "yen"},
    {108, {0x20, 0x00, 0x85}, "keyboard_key_K107", "kp-comma"},
    {29, {0x20, 0x00, 0x8B}, "keyboard_key_K131", "muhenkan"},
    {28, {0x20, 0x00, 0x8A}, "keyboard_key_K132", "henkan"},
    {21, {0x20, 0x00, 0x88}, "keyboard_key_K133", "kana"},
    {25, {0x20, 0x00, 0x91}, "keyboard_key_K150", "hanja"},
    {22, {0x20, 0x00, 0x90}, "keyboard_key_K151", "hangul"},
    {0, {0x20, 0x00, 0x32}, "keyboard_key_K42", "iso-hash"},
    {183, {0x30, 0x92, 0x01}, "keyboard_key_Launch App2", "calculator"},
    {172, {0x30, 0x23, 0x02}, "keyboard_key_Browaer Home", "browser"},
    {179, {0x30, 0xCD, 0x00}, "keyboard_key_Media Play Pause", "play"},
    {170, {0x30, 0x21, 0x02}, "keyboard_key_Browser Search", "search"},
    {180, {0x30, 0x8A, 0x01}, "keyboard_key_Launch Mail", "mail"},
    {175, {0x30, 0xE9, 0x00}, "keyboard_key_Volume Up", "volume-up"},
    {173, {0x30, 0xE2, 0x00}, "keyboard_key_Volume Mute", "mute"},
    {178, {0x30, 0xB7, 0x00}, "keyboard_key_Media Stop", "stop"},
    {174, {0x30, 0xEA, 0x00}, "keyboard_key_Volume Down", "volume-down"},
    {171, {0x30, 0x2A, 0x02}, "keyboard_key_Browser Favorites", "favourites"},
    {167, {0x30, 0x25, 0x02}, "keyboard_key_Browser ForWard", "web-forward"},
    {166, {0x30, 0x24, 0x02}, "keyboard_key_Browser Back", "web-back"},
    {177, {0x30, 0xB6, 0x00}, "keyboard_key_Media Prev Track", "previous"},
    {176, {0x30, 0xB5, 0x00}, "keyboard_key_Media Next Track", "next"},
    {182, {0x30, 0x94, 0x01}, "keyboard_key_Computer", "computer"},
    {168, {0x30, 0x27, 0x02}, "keyboard_key_Browser Refresh", "refresh"},
    {169, {0x30, 0x26, 0x02}, "wed_stop", "web-stop"},
    {181, {0x30, 0x83, 0x01}, "keyboard_key_Launch Media Select", "player"},
    {259, {0x40, 0x01, 0x00}, "keyboard_key_Power", "power"},
    {260, {0x40, 0x02, 0x00}, "keyboard_key_Sleep", "sleep"},
    {261, {0x40, 0x04, 0x00}, "keyboard_key_Wakeup", "wake-up"},
    {0, {0xD0, 0xA2, 0x01}, "keyboard_key_M1", "m1"},
    {0, {0xD0, 0xA2, 0x02}, "keyboard_key_M2", "m2"},
    {0, {0xD0, 0xA2, 0x03}, "keyboard_key_M3", "m3"},
    {0, {0xD0, 0xA2, 0x04}, "keyboard_key_M4", "m4"},
    {0, {0xD0, 0xA2, 0x05}, "keyboard_key_M5", "m5"},
    {0, {0xA0, 0x01, 0x00}, "keyboard_key_FN", "fn"},
    {0, {0xA0, 0x1B, 0x00}, "keyboard_key_GM", "gm"},
};
// Pins the row count at compile time. Adding or removing a row without updating it fails the
// build, which keeps the modifier rows' indices checked together with the table.
static_assert(std::size(kKeyNames) == 142);

// Case-insensitive equality. The four-iterator std::equal first requires equal lengths, then
// compares each character pair after std::tolower. Example: "F1" matches "f1", while "f1" and
// "f10" differ because their lengths differ.
bool SameWord(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 0x7F become where char is signed. The result follows the current C locale.
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Shared scan for all lookups. Match is any callable taking a row and returning whether it is the
// one wanted.
template <typename Match>
const KeyNameRow* FindRow(Match match) {
  const auto found = std::find_if(std::begin(kKeyNames), std::end(kKeyNames), match);
  // Turns the end iterator into null. Callers receive a plain pointer into the static table, which
  // stays valid for the program's lifetime.
  return found == std::end(kKeyNames) ? nullptr : found;
}

}  // namespace

// A span over the static array in table order. Callers index it directly, as KeyCombinationText
// does for rows 0 to kModifierRows - 1.
std::span<const KeyNameRow> KeyNameTable() { return kKeyNames; }

// Compares all three bytes through KeyCode's defaulted ==. Example: {0x20, 0x02, 0x00} finds the
// "left-shift" row, but {0x20, 0x02, 0x04} finds nothing. A keyboard key combined with a modifier
// therefore needs its modifiers and usage looked up apart, as the header's combination text does.
const KeyNameRow* KeyNameByCode(KeyCode code) {
  return FindRow([code](const KeyNameRow& row) { return row.code == code; });
}

const KeyNameRow* KeyNameByVirtualKey(uint32_t virtualKey) {
  // Zero is refused first because several rows use 0 for "cannot be captured". Without this check
  // a capture code of 0 would return the first of them, the row whose word is "yen".
  if (virtualKey == 0) return nullptr;
  // Values above 255 are compared as plain numbers like the rest. Because virtualKey is uint16_t,
  // a value above 65535 matches no row.
  return FindRow([virtualKey](const KeyNameRow& row) { return row.virtualKey == virtualKey; });
}

// The view is captured by value, so no characters are copied. An empty word matches no row, since
// every row's word has at least one character and SameWord needs equal lengths.
const KeyNameRow* KeyNameByWord(std::string_view word) {
  return FindRow([word](const KeyNameRow& row) { return SameWord(row.word, word); });
}

const KeyNameRow* KeyNameByUsage(uint8_t usage) {
  // Usage 0 would build kDisabledCode, the code of a key that sends nothing. It is answered as no
  // row without scanning.
  if (usage == 0) return nullptr;
  // Example: usage 0x04 builds {0x20, 0, 0x04} and returns the row whose word is "a". A usage that
  // no row carries returns null, and KeyCombinationText then prints its hex number instead.
  return KeyNameByCode({kKeyboardKeyType, 0, usage});
}

}  // namespace halvorn::profiles
