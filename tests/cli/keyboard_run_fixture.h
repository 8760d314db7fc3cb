// halvornctl run against a keyboard on the simulated bus, by cable or
// through its receiver (the test's parameter), plugged in afresh for each
// run with its memory kept between runs; the user's data folder is the
// test's own.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/halvornctl.h"
#include "profiles/json_file.h"
#include "sim/peripheral_device.h"
#include "sim/simulation.h"
#include "support/temp_dir.h"

namespace halvorn::cli {

inline constexpr sim::DeviceId kKeyboardId = 1;

// Makes a profile file the program may read but not write: its text, written
// the program's way (each 4-byte character escaped in 12), would be more than
// a file of ours may hold.
inline void MakeProfileUnsavable(const std::filesystem::path& file) {
  Json::Value profile = profiles::ReadJsonFile(file);
  std::string note;
  while (note.size() < profiles::kMaxJsonFileBytes / 3 + 4096) note += "\U0001F600";
  profile["Device"][0]["Note"] = note;
  Json::StreamWriterBuilder compact;
  compact["indentation"] = "";
  compact["emitUTF8"] = true;
  std::ofstream(file) << Json::writeString(compact, profile);
}

class KeyboardRunTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { setenv("XDG_DATA_HOME", home_.Path().c_str(), 1); }
  void TearDown() override {
    hid::SetActiveHidBackend(nullptr);
    bus_.reset();
    unsetenv("XDG_DATA_HOME");
  }

  // One run of halvornctl on a keyboard plugged in afresh; `prepare` gets
  // its firmware first.
  int Run(const std::vector<std::string>& arguments, const std::function<void(sim::Firmware&)>& prepare = {}) {
    hid::SetActiveHidBackend(nullptr);
    bus_.reset();
    std::string error;
    bus_ = sim::InstallSimulation(GetParam(), &error, state_.Path());
    EXPECT_NE(bus_, nullptr) << error;
    if (prepare) prepare(Firmware());
    out_.str("");
    err_.str("");
    return RunHalvornctl(arguments, out_, err_);
  }
  sim::Firmware& Firmware() const { return sim::FindPeripheral(*bus_, kKeyboardId)->Device(); }
  // A command that works on the data folder alone: done, nothing on err, no
  // command to the keyboard.
  void Done(const std::vector<std::string>& arguments) {
    SCOPED_TRACE(arguments[0]);
    EXPECT_EQ(Run(arguments), 0) << err_.str();
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(Firmware().Counters().commands, 0u);
  }
  // The last run's output, as lines and as the JSON that must be all of it.
  std::vector<std::string> OutputLines() const {
    std::vector<std::string> lines;
    std::istringstream text(out_.str());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
  Json::Value Printed() const {
    std::istringstream stream(out_.str());
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), stream, &value, &errors)) << errors << out_.str();
    return value;
  }
  // A run in which the keyboard fails its report number `report` (counted
  // from 1 within the run), with `status` when given.
  int RunFailingReport(const std::vector<std::string>& arguments, int report, std::optional<uint8_t> status = {}) {
    return Run(arguments, [&](sim::Firmware& firmware) {
      sim::FirmwareFaults faults;
      faults.failReport = report;
      if (status) faults.failStatus = *status;
      firmware.SetFaults(faults);
    });
  }
  // A command line refused before anything reaches the keyboard: exit 2,
  // the command's own message, nothing printed, no command sent.
  void ExpectRefused(const std::vector<std::string>& arguments, const std::string& command) {
    std::string line;
    for (const std::string& word : arguments) line += word + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(Run(arguments), 2);
    EXPECT_EQ(err_.str().rfind("halvornctl " + command + ": ", 0), 0u) << err_.str();
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(Firmware().Counters().commands, 0u);
  }

  halvorn::test::TempDir home_, state_;
  std::shared_ptr<sim::SimulatedHidBus> bus_;
  std::ostringstream out_, err_;
};

}  // namespace halvorn::cli
