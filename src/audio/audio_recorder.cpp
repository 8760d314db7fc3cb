/*
 * Routes each Control operation to the audio manager or to the screen sampler; a target is given
 * to both.
 */
#include "audio/audio_recorder.h"

#include <limits>

#include "platform/debug_output.h"

namespace halvorn::audio {

CAudioRecorImpl& CAudioRecorImpl::GetInstance() {
  // Made after the main queue it uses, so it ends before it.
  static CAudioRecorImpl instance(MessageQueue::Main());
  return instance;
}

CAudioRecorImpl::CAudioRecorImpl(MessageQueue& queue, CaptureOptions options)
    : audio_(queue, std::move(options)), sampler_(queue) {}

void CAudioRecorImpl::Control(int key, int operation, uintptr_t value, const Event* stop) {
  if (key != kCaptureControlKey) return;
  switch (static_cast<CaptureOperation>(operation)) {
    case CaptureOperation::kSetTarget: {
      // A value no window handle can have sets no target.
      const WindowHandle target =
          value <= std::numeric_limits<WindowHandle>::max() ? static_cast<WindowHandle>(value) : 0;
      audio_.SetTarget(target);
      sampler_.SetTarget(target);
      break;
    }
    case CaptureOperation::kStartCapture:
      // The notice goes out before capture starts, and the running line is printed only when Start
      // reports success.
      audio_.Notify(CaptureCopyKind::kStarting, stop);
      if (audio_.Start()) DebugOutput(kCaptureRunningLine);
      break;
    case CaptureOperation::kStopCapture:
      // The target is told of stopping before Stop is called.
      audio_.Notify(CaptureCopyKind::kStopping, stop);
      audio_.Stop();
      break;
    // The sampler is started and stopped only by its own operations, apart from audio capture.
    case CaptureOperation::kStartScreenSampler:
      sampler_.Start();
      break;
    case CaptureOperation::kStopScreenSampler:
      sampler_.Stop();
      break;
  }
}

}  // namespace halvorn::audio
