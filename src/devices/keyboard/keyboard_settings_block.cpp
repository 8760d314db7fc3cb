/*
 * Converts between the keyboard's 33-byte on-board settings block and the profile's light record
 * and system settings. Encoding copies the last block and overwrites only the places listed in
 * Byte, so places 9 to 15, 17, 23 and 24 pass through unchanged. Decoding reads the same places
 * back, except byte 0, byte 16 and the polling-rate byte, so those fields keep their values. The
 * Byte enum is the one map both directions share, so a place moved there moves in both.
 */
#include "devices/keyboard/keyboard_settings_block.h"

#include <algorithm>

namespace halvorn::devices {

namespace {

// Byte places in the block.
enum Byte : size_t {
  kByte0 = 0, kEffect = 1, kBrightness = 2, kSpeed = 3, kDirection = 4, kMultiColour = 5,
  kRed = 6, kGreen = 7, kBlue = 8, kZeroed = 16, kZzccLedMode = 18, kWFlag = 19, kKey6Flag = 20,
  // unstored[1] goes to place 25 and unstored[0] to place 26, in reverse index order. Encoding and
  // decoding use the same pairing.
  kWinFlag = 21, kPollingRate = 22, kEighthValue = 25, kSeventhValue = 26, kSideMode = 27,
  kSideSpeed = 28, kSideColour = 29, kNinthValue = 30, kCustomGroup = 31, kMLed = 32,
};

// The effects the program draws and streams itself.
bool IsHostDrawn(int effect) { return effect == 29 || effect == 30; }

}  // namespace

KeyboardSettingsBlock EncodeKeyboardSettings(const KeyboardSettingsBlock& last, const profiles::LightInfoRecord& light,
                                             const profiles::KeyboardSystemStages& system,
                                             std::span<const int32_t> modeValues, uint8_t byte0) {
  // Copying last keeps the bytes the program does not own as the keyboard last had them.
  KeyboardSettingsBlock block = last;
  block[kByte0] = byte0;
  // Effects 29 and 30 are sent as 0xFE whatever modeValues holds. An index past the end of
  // modeValues leaves the copied effect byte unchanged.
  if (IsHostDrawn(light.selectItem)) {
    block[kEffect] = kHostDrawnEffectCode;
  } else if (light.selectItem < modeValues.size()) {
    block[kEffect] = static_cast<uint8_t>(modeValues[light.selectItem]);
  }
  // Brightness is capped at 4. For speed, a light.speed of 1 is sent as 4 - 1 = 3, and a speed of
  // 9 is first capped to 4, giving 0.
  block[kBrightness] = std::min(light.light, kMaxKeyboardBrightness);
  // The keyboard counts speed the other way round.
  block[kSpeed] = static_cast<uint8_t>(kMaxKeyboardSpeed - std::min(light.speed, kMaxKeyboardSpeed));
  block[kDirection] = light.fx;
  block[kMultiColour] = light.multiColor;
  block[kRed] = light.red;
  block[kGreen] = light.green;
  block[kBlue] = light.blue;
  block[kZeroed] = 0;
  block[kZzccLedMode] = light.zzccLedMode;
  // The system fields are 16-bit; each cast keeps only the low byte.
  block[kWFlag] = static_cast<uint8_t>(system.wFlag);
  block[kKey6Flag] = static_cast<uint8_t>(system.key6Flag);
  block[kWinFlag] = static_cast<uint8_t>(system.winFlag);
  // A polling rate outside 0 to 3 is sent as 0.
  block[kPollingRate] = static_cast<uint8_t>(system.pollingRate < kPollingRateOptions ? system.pollingRate : 0);
  block[kEighthValue] = static_cast<uint8_t>(system.unstored[1]);
  block[kSeventhValue] = static_cast<uint8_t>(system.unstored[0]);
  block[kSideMode] = light.sideMode;
  block[kSideSpeed] = light.sideSpeed;
  block[kSideColour] = light.sideColor;
  block[kNinthValue] = static_cast<uint8_t>(system.unstored[2]);
  block[kCustomGroup] = light.customGroup;
  block[kMLed] = light.mLed;
  return block;
}

void DecodeKeyboardSettings(const KeyboardSettingsBlock& block, std::span<const int32_t> modeValues,
                            profiles::LightInfoRecord& light, profiles::KeyboardSystemStages& system) {
  // 0xFE has no menu index, so a host-drawn effect read back keeps light.selectItem. A code the
  // list lacks does the same: code 7 with modeValues {0, 3, 5} changes nothing.
  if (block[kEffect] != kHostDrawnEffectCode) {
    // find returns the first match, so a code that appears twice in modeValues decodes to its
    // lowest menu index.
    const auto found = std::find(modeValues.begin(), modeValues.end(), int32_t{block[kEffect]});
    if (found != modeValues.end()) light.selectItem = static_cast<uint8_t>(found - modeValues.begin());
  }
  light.light = std::min(block[kBrightness], kMaxKeyboardBrightness);
  // This undoes the encoding: a byte of 1 gives speed 3. A byte above 4 is capped to 4 first and
  // gives speed 0.
  light.speed = static_cast<uint8_t>(kMaxKeyboardSpeed - std::min(block[kSpeed], kMaxKeyboardSpeed));
  light.fx = block[kDirection];
  // Any non-zero byte reads as 1.
  light.multiColor = block[kMultiColour] ? 1 : 0;
  light.red = block[kRed];
  light.green = block[kGreen];
  light.blue = block[kBlue];
  light.zzccLedMode = block[kZzccLedMode];
  system.wFlag = block[kWFlag];
  system.key6Flag = block[kKey6Flag];
  system.winFlag = block[kWinFlag];
  system.unstored[1] = block[kEighthValue];
  system.unstored[0] = block[kSeventhValue];
  light.sideMode = block[kSideMode];
  light.sideSpeed = block[kSideSpeed];
  light.sideColor = block[kSideColour];
  system.unstored[2] = block[kNinthValue];
  light.customGroup = block[kCustomGroup];
  light.mLed = block[kMLed];
}

}  // namespace halvorn::devices
