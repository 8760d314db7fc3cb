/*
 * Looks things up in the fixed table of supported HID interfaces. It finds a row by all six
 * identifying fields, checks that a row's partner link points back to it, and names a device-type
 * code. The functions are independent of each other and only read the constant table.
 */
#include "transport/supported_interfaces.h"

#include <utility>

namespace halvorn {

std::optional<size_t> FindSupportedInterface(uint16_t vendorId, uint16_t productId,
                                             uint16_t interfaceNumber, uint16_t collection,
                                             uint16_t usagePage, uint16_t usage) {
  // A linear scan where the first row that matches all six fields wins; an interface whose
  // collection or usage differs from every row gives nothing.
  for (size_t row = 0; row < kSupportedInterfaceTable.size(); ++row) {
    const SupportedInterface& entry = kSupportedInterfaceTable[row];
    if (entry.vendorId == vendorId && entry.productId == productId &&
        entry.interfaceNumber == interfaceNumber && entry.collection == collection &&
        entry.usagePage == usagePage && entry.usage == usage) {
      return row;
    }
  }
  return std::nullopt;
}

std::optional<size_t> MutualPartnerRow(size_t row) {
  if (row >= kSupportedInterfaceTable.size() || !kSupportedInterfaceTable[row].hasPartner) {
    return std::nullopt;
  }
  size_t partner = kSupportedInterfaceTable[row].partnerRow;
  if (partner >= kSupportedInterfaceTable.size()) return std::nullopt;
  const SupportedInterface& other = kSupportedInterfaceTable[partner];
  // A partner counts only if it lies inside the table and names this row back. Rows 0 and 2
  // qualify, for example, while the pad's rows have no partner.
  if (!other.hasPartner || other.partnerRow != row) return std::nullopt;
  return partner;
}

std::string DeviceTypeName(uint8_t deviceType) {
  static constexpr std::pair<uint8_t, const char*> kNames[] = {
      {kKeyboardByCable, "keyboard"}, {kKeyboardByReceiver, "keyboard-receiver"},
      {kMouseByCable, "mouse"},       {kMouseByReceiver, "mouse-receiver"},
      {kMousePad, "pad"},             {kHeadset, "headset"},
  };
  for (const auto& [code, name] : kNames) {
    if (code == deviceType) return name;
  }
  return "";
}

}  // namespace halvorn
