// What other programs tell the running program: which messages are taken,
// the product description they can ask for, and the game events' lighting.
#include "app/incoming_messages.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "app/device_models.h"
#include "app/keyboard_window_fixture.h"
#include "app/program_messages.h"
#include "platform/instance_channel.h"
#include "platform/user_folders.h"
#include "profiles/product.h"
#include "support/temp_dir.h"

namespace halvorn::app::test {
namespace {

// Each case is a message and whether IsAcceptedIncoming takes it. The title message is taken only
// when posted with 0 and 1. The lighting-control message needs wParam 1 and lParam 0 or 1. Game
// events need an effect from 0 to 255, so 256 and -1 are refused.
TEST(IncomingMessages, OnlyTheProgramsMessagesWithParametersInRangeAreTaken) {
  struct Case {
    InstanceMessageType type;
    std::string name;
    uint64_t wParam;
    int64_t lParam;
    bool taken;
  };
  const std::string title = profiles::kProductTitle;
  const std::string control = kGuidMessageNames[kLightingControlGuid];
  const Case cases[] = {
      {InstanceMessageType::kPostRegistered, title, 0, 1, true},
      {InstanceMessageType::kPostRegistered, title, 0, 2, false},
      {InstanceMessageType::kPostRegistered, title, 1, 0, false},
      {InstanceMessageType::kCopyData, title, 0, 1, false},
      {InstanceMessageType::kPostRegistered, control, 1, 0, true},
      {InstanceMessageType::kPostRegistered, control, 1, 1, true},
      {InstanceMessageType::kPostRegistered, control, 0, 1, false},
      {InstanceMessageType::kPostRegistered, control, 1, 2, false},
      {InstanceMessageType::kPostRegistered, control, 1, -1, false},
      {InstanceMessageType::kPostRegistered, kGuidMessageNames[kDescriptionGuid], 7, 9, true},
      {InstanceMessageType::kPostRegistered, kGuidMessageNames[kSettingsGuid], 0, 0, true},
      // Ours to send, or nobody's.
      {InstanceMessageType::kPostRegistered, kGuidMessageNames[kLightingNoticeGuid], 1, 1, false},
      {InstanceMessageType::kPostRegistered, kGuidMessageNames[4], 0, 0, false},
      {InstanceMessageType::kPostRegistered, "WM_HOOK_KEY_KBMACRO_MSG", 256, 0, false},
      {InstanceMessageType::kPostRegistered, "UWM_MOUSEMOVE_USER_MSG", 0, 0, false},
      {InstanceMessageType::kPostRegistered, "something else", 0, 0, false},
      // Game events: any event, an effect that is a byte.
      {InstanceMessageType::kPostRegistered, "Game_Start", 0, 5, true},
      {InstanceMessageType::kPostRegistered, "Game_Death", 3, 0, true},
      {InstanceMessageType::kPostRegistered, "Game_Kill", 0, 256, false},
      {InstanceMessageType::kPostRegistered, "Game_End", 1, -1, false},
      {InstanceMessageType::kPostRegistered, "Game_End", UINT64_MAX, INT64_MAX, false},
  };
  // The trace names the case in any failure it causes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.wParam) + " " + std::to_string(c.lParam));
    EXPECT_EQ(IsAcceptedIncoming({c.type, c.name, c.wParam, c.lParam, {}}), c.taken);
  }
}

class GameAndPartnerMessages : public KeyboardWindowTest {
 protected:
  // Posts through the main queue and then runs 30 ms so the handler has acted before the next
  // check.
  void Post(MessageId message, WParam wParam, LParam lParam) {
    MessageQueue::Main().Post(window_->GetHWND(), message, wParam, lParam);
    RunFor(30ms);
  }
  // The timer that ends a game's lighting, fired now.
  void GameTimerFires() { Post(kWmTimer, kGameLightTimer, 0); }
  // Byte 1 of the simulated firmware's settings holds the value of the effect in use.
  uint8_t EffectByte() const { return Firmware().Memory().settings.at(1); }
  // Maps an effect index to the byte the keyboard stores for it.
  uint8_t ValueOf(int effect) const {
    return static_cast<uint8_t>(keyboard_->LightNames().effectValues.at(static_cast<size_t>(effect)));
  }
};

// A game's start and kill effects show on the keyboard. The timer then restores the user's own
// effect, saved in oldLedMode, and a suspended window ignores game messages.
TEST_F(GameAndPartnerMessages, AGameShowsItsEffectsThenTheDeviceGetsBackTheEffectItHad) {
  ASSERT_NO_FATAL_FAILURE(StartKeyboard());
  const ProgramMessages& ids = Messages();
  // The user's effect is one past 20, which a game must give back as it was.
  int mine = -1, game = -1, kill = -1;
  // The first supported effect from 21 upward becomes the user's; the loop stops at the first one
  // found.
  for (int effect = 21; effect < 64 && mine < 0; ++effect) mine = keyboard_->HasEffect(effect) ? effect : -1;
  // Among effects 1 to 20, the first supported one goes to game and the second to kill. If fewer
  // than two exist, kill stays -1 and the assertion fails.
  for (int effect = 1; effect < 21 && kill < 0; ++effect) {
    if (!keyboard_->HasEffect(effect)) continue;
    (game < 0 ? game : kill) = effect;
  }
  ASSERT_GE(mine, 0);
  ASSERT_GE(kill, 0);
  profiles::LightInfoRecord light = keyboard_->GetLightRecord();
  light.selectItem = static_cast<uint8_t>(mine);
  keyboard_->SetLightRecord(light);
  // Downloads the settings so the effect byte starts out as the user's.
  ASSERT_EQ(keyboard_->SettingsDownload(0), kResultSuccess);

  Post(ids.game[0], 0, game);  // start
  EXPECT_EQ(keyboard_->GetLightRecord().selectItem, game);
  EXPECT_EQ(keyboard_->GetLightRecord().oldLedMode, mine);
  EXPECT_EQ(EffectByte(), ValueOf(game));
  Post(ids.game[2], 2, kill);  // a kill
  EXPECT_EQ(EffectByte(), ValueOf(kill));
  Post(ids.game[3], 3, mine);  // no such event: nothing changes
  EXPECT_EQ(EffectByte(), ValueOf(kill));
  Post(ids.game[2], 2, 200);  // no such effect: nothing changes
  EXPECT_EQ(EffectByte(), ValueOf(kill));
  GameTimerFires();
  EXPECT_EQ(keyboard_->GetLightRecord().selectItem, mine);
  EXPECT_EQ(EffectByte(), ValueOf(mine));
  // Asleep, games are not heard.
  window_->SendMessage(kWmPowerBroadcast, kPowerSuspend, 0);
  Post(ids.game[0], 0, game);
  EXPECT_EQ(keyboard_->GetLightRecord().selectItem, mine);
  // Resumes so the window is left awake.
  window_->SendMessage(kWmPowerBroadcast, kPowerResume, 0);
}

// The description is sent only to a listener in the program's private runtime folder.
// XDG_RUNTIME_DIR places that folder inside a temporary directory.
TEST_F(GameAndPartnerMessages, TheProductDescriptionGoesToTheProgramListeningForIt) {
  halvorn::test::TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(StartKeyboard());
  const auto folder = PrivateRuntimeFolder(profiles::kProductTitle);
  ASSERT_TRUE(folder.has_value());
  // Nobody listening: nothing happens.
  Post(Messages().guid[kDescriptionGuid], 0, 0);

  std::mutex mutex;
  std::vector<InstanceMessage> heard;
  InstanceServer partner;
  // The handler may run off the test thread, so heard is guarded by the mutex.
  ASSERT_TRUE(partner.Start(*folder, kDescriptionListener, [&](InstanceMessage message) {
    std::lock_guard lock(mutex);
    heard.push_back(std::move(message));
  }));
  Post(Messages().guid[kDescriptionGuid], 0, 0);
  ASSERT_TRUE(RunUntil([&] {
    std::lock_guard lock(mutex);
    return !heard.empty();
  }));
  partner.Stop();
  unsetenv("XDG_RUNTIME_DIR");
  const InstanceMessage& answer = heard.front();
  EXPECT_EQ(answer.type, InstanceMessageType::kCopyData);
  EXPECT_EQ(answer.wParam, kDescriptionTag);
  // The answer is 1024 bytes, identical to ProductDescription().
  ASSERT_EQ(answer.payload.size(), 1024u);
  EXPECT_EQ(answer.payload, ProductDescription());
  // Reads the i-th little-endian 32-bit word from bytes 4i to 4i+3, lowest first; for example,
  // bytes 02 00 00 00 give 2.
  auto word = [&](size_t i) {
    return answer.payload[4 * i] | answer.payload[4 * i + 1] << 8 | answer.payload[4 * i + 2] << 16 |
           answer.payload[4 * i + 3] << 24;
  };
  EXPECT_EQ(std::vector<int>({word(0), word(1), word(2), word(3)}), std::vector<int>({2, 3, 0, 2}));
  EXPECT_EQ(word(4), 4);
  // From word 5 on, each model takes three words: vendor, product and type.
  EXPECT_EQ(word(5), kDeviceModelTable[0].vendorId);
  EXPECT_EQ(word(6), kDeviceModelTable[0].productId);
  EXPECT_EQ(word(7), kDeviceModelTable[0].type);
  // With four models, word 5 + 3·4 = 17 is the first word after the last model and must be 0.
  EXPECT_EQ(word(5 + 3 * 4), 0);
}

}  // namespace
}  // namespace halvorn::app::test
