// The preview's button colours and the per-key colour stream's frame.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "devices/lighting/device_lighting.h"
#include "devices/lighting/led_record.h"
#include "lighting_test_support.h"
#include "platform/tick_clock.h"

namespace halvorn::devices {
namespace {

// The expected button values put red in the low byte and blue in the high byte, e.g. {0x11, 0x22,
// 0x33} becomes 0x332211, while the level 77 passes through unchanged.
TEST(PreviewFrame, ButtonColourKeepsRedLowGreenMiddleBlueHigh) {
  struct Case {
    Rgb colour;
    uint32_t button;
  };
  const Case cases[] = {
      {{255, 0, 0}, 0x0000FF}, {{0, 255, 0}, 0x00FF00}, {{0, 0, 255}, 0xFF0000},
      {{0x11, 0x22, 0x33}, 0x332211}, {{0x80, 0x00, 0x01}, 0x010080},
  };
  DeviceLighting lighting;
  lighting.SetLedCount(2);
  for (const Case& c : cases) {
    lighting.SetLedColour(1, LedRecord(c.colour, 77));
    EXPECT_EQ(lighting.PreviewOf(1), (LedPreview{c.button, 77}))
        << int(c.colour.red) << "," << int(c.colour.green) << "," << int(c.colour.blue);
  }
  // Positions at or past the LED count, here 2 and 1000, give an empty preview instead of reading
  // past the records.
  EXPECT_EQ(lighting.PreviewOf(2), LedPreview{});
  EXPECT_EQ(lighting.PreviewOf(1000), LedPreview{});
}

TEST(PreviewFrame, FrameScalesEachChannelByTheLevel) {
  DeviceLighting lighting;
  lighting.SetLedCount(3);
  lighting.SetLedColour(0, LedRecord(255, 128, 0, 128));
  lighting.SetLedColour(1, LedRecord(10, 200, 255, 255));
  lighting.SetLedColour(2, LedRecord(255, 255, 255, 0));
  const ColourFrame frame = lighting.BuildColourFrame(3);
  ASSERT_EQ(frame.size, 9u);
  const std::vector<uint8_t> bytes(frame.bytes.begin(), frame.bytes.begin() + frame.size);
  // Each byte matches the channel times the level, divided by 256 and rounded down: 255×128/256 =
  // 127, 128×128/256 = 64, 10×255/256 = 9, 255×255/256 = 254, and level 0 darkens white entirely.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{127, 64, 0, 9, 199, 254, 0, 0, 0}));
}

TEST(PreviewFrame, FrameNeverGrowsPastTheBuffer) {
  DeviceLighting lighting;
  lighting.SetLedCount(500);
  // SetLedCount clamps a count of 500 to kMaxLedPositions.
  EXPECT_EQ(lighting.LedCount(), kMaxLedPositions);
  for (size_t i = 0; i < kMaxLedPositions; ++i) lighting.SetLedColour(i, LedRecord(255, 255, 255, 255));
  // From 170 positions upward, including a request of 100000, the frame size stays at
  // kColourFrameBytes.
  for (size_t asked : {size_t{170}, size_t{171}, size_t{255}, size_t{100000}}) {
    EXPECT_EQ(lighting.BuildColourFrame(asked).size, kColourFrameBytes) << asked;
  }
  EXPECT_EQ(lighting.BuildColourFrame(0).size, 0u);
  // Positions the device reports beyond the page's LEDs are sent dark.
  lighting.SetLedCount(4);
  for (size_t i = 0; i < 4; ++i) lighting.SetLedColour(i, LedRecord(255, 255, 255, 255));
  const ColourFrame frame = lighting.BuildColourFrame(6);
  ASSERT_EQ(frame.size, 18u);
  // Byte 11 is the blue of position 3, lit at 255×255/256 = 254; bytes 12 to 17 belong to
  // positions 4 and 5, past the four LEDs.
  EXPECT_EQ(frame.bytes[11], 254);
  EXPECT_EQ(frame.bytes[12], 0);
  EXPECT_EQ(frame.bytes[17], 0);
}

// The light thread renders effects continuously while this thread builds frames and previews and
// reloads effects, so both sides touch the lighting state at once; only frame sizes and at least
// one lit preview are checked.
TEST(PreviewFrame, LightThreadRendersWhileTheMainThreadBuildsPreviews) {
  DeviceLighting lighting;
  lighting.SetLedCount(kMaxLedPositions);
  lighting.LoadPerLedEffects(std::vector<profiles::LightListEntry>(kMaxLedPositions));
  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  std::thread light([&] {
    const auto record = testing::Light(4, 4, 1, 1);
    while (!stop.load()) {
      lighting.RenderSpectrum(record);
      lighting.RenderBreathing(record);
      lighting.RunUserEffect(record);
      lighting.ApplyPerLedEffects();
      frames.fetch_add(1);
    }
  });
  int litPreviews = 0;
  // Runs at least 2000 rounds and keeps going until the light thread has rendered 100 frames, so
  // the two threads really overlap.
  for (int i = 0; i < 2000 || frames.load() < 100; ++i) {
    const ColourFrame frame = lighting.BuildColourFrame(kMaxLedPositions);
    ASSERT_EQ(frame.size, kColourFrameBytes);
    if (lighting.PreviewOf(static_cast<size_t>(i) % kMaxLedPositions).level != 0) ++litPreviews;
    if (i % 200 == 0) lighting.LoadUserEffect({profiles::LedEffectStep{.regMode = 4, .brightness = 4, .speed = 4}});
    if (i % 500 == 0) lighting.LoadPerLedEffects(std::vector<profiles::LightListEntry>(3));
  }
  stop.store(true);
  light.join();
  EXPECT_GT(litPreviews, 0);
  // At rest the frame is exactly the records.
  const ColourFrame frame = lighting.BuildColourFrame(kMaxLedPositions);
  for (size_t p = 0; p < kMaxLedPositions; ++p) {
    const uint32_t record = lighting.LedColour(p);
    // With the light thread joined, each frame byte is the record's channel scaled by its level;
    // the blue byte of every position is checked.
    ASSERT_EQ(frame.bytes[3 * p + 2], ScaleLevel(RecordBlue(record), RecordLevel(record))) << p;
  }
}

}  // namespace
}  // namespace halvorn::devices
