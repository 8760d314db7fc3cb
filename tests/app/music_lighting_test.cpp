// Music lighting end to end: spectra reach the main window, their band
// levels the keyboard, whose music effect lights the keys; what the
// simulated keyboard shows is read from the colour frames it received.
#include <cstring>

#include "keyboard_window_fixture.h"

namespace halvorn::app::test {
namespace {

class MusicLighting : public KeyboardWindowTest {
 protected:
  void SendSpectrum(uint32_t value) {
    audio::Spectrum spectrum;
    spectrum.fill(value);
    std::vector<uint8_t> payload(sizeof spectrum);
    std::memcpy(payload.data(), spectrum.data(), payload.size());
    MessageQueue::Main().SendCopyData(window_->GetHWND(), 0, 1, payload);
  }
  // Keys the keyboard shows red, from its last colour frame.
  size_t RedKeys() const {
    const std::vector<uint8_t> frame = Firmware().LastFrame();
    size_t red = 0;
    for (size_t i = 0; i + 2 < frame.size(); i += 3) {
      if (frame[i] > 150 && frame[i + 1] == 0 && frame[i + 2] == 0) ++red;
    }
    return red;
  }
};

TEST_F(MusicLighting, LoudChangesLightTheKeysAndSilenceLetsThemFade) {
  ASSERT_NO_FATAL_FAILURE(StartKeyboard());
  // Column bars, red on black.
  profiles::AudioLightInfoRecord music;
  music.audioMode = 0;
  music.fgRed = 255;
  keyboard_->SetMusicLightRecord(music);
  profiles::LightInfoRecord light = keyboard_->GetLightRecord();
  light.selectItem = 29;
  light.light = 4;
  keyboard_->SetLightRecord(light);
  keyboard_->LoadLightSettings();

  // The sound swings between silence and full scale: every band changes.
  bool loud = false;
  ASSERT_TRUE(RunUntil(
      [&] {
        SendSpectrum((loud = !loud) ? 8192 : 0);
        return RedKeys() > 50;
      },
      5000ms))
      << RedKeys() << " red keys";
  // Silence: the levels decay, the bars fade from their tips.
  ASSERT_TRUE(RunUntil(
      [&] {
        SendSpectrum(0);
        return RedKeys() == 0;
      },
      10000ms))
      << RedKeys() << " red keys";
}

}  // namespace
}  // namespace halvorn::app::test
