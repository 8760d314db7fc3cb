#include "audio/spectrum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace halvorn::audio {
namespace {

// The angle of a full turn the lighting has always used: a little short of
// 2 pi, so the spectra are the ones users know, bit for bit.
constexpr double kTurn = 6.2831852;
constexpr size_t kStages = std::countr_zero(kSpectrumPoints);

// The twiddle factors of every stage as the recurrence makes them: the stage
// whose butterflies span h values uses entries h-1 ... 2h-2.
struct Tables {
  alignas(64) std::array<double, kSpectrumPoints - 1> re;
  alignas(64) std::array<double, kSpectrumPoints - 1> im;
  std::array<uint16_t, kSpectrumPoints> reversed;  // bit-reversed index

  Tables() {
    for (size_t half = 1; half < kSpectrumPoints; half <<= 1) {
      const double theta = kTurn / static_cast<double>(2 * half);
      const double sinHalf = std::sin(theta / 2);
      const double stepRe = -2 * sinHalf * sinHalf;
      const double stepIm = std::sin(theta);
      double wr = 1;
      double wi = 0;
      for (size_t m = 0; m < half; ++m) {
        re[half - 1 + m] = wr;
        im[half - 1 + m] = wi;
        // w += w * step
        const double nextRe = wr + (wr * stepRe - wi * stepIm);
        const double nextIm = wi + (wr * stepIm + wi * stepRe);
        wr = nextRe;
        wi = nextIm;
      }
    }
    for (size_t n = 0; n < kSpectrumPoints; ++n) {
      size_t r = 0;
      for (size_t bit = 0; bit < kStages; ++bit) r |= ((n >> bit) & 1) << (kStages - 1 - bit);
      reversed[n] = static_cast<uint16_t>(r);
    }
  }
};

const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

// Four doubles, the width of the widest vector unit the transform is built
// for; where it is narrower the compiler splits each operation, with the
// same results.
typedef double Vec __attribute__((vector_size(32), aligned(32), may_alias));
constexpr size_t kLanes = sizeof(Vec) / sizeof(double);
static_assert(kSpectrumBins % kLanes == 0, "the last stage makes the kept bins kLanes at a time");

// One stage of butterflies spanning half values (a multiple of kLanes):
// t = w x[b], x[b] = x[a] - t, x[a] += t.
[[gnu::always_inline]] inline void Stage(double* re, double* im, const double* wr, const double* wi, size_t half) {
  for (size_t group = 0; group < kSpectrumPoints; group += 2 * half) {
    for (size_t k = 0; k < half; k += kLanes) {
      Vec& aRe = *reinterpret_cast<Vec*>(re + group + k);
      Vec& aIm = *reinterpret_cast<Vec*>(im + group + k);
      Vec& bRe = *reinterpret_cast<Vec*>(re + group + half + k);
      Vec& bIm = *reinterpret_cast<Vec*>(im + group + half + k);
      Vec w0;
      Vec w1;
      __builtin_memcpy(&w0, wr + k, sizeof w0);
      __builtin_memcpy(&w1, wi + k, sizeof w1);
      const Vec tr = w0 * bRe - w1 * bIm;
      const Vec ti = w0 * bIm + w1 * bRe;
      bRe = aRe - tr;
      bIm = aIm - ti;
      aRe += tr;
      aIm += ti;
    }
  }
}

// The whole transform, built once for the processor the program was built
// for and once for processors with AVX2 (below).
[[gnu::always_inline]] inline void Transform(const int16_t* samples, size_t count, uint32_t* spectrum) {
  const Tables& tables = TheTables();
  // The packet, completed with zeros, is read in bit-reversed order by the
  // first stages below.
  int16_t x[kSpectrumPoints];
  if (count > 0) std::memcpy(x, samples, count * sizeof x[0]);
  std::memset(x + count, 0, (kSpectrumPoints - count) * sizeof x[0]);
  alignas(64) double re[kSpectrumPoints];
  alignas(64) double im[kSpectrumPoints];

  // The first two stages on each four values in registers. The input is
  // real, so their imaginary parts are 0 and the products with them drop
  // out: what remains gives the same values (up to the sign of a zero,
  // which a magnitude does not see). The second stage's twiddles are 1
  // and w.
  const double wr = tables.re[2];
  const double wi = tables.im[2];
  const uint16_t* reversed = tables.reversed.data();
  for (size_t n = 0; n < kSpectrumPoints; n += 4) {
    const double x0 = x[reversed[n]];
    const double x1 = x[reversed[n + 1]];
    const double x2 = x[reversed[n + 2]];
    const double x3 = x[reversed[n + 3]];
    const double sum0 = x0 + x1;
    const double difference0 = x0 - x1;
    const double sum1 = x2 + x3;
    const double difference1 = x2 - x3;
    const double tr = wr * difference1;
    const double ti = wi * difference1;
    re[n] = sum0 + sum1;
    im[n] = 0;
    re[n + 2] = sum0 - sum1;
    im[n + 2] = 0;
    re[n + 1] = difference0 + tr;
    im[n + 1] = ti;
    re[n + 3] = difference0 - tr;
    im[n + 3] = -ti;
  }
  for (size_t half = 4; half < kSpectrumPoints / 2; half <<= 1) {
    Stage(re, im, tables.re.data() + half - 1, tables.im.data() + half - 1, half);
  }

  // The last stage makes bin k (and k + 512, which is not kept) from one
  // butterfly: only the sums for bins 0-499 are made, each squared at once.
  constexpr size_t half = kSpectrumPoints / 2;
  alignas(64) double power[kSpectrumBins];
  for (size_t k = 0; k < kSpectrumBins; k += kLanes) {
    Vec w0;
    Vec w1;
    __builtin_memcpy(&w0, tables.re.data() + half - 1 + k, sizeof w0);
    __builtin_memcpy(&w1, tables.im.data() + half - 1 + k, sizeof w1);
    const Vec& aRe = *reinterpret_cast<const Vec*>(re + k);
    const Vec& aIm = *reinterpret_cast<const Vec*>(im + k);
    const Vec& bRe = *reinterpret_cast<const Vec*>(re + half + k);
    const Vec& bIm = *reinterpret_cast<const Vec*>(im + half + k);
    const Vec xr = aRe + (w0 * bRe - w1 * bIm);
    const Vec xi = aIm + (w0 * bIm + w1 * bRe);
    *reinterpret_cast<Vec*>(power + k) = (xr * xr + xi * xi) / static_cast<double>(kSpectrumPoints);
  }
  for (size_t k = 0; k < kSpectrumBins; ++k) {
    // Held to the cap before it is made an integer: the same as capping after.
    spectrum[k] = static_cast<uint32_t>(static_cast<int32_t>(std::min(std::sqrt(power[k]), double{kSpectrumCap})));
  }
  spectrum[0] = 0;
}

using TransformFunction = void (*)(const int16_t* samples, size_t count, uint32_t* spectrum);

void BaselineTransform(const int16_t* samples, size_t count, uint32_t* spectrum) {
  Transform(samples, count, spectrum);
}

[[gnu::target("avx2")]] void Avx2Transform(const int16_t* samples, size_t count, uint32_t* spectrum) {
  Transform(samples, count, spectrum);
}

// Chosen at the first spectrum rather than by the loader (an ifunc), whose
// choice would run before the sanitizers' runtimes are up.
TransformFunction ChosenTransform() {
  static const TransformFunction chosen = __builtin_cpu_supports("avx2") ? Avx2Transform : BaselineTransform;
  return chosen;
}

}  // namespace

void ComputeSpectrum(std::span<const int16_t> samples, Spectrum& spectrum) {
  ChosenTransform()(samples.data(), std::min(samples.size(), kSpectrumPoints), spectrum.data());
}

size_t SamplesOfPacket(std::span<const uint8_t> packet, std::span<int16_t, kSpectrumPoints> samples) {
  const size_t count = std::min(packet.size() / 2, kSpectrumPoints);
  for (size_t n = 0; n < count; ++n) {
    samples[n] = static_cast<int16_t>(packet[2 * n] | (packet[2 * n + 1] << 8));
  }
  return count;
}

}  // namespace halvorn::audio
