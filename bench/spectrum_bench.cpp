// The spectrum of one 1024-value packet, beside FFTW computing the same
// 1024-point transform of the same input (complex and real-input plans,
// FFTW_MEASURE) followed by the same magnitudes, in the same run.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <random>
#include <vector>

#include "audio/spectrum.h"

namespace {

using halvorn::audio::kSpectrumBins;
using halvorn::audio::kSpectrumCap;
using halvorn::audio::kSpectrumPoints;
using halvorn::audio::Spectrum;

// Music-like input: a few tones and noise, as loud as a song's middle.
std::vector<int16_t> Packet() {
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 800);
  std::vector<int16_t> samples(kSpectrumPoints);
  for (size_t n = 0; n < samples.size(); ++n) {
    const double t = static_cast<double>(n);
    samples[n] = static_cast<int16_t>(
        std::lround(6000 * std::sin(t * 0.05) + 3000 * std::sin(t * 0.31) + 1500 * std::sin(t * 1.7) + noise(random)));
  }
  return samples;
}

template <typename Complex>
void Magnitudes(const Complex* out, Spectrum& spectrum) {
  spectrum[0] = 0;
  for (size_t k = 1; k < kSpectrumBins; ++k) {
    const double magnitude = std::sqrt((out[k][0] * out[k][0] + out[k][1] * out[k][1]) / kSpectrumPoints);
    spectrum[k] = magnitude >= kSpectrumCap ? kSpectrumCap : static_cast<uint32_t>(magnitude);
  }
}

void BM_Spectrum(benchmark::State& state) {
  const std::vector<int16_t> samples = Packet();
  Spectrum spectrum;
  for (auto _ : state) {
    halvorn::audio::ComputeSpectrum(samples, spectrum);
    benchmark::DoNotOptimize(spectrum.data());
  }
}
BENCHMARK(BM_Spectrum);

// FFTW's complex 1024-point transform of the packet, planned with FFTW_MEASURE.
class ComplexPlan {
 public:
  explicit ComplexPlan(const std::vector<int16_t>& samples)
      : in_(fftw_alloc_complex(kSpectrumPoints)),
        out_(fftw_alloc_complex(kSpectrumPoints)),
        plan_(fftw_plan_dft_1d(kSpectrumPoints, in_, out_, FFTW_FORWARD, FFTW_MEASURE)),
        samples_(samples) {
    Load();
  }
  ~ComplexPlan() {
    fftw_destroy_plan(plan_);
    fftw_free(in_);
    fftw_free(out_);
  }
  void Load() {
    for (size_t n = 0; n < kSpectrumPoints; ++n) {
      in_[n][0] = samples_[n];
      in_[n][1] = 0;
    }
  }
  const fftw_complex* Execute() {
    fftw_execute(plan_);
    return out_;
  }

 private:
  fftw_complex* in_;
  fftw_complex* out_;
  fftw_plan plan_;
  const std::vector<int16_t>& samples_;
};

void BM_FftwComplexSpectrum(benchmark::State& state) {
  const std::vector<int16_t> samples = Packet();
  ComplexPlan plan(samples);
  Spectrum spectrum;
  for (auto _ : state) {
    plan.Load();
    Magnitudes(plan.Execute(), spectrum);
    benchmark::DoNotOptimize(spectrum.data());
  }
}
BENCHMARK(BM_FftwComplexSpectrum);

// The transform alone, nothing around it: the floor no spectrum goes under.
void BM_FftwComplexTransformOnly(benchmark::State& state) {
  const std::vector<int16_t> samples = Packet();
  ComplexPlan plan(samples);
  for (auto _ : state) benchmark::DoNotOptimize(plan.Execute());
}
BENCHMARK(BM_FftwComplexTransformOnly);

void BM_FftwRealSpectrum(benchmark::State& state) {
  const std::vector<int16_t> samples = Packet();
  double* in = fftw_alloc_real(kSpectrumPoints);
  fftw_complex* out = fftw_alloc_complex(kSpectrumPoints / 2 + 1);
  const fftw_plan plan = fftw_plan_dft_r2c_1d(kSpectrumPoints, in, out, FFTW_MEASURE);
  Spectrum spectrum;
  for (auto _ : state) {
    for (size_t n = 0; n < kSpectrumPoints; ++n) in[n] = samples[n];
    fftw_execute(plan);
    Magnitudes(out, spectrum);
    benchmark::DoNotOptimize(spectrum.data());
  }
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(out);
}
BENCHMARK(BM_FftwRealSpectrum);

}  // namespace
