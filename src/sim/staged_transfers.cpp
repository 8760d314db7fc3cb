#include "sim/staged_transfers.h"

namespace halvorn::sim {

ImageAssembler::Step ImageAssembler::Add(uint16_t offset, std::span<const uint8_t> chunk) {
  if (offset == 0) staged_.clear();
  if (offset != staged_.size() || staged_.size() + chunk.size() > capacity_) {
    staged_.clear();
    return Step::Rejected;
  }
  staged_.insert(staged_.end(), chunk.begin(), chunk.end());
  if (staged_.size() >= 2 && (staged_[0] != 0xAA || staged_[1] != 0x55)) {
    staged_.clear();
    return Step::Rejected;
  }
  if (staged_.size() < 4) return Step::Pending;
  const size_t declared = staged_[2] | (staged_[3] << 8);
  if (declared < 16 || declared > capacity_ || staged_.size() > declared) {
    staged_.clear();
    return Step::Rejected;
  }
  return staged_.size() == declared ? Step::Complete : Step::Pending;
}

bool ColourStream::Add(uint16_t offset, std::span<const uint8_t> chunk) {
  if (size_t{offset} + chunk.size() > bufferLength_) return false;
  if (offset == 0) {
    pending_.clear();
    broken_ = false;
    counted_ = false;
  } else if (broken_ || offset != pending_.size()) {
    broken_ = true;  // a chunk went missing: this frame never completes
    return true;
  }
  pending_.insert(pending_.end(), chunk.begin(), chunk.end());
  if (pending_.size() >= frameLength_) {
    // Chunks past the frame's length (a host that sends more LEDs than the
    // device has) still update the frame but do not count again.
    if (!counted_) ++frames_;
    counted_ = true;
    lastFrame_ = pending_;
  }
  return true;
}

}  // namespace halvorn::sim
