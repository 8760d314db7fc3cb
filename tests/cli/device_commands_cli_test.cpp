/*
 * Runs halvornctl's device commands against a scripted HID channel and checks the exact text
 * printed, the exit code and the sequence of command codes sent. The fixture makes the scripted
 * bus the active HID backend for each test and removes it afterwards. Run empties both streams, so
 * each comparison sees one invocation only. Tests that need other replies replace the device's
 * script, and ClearRequests between runs limits CodesSent to a single command. Exit 0 is success,
 * 1 is a device or attachment failure, and 2 is a rejected command line.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/halvornctl.h"
#include "platform/debug_output.h"
#include "support/scripted_device.h"

namespace halvorn::cli {
namespace {

using test::ScriptedChannel;
using test::ScriptedDevice;

// The scripted keyboard answers byte i of a read at address a with a + i, so
// its information block says 5 key positions.
class DeviceCommandLines : public ::testing::Test {
 protected:
  void SetUp() override { hid::SetActiveHidBackend(scripted_.bus); }
  // Cleared so that no later test finds this fixture's bus as the backend.
  void TearDown() override { hid::SetActiveHidBackend(nullptr); }
  int Run(std::vector<std::string> arguments) {
    out_.str("");
    err_.str("");
    return RunHalvornctl(arguments, out_, err_);
  }
  // Lists the code byte of each recorded request in send order. Every expected sequence opens with
  // 0x01 and closes with 0x02 around the command's own codes; the failure cases below show that
  // 0x01 is kCmdBeginTransfer.
  std::vector<uint8_t> CodesSent() const {
    std::vector<uint8_t> codes;
    for (const auto& request : scripted_.device->Requests()) codes.push_back(request[kFieldCode]);
    return codes;
  }

  ScriptedChannel scripted_;
  std::ostringstream out_, err_;
};

TEST_F(DeviceCommandLines, InfoAndReadKeys) {
  ASSERT_EQ(Run({"info", "--device=keyboard"}), 0) << err_.str();
  // The 34 information bytes run from 0x00 to 0x21. Key positions, macro memory and link state
  // come from bytes 5, 6 and 7, and 768 is 6 times 128.
  EXPECT_EQ(out_.str(),
            "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b "
            "1c 1d 1e 1f 20 21\nkey positions: 5\nmacro memory: 768 bytes\nlink state: 7\n");

  scripted_.device->ClearRequests();
  ASSERT_EQ(Run({"read-keys"}), 0) << err_.str();
  // Five positions of three bytes each give 15 bytes, 00 to 0e. The key count comes from the
  // device information read (0x03), which happens before the key table read (0x07).
  EXPECT_EQ(out_.str(), "  0: 00 01 02\n  1: 03 04 05\n  2: 06 07 08\n  3: 09 0a 0b\n  4: 0c 0d 0e\n");
  EXPECT_EQ(CodesSent(), (std::vector<uint8_t>{0x01, 0x03, 0x07, 0x02}));
}

TEST_F(DeviceCommandLines, MemoryCommands) {
  ASSERT_EQ(Run({"read-memory", "0x100", "20"}), 0) << err_.str();
  // The output has sixteen bytes a line under a four-digit hex address. Only the low byte of 0x100
  // + i is kept, so the 20 values run from 00 to 13.
  EXPECT_EQ(out_.str(),
            "0100: 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n0110: 10 11 12 13\n");
  scripted_.device->ClearRequests();
  ASSERT_EQ(Run({"write-memory", "16", "aa bb:cc"}), 0) << err_.str();
  const auto requests = scripted_.device->Requests();
  // "aa bb:cc" gives three bytes, so both a space and a ':' separate bytes. requests[1] is the
  // write (0x06), and its data starts at byte 8.
  ASSERT_EQ(CodesSent(), (std::vector<uint8_t>{0x01, 0x06, 0x02}));
  EXPECT_EQ(ReportAddress(requests[1].data()), 16);
  EXPECT_EQ(requests[1][kFieldLength], 3);
  EXPECT_EQ(requests[1][8], 0xAA);
  EXPECT_EQ(requests[1][10], 0xCC);
}

TEST_F(DeviceCommandLines, FailuresNameTheResultAndExitOne) {
  // Every reply carries kStatusFailed, which the CLI reports as result -102 with exit 1.
  scripted_.device->SetScript([](const CommandReport& request) {
    return std::vector<CommandReport>{ScriptedDevice::Answer(request, kStatusFailed)};
  });
  EXPECT_EQ(Run({"status"}), 1);
  EXPECT_EQ(err_.str(), "halvornctl status: failed with result -102 (the device reported failure (status 0xFF))\n");
  EXPECT_EQ(Run({"info", "--device=mouse"}), 1);
  EXPECT_EQ(err_.str(), "halvornctl: no mouse is attached\n");
}

// Whatever step fails, a transfer that was begun is ended, and nothing of
// the failed command is printed.
TEST_F(DeviceCommandLines, AFailedStepStillEndsTheTransfer) {
  struct Case {
    std::vector<std::string> command;
    uint8_t failingCode;
    std::vector<uint8_t> sent;
  };
  const Case cases[] = {
      {{"read-keys"}, kCmdReadDeviceInformation, {0x01, 0x03, 0x02}},
      {{"read-keys"}, kCmdReadKeyTable, {0x01, 0x03, 0x07, 0x02}},
      {{"read-memory", "0", "4"}, kCmdReadSettingsMemory, {0x01, 0x05, 0x02}},
      {{"write-memory", "0", "0102"}, kCmdWriteSettingsMemory, {0x01, 0x06, 0x02}},
      {{"write-memory", "0", "0102"}, kCmdBeginTransfer, {0x01, 0x02}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[0] + " failing at " + std::to_string(c.failingCode));
    scripted_.device->ClearRequests();
    // Captures c by reference. The script is replaced on each pass and fails only the request
    // whose code matches.
    scripted_.device->SetScript([&](const CommandReport& request) {
      return std::vector<CommandReport>{
          ScriptedDevice::Answer(request, request[kFieldCode] == c.failingCode ? kStatusFailed : 0)};
    });
    EXPECT_EQ(Run(c.command), 1);
    // The last case shows that the closing 0x02 is sent even when the begin request itself fails.
    EXPECT_EQ(CodesSent(), c.sent);
    EXPECT_TRUE(out_.str().empty());
    EXPECT_NE(err_.str().find("failed with result -102"), std::string::npos) << err_.str();
  }
}

// A key table longer than the channel carries (here 200 keys, 600 bytes) is
// refused rather than printed cut short.
TEST_F(DeviceCommandLines, ReadKeysRefusesMoreKeysThanATableHolds) {
  scripted_.device->SetScript([](const CommandReport& request) {
    CommandReport reply = ScriptedDevice::Answer(request);
    if (request[kFieldCode] == kCmdReadDeviceInformation) {
      // Byte 5 of the information payload is the key count, as in InfoAndReadKeys. The reply is
      // sealed again after the edit.
      reply[kCommandPayloadOffset + 5] = 200;
      SealCommandReport(reply.data());
    }
    return std::vector<CommandReport>{reply};
  });
  EXPECT_EQ(Run({"read-keys"}), 1);
  EXPECT_TRUE(out_.str().empty());
  EXPECT_EQ(err_.str(), std::string("halvornctl read-keys: failed with result -202 (") +
                            CommandResultName(kResultTooManyKeys) + ")\n");
  // No key table read (0x07) is sent, because the count is refused once the information arrives,
  // yet the transfer is still closed.
  EXPECT_EQ(CodesSent(), (std::vector<uint8_t>{0x01, 0x03, 0x02}));
}

TEST_F(DeviceCommandLines, BadArgumentsAreRefusedBeforeTheDeviceIsTouched) {
  // Every entry needs a second element for the trace below. 0x10000 is above 0xFFFF, 0xfff0 plus
  // 17 bytes ends at 0x10001, and two bytes at 0xffff run one past the end.
  const std::vector<std::string> bad[] = {
      {"read-memory", "0x10000", "1"}, {"read-memory", "0xfff0", "17"}, {"read-memory", "1", "0"},
      {"read-memory", "-1", "2"},      {"write-memory", "0", "abc"},    {"write-memory", "0", "zz"},
      {"write-memory", "0xffff", "0102"}, {"read-memory", "1"},          {"info", "extra"},
      // An unknown device kind is a mistake on the command line too.
      {"--device=toaster", "info"},      {"get", "--device=toaster"},    {"list", "--device="},
  };
  for (const auto& arguments : bad) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    EXPECT_EQ(Run(arguments), 2);
    EXPECT_FALSE(err_.str().empty());
  }
  // Checked once, after the loop. Requests are never cleared in this test, so the check covers
  // every bad entry.
  EXPECT_TRUE(scripted_.device->Requests().empty());
  EXPECT_EQ(Run({"read-keys", "--device=toaster"}), 2);
  EXPECT_EQ(err_.str(), "halvornctl: unknown device kind \"toaster\" (keyboard, mouse, pad, headset)\n");
}

TEST_F(DeviceCommandLines, TraceShowsTheCommandReports) {
  DebugCapture capture;
  ASSERT_EQ(Run({"--trace", "status"}), 0);
  // Resets the debug output configuration after the traced run and before the capture is
  // inspected.
  ConfigureDebugOutput("");
  // Both marker strings must appear in the captured debug output.
  EXPECT_TRUE(capture.Contains("命令"));
  EXPECT_TRUE(capture.Contains("返回"));
  EXPECT_EQ(out_.str(), "battery: 0%\ncharging state: 1\nwireless: 3\nphone type: 5\n");
}

}  // namespace
}  // namespace halvorn::cli
