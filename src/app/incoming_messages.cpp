/*
 * Checks messages from other programs against a table of accepted names and parameter ranges, and
 * builds the product description sent back on request. IsAcceptedIncoming takes only posted
 * registered messages, finds the first entry with the same name and accepts it only when both
 * parameters lie within that entry's bounds. ProductDescription packs a version, the model count
 * and each model's ids and type into bytes.
 */
#include "app/incoming_messages.h"

#include <limits>
#include <string_view>

#include "app/device_models.h"
#include "app/program_messages.h"
#include "platform/debug_output.h"
#include "profiles/product.h"

namespace halvorn::app {
namespace {

// The full range of each parameter's type, so an entry with these bounds takes any value.
constexpr uint64_t kAnyW = std::numeric_limits<uint64_t>::max();
constexpr int64_t kAnyLow = std::numeric_limits<int64_t>::min();
constexpr int64_t kAnyHigh = std::numeric_limits<int64_t>::max();

struct Incoming {
  std::string_view name;
  uint64_t wMin, wMax;
  int64_t lMin, lMax;
};

// wParam and lParam each message may carry. A game message's wParam says
// what happened (0 start, 1 end, 2 a kill or death; others change nothing
// but the timer) and its lParam is the effect to show, a byte.
constexpr Incoming kIncoming[] = {
    {profiles::kProductTitle, 0, 0, 0, 1},
    {kGuidMessageNames[kSettingsGuid], 0, kAnyW, kAnyLow, kAnyHigh},
    {kGuidMessageNames[kLightingControlGuid], 1, 1, 0, 1},
    {kGuidMessageNames[kDescriptionGuid], 0, kAnyW, kAnyLow, kAnyHigh},
    {kGameMessageNames[0], 0, kAnyW, 0, 255},
    {kGameMessageNames[1], 0, kAnyW, 0, 255},
    {kGameMessageNames[2], 0, kAnyW, 0, 255},
    {kGameMessageNames[3], 0, kAnyW, 0, 255},
};

// Four version words and a count leave room for 83 models at three words each (5 + 3 × 83 = 254 of
// 256).
constexpr size_t kDescriptionWords = 256;

}  // namespace

bool IsAcceptedIncoming(const InstanceMessage& message) {
  if (message.type != InstanceMessageType::kPostRegistered) {
    DebugPrintf("a message \"%s\" from another program is not a posted one: refused", message.name.c_str());
    return false;
  }
  for (const Incoming& known : kIncoming) {
    // The first name match decides alone: an out-of-range match is refused, not tried against
    // later entries.
    if (known.name != message.name) continue;
    const bool inRange = message.wParam >= known.wMin && message.wParam <= known.wMax && message.lParam >= known.lMin &&
                         message.lParam <= known.lMax;
    if (!inRange) {
      DebugPrintf("a message \"%s\" from another program carries %llu, %lld: refused", message.name.c_str(),
                  static_cast<unsigned long long>(message.wParam), static_cast<long long>(message.lParam));
    }
    return inRange;
  }
  DebugPrintf("a message \"%s\" from another program was not for us", message.name.c_str());
  return false;
}

std::vector<uint8_t> ProductDescription() {
  std::vector<uint32_t> words(kDescriptionWords, 0);
  size_t at = 0;
  for (uint32_t version : {2u, 3u, 0u, 2u}) words[at++] = version;
  words[at++] = static_cast<uint32_t>(kDeviceModelTable.size());
  for (const DeviceModel& model : kDeviceModelTable) {
    words[at++] = model.vendorId;
    words[at++] = model.productId;
    words[at++] = model.type;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(words.size() * 4);
  for (uint32_t word : words) {
    // Lowest byte first: the word 0x00000102 becomes 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
  }
  return bytes;
}

}  // namespace halvorn::app
