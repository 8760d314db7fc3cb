// One accepted HID interface as the device registry tracks it: the fixed
// row it came from, whether it is claimed now, and its path while it is.
#pragma once

#include <cstdint>
#include <string>

#include "transport/supported_interfaces.h"

namespace halvorn {

struct DeviceSlot {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t interfaceNumber = 0;
  uint16_t collection = 0;
  uint16_t deviceType = 0;
  uint16_t role = 0;
  uint16_t connected = 0;
  uint16_t usagePage = 0;
  uint16_t usage = 0;
  uint16_t paired = 0;
  uint16_t partner = 0;
  std::string path;

  static DeviceSlot FromRow(const SupportedInterface& row) {
    DeviceSlot slot;
    slot.vendorId = row.vendorId;
    slot.productId = row.productId;
    slot.interfaceNumber = row.interfaceNumber;
    slot.collection = row.collection;
    slot.deviceType = row.deviceType;
    slot.role = row.role;
    slot.usagePage = row.usagePage;
    slot.usage = row.usage;
    slot.paired = row.hasPartner ? 1 : 0;
    slot.partner = row.partnerRow;
    return slot;
  }
  bool IsFree() const { return connected == 0 && path.empty(); }
};

// The same interface: equal on everything but connected, paired, partner
// and path.
inline bool SameInterface(const DeviceSlot& a, const DeviceSlot& b) {
  return a.vendorId == b.vendorId && a.productId == b.productId && a.interfaceNumber == b.interfaceNumber &&
         a.collection == b.collection && a.deviceType == b.deviceType && a.role == b.role &&
         a.usagePage == b.usagePage && a.usage == b.usage;
}

// Receiver types stand for their wired product: 9 -> 1, 6 -> 2.
inline uint16_t WiredType(uint16_t deviceType) {
  if (deviceType == kKeyboardByReceiver) return kKeyboardByCable;
  if (deviceType == kMouseByReceiver) return kMouseByCable;
  return deviceType;
}
inline bool IsReceiverType(uint16_t deviceType) {
  return deviceType == kKeyboardByReceiver || deviceType == kMouseByReceiver;
}

}  // namespace halvorn
