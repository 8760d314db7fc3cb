// The spectrum of one captured packet: its first 1024 sample values (the
// channels interleaved as the sound server delivers them, zero-completed) as
// real numbers, a 1024-point radix-2 FFT, and the magnitude of bins 1-499,
// scaled down by sqrt(1024) and held to 8192; bin 0 is always 0.
//
// The lighting was tuned against exactly these numbers, so the transform is
// ours and keeps its arithmetic: the angle constant, the twiddle recurrence,
// the order of every operation (this file is built without contraction into
// fused multiply-adds). It is fast by doing that same arithmetic with less
// around it: twiddles worked out once, split real and imaginary arrays the
// compiler can vectorise, and no work for the bins that are not kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace halvorn::audio {

inline constexpr size_t kSpectrumPoints = 1024;
inline constexpr size_t kSpectrumBins = 500;
inline constexpr uint32_t kSpectrumCap = 8192;

using Spectrum = std::array<uint32_t, kSpectrumBins>;

// Any thread; allocates nothing.
void ComputeSpectrum(std::span<const int16_t> samples, Spectrum& spectrum);

// The first values of a packet of 16-bit little-endian bytes, at most
// kSpectrumPoints of them (an odd last byte is no value).
size_t SamplesOfPacket(std::span<const uint8_t> packet, std::span<int16_t, kSpectrumPoints> samples);

}  // namespace halvorn::audio
