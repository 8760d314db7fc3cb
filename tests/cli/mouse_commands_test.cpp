// halvornctl's mouse commands against the simulated mouse, by cable and
// through its receiver. Every command is a run of its own: the mouse comes
// back from its state folder, as it does for separate runs of the program,
// so what a later run shows was read back from the mouse.
#include <gtest/gtest.h>
#include <json/json.h>

#include <fstream>
#include <string>
#include <vector>

#include "devices/mouse/quenlo_mouse_device.h"
#include "keyboard_run_fixture.h"
#include "profiles/json_file.h"

namespace halvorn::cli {
namespace {

namespace block = devices::mouse_block;

// The fixture's device 1 is the mouse here: the only one simulated.
class MouseCommands : public KeyboardRunTest {
 protected:
  std::vector<uint8_t> Block(int profile = 0) const {
    const std::vector<uint8_t> settings = Firmware().Memory().settings;
    const auto start = settings.begin() + profile * devices::kMouseSettingsStride;
    return {start, start + devices::kMouseSettingsLength};
  }
  // The command's run, which must work and print nothing.
  void Change(const std::vector<std::string>& arguments) {
    SCOPED_TRACE(arguments[0]);
    ASSERT_EQ(Run(arguments), 0) << err_.str();
    EXPECT_EQ(err_.str(), "");
    EXPECT_FALSE(Firmware().Counters().transferOpen);
  }
  Json::Value JsonOf(const std::vector<std::string>& arguments) {
    EXPECT_EQ(Run(arguments), 0) << err_.str();
    return Printed();
  }
  // The file of the current profile, found as the program finds it.
  std::filesystem::path ProfileFile() const {
    devices::CQuenloMouseDevice mouse;
    mouse.SetFolderName("mouse");
    EXPECT_TRUE(mouse.LoadProfile());
    return mouse.Profile().GetProfilePath();
  }
};

TEST_P(MouseCommands, TheMusicStyleIsKeptInTheMousesProfile) {
  ASSERT_EQ(Run({"music-style", "5", "--device=mouse"}), 0) << err_.str();
  devices::CQuenloMouseDevice mouse;
  mouse.SetFolderName("mouse");
  ASSERT_TRUE(mouse.LoadProfile());
  EXPECT_EQ(mouse.MusicLightRecord()->audioMode, 5);
  EXPECT_EQ(Run({"music-style", "6", "--device=mouse"}), 2);
  EXPECT_EQ(err_.str(), "halvornctl music-style: N must be a music style of the mouse from 0 to 5\n");
  // A profile that cannot be saved is a failure, not a success.
  MakeProfileUnsavable(ProfileFile());
  EXPECT_EQ(Run({"music-style", "1", "--device=mouse"}), 1);
  EXPECT_EQ(err_.str(), "halvornctl music-style: the mouse's current profile could not be saved\n");
}

TEST_P(MouseCommands, EverySettingReachesTheMouseAndIsReadBackAfterARestart) {
  // Five stages: below the lowest DPI, between two steps (down to the lower),
  // on a step, between steps of the 200-DPI segment, the highest.
  const std::pair<std::vector<std::string>, std::string> stages[] = {
      {{"dpi-stage", "1", "100"}, "stage 1: 200 DPI (index 0)\n"},
      {{"dpi-stage", "2", "1234"}, "stage 2: 1200 DPI (index 10)\n"},
      {{"dpi-stage", "3", "5000"}, "stage 3: 5000 DPI (index 48)\n"},
      {{"dpi-stage", "4", "5399"}, "stage 4: 5200 DPI (index 49)\n"},
      {{"dpi-stage", "5", "10000"}, "stage 5: 10000 DPI (index 73)\n"},
  };
  for (const auto& [command, printed] : stages) {
    ASSERT_EQ(Run(command), 0) << err_.str();
    EXPECT_EQ(out_.str(), printed);
  }
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"dpi-active", "4"},
                                             {"dpi-enable", "2", "off"},  // stage 2 was the active one until now
                                             {"report-rate", "250"},
                                             {"button-set", "left", "key:a"},
                                             {"button-set", "4", "mouse:back"},
                                             {"effect", "3"},
                                             {"brightness", "1"},
                                             {"speed", "3"},
                                             {"colour", "12ab34"}}) {
    Change(command);
  }

  // On-board profile 0's block as the mouse keeps it.
  const std::vector<uint8_t> written = Block();
  EXPECT_EQ(written[block::kMode], 3);
  EXPECT_EQ(written[block::kBrightness], 1);
  EXPECT_EQ(written[block::kSpeed], 1);  // counted the other way on the mouse
  EXPECT_EQ(std::vector<uint8_t>(written.begin() + block::kMultiColour, written.begin() + block::kBlue + 1),
            (std::vector<uint8_t>{0, 0x12, 0xAB, 0x34}));
  EXPECT_EQ(written[block::kReportRate], 1);
  EXPECT_EQ(written[block::kActiveStage], 3);
  const uint8_t enabled[] = {1, 0, 1, 1, 1};
  const uint8_t indices[] = {0, 10, 48, 49, 73};
  for (size_t i = 0; i < 5; ++i) {
    const size_t at = block::kFirstStage + block::kStageSize * i;
    EXPECT_EQ(written[at], enabled[i]) << "stage " << i + 1;
    EXPECT_EQ(written[at + 2], indices[i]) << "stage " << i + 1;
  }

  // A later run reads the same back, the raw block included.
  const Json::Value memory = JsonOf({"read-memory", "0", "71", "--json"});
  ASSERT_EQ(memory["bytes"].size(), written.size());
  for (Json::ArrayIndex i = 0; i < memory["bytes"].size(); ++i) EXPECT_EQ(memory["bytes"][i], written[i]) << i;

  const Json::Value settings = JsonOf({"get", "--json"});
  EXPECT_EQ(settings["effect"], 3);
  EXPECT_EQ(settings["effect_name"], "Static");
  EXPECT_EQ(settings["brightness"], 1);
  EXPECT_EQ(settings["speed"], 3);
  EXPECT_EQ(settings["colour"], "12AB34");
  EXPECT_EQ(settings["multicolour"], 0);
  EXPECT_EQ(settings["report_rate"], 250);
  EXPECT_EQ(settings["active_stage"], 4);
  const Json::Value listed = JsonOf({"dpi", "--json"});
  EXPECT_EQ(settings["stages"], listed);
  const unsigned dpis[] = {200, 1200, 5000, 5200, 10000};
  ASSERT_EQ(listed.size(), 5u);
  for (Json::ArrayIndex i = 0; i < 5; ++i) {
    EXPECT_EQ(listed[i]["stage"].asUInt(), i + 1);
    EXPECT_EQ(listed[i]["enabled"], enabled[i] != 0);
    EXPECT_EQ(listed[i]["active"], i == 3);
    EXPECT_EQ(listed[i]["index"], indices[i]);
    EXPECT_EQ(listed[i]["dpi"].asUInt(), dpis[i]);
  }
  ASSERT_EQ(Run({"dpi"}), 0);
  EXPECT_NE(out_.str().find("* 4  on     5200 DPI  index  49  "), std::string::npos) << out_.str();

  // The buttons: what the mouse's button table holds, in the words
  // button-set takes.
  const Json::Value buttons = JsonOf({"buttons", "--json"});
  const std::vector<uint8_t> table = Firmware().Memory().keyTable;
  ASSERT_GE(buttons.size(), 5u);
  for (const Json::Value& button : buttons) {
    const unsigned position = button["position"].asUInt();
    SCOPED_TRACE(position);
    ASSERT_LT(3 * position + 2, table.size());
    EXPECT_EQ(button["type"], table[3 * position]);
    EXPECT_EQ(button["code1"], table[3 * position + 1]);
    EXPECT_EQ(button["code2"], table[3 * position + 2]);
  }
  EXPECT_EQ(buttons[0]["button"], "left");
  EXPECT_EQ(buttons[0]["function"], "key:a");
  EXPECT_EQ(buttons[0]["default"], false);
  EXPECT_EQ(buttons[4]["button"], "forward");
  EXPECT_EQ(buttons[4]["function"], "mouse:back");
  EXPECT_EQ(buttons[1]["function"], "mouse:right");
  EXPECT_EQ(buttons[1]["default"], true);
}

TEST_P(MouseCommands, BadCommandLinesAreRefusedBeforeTheMouseIsTouched) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;  // what err starts with
  };
  const Case cases[] = {
      {{"dpi-stage", "0", "800"}, "halvornctl dpi-stage: N must be a stage from 1 to 5"},
      {{"dpi-stage", "6", "800"}, "halvornctl dpi-stage: N must be a stage from 1 to 5"},
      {{"dpi-stage", "1", "-800"}, "halvornctl dpi-stage: VALUE must be a DPI"},
      {{"dpi-stage", "1", "8e2"}, "halvornctl dpi-stage: VALUE must be a DPI"},
      {{"dpi-stage", "1", "99999999999999999999"}, "halvornctl dpi-stage: VALUE must be a DPI"},
      {{"dpi-active", "01x"}, "halvornctl dpi-active: N must be a stage"},
      {{"dpi-enable", "1", "yes"}, "halvornctl dpi-enable: the second argument must be on or off"},
      {{"report-rate", "300"}, "halvornctl report-rate: HZ must be one of 125, 250, 500, 1000, 2000"},
      {{"report-rate", "4294967296000"}, "halvornctl report-rate: HZ must be one of"},
      {{"effect", "11"}, "halvornctl effect: effect 11 (Music) follows the music"},
      {{"effect", "12"}, "halvornctl effect: N must be a built-in effect: 0-10"},
      {{"brightness", "5"}, "halvornctl brightness: N must be a number from 0 to 4"},
      {{"speed", "-1"}, "halvornctl speed: N must be a number from 0 to 4"},
      {{"colour", "12ab3"}, "halvornctl colour: RRGGBB must be six hexadecimal digits"},
      {{"button-set", "wheel", "key:a"}, "halvornctl button-set: no button is named \"wheel\""},
      {{"button-set", "40", "key:a"}, "halvornctl button-set: key position 40 is no button of the mouse"},
      {{"button-set", "256", "key:a"}, "halvornctl button-set: N must be a key position or a button name"},
      {{"button-set", "left", "key:nosuchkey"}, "halvornctl button-set: "},
      {{"button-set", "left", "macro:missing"}, "halvornctl button-set: "},
      {{"dpi", "--device=keyboard"}, "halvornctl dpi: only for the mouse (--device=mouse)"},
      {{"keymap", "get", "--device=mouse"}, "halvornctl keymap: only for the keyboard (--device=keyboard)"},
      {{"get", "--device=pad"}, "halvornctl get: only for the keyboard or mouse (--device=keyboard, --device=mouse)"},
      {{"dpi-stage", "1", "800", "--json"}, "halvornctl dpi-stage: prints no data, so --json does not apply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    EXPECT_EQ(Run(c.arguments), 2);
    EXPECT_EQ(err_.str().rfind(c.error, 0), 0u) << err_.str();
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(Firmware().Counters().commands, 0u);
  }
}

// What the mouse must be read for first: its range of DPI and its stages.
// It is read, and nothing is written.
TEST_P(MouseCommands, ValuesTheMouseCannotTakeAreRefusedWithoutAWrite) {
  Change({"dpi-active", "1"});
  for (const char* stage : {"2", "3", "4", "5"}) Change({"dpi-enable", stage, "off"});
  const std::vector<uint8_t> before = Block();
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"dpi-stage", "1", "10001"},
       "halvornctl dpi-stage: VALUE 10001 is past the mouse's highest DPI: it takes 200 to 10000\n"},
      {{"dpi-active", "2"}, "halvornctl dpi-active: stage 2 is switched off, and the mouse cannot use it"},
      {{"dpi-enable", "1", "off"}, "halvornctl dpi-enable: stage 1 is the active stage"},
  };
  for (const auto& [command, error] : cases) {
    SCOPED_TRACE(command[0]);
    EXPECT_EQ(Run(command), 2);
    EXPECT_EQ(err_.str().rfind(error, 0), 0u) << err_.str();
    EXPECT_EQ(Block(), before);
  }
  // The last stage on is kept on even when another is made active first
  // and switched off after.
  Change({"dpi-enable", "2", "on"});
  Change({"dpi-active", "2"});
  Change({"dpi-enable", "1", "off"});
  EXPECT_EQ(Run({"dpi-enable", "2", "off"}), 2);
  EXPECT_EQ(err_.str().rfind("halvornctl dpi-enable: stage 2 is the active stage", 0), 0u) << err_.str();
}

// A mouse that fails any one report of a command: exit 1 and the result
// named, whichever report it is. Each run starts from a new mouse and data
// folder, so that every one has the same reports to send.
TEST_P(MouseCommands, AMouseThatFailsMidwayExitsOne) {
  auto fresh = [this] {
    for (const std::filesystem::path& folder : {home_.Path(), state_.Path()}) {
      for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry);
    }
  };
  const std::vector<std::string> commands[] = {
      {"dpi-stage", "3", "1800"},
      {"dpi-enable", "5", "off"},
      {"report-rate", "500"},
      {"colour", "010203"},
      {"button-set", "right", "key:b"},
      {"get"},
      {"dpi"},
      {"buttons"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    fresh();
    ASSERT_EQ(Run(command), 0) << err_.str();
    const uint32_t reports = Firmware().Counters().commands;
    ASSERT_GT(reports, 0u);
    for (int report = 1; report <= static_cast<int>(reports); ++report) {
      SCOPED_TRACE(report);
      fresh();
      EXPECT_EQ(RunFailingReport(command, report), 1);
      EXPECT_EQ(err_.str().rfind("halvornctl " + command[0] + ": failed with result", 0), 0u) << err_.str();
    }
  }
}

TEST_P(MouseCommands, AProfileThatCannotBeSavedExitsOneAfterTheMouseTookIt) {
  Change({"dpi"});
  const std::filesystem::path file = ProfileFile();
  MakeProfileUnsavable(file);

  const std::string unsaved = "the mouse took it, but the profile could not be saved to " + file.string() + "\n";
  ASSERT_EQ(Run({"dpi-stage", "1", "3000"}), 1);
  EXPECT_EQ(err_.str(), "halvornctl dpi-stage: " + unsaved);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(Block()[block::kFirstStage + 2], 28);
  ASSERT_EQ(Run({"brightness", "2"}), 1);
  EXPECT_EQ(err_.str(), "halvornctl brightness: " + unsaved);
  EXPECT_EQ(Block()[block::kBrightness], 2);
}

INSTANTIATE_TEST_SUITE_P(Transport, MouseCommands, ::testing::Values("mouse", "mouse-receiver"));

class MouseOutOfReach : public KeyboardRunTest {};

TEST_P(MouseOutOfReach, EveryCommandExitsOne) {
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"get"}, {"dpi-stage", "1", "800"}, {"button-set", "left", "key:a"}, {"colour", "010203"}}) {
    SCOPED_TRACE(command[0]);
    EXPECT_EQ(Run(command), 1);
    EXPECT_EQ(err_.str().rfind("halvornctl " + command[0] + ": failed with result", 0), 0u) << err_.str();
    EXPECT_EQ(out_.str(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Receiver, MouseOutOfReach, ::testing::Values("mouse-receiver:out-of-reach"));

// With a keyboard and a mouse attached, in either order: the commands both
// have go to the keyboard unless --device says the mouse.
class KeyboardAndMouse : public KeyboardRunTest {
 protected:
  sim::Firmware& Of(std::string_view kind) const {
    const bool keyboardFirst = std::string_view(GetParam()).starts_with("keyboard");
    return sim::FindPeripheral(*bus_, (kind == "keyboard") == keyboardFirst ? 1 : 2)->Device();
  }
};

TEST_P(KeyboardAndMouse, TheSharedCommandsGoToTheKeyboardUnlessTheMouseIsNamed) {
  ASSERT_EQ(Run({"colour", "010203"}), 0) << err_.str();
  EXPECT_EQ(Of("keyboard").Memory().settings[6], 0x01);
  EXPECT_EQ(Of("mouse").Memory().settings[block::kRed], 0xFF);
  EXPECT_EQ(Of("mouse").Counters().commands, 0u);

  ASSERT_EQ(Run({"--device=mouse", "colour", "040506"}), 0) << err_.str();
  EXPECT_EQ(Of("mouse").Memory().settings[block::kRed], 0x04);
  EXPECT_EQ(Of("keyboard").Counters().commands, 0u);
  ASSERT_EQ(Run({"get", "--device=mouse", "--json"}), 0) << err_.str();
  EXPECT_EQ(Printed()["colour"], "040506");
  ASSERT_EQ(Run({"get", "--json"}), 0) << err_.str();
  EXPECT_EQ(Printed()["colour"], "010203");
  EXPECT_TRUE(Printed().isMember("polling_rate"));
}

INSTANTIATE_TEST_SUITE_P(Order, KeyboardAndMouse, ::testing::Values("keyboard,mouse", "mouse,keyboard"));

}  // namespace
}  // namespace halvorn::cli
