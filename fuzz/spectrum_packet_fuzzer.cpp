// What the sound server delivers (or a raw file halvornctl reads) as a
// packet: any bytes. The spectrum reads at most 1024 values of it, keeps
// bin 0 at 0 and every bin at the cap or under, and gives the plain
// transform's numbers bit for bit.
#include <cstdlib>
#include <span>

#include "audio/spectrum.h"
#include "support/plain_spectrum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace halvorn::audio;
  std::array<int16_t, kSpectrumPoints> samples{};
  const size_t count = SamplesOfPacket(std::span(data, size), samples);
  if (count > kSpectrumPoints || count != std::min(size / 2, kSpectrumPoints)) abort();
  Spectrum spectrum;
  ComputeSpectrum(std::span<const int16_t>(samples.data(), count), spectrum);
  if (spectrum[0] != 0) abort();
  for (uint32_t value : spectrum) {
    if (value > kSpectrumCap) abort();
  }
  if (spectrum != PlainTransform(std::span<const int16_t>(samples.data(), count))) abort();
  return 0;
}
