// halvornctl --json against the simulated keyboard: every command that
// prints data prints the keys its row of the command table documents, with
// the values the keyboard holds, parsed back as a script would.
#include <json/json.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

#include "cli/command_table.h"
#include "cli/halvornctl.h"
#include "devices/keyboard/quenlo_keyboard_device.h"
#include "profiles/macro_store.h"
#include "sim/peripheral_device.h"
#include "sim/simulation.h"
#include "support/temp_dir.h"

namespace halvorn::cli {
namespace {

// The peripheral id Firmware() uses to look up the keyboard on each run's bus.
constexpr sim::DeviceId kKeyboardId = 1;

// Converts a JSON array to bytes. Any element that is not an unsigned integer up to 0xFF fails the
// test.
std::vector<uint8_t> Bytes(const Json::Value& array) {
  std::vector<uint8_t> bytes;
  for (const Json::Value& byte : array) {
    EXPECT_TRUE(byte.isUInt() && byte.asUInt() <= 0xFF) << byte;
    bytes.push_back(static_cast<uint8_t>(byte.asUInt()));
  }
  return bytes;
}

// Copies count bytes starting at index from. Nothing here checks bounds, so the caller must keep
// from + count within bytes.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
  return {bytes.begin() + from, bytes.begin() + from + count};
}

class JsonOutput : public ::testing::Test {
 protected:
  // Points XDG_DATA_HOME at a temporary directory for the whole test, so data folders resolve
  // inside it.
  void SetUp() override { setenv("XDG_DATA_HOME", home_.Path().c_str(), 1); }
  // Detaches the backend before releasing the bus, and removes the variable, so nothing carries
  // into the next test.
  void TearDown() override {
    hid::SetActiveHidBackend(nullptr);
    bus_.reset();
    unsetenv("XDG_DATA_HOME");
  }

  // One run of halvornctl on the keyboard plugged in afresh (with faults
  // after a ':'), its memory kept between runs.
  int Run(const std::vector<std::string>& arguments, const std::string& devices = "keyboard") {
    // Each run unplugs the previous simulation first. state_ is passed so device memory survives
    // into the next run; that is how a later get sees a setting made by an earlier command.
    hid::SetActiveHidBackend(nullptr);
    bus_.reset();
    std::string error;
    bus_ = sim::InstallSimulation(devices, &error, state_.Path());
    EXPECT_NE(bus_, nullptr) << error;
    // When status_ is set, it edits the fresh firmware before the command runs, and it applies to
    // every later run in the same test.
    if (status_) status_(Firmware());
    out_.str("");
    err_.str("");
    return RunHalvornctl(arguments, out_, err_);
  }
  // The JSON of the last run, which must be all of its output.
  Json::Value Printed() const {
    Json::Value value;
    std::string errors;
    std::istringstream stream(out_.str());
    // Parses the whole of stdout. On failure, the test shows both the parse errors and the raw
    // output.
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), stream, &value, &errors)) << errors << out_.str();
    return value;
  }
  // Only valid after Run. The lookup result is dereferenced without a check, so the keyboard must
  // be on the bus.
  sim::Firmware& Firmware() const { return sim::FindPeripheral(*bus_, kKeyboardId)->Device(); }

  test::TempDir home_, state_;
  std::shared_ptr<sim::SimulatedHidBus> bus_;
  std::function<void(sim::Firmware&)> status_;
  std::ostringstream out_, err_;
};

// The arguments a command needs to print something.
const std::map<std::string_view, std::vector<std::string>> kSampleArguments = {
    {"read-memory", {"0x10", "40"}},
    {"keymap", {"get"}},
    {"macro-show", {"sample"}},
    // A small file every process has: one packet.
    {"spectrum", {"--file=/proc/self/cmdline"}},
};

TEST_F(JsonOutput, EveryDataCommandPrintsTheKeysItsRowDocuments) {
  // The macro the macro commands print.
  devices::CQuenloKeyboardDevice keyboard;
  keyboard.SetFolderName("keyboard");
  // The macro is saved in the keyboard's data folder under the temporary XDG_DATA_HOME, which is
  // where the macro-show sample run must find it.
  profiles::MacroStore macros(keyboard.DataFolderPath().value(), {});
  const std::optional<size_t> sample = macros.AddMacro();
  ASSERT_TRUE(sample && macros.RenameMacro(*sample, "sample"));
  std::vector<profiles::MacroRow> rows{{R"({"Type":10,"Action":"down","Button":4})", "20"}};
  ASSERT_TRUE(macros.SaveMacro(*sample, rows));

  size_t dataCommands = 0;
  // Only rows that document JSON keys count as data commands. Each one runs once per kind it
  // serves, or once without --device when it serves none.
  for (const CommandSpec& command : Commands()) {
    if (command.jsonKeys.empty()) continue;
    ++dataCommands;
    // A command of several kinds documents the keys of each.
    std::vector<std::string_view> kinds = ServedKinds(command);
    if (kinds.empty()) kinds.push_back("");
    for (std::string_view kind : kinds) {
      SCOPED_TRACE(std::string(command.name) + " " + std::string(kind));
      std::vector<std::string> arguments{std::string(command.name), "--json"};
      // This sample is the map entry and shadows the macro index above. Its arguments go right
      // after the command name, before --json.
      if (auto sample = kSampleArguments.find(command.name); sample != kSampleArguments.end()) {
        arguments.insert(arguments.begin() + 1, sample->second.begin(), sample->second.end());
      }
      if (!kind.empty()) arguments.push_back("--device=" + std::string(kind));
      // A keyboard and a mouse are both plugged in, so every served kind finds its device.
      ASSERT_EQ(Run(arguments, "keyboard,mouse"), 0) << err_.str();
      EXPECT_EQ(err_.str(), "");
      const Json::Value printed = Printed();
      ASSERT_EQ(printed.isArray(), command.jsonArray);
      std::vector<std::string> documented;
      for (std::string_view key : JsonKeysFor(command, kind)) documented.emplace_back(key);
      std::sort(documented.begin(), documented.end());
      Json::Value objects = printed;
      // A single object is wrapped in a one-element array so one loop checks both shapes. After
      // sorting, each object's keys must equal the documented keys exactly, with none missing or
      // extra.
      if (!command.jsonArray) (objects = Json::Value(Json::arrayValue)).append(printed);
      ASSERT_FALSE(objects.empty());
      for (const Json::Value& object : objects) {
        ASSERT_TRUE(object.isObject());
        std::vector<std::string> keys = object.getMemberNames();
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, documented);
      }
      // One object a line, or one element a line in brackets.
      const std::string text = out_.str();
      const size_t lines = std::count(text.begin(), text.end(), '\n');
      // For example, an array of 3 elements takes 5 lines, with each bracket on its own line,
      // while an object takes one line.
      EXPECT_EQ(lines, command.jsonArray ? printed.size() + 2 : 1);
    }
  }
  // Keeps the loop from passing because too few rows document keys.
  EXPECT_GE(dataCommands, 6u);
}

TEST_F(JsonOutput, ValuesAreTheKeyboards) {
  // Status bytes 0, 1 and 5 hold battery, charging state and phone type, as the checks below read
  // them.
  status_ = [](sim::Firmware& firmware) {
    for (const auto& [index, value] : {std::pair{0, 57}, {1, 2}, {5, 3}}) {
      firmware.SetStatusByte(index, static_cast<uint8_t>(value));
    }
  };
  // Through the receiver: the wireless flag is the device's own.
  ASSERT_EQ(Run({"status", "--json"}, "keyboard-receiver"), 0) << err_.str();
  Json::Value printed = Printed();
  EXPECT_EQ(printed["battery"], 57);
  EXPECT_EQ(printed["charging_state"], 2);
  EXPECT_EQ(printed["wireless"], 1);
  EXPECT_EQ(printed["phone_type"], 3);

  ASSERT_EQ(Run({"--json", "info"}), 0) << err_.str();
  printed = Printed();
  const std::vector<uint8_t> information = Firmware().Memory().information;
  EXPECT_EQ(Bytes(printed["bytes"]), Slice(information, 0, 34));
  ASSERT_GT(information[5], 0);
  EXPECT_EQ(printed["key_positions"], information[5]);
  // Macro memory is byte 6 in units of 128, so a 6 there prints 768.
  EXPECT_EQ(printed["macro_memory"], information[6] * 128);
  EXPECT_EQ(printed["link_state"], information[7]);

  ASSERT_EQ(Run({"read-memory", "0x10", "40", "--json"}), 0) << err_.str();
  printed = Printed();
  EXPECT_EQ(printed["address"], 16);
  // The address prints in decimal, 0x10 as 16, and the bytes are settings 16 through 55.
  EXPECT_EQ(Bytes(printed["bytes"]), Slice(Firmware().Memory().settings, 16, 40));

  ASSERT_EQ(Run({"read-keys", "--json"}), 0) << err_.str();
  printed = Printed();
  const std::vector<uint8_t> keyTable = Firmware().Memory().keyTable;
  ASSERT_EQ(printed.size(), information[5]);
  for (Json::ArrayIndex position = 0; position < printed.size(); ++position) {
    EXPECT_EQ(printed[position]["position"].asUInt(), position);
    // Each position owns three consecutive key table bytes; position 2, for example, is bytes 6, 7
    // and 8.
    EXPECT_EQ(Bytes(printed[position]["bytes"]), Slice(keyTable, 3 * position, 3)) << "position " << position;
  }

  ASSERT_EQ(Run({"list", "--json"}), 0) << err_.str();
  printed = Printed();
  ASSERT_FALSE(printed.empty());
  for (const Json::Value& interface : printed) {
    EXPECT_TRUE(interface["vid"].isUInt());
    EXPECT_TRUE(interface["type"].isUInt());  // every simulated interface is a supported one
  }
}

TEST_F(JsonOutput, GetShowsWhatTheCommandsSet) {
  // The first get on fresh state shows the keyboard's defaults: profile 0, with effect 1 named
  // Column wave.
  ASSERT_EQ(Run({"get", "--json"}), 0) << err_.str();
  Json::Value printed = Printed();
  EXPECT_EQ(printed["onboard_profile"], 0);
  EXPECT_EQ(printed["effect"], 1);
  EXPECT_EQ(printed["effect_name"], "Column wave");
  EXPECT_EQ(printed["colour"], "FFFFFF");
  EXPECT_EQ(printed["multicolour"], 1);
  EXPECT_EQ(printed["6_key"], 0);

  // Each change is a separate run on a freshly plugged keyboard, carried forward only through the
  // saved state.
  for (const std::vector<std::string>& change :
       {std::vector<std::string>{"effect", "5"}, {"colour", "12ab34"}, {"brightness", "1"}, {"polling-rate", "3"},
        {"profile", "2"}, {"speed", "3"}}) {
    ASSERT_EQ(Run(change), 0) << change[0] << ": " << err_.str();
  }
  ASSERT_EQ(Run({"get", "--json"}), 0) << err_.str();
  printed = Printed();
  // The switch to profile 2 came after the others, so those stay on profile 0.
  EXPECT_EQ(printed["onboard_profile"], 2);
  // Speed was set after the switch, so the 3 lands on profile 2 and profile 0 keeps its 2.
  EXPECT_EQ(printed["speed"], 3);
  ASSERT_EQ(Run({"profile", "0"}), 0) << err_.str();
  ASSERT_EQ(Run({"--json", "get"}), 0) << err_.str();
  printed = Printed();
  EXPECT_EQ(printed["effect"], 5);
  EXPECT_EQ(printed["effect_name"], "Column breathing");
  EXPECT_EQ(printed["colour"], "12AB34");
  // After a single colour is set, profile 0 reports multicolour 0.
  EXPECT_EQ(printed["multicolour"], 0);
  EXPECT_EQ(printed["brightness"], 1);
  EXPECT_EQ(printed["polling_rate"], 3);
  EXPECT_EQ(printed["speed"], 2);
}

// A failure under --json is reported as without it: on stderr, exit 1,
// nothing on stdout that a script could take for data.
TEST_F(JsonOutput, FailuresPrintNoJson) {
  struct Case {
    std::vector<std::string> command;
    std::string devices;
    std::string error;
  };
  const Case cases[] = {
      {{"status", "--json"}, "keyboard:fail-report=1", "halvornctl status: failed with result -102"},
      {{"read-keys", "--json"}, "keyboard:fail-report=2", "halvornctl read-keys: failed with result -102"},
      {{"get", "--json"}, "keyboard:fail-report=1", "halvornctl get: failed with result -102"},
      {{"info", "--json", "--device=mouse"}, "keyboard", "halvornctl: no mouse is attached"},
      {{"get", "--json", "--device=keyboard"}, "mouse", "halvornctl: no keyboard is attached"},
      {{"get", "--json"}, "pad", "halvornctl: no keyboard or mouse is attached"},
      {{"dpi", "--json"}, "keyboard", "halvornctl: no mouse is attached"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[0] + " on " + c.devices);
    // The text after ':' in the device list sets up a fault on the simulated keyboard.
    EXPECT_EQ(Run(c.command, c.devices), 1);
    EXPECT_EQ(out_.str(), "");
    // rfind at position 0 checks that stderr starts with the expected message and allows detail
    // after it.
    EXPECT_EQ(err_.str().rfind(c.error, 0), 0u) << err_.str();
  }
}

}  // namespace
}  // namespace halvorn::cli
