// halvornctl against the simulated devices, as a user runs it: the trace
// shows every request with a correct checksum in the transport's chunk size.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"
#include "transport/command_report.h"

namespace halvorn::cli {
namespace {

// One run of the built program: pclose's status, everything written to stdout, and stderr as
// lines.
struct ProgramRun {
  int status;
  std::string out;
  std::vector<std::string> trace;
};

// Runs the program through the shell with stderr sent to a file in a temporary folder.
// HALVORNCTL_PATH is a string literal joined to the command at compile time.
ProgramRun RunHalvornctl(const std::string& arguments) {
  test::TempDir dir;
  const std::string errors = (dir.Path() / "stderr").string();
  FILE* pipe = popen((HALVORNCTL_PATH " " + arguments + " 2>" + errors).c_str(), "r");
  ProgramRun run;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
  // Stdout is read to its end first; after pclose has waited for the program, the stderr file is
  // complete.
  run.status = pclose(pipe);
  std::ifstream file(errors);
  for (std::string line; std::getline(file, line);) run.trace.push_back(line);
  return run;
}

// The requests of the trace: the two lines after each "命令".
std::vector<CommandReport> Requests(const std::vector<std::string>& trace) {
  std::vector<CommandReport> requests;
  // "i + 2 < size" makes sure both byte lines exist; a marker among the last two lines is skipped.
  for (size_t i = 0; i + 2 < trace.size(); ++i) {
    if (trace[i] != "命令") continue;
    std::istringstream bytes(trace[i + 1] + " " + trace[i + 2]);
    // Bytes that the two lines do not supply are left at zero.
    CommandReport report{};
    for (uint8_t& byte : report) {
      unsigned value = 0;
      bytes >> std::hex >> value;
      byte = static_cast<uint8_t>(value);
    }
    requests.push_back(report);
  }
  return requests;
}

// The key table is 3 bytes for each of 126 keys, 378 in all. With 56-byte chunks that is six full
// reads (336) and a last read of 42; with 24-byte chunks it is fifteen full reads (360) and a last
// read of 18.
TEST(HalvornctlTrace, ReadKeysChunksFollowTheTransport) {
  struct Case {
    const char* device;
    size_t chunk;
  };
  for (const Case& c : {Case{"keyboard-receiver", 24}, Case{"keyboard", 56}}) {
    SCOPED_TRACE(c.device);
    const ProgramRun run = RunHalvornctl(std::string("--simulate=") + c.device + " --trace read-keys");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 126);  // one line per key position
    const std::vector<CommandReport> requests = Requests(run.trace);
    ASSERT_FALSE(requests.empty());
    size_t keyTableBytes = 0;
    for (const CommandReport& request : requests) {
      // The checksum is stored as 16 bits, low byte first, in two fields.
      EXPECT_EQ(request[kFieldChecksum] | (request[kFieldChecksum + 1] << 8),
                CommandChecksum(request.data()));
      if (request[kFieldCode] != kCmdReadKeyTable) continue;
      // The reads must be back to back from address 0, with no gaps and no overlaps.
      EXPECT_EQ(ReportAddress(request.data()), keyTableBytes);
      keyTableBytes += request[kFieldLength];
      // The total already includes this read, so only the read that reaches 378 may be shorter
      // than the chunk.
      if (keyTableBytes < 3 * 126) {
        EXPECT_EQ(request[kFieldLength], c.chunk);
      }
    }
    EXPECT_EQ(keyTableBytes, 3u * 126);
    EXPECT_EQ(requests.front()[kFieldCode], kCmdBeginTransfer);
    EXPECT_EQ(requests.back()[kFieldCode], kCmdEndTransfer);
  }
}

// Both runs are separate processes, so the written bytes can only survive through the state
// folder.
TEST(HalvornctlTrace, SettingsMemorySurvivesARestartWithState) {
  test::TempDir state;
  const std::string sim = "--simulate=mouse --sim-state=" + state.Path().string() + " ";
  ASSERT_EQ(RunHalvornctl(sim + "write-memory 0x10 c0ffee").status, 0);
  const ProgramRun run = RunHalvornctl(sim + "read-memory 0x10 3");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "0010: c0 ff ee\n");
  // Without the state folder the device is fresh again.
  EXPECT_NE(RunHalvornctl("--simulate=mouse read-memory 0x10 3").out, "0010: c0 ff ee\n");
}

TEST(HalvornctlTrace, MissingDeviceFailsWithOneLine) {
  // Only a keyboard receiver is simulated, so asking for the mouse fails, and the first line on
  // stderr says why.
  const ProgramRun run = RunHalvornctl("--simulate=keyboard-receiver --device=mouse info");
  EXPECT_NE(run.status, 0);
  ASSERT_FALSE(run.trace.empty());
  EXPECT_EQ(run.trace[0], "halvornctl: no mouse is attached");
}

}  // namespace
}  // namespace halvorn::cli
