// Data that arrives over several command reports and only counts once it is
// whole: a 0x55AA image (macros, recoil) and a per-key colour frame.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace halvorn::sim {

// Collects an image from chunks at consecutive offsets. The image's own
// length field (bytes 2-3) says when it is complete.
class ImageAssembler {
 public:
  enum class Step { Pending, Complete, Rejected };

  explicit ImageAssembler(size_t capacity) : capacity_(capacity) {}

  // A chunk at offset 0 starts a new image. A gap, a wrong magic, or a length
  // that the memory cannot hold or that the chunks overrun rejects the image.
  Step Add(uint16_t offset, std::span<const uint8_t> chunk);
  // The complete image; valid after Add returned Complete.
  std::span<const uint8_t> Image() const { return staged_; }
  void Discard() { staged_.clear(); }

 private:
  const size_t capacity_;
  std::vector<uint8_t> staged_;
};

// The per-key colour stream: chunks of one frame arrive at consecutive
// offsets from 0; the frame counts once frameLength bytes have arrived
// without a gap (the host drops chunks while it is busy).
class ColourStream {
 public:
  ColourStream(size_t bufferLength, size_t frameLength)
      : bufferLength_(bufferLength), frameLength_(frameLength) {}

  // False when the chunk does not fit the buffer.
  bool Add(uint16_t offset, std::span<const uint8_t> chunk);
  uint32_t Frames() const { return frames_; }
  const std::vector<uint8_t>& LastFrame() const { return lastFrame_; }

 private:
  const size_t bufferLength_;
  const size_t frameLength_;
  std::vector<uint8_t> pending_;
  bool broken_ = true;   // until a frame starts at offset 0
  bool counted_ = false;  // the pending frame already counts
  std::vector<uint8_t> lastFrame_;
  uint32_t frames_ = 0;
};

}  // namespace halvorn::sim
