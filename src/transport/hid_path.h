// The numbers an interface path carries: "<node>#vid_320f&pid_5000&mi_01&col04".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace halvorn::hid {

// Each finds its key without regard to letter case in the part after the
// node (after the last '#'; the folders above the node may hold anything) and
// reads the hexadecimal number after it; 0 when the key or its digits are
// missing. Low 16 bits.
uint16_t ParseVendorId(std::string_view path);         // "vid_"
uint16_t ParseProductId(std::string_view path);        // "pid_"
uint16_t ParseInterfaceNumber(std::string_view path);  // "&mi_"
uint16_t ParseCollectionNumber(std::string_view path); // "&col"

// Builds the path of one top-level collection. collection 0 means the
// interface has a single collection, and the path then has no "&col" part.
std::string FormatInterfacePath(std::string_view node, uint16_t vendorId, uint16_t productId,
                                uint8_t interfaceNumber, uint8_t collection);

// The device node part of a path (everything before its last '#'; the whole
// path when no '#' follows the last '/').
std::string_view DeviceNodeOfPath(std::string_view path);

}  // namespace halvorn::hid
