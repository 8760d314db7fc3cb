// The mouse's data without a mouse: the settings block it is sent, where
// each button kind sits in its button table, and the recoil image of the
// gun files.
#include <gtest/gtest.h>

#include <fstream>

#include "devices/mouse/mouse_buttons.h"
#include "devices/mouse/mouse_settings_block.h"
#include "devices/mouse/recoil_image.h"
#include "profiles/json_file.h"
#include "support/temp_dir.h"
#include "transport/device_commands.h"

namespace halvorn::devices {
namespace {

using namespace mouse_block;
using profiles::DpiStage;

constexpr int32_t kModeCodes[] = {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51};

MouseBlockContent Content() {
  MouseBlockContent content;
  content.light.selectItem = 3;
  content.light.light = 2;
  content.light.speed = 1;
  content.light.fx = 1;
  content.light.multiColor = 1;
  content.light.red = 0x11;
  content.light.green = 0x22;
  content.light.blue = 0x33;
  content.stages = {DpiStage{1, 0, 2, 0x0102, 0xAA, 0xBB, 0xCC}, DpiStage{0, 1, 300, 301, 0, 0, 1}};
  content.activeStage = 1;
  content.reportRate = 4;
  content.corrections = {{3, 2, 0, "Cloth"}, {6, 4, 1, "Glass"}, {9, 9, 1, "Later"}};
  return content;
}

TEST(MouseSettingsBlock, CarriesTheProfileInTheMousesLayout) {
  const MouseSettingsBlock block = EncodeMouseSettings(Content(), kModeCodes, {0, 1, 1920, 1080});
  const std::vector<uint8_t> head(block.begin(), block.begin() + 13);
  EXPECT_EQ(head, (std::vector<uint8_t>{0, 43, 2, 3, 1, 1, 0x11, 0x22, 0x33, 0, 0, 4, 1}));
  const std::vector<uint8_t> stages(block.begin() + kFirstStage, block.begin() + kFirstStage + 2 * kStageSize);
  EXPECT_EQ(stages, (std::vector<uint8_t>{1, 0, 2, 0, 2, 1, 0xAA, 0xBB, 0xCC, 0, 1, 44, 1, 45, 1, 0, 0, 1}));
  // Stages the profile lacks stay zero.
  for (size_t i = kFirstStage + 2 * kStageSize; i < kFlag59 - 1; ++i) EXPECT_EQ(block[i], 0) << i;
  EXPECT_EQ(block[kFlag59], 1);
  EXPECT_EQ(block[kScreenWidth] | block[kScreenWidth + 1] << 8, 1920);
  EXPECT_EQ(block[kScreenHeight] | block[kScreenHeight + 1] << 8, 1080);
  // The first chosen correction entry.
  EXPECT_EQ(block[kCorrectMinSq], 4);
  EXPECT_EQ(block[kCorrectPixThresh], 6);
  for (size_t i = 66; i < kMouseSettingsLength; ++i) EXPECT_EQ(block[i], 0) << i;
}

TEST(MouseSettingsBlock, ValuesTheMouseCannotTakeGoAsSafeOnes) {
  struct Case {
    const char* what;
    void (*change)(MouseBlockContent&);
    size_t byte;
    uint8_t sent;
  };
  const Case cases[] = {
      {"a user-made mode goes as mode 0", [](MouseBlockContent& c) { c.light.selectItem = 12; }, kMode, 40},
      {"a mode past the list goes as mode 0", [](MouseBlockContent& c) { c.light.selectItem = 200; }, kMode, 40},
      {"brightness above 4", [](MouseBlockContent& c) { c.light.light = 9; }, kBrightness, 4},
      {"speed above 4 counts as 4", [](MouseBlockContent& c) { c.light.speed = 9; }, kSpeed, 0},
      {"report rate past the choices", [](MouseBlockContent& c) { c.reportRate = 5; }, kReportRate, 0},
      {"negative report rate", [](MouseBlockContent& c) { c.reportRate = -1; }, kReportRate, 0},
      {"active stage past the five", [](MouseBlockContent& c) { c.activeStage = 7; }, kActiveStage, 0},
      {"no chosen correction", [](MouseBlockContent& c) { c.corrections.clear(); }, kCorrectMinSq, 0},
  };
  for (const Case& c : cases) {
    MouseBlockContent content = Content();
    c.change(content);
    EXPECT_EQ(EncodeMouseSettings(content, kModeCodes, {})[c.byte], c.sent) << c.what;
  }
  // More than five stages: the sixth never reaches byte 58.
  MouseBlockContent many = Content();
  many.stages.assign(7, DpiStage{1, 1, 9, 9, 9, 9, 9});
  EXPECT_EQ(EncodeMouseSettings(many, kModeCodes, {})[58], 0);
}

TEST(MouseSettingsBlock, ReadingTakesTheLightAndStageAndKeepsAnUnknownMode) {
  MouseSettingsBlock block = EncodeMouseSettings(Content(), kModeCodes, {});
  profiles::LightInfoRecord light;
  light.fx = 1;
  DecodeMouseLight(block, kModeCodes, light);
  EXPECT_EQ(light.selectItem, 3);
  EXPECT_EQ(light.speed, 1);
  EXPECT_EQ(light.fx, 1);  // the direction is the profile's
  block[kMode] = 99;       // a code the list lacks
  block[kSpeed] = 200;
  light.selectItem = 7;
  DecodeMouseLight(block, kModeCodes, light);
  EXPECT_EQ(light.selectItem, 7);
  EXPECT_EQ(light.speed, 0);
  block[kActiveStage] = 9;
  EXPECT_EQ(DecodeActiveStage(block), 0);
  block[kActiveStage] = 4;
  EXPECT_EQ(DecodeActiveStage(block), 4);
}

// The simulated mouse's factory table: left, right, middle, back, forward,
// DPI up, down, cycle, fire, M8, GM.
std::vector<uint8_t> FactoryTable() {
  return {0x10, 1,    0, 0x10, 2,    0, 0x10, 4,    0,    0x10, 8,    0,    0x10, 0x10, 0,    0x13, 1,
          0,    0x13, 2, 0,    0x13, 3, 0,    0x14, 0x78, 2,    0x16, 0x90, 1,    0xA0, 0x1B, 0};
}

std::vector<profiles::KeyListEntry> DefaultsOf(const std::vector<uint8_t>& table) {
  std::vector<profiles::KeyListEntry> keys;
  for (uint16_t p = 0; p < table.size() / 3; ++p) {
    keys.push_back(
        {p, table[3 * p], table[3 * p + 1], table[3 * p + 2], p, table[3 * p], table[3 * p + 1], table[3 * p + 2]});
  }
  return keys;
}

TEST(MouseButtons, EachKindFindsItsPositionAndKeepsItWhenRemapped) {
  const std::vector<uint8_t> factory = FactoryTable();
  const ButtonPositions expected{0, 1, 2, 4, 3, 5, 6, 7, 10, 9, 8};
  EXPECT_EQ(FindButtonPositions({}, factory, 11), expected);

  // The user swapped left and right on the mouse: the table alone would
  // put each kind on the other's button; the profile's defaults keep them.
  std::vector<uint8_t> swapped = factory;
  std::swap_ranges(swapped.begin(), swapped.begin() + 3, swapped.begin() + 3);
  EXPECT_EQ(FindButtonPositions(DefaultsOf(factory), swapped, 11), expected);
  EXPECT_EQ(FindButtonPositions({}, swapped, 11)[0], 1);

  // A model without a fire button: that kind has no position, and no
  // position is claimed twice even when two buttons carry one function.
  std::vector<uint8_t> noFire = factory;
  noFire[24] = 0x10;
  noFire[25] = 1;
  noFire[26] = 0;
  const ButtonPositions found = FindButtonPositions({}, noFire, 11);
  EXPECT_EQ(found[10], kNoButtonPosition);
  EXPECT_EQ(found[0], 0);
  // Before the mouse is read, the profile's defaults alone place the kinds.
  EXPECT_EQ(FindButtonPositions(DefaultsOf(factory), {}, 11), expected);
  // A table shorter than the count the mouse gives is read as far as it goes.
  EXPECT_EQ(FindButtonPositions({}, std::span(factory).first(6), 11)[2], kNoButtonPosition);
}

class RecoilImageTest : public ::testing::Test {
 protected:
  void WriteText(size_t gun, const std::string& text) { std::ofstream(RecoilFilePath(folder_.Path(), gun)) << text; }
  test::TempDir folder_;
};

TEST_F(RecoilImageTest, MissingGunsGiveTheEmptyImage) {
  const RecoilImage image = ReadRecoilImage(folder_.Path(), kRecoilMemoryBytes);
  ASSERT_TRUE(image.problem.empty());
  const std::vector<uint8_t> expected = {0xAA, 0x55, 40, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0, 28, 0,
                                         32,   0,    36, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0,  0};
  EXPECT_EQ(image.bytes, expected);
}

TEST_F(RecoilImageTest, EventsArePackedInFileOrder) {
  WriteText(1, R"({"Events":[{"Action":"down","Button":1,"Delay":"300","Type":2},)"
               R"({"Action":"up","Button":258,"Delay":99999,"Type":3}]})");
  const RecoilImage image = ReadRecoilImage(folder_.Path(), kRecoilMemoryBytes);
  ASSERT_TRUE(image.problem.empty()) << image.problem;
  ASSERT_EQ(image.bytes.size(), 48u);
  EXPECT_EQ(image.bytes[2], 48);
  // Offsets 24, 28, 40, 44: gun 1 holds two events.
  EXPECT_EQ((std::vector<uint8_t>(image.bytes.begin() + 16, image.bytes.begin() + 24)),
            (std::vector<uint8_t>{24, 0, 28, 0, 40, 0, 44, 0}));
  const std::vector<uint8_t> gun1(image.bytes.begin() + 28, image.bytes.begin() + 40);
  // Delay 300, press bit on type 2, button 1; then 65535 at most, type 3, button 255 at most.
  EXPECT_EQ(gun1, (std::vector<uint8_t>{2, 0, 0, 0, 0x2C, 0x01, 0x82, 1, 0xFF, 0xFF, 3, 0xFF}));
}

TEST_F(RecoilImageTest, FilesThatAreNoPatternAndPatternsTooLargeAreRefused) {
  for (const char* text : {"", "{\"Events\":", "[1,2,3]", "{\"Events\":{}}", "\"text\""}) {
    WriteText(2, text);
    const RecoilImage image = ReadRecoilImage(folder_.Path(), kRecoilMemoryBytes);
    EXPECT_TRUE(image.bytes.empty()) << text;
    EXPECT_NE(image.problem.find("ShootData_2.Shoot"), std::string::npos) << text;
  }
  std::string events = "{\"Events\":[";
  for (int i = 0; i < 1100; ++i)
    events += std::string(i ? "," : "") + R"({"Action":"up","Button":1,"Delay":5,"Type":1})";
  WriteText(2, events + "]}");
  const RecoilImage image = ReadRecoilImage(folder_.Path(), kRecoilMemoryBytes);
  EXPECT_TRUE(image.bytes.empty());
  EXPECT_NE(image.problem.find("4440 bytes"), std::string::npos) << image.problem;
}

}  // namespace
}  // namespace halvorn::devices
