/*
 * Packs a profile's mouse settings into the 71-byte on-board block, and reads the lighting and
 * active stage back out of such a block. Encoding starts from an all-zero block and holds each
 * ranged field to its range or to 0. Words are written low byte first, and the DPI stages are laid
 * out 9 bytes apart from byte 13. Decoding reads back only the mode, brightness, speed,
 * multicolour, colour and active stage.
 */
#include "devices/mouse/mouse_settings_block.h"

#include <algorithm>

namespace halvorn::devices {

using namespace mouse_block;

namespace {

// Low byte first. Example: 1600 (0x0640) is stored as 0x40 at `at` and 0x06 at `at + 1`.
void PutWord(MouseSettingsBlock& block, size_t at, uint16_t value) {
  block[at] = static_cast<uint8_t>(value);
  block[at + 1] = static_cast<uint8_t>(value >> 8);
}

// A user-made mode, or one past the list, sends mode 0's code. An empty list sends 0.
uint8_t ModeCode(int mode, std::span<const int32_t> modeValues) {
  if (mode >= kMouseBuiltInModes || static_cast<size_t>(mode) >= modeValues.size()) mode = 0;
  return modeValues.empty() ? 0 : static_cast<uint8_t>(modeValues[static_cast<size_t>(mode)]);
}

}  // namespace

MouseSettingsBlock EncodeMouseSettings(const MouseBlockContent& content, std::span<const int32_t> modeValues,
                                       const MouseBlockArguments& arguments) {
  // Zero-initialised, so unused bytes and stages not given stay 0.
  MouseSettingsBlock block{};
  const profiles::LightInfoRecord& light = content.light;
  block[kCurrentProfile] = arguments.byte0;
  block[kMode] = ModeCode(light.selectItem, modeValues);
  block[kBrightness] = std::min(light.light, kMaxMouseBrightness);
  // The mouse counts speed the other way round.
  block[kSpeed] = static_cast<uint8_t>(kMaxMouseSpeed - std::min(light.speed, kMaxMouseSpeed));
  block[kDirection] = light.fx;
  block[kMultiColour] = light.multiColor;
  block[kRed] = light.red;
  block[kGreen] = light.green;
  block[kBlue] = light.blue;
  const bool rateValid = content.reportRate >= 0 && content.reportRate < kReportRateOptions;
  block[kReportRate] = static_cast<uint8_t>(rateValid ? content.reportRate : 0);
  const bool stageValid = content.activeStage >= 0 && content.activeStage < static_cast<int>(kMouseDpiStages);
  block[kActiveStage] = static_cast<uint8_t>(stageValid ? content.activeStage : 0);
  for (size_t i = 0; i < std::min(content.stages.size(), kMouseDpiStages); ++i) {
    const profiles::DpiStage& stage = content.stages[i];
    // Stage i starts at byte 13 + 9i, so stage 4 occupies bytes 49 to 57.
    const size_t at = kFirstStage + kStageSize * i;
    block[at] = stage.active;
    block[at + 1] = stage.xy;
    PutWord(block, at + 2, stage.dpiX);
    PutWord(block, at + 4, stage.dpiY);
    block[at + 6] = stage.red;
    block[at + 7] = stage.green;
    block[at + 8] = stage.blue;
  }
  block[kFlag59] = arguments.byte59;
  PutWord(block, kScreenWidth, arguments.screenWidth);
  PutWord(block, kScreenHeight, arguments.screenHeight);
  // The first correction with a nonzero select is used. With none, bytes 64 and 65 stay 0.
  const auto chosen = std::find_if(content.corrections.begin(), content.corrections.end(),
                                   [](const profiles::CorrectInfoEntry& entry) { return entry.select != 0; });
  if (chosen != content.corrections.end()) {
    block[kCorrectMinSq] = chosen->minSq;
    block[kCorrectPixThresh] = chosen->pixThresh;
  }
  return block;
}

void DecodeMouseLight(const MouseSettingsBlock& block, std::span<const int32_t> modeValues,
                      profiles::LightInfoRecord& light) {
  // Maps the code back to its first index in the list. An unknown code leaves selectItem as it
  // was.
  const auto found = std::find(modeValues.begin(), modeValues.end(), int32_t{block[kMode]});
  if (found != modeValues.end()) light.selectItem = static_cast<uint8_t>(found - modeValues.begin());
  light.light = std::min(block[kBrightness], kMaxMouseBrightness);
  // Undoes the inversion made when writing; a stored 3 reads back as speed 1.
  light.speed = static_cast<uint8_t>(kMaxMouseSpeed - std::min(block[kSpeed], kMaxMouseSpeed));
  light.multiColor = block[kMultiColour] ? 1 : 0;
  light.red = block[kRed];
  light.green = block[kGreen];
  light.blue = block[kBlue];
}

// Any stored stage of 5 or more reads as stage 0.
int DecodeActiveStage(const MouseSettingsBlock& block) {
  return block[kActiveStage] < kMouseDpiStages ? block[kActiveStage] : 0;
}

}  // namespace halvorn::devices
