// The fixed list of HID interfaces the program talks to.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace halvorn {

enum DeviceTypeCode : uint8_t {
  kKeyboardByCable = 1,
  kMouseByCable = 2,
  kMousePad = 3,
  kMouseByReceiver = 6,
  kHeadset = 7,
  kKeyboardByReceiver = 9,
};

enum InterfaceRole : uint8_t {
  kCommandInterface = 0x00,
  kNotificationInterface = 0xFF,
};

struct SupportedInterface {
  uint16_t vendorId;
  uint16_t productId;
  uint16_t interfaceNumber;
  uint16_t collection;
  uint8_t deviceType;
  uint8_t role;
  uint8_t connected;  // always 0 here; the registry's working copy changes it
  uint16_t usagePage;
  uint16_t usage;
  bool hasPartner;
  uint8_t partnerRow;
};

inline constexpr size_t kSupportedInterfaceCount = 11;

// Rows 0-9: the peripherals' command (usage page 0xFF1C, usage 0x92) and
// notification (consumer page, usage 1) collections; the cable and receiver
// rows of one keyboard or mouse point at each other. Row 10: the headset.
inline constexpr std::array<SupportedInterface, kSupportedInterfaceCount> kSupportedInterfaceTable{{
    {0x320F, 0x5000, 1, 4, kKeyboardByCable, kCommandInterface, 0, 0xFF1C, 0x0092, true, 2},
    {0x320F, 0x5000, 1, 3, kKeyboardByCable, kNotificationInterface, 0, 0x000C, 0x0001, true, 3},
    {0x320F, 0x50EC, 1, 4, kKeyboardByReceiver, kCommandInterface, 0, 0xFF1C, 0x0092, true, 0},
    {0x320F, 0x50EC, 1, 3, kKeyboardByReceiver, kNotificationInterface, 0, 0x000C, 0x0001, true, 1},
    {0x320F, 0x222E, 1, 4, kMouseByCable, kCommandInterface, 0, 0xFF1C, 0x0092, true, 6},
    {0x320F, 0x222E, 1, 3, kMouseByCable, kNotificationInterface, 0, 0x000C, 0x0001, true, 7},
    {0x320F, 0x2261, 1, 4, kMouseByReceiver, kCommandInterface, 0, 0xFF1C, 0x0092, true, 4},
    {0x320F, 0x2261, 1, 3, kMouseByReceiver, kNotificationInterface, 0, 0x000C, 0x0001, true, 5},
    {0x320F, 0x1004, 1, 4, kMousePad, kCommandInterface, 0, 0xFF1C, 0x0092, false, 0},
    {0x320F, 0x1004, 1, 3, kMousePad, kNotificationInterface, 0, 0x000C, 0x0001, false, 0},
    {0x0C76, 0x1630, 3, 0, kHeadset, kCommandInterface, 0, 0x000C, 0x0001, false, 0},
}};

// The row whose vendor, product, interface and collection numbers, usage page
// and usage all match; nothing when any of them differs.
std::optional<size_t> FindSupportedInterface(uint16_t vendorId, uint16_t productId,
                                             uint16_t interfaceNumber, uint16_t collection,
                                             uint16_t usagePage, uint16_t usage);

// The row's partner, only when the link is mutual.
std::optional<size_t> MutualPartnerRow(size_t row);

// "keyboard", "keyboard-receiver", "mouse", "mouse-receiver", "pad",
// "headset"; "" for an unknown code.
std::string DeviceTypeName(uint8_t deviceType);

}  // namespace halvorn
