/*
 * Checks that BuildMacroImage and ParseMacroImage round-trip. The image is a 16-byte header, then
 * a table of 16-bit offsets with one per macro. Each macro record that follows is a 4-byte event
 * count, then 4 bytes per event: a 16-bit little-endian delay, a type byte and a code byte.
 * MacroEventsToRemove reports how many events must go for an image to fit.
 */
#include "transport/macro_image.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

TEST(MacroImage, TwoMacrosOfThreeAndOneEvents) {
  const std::vector<MacroEvents> macros = {
      {{10, 0x01, true, 0x04}, {20, 0x01, false, 0x04}, {300, 0x01, true, 0x05}},
      {{0xABCD, 0x82, false, 0x01}},
  };
  const auto image = BuildMacroImage(macros);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->size(), 44u);
  // Bytes 0 and 1 are AA 55, then the 16-bit total length 44, then the macro count 2, zeros up to
  // byte 16, and the offsets 20 and 36. The first record is 4 + 3 × 4 = 16 bytes long, so the
  // second starts at 36.
  const std::vector<uint8_t> header = {0xAA, 0x55, 44, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 36, 0};
  EXPECT_EQ(std::vector<uint8_t>(image->begin(), image->begin() + 20), header);
  // First record: 3 events; the press has bit 7 set in its type.
  EXPECT_EQ(std::vector<uint8_t>(image->begin() + 20, image->begin() + 32),
            (std::vector<uint8_t>{3, 0, 0, 0, 10, 0, 0x81, 0x04, 20, 0, 0x01, 0x04}));
  // A type that has bit 7 itself keeps it on a release.
  EXPECT_EQ(std::vector<uint8_t>(image->begin() + 36, image->end()),
            (std::vector<uint8_t>{1, 0, 0, 0, 0xCD, 0xAB, 0x82, 0x01}));

  const auto parsed = ParseMacroImage(*image);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), 2u);
  EXPECT_EQ((*parsed)[0][2].delayMs, 300);
  EXPECT_TRUE((*parsed)[0][2].down);
  EXPECT_EQ(BuildMacroImage(*parsed), image);
}

TEST(MacroImage, CapacityCheckCountsEventsToRemove) {
  // With second argument 1, a 128-byte image fits. Past that, the existing formula applies, so 129
  // bytes gives (129 − 128) / 4 + 1 = 1.
  EXPECT_EQ(MacroEventsToRemove(128, 1), 0u);
  EXPECT_EQ(MacroEventsToRemove(129, 1), 1u);
  EXPECT_EQ(MacroEventsToRemove(140, 1), 4u);  // (140 - 128) / 4 + 1
  EXPECT_EQ(MacroEventsToRemove(16, 0), 5u);  // no macro memory at all
}

TEST(MacroImage, EmptyAndOversizedImages) {
  const auto empty = BuildMacroImage({});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 16u);
  EXPECT_TRUE(ParseMacroImage(*empty));
  // 16 + 2 + 4 + 16400 × 4 = 65622 bytes, more than a 16-bit length can hold.
  EXPECT_FALSE(BuildMacroImage({MacroEvents(16400)}));  // past the 16-bit length field
}

TEST(MacroImage, MalformedImagesAreRejected) {
  // A 36-byte image of two one-event macros, with offsets 20 and 28. Each case below changes one
  // thing about it.
  const auto good = *BuildMacroImage({{{1, 1, true, 1}}, {{2, 1, false, 2}}});
  auto withByte = [&](size_t at, uint8_t value) {
    auto bytes = good;
    bytes[at] = value;
    return bytes;
  };
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"short", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
      {"magic", withByte(0, 0xAB)},
      {"length field", withByte(2, 40)},
      {"count past the data", withByte(4, 9)},
      {"offset into the table", withByte(16, 4)},
      {"offset past the end", withByte(18, 60)},
      {"event count past the end", withByte(20, 7)},
      {"trailing bytes", [&] { auto b = good; b.push_back(0); return b; }()},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ParseMacroImage(bytes));
  }
}

}  // namespace
}  // namespace halvorn
