/*
 * Samples the screen on a worker thread's schedule but reads it on the window's thread: the worker
 * waits, sends kSamplePassMessage to the window made in the constructor, and that window runs
 * SamplePass, whose result chooses the next pause. SamplePass grabs the region PlanScreenSample
 * picks, computes the statistics and sends them as screen-sample copy-data to target_ when it is
 * set. mutex_ guards the source, the unreadable notice and the thread.
 */
#include "audio/screen_sampler.h"

#include <cstring>

#include "audio/capture_messages.h"
#include "platform/debug_output.h"

namespace halvorn::audio {
namespace {

constexpr MessageId kSamplePassMessage = kWmUser + 110;

constexpr StopOutcomeLines kSamplerStopLines{
    "screen sampler ended\n",
    "screen sampler did not end in time\n",
    "screen sampler was not running\n",
};

}  // namespace

ScreenSampler::ScreenSampler(MessageQueue& queue, uint32_t pauseMs)
    : queue_(queue), pauseMs_(pauseMs), window_(queue.CreateWindow([this](MessageId message, WParam, LParam) -> LParam {
        // Returns 1 only for a pass that read the screen; the worker gets this back through Send.
        return message == kSamplePassMessage && SamplePass() ? 1 : 0;
      })) {}

ScreenSampler::~ScreenSampler() {
  Stop();
  queue_.DestroyWindow(window_);
}

void ScreenSampler::SetSource(std::shared_ptr<IScreenSource> source) {
  std::lock_guard lock(mutex_);
  source_ = std::move(source);
  // A new source may be readable, so a failure of it gets its own debug line again.
  toldUnreadable_ = false;
}

void ScreenSampler::Start() {
  std::lock_guard lock(mutex_);
  if (thread_.Running()) return;
  // The body co-owns nothing of this object: a thread left behind by a
  // stop that timed out only sends to a window that is gone.
  thread_.Start([queue = &queue_, window = window_, pauseMs = pauseMs_](const Event& stop) {
    uint32_t pause = pauseMs;
    // Loops until stop is set or a send gives up; after an unreadable pass the next one waits
    // kUnreadableScreenPauseMs instead.
    while (stop.Wait(pause) == WaitResult::TimedOut) {
      LParam readable = 0;
      if (!queue->Send(window, kSamplePassMessage, 0, 0, &readable, &stop)) break;
      pause = readable ? pauseMs : kUnreadableScreenPauseMs;
    }
  });
}

void ScreenSampler::Stop() {
  std::lock_guard lock(mutex_);
  if (thread_.Running()) thread_.Stop(kScreenSamplerStopMs, kSamplerStopLines);
}

bool ScreenSampler::Running() const {
  std::lock_guard lock(mutex_);
  return thread_.Running();
}

bool ScreenSampler::SamplePass() {
  std::shared_ptr<IScreenSource> source;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock and used outside it, so SetSource may replace it during a pass.
    source = source_;
  }
  std::optional<ScreenPixels> grabbed;
  ScreenSamplePlan plan;
  if (source) {
    if (const std::optional<ScreenSize> size = source->Size()) {
      plan = PlanScreenSample(size->width, size->height);
      grabbed = source->Grab(plan.region);
    }
  }
  // A missing size or grab, an empty plan, a size other than the planned region, or a pixel count
  // other than width × height makes the pass unreadable; the debug line comes once per source.
  if (!grabbed || plan.points.empty() || grabbed->width != plan.region.width || grabbed->height != plan.region.height ||
      grabbed->pixels.size() != static_cast<size_t>(grabbed->width) * static_cast<size_t>(grabbed->height)) {
    std::lock_guard lock(mutex_);
    if (!toldUnreadable_) DebugOutput("screen sampler: the screen cannot be read here; no screen colours are sent");
    toldUnreadable_ = true;
    return false;
  }
  const ScreenStatistics statistics = ComputeScreenStatistics(plan, grabbed->pixels);
  if (const WindowHandle target = target_) {
    uint8_t bytes[sizeof statistics];
    std::memcpy(bytes, statistics.data(), sizeof bytes);
    queue_.SendCopyData(target, target, static_cast<uintptr_t>(CaptureCopyKind::kScreenSample), bytes);
  }
  return true;
}

}  // namespace halvorn::audio
