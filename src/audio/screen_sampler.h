// Reads the screen's colours over and over and sends their statistics to
// the target window as copy-data (kind 2, six 32-bit values). A thread of
// its own paces the passes; each pass runs on the main thread, where the
// screen may be read. Where the screen cannot be read (a desktop that does
// not allow it, no display) it says so once and sends nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "audio/screen_source.h"
#include "platform/message_queue.h"
#include "platform/worker_thread.h"

namespace halvorn::audio {

// The pause between two passes, and between two looks at a screen that
// could not be read. A pass reads a third of the screen on the main
// thread (about 2.4 ms for a 1920 x 1080 screen under Xvfb): twenty a
// second follow the screen closely enough for lighting and leave the
// window its time.
inline constexpr uint32_t kScreenSamplePauseMs = 50;
inline constexpr uint32_t kUnreadableScreenPauseMs = 1000;
// How long a stop waits for the thread.
inline constexpr uint32_t kScreenSamplerStopMs = 1000;

class ScreenSampler {
 public:
  explicit ScreenSampler(MessageQueue& queue, uint32_t pauseMs = kScreenSamplePauseMs);
  ~ScreenSampler();
  ScreenSampler(const ScreenSampler&) = delete;
  ScreenSampler& operator=(const ScreenSampler&) = delete;

  // Any thread.
  void SetSource(std::shared_ptr<IScreenSource> source);
  void SetTarget(WindowHandle target) { target_ = target; }
  // Starts the thread unless it runs.
  void Start();
  void Stop();
  bool Running() const;

  // Main thread: one pass. False when the screen could not be read.
  bool SamplePass();

 private:
  MessageQueue& queue_;
  const uint32_t pauseMs_;
  const WindowHandle window_;
  std::atomic<WindowHandle> target_{0};
  mutable std::mutex mutex_;
  std::shared_ptr<IScreenSource> source_;
  bool toldUnreadable_ = false;
  WorkerThread thread_;
};

}  // namespace halvorn::audio
