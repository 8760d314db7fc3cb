// LED records and reactive-lighting state.
#include "devices/lighting/device_lighting.h"

#include <algorithm>

namespace halvorn::devices {

namespace {

// One row per level range, from the top: the lowest level of the range and
// the fade for modes 0, 11, 29 and every other mode.
struct FadeRow {
  uint8_t lowest;
  uint8_t fade[4];
};
constexpr std::array<FadeRow, 9> kFadeRows = {{
    {144, {40, 45, 40, 40}},
    {128, {40, 40, 35, 40}},
    {112, {30, 35, 30, 30}},
    {96, {30, 30, 25, 30}},
    {80, {30, 25, 20, 30}},
    {64, {30, 20, 10, 30}},
    {32, {15, 10, 5, 10}},
    {17, {8, 5, 2, 8}},
    {1, {1, 1, 1, 1}},
}};

// Modes 0, 11 and 29 each have their own column of kFadeRows; every other mode shares the last
// one.
constexpr size_t FadeColumn(uint8_t mode) {
  switch (mode) {
    case 0: return 0;
    case 11: return 1;
    case 29: return 2;
    default: return 3;
  }
}

}  // namespace

DeviceLighting::DeviceLighting() {
  for (auto& record : records_) record.store(0, std::memory_order_relaxed);
  for (auto& level : reactionLevels_) level.store(0, std::memory_order_relaxed);
  for (auto& entry : reactionRing_) entry.store(0, std::memory_order_relaxed);
}

void DeviceLighting::SetLedCount(size_t count) {
  count = std::min(count, kMaxLedPositions);
  // Held because the per-LED entries and state cleared below are guarded by the second lock.
  std::lock_guard lock(secondLock_);
  ledCount_.store(count, std::memory_order_release);
  // Clears every record up to kMaxLedPositions, not only the new count, so positions that later
  // come back into range start dark.
  for (auto& record : records_) record.store(0, std::memory_order_relaxed);
  perLedEntries_.fill({});
  perLedState_.fill({});
  // Cleared entries draw nothing, so applying the per-LED effects would change no record.
  perLedIdle_.store(true, std::memory_order_release);
}

void DeviceLighting::SetLedColour(size_t position, uint32_t record) {
  // Bounded by the current LED count, whereas the reaction levels below are bounded by
  // kMaxLedPositions.
  if (position < LedCount()) records_[position].store(record, std::memory_order_relaxed);
}

uint32_t DeviceLighting::LedColour(size_t position) const {
  return position < LedCount() ? records_[position].load(std::memory_order_relaxed) : 0;
}

void DeviceLighting::FillRecords(uint32_t record) {
  const size_t count = LedCount();
  for (size_t i = 0; i < count; ++i) records_[i].store(record, std::memory_order_relaxed);
}

uint8_t DeviceLighting::ReactionLevel(size_t position) const {
  return position < kMaxLedPositions ? reactionLevels_[position].load(std::memory_order_relaxed) : 0;
}

void DeviceLighting::SetReactionLevel(size_t position, uint8_t level) {
  if (position < kMaxLedPositions) reactionLevels_[position].store(level, std::memory_order_relaxed);
}

uint8_t DeviceLighting::RingEntry(size_t entry) const {
  return entry < kReactionRingEntries ? reactionRing_[entry].load(std::memory_order_relaxed) : 0;
}

void DeviceLighting::SetRingEntry(size_t entry, uint8_t value) {
  if (entry < kReactionRingEntries) reactionRing_[entry].store(value, std::memory_order_relaxed);
}

uint8_t DeviceLighting::FadeStep(size_t position, uint8_t mode) {
  if (position >= kMaxLedPositions) return 0;
  const uint8_t level = reactionLevels_[position].load(std::memory_order_relaxed);
  if (level == 0) return 0;
  const size_t column = FadeColumn(mode);
  uint8_t next = level;
  // Rows run from highest lowest level down, so the first row whose lowest level is at or below
  // the LED's level picks the fade; level 100 in mode 29 stops at row 96, takes fade 25 and drops
  // to 75.
  for (const FadeRow& row : kFadeRows) {
    if (level >= row.lowest) {
      // Drops to 0 rather than wrapping: level 1 in any mode gives 0, and level 10 falls to the
      // last row and gives 9.
      next = static_cast<uint8_t>(level > row.fade[column] ? level - row.fade[column] : 0);
      break;
    }
  }
  // A level of 0 has already returned, so any level reaching here is at least 1 and the last row
  // always matches; `next` never keeps its starting value.
  reactionLevels_[position].store(next, std::memory_order_relaxed);
  return next;
}

void DeviceLighting::TriggerReactions() {
  for (size_t i = 0; i < kReactionTriggerEntries; ++i) {
    // Ring entry i lights LED position i, and only the first kReactionTriggerEntries entries are
    // looked at.
    if (reactionRing_[i].load(std::memory_order_relaxed) != 0) reactionLevels_[i].store(255, std::memory_order_relaxed);
  }
}

void DeviceLighting::RotateReactionRing(bool direction) {
  // Rotates a plain copy and stores it back entry by entry, so a reader on another thread may see
  // a half-rotated ring.
  std::array<uint8_t, kReactionRingEntries> ring;
  for (size_t i = 0; i < kReactionRingEntries; ++i) ring[i] = reactionRing_[i].load(std::memory_order_relaxed);
  if (direction) {
    // Rotating the reversed range moves the last entry to the front: a, b, ..., w becomes w, a, b,
    // ....
    std::rotate(ring.rbegin(), ring.rbegin() + 1, ring.rend());
  } else {
    // The first entry moves to the end: a, b, ..., w becomes b, ..., w, a.
    std::rotate(ring.begin(), ring.begin() + 1, ring.end());
  }
  for (size_t i = 0; i < kReactionRingEntries; ++i) reactionRing_[i].store(ring[i], std::memory_order_relaxed);
}

void DeviceLighting::ClearReactionState() {
  // Leaves the LED records as they are; only the reaction levels and ring go back to zero.
  for (auto& level : reactionLevels_) level.store(0, std::memory_order_relaxed);
  for (auto& entry : reactionRing_) entry.store(0, std::memory_order_relaxed);
}

}  // namespace halvorn::devices
