// halvornctl keymap against the simulated keyboard, by cable and through its
// receiver. Every command is a run of its own on a keyboard that comes back
// from its state folder, so what "keymap get" shows was read back from the
// keyboard and the profile file.
#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>

#include <functional>
#include <sstream>

#include "cli/halvornctl.h"
#include "devices/keyboard/quenlo_keyboard_device.h"
#include "profiles/json_file.h"
#include "profiles/macro_store.h"
#include "sim/peripheral_device.h"
#include "sim/simulation.h"
#include "support/temp_dir.h"
#include "keyboard_run_fixture.h"

namespace halvorn::cli {
namespace {

using profiles::KeyCode;
using profiles::KeyLayer;
using profiles::KeyListEntry;

// The number of rows "keymap get --json" prints for a layer, one per key position; the JSON check
// below asserts this count before indexing rows by position.
constexpr size_t kKeyPositions = 126;
// Appended to a keymap command line to make get or set act on the function layer; without it, both
// act on the standard layer.
constexpr const char* kFn = "--layer=fn";

// Helpers that read a layer back three ways: from the simulated keyboard's memory, from the saved
// profile through the device object, and from get's printed output. Each Run starts a fresh
// keyboard from its state folder, so these readings come after that run's changes.
class KeymapCommand : public KeyboardRunTest {
 protected:
  // A layer's key table in the keyboard (device key k is key position k).
  static KeyCode TableCode(const std::vector<uint8_t>& table, size_t position) {
    // Each position takes three bytes (type, code1, code2) at offset 3k, so position 64 reads
    // bytes 192 to 194; at() throws rather than reading past a short table.
    return {table.at(3 * position), table.at(3 * position + 1), table.at(3 * position + 2)};
  }
  KeyCode KeyboardCode(KeyLayer layer, size_t position) const {
    // Memory() is copied out, so the table read stays valid after later runs reset the bus.
    const sim::DeviceMemory memory = Firmware().Memory();
    return TableCode(layer == KeyLayer::kFunction ? memory.functionLayerTable : memory.keyTable, position);
  }
  // The layer as the profile file holds it, read the way the keyboard's
  // device object reads it.
  std::vector<KeyListEntry> SavedLayer(KeyLayer layer) const {
    // A fresh device object loads the profile from the "keyboard" folder under the XDG data home
    // that the fixture points at the test's own folder; a failed load is recorded but the lists
    // are still returned.
    devices::CQuenloKeyboardDevice keyboard;
    keyboard.SetFolderName("keyboard");
    EXPECT_TRUE(keyboard.LoadProfile());
    return layer == KeyLayer::kFunction ? keyboard.FunctionKeyList() : keyboard.CurrentKeyList();
  }
  static KeyCode SavedCode(const std::vector<KeyListEntry>& keys, size_t position) {
    // Linear search by position, because the saved list is not indexed by position.
    for (const KeyListEntry& key : keys) {
      if (key.position == position) return {key.type, key.code1, key.code2};
    }
    // A missing position fails the test here, and the empty KeyCode then also fails the caller's
    // comparison.
    ADD_FAILURE() << "no key at position " << position;
    return {};
  }
  std::filesystem::path DataFolder() const {
    devices::CQuenloKeyboardDevice keyboard;
    keyboard.SetFolderName("keyboard");
    // value() throws if the device object gives no data folder, so a test cannot go on writing
    // macros to an unknown place.
    return keyboard.DataFolderPath().value();
  }
  // "macro.config" naming the macros, identities "m<i>", each with `events`
  // presses and releases of A.
  void WriteMacros(const std::vector<std::string>& names, size_t events) const {
    Json::Value index;
    // Macro i's identity is "m" plus i, and its index entry holds its place, so "Open door",
    // "burst" puts burst at place 1.
    for (Json::ArrayIndex i = 0; i < names.size(); ++i) {
      const std::string identity = "m" + std::to_string(i);
      index["MacroInfo"][i]["MacroName"] = names[i];
      index["MacroInfo"][i]["Guid"] = identity;
      Json::Value file;
      file["Version"] = profiles::kMacroFileVersion;
      file["Events"] = Json::Value(Json::arrayValue);
      for (size_t e = 0; e < events; ++e) {
        Json::Value event;
        // Even events press and odd ones release, so four events are down, up, down, up.
        event["Action"] = e % 2 ? "up" : "down";
        event["Button"] = 4;
        event["Type"] = 10;
        event["Delay"] = "5";
        file["Events"].append(event);
      }
      // The macro files are written before the index that names them.
      ASSERT_TRUE(profiles::WriteJsonFile(profiles::MacroFilePath(DataFolder(), identity), file));
    }
    ASSERT_TRUE(profiles::WriteJsonFile(DataFolder() / profiles::kMacroIndexFile, index));
  }

  // The words of get's line for a position: position, key, kind, three
  // code bytes, function.
  std::vector<std::string> GetLine(size_t position) const {
    std::istringstream lines(out_.str());
    // Lines are split on whitespace, so this only works for functions without spaces; the macro
    // named "Open door" is checked through the JSON instead.
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::vector<std::string> fields;
      for (std::string word; words >> word;) fields.push_back(word);
      // The first line whose first word is the position wins; an empty vector means get printed no
      // such row.
      if (!fields.empty() && fields[0] == std::to_string(position)) return fields;
    }
    return {};
  }
  Json::Value GetJson() const {
    std::istringstream stream(out_.str());
    Json::Value rows;
    std::string errors;
    // A parse failure shows the parser's errors and the raw output together.
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), stream, &rows, &errors)) << errors << out_.str();
    return rows;
  }

};

// Two lowercase hex digits, the way get prints code bytes; 0xE9 gives "e9", and four chars hold
// the two digits and the terminator.
std::string Hex(uint8_t byte) {
  char text[4];
  snprintf(text, sizeof text, "%02x", byte);
  return text;
}

// Sets keys of every function kind on both layers, then checks the keyboard's tables, the saved
// profile, read-keys, and get in both text and JSON.
TEST_P(KeymapCommand, KeysOfEveryKindReachTheKeyboardTheProfileAndGet) {
  struct Case {
    KeyLayer layer;
    std::string position;
    std::string function;
    size_t at;
    std::string key;  // get's key column
    KeyCode code;
    std::string kind, shown;  // get's kind and function columns
  };
  // Positions may be given as a name in any case ("F1"), as a number ("64"), or as a key name, and
  // get prints the function normalised: "key:Ctrl+Shift+A" comes back lowercase, and the wheel
  // case gains delay=0.
  const Case cases[] = {
      {KeyLayer::kStandard, "F1", "media:volume-up", 1, "f1", {0x30, 0xE9, 0}, "media", "media:volume-up"},
      {KeyLayer::kStandard,
       "caps-lock",
       "key:Ctrl+Shift+A",
       63,
       "caps-lock",
       {0x20, 0x03, 0x04},
       "key",
       "key:ctrl+shift+a"},
      {KeyLayer::kStandard, "64", "mouse:back", 64, "a", {0x10, 0x08, 0}, "mouse", "mouse:back"},
      {KeyLayer::kStandard,
       "esc",
       "swing:count=3,delay=2,speed=5,reverse",
       0,
       "esc",
       {0x11, 0x25, 0x83},
       "swing",
       "swing:count=3,delay=2,speed=5,reverse"},
      {KeyLayer::kStandard, "space", "disabled", 108, "space", {0x20, 0, 0}, "disabled", "disabled"},
      {KeyLayer::kFunction, "f5", "system:sleep", 5, "f5", {0x40, 0x02, 0}, "system", "system:sleep"},
      {KeyLayer::kFunction,
       "kp-1",
       "wheel:down,count=3,speed=1",
       97,
       "kp-1",
       {0x12, 0x01, 0xFD},
       "wheel",
       "wheel:down,count=3,delay=0,speed=1"},
      {KeyLayer::kFunction,
       "left-ctrl",
       "fire:interval=50,count=2",
       105,
       "left-ctrl",
       {0x14, 50, 2},
       "fire",
       "fire:interval=50,count=2"},
      {KeyLayer::kFunction, "q", "shortcut:copy", 43, "q", {0x20, 0x10, 0x06}, "shortcut", "shortcut:copy"},
      {KeyLayer::kFunction, "m1", "key:f5", 120, "m1", {0x20, 0, 0x3E}, "key", "key:f5"},
  };
  // The first run lets the keyboard be seen, and the table taken after it is the untouched
  // standard layer used as the expected value for every position left alone.
  ASSERT_EQ(Run({"keymap", "get"}), 0) << err_.str();
  const std::vector<uint8_t> standardBefore = Firmware().Memory().keyTable;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position + " " + c.function);
    std::vector<std::string> command{"keymap", "set", c.position, c.function};
    // Function-layer cases get the layer flag; the rest go to the standard layer.
    if (c.layer == KeyLayer::kFunction) command.push_back(kFn);
    ASSERT_EQ(Run(command), 0) << err_.str();
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "");
    // Every set must close its transfer even though it succeeded.
    EXPECT_FALSE(Firmware().Counters().transferOpen);
  }

  // Each change kept the ones before it, on its own layer only.
  const std::vector<KeyListEntry> savedStandard = SavedLayer(KeyLayer::kStandard);
  const std::vector<KeyListEntry> savedFunction = SavedLayer(KeyLayer::kFunction);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position + " " + c.function);
    // The ten positions are all different, so at each one the other layer must still hold the
    // original standard code, both in the keyboard and in the profile.
    const KeyLayer other = c.layer == KeyLayer::kStandard ? KeyLayer::kFunction : KeyLayer::kStandard;
    EXPECT_EQ(KeyboardCode(c.layer, c.at), c.code);
    EXPECT_EQ(SavedCode(c.layer == KeyLayer::kFunction ? savedFunction : savedStandard, c.at), c.code);
    EXPECT_EQ(SavedCode(c.layer == KeyLayer::kFunction ? savedStandard : savedFunction, c.at),
              TableCode(standardBefore, c.at));
    EXPECT_EQ(KeyboardCode(other, c.at), TableCode(standardBefore, c.at));
  }
  // What the standard layer's keys are as read-keys reads them.
  ASSERT_EQ(Run({"read-keys"}), 0) << err_.str();
  // read-keys reads the standard table, and position 1 shows the bytes the F1 case wrote: 30 e9
  // 00.
  EXPECT_NE(out_.str().find("  1: 30 e9 00\n"), std::string::npos) << out_.str();

  for (const KeyLayer layer : {KeyLayer::kStandard, KeyLayer::kFunction}) {
    SCOPED_TRACE(layer == KeyLayer::kFunction ? "function layer" : "standard layer");
    std::vector<std::string> get{"keymap", "get"};
    if (layer == KeyLayer::kFunction) get.push_back(kFn);
    ASSERT_EQ(Run(get), 0) << err_.str();
    for (const Case& c : cases) {
      if (c.layer != layer) continue;
      // Expected words: position, key name, kind, the three code bytes in hex, and the function
      // text.
      EXPECT_EQ(GetLine(c.at), (std::vector<std::string>{std::to_string(c.at), c.key, c.kind, Hex(c.code.type),
                                                         Hex(c.code.code1), Hex(c.code.code2), c.shown}));
    }
    // A key left as it was shows what it does.
    EXPECT_EQ(GetLine(2), (std::vector<std::string>{"2", "f2", "key", "20", "00", "3b", "key:f2"}));

    // The same get, now with --json, must describe the same keys.
    get.push_back("--json");
    ASSERT_EQ(Run(get), 0) << err_.str();
    const Json::Value rows = GetJson();
    // Rows are indexed by position, so row 64 is position 64.
    ASSERT_EQ(rows.size(), kKeyPositions);
    for (const Case& c : cases) {
      if (c.layer != layer) continue;
      const Json::Value& row = rows[static_cast<Json::ArrayIndex>(c.at)];
      EXPECT_EQ(row["position"].asUInt(), c.at);
      EXPECT_EQ(row["key"].asString(), c.key);
      EXPECT_EQ(row["kind"].asString(), c.kind);
      EXPECT_EQ(row["function"].asString(), c.shown);
      EXPECT_EQ((KeyCode{static_cast<uint8_t>(row["type"].asUInt()), static_cast<uint8_t>(row["code1"].asUInt()),
                         static_cast<uint8_t>(row["code2"].asUInt())}),
                c.code);
      // A changed key is never flagged default, while untouched position 2 is flagged default on
      // both layers.
      EXPECT_FALSE(row["default"].asBool());
    }
    EXPECT_TRUE(rows[2]["default"].asBool());
  }
  ASSERT_EQ(Run({"keymap", "get"}), 0);
  // The leading newline and the exact padding pin the text column layout, not just the words.
  EXPECT_NE(out_.str().find("\n  1  f1             media     30 e9 00  media:volume-up\n"), std::string::npos)
      << out_.str();
  // Keys whose own assignment no function describes: named, shown as default.
  EXPECT_EQ(GetLine(110), (std::vector<std::string>{"110", "fn", "default", "a0", "01", "00", "default"}));
  // A position with no key name is named by its three code bytes, so a0 24 00 gives "0xa02400".
  EXPECT_EQ(GetLine(17), (std::vector<std::string>{"17", "0xa02400", "default", "a0", "24", "00", "default"}));

  // What get prints goes back in; "default" gives the key its own again.
  ASSERT_EQ(Run({"keymap", "set", "0", "swing:count=3,delay=2,speed=5,reverse", kFn}), 0) << err_.str();
  EXPECT_EQ(KeyboardCode(KeyLayer::kFunction, 0), (KeyCode{0x11, 0x25, 0x83}));
  // "DEFAULT" is accepted in upper case and restores the key's own code on the keyboard and in the
  // profile.
  ASSERT_EQ(Run({"keymap", "set", "esc", "DEFAULT"}), 0) << err_.str();
  EXPECT_EQ(KeyboardCode(KeyLayer::kStandard, 0), (KeyCode{0x20, 0, 0x29}));
  EXPECT_EQ(SavedCode(SavedLayer(KeyLayer::kStandard), 0), (KeyCode{0x20, 0, 0x29}));
  ASSERT_EQ(Run({"keymap", "get", "--json"}), 0) << err_.str();
  // After the reset, get describes the key by what it does, key:esc, and flags it default.
  EXPECT_EQ(GetJson()[0]["function"].asString(), "key:esc");
  EXPECT_TRUE(GetJson()[0]["default"].asBool());
}

TEST_P(KeymapCommand, BadCommandLinesAreRefusedBeforeTheKeyboardIsTouched) {
  // A macro.config exists, so "macro:door" is refused for the missing name, not for a missing
  // file.
  WriteMacros({"burst"}, 2);
  // The two long numbers are 2^63 and 2^64+1, so position parsing must refuse values past the
  // signed and unsigned 64-bit ranges instead of wrapping.
  const std::vector<std::string> bad[] = {
      {"keymap", "set", "170", "key:a"},
      {"keymap", "set", "9223372036854775808", "key:a"},
      {"keymap", "set", "18446744073709551617", "key:a"},
      {"keymap", "set", "-1", "key:a"},
      {"keymap", "set", "+1", "key:a"},
      {"keymap", "set", "0x10", "key:a"},
      {"keymap", "set", "", "key:a"},
      {"keymap", "set", "esc2", "key:a"},
      {"keymap", "set", "power", "key:a"},  // a key name, but no key of the keyboard
      {"keymap", "set", "130", "key:a"},    // a position without a key
      {"keymap", "set", "fn", "key:a", kFn},
      {"keymap", "set", "a", "dpi:up"},
      {"keymap", "set", "a", "gun:1"},
      {"keymap", "set", "a", "key:volume-up"},
      {"keymap", "set", "a", "fire:count=99999999999999999999"},
      {"keymap", "set", "a", "macro:door"},
      {"keymap", "set", "a", "unknown"},
      {"keymap", "set", "a", ""},
      {"keymap", "set", "a", "key:a", "--json"},
      {"keymap", "set", "a", "key:a", "--layer=standard"},
      {"keymap", "set", "a"},
      {"keymap", "set", "a", "key:a", "b"},
      {"keymap", "get", "a"},
      {"keymap", "put"},
      {"keymap"},
      {"keymap", "get", "--layer=FN"},
      {"--device=mouse", "keymap", "get"},
  };
  // ExpectRefused checks each line separately for exit 2, the keymap prefix, no output and no
  // command sent; the memory comparison afterwards covers the whole run of lines.
  ASSERT_EQ(Run({"keymap", "get"}), 0) << err_.str();
  const sim::DeviceMemory before = Firmware().Memory();
  for (const auto& arguments : bad) ExpectRefused(arguments, "keymap");
  EXPECT_EQ(Firmware().Memory(), before);

  struct Message {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Message messages[] = {
      {{"keymap", "set", "170", "key:a"},
       "POSITION must be a key position from 0 to 169 or the name of a key (esc, a, f1, left-ctrl, ...)"},
      {{"keymap", "set", "fn", "key:a", kFn}, "key position 110 (fn) cannot be assigned on the function layer"},
      {{"keymap", "set", "130", "key:a"}, "key position 130 cannot be assigned on the standard layer"},
      {{"keymap", "set", "a", "gun:1"}, "the keyboard has no DPI or gun keys: gun is for the mouse"},
      {{"keymap", "set", "a", "macro:door"}, "macro.config has no macro named \"door\""},
      {{"keymap", "set", "a", "key:a", "--json"}, "set prints no data, so --json does not apply"},
      {{"keymap", "put"}, "ACTION must be get or set, not \"put\""},
  };
  // Each message is compared in full, after the "halvornctl keymap: " prefix.
  for (const Message& m : messages) {
    SCOPED_TRACE(m.error);
    EXPECT_EQ(Run(m.arguments), 2);
    EXPECT_EQ(err_.str(), "halvornctl keymap: " + m.error + "\n");
  }
}

TEST_P(KeymapCommand, MacrosGoByTheirNameAndReachTheKeyboard) {
  // Two macros of four events; "Open door" is at place 0 and "burst" at place 1 in macro.config.
  WriteMacros({"Open door", "burst"}, 4);
  // Macro names match regardless of case: BURST finds burst, and "open door" finds "Open door".
  ASSERT_EQ(Run({"keymap", "set", "a", "macro:BURST:repeat=3"}), 0) << err_.str();
  ASSERT_EQ(Run({"keymap", "set", "f2", "macro:open door:mode=2", kFn}), 0) << err_.str();

  // The keyboard's tables point into its macro image, standard layer's
  // macros first; the profile keeps the macros' places in macro.config.
  EXPECT_EQ(KeyboardCode(KeyLayer::kStandard, 64), (KeyCode{0x71, 0, 3}));
  // The keyboard's code1 is the macro's place in its image, standard layer first, so burst is 0
  // and Open door is 1; the profile's code1 is the macro.config place instead (burst 1, Open door
  // 0). code2 holds the number given, 3 or 2.
  EXPECT_EQ(KeyboardCode(KeyLayer::kFunction, 2), (KeyCode{0x70, 1, 2}));
  EXPECT_EQ(SavedCode(SavedLayer(KeyLayer::kStandard), 64), (KeyCode{0x71, 1, 3}));
  EXPECT_EQ(SavedCode(SavedLayer(KeyLayer::kFunction), 2), (KeyCode{0x70, 0, 2}));
  const std::vector<uint8_t> image = Firmware().Memory().macroMemory;
  ASSERT_GE(image.size(), 6u);
  // Bytes 4 and 5 are read little-endian, so 02 00 gives a count of 2.
  EXPECT_EQ(image[4] | image[5] << 8, 2);  // the image holds both macros

  ASSERT_EQ(Run({"keymap", "get"}), 0) << err_.str();
  // get prints the macro's name as macro.config spells it, not as it was typed.
  EXPECT_EQ(GetLine(64), (std::vector<std::string>{"64", "a", "macro", "71", "01", "03", "macro:burst:repeat=3"}));
  ASSERT_EQ(Run({"keymap", "get", kFn, "--json"}), 0) << err_.str();
  EXPECT_EQ(GetJson()[2]["function"].asString(), "macro:Open door:mode=2");

  // A macro.config that no longer has the macro: the key shows unknown.
  WriteMacros({"Open door"}, 4);
  ASSERT_EQ(Run({"keymap", "get"}), 0) << err_.str();
  EXPECT_EQ(GetLine(64), (std::vector<std::string>{"64", "a", "macro", "71", "01", "03", "unknown"}));
}

TEST_P(KeymapCommand, MacrosTooLargeForTheMacroMemoryLeaveTheKeyAtItsDefault) {
  // Five macros of 250 events: four fit into the keyboard's 4096 bytes, the
  // fifth does not.
  WriteMacros({"m0", "m1", "m2", "m3", "m4"}, profiles::kMaxMacroEvents);
  for (const std::string key : {"a", "b", "c", "d"}) {
    // key[0] - 'a' maps keys a to d onto macros m0 to m3.
    ASSERT_EQ(Run({"keymap", "set", key, "macro:m" + std::to_string(key[0] - 'a')}), 0) << err_.str();
  }
  // Too much macro data exits 1, not 2: the line was valid, and the fit is only found while
  // building the image.
  EXPECT_EQ(Run({"keymap", "set", "e", "macro:m4"}), 1);
  EXPECT_NE(err_.str().find("halvornctl keymap: the macros the keys use do not fit in the keyboard's macro memory"),
            std::string::npos)
      << err_.str();
  // Key e at position 45 keeps its own code both on the keyboard and in the saved profile.
  EXPECT_EQ(KeyboardCode(KeyLayer::kStandard, 45), (KeyCode{0x20, 0, 0x08}));
  EXPECT_EQ(SavedCode(SavedLayer(KeyLayer::kStandard), 45), (KeyCode{0x20, 0, 0x08}));
  EXPECT_FALSE(Firmware().Counters().transferOpen);
}

TEST_P(KeymapCommand, AFailingKeyboardExitsOneWithTheResult) {
  // The reports a set takes once the keyboard has been seen (the first run
  // takes one more): the last before the function layer's transfer ends is
  // its table's last chunk.
  ASSERT_EQ(Run({"keymap", "get"}), 0) << err_.str();
  // Each run counts reports from 1, so this count covers exactly one set on a keyboard already
  // seen.
  ASSERT_EQ(Run({"keymap", "set", "a", "key:b"}), 0) << err_.str();
  // The last report ends the transfer, so the one before it is the function table's last chunk.
  const int lastChunk = static_cast<int>(Firmware().Counters().commands) - 1;
  const sim::DeviceMemory before = Firmware().Memory();

  struct Case {
    std::vector<std::string> command;
    int failReport;
    bool keyboardUntouched;  // failed while the keyboard was read
  };
  // Failing report 1 stops get and set while the keyboard is still being read; failing the last
  // chunk stops the function layer only after the standard layer is written.
  const Case cases[] = {
      {{"keymap", "get"}, 1, true},
      {{"keymap", "set", "a", "key:c"}, 1, true},
      {{"keymap", "set", "a", "key:c", kFn}, lastChunk, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[1] + " failing report " + std::to_string(c.failReport));
    // No status is given, so the simulated failure uses its default status, which the message
    // expects to be reported as kResultStatusFailed.
    EXPECT_EQ(RunFailingReport(c.command, c.failReport), 1);
    EXPECT_EQ(err_.str(), "halvornctl keymap: failed with result " + std::to_string(kResultStatusFailed) + " (" +
                              CommandResultName(kResultStatusFailed) + ")\n");
    EXPECT_EQ(out_.str(), "");
    EXPECT_FALSE(Firmware().Counters().transferOpen);
    // Memory is compared only for failures during reading; the late failure has already changed
    // the standard table.
    if (c.keyboardUntouched) {
      EXPECT_EQ(Firmware().Memory(), before);
    }
  }
  // The standard layer went out before the function layer failed.
  EXPECT_EQ(KeyboardCode(KeyLayer::kStandard, 64), (KeyCode{0x20, 0, 0x05}));
}

// Every test runs once by cable and once through the receiver, named Cable and Receiver.
INSTANTIATE_TEST_SUITE_P(Transport, KeymapCommand, ::testing::Values("keyboard", "keyboard-receiver"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "keyboard" ? "Cable" : "Receiver";
                         });

}  // namespace
}  // namespace halvorn::cli
