// halvornctl macros and macro-* against the data folder, and macro-download
// against the simulated keyboard. The file commands must leave the keyboard
// alone: they run with one plugged in and send it nothing.
#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "devices/base/macro_download.h"
#include "devices/keyboard/quenlo_keyboard_device.h"
#include "keyboard_run_fixture.h"
#include "profiles/macro_store.h"
#include "transport/device_commands.h"
#include "transport/macro_image.h"

namespace halvorn::cli {
namespace {

namespace fs = std::filesystem;
using profiles::MacroRow;

std::string FileBytes(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  // Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, closed at the end of the statement, so the bytes are on disk before
// the next line runs.
void WriteBytes(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// A key event row as the macro editor keeps it.
MacroRow KeyRow(const char* action, int usage, const char* delay = "10") {
  // Builds the editor's JSON for a key event, for example KeyRow("down", 4) gives
  // {"Type":10,"Action":"down","Button":4} with delay "10"; the delay stays a string, as the
  // editor keeps it.
  return {std::string(R"({"Type":10,"Action":")") + action + R"(","Button":)" + std::to_string(usage) + "}", delay};
}

class MacroCommands : public KeyboardRunTest {
 protected:
  static fs::path DataFolder() {
    devices::CQuenloKeyboardDevice keyboard;
    keyboard.SetFolderName("keyboard");
    // value() throws if the device gives no data folder path, which fails the test.
    return keyboard.DataFolderPath().value();
  }
  // A new store on each call, so each step reads back what earlier steps saved rather than
  // anything held in the fixture.
  static profiles::MacroStore Store() { return profiles::MacroStore(DataFolder(), {}); }
  // A macro added and saved as the macro editor does; its index.
  static size_t AddMacro(const std::string& name, std::vector<MacroRow> rows) {
    profiles::MacroStore store = Store();
    // The new macro's index is then renamed and saved in that order; the caller gets the same
    // index.
    const std::optional<size_t> index = store.AddMacro();
    EXPECT_TRUE(index.has_value());
    EXPECT_TRUE(store.RenameMacro(*index, name));
    EXPECT_TRUE(store.SaveMacro(*index, rows));
    return *index;
  }
  static fs::path MacroFile(size_t index) {
    // The file is found through the list entry's identity, so it follows whatever name the store
    // gave it.
    return profiles::MacroFilePath(DataFolder(), Store().LoadMacroList().at(index).identity);
  }
  std::vector<std::string> Lines(const std::vector<std::string>& arguments) {
    Done(arguments);
    return OutputLines();
  }
  // Everything in the data folder, name and bytes.
  static std::map<std::string, std::string> FolderContents() {
    std::map<std::string, std::string> contents;
    // Only the top level of the folder, read byte for byte; comparing two snapshots shows that a
    // command changed no file there.
    for (const fs::directory_entry& entry : fs::directory_iterator(DataFolder())) {
      contents[entry.path().filename().string()] = FileBytes(entry.path());
    }
    return contents;
  }
};

using MacroFiles = MacroCommands;

TEST_P(MacroFiles, ListShowExportAndImport) {
  // Each kind of event, as the editor saves it, and the line macro-show
  // gives it.
  struct Event {
    MacroRow row;
    std::string line;
  };
  // Each line is the index right-aligned in three columns, the delay in six, then the event text,
  // for example "  0     20 ms  down a"; the last delay, far past 16 bits, is shown as 65535.
  const Event events[] = {
      {KeyRow("down", 4, "20"), "  0     20 ms  down a"},
      {{R"({"Type":9,"Action":"up","Button":1})", "0"}, "  1      0 ms  up left-ctrl"},
      {{R"({"Type":9,"Action":"down","Button":128})", "5"}, "  2      5 ms  down right-win"},
      {{R"({"Type":1,"Action":"down","Button":1})", "5"}, "  3      5 ms  down mouse:left"},
      {{R"({"Type":1,"Action":"up","Button":8})", "5"}, "  4      5 ms  up mouse:back"},
      {{R"({"Type":1,"Action":"up","Button":16})", "5"}, "  5      5 ms  up mouse:forward"},
      {{R"({"Type":4,"Action":"down","Button":5})", "1"}, "  6      1 ms  move left 5"},
      {{R"({"Type":4,"Action":"up","Button":7})", "1"}, "  7      1 ms  move right 7"},
      {{R"({"Type":5,"Action":"down","Button":2})", "1"}, "  8      1 ms  move up 2"},
      {{R"({"Type":5,"Action":"up","Button":9})", "1"}, "  9      1 ms  move down 9"},
      {{R"({"Type":7,"Action":"down","Button":3})", "0"}, " 10      0 ms  type 7 button 3 down"},
      // A usage without a name, two modifiers at once, two mouse buttons.
      {{R"({"Type":10,"Action":"up","Button":255})", "0"}, " 11      0 ms  type 10 button 255 up"},
      {{R"({"Type":9,"Action":"down","Button":3})", "0"}, " 12      0 ms  type 9 button 3 down"},
      {{R"({"Type":1,"Action":"down","Button":3})", "0"}, " 13      0 ms  type 1 button 3 down"},
      {KeyRow("up", 4, "99999999999999999999"), " 14  65535 ms  up a"},
  };
  std::vector<MacroRow> rows;
  std::vector<std::string> shown;
  for (const Event& event : events) {
    rows.push_back(event.row);
    shown.push_back(event.line);
  }
  // The fixture's folder is empty here, so Open door is index 0 and burst index 1.
  const size_t door = AddMacro("Open door", rows);
  AddMacro("burst", {KeyRow("down", 5)});
  // MacroFile(1) is burst's file; its removal leaves it in the list with 0 events.
  fs::remove(MacroFile(1));  // a macro whose file is gone has no events

  // Each line gives the index, the event count and the name.
  EXPECT_EQ(Lines({"macros"}), (std::vector<std::string>{" 0   15  Open door", " 1    0  burst"}));
  Done({"macros", "--json"});
  Json::Value printed = Printed();
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_EQ(printed[0]["index"], 0);
  EXPECT_EQ(printed[0]["name"], "Open door");
  EXPECT_EQ(printed[0]["events"], 15);
  EXPECT_EQ(printed[1]["events"], 0);

  // Names are matched without regard to case: OPEN DOOR, open door and open DOOR all find the same
  // macro.
  EXPECT_EQ(Lines({"macro-show", "OPEN DOOR"}), shown);
  // A macro whose file is gone gives empty output, not a failure.
  EXPECT_EQ(Lines({"macro-show", "Burst"}), std::vector<std::string>{});
  Done({"macro-show", "open door", "--json"});
  printed = Printed();
  ASSERT_EQ(printed.size(), std::size(events));
  EXPECT_EQ(printed[1]["delay"], 0);
  EXPECT_EQ(printed[1]["type"], 9);
  EXPECT_EQ(printed[1]["action"], "up");
  EXPECT_EQ(printed[1]["button"], 1);
  EXPECT_EQ(printed[1]["text"], "up left-ctrl");
  // The JSON delay is held to 65535 in the same way as the text.
  EXPECT_EQ(printed[14]["delay"], 65535);
  EXPECT_EQ(printed[6]["action"], "down");
  EXPECT_EQ(printed[6]["text"], "move left 5");

  // Export, then import into another user's data folder, twice.
  const test::TempDir exported, otherHome;
  const fs::path file = exported.Path() / "Open door.mac";
  Done({"macro-export", "open DOOR", file.string()});
  // The exported file is the stored file, byte for byte.
  EXPECT_EQ(FileBytes(file), FileBytes(MacroFile(door)));
  // With XDG_DATA_HOME pointing elsewhere, the program works in an empty data folder, so the
  // import below goes to index 0.
  setenv("XDG_DATA_HOME", otherHome.Path().c_str(), 1);
  Done({"macro-import", file.string()});
  EXPECT_EQ(out_.str(), "Open door\n");
  Done({"macro-import", file.string()});
  // A second import of the same name does not replace the first: it gets _1 appended, and the new
  // name is printed.
  EXPECT_EQ(out_.str(), "Open door_1\n");
  EXPECT_EQ(Lines({"macros"}), (std::vector<std::string>{" 0   15  Open door", " 1   15  Open door_1"}));
  EXPECT_EQ(Lines({"macro-show", "Open door_1"}), shown);
  // Set back to the fixture's home so that what follows uses the first data folder again.
  setenv("XDG_DATA_HOME", home_.Path().c_str(), 1);
}

TEST_P(MacroFiles, FiftyMacrosAreTheMost) {
  // Fifty empty macros fill the store; each add must still succeed.
  for (int n = 0; n < 50; ++n) ASSERT_TRUE(Store().AddMacro());
  const test::TempDir files;
  const fs::path file = files.Path() / "one.mac";
  WriteBytes(file, R"({"Events":[{"Type":10,"Action":"down","Button":4}]})");
  const auto before = FolderContents();
  // The import is refused with exit 2, and the folder is compared afterwards to show that nothing
  // was written, not even the file's copy.
  EXPECT_EQ(Run({"macro-import", file.string()}), 2);
  EXPECT_EQ(err_.str(), "halvornctl macro-import: the keyboard has 50 macros, the most it keeps\n");
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(FolderContents(), before);
}

TEST_P(MacroFiles, BadCommandLinesAndFilesThatAreNoMacroChangeNothing) {
  AddMacro("door", {KeyRow("down", 4), KeyRow("up", 4)});
  const test::TempDir files;
  // Files that are no macro: each refused with exit 2.
  std::string tooMany = R"({"Events":[)";
  // i runs from 0 to 250, so the file has 251 events, one more than kMaxMacroEvents; the comma
  // goes before every event but the first.
  for (int i = 0; i <= 250; ++i) tooMany += std::string(i ? "," : "") + R"({"Type":10,"Button":4})";
  tooMany += "]}";
  const std::string valid = R"({"Events":[{"Type":10,"Action":"down","Button":4}]})";
  // Each entry is refused for a different reason: empty, not JSON, cut short, the wrong top-level
  // type, Events missing or not an array, events that are not objects or lack a Type, a Type out
  // of range, fractional or a string, a null event, deep nesting, too many events, and a size one
  // macro past the limit.
  const std::string hostile[] = {
      "",
      std::string("\x01\xff\0{\"Events\": ", 14),
      valid.substr(0, valid.size() / 2),  // half-written
      "[1, 2, 3]",
      R"("Events")",
      R"({"MacroName": "x"})",
      R"({"Events": 7})",
      R"({"Events": {"0": {"Type": 10}}})",
      R"({"Events": [1]})",
      R"({"Events": [{"Action": "down", "Button": 4}]})",
      R"({"Events": [{"Type": 18446744073709551617}]})",
      R"({"Events": [{"Type": 9223372036854775808}]})",
      R"({"Events": [{"Type": 128}]})",
      R"({"Events": [{"Type": -1}]})",
      R"({"Events": [{"Type": 10.5}]})",
      R"({"Events": [{"Type": "10"}]})",
      R"({"Events": [{"Type": 10}, null]})",
      std::string(100000, '[') + std::string(100000, ']'),
      tooMany,
      // Valid but past the size limit.
      valid.substr(0, valid.size() - 1) + std::string(profiles::kMaxMacroFileBytes, ' ') + "}",
  };
  // Import lines for every hostile file come first, then command lines that are wrong in
  // themselves; all are checked the same way.
  std::vector<std::vector<std::string>> lines;
  for (size_t i = 0; i < std::size(hostile); ++i) {
    const fs::path file = files.Path() / ("hostile" + std::to_string(i) + ".mac");
    WriteBytes(file, hostile[i]);
    lines.push_back({"macro-import", file.string()});
  }
  const fs::path out = files.Path() / "out.mac";
  // Unknown names, a prefix ("doo" for "door") that does not match, missing or extra arguments,
  // flags a command does not take, and a file command aimed at the mouse.
  for (const std::vector<std::string>& line : std::vector<std::vector<std::string>>{
           {"macro-show", "nope"},
           {"macro-show", "doo"},
           {"macro-show"},
           {"macro-show", "door", "extra"},
           {"macro-export", "nope", out.string()},
           {"macro-export", "door"},
           {"macro-import"},
           {"macro-import", out.string(), "--json"},
           {"macros", "extra"},
           {"macros", "--all"},
           {"macro-download", "--json"},
           {"macro-download", "door"},
           {"--device=mouse", "macros"},
       }) {
    lines.push_back(line);
  }
  const auto before = FolderContents();
  for (const auto& line : lines) {
    // The command is the first word that does not start with '-', so "--device=mouse macros" is
    // checked as macros.
    const auto command = std::find_if(line.begin(), line.end(), [](const std::string& w) { return w[0] != '-'; });
    ExpectRefused(line, *command);
  }
  // None of the refused runs changed the folder, and the refused export did not create its target.
  EXPECT_EQ(FolderContents(), before);
  EXPECT_FALSE(fs::exists(out));
  // hostile2 is the half-written file: its message begins with the fixed text, and details follow.
  EXPECT_EQ(Run({"macro-import", (files.Path() / "hostile2.mac").string()}), 2);
  // rfind with position 0 only looks at the start, so a result of 0 means err begins with that
  // text.
  EXPECT_EQ(err_.str().rfind("halvornctl macro-import: not a macro file: ", 0), 0u) << err_.str();

  // Files that cannot be read or written: exit 1, and an export's target is
  // left alone when the macro's file cannot be read.
  const fs::path kept = files.Path() / "kept.mac";
  WriteBytes(kept, "mine");
  AddMacro("gone", {KeyRow("down", 5)});
  // Door is index 0 and gone is index 1, so this removes gone's file and its export cannot read
  // it.
  fs::remove(MacroFile(1));
  const fs::path fifo = files.Path() / "fifo.mac";
  // A FIFO is neither a regular file nor a folder; it is expected to fail with exit 1 like the
  // missing file.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::vector<std::string>> failing = {
      {"macro-import", (files.Path() / "missing.mac").string()},
      {"macro-import", files.Path().string()},
      {"macro-import", fifo.string()},
      {"macro-export", "gone", kept.string()},
      {"macro-export", "door", (files.Path() / "no" / "folder.mac").string()},
  };
  // The snapshot is taken after gone's file was removed, so the comparison is against that state.
  const auto withGone = FolderContents();
  for (const auto& line : failing) {
    SCOPED_TRACE(line.back());
    EXPECT_EQ(Run(line), 1);
    // Failures to read or write exit 1, not 2, and the message names the command.
    EXPECT_EQ(err_.str().rfind("halvornctl " + line[0] + ": ", 0), 0u) << err_.str();
    EXPECT_EQ(out_.str(), "");
    // The simulated keyboard counted no commands, so the file commands sent it nothing.
    EXPECT_EQ(Firmware().Counters().commands, 0u);
  }
  // The export target keeps its bytes when the macro's own file could not be read.
  EXPECT_EQ(FileBytes(kept), "mine");
  EXPECT_EQ(FolderContents(), withGone);
}

// What the program did not write is read as far as it can be: numbers far
// out of range are held to their field, a macro without a usable file has no
// events, and a damaged list has no macros.
TEST_P(MacroFiles, DamagedStoredFilesAreReadAsFarAsTheyCan) {
  const test::TempDir files;
  const fs::path outOfRange = files.Path() / "wild.mac";
  // Delay 2^64+1 is held to 65535 and Button 1e300 to 255; Type 10.0 is read as 10, "DOWN" is not
  // "down" and reads as up, and negative Delay and Button become 0.
  WriteBytes(outOfRange,
             R"({"Events": [{"Type": 10, "Action": "down", "Delay": 18446744073709551617, "Button": 1e300},)"
             R"( {"Type": 10.0, "Action": "DOWN", "Delay": -3, "Button": -7}]})");
  // The import names the macro after the file, without .mac, so it is shown as "wild".
  Done({"macro-import", outOfRange.string()});
  EXPECT_EQ(Lines({"macro-show", "wild"}),
            (std::vector<std::string>{"  0  65535 ms  type 10 button 255 down", "  1      0 ms  type 10 button 0 up"}));

  // Entries whose files cannot be had: none, outside the folder, binary,
  // half-written, too large.
  const fs::path folder = DataFolder();
  WriteBytes(folder / "binary.mac", std::string("\0\x01\x02{", 4));
  WriteBytes(folder / "half.mac", R"({"Events": [{"Type": 10, "Action": "down", "Butt)");
  WriteBytes(folder / "huge.mac", R"({"Events": [{"Type": 10}]})" + std::string(profiles::kMaxMacroFileBytes, ' '));
  WriteBytes(files.Path() / "outside.mac", R"({"Events": [{"Type": 10}]})");
  // The list holds one entry with no Guid, one whose Guid leads out of the folder, three whose
  // files are unusable, a bare number, and an entry whose name is a number.
  WriteBytes(folder / profiles::kMacroIndexFile,
             R"({"MacroInfo": [{"MacroName": "none"}, {"MacroName": "outside", "Guid": "../../outside"},)"
             R"( {"MacroName": "binary", "Guid": "binary"}, {"MacroName": "half", "Guid": "half"},)"
             R"( {"MacroName": "huge", "Guid": "huge"}, 7, {"MacroName": 12, "Guid": "binary"}]})");
  // Every entry is still listed with 0 events; the bare number and the entry with a numeric name
  // get an empty name.
  EXPECT_EQ(Lines({"macros"}), (std::vector<std::string>{" 0    0  none", " 1    0  outside", " 2    0  binary",
                                                         " 3    0  half", " 4    0  huge", " 5    0  ", " 6    0  "}));
  // The half-written file gives no events rather than a failure.
  EXPECT_EQ(Lines({"macro-show", "HALF"}), std::vector<std::string>{});

  // A half-written list: no macros, and none to be named.
  WriteBytes(folder / profiles::kMacroIndexFile, R"({"MacroInfo": [{"MacroName": "none"}, {"Macro)");
  EXPECT_EQ(Lines({"macros"}), std::vector<std::string>{});
  // A macro that is not in the list cannot be named, so macro-show exits 2.
  EXPECT_EQ(Run({"macro-show", "none"}), 2);
}

// The file commands do not need the keyboard: one transport is enough.
INSTANTIATE_TEST_SUITE_P(Files, MacroFiles, ::testing::Values("keyboard"));

class MacroDownloadCommand : public MacroCommands {
 protected:
  // The keyboard's macro memory read as an image: each macro's events as
  // "delay type down code".
  std::vector<std::vector<std::string>> KeyboardMacros() const {
    // A copy of the simulated keyboard's macro memory, taken by value.
    const std::vector<uint8_t> memory = Firmware().Memory().macroMemory;
    EXPECT_GE(memory.size(), 4u);
    if (memory.size() < 4) return {};
    // Bytes 2 and 3 hold the image length, low byte first: 0x34 then 0x01 give 0x0134, that is
    // 308.
    const size_t length = memory[2] | memory[3] << 8;
    // The span is cut to that length, and never past the end of the memory, so a bad length cannot
    // read beyond it.
    const auto image = ParseMacroImage(std::span(memory).first(std::min(length, memory.size())));
    EXPECT_TRUE(image.has_value());
    std::vector<std::vector<std::string>> macros;
    // An image that did not parse gives no macros, after the EXPECT above has reported it.
    for (const MacroEvents& events : image.value_or(std::vector<MacroEvents>{})) {
      std::vector<std::string>& texts = macros.emplace_back();
      for (const MacroEvent& event : events) texts.push_back(Text(event));
    }
    return macros;
  }
  // A parsed image keeps the press bit in the type byte too.
  static std::string Text(const MacroEvent& event) {
    // Masking keeps the low seven bits, so 0x8A and 0x0A both give 10; press or release is printed
    // from down instead.
    return std::to_string(event.delayMs) + " " + std::to_string(event.type & 0x7F) + " " +
           (event.down ? "down" : "up") + " " + std::to_string(event.code);
  }
  // The events of the macro's file as the keyboard plays them.
  static std::vector<std::string> SavedEvents(size_t index) {
    std::vector<std::string> texts;
    // Each saved event is converted by devices::DeviceEvent and printed in the same text as
    // KeyboardMacros, so the two lists can be compared.
    for (const auto& event : profiles::LoadMacroEvents(MacroFile(index))) {
      texts.push_back(Text(devices::DeviceEvent(event)));
    }
    return texts;
  }
  static void Resave(size_t index, std::vector<MacroRow> rows) { ASSERT_TRUE(Store().SaveMacro(index, rows)); }
};

TEST_P(MacroDownloadCommand, SendsTheMacrosTheKeysUse) {
  // No key uses "unused", so it must not appear among the macros sent.
  AddMacro("unused", {KeyRow("down", 6)});
  const size_t burst = AddMacro("burst", {KeyRow("down", 4)});
  const size_t door = AddMacro("door", {KeyRow("down", 5)});
  // Door goes on F2 of the fn layer and burst on "a" of the standard layer, both before the resave
  // below.
  ASSERT_EQ(Run({"keymap", "set", "f2", "macro:door", "--layer=fn"}), 0) << err_.str();
  ASSERT_EQ(Run({"keymap", "set", "a", "macro:burst"}), 0) << err_.str();
  // Changed in the editor after the keys took them: only macro-download
  // brings the keyboard the new events.
  Resave(burst, {KeyRow("down", 7, "30"), KeyRow("up", 7, "40"), {R"({"Type":4,"Action":"down","Button":3})", "0"}});
  Resave(door, {KeyRow("down", 8)});
  const std::vector<std::string> newBurst = SavedEvents(burst), newDoor = SavedEvents(door);
  ASSERT_EQ(newBurst.size(), 3u);
  // Until the download the keyboard still holds different events, so the later match comes from
  // macro-download.
  ASSERT_NE(KeyboardMacros(), (std::vector<std::vector<std::string>>{newBurst, newDoor}));

  // A successful download prints nothing, on either stream.
  ASSERT_EQ(Run({"macro-download"}), 0) << err_.str();
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(out_.str(), "");
  // The standard layer's macros first, as the key tables point into them.
  EXPECT_EQ(KeyboardMacros(), (std::vector<std::vector<std::string>>{newBurst, newDoor}));
  // The transfer is closed again once the download is done.
  EXPECT_FALSE(Firmware().Counters().transferOpen);
}

TEST_P(MacroDownloadCommand, MacrosTooLargeForTheMacroMemoryAreNotSent) {
  // Five macros the keys use, grown to 250 events each after they were
  // assigned: four fill the keyboard's 4096 bytes.
  std::vector<size_t> macros;
  for (const char* key : {"a", "b", "c", "d", "e"}) {
    const std::string name = std::string("m") + key;
    macros.push_back(AddMacro(name, {KeyRow("down", 4)}));
    ASSERT_EQ(Run({"keymap", "set", key, "macro:" + name}), 0) << err_.str();
  }
  std::vector<MacroRow> full;
  // The rows alternate down and up, kMaxMacroEvents of them, so each macro is at the event limit
  // while five together are too large.
  for (size_t i = 0; i < profiles::kMaxMacroEvents; ++i) full.push_back(KeyRow(i % 2 ? "up" : "down", 4));
  for (const size_t macro : macros) Resave(macro, full);
  // A snapshot of the whole device memory: the failed download must leave every part of it
  // unchanged.
  const sim::DeviceMemory before = Firmware().Memory();

  // Macros that do not fit are a failure at run time, so the exit is 1, not 2.
  EXPECT_EQ(Run({"macro-download"}), 1);
  EXPECT_EQ(err_.str().rfind("halvornctl macro-download: the macros the keys use do not fit in the keyboard's macro "
                             "memory (about ",
                             0),
            0u)
      << err_.str();
  EXPECT_EQ(Firmware().Memory(), before);
  EXPECT_FALSE(Firmware().Counters().transferOpen);
}

TEST_P(MacroDownloadCommand, AFailingKeyboardExitsOne) {
  AddMacro("burst", {KeyRow("down", 4), KeyRow("up", 4)});
  ASSERT_EQ(Run({"keymap", "set", "a", "macro:burst"}), 0) << err_.str();
  ASSERT_EQ(Run({"macro-download"}), 0) << err_.str();
  // The report count of a full successful download, so that each case fails a known report of the
  // same sequence.
  const auto reports = static_cast<int>(Firmware().Counters().commands);

  struct Case {
    int failReport;
    std::string error;
  };
  const Case cases[] = {
      // While the keyboard is attached and read.
      {1, "halvornctl macro-download: failed with result " + std::to_string(kResultStatusFailed) + " (" +
              CommandResultName(kResultStatusFailed) + ")\n"},
      // The image's last report.
      {reports - 1,
       "halvornctl macro-download: the macros the keys use could not be sent to the keyboard's macro "
       "memory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failReport);
    // Whichever report fails, the run exits 1 and the transfer is not left open.
    EXPECT_EQ(RunFailingReport({"macro-download"}, c.failReport), 1);
    EXPECT_EQ(err_.str(), c.error);
    EXPECT_EQ(out_.str(), "");
    EXPECT_FALSE(Firmware().Counters().transferOpen);
  }
}

INSTANTIATE_TEST_SUITE_P(Transport, MacroDownloadCommand, ::testing::Values("keyboard", "keyboard-receiver"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // gtest test names may hold only letters, digits and underscores, so
                           // the parameter with its hyphen is given a name instead.
                           return std::string(info.param) == "keyboard" ? "Cable" : "Receiver";
                         });

}  // namespace
}  // namespace halvorn::cli
