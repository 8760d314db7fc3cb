/*
 * Reads CLOCK_MONOTONIC in milliseconds unless a TickSource is installed. The release store and
 * acquire load let a test swap the source while other threads read ticks.
 */
#include "platform/tick_clock.h"

#include <ctime>

namespace halvorn {
namespace {
std::atomic<const TickSource*> g_source{nullptr};
}

uint64_t TickCount() {
  if (const TickSource* source = g_source.load(std::memory_order_acquire)) return source->NowMs();
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

void SetTickSource(const TickSource* source) { g_source.store(source, std::memory_order_release); }

}  // namespace halvorn
