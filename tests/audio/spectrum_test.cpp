// The spectrum of a packet against vectors worked out by hand (silence, a
// constant, cosines on a bin, a full-scale square wave, a short packet),
// against the discrete Fourier transform summed term by term, and against
// the transform written plainly, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "audio/spectrum.h"
#include "support/plain_spectrum.h"

namespace halvorn::audio {
namespace {

Spectrum SpectrumOf(const std::vector<int16_t>& samples) {
  Spectrum spectrum;
  spectrum.fill(0xDEAD);  // whatever was there before
  ComputeSpectrum(samples, spectrum);
  return spectrum;
}

std::vector<int16_t> Cosine(double amplitude, size_t bin) {
  std::vector<int16_t> samples(kSpectrumPoints);
  for (size_t n = 0; n < samples.size(); ++n) {
    samples[n] = static_cast<int16_t>(std::lround(amplitude * std::cos(2 * std::numbers::pi * bin * n / 1024.0)));
  }
  return samples;
}

// Full scale, +32767 for half a period and -32768 for the other half.
std::vector<int16_t> Square(size_t period) {
  std::vector<int16_t> samples(kSpectrumPoints);
  for (size_t n = 0; n < samples.size(); ++n) samples[n] = (n % period) < period / 2 ? 32767 : -32768;
  return samples;
}

// The bins listed hold their values, every other bin 0.
Spectrum Only(const std::vector<std::pair<size_t, uint32_t>>& bins) {
  Spectrum spectrum{};
  for (const auto& [bin, value] : bins) spectrum[bin] = value;
  return spectrum;
}

// The definition: X[k] = sum of x[n] e^(-2 pi i k n / 1024), in long double
// with the exact angle, scaled and held as the spectrum is.
Spectrum DirectTransform(const std::vector<int16_t>& samples) {
  Spectrum spectrum{};
  for (size_t k = 1; k < kSpectrumBins; ++k) {
    long double re = 0;
    long double im = 0;
    for (size_t n = 0; n < std::min(samples.size(), kSpectrumPoints); ++n) {
      const long double angle = 2 * std::numbers::pi_v<long double> * ((k * n) % 1024) / 1024;
      re += samples[n] * std::cos(angle);
      im -= samples[n] * std::sin(angle);
    }
    const long double magnitude = std::sqrt((re * re + im * im) / 1024);
    spectrum[k] = magnitude >= kSpectrumCap ? kSpectrumCap : static_cast<uint32_t>(magnitude);
  }
  return spectrum;
}

TEST(Spectrum, HandComputedVectors) {
  // A cosine of amplitude A on bin k: |X[k]| = A x 1024 / 2, scaled by
  // 1 / sqrt(1024): 100 gives 1600. Rounded to 16-bit values it keeps a
  // little noise: bin 100 ends just under 1600, and a few bins hold 1 or 2.
  // Full-scale square of period 64: odd harmonics of bin 16, the smallest
  // 32 x 32767.5 / sin(31 pi / 64) / 32, all past the cap; its mean of -0.5
  // is bin 0's alone.
  // clang-format off: a bin and its value a pair, as many pairs a line as fit
  const struct {
    const char* name;
    std::vector<int16_t> samples;
    Spectrum expected;
  } cases[] = {
      {"silence", std::vector<int16_t>(kSpectrumPoints, 0), Only({})},
      {"no samples", {}, Only({})},
      {"constant, all bin 0", std::vector<int16_t>(kSpectrumPoints, 32767), Only({})},
      {"cosine on bin 10",
       Cosine(100, 10),
       Only({{10, 1600}, {34, 1}, {126, 1}, {254, 1}, {270, 1}, {290, 1}, {318, 1}, {342, 1}, {378, 1}, {390, 1},
             {430, 2}, {462, 1}, {486, 1}, {490, 1}})},
      {"cosine on bin 100",
       Cosine(100, 100),
       Only({{60, 1}, {100, 1599}, {108, 2}, {140, 1}, {172, 1}, {196, 1}, {204, 1}, {228, 1}, {236, 1}, {324, 1},
             {340, 2}, {348, 1}, {372, 1}})},
      {"full-scale square",
       Square(64),
       Only({{16, 8192}, {48, 8192}, {80, 8192}, {112, 8192}, {144, 8192}, {176, 8192}, {208, 8192}, {240, 8192},
             {272, 8192}, {304, 8192}, {336, 8192}, {368, 8192}, {400, 8192}, {432, 8192}, {464, 8192},
             {496, 8192}})},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(SpectrumOf(c.samples), c.expected) << c.name;
    // The same numbers from the definition, term by term.
    EXPECT_EQ(DirectTransform(c.samples), c.expected) << c.name;
  }
}

TEST(Spectrum, OnlyThePacketsFirst1024ValuesCountAndAShortOneIsCompletedWithZeros) {
  std::vector<int16_t> longer = Cosine(100, 10);
  longer.resize(4096, 30000);
  EXPECT_EQ(SpectrumOf(longer), SpectrumOf(Cosine(100, 10)));
  // Half a cosine of bin 10: half the height at bin 10, spread around it.
  std::vector<int16_t> shorter = Cosine(100, 10);
  shorter.resize(512);
  const Spectrum spectrum = SpectrumOf(shorter);
  EXPECT_EQ(spectrum[10], 800u);
  EXPECT_EQ(spectrum[11], 533u);
  EXPECT_EQ(spectrum, DirectTransform(shorter));
}

TEST(Spectrum, GivesThePlainTransformsNumbersBitForBit) {
  // Loud and quiet noise, so magnitudes fall on every side of the integer
  // steps and of the cap.
  std::mt19937 random(20261214);
  for (int round = 0; round < 1000; ++round) {
    const int amplitude = 1 << (round % 16);
    std::vector<int16_t> samples(kSpectrumPoints);
    for (int16_t& value : samples) {
      value = static_cast<int16_t>(std::uniform_int_distribution<int>(-amplitude, amplitude - 1)(random));
    }
    ASSERT_EQ(SpectrumOf(samples), PlainTransform(samples)) << "round " << round;
  }
}

TEST(Spectrum, PacketBytesAreLittleEndianValuesAndAnOddByteIsNone) {
  std::array<int16_t, kSpectrumPoints> samples{};
  const uint8_t bytes[] = {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0x7F};
  ASSERT_EQ(SamplesOfPacket(bytes, samples), 3u);
  EXPECT_EQ(samples[0], 1);
  EXPECT_EQ(samples[1], -1);
  EXPECT_EQ(samples[2], -32768);
  const std::vector<uint8_t> large(5000, 0x11);
  EXPECT_EQ(SamplesOfPacket(large, samples), kSpectrumPoints);
  EXPECT_EQ(samples[kSpectrumPoints - 1], 0x1111);
}

}  // namespace
}  // namespace halvorn::audio
