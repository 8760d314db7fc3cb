#include "transport/report_descriptor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace halvorn::hid {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr size_t kIn = static_cast<size_t>(ReportType::Input);
constexpr size_t kOut = static_cast<size_t>(ReportType::Output);

ReportDescriptor ParseOk(const Bytes& bytes) {
  std::string error;
  std::optional<ReportDescriptor> d = ParseReportDescriptor(bytes, &error);
  EXPECT_TRUE(d.has_value()) << error;
  return d.value_or(ReportDescriptor{});
}

struct UsagesResult {
  HidStatus status;
  std::vector<uint16_t> usages;
};

UsagesResult ReadUsages(const TopLevelCollection& c, ReportType type, uint16_t page,
                        const Bytes& report) {
  std::vector<uint16_t> buffer(64, 0xDEAD);
  size_t count = 0;
  HidStatus status = GetUsages(c, type, page, report, buffer, &count);
  buffer.resize(std::min(count, buffer.size()));
  return {status, buffer};
}

// A keyboard with a system-control, a consumer and a vendor interface, each on
// its own report ID.
const Bytes kKeyboard = {
    0x05, 0x01,        // Usage Page (Generic Desktop)
    0x09, 0x06,        // Usage (Keyboard)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x01,        //   Report ID (1)
    0x05, 0x07,        //   Usage Page (Keyboard)
    0x19, 0xE0,        //   Usage Minimum (Left Control)
    0x29, 0xE7,        //   Usage Maximum (Right GUI)
    0x15, 0x00,        //   Logical Minimum (0)
    0x25, 0x01,        //   Logical Maximum (1)
    0x75, 0x01,        //   Report Size (1)
    0x95, 0x08,        //   Report Count (8)
    0x81, 0x02,        //   Input (Data, Variable)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x01,        //   Report Count (1)
    0x81, 0x01,        //   Input (Constant)
    0x19, 0x00,        //   Usage Minimum (0)
    0x29, 0xFF,        //   Usage Maximum (255)
    0x25, 0xFF,        //   Logical Maximum (255, written as one byte)
    0x95, 0x06,        //   Report Count (6)
    0x81, 0x00,        //   Input (Data, Array)
    0x05, 0x08,        //   Usage Page (LEDs)
    0x19, 0x01,        //   Usage Minimum (Num Lock)
    0x29, 0x05,        //   Usage Maximum (Kana)
    0x25, 0x01,        //   Logical Maximum (1)
    0x75, 0x01,        //   Report Size (1)
    0x95, 0x05,        //   Report Count (5)
    0x91, 0x02,        //   Output (Data, Variable)
    0x95, 0x03,        //   Report Count (3)
    0x91, 0x01,        //   Output (Constant)
    0xC0,              // End Collection
    0x05, 0x01,        // Usage Page (Generic Desktop)
    0x09, 0x80,        // Usage (System Control)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x02,        //   Report ID (2)
    0x19, 0x81,        //   Usage Minimum (System Power Down)
    0x29, 0x83,        //   Usage Maximum (System Wake Up)
    0x15, 0x00,        //   Logical Minimum (0)
    0x25, 0x01,        //   Logical Maximum (1)
    0x75, 0x01,        //   Report Size (1)
    0x95, 0x03,        //   Report Count (3)
    0x81, 0x02,        //   Input (Data, Variable)
    0x95, 0x05,        //   Report Count (5)
    0x81, 0x01,        //   Input (Constant)
    0xC0,              // End Collection
    0x05, 0x0C,        // Usage Page (Consumer)
    0x09, 0x01,        // Usage (Consumer Control)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x03,        //   Report ID (3)
    0x19, 0x00,        //   Usage Minimum (0)
    0x2A, 0xFF, 0x03,  //   Usage Maximum (0x3FF)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x03,  //   Logical Maximum (0x3FF)
    0x75, 0x10,        //   Report Size (16)
    0x95, 0x02,        //   Report Count (2)
    0x81, 0x00,        //   Input (Data, Array)
    0xC0,              // End Collection
    0x06, 0x1C, 0xFF,  // Usage Page (Vendor 0xFF1C)
    0x09, 0x92,        // Usage (0x92)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x04,        //   Report ID (4)
    0x09, 0x01,        //   Usage (1)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x3F,        //   Report Count (63)
    0x81, 0x02,        //   Input (Data, Variable)
    0x09, 0x02,        //   Usage (2)
    0x91, 0x02,        //   Output (Data, Variable)
    0xC0,              // End Collection
};

TEST(ReportDescriptorTest, ParsesCompositeKeyboard) {
  ReportDescriptor d = ParseOk(kKeyboard);
  ASSERT_EQ(d.collections.size(), 4u);

  struct Expected {
    uint16_t page, usage;
    uint8_t id;
    std::array<uint16_t, kReportTypeCount> lengths;
  };
  const Expected expected[] = {
      {0x01, 0x06, 1, {9, 2, 0}},
      {0x01, 0x80, 2, {2, 0, 0}},
      {0x0C, 0x01, 3, {5, 0, 0}},
      {0xFF1C, 0x92, 4, {64, 64, 0}},
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TopLevelCollection& c = d.collections[i];
    EXPECT_EQ(c.usagePage, expected[i].page);
    EXPECT_EQ(c.usage, expected[i].usage);
    EXPECT_THAT(c.reportIds, ElementsAre(expected[i].id));
    EXPECT_EQ(c.reportByteLength, expected[i].lengths);
  }

  const TopLevelCollection& kb = d.collections[0];
  ASSERT_EQ(kb.buttonCaps[kIn].size(), 2u);
  const ButtonCapability& mods = kb.buttonCaps[kIn][0];
  EXPECT_FALSE(mods.isArray);
  EXPECT_TRUE(mods.isRange);
  EXPECT_EQ(mods.usageMin, 0xE0);
  EXPECT_EQ(mods.usageMax, 0xE7);
  EXPECT_EQ(mods.bitOffset, 0u);
  EXPECT_EQ(mods.reportCount, 8);
  const ButtonCapability& keys = kb.buttonCaps[kIn][1];
  EXPECT_TRUE(keys.isArray);
  EXPECT_EQ(keys.bitOffset, 16u);  // after the constant byte
  EXPECT_EQ(keys.reportSize, 8);
  EXPECT_EQ(keys.reportCount, 6);
  EXPECT_EQ(keys.firstIndex, 0);
  EXPECT_EQ(keys.logicalMax, 255);
  // Output fields of ID 1 have their own cursor, starting at 0.
  ASSERT_EQ(kb.buttonCaps[kOut].size(), 1u);
  EXPECT_EQ(kb.buttonCaps[kOut][0].bitOffset, 0u);
  EXPECT_EQ(kb.buttonCaps[kOut][0].usagePage, 0x08);
  EXPECT_TRUE(kb.valueCaps[kIn].empty());

  const TopLevelCollection& vendor = d.collections[3];
  ASSERT_EQ(vendor.valueCaps[kIn].size(), 1u);
  EXPECT_EQ(vendor.valueCaps[kIn][0].usagePage, 0xFF1C);
  EXPECT_EQ(vendor.valueCaps[kIn][0].reportCount, 63);
  ASSERT_EQ(vendor.valueCaps[kOut].size(), 1u);
  EXPECT_EQ(vendor.valueCaps[kOut][0].usageMin, 2);
}

TEST(ReportDescriptorTest, ReadsKeyboardUsagesInReportOrder) {
  ReportDescriptor d = ParseOk(kKeyboard);
  const TopLevelCollection& kb = d.collections[0];
  // Left Shift (bit 1) and Right Shift (bit 5), then two keys.
  const Bytes report = {0x01, 0x22, 0x00, 0x05, 0x04, 0x00, 0x00, 0x00, 0x00};

  auto r = ReadUsages(kb, ReportType::Input, 0x07, report);
  EXPECT_EQ(r.status, kHidStatusSuccess);
  // Empty key slots (0) are not usages.
  EXPECT_THAT(r.usages, ElementsAre(0xE1, 0xE5, 0x05, 0x04));
  EXPECT_THAT(ReadUsages(kb, ReportType::Input, 0, report).usages,
              ElementsAre(0xE1, 0xE5, 0x05, 0x04));
  EXPECT_EQ(MaxUsageListLength(kb, ReportType::Input, 0x07), 14u);
  EXPECT_EQ(MaxUsageListLength(kb, ReportType::Input, 0x08), 0u);

  // One range: the modifier bits and whatever key slots hold a modifier too.
  std::vector<uint16_t> modifiers(14);
  size_t count = 0;
  const Bytes both = {0x01, 0x02, 0x00, 0xE0, 0x04, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(GetUsagesInRange(kb, ReportType::Input, 0x07, 0xE0, 0xE7, both, modifiers, &count),
            kHidStatusSuccess);
  EXPECT_EQ(count, 2u);
  EXPECT_THAT(std::span(modifiers).first(2), ElementsAre(0xE1, 0xE0));
  // Every field that can hold a usage of the range counts, those of other IDs not.
  EXPECT_EQ(MaxUsagesInRange(kb, ReportType::Input, 0x07, 1, 0xE0, 0xE7), 8u + 6u);
  EXPECT_EQ(MaxUsagesInRange(kb, ReportType::Input, 0x07, 1, 0xE8, 0xFF), 6u);
  EXPECT_EQ(MaxUsagesInRange(kb, ReportType::Input, 0x07, 2, 0x00, 0xFF), 0u);
  EXPECT_EQ(MaxUsagesInRange(kb, ReportType::Input, 0x08, 1, 0x00, 0xFF), 0u);

  EXPECT_THAT(ReadUsages(kb, ReportType::Output, 0x08, {0x01, 0x05}).usages, ElementsAre(1, 3));

  // Too small a buffer: the ones that fit are written and the full count given.
  std::vector<uint16_t> small(3);
  EXPECT_EQ(GetUsages(kb, ReportType::Input, 0x07, report, small, &count),
            kHidStatusBufferTooSmall);
  EXPECT_EQ(count, 4u);
  EXPECT_THAT(small, ElementsAre(0xE1, 0xE5, 0x05));

  const TopLevelCollection& consumer = d.collections[2];
  EXPECT_THAT(ReadUsages(consumer, ReportType::Input, 0x0C, {0x03, 0xE9, 0x00, 0xE2, 0x00}).usages,
              ElementsAre(0xE9, 0xE2));
  EXPECT_THAT(ReadUsages(consumer, ReportType::Input, 0x0C, {0x03, 0x00, 0x00, 0xCD, 0x00}).usages,
              ElementsAre(0xCD));
}

TEST(ReportDescriptorTest, FieldAccessErrors) {
  ReportDescriptor d = ParseOk(kKeyboard);
  const TopLevelCollection& kb = d.collections[0];
  const TopLevelCollection& vendor = d.collections[3];
  Bytes vendorReport(64, 0xAB);
  vendorReport[0] = 0x04;

  uint32_t value = 0;
  ASSERT_EQ(GetUsageValue(vendor, ReportType::Input, 0xFF1C, 1, vendorReport, &value),
            kHidStatusSuccess);
  EXPECT_EQ(value, 0xABu);

  struct Case {
    const char* name;
    HidStatus usages;  // GetUsages on the keyboard, page 7
    Bytes report;
  };
  const Case cases[] = {
      {"report of another ID", kHidStatusIncompatibleReportId, {0x02, 0x01}},
      {"keys cut off", kHidStatusInvalidReportLength, {0x01, 0x22, 0x00, 0x04}},
      {"no ID byte", kHidStatusInvalidReportLength, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadUsages(kb, ReportType::Input, 0x07, c.report).status, c.usages);
  }
  const Bytes kbReport = {0x01, 0x22, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ReadUsages(kb, ReportType::Input, 0x0C, kbReport).status, kHidStatusUsageNotFound);
  EXPECT_EQ(ReadUsages(kb, ReportType::Feature, 0, kbReport).status, kHidStatusUsageNotFound);
  EXPECT_EQ(ReadUsages(kb, static_cast<ReportType>(7), 0, kbReport).status,
            kHidStatusInvalidReportType);

  Bytes otherId = vendorReport;
  otherId[0] = 0x01;
  EXPECT_EQ(GetUsageValue(vendor, ReportType::Input, 0xFF1C, 1, otherId, &value),
            kHidStatusIncompatibleReportId);
  EXPECT_EQ(GetUsageValue(vendor, ReportType::Input, 0xFF1C, 2, vendorReport, &value),
            kHidStatusUsageNotFound);
  EXPECT_EQ(GetUsageValue(vendor, ReportType::Input, 0xFF1C, 1, Bytes{0x04}, &value),
            kHidStatusInvalidReportLength);
}

// A mouse without report IDs: three buttons, then X, Y and Z as one range.
const Bytes kMouse = {
    0x05, 0x01,              // Usage Page (Generic Desktop)
    0x09, 0x02,              // Usage (Mouse)
    0xA1, 0x01,              // Collection (Application)
    0x09, 0x01,              //   Usage (Pointer)
    0xA1, 0x00,              //   Collection (Physical)
    0x05, 0x09,              //     Usage Page (Button)
    0x19, 0x01,              //     Usage Minimum (1)
    0x29, 0x03,              //     Usage Maximum (3)
    0x15, 0x00,              //     Logical Minimum (0)
    0x25, 0x01,              //     Logical Maximum (1)
    0x75, 0x01,              //     Report Size (1)
    0x95, 0x03,              //     Report Count (3)
    0x81, 0x02,              //     Input (Data, Variable)
    0x95, 0x05,              //     Report Count (5)
    0x81, 0x01,              //     Input (Constant)
    0x05, 0x01,              //     Usage Page (Generic Desktop)
    0x19, 0x30,              //     Usage Minimum (X)
    0x29, 0x32,              //     Usage Maximum (Z)
    0x16, 0x01, 0x80,        //     Logical Minimum (-32767)
    0x26, 0xFF, 0x7F,        //     Logical Maximum (32767)
    0x36, 0x9C, 0xFF,        //     Physical Minimum (-100)
    0x46, 0x64, 0x00,        //     Physical Maximum (100)
    0x75, 0x10,              //     Report Size (16)
    0x95, 0x03,              //     Report Count (3)
    0x81, 0x02,              //     Input (Data, Variable)
    0xC0,                    //   End Collection
    0xC0,                    // End Collection
};

TEST(ReportDescriptorTest, ValueRangeGivesOneCapabilityPerRange) {
  ReportDescriptor d = ParseOk(kMouse);
  ASSERT_EQ(d.collections.size(), 1u);  // the physical collection is not top-level
  const TopLevelCollection& mouse = d.collections[0];
  EXPECT_THAT(mouse.reportIds, IsEmpty());
  EXPECT_EQ(mouse.reportByteLength[kIn], 7);
  ASSERT_EQ(mouse.valueCaps[kIn].size(), 1u);
  const ValueCapability& axes = mouse.valueCaps[kIn][0];
  EXPECT_TRUE(axes.isRange);
  EXPECT_EQ(axes.usageMin, 0x30);
  EXPECT_EQ(axes.usageMax, 0x32);
  EXPECT_EQ(axes.bitOffset, 8u);
  EXPECT_EQ(axes.logicalMin, -32767);
  EXPECT_EQ(axes.logicalMax, 32767);

  // X = 32767, Y = -32767, Z = 0, button 1 down.
  const Bytes report = {0x01, 0xFF, 0x7F, 0x01, 0x80, 0x00, 0x00};
  const struct {
    uint16_t usage;
    uint32_t raw;
    int32_t scaled;
  } axesExpected[] = {{0x30, 0x7FFF, 100}, {0x31, 0x8001, -100}, {0x32, 0, 0}};
  for (const auto& e : axesExpected) {
    SCOPED_TRACE(e.usage);
    uint32_t raw = 0;
    int32_t scaled = 0;
    EXPECT_EQ(GetUsageValue(mouse, ReportType::Input, 0x01, e.usage, report, &raw),
              kHidStatusSuccess);
    EXPECT_EQ(raw, e.raw);
    EXPECT_EQ(GetScaledUsageValue(mouse, ReportType::Input, 0x01, e.usage, report, &scaled),
              kHidStatusSuccess);
    EXPECT_EQ(scaled, e.scaled);
  }
  EXPECT_THAT(ReadUsages(mouse, ReportType::Input, 0x09, report).usages, ElementsAre(1));

  int32_t scaled = 0;
  const Bytes outOfRange = {0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00};  // X = -32768
  EXPECT_EQ(GetScaledUsageValue(mouse, ReportType::Input, 0x01, 0x30, outOfRange, &scaled),
            kHidStatusValueOutOfRange);
  uint32_t raw = 0;
  EXPECT_EQ(GetUsageValue(mouse, ReportType::Input, 0x01, 0x38, report, &raw),
            kHidStatusUsageNotFound);
  // Z's field is the one that does not fit.
  EXPECT_EQ(GetUsageValue(mouse, ReportType::Input, 0x01, 0x31, Bytes(6), &raw), kHidStatusSuccess);
  EXPECT_EQ(GetUsageValue(mouse, ReportType::Input, 0x01, 0x32, Bytes(6), &raw),
            kHidStatusInvalidReportLength);
}

TEST(ReportDescriptorTest, ScalesValues) {
  struct Case {
    const char* name;
    Bytes ranges;  // global items placed before the Input item
    uint8_t flags;
    uint32_t raw;
    HidStatus status;
    int32_t scaled;
  };
  const Bytes signed8 = {0x15, 0x81, 0x25, 0x7F, 0x35, 0x00, 0x46, 0xE8, 0x03};  // -127..127 -> 0..1000
  const Bytes full32 = {0x75, 0x20, 0x17, 0x00, 0x00, 0x00, 0x80, 0x27, 0xFF, 0xFF, 0xFF, 0x7F,
                        0x37, 0x00, 0x00, 0x00, 0x80, 0x47, 0xFF, 0xFF, 0xFF, 0x7F};
  const Case cases[] = {
      {"signed, no physical range", {0x16, 0x01, 0x80, 0x26, 0xFF, 0x7F}, 0x02, 0xFFFF,
       kHidStatusSuccess, -1},
      {"0xFF as one-byte maximum is 255", {0x15, 0x00, 0x25, 0xFF}, 0x02, 200, kHidStatusSuccess,
       200},
      {"physical minimum", signed8, 0x02, 0xFF81, kHidStatusSuccess, 0},
      {"physical maximum", signed8, 0x02, 0x007F, kHidStatusSuccess, 1000},
      {"above logical maximum", signed8, 0x02, 0x0080, kHidStatusValueOutOfRange, 0},
      {"above logical maximum, null state", signed8, 0x42, 0x0080, kHidStatusNull, 0},
      {"logical minimum equals maximum", {0x15, 0x05, 0x25, 0x05}, 0x02, 5,
       kHidStatusBadLogPhyValues, 0},
      {"physical minimum above maximum", {0x15, 0x00, 0x25, 0x0A, 0x35, 0x0A, 0x45, 0x00}, 0x02, 5,
       kHidStatusBadLogPhyValues, 0},
      {"full 32-bit ranges, top", full32, 0x02, 0x7FFFFFFF, kHidStatusSuccess, INT32_MAX},
      {"full 32-bit ranges, bottom", full32, 0x02, 0x80000000, kHidStatusSuccess, INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes desc = {0x05, 0x01, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x30, 0x75, 0x10, 0x95, 0x01};
    desc.insert(desc.end(), c.ranges.begin(), c.ranges.end());
    const Bytes mainItem = {0x81, c.flags, 0xC0};
    desc.insert(desc.end(), mainItem.begin(), mainItem.end());
    ReportDescriptor d = ParseOk(desc);
    ASSERT_EQ(d.collections.size(), 1u);
    const Bytes report = {static_cast<uint8_t>(c.raw), static_cast<uint8_t>(c.raw >> 8),
                          static_cast<uint8_t>(c.raw >> 16), static_cast<uint8_t>(c.raw >> 24)};
    int32_t scaled = 0;
    EXPECT_EQ(GetScaledUsageValue(d.collections[0], ReportType::Input, 0x01, 0x30, report, &scaled),
              c.status);
    if (c.status == kHidStatusSuccess) {
      EXPECT_EQ(scaled, c.scaled);
    }
  }
}

// Consumer controls without report IDs, as on a headset.
const Bytes kHeadset = {
    0x05, 0x0C,                    // Usage Page (Consumer)
    0x09, 0x01,                    // Usage (Consumer Control)
    0xA1, 0x01,                    // Collection (Application)
    0x15, 0x00,                    //   Logical Minimum (0)
    0x25, 0x01,                    //   Logical Maximum (1)
    0x75, 0x01,                    //   Report Size (1)
    0x95, 0x03,                    //   Report Count (3)
    0x09, 0xE9,                    //   Usage (Volume Up)
    0x09, 0xEA,                    //   Usage (Volume Down)
    0x0B, 0x2F, 0x00, 0x0B, 0x00,  //   Usage (Telephony: Phone Mute)
    0x81, 0x02,                    //   Input (Data, Variable)
    0xA4,                          //   Push
    0x06, 0x00, 0xFF,              //   Usage Page (Vendor 0xFF00)
    0x26, 0xFF, 0x00,              //   Logical Maximum (255)
    0x75, 0x08,                    //   Report Size (8)
    0x95, 0x02,                    //   Report Count (2)
    0x09, 0x01,                    //   Usage (1)
    0x81, 0x02,                    //   Input (Data, Variable): a two-field value array
    0xB4,                          //   Pop
    0x09, 0xE0,                    //   Usage (Volume): ends with the next main item
    0x81, 0x01,                    //   Input (Constant)
    0x95, 0x02,                    //   Report Count (2)
    0x81, 0x02,                    //   Input (Data, Variable) with no usage
    0x09, 0xE2,                    //   Usage (Mute)
    0x95, 0x01,                    //   Report Count (1)
    0x91, 0x02,                    //   Output (Data, Variable)
    0xFE, 0x02, 0x10, 0xAA, 0xBB,  //   a long item, skipped
    0xC0,                          // End Collection
};

TEST(ReportDescriptorTest, HeadsetWithoutReportIds) {
  ReportDescriptor d = ParseOk(kHeadset);
  ASSERT_EQ(d.collections.size(), 1u);
  const TopLevelCollection& c = d.collections[0];
  EXPECT_FALSE(c.usesReportIds());
  // 3 buttons + 16 vendor bits + 3 padding + 2 unnamed = 24 bits; the output rounds 1 bit up.
  EXPECT_EQ(c.reportByteLength, (std::array<uint16_t, kReportTypeCount>{3, 1, 0}));

  // A usage list gives one one-bit capability per usage; a four-byte usage keeps its page.
  const auto& buttons = c.buttonCaps[kIn];
  ASSERT_EQ(buttons.size(), 3u);  // neither padding nor the unnamed item adds any
  const struct {
    uint16_t page, usage;
    uint32_t offset;
  } expected[] = {{0x0C, 0xE9, 0}, {0x0C, 0xEA, 1}, {0x0B, 0x2F, 2}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(buttons[i].usagePage, expected[i].page);
    EXPECT_EQ(buttons[i].usageMin, expected[i].usage);
    EXPECT_EQ(buttons[i].usageMax, expected[i].usage);
    EXPECT_FALSE(buttons[i].isRange);
    EXPECT_EQ(buttons[i].bitOffset, expected[i].offset);
    EXPECT_EQ(buttons[i].reportCount, 1);
  }
  ASSERT_EQ(c.valueCaps[kIn].size(), 1u);
  EXPECT_EQ(c.valueCaps[kIn][0].bitOffset, 3u);
  EXPECT_EQ(c.valueCaps[kIn][0].reportCount, 2);
  // Pop restored the consumer page and one-bit size.
  ASSERT_EQ(c.buttonCaps[kOut].size(), 1u);
  EXPECT_EQ(c.buttonCaps[kOut][0].usagePage, 0x0C);
  EXPECT_EQ(c.buttonCaps[kOut][0].reportSize, 1);

  // Volume Up and Phone Mute down; vendor value 0xAB straddling bytes 0 and 1.
  const uint32_t bits = 0b101 | (0xABu << 3);
  const Bytes report = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), 0x00};
  EXPECT_THAT(ReadUsages(c, ReportType::Input, 0, report).usages, ElementsAre(0xE9, 0x2F));
  EXPECT_THAT(ReadUsages(c, ReportType::Input, 0x0C, report).usages, ElementsAre(0xE9));
  EXPECT_THAT(ReadUsages(c, ReportType::Input, 0x0B, report).usages, ElementsAre(0x2F));
  uint32_t value = 0;
  EXPECT_EQ(GetUsageValue(c, ReportType::Input, 0xFF00, 1, report, &value), kHidStatusSuccess);
  EXPECT_EQ(value, 0xABu);
}

TEST(ReportDescriptorTest, UsagesSpreadOverFields) {
  const Bytes desc = {
      0x06, 0x00, 0xFF,  // Usage Page (Vendor)
      0x09, 0x01,        // Usage (1)
      0xA1, 0x01,        // Collection (Application)
      0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
      0x19, 0x10, 0x29, 0x1F, 0x95, 0x02, 0x81, 0x02,  // range of 16 usages on 2 fields
      0x09, 0x20, 0x09, 0x21, 0x95, 0x04, 0x81, 0x02,  // 2 usages on 4 fields
      0x25, 0x01, 0x75, 0x01,
      0x09, 0x30, 0x09, 0x31, 0x95, 0x03, 0x81, 0x02,  // 2 one-bit usages on 3 fields
      0x95, 0x05, 0x81, 0x03,                          // padding to the byte
      0x15, 0x01, 0x25, 0x05, 0x75, 0x08, 0x95, 0x02,
      0x09, 0x40, 0x19, 0x50, 0x29, 0x52, 0x09, 0x60,  // array: 1 -> 0x40, 2..4 -> 0x50.., 5 -> 0x60
      0x81, 0x00,
      0x15, 0xFF, 0x25, 0x01, 0x95, 0x01,
      0x09, 0x70, 0x09, 0x71, 0x09, 0x72, 0x81, 0x00,  // signed array: -1 -> 0x70
      0xC0,
  };
  ReportDescriptor d = ParseOk(desc);
  ASSERT_EQ(d.collections.size(), 1u);
  const TopLevelCollection& c = d.collections[0];

  const auto& values = c.valueCaps[kIn];
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].usageMax, 0x11);  // capped to the fields
  EXPECT_EQ(values[1].usageMin, 0x20);
  EXPECT_EQ(values[1].reportCount, 1);
  EXPECT_EQ(values[2].usageMin, 0x21);
  EXPECT_EQ(values[2].bitOffset, 24u);
  EXPECT_EQ(values[2].reportCount, 3);  // the last usage takes the rest

  const Bytes report = {0x0A, 0x0B, 0x20, 0x21, 0x22, 0x23, 0b110, 5, 3, 0xFF};
  uint32_t value = 0;
  const struct {
    uint16_t usage;
    HidStatus status;
    uint32_t value;
  } reads[] = {{0x10, kHidStatusSuccess, 0x0A},
               {0x11, kHidStatusSuccess, 0x0B},
               {0x12, kHidStatusUsageNotFound, 0},
               {0x20, kHidStatusSuccess, 0x20},
               {0x21, kHidStatusSuccess, 0x21}};
  for (const auto& r : reads) {
    SCOPED_TRACE(r.usage);
    EXPECT_EQ(GetUsageValue(c, ReportType::Input, 0xFF00, r.usage, report, &value), r.status);
    if (r.status == kHidStatusSuccess) {
      EXPECT_EQ(value, r.value);
    }
  }

  // Bit 2 of the one-bit fields has no usage of its own and repeats 0x31.
  EXPECT_THAT(ReadUsages(c, ReportType::Input, 0, report).usages,
              ElementsAre(0x31, 0x31, 0x60, 0x51, 0x70));
  EXPECT_THAT(ReadUsages(c, ReportType::Input, 0,
                         {0, 0, 0, 0, 0, 0, 0b001, 0 /* below minimum */, 6 /* above */, 0x01})
                  .usages,
              ElementsAre(0x30, 0x72));
  // Each array item counts its fields once, however many capabilities share them.
  EXPECT_EQ(c.buttonCaps[kIn].size(), 2u + 3u + 3u);
  EXPECT_EQ(MaxUsageListLength(c, ReportType::Input, 0), 3u + 2u + 1u);
}

TEST(ReportDescriptorTest, ReadsFieldsOfAnyWidth) {
  // Reference: bit i of the report is bit (i % 8) of byte i / 8.
  const Bytes data = {0x5A, 0xC3, 0x81, 0x7E, 0x19, 0xF0, 0x0F, 0xA5, 0x3C, 0x99};
  auto reference = [&](uint32_t offset, uint32_t width) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < std::min<uint32_t>(width, 32); ++i) {
      v |= uint32_t{(data[(offset + i) / 8] >> ((offset + i) % 8)) & 1u} << i;
    }
    return v;
  };
  for (uint8_t width : {2, 7, 9, 31, 32, 33, 40, 64}) {
    SCOPED_TRACE(int{width});
    const Bytes desc = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x03, 0x95, 0x01, 0x81,
                        0x03, 0x75, width, 0x09, 0x02, 0x81, 0x02, 0xC0};
    ReportDescriptor d = ParseOk(desc);
    ASSERT_EQ(d.collections.size(), 1u);
    const size_t needed = (3 + width + 7) / 8;
    uint32_t value = 0;
    ASSERT_EQ(GetUsageValue(d.collections[0], ReportType::Input, 0xFF00, 2,
                            std::span(data).first(needed), &value),
              kHidStatusSuccess);
    EXPECT_EQ(value, reference(3, width));
    EXPECT_EQ(GetUsageValue(d.collections[0], ReportType::Input, 0xFF00, 2,
                            std::span(data).first(needed - 1), &value),
              kHidStatusInvalidReportLength);
  }
}

Bytes Nested(size_t depth) {
  Bytes b;
  for (size_t i = 0; i < depth; ++i) b.insert(b.end(), {0xA1, 0x01});
  for (size_t i = 0; i < depth; ++i) b.push_back(0xC0);
  return b;
}

TEST(ReportDescriptorTest, AcceptsLimits) {
  EXPECT_EQ(ParseOk(Nested(kMaxCollectionDepth)).collections.size(), 1u);

  // The largest report: ID byte + 12288 + 4095 bytes.
  ReportDescriptor big = ParseOk({0xA1, 0x01, 0x85, 0x07, 0x75, 0x08, 0x96, 0x00, 0x30, 0x81, 0x03,
                                  0x96, 0xFF, 0x0F, 0x81, 0x03, 0xC0});
  EXPECT_EQ(big.collections[0].reportByteLength[kIn], kMaxReportBytes);

  // A full-page array on one field holds one capability and one usage.
  ReportDescriptor wide = ParseOk({0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x19, 0x00, 0x2A, 0xFF,
                                   0xFF, 0x15, 0x00, 0x27, 0xFF, 0xFF, 0x00, 0x00, 0x75, 0x10,
                                   0x95, 0x01, 0x81, 0x00, 0xC0});
  const TopLevelCollection& c = wide.collections[0];
  ASSERT_EQ(c.buttonCaps[kIn].size(), 1u);
  EXPECT_EQ(c.buttonCaps[kIn][0].usageMax, 0xFFFF);
  EXPECT_EQ(MaxUsageListLength(c, ReportType::Input, 0x0C), 1u);
  EXPECT_THAT(ReadUsages(c, ReportType::Input, 0x0C, {0xFF, 0xFF}).usages, ElementsAre(0xFFFF));
}

// One top-level collection holding the given items between its header and end.
Bytes Collection(const Bytes& items) {
  Bytes b = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01};
  b.insert(b.end(), items.begin(), items.end());
  b.push_back(0xC0);
  return b;
}

Bytes Repeated(const Bytes& item, size_t times) {
  Bytes b;
  for (size_t i = 0; i < times; ++i) b.insert(b.end(), item.begin(), item.end());
  return b;
}

// An array item (input, or output with 0x91) with n single usages: n capabilities.
Bytes ArrayOfUsages(size_t n, uint8_t mainItem = 0x81) {
  Bytes b = {0x75, 0x08, 0x95, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00};
  for (size_t i = 0; i < n; ++i) b.insert(b.end(), {0x0A, uint8_t(i + 1), uint8_t((i + 1) >> 8)});
  b.insert(b.end(), {mainItem, 0x00});
  return b;
}

// A range of n 8-bit value usages on n fields.
Bytes Values(uint16_t n) {
  return {0x75, 0x08, 0x96, uint8_t(n), uint8_t(n >> 8), 0x19, 0x01, 0x2A, uint8_t(n), uint8_t(n >> 8), 0x81, 0x02};
}

// n one-bit items of 8192 fields each whose usages all reach into 1..8192:
// every item's list holds the fields of all of them.
Bytes OverlappingButtons(size_t n) {
  Bytes b = {0x85, 0x01, 0x75, 0x01, 0x96, 0x00, 0x20, 0x25, 0x01};
  return Collection(b + Repeated({0x19, 0x01, 0x2A, 0xFF, 0xFF, 0x81, 0x02}, n));
}

TEST(ReportDescriptorTest, BoundsWhatACollectionMayHold) {
  struct Case {
    const char* name;
    Bytes accepted, rejected;
    const char* reason;
  };
  const Case cases[] = {
      {"top-level collections", Repeated({0xA1, 0x01, 0xC0}, kMaxTopLevelCollections),
       Repeated({0xA1, 0x01, 0xC0}, kMaxTopLevelCollections + 1), "top-level collections"},
      {"capabilities", Collection(ArrayOfUsages(kMaxCapabilities)), Collection(ArrayOfUsages(kMaxCapabilities + 1)),
       "capabilities"},
      {"capabilities over report types",
       Collection(ArrayOfUsages(kMaxCapabilities / 2) + ArrayOfUsages(kMaxCapabilities / 2, 0x91)),
       Collection(ArrayOfUsages(kMaxCapabilities / 2) + ArrayOfUsages(kMaxCapabilities / 2 + 1, 0x91)),
       "capabilities"},
      {"value usages", Collection(Values(kMaxValueUsages)), Collection(Values(kMaxValueUsages / 2) +
                                                                       Values(kMaxValueUsages / 2 + 1)),
       "value usages"},
      {"usage lists", OverlappingButtons(2), OverlappingButtons(3), "usage lists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(ParseReportDescriptor(c.accepted).has_value());
    std::string error;
    EXPECT_FALSE(ParseReportDescriptor(c.rejected, &error).has_value());
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  const ReportDescriptor two = ParseOk(OverlappingButtons(2));
  const ButtonCapability& cap = two.collections[0].buttonCaps[kIn][0];
  EXPECT_EQ(cap.usageMax, 8192);
  EXPECT_EQ(MaxUsagesInRange(two.collections[0], ReportType::Input, 0xFF00, 1, cap.usageMin, cap.usageMax),
            2u * 8192u);
}

TEST(ReportDescriptorTest, RejectsMalformedDescriptors) {
  Bytes pushTooDeep = {0xA1, 0x01};
  pushTooDeep.insert(pushTooDeep.end(), 9, 0xA4);
  pushTooDeep.push_back(0xC0);
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"no collection", {0x05, 0x01, 0x09, 0x02}},
      {"truncated short item", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x26, 0xFF}},
      {"truncated four-byte item", {0xA1, 0x01, 0xC0, 0x27, 0x00, 0x00}},
      {"truncated long item", {0xA1, 0x01, 0xFE, 0x05, 0x00, 0x01, 0xC0}},
      {"end without collection", {0xC0}},
      {"unclosed collection", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01}},
      {"nested too deep", Nested(kMaxCollectionDepth + 1)},
      {"report size absurd", {0xA1, 0x01, 0x76, 0x01, 0x01, 0xC0}},
      {"report count absurd", {0xA1, 0x01, 0x96, 0x01, 0x30, 0xC0}},
      {"report too long",
       {0xA1, 0x01, 0x85, 0x07, 0x75, 0x08, 0x96, 0x00, 0x30, 0x81, 0x03, 0x96, 0x00, 0x10, 0x81,
        0x03, 0xC0}},
      {"field outside any collection", {0x75, 0x08, 0x95, 0x01, 0x09, 0x01, 0x81, 0x02}},
      {"report ID 0", {0xA1, 0x01, 0x85, 0x00, 0xC0}},
      {"report ID too large", {0xA1, 0x01, 0x86, 0x00, 0x01, 0xC0}},
      {"fields with and without IDs",
       {0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x03, 0x85, 0x01, 0x81, 0x03, 0xC0}},
      {"fields without ID after IDs",
       {0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0xA4, 0x85, 0x01, 0x81, 0x03, 0xB4, 0x81, 0x03, 0xC0}},
      {"pop without push", {0xA1, 0x01, 0xB4, 0xC0}},
      {"push too deep", pushTooDeep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(ParseReportDescriptor(c.bytes, &error).has_value());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_FALSE(ParseReportDescriptor(c.bytes).has_value());  // no error string wanted
  }
}

}  // namespace
}  // namespace halvorn::hid
