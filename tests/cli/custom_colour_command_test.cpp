// halvornctl custom-colours and custom-colour against the simulated keyboard,
// by cable and through its receiver. Every command is a run of its own on a
// keyboard that comes back from its state folder, so what custom-colours
// lists was read back from the keyboard's colour page or the profile file.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "devices/keyboard/quenlo_keyboard_device.h"
#include "keyboard_run_fixture.h"
#include "profiles/json_file.h"
#include "transport/device_commands.h"

namespace halvorn::cli {
namespace {

// Settings address of on-board profile 0's custom colour group byte.
constexpr const char* kCustomGroupAddress = "31";

// Formats the three bytes as six uppercase hex digits, so (18, 171, 60) gives "12AB3C"; the cases
// compare against this form whether the colour was typed in lowercase or with a leading '#'. Each
// %02X writes exactly two digits, so the text is six characters plus the terminator and fits the
// buffer of eight.
std::string Rgb(uint8_t red, uint8_t green, uint8_t blue) {
  char text[8];
  snprintf(text, sizeof text, "%02X%02X%02X", red, green, blue);
  return text;
}

// Runs under each transport given by the instantiation at the end of the file. The helpers below
// read the simulated keyboard's memory and the profile file as the last run left them.
class CustomColourCommand : public KeyboardRunTest {
 protected:
  // The simulated keyboard has key position k at device key k; its key byte
  // table gives that key's LED, whose colour is at 3 x LED in the page.
  std::string PageColour(size_t group, size_t position) const {
    // Memory is read anew on each call, so it reflects the most recent Run. For group 0 and
    // position 64 the offset is 3 x keyByteTable[64]. The .at calls throw on a short table or
    // page, which fails the test instead of reading past the end.
    const sim::DeviceMemory memory = Firmware().Memory();
    const size_t at = group * kColourPageSize + 3 * size_t{memory.keyByteTable.at(position)};
    return Rgb(memory.colourPages.at(at), memory.colourPages.at(at + 1), memory.colourPages.at(at + 2));
  }
  std::filesystem::path ProfileFile() const {
    // A separate device object given the same folder name loads the profile only to learn its
    // path. EXPECT_TRUE records a failed load but does not stop the test.
    devices::CQuenloKeyboardDevice keyboard;
    keyboard.SetFolderName("keyboard");
    EXPECT_TRUE(keyboard.LoadProfile());
    return keyboard.Profile().GetProfilePath();
  }
  // The colour as the profile file holds it.
  std::string SavedColour(Json::ArrayIndex group, Json::ArrayIndex position) const {
    // The colour lives at Device[0].CustomLightMode.LightColorInfo[group][position]. A member
    // missing from that path reads as 0 through jsoncpp's const lookup, so an absent entry comes
    // back as "000000".
    const Json::Value file = profiles::ReadJsonFile(ProfileFile());
    const Json::Value& led = file["Device"][0]["CustomLightMode"]["LightColorInfo"][group][position];
    return Rgb(static_cast<uint8_t>(led["Red"].asUInt()), static_cast<uint8_t>(led["Green"].asUInt()),
               static_cast<uint8_t>(led["Blue"].asUInt()));
  }
  // custom-colours' lines: position -> {key, colour}.
  std::map<size_t, std::pair<std::string, std::string>> Listed() const {
    // Each line must hold exactly a position, a key word and a colour. The two EXPECTs flag a line
    // with fewer words or with more. If a position appears twice, the later line's pair is the one
    // kept.
    std::map<size_t, std::pair<std::string, std::string>> listed;
    std::istringstream lines(out_.str());
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      size_t position = 0;
      std::string key, colour, rest;
      EXPECT_TRUE(words >> position >> key >> colour) << line;
      EXPECT_FALSE(words >> rest) << line;
      listed[position] = {key, colour};
    }
    return listed;
  }
  Json::Value ListedJson() const {
    std::istringstream stream(out_.str());
    Json::Value rows;
    std::string errors;
    // The whole of the --json output must parse as one JSON value; the tests read it as an array
    // of rows with position, key and colour.
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), stream, &rows, &errors)) << errors << out_.str();
    return rows;
  }
  // Holds the first 33 settings bytes. Comparing them before and after a command shows that
  // setting a colour leaves that block, the effect included, untouched.
  std::vector<uint8_t> Block0() const {
    const std::vector<uint8_t> settings = Firmware().Memory().settings;
    return {settings.begin(), settings.begin() + 33};
  }
};

TEST_P(CustomColourCommand, ColoursReachThePageTheProfileAndTheList) {
  // A fresh keyboard's pages are erased flash: every key white.
  ASSERT_EQ(Run({"custom-colours"}), 0) << err_.str();
  // The 122 keys of the fresh listing become the expected size for the JSON rows and for the
  // listing after --all.
  const auto fresh = Listed();
  ASSERT_EQ(fresh.size(), 122u);  // the keys the simulated keyboard gives an LED
  EXPECT_EQ(fresh.at(0), std::make_pair(std::string("esc"), std::string("FFFFFF")));
  EXPECT_EQ(fresh.count(18), 0u);  // a hole of the key matrix
  const std::vector<uint8_t> blockBefore = Block0();

  struct Case {
    std::string key;
    std::string colour;  // as typed
    size_t position;
    std::string word, shown;
  };
  // Keys are given by name, by position number and in mixed case. Colours are typed in lowercase,
  // with '#' and in mixed case. word is the name the listing shows for the key, so position 64
  // lists as "a"; shown is the colour in uppercase.
  const Case cases[] = {
      {"esc", "FF0000", 0, "esc", "FF0000"},
      {"64", "#00ff80", 64, "a", "00FF80"},
      {"Left-Ctrl", "12ab3C", 105, "left-ctrl", "12AB3C"},
  };
  // Each set is a run of its own and prints nothing. All the checks wait until the three sets are
  // done, which also shows that a later set did not undo an earlier one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_EQ(Run({"custom-colour", c.key, c.colour}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(PageColour(0, c.position), c.shown);
    EXPECT_EQ(SavedColour(0, static_cast<Json::ArrayIndex>(c.position)), c.shown);
  }
  EXPECT_EQ(PageColour(0, 1), "FFFFFF");  // the others keep theirs
  EXPECT_EQ(Block0(), blockBefore);       // the effect among them

  // The text listing is read back from the keyboard, and the JSON listing must match it row for
  // row, key and colour alike.
  ASSERT_EQ(Run({"custom-colours"}), 0) << err_.str();
  auto listed = Listed();
  for (const Case& c : cases) EXPECT_EQ(listed.at(c.position), std::make_pair(c.word, c.shown));
  EXPECT_EQ(listed.at(1).second, "FFFFFF");
  ASSERT_EQ(Run({"custom-colours", "--json"}), 0) << err_.str();
  const Json::Value rows = ListedJson();
  ASSERT_EQ(rows.size(), fresh.size());
  for (const Json::Value& row : rows) {
    const size_t position = row["position"].asUInt();
    EXPECT_EQ(row["key"].asString(), listed.at(position).first);
    EXPECT_EQ(row["colour"].asString(), listed.at(position).second);
  }

  // Effect 20 sends the profile's colours of the group: the same ones.
  ASSERT_EQ(Run({"effect", "20"}), 0) << err_.str();
  // Snapshot after effect 20, so the check after --all shows that setting every key keeps the
  // block as effect 20 left it.
  const std::vector<uint8_t> withEffect20 = Block0();
  for (const Case& c : cases) EXPECT_EQ(PageColour(0, c.position), c.shown);
  ASSERT_EQ(Run({"custom-colours"}), 0) << err_.str();
  EXPECT_EQ(Listed(), listed);

  ASSERT_EQ(Run({"custom-colour", "--all", "0a0B0c"}), 0) << err_.str();
  ASSERT_EQ(Run({"custom-colours"}), 0) << err_.str();
  listed = Listed();
  ASSERT_EQ(listed.size(), fresh.size());
  // Every listed position must now show 0A0B0C in the listing, in page 0 and in the profile file.
  for (const auto& [position, row] : listed) {
    EXPECT_EQ(row.second, "0A0B0C") << position;
    EXPECT_EQ(PageColour(0, position), "0A0B0C") << position;
    EXPECT_EQ(SavedColour(0, static_cast<Json::ArrayIndex>(position)), "0A0B0C") << position;
  }
  EXPECT_EQ(Block0(), withEffect20);
}

TEST_P(CustomColourCommand, TheGroupTheKeyboardUsesIsTheOneChanged) {
  ASSERT_EQ(Run({"custom-colour", "esc", "010101"}), 0) << err_.str();
  // Writing 02 to the group byte makes group 2 the one the keyboard uses. The next set lands in
  // group 2's page and profile entries, while group 0 keeps the earlier 010101.
  ASSERT_EQ(Run({"write-memory", kCustomGroupAddress, "02"}), 0) << err_.str();
  ASSERT_EQ(Run({"custom-colour", "esc", "112233"}), 0) << err_.str();
  EXPECT_EQ(PageColour(2, 0), "112233");
  EXPECT_EQ(PageColour(0, 0), "010101");
  EXPECT_EQ(SavedColour(2, 0), "112233");
  EXPECT_EQ(SavedColour(0, 0), "010101");

  struct Case {
    std::vector<std::string> command;
    std::string esc;
  };
  const Case cases[] = {
      {{"custom-colours"}, "112233"},
      {{"custom-colours", "--group=2"}, "112233"},
      {{"custom-colours", "--group=0"}, "010101"},
      // A group the keyboard has not been given: the profile's shipped white.
      {{"custom-colours", "--group=3"}, "FFFFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.back());
    ASSERT_EQ(Run(c.command), 0) << err_.str();
    // Position 0 is esc. Without --group, the listing follows the group byte, here 2.
    EXPECT_EQ(Listed().at(0).second, c.esc);
  }
}

TEST_P(CustomColourCommand, BadCommandLinesAreRefusedBeforeTheKeyboardIsTouched) {
  const std::vector<std::string> bad[] = {
      {"custom-colour", "esc", "12345"},
      {"custom-colour", "esc", "1234567"},
      {"custom-colour", "esc", "GG0000"},
      {"custom-colour", "esc", "+12345"},
      {"custom-colour", "esc", "##123456"},
      {"custom-colour", "esc", ""},
      {"custom-colour", "170", "FF0000"},
      {"custom-colour", "18446744073709551617", "FF0000"},
      {"custom-colour", "-1", "FF0000"},
      {"custom-colour", "130", "FF0000"},  // a position without a key
      {"custom-colour", "18", "FF0000"},   // a hole of the key matrix
      {"custom-colour", "power", "FF0000"},
      {"custom-colour", "esc2", "FF0000"},
      {"custom-colour", "FF0000"},
      {"custom-colour", "--all", "esc", "FF0000"},
      {"custom-colour", "--all"},
      {"custom-colour", "esc", "FF0000", "00FF00"},
      {"custom-colour", "esc", "FF0000", "--json"},
      {"custom-colour", "esc", "FF0000", "--group=1"},
      {"custom-colours", "--group=4"},
      {"custom-colours", "--group=-1"},
      {"custom-colours", "--group="},
      {"custom-colours", "--group=1x"},
      {"custom-colours", "--group=18446744073709551617"},
      {"custom-colours", "--group"},
      {"custom-colours", "--all"},
      {"custom-colours", "esc"},
      {"--device=mouse", "custom-colours"},
  };
  // A first good run brings up the keyboard and its state before the snapshot. Because of this,
  // the comparison after the refused lines only sees changes they themselves would have made.
  ASSERT_EQ(Run({"custom-colours"}), 0) << err_.str();
  const sim::DeviceMemory before = Firmware().Memory();
  for (const auto& arguments : bad) {
    // ExpectRefused is given the command word, which on the mouse line is the second argument.
    ExpectRefused(arguments, arguments[0] == "--device=mouse" ? arguments[1] : arguments[0]);
  }
  EXPECT_EQ(Firmware().Memory(), before);

  struct Message {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Message messages[] = {
      {{"custom-colour", "esc", "GG0000"}, "RRGGBB must be six hexadecimal digits"},
      {{"custom-colour", "170", "FF0000"},
       "KEY must be a key position from 0 to 169 or the name of a key (esc, a, f1, left-ctrl, ...)"},
      {{"custom-colour", "130", "FF0000"}, "key position 130 has no key"},
      {{"custom-colour", "FF0000"}, "KEY and RRGGBB, or --all and RRGGBB"},
      {{"custom-colour", "--all", "esc", "FF0000"}, "--all takes RRGGBB alone"},
      {{"custom-colours", "--group=4"}, "N must be a custom colour group from 0 to 3"},
  };
  for (const Message& m : messages) {
    SCOPED_TRACE(m.error);
    EXPECT_EQ(Run(m.arguments), 2);
    // A refusal exits 2 and prints exactly one line of the form "halvornctl COMMAND: MESSAGE".
    EXPECT_EQ(err_.str(), "halvornctl " + m.arguments[0] + ": " + m.error + "\n");
  }
}

TEST_P(CustomColourCommand, AFailingKeyboardExitsOneWithWhatWentWrong) {
  // A set reads as custom-colours does, then writes the page: its first
  // chunk is the report after those of a read.
  ASSERT_EQ(Run({"custom-colour", "esc", "010203"}), 0) << err_.str();
  ASSERT_EQ(Run({"custom-colours"}), 0) << err_.str();
  // The command count after a plain custom-colours run, plus one, names the first report of a
  // set's page write.
  const int pageWrite = static_cast<int>(Firmware().Counters().commands) + 1;
  const std::string failed =
      "failed with result " + std::to_string(kResultStatusFailed) + " (" + CommandResultName(kResultStatusFailed) + ")";

  struct Case {
    std::string name;
    std::vector<std::string> command;
    // Each case first writes this byte, as hex. "05" names a group whose page the keyboard lacks.
    // "14" is group 20, which lies past the 0 to 15 the profile can hold, as the expected message
    // says.
    const char* customGroup;  // the group byte the keyboard holds
    int failReport;
    std::string error;
  };
  const Case cases[] = {
      {"read while attaching", {"custom-colours"}, "00", 1, failed},
      {"page write", {"custom-colour", "esc", "FF0000"}, "00", pageWrite, failed},
      {"a page the keyboard lacks", {"custom-colours"}, "05", 0, failed},
      {"a page the keyboard lacks", {"custom-colour", "--all", "FF0000"}, "05", 0, failed},
      {"a group the profile cannot keep",
       {"custom-colour", "esc", "FF0000"},
       "14",
       0,
       "the keyboard uses custom colour group 20, which the profile cannot keep (0 to 15)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + ": " + c.command.back());
    ASSERT_EQ(Run({"write-memory", kCustomGroupAddress, c.customGroup}), 0) << err_.str();
    // Pages are captured before the failing run so that the check afterwards shows a failure
    // changed no colour page.
    const std::vector<uint8_t> pages = Firmware().Memory().colourPages;
    EXPECT_EQ(RunFailingReport(c.command, c.failReport), 1);
    EXPECT_EQ(err_.str(), "halvornctl " + c.command[0] + ": " + c.error + "\n");
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(Firmware().Memory().colourPages, pages);
  }
  // With the byte back at 00, the 010203 set at the start must have survived every failed command.
  ASSERT_EQ(Run({"write-memory", kCustomGroupAddress, "00"}), 0) << err_.str();
  ASSERT_EQ(Run({"custom-colours"}), 0) << err_.str();
  EXPECT_EQ(Listed().at(0).second, "010203");
}

TEST_P(CustomColourCommand, AProfileThatCannotBeSavedExitsOneAfterTheKeyboardTookIt) {
  ASSERT_EQ(Run({"custom-colours"}), 0) << err_.str();
  const std::filesystem::path file = ProfileFile();
  // After this the profile cannot be written. A set must still reach the page, then exit 1 naming
  // the file; the page check below shows the keyboard was written before the profile save was
  // tried.
  MakeProfileUnsavable(file);

  ASSERT_EQ(Run({"custom-colour", "esc", "123456"}), 1);
  EXPECT_EQ(err_.str(), "halvornctl custom-colour: the keyboard took it, but the profile could not be saved to " +
                            file.string() + "\n");
  EXPECT_EQ(PageColour(0, 0), "123456");
}

// What another program, an old version or a hand edit may leave in the
// profile: the commands read past it, and what they change is whole again.
TEST_P(CustomColourCommand, HostileCustomColourGroupsInTheProfileLoad) {
  // One valid entry, repeated to make 400 entries in one group and 200 single-entry groups. The
  // cases mix wrong types, numbers past the 64-bit ranges, negatives and strings. Each gives the
  // position in group 1 to check and the colour it should show.
  const std::string good = R"({"Red": 1, "Green": 2, "Blue": 3, "Alpha": 255})";
  std::string manyLeds = "[";
  for (int i = 0; i < 400; ++i) manyLeds += (i ? "," : "") + good;
  manyLeds += "]";
  std::string manyGroups = "[";
  for (int i = 0; i < 200; ++i) manyGroups += std::string(i ? "," : "") + "[" + good + "]";
  manyGroups += "]";
  struct Case {
    std::string contents;
    size_t position;     // a key of group 1
    std::string colour;  // what it shows
  };
  const Case cases[] = {
      {R"("not an object")", 2, "000000"},
      {R"({"LightColorInfo": 7, "CustomLightModeGroupIndex": 1e300})", 2, "000000"},
      {R"({"LightColorInfo": [null, "text", {"0": 1}, [1, 2]], "CustomLightModeGroupIndex": "1"})", 2, "000000"},
      {R"({"LightColorInfo": [[], [{"Red": 18446744073709551616, "Green": -9223372036854775809,
          "Blue": 9223372036854775808, "Alpha": "x"}, "text", )" +
           good + R"(], [{"Red": 1.5e300, "Green": -1, "Blue": true, "Alpha": null}, 5, )" + good +
           R"(]], "CustomLightModeGroupIndex": 9223372036854775808})",
       2, "010203"},
      {R"({"LightColorInfo": [)" + manyLeds + "," + manyLeds + R"(]})", 2, "010203"},
      {R"({"LightColorInfo": )" + manyGroups + R"(, "CustomLightModeGroupIndex": -18446744073709551617})", 0, "010203"},
  };
  ASSERT_EQ(Run({"custom-colours"}), 0) << err_.str();
  const std::filesystem::path file = ProfileFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents.substr(0, 120));
    // Only Device[0].CustomLightMode is replaced by the case's text; the rest of the profile stays
    // as it was.
    Json::Value profile = profiles::ReadJsonFile(file);
    std::string errors;
    std::istringstream text(c.contents);
    ASSERT_TRUE(
        Json::parseFromStream(Json::CharReaderBuilder(), text, &profile["Device"][0]["CustomLightMode"], &errors))
        << errors;
    ASSERT_TRUE(profiles::WriteJsonFile(file, profile));

    // Another group's colours come from the profile alone: an entry read
    // well stays at its own key.
    ASSERT_EQ(Run({"custom-colours", "--group=1"}), 0) << err_.str();
    const auto listed = Listed();
    EXPECT_EQ(listed.size(), 122u);
    EXPECT_EQ(listed.at(c.position).second, c.colour);
    ASSERT_EQ(Run({"custom-colours", "--group=2", "--json"}), 0) << err_.str();
    EXPECT_EQ(ListedJson().size(), 122u);

    // f1 is position 1. Setting it must succeed and be saved in the profile's group 0, in the page
    // and in the next listing, even starting from a broken profile.
    ASSERT_EQ(Run({"custom-colour", "f1", "A1B2C3"}), 0) << err_.str();
    EXPECT_EQ(SavedColour(0, 1), "A1B2C3");
    EXPECT_EQ(PageColour(0, 1), "A1B2C3");
    ASSERT_EQ(Run({"custom-colours"}), 0) << err_.str();
    EXPECT_EQ(Listed().at(1).second, "A1B2C3");
  }
}

// One run over cable and one through the receiver, named Cable and Receiver.
INSTANTIATE_TEST_SUITE_P(Transport, CustomColourCommand, ::testing::Values("keyboard", "keyboard-receiver"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "keyboard" ? "Cable" : "Receiver";
                         });

}  // namespace
}  // namespace halvorn::cli
