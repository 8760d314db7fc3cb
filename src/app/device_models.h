// The products the program knows, and the page each one's device object is
// built from. Row numbers are model indexes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace halvorn::app {

struct DeviceModel {
  const char* selectorLayout;
  const char* groupName;
  const char* powerLayoutName;
  const char* kindName;  // also the device folder name
  int iconKind;
  int powerKind;
  int reserved;
  int powerSlot;
  uint16_t vendorId;
  uint16_t productId;
  uint16_t type;
  uint16_t subType;
};

struct DevicePage {
  int keyCount;
  int secondKeyListSize;
  int powerIndicatorMode;  // not 0: the product has a battery
  int initialKeyIndex;
  const char* layout;
  const char* lightName;
};

inline constexpr const char* kDeviceOptionLayout = "XML\\CustomControlXML\\DeviceOption.xml";
inline constexpr const char* kDevicePowerLayout = "XML\\CustomControlXML\\MpDevicePower.xml";

inline constexpr std::array<DeviceModel, 4> kDeviceModelTable{{
    {kDeviceOptionLayout, "tab_header_device", "device_power_switch", "mouse", 0, 0, 0, 1, 0x320F, 0x222E, 2, 0},
    {kDeviceOptionLayout, "tab_header_device", "device_power_switch", "keyboard", 1, 1, -1, 0, 0x320F, 0x5000, 1, 0},
    {kDeviceOptionLayout, "tab_header_device", "device_power_switch", "MousePad", 2, 2, 1, 2, 0x320F, 0x1004, 3, 0},
    {kDeviceOptionLayout, "tab_header_device", "device_power_switch", "HD", 3, 3, -1, 3, 0x0C76, 0x1630, 7, 0},
}};

inline constexpr std::array<DevicePage, 4> kDevicePageTable{{
    {15, 16, 1, -1, "XML\\DeviceXml\\mousedevice.xml", "torva_light"},
    {170, 170, 0, -1, "XML\\DeviceXml\\keyboarddevice.xml", "torva_light"},
    {15, 0, 0, -1, "XML\\DeviceXml\\mousepaddevice.xml", "torva_light"},
    {13, 0, 0, -1, "XML\\DeviceXml\\vo6533device.xml", "torva_light"},
}};

// The model of (vendor, product, type, sub-type); nothing for an unknown product.
std::optional<int> FindDeviceModel(uint16_t vendorId, uint16_t productId, uint16_t type, uint16_t subType);

}  // namespace halvorn::app
