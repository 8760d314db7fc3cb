// The spectrum's transform as it is usually written, for checking the fast
// one bit for bit: complex values, bit reversal, and stages whose twiddle
// factor starts at 1 and follows the recurrence w += w (-2 sin^2(t/2) +
// i sin t), t = 6.2831852 / size. Compiled without fused multiply-adds, as
// the spectrum is.
#pragma once

#include <cmath>
#include <complex>
#include <span>
#include <vector>

#include "audio/spectrum.h"

namespace halvorn::audio {

inline Spectrum PlainTransform(std::span<const int16_t> samples) {
  std::vector<std::complex<double>> v(kSpectrumPoints);
  for (size_t n = 0; n < std::min(samples.size(), kSpectrumPoints); ++n) v[n] = samples[n];
  for (size_t i = 1, j = 0; i < kSpectrumPoints; ++i) {
    size_t bit = kSpectrumPoints / 2;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(v[i], v[j]);
  }
  for (size_t size = 2; size <= kSpectrumPoints; size <<= 1) {
    const double theta = 6.2831852 / static_cast<double>(size);
    const double sinHalf = std::sin(theta / 2);
    const double stepRe = -2 * sinHalf * sinHalf;
    const double stepIm = std::sin(theta);
    double wr = 1;
    double wi = 0;
    for (size_t m = 0; m < size / 2; ++m) {
      for (size_t a = m; a < kSpectrumPoints; a += size) {
        const size_t b = a + size / 2;
        const double tr = wr * v[b].real() - wi * v[b].imag();
        const double ti = wr * v[b].imag() + wi * v[b].real();
        v[b] = {v[a].real() - tr, v[a].imag() - ti};
        v[a] = {v[a].real() + tr, v[a].imag() + ti};
      }
      const double nextRe = wr + (wr * stepRe - wi * stepIm);
      wi = wi + (wr * stepIm + wi * stepRe);
      wr = nextRe;
    }
  }
  Spectrum spectrum{};
  for (size_t k = 1; k < kSpectrumBins; ++k) {
    const double magnitude = std::sqrt((v[k].real() * v[k].real() + v[k].imag() * v[k].imag()) / 1024);
    spectrum[k] = magnitude >= kSpectrumCap ? kSpectrumCap : static_cast<uint32_t>(magnitude);
  }
  return spectrum;
}

}  // namespace halvorn::audio
