/*
 * Forwards capture events to the target window as copy-data: notices carry only their kind, and
 * each packet becomes a spectrum sent as bytes.
 */
#include "audio/audio_manager.h"

#include <cstring>

namespace halvorn::audio {

CAudioManager::CAudioManager(MessageQueue& queue, CaptureOptions options)
    : queue_(queue), controller_(*this, queue, std::move(options)) {}

CAudioManager::~CAudioManager() { controller_.Stop(); }

void CAudioManager::Notify(CaptureCopyKind kind, const Event* stop) {
  // The target is loaded once, so the check and the send use the same handle.
  if (const WindowHandle target = target_) {
    queue_.SendCopyData(target, target, static_cast<uintptr_t>(kind), {}, nullptr, stop);
  }
}

void CAudioManager::OnCaptureStarted(uint32_t) {}

void CAudioManager::OnCaptureStopped() {}

void CAudioManager::OnData(std::span<const uint8_t> packet) {
  const size_t count = SamplesOfPacket(packet, samples_);
  ComputeSpectrum(std::span<const int16_t>(samples_.data(), count), spectrum_);
  if (const WindowHandle target = target_) {
    uint8_t bytes[sizeof spectrum_];
    std::memcpy(bytes, spectrum_.data(), sizeof bytes);
    queue_.SendCopyData(target, target, static_cast<uintptr_t>(CaptureCopyKind::kSpectrum), bytes);
  }
  // Cleared after every packet, whether or not a target received it.
  spectrum_.fill(0);
}

}  // namespace halvorn::audio
