// The mouse's on-board settings: a 71-byte block per on-board profile in its
// settings memory, p x 128 bytes in; the byte at address 0 is the on-board
// profile in use. The profile is the authority for the DPI stages, the
// report rate and the surface correction; the mouse for the active stage
// and the lighting it reports back.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "profiles/profile_records.h"

namespace halvorn::devices {

inline constexpr uint16_t kMouseSettingsLength = 71;
inline constexpr uint16_t kMouseSettingsStride = 128;
inline constexpr uint8_t kMouseOnboardProfiles = 4;
inline constexpr size_t kMouseDpiStages = 5;
inline constexpr uint8_t kMaxMouseBrightness = 4;
inline constexpr uint8_t kMaxMouseSpeed = 4;
inline constexpr int kReportRateOptions = 5;
// The built-in modes the mouse runs itself; the user-made ones (12 and
// above) are sent as mode 0's code.
inline constexpr int kMouseBuiltInModes = 12;
using MouseSettingsBlock = std::array<uint8_t, kMouseSettingsLength>;

// Where the block's fields lie.
namespace mouse_block {
inline constexpr size_t kCurrentProfile = 0, kMode = 1, kBrightness = 2, kSpeed = 3, kDirection = 4, kMultiColour = 5,
                        kRed = 6, kGreen = 7, kBlue = 8, kReportRate = 11, kActiveStage = 12, kFirstStage = 13,
                        kStageSize = 9, kFlag59 = 59, kScreenWidth = 60, kScreenHeight = 62, kCorrectMinSq = 64,
                        kCorrectPixThresh = 65;
}  // namespace mouse_block

// What the block is built from besides the profile.
struct MouseBlockArguments {
  uint8_t byte0 = 0;
  uint8_t byte59 = 1;
  uint16_t screenWidth = 0;
  uint16_t screenHeight = 0;
};

struct MouseBlockContent {
  profiles::LightInfoRecord light;
  std::vector<profiles::DpiStage> stages;  // the first five go
  int activeStage = 0;
  int reportRate = 0;
  std::vector<profiles::CorrectInfoEntry> corrections;
};

// The block to write. The mode goes as its code in modeValues (a mode past
// the list, or a user-made one, as mode 0's code); brightness and speed are
// held to 0-4, a report rate outside 0-4 goes as 0 and an active stage
// outside 0-4 as 0.
MouseSettingsBlock EncodeMouseSettings(const MouseBlockContent& content, std::span<const int32_t> modeValues,
                                       const MouseBlockArguments& arguments);

// What a block read from the mouse tells: the light record's mode (when its
// code is in the list; otherwise the record's mode stays), brightness,
// speed, multicolour and colour; the direction stays. The active stage the
// block names, held to 0-4.
void DecodeMouseLight(const MouseSettingsBlock& block, std::span<const int32_t> modeValues,
                      profiles::LightInfoRecord& light);
int DecodeActiveStage(const MouseSettingsBlock& block);

}  // namespace halvorn::devices
