// Switching the keyboard to another profile of its list: what the profile
// holds (lighting, keys) reaches the keyboard, and back again.
#include "app/keyboard_window_fixture.h"
#include "devices/keyboard/keyboard_settings_block.h"
#include "profiles/profile_list.h"

namespace halvorn::app::test {
namespace {

using profiles::KeyCode;

// Fixture that adds two readers of the simulated firmware memory, so the test can see what
// actually reached the keyboard and not only what the app holds.
class ProfileSwitch : public KeyboardWindowTest {
 protected:
  // Byte 1 of the firmware settings block; the test compares it with the effectValues entry for
  // the chosen effect.
  uint8_t EffectByte() const { return Firmware().Memory().settings.at(1); }
  KeyCode KeyOf(int position) const {
    // The key's position is mapped to a device key index d through deviceKey.
    const uint8_t d = keyboard_->KeyMaps().deviceKey[static_cast<size_t>(position)];
    const auto table = Firmware().Memory().keyTable;
    // Each key takes three bytes in keyTable starting at 3*d, so d = 4 reads bytes 12, 13 and 14;
    // at() throws if d runs past the table.
    return {table.at(3u * d), table.at(3u * d + 1), table.at(3u * d + 2)};
  }
};

TEST_F(ProfileSwitch, EachProfileTheKeyboardIsSwitchedToIsWhatItHolds) {
  ASSERT_NO_FATAL_FAILURE(StartKeyboard());
  const auto& values = keyboard_->LightNames().effectValues;
  // The key with code 0x04; its default assignment is checked below as {0x20, 0, 0x04}.
  const int a = PositionOf(0x04);
  // Profile 0: effect 5, A clicks left.
  profiles::LightInfoRecord light = keyboard_->GetLightRecord();
  // The starting effect is kept because profile 1, built from the defaults, is expected to show
  // it.
  const uint8_t firstEffect = light.selectItem;
  light.selectItem = 5;
  keyboard_->SetLightRecord(light);
  ASSERT_TRUE(keyboard_->SaveProfile());
  // The saved profile only reaches the firmware through this download; the key store follows it.
  ASSERT_EQ(keyboard_->SettingsDownload(0), kResultSuccess);
  const devices::KeyAssignmentChange click{static_cast<uint16_t>(a), {0x10, 0x01, 0x00}};
  ASSERT_EQ(keyboard_->StoreKeyAssignments(profiles::KeyLayer::kStandard, {&click, 1}).keys, kResultSuccess);
  // Profile 1: the defaults.
  profiles::ProfileListFile list(*keyboard_->DataFolderPath(), keyboard_->DefaultProfilePath());
  // Add appends the profile from the default profile file, so it becomes index 1.
  ASSERT_EQ(list.Add(), profiles::ProfileResult::kDone);

  EXPECT_TRUE(keyboard_->UseProfile(1).Succeeded());
  EXPECT_EQ(list.Selected(), 1);
  EXPECT_EQ(EffectByte(), static_cast<uint8_t>(values.at(firstEffect)));
  EXPECT_EQ(KeyOf(a), (KeyCode{0x20, 0, 0x04}));
  EXPECT_EQ(keyboard_->GetLightRecord().selectItem, firstEffect);

  EXPECT_TRUE(keyboard_->UseProfile(0).Succeeded());
  EXPECT_EQ(EffectByte(), static_cast<uint8_t>(values.at(5)));
  EXPECT_EQ(KeyOf(a), (KeyCode{0x10, 0x01, 0x00}));

  // No such profile: nothing changes.
  EXPECT_FALSE(keyboard_->UseProfile(7).Succeeded());
  // A failed switch leaves both the list's selection and the firmware on profile 0.
  EXPECT_EQ(list.Selected(), 0);
  EXPECT_EQ(EffectByte(), static_cast<uint8_t>(values.at(5)));
}

}  // namespace
}  // namespace halvorn::app::test
