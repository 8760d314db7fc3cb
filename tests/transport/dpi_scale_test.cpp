// A mouse's DPI scale: every slider index gives back itself through its DPI,
// over the whole of every scale, and typed DPI values land where the page
// expects them.
#include "transport/dpi_scale.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

DeviceInformation Information(uint16_t sensor, uint8_t step, uint8_t highest, uint16_t lowest) {
  DeviceInformation information;
  information.bytes[9] = sensor & 0xFF;
  information.bytes[10] = sensor >> 8;
  information.bytes[11] = step;
  information.bytes[12] = highest;
  information.bytes[14] = lowest & 0xFF;
  information.bytes[15] = lowest >> 8;
  return information;
}

TEST(DpiScale, EveryIndexOfEveryScaleGivesBackItselfThroughItsDpi) {
  struct Scale {
    const char* name;
    DeviceInformation information;
  };
  const Scale scales[] = {
      {"two segments, as the simulated mouse", Information(kTwoSegmentSensor, 100, 73, 200)},
      {"two segments, other step and lowest", Information(kTwoSegmentSensor, 50, 120, 400)},
      {"two segments, too short for the second", Information(kTwoSegmentSensor, 100, 30, 200)},
      {"one segment", Information(0x1234, 50, 255, 100)},
      {"the most a block can say", Information(0x1234, 255, 255, 65535)},
      {"no step", Information(kTwoSegmentSensor, 0, 73, 800)},
  };
  for (const Scale& scale : scales) {
    SCOPED_TRACE(scale.name);
    const DpiScale dpi = DpiScale::From(scale.information);
    uint32_t previous = 0;
    for (int index = 0; index <= dpi.highestIndex; ++index) {
      const uint32_t value = dpi.DpiOf(index);
      ASSERT_EQ(dpi.IndexOf(value), index) << value;
      if (index > 0) {
        ASSERT_GT(value, previous) << "the scale rises at every index";
        // A value between two steps goes down to the lower one.
        ASSERT_EQ(dpi.IndexOf(value - 1), index - 1);
      }
      previous = value;
    }
    EXPECT_EQ(dpi.HighestDpi(), dpi.DpiOf(dpi.highestIndex));
    EXPECT_EQ(dpi.IndexOf(dpi.HighestDpi() + 100000), dpi.highestIndex) << "the edit's maximum is the scale's";
  }
}

TEST(DpiScale, TypedValuesLandWhereThePageExpects) {
  const DpiScale twoSegments = DpiScale::From(Information(kTwoSegmentSensor, 100, 73, 200));
  EXPECT_EQ(twoSegments.DpiOf(48), 5000u);
  EXPECT_EQ(twoSegments.DpiOf(49), 5200u);
  EXPECT_EQ(twoSegments.IndexOf(5400), 50);
  EXPECT_EQ(twoSegments.IndexOf(5300), 49);
  EXPECT_EQ(twoSegments.IndexOf(0), 0) << "an empty field";
  EXPECT_EQ(twoSegments.IndexOf(150), 0) << "below the lowest";
  EXPECT_EQ(twoSegments.DpiOf(-5), 200u);
  EXPECT_EQ(twoSegments.DpiOf(500), twoSegments.HighestDpi());
  const DpiScale oneSegment = DpiScale::From(Information(0x1234, 100, 73, 200));
  EXPECT_EQ(oneSegment.IndexOf(5400), (5400 - 200) / 100);
  // A block without a step has index 0 only; nothing divides by 0.
  const DpiScale noStep = DpiScale::From(Information(kTwoSegmentSensor, 0, 73, 800));
  EXPECT_EQ(noStep.highestIndex, 0);
  EXPECT_EQ(noStep.IndexOf(5400), 0);
  EXPECT_EQ(noStep.DpiOf(60), 800u);
}

}  // namespace
}  // namespace halvorn
