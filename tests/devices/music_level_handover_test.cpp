// Band levels from the main thread to a light thread: what is put is what
// exists (never read past a short set), a set is taken whole and emptied,
// and the two threads never see half a set.
#include "devices/lighting/music_level_handover.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace halvorn::devices {
namespace {

TEST(MusicLevelHandover, PutsWhatExistsAndTakesTheSetOnce) {
  MusicLevelHandover<4> handover;
  const int32_t many[] = {1, 2, 3, 4, 5, 6};
  handover.Put(many);
  EXPECT_EQ(handover.Take(), (std::array<int32_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(handover.Take(), (std::array<int32_t, 4>{}));
  const int32_t few[] = {7, 8};
  handover.Put(many);
  handover.Put(few);  // a newer, shorter set replaces the whole set
  EXPECT_EQ(handover.Take(), (std::array<int32_t, 4>{7, 8, 0, 0}));
}

TEST(MusicLevelHandover, ASetTakenWhileAnotherIsPutIsNeverMixed) {
  MusicLevelHandover<25> handover;
  std::thread putter([&] {
    std::array<int32_t, 25> set;
    for (int32_t round = 1; round <= 20000; ++round) {
      set.fill(round);
      handover.Put(set);
    }
  });
  for (int i = 0; i < 20000; ++i) {
    const auto taken = handover.Take();
    for (int32_t level : taken) ASSERT_EQ(level, taken[0]);
  }
  putter.join();
}

}  // namespace
}  // namespace halvorn::devices
