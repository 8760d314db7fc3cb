// Capture of what the default output plays, on a sound server of the test's
// own: the spectrum of a tone, following the default output, riding out the
// server's end, waiting for a server that is not there yet, and stops that
// always return.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <future>

#include "audio/audio_recorder.h"
#include "platform/debug_output.h"
#include "support/pulse_server.h"
#include "support/wait_for_queue.h"

namespace halvorn::audio {
namespace {

using namespace std::chrono_literals;
using test::PulseServer;
using test::TonePlayer;
using test::WaitFor;

// 16 periods in the 512 frames of a packet's first 1024 values (two
// channels interleaved at 48 kHz): bin 16. The tone is quiet enough for
// its bin and its neighbours to stay under the cap.
constexpr double kToneHz = 1500;
constexpr size_t kToneBin = 16;

int Key() { return kCaptureControlKey; }
int Op(CaptureOperation operation) { return static_cast<int>(operation); }

// The target window: what arrives as copy-data, in order.
class Target {
 public:
  Target()
      : handle_(MessageQueue::Main().CreateWindow([this](MessageId message, WParam, LParam lParam) -> LParam {
          if (message != kWmCopyData) return 0;
          const auto& copy = *reinterpret_cast<const CopyData*>(lParam);
          kinds_.push_back(copy.tag);
          sizes_.push_back(copy.payload.size());
          if (copy.tag == static_cast<uintptr_t>(CaptureCopyKind::kSpectrum) &&
              copy.payload.size() == sizeof(Spectrum)) {
            Spectrum spectrum;
            std::memcpy(spectrum.data(), copy.payload.data(), sizeof spectrum);
            spectra_.push_back(spectrum);
          }
          return 0;
        })) {}
  ~Target() { MessageQueue::Main().DestroyWindow(handle_); }

  WindowHandle Handle() const { return handle_; }
  const std::vector<uintptr_t>& Kinds() const { return kinds_; }
  const std::vector<size_t>& Sizes() const { return sizes_; }
  size_t SpectrumCount() const { return spectra_.size(); }
  // Whether the last ten spectra all peak at bin.
  bool PeaksAt(size_t bin) const {
    if (spectra_.size() < 10) return false;
    return std::all_of(spectra_.end() - 10, spectra_.end(), [&](const Spectrum& spectrum) {
      return static_cast<size_t>(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin()) == bin &&
             spectrum[bin] > 100;
    });
  }
  std::string Describe() const {
    std::string text = std::to_string(spectra_.size()) + " spectra;";
    for (size_t i = spectra_.size() > 5 ? spectra_.size() - 5 : 0; i < spectra_.size(); ++i) {
      const auto peak = std::max_element(spectra_[i].begin(), spectra_[i].end());
      text += " " + std::to_string(peak - spectra_[i].begin()) + "=" + std::to_string(*peak);
    }
    return text;
  }
  bool Silent() const {
    return spectra_.size() >= 10 && std::all_of(spectra_.end() - 10, spectra_.end(), [](const Spectrum& spectrum) {
             return *std::max_element(spectrum.begin(), spectrum.end()) == 0;
           });
  }
  void Clear() { spectra_.clear(); }

 private:
  const WindowHandle handle_;
  std::vector<uintptr_t> kinds_;
  std::vector<size_t> sizes_;
  std::vector<Spectrum> spectra_;
};

class CaptureTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Running()) << "no PulseAudio server could be started";
    recorder_.Control(Key(), Op(CaptureOperation::kSetTarget), target_.Handle());
  }

  PulseServer server_;
  Target target_;
  // A start waits as long as a busy machine may take to connect.
  CAudioRecorImpl recorder_{MessageQueue::Main(), CaptureOptions{.server = server_.Address(), .startWaitMs = 20000}};
};

TEST_F(CaptureTest, ATonePlayedIntoTheDefaultOutputPeaksAtItsBin) {
  TonePlayer tone(server_.Address(), PulseServer::kFirstOutput, kToneHz);
  DebugCapture debug;
  recorder_.Control(Key(), Op(CaptureOperation::kStartCapture), 0);
  EXPECT_TRUE(recorder_.CaptureRunning());
  EXPECT_TRUE(debug.Contains("1123123dadwe"));
  ASSERT_TRUE(WaitFor([&] { return target_.PeaksAt(kToneBin); }, 10s)) << target_.Describe();
  // The start notice came first, without data; every spectrum is 2000 bytes.
  EXPECT_EQ(target_.Kinds().front(), static_cast<uintptr_t>(CaptureCopyKind::kStarting));
  EXPECT_EQ(target_.Sizes().front(), 0u);
  EXPECT_EQ(target_.Sizes().back(), 2000u);

  // A call with another key does nothing; a stop sends its notice and ends the spectra.
  recorder_.Control(Key() + 1, Op(CaptureOperation::kStopCapture), 0);
  EXPECT_TRUE(recorder_.CaptureRunning());
  recorder_.Control(Key(), Op(CaptureOperation::kStopCapture), 0);
  EXPECT_FALSE(recorder_.CaptureRunning());
  EXPECT_EQ(target_.Kinds().back(), static_cast<uintptr_t>(CaptureCopyKind::kStopping));
  const size_t count = target_.SpectrumCount();
  WaitFor([] { return false; }, 100ms);
  EXPECT_EQ(target_.SpectrumCount(), count);
}

TEST_F(CaptureTest, StartingTwiceMakesOneSessionAndSendsTwoNotices) {
  DebugCapture debug;
  recorder_.Control(Key(), Op(CaptureOperation::kStartCapture), 0);
  recorder_.Control(Key(), Op(CaptureOperation::kStartCapture), 0);
  const auto lines = debug.Lines();
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const std::string& line) { return line.find("audio capture: recording") != std::string::npos; }),
      1)
      << testing::PrintToString(lines);
  EXPECT_EQ(
      std::count(target_.Kinds().begin(), target_.Kinds().end(), static_cast<uintptr_t>(CaptureCopyKind::kStarting)),
      2);
}

TEST_F(CaptureTest, FollowsTheDefaultOutputWhenTheUserSwitches) {
  TonePlayer tone(server_.Address(), PulseServer::kSecondOutput, kToneHz);
  DebugCapture debug;
  recorder_.Control(Key(), Op(CaptureOperation::kStartCapture), 0);
  // The first output plays nothing: its spectra are silent.
  ASSERT_TRUE(WaitFor([&] { return target_.Silent(); }, 10s));
  ASSERT_TRUE(server_.SetDefaultOutput(PulseServer::kSecondOutput));
  ASSERT_TRUE(WaitFor([&] { return target_.PeaksAt(kToneBin); }, 10s));
  EXPECT_TRUE(debug.Contains("the default output changed from halvorn_first to halvorn_second"));
}

TEST_F(CaptureTest, ResumesByItselfWhenTheServerIsKilledAndComesBack) {
  TonePlayer tone(server_.Address(), PulseServer::kFirstOutput, kToneHz);
  DebugCapture debug;
  recorder_.Control(Key(), Op(CaptureOperation::kStartCapture), 0);
  ASSERT_TRUE(WaitFor([&] { return target_.PeaksAt(kToneBin); }, 10s));

  server_.Kill();
  ASSERT_TRUE(WaitFor([&] { return debug.Contains("trying again in"); }, 10s));
  EXPECT_FALSE(recorder_.CaptureRunning());
  ASSERT_TRUE(server_.Start());
  target_.Clear();
  ASSERT_TRUE(WaitFor([&] { return target_.PeaksAt(kToneBin); }, 20s));
  EXPECT_TRUE(recorder_.CaptureRunning());
}

TEST_F(CaptureTest, AServerAbsentAtStartIsTriedAgainWithLongerPausesUntilItComes) {
  server_.Kill();
  DebugCapture debug;
  recorder_.Control(Key(), Op(CaptureOperation::kStartCapture), 0);
  EXPECT_FALSE(recorder_.CaptureRunning());
  EXPECT_FALSE(debug.Contains("1123123dadwe"));
  ASSERT_TRUE(WaitFor([&] { return debug.Contains("trying again in 400 ms"); }, 10s));
  EXPECT_TRUE(debug.Contains("trying again in 100 ms"));
  EXPECT_TRUE(debug.Contains("trying again in 200 ms"));

  TonePlayer tone(server_.Address(), PulseServer::kFirstOutput, kToneHz);
  ASSERT_TRUE(server_.Start());
  ASSERT_TRUE(WaitFor([&] { return target_.PeaksAt(kToneBin); }, 20s));
}

TEST_F(CaptureTest, StopReturnsFromAnyThreadWhileTheCaptureWaitsForTheMainThread) {
  TonePlayer tone(server_.Address(), PulseServer::kFirstOutput, kToneHz);
  for (const bool fromAnotherThread : {true, false}) {
    recorder_.Control(Key(), Op(CaptureOperation::kStartCapture), 0);
    ASSERT_TRUE(recorder_.CaptureRunning());
    // Nothing runs the main queue now: the capture thread's packets wait.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (MessageQueue::Main().PendingSends() == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_GT(MessageQueue::Main().PendingSends(), 0u);
    if (fromAnotherThread) {
      auto stopped = std::async(std::launch::async,
                                [&] { recorder_.Control(Key(), Op(CaptureOperation::kStopCapture), 0, nullptr); });
      // The stop notice from that thread waits for the main thread too.
      ASSERT_TRUE(WaitFor([&] { return stopped.wait_for(0s) == std::future_status::ready; }, 5s));
    } else {
      recorder_.Control(Key(), Op(CaptureOperation::kStopCapture), 0);
    }
    EXPECT_FALSE(recorder_.CaptureRunning());
    EXPECT_EQ(MessageQueue::Main().PendingSends(), 0u);
  }
}

size_t OpenDescriptors() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

TEST_F(CaptureTest, StartStopAndRestartAThousandTimesLeavingNothingBehind) {
  // One round first: what the client library keeps for the process is made.
  recorder_.Control(Key(), Op(CaptureOperation::kStartCapture), 0);
  recorder_.Control(Key(), Op(CaptureOperation::kStopCapture), 0);
  const size_t descriptors = OpenDescriptors();
  for (int round = 0; round < 1000; ++round) {
    recorder_.Control(Key(), Op(CaptureOperation::kStartCapture), 0);
    ASSERT_TRUE(recorder_.CaptureRunning()) << "round " << round;
    if (round % 3 == 0) MessageQueue::Main().ProcessPending();
    recorder_.Control(Key(), Op(CaptureOperation::kStopCapture), 0);
    ASSERT_FALSE(recorder_.CaptureRunning());
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
  // And it still hears what plays.
  TonePlayer tone(server_.Address(), PulseServer::kFirstOutput, kToneHz);
  recorder_.Control(Key(), Op(CaptureOperation::kStartCapture), 0);
  EXPECT_TRUE(WaitFor([&] { return target_.PeaksAt(kToneBin); }, 10s));
}

}  // namespace
}  // namespace halvorn::audio
