// What the per-key colour stream last delivered to a device whole. The
// stream leaves out a frame equal to it: the device still shows that one.
// Anything after which the LEDs may show something else (the channel opened,
// closed or switched path, resume lighting, a write to the device, a frame
// that failed or lost a chunk) restarts the stream, and its next frame goes
// out whole whatever it holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace halvorn {

class ColourStreamMemory {
 public:
  // Any thread.
  void Restart() { generation_.fetch_add(1, std::memory_order_acq_rel); }
  uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }

  // The rest under the channel's lighting lock.
  // Whether `frame` is the one delivered last, with no restart since.
  bool Delivered(std::span<const uint8_t> frame) const;
  // `frame` arrived whole; `generation` was read before it was sent, so a
  // restart during the sending still counts.
  void Keep(std::span<const uint8_t> frame, uint64_t generation);

 private:
  std::atomic<uint64_t> generation_{1};
  std::vector<uint8_t> frame_;
  uint64_t frameGeneration_ = 0;  // 0: nothing delivered
};

}  // namespace halvorn
