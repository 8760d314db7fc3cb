// halvornctl spectrum: the spectra of a file of raw samples, the live
// capture of a tone played into a sound server of the test's own, and the
// lines it refuses.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "cli/halvornctl.h"
#include "support/pulse_server.h"
#include "support/temp_dir.h"

namespace halvorn::cli {
namespace {

class SpectrumCommand : public testing::Test {
 protected:
  int Run(const std::vector<std::string>& arguments) {
    // Both streams are cleared, so each Run's output holds only that run.
    out_.str("");
    err_.str("");
    return RunHalvornctl(arguments, out_, err_);
  }
  // Parses out_ as lines of whitespace-separated unsigned numbers. Reading a line stops at its
  // first token that is not a number.
  std::vector<std::vector<uint32_t>> Lines() const {
    std::vector<std::vector<uint32_t>> lines;
    std::istringstream text(out_.str());
    for (std::string line; std::getline(text, line);) {
      std::istringstream numbers(line);
      lines.emplace_back();
      for (uint32_t value; numbers >> value;) lines.back().push_back(value);
    }
    return lines;
  }

  test::TempDir dir_;
  std::ostringstream out_;
  std::ostringstream err_;
};

// The file holds 2560 values, two and a half packets, plus one odd byte. The half packet still
// gets a line, which makes three lines, while the odd byte is dropped.
TEST_F(SpectrumCommand, AFileIsCutIntoPacketsOf1024ValuesEachOnALineOf500Bins) {
  // A cosine of amplitude 100 on bin 10, then silence, then half a packet
  // and an odd byte, which is no value.
  std::vector<int16_t> values;
  for (size_t n = 0; n < 1024; ++n) {
    // Ten cycles over 1024 samples put the tone on bin 10.
    values.push_back(static_cast<int16_t>(std::lround(100 * std::cos(2 * std::numbers::pi * 10 * n / 1024.0))));
  }
  // Values 1024 to 2559 are zero: packet 1 is silent and packet 2 holds only 512 values.
  values.resize(2048 + 512, 0);
  const auto file = dir_.Path() / "tone.raw";
  {
    std::ofstream raw(file, std::ios::binary);
    // Each value is written as little-endian 16 bits, low byte first.
    for (int16_t value : values) raw.put(static_cast<char>(value & 0xFF)).put(static_cast<char>((value >> 8) & 0xFF));
    raw.put(0x7F);
  }
  ASSERT_EQ(Run({"spectrum", "--file=" + file.string()}), 0) << err_.str();
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& line : lines) ASSERT_EQ(line.size(), 500u);
  EXPECT_EQ(lines[0][10], 1600u);
  EXPECT_EQ(*std::max_element(lines[0].begin(), lines[0].end()), 1600u);
  // The silent packet's bins are all zero.
  EXPECT_EQ(*std::max_element(lines[1].begin(), lines[1].end()), 0u);

  ASSERT_EQ(Run({"spectrum", "--file=" + file.string(), "--json"}), 0) << err_.str();
  Json::Value first;
  // --json prints one JSON object per line; only the first packet's line is parsed.
  std::istringstream(out_.str().substr(0, out_.str().find('\n'))) >> first;
  EXPECT_EQ(first["packet"].asUInt(), 0u);
  EXPECT_EQ(first["peak_bin"].asUInt(), 10u);
  EXPECT_EQ(first["peak_level"].asUInt(), 1600u);
  EXPECT_EQ(first["bins"].size(), 500u);
}

// Usage errors exit 2 and file errors exit 1. In every case the message goes to err and nothing
// goes to out.
TEST_F(SpectrumCommand, RefusesWhatItCannotDo) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  } cases[] = {
      {{"spectrum", "--seconds=0"}, 2, "N must be a number of seconds from 1 to 86400"},
      {{"spectrum", "--seconds=1x"}, 2, "N must be a number of seconds"},
      {{"spectrum", "--seconds=86401"}, 2, "N must be a number of seconds"},
      {{"spectrum", "--file=x.raw", "--seconds=2"}, 2, "--seconds is for the live capture, not with --file"},
      {{"spectrum", "--file=" + (dir_.Path() / "none.raw").string()}, 1, "cannot read"},
      {{"spectrum", "--file=" + dir_.Path().string()}, 1, "reading"},
      {{"spectrum", "--level"}, 2, "unknown option --level"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.arguments), c.status) << c.arguments.back();
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    EXPECT_EQ(out_.str(), "");
  }
}

// PULSE_SERVER points the capture at the test's own server, which is playing the tone. Three
// seconds give three lines.
TEST_F(SpectrumCommand, LiveCapturePrintsTheLoudestPacketOfEachSecond) {
  test::PulseServer server;
  ASSERT_TRUE(server.Running());
  test::TonePlayer tone(server.Address(), test::PulseServer::kFirstOutput, 1500);
  setenv("PULSE_SERVER", server.Address().c_str(), 1);
  ASSERT_EQ(Run({"spectrum", "--seconds=3"}), 0) << err_.str();
  // Three lines; once the tone has reached the output, its bin.
  std::istringstream text(out_.str());
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u) << out_.str();
  // Only the last line is checked; earlier seconds may come before the tone reaches the output.
  EXPECT_NE(lines.back().find(": bin 16, level "), std::string::npos) << out_.str();

  // No server there: a failure, said on err.
  server.Kill();
  // PULSE_SERVER still names the killed server, so the capture has nothing to connect to.
  EXPECT_EQ(Run({"spectrum", "--seconds=1"}), 1);
  EXPECT_NE(err_.str().find("halvornctl spectrum: nothing to listen to: "), std::string::npos) << err_.str();
  // Removes the variable so that later tests in the process do not see it.
  unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace halvorn::cli
