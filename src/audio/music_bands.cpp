/*
 * Turns each spectrum into running band levels of how much it changed since the previous one, and
 * hands out keyboard and mouse levels once three calls have passed since their last hand-out.
 */
#include "audio/music_bands.h"

#include <algorithm>

namespace halvorn::audio {
namespace {

constexpr size_t kBinsPerBand = 5;
constexpr size_t kBinsSummed = 4;  // the fifth bin of each band is not used

template <size_t Bands>
void UpdateBands(std::array<int32_t, Bands>& bands, const std::array<int64_t, kSpectrumBins>& change) {
  for (size_t b = 0; b < Bands; ++b) {
    int64_t sum = 0;
    for (size_t k = 0; k < kBinsSummed; ++k) sum += change[kBinsPerBand * b + k];
    // Band b sums change bins 5b to 5b+3: with a level of 40 and a sum of 120 the new level is (40
    // + 120) / 4 = 40.
    bands[b] = static_cast<int32_t>((bands[b] + sum) / 4);
  }
}

}  // namespace

MusicBands::Delivery MusicBands::Update(const Spectrum& spectrum, std::span<const BandKind> rows) {
  ++keyboardCounter_;
  ++mouseCounter_;
  std::array<int64_t, kSpectrumBins> change;
  for (size_t k = 0; k < kSpectrumBins; ++k) {
    change[k] = std::abs(static_cast<int64_t>(spectrum[k]) - static_cast<int64_t>(previous_[k]));
  }
  previous_ = spectrum;

  Delivery delivery;
  for (BandKind row : rows) {
    if (row == BandKind::kKeyboard) {
      UpdateBands(keyboard_, change);
      // The counters grow on every call, rows or not; a second row of the same kind updates the
      // bands again, but the levels handed out are those after the first.
      if (keyboardCounter_ > 2) {
        delivery.keyboard = keyboard_;
        keyboardCounter_ = 0;
      }
    } else if (row == BandKind::kMouse) {
      UpdateBands(mouse_, change);
      if (mouseCounter_ > 2) {
        MouseLevels levels;
        std::copy(mouse_.begin() + 1, mouse_.end(), levels.begin());
        delivery.mouse = levels;
        mouseCounter_ = 0;
      }
    }
  }
  return delivery;
}

}  // namespace halvorn::audio
