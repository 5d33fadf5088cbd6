#include <benchmark/benchmark.h>
#include <kiss_fftr.h>

#include <cmath>
#include <vector>

#include "platform/audio/Spectrum.h"

// The spectrum a spectrum function asks for every frame, against the bare
// transform of the same size: the window and the magnitudes should cost
// little beside it, with no table rebuilt per call.
static std::vector<float> blockOf(int size) {
    std::vector<float> samples(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) samples[static_cast<size_t>(i)] = std::sin(0.05f * static_cast<float>(i));
    return samples;
}

static void BM_SpectrumBareTransform(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    std::vector<float> samples = blockOf(size);
    std::vector<kiss_fft_cpx> bins(static_cast<size_t>(size / 2 + 1));
    kiss_fftr_cfg config = kiss_fftr_alloc(size, 0, nullptr, nullptr);
    for (auto _ : state) {
        kiss_fftr(config, samples.data(), bins.data());
        benchmark::DoNotOptimize(bins.data());
    }
    kiss_fftr_free(config);
}
BENCHMARK(BM_SpectrumBareTransform)->Arg(1024)->Arg(8192);

static void BM_SpectrumCompute(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    std::vector<float> samples = blockOf(size), out(static_cast<size_t>(size));
    Spectrum spectrum;
    for (auto _ : state) {
        spectrum.compute(size, samples.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SpectrumCompute)->Arg(1024)->Arg(8192);
