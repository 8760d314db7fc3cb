// Turns every captured packet into a spectrum and sends it to the target
// window as copy-data (kind 1, 500 32-bit magnitudes), on the main thread;
// owns the capture controller that brings it the packets.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "audio/capture_controller.h"
#include "audio/spectrum.h"

namespace halvorn::audio {

class CAudioManager : public IPlaybackCaptureEvent {
 public:
  explicit CAudioManager(MessageQueue& queue, CaptureOptions options = {});
  ~CAudioManager() override;

  // Any thread.
  void SetTarget(WindowHandle target) { target_ = target; }
  WindowHandle Target() const { return target_; }
  void Stop() { controller_.Stop(); }
  bool Running() const { return controller_.Running(); }
  std::string LastFailure() const { return controller_.LastFailure(); }
  // A notice without data (capture stopping or starting) to the target;
  // stop: the calling thread's stop event, when it is a worker.
  void Notify(CaptureCopyKind kind, const Event* stop = nullptr);
  CaptureFormat Format() const { return format_; }

  // IPlaybackCaptureEvent, main thread (Start: any thread).
  void OnCaptureStarted(uint32_t packetMs) override;
  void OnCaptureStopped() override;
  void OnFormat(const CaptureFormat& format) override { format_ = format; }
  void OnData(std::span<const uint8_t> packet) override;
  bool Start() override { return controller_.Start(); }

 private:
  MessageQueue& queue_;
  std::atomic<WindowHandle> target_{0};
  CaptureFormat format_;
  std::array<int16_t, kSpectrumPoints> samples_{};
  Spectrum spectrum_{};
  // Last: its session ends before the buffers go.
  CaptureController controller_;
};

}  // namespace halvorn::audio
