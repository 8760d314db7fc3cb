// The one control entry of the capture side: the target window, audio
// capture and the screen sampler, each started and stopped by an operation
// of Control. The program uses the process-wide instance; tests and
// halvornctl may make their own.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/audio_manager.h"
#include "audio/screen_sampler.h"

namespace halvorn::audio {

class CAudioRecorImpl {
 public:
  // The process's instance, made on first use; its capture runs on the
  // main thread's queue.
  static CAudioRecorImpl& GetInstance();

  explicit CAudioRecorImpl(MessageQueue& queue, CaptureOptions options = {});
  CAudioRecorImpl(const CAudioRecorImpl&) = delete;
  CAudioRecorImpl& operator=(const CAudioRecorImpl&) = delete;

  // Any thread; calls without kCaptureControlKey, or with an operation not
  // in CaptureOperation, do nothing. stop: the calling thread's stop event
  // when it is a worker, so that its notices give up when it is stopped.
  void Control(int key, int operation, uintptr_t value, const Event* stop = nullptr);

  void SetScreenSource(std::shared_ptr<IScreenSource> source) { sampler_.SetSource(std::move(source)); }
  bool CaptureRunning() const { return audio_.Running(); }
  // Why capture last failed, for a message to the user.
  std::string CaptureFailure() const { return audio_.LastFailure(); }
  bool SamplerRunning() const { return sampler_.Running(); }

 private:
  // The sampler stops before the capture.
  CAudioManager audio_;
  ScreenSampler sampler_;
};

}  // namespace halvorn::audio
