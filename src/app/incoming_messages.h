// What other programs (and a second copy of this one) may tell the running
// program over its instance socket: each registered message it takes, with
// the parameters it accepts. Anything else is refused before it reaches the
// window.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/instance_channel.h"

namespace halvorn::app {

// Whether the message is one the program takes, with parameters in range;
// says why not on the debugger output.
bool IsAcceptedIncoming(const InstanceMessage& message);

// The product description another program asks for ("...EBF18"): 256
// little-endian 32-bit numbers, the version (2, 3, 0, 2), the number of
// products and each product's vendor id, product id and type; zero after.
std::vector<uint8_t> ProductDescription();
// How the description goes out: a copy-data message of this tag to the
// program listening as kDescriptionListener in our runtime folder.
inline constexpr uint64_t kDescriptionTag = 5;
inline constexpr const char* kDescriptionListener = "ZeriRodi";

}  // namespace halvorn::app
