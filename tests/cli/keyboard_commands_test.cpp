// halvornctl's keyboard settings against the simulated keyboard, by cable and
// through its receiver. Every command is a run of its own: the keyboard
// comes back from its state folder, as it does for separate runs of the
// program, so what "get" shows was read back from the keyboard's memory.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <sstream>

#include "cli/halvornctl.h"
#include "devices/keyboard/quenlo_keyboard_device.h"
#include "sim/peripheral_device.h"
#include "sim/simulation.h"
#include "support/temp_dir.h"
#include "keyboard_run_fixture.h"

namespace halvorn::cli {
namespace {

using profiles::KeyboardSystemStages;
using profiles::LightInfoRecord;

constexpr size_t kBlock = 33;

class KeyboardCommands : public KeyboardRunTest {
 protected:
  std::vector<uint8_t> Block(int profile) const {
    const auto settings = Firmware().Memory().settings;
    return {settings.begin() + profile * kBlock, settings.begin() + (profile + 1) * kBlock};
  }
  // The profile the program would load now, read the way the keyboard's
  // device object reads it.
  std::pair<LightInfoRecord, KeyboardSystemStages> SavedProfile() const {
    devices::CQuenloKeyboardDevice keyboard;
    keyboard.SetFolderName("keyboard");
    EXPECT_TRUE(keyboard.LoadProfile());
    return {keyboard.Profile().GetLightInfo(), keyboard.Profile().GetSystemStages()};
  }
  bool Shows(const std::string& line) const { return out_.str().find(line + "\n") != std::string::npos; }

};

TEST_P(KeyboardCommands, ChangesReachTheKeyboardTheSavedProfileAndGet) {
  ASSERT_EQ(Run({"get"}), 0) << err_.str();
  EXPECT_EQ(out_.str(),
            "onboard-profile: 0\neffect: 1 (Column wave)\nbrightness: 4\nspeed: 2\ndirection: 0\n"
            "multicolour: 1\ncolour: FFFFFF\npolling-rate: 0\nwin-lock: 0\nw-flag: 0\n6-key: 0\ncustom-group: 0\n");

  struct Case {
    std::vector<std::string> command;
    std::vector<std::pair<size_t, uint8_t>> bytes;  // of on-board profile 0's block
    std::vector<std::string> shown;                 // lines of "get"
    std::function<bool(const LightInfoRecord&, const KeyboardSystemStages&)> saved;
  };
  const Case cases[] = {
      {{"effect", "5"}, {{1, 4}}, {"effect: 5 (Column breathing)"},  // the keyboard's code 4
       [](const LightInfoRecord& l, const KeyboardSystemStages&) { return l.selectItem == 5; }},
      {{"speed", "4"}, {{3, 0}}, {"speed: 4"},  // counted the other way on the keyboard
       [](const LightInfoRecord& l, const KeyboardSystemStages&) { return l.speed == 4; }},
      {{"brightness", "1"}, {{2, 1}}, {"brightness: 1"},
       [](const LightInfoRecord& l, const KeyboardSystemStages&) { return l.light == 1; }},
      {{"colour", "12AB34"}, {{5, 0}, {6, 0x12}, {7, 0xAB}, {8, 0x34}}, {"colour: 12AB34", "multicolour: 0"},
       [](const LightInfoRecord& l, const KeyboardSystemStages&) {
         return l.red == 0x12 && l.green == 0xAB && l.blue == 0x34 && l.multiColor == 0;
       }},
      {{"polling-rate", "3"}, {{22, 3}}, {"polling-rate: 3"},
       [](const LightInfoRecord&, const KeyboardSystemStages& s) { return s.pollingRate == 3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[0] + " " + c.command[1]);
    const std::vector<uint8_t> others = Block(1);
    ASSERT_EQ(Run(c.command), 0) << err_.str();
    EXPECT_TRUE(out_.str().empty());
    const std::vector<uint8_t> block = Block(0);
    for (const auto& [at, value] : c.bytes) EXPECT_EQ(block[at], value) << "byte " << at;
    EXPECT_EQ(block[0], 0);  // still on-board profile 0
    EXPECT_EQ(Block(1), others);
    EXPECT_FALSE(Firmware().Counters().transferOpen);
    const auto [light, system] = SavedProfile();
    EXPECT_TRUE(c.saved(light, system));

    ASSERT_EQ(Run({"get"}), 0) << err_.str();
    for (const std::string& line : c.shown) EXPECT_TRUE(Shows(line)) << out_.str();
  }
  // Each change kept the ones before it.
  EXPECT_TRUE(Shows("effect: 5 (Column breathing)")) << out_.str();
  EXPECT_TRUE(Shows("speed: 4")) << out_.str();
}

TEST_P(KeyboardCommands, ProfileSwitchesTheOnboardProfileThatLaterChangesGoTo) {
  ASSERT_EQ(Run({"profile", "2"}), 0) << err_.str();
  const std::vector<uint8_t> profile0 = Block(0);
  EXPECT_EQ(profile0[0], 2);
  ASSERT_EQ(Run({"effect", "7"}), 0) << err_.str();
  EXPECT_EQ(Block(2)[1], 6);  // the keyboard's code of effect 7
  EXPECT_EQ(Block(2)[0], 0);  // block 2 keeps its own byte 0
  EXPECT_EQ(Block(0), profile0);  // profile 0's settings are untouched

  ASSERT_EQ(Run({"get"}), 0) << err_.str();
  EXPECT_TRUE(Shows("onboard-profile: 2")) << out_.str();
  EXPECT_TRUE(Shows("effect: 7 (Reactive glow)")) << out_.str();

  // Back on profile 0, its own effect shows again and goes into the profile.
  ASSERT_EQ(Run({"profile", "0"}), 0) << err_.str();
  EXPECT_EQ(SavedProfile().first.selectItem, 1);
  ASSERT_EQ(Run({"get"}), 0) << err_.str();
  EXPECT_TRUE(Shows("onboard-profile: 0")) << out_.str();
  EXPECT_TRUE(Shows("effect: 1 (Column wave)")) << out_.str();
}

TEST_P(KeyboardCommands, TheMusicStyleIsKeptInTheCurrentProfile) {
  ASSERT_EQ(Run({"music-style", "6"}), 0) << err_.str();
  EXPECT_EQ(err_.str(), "");
  devices::CQuenloKeyboardDevice keyboard;
  keyboard.SetFolderName("keyboard");
  ASSERT_TRUE(keyboard.LoadProfile());
  EXPECT_EQ(keyboard.Profile().GetAudioLightInfo().audioMode, 6);
  EXPECT_EQ(Run({"music-style", "7"}), 2);
  EXPECT_EQ(err_.str(), "halvornctl music-style: N must be a music style of the keyboard from 0 to 6\n");
}

TEST_P(KeyboardCommands, TheMusicEffectIsSetForTheProgramToDraw) {
  // The running program feeds it; the keyboard takes the code that leaves
  // its LEDs to the program.
  ASSERT_EQ(Run({"effect", "29"}), 0) << err_.str();
  ASSERT_EQ(Run({"get", "--json"}), 0) << err_.str();
  EXPECT_EQ(Printed()["effect"].asInt(), 29);
  EXPECT_EQ(Block(0)[1], devices::kHostDrawnEffectCode);
}

TEST_P(KeyboardCommands, BadValuesAreRefusedBeforeTheKeyboardIsTouched) {
  const std::vector<std::string> bad[] = {
      {"polling-rate", "7"}, {"brightness", "5"},
      {"speed", "-1"},       {"speed", "2x"},
      {"effect", "19"},      {"effect", "31"},
      {"effect", "0"},       {"effect", "Static"},
      {"colour", "12AB3"},   {"colour", "12AB3G"},
      {"profile", "4"},      {"effect"},
      {"get", "now"},        {"--device=mouse", "polling-rate", "1"},
      {"effect", "30"},
  };
  ASSERT_EQ(Run({"get"}), 0) << err_.str();
  const std::vector<uint8_t> before = Block(0);
  for (const auto& arguments : bad) {
    SCOPED_TRACE(arguments[0] + (arguments.size() > 1 ? " " + arguments[1] : ""));
    EXPECT_EQ(Run(arguments), 2);
    EXPECT_NE(err_.str().find("halvornctl"), std::string::npos);
    EXPECT_EQ(Firmware().Counters().commands, 0u);
  }
  EXPECT_EQ(Block(0), before);
  EXPECT_EQ(Run({"polling-rate", "7"}), 2);
  EXPECT_EQ(err_.str(), "halvornctl polling-rate: N must be a polling-rate option from 0 to 3\n");
  EXPECT_EQ(Run({"effect", "19"}), 2);
  EXPECT_EQ(err_.str(), "halvornctl effect: N must be a built-in effect: 1-18, 20-29\n");
  // The screen-colour effect needs the screen sampler, which the program
  // does not run for it yet.
  EXPECT_EQ(Run({"effect", "30"}), 2);
  EXPECT_EQ(err_.str(),
            "halvornctl effect: effect 30 (Screen colour) follows the screen's colours, which halvornctl cannot feed "
            "yet\n");
}

// The byte at settings address 0 says which on-board profile is in use; one
// that names none is taken as profile 0, and the next block written puts it
// right.
TEST_P(KeyboardCommands, AnOutOfRangeCurrentProfileIsTakenAsProfileZeroAndRepaired) {
  struct Case {
    const char* badByte;
    std::vector<std::string> command;
    uint8_t byteAfter;  // the byte at settings address 0 afterwards
    std::string shown;  // a line of "get" afterwards
  };
  const Case cases[] = {
      {"04", {"profile", "0"}, 0, "onboard-profile: 0"},
      {"50", {"profile", "2"}, 2, "onboard-profile: 2"},
      {"ff", {"brightness", "1"}, 0, "brightness: 1"},
      {"50", {"get"}, 0x50, "onboard-profile: 0"},  // reading writes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[0] + " on byte " + c.badByte);
    ASSERT_EQ(Run({"write-memory", "0", c.badByte}), 0) << err_.str();
    ASSERT_EQ(Run(c.command), 0) << err_.str();
    EXPECT_EQ(Block(0)[0], c.byteAfter);
    EXPECT_FALSE(Firmware().Counters().transferOpen);
    ASSERT_EQ(Run({"get"}), 0) << err_.str();
    EXPECT_TRUE(Shows(c.shown)) << out_.str();
    ASSERT_EQ(Run({"profile", "0"}), 0) << err_.str();
  }
  // Profile 0's own settings were read, not a block past the end.
  EXPECT_EQ(Block(0)[2], 1);
}

TEST_P(KeyboardCommands, AFailingKeyboardNamesTheResultAndKeepsItsSettings) {
  // How many reports a change takes, so that the first chunk of its block
  // write can be made to fail: the write is followed only by the end of
  // the transfer, and the block takes two chunks through the receiver.
  ASSERT_EQ(Run({"effect", "6"}), 0) << err_.str();
  ASSERT_EQ(Run({"effect", "6"}), 0) << err_.str();
  const int chunks = std::string(GetParam()) == "keyboard-receiver" ? 2 : 1;
  const int firstChunk = static_cast<int>(Firmware().Counters().commands) - chunks;
  const std::vector<uint8_t> before = Block(0);

  struct Case {
    std::vector<std::string> command;
    int failReport;
    uint8_t status;
    int result;
  };
  const Case cases[] = {
      {{"effect", "7"}, firstChunk, kStatusFailed, kResultStatusFailed},
      {{"get"}, 1, kStatusRejected, kResultStatusRejected},
      {{"profile", "1"}, 1, kStatusFailed, kResultStatusFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[0]);
    EXPECT_EQ(RunFailingReport(c.command, c.failReport, c.status), 1);
    EXPECT_EQ(err_.str(), "halvornctl " + c.command[0] + ": failed with result " + std::to_string(c.result) + " (" +
                              CommandResultName(c.result) + ")\n");
    EXPECT_TRUE(out_.str().empty());
    EXPECT_EQ(Block(0), before);
    EXPECT_FALSE(Firmware().Counters().transferOpen);
  }
}

INSTANTIATE_TEST_SUITE_P(Transport, KeyboardCommands, ::testing::Values("keyboard", "keyboard-receiver"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "keyboard" ? "Cable" : "Receiver";
                         });

}  // namespace
}  // namespace halvorn::cli
