// The main window hears what the computer plays: capture starts once the
// window is up, with the window as its target, and the spectra reach it;
// copy-data that is no spectrum of the right size changes nothing.
#include "devices/keyboard/quenlo_keyboard_device.h"
#include "devices/mouse/quenlo_mouse_device.h"
#include "main_window_fixture.h"
#include "support/pulse_server.h"

namespace halvorn::app::test {
namespace {

using halvorn::test::PulseServer;
using halvorn::test::TonePlayer;

size_t PeakBin(const audio::Spectrum& spectrum) {
  return static_cast<size_t>(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
}

class MusicCaptureTest : public MainWindowTest {
 protected:
  PulseServer server_;
  audio::CAudioRecorImpl recorder_{MessageQueue::Main(),
                                   audio::CaptureOptions{.server = server_.Address(), .startWaitMs = 20000}};
};

TEST_F(MusicCaptureTest, TheWindowStartsCaptureAndGetsTheSpectra) {
  ASSERT_TRUE(server_.Running());
  TonePlayer tone(server_.Address(), PulseServer::kFirstOutput, 1500);
  capture_ = &recorder_;
  Start("");
  ASSERT_TRUE(RunUntil([&] { return recorder_.CaptureRunning(); }));
  ASSERT_TRUE(RunUntil([&] { return PeakBin(window_->LastSpectrum()) == 16; }, 10s));

  // Stopped: what comes as copy-data now is only what a test sends.
  recorder_.Control(audio::kCaptureControlKey, static_cast<int>(audio::CaptureOperation::kStopCapture), 0);
  RunFor(50ms);
  const audio::Spectrum heard = window_->LastSpectrum();
  const std::vector<uint8_t> shortSpectrum(1999, 0x11);
  const std::vector<uint8_t> otherKind(2000, 0x22);
  MessageQueue& queue = MessageQueue::Main();
  EXPECT_TRUE(queue.SendCopyData(window_->GetHWND(), 0, 1, shortSpectrum));
  EXPECT_TRUE(queue.SendCopyData(window_->GetHWND(), 0, 7, otherKind));
  EXPECT_TRUE(queue.SendCopyData(window_->GetHWND(), 0, 2, otherKind));  // a screen sample is 24 bytes
  EXPECT_EQ(window_->LastSpectrum(), heard);
}

TEST_F(MusicCaptureTest, EveryThirdSpectrumReachesTheKeyboardAndTheMouseAsBandLevels) {
  Start("keyboard,mouse");
  ASSERT_TRUE(RunUntil([&] { return Shown(kKeyboardEntry) && Shown(kMouseEntry); }));
  auto* keyboard = dynamic_cast<devices::CQuenloKeyboardDevice*>(Entry(kKeyboardEntry)->Device());
  auto* mouse = dynamic_cast<devices::CQuenloMouseDevice*>(Entry(kMouseEntry)->Device());
  ASSERT_TRUE(keyboard && mouse);
  const auto send = [&](uint32_t value, size_t bytes = sizeof(audio::Spectrum)) {
    std::vector<uint8_t> payload(bytes);
    for (size_t i = 0; i + 4 <= bytes; i += 4) std::memcpy(payload.data() + i, &value, 4);
    MessageQueue::Main().SendCopyData(window_->GetHWND(), 0, 1, payload);
  };
  const auto silent = [](const auto& levels) {
    return std::all_of(levels.begin(), levels.end(), [](int32_t level) { return level == 0; });
  };
  send(300);
  send(300);
  EXPECT_TRUE(silent(keyboard->TakeMusicData()));
  EXPECT_TRUE(silent(mouse->TakeMusicData()));
  send(300, 1999);  // no spectrum: it counts for nothing
  EXPECT_TRUE(silent(keyboard->TakeMusicData()));
  send(100);  // the third
  const auto keyboardLevels = keyboard->TakeMusicData();
  const auto mouseLevels = mouse->TakeMusicData();
  EXPECT_TRUE(std::all_of(keyboardLevels.begin(), keyboardLevels.end(), [](int32_t level) { return level > 0; }));
  EXPECT_TRUE(std::all_of(mouseLevels.begin(), mouseLevels.end(), [](int32_t level) { return level > 0; }));
  // Taken once: a frame without new levels is silence.
  EXPECT_TRUE(silent(keyboard->TakeMusicData()));
}

TEST_F(MusicCaptureTest, AWindowWithoutCaptureHearsNothing) {
  Start("");
  RunFor(300ms);  // past the timer that starts capture
  EXPECT_FALSE(recorder_.CaptureRunning());
  EXPECT_EQ(window_->LastSpectrum(), audio::Spectrum{});
}

}  // namespace
}  // namespace halvorn::app::test
