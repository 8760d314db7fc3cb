// Whatever another process writes to the instance socket: decoding never
// reads past the input, and a frame that decodes encodes back to exactly the
// same bytes (one frame, one meaning).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/instance_channel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> frame(data, size);
  const std::optional<halvorn::InstanceMessage> message = halvorn::DecodeFrame(frame);
  if (!message) return 0;
  const std::optional<std::vector<uint8_t>> again = halvorn::EncodeFrame(*message);
  if (!again || !std::equal(again->begin(), again->end(), frame.begin(), frame.end())) __builtin_trap();
  return 0;
}
