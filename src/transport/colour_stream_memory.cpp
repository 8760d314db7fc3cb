/*
 * Remembers the last whole frame and the generation it went out under; any Restart since then
 * makes Delivered false.
 */
#include "transport/colour_stream_memory.h"

#include <algorithm>

namespace halvorn {

bool ColourStreamMemory::Delivered(std::span<const uint8_t> frame) const {
  return frameGeneration_ == Generation() && std::ranges::equal(frame, frame_);
}

void ColourStreamMemory::Keep(std::span<const uint8_t> frame, uint64_t generation) {
  frame_.assign(frame.begin(), frame.end());
  frameGeneration_ = generation;
}

}  // namespace halvorn
