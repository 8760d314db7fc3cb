// Band levels handed from the main thread to a light thread: a set is put
// whole and taken whole (and emptied), so a frame never mixes two sets.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <span>

namespace halvorn::devices {

template <size_t Count>
class MusicLevelHandover {
 public:
  using Levels = std::array<int32_t, Count>;

  // Copies the levels there are (at most Count); the rest of the set is 0.
  void Put(std::span<const int32_t> levels) {
    std::lock_guard lock(mutex_);
    levels_.fill(0);
    std::copy_n(levels.begin(), std::min(levels.size(), Count), levels_.begin());
  }

  // The latest set, which is emptied: a frame without new data is silence.
  Levels Take() {
    std::lock_guard lock(mutex_);
    Levels taken = levels_;
    levels_.fill(0);
    return taken;
  }

 private:
  std::mutex mutex_;
  Levels levels_{};
};

}  // namespace halvorn::devices
