/*
 * Computes windowed magnitude spectra with kissfft's real transform, keeping one Plan per block
 * size in a map. The kissfft config, the Hann table and the work buffers for a size are built on
 * its first compute and reused by every later compute of that size.
 */
#include "platform/audio/Spectrum.h"

#include <kiss_fftr.h>

#include <cmath>
#include <cstdlib>

struct Spectrum::Plan {
    explicit Plan(int size)
        : config(kiss_fftr_alloc(size, 0, nullptr, nullptr)),
          window(static_cast<size_t>(size)),
          windowed(static_cast<size_t>(size)),
          bins(static_cast<size_t>(size / 2 + 1)) {
        const double pi = std::acos(-1.0);
        // w[i] = 0.5 - 0.5 cos(2πi/size). For size 4 this gives 0, 0.5, 1, 0.5, so the last sample
        // is not zero.
        for (int i = 0; i < size; ++i) window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * pi * i / size));
    }
    ~Plan() { kiss_fftr_free(config); }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    kiss_fftr_cfg config;
    std::vector<float> window;  // Hann window of the size
    std::vector<float> windowed;
    std::vector<kiss_fft_cpx> bins;
};

Spectrum::Spectrum() = default;

Spectrum::~Spectrum() = default;

void Spectrum::compute(int size, const float* samples, float* out) {
    std::unique_ptr<Plan>& plan = plans[size];
    if (!plan) plan = std::make_unique<Plan>(size);
    Plan& p = *plan;
    for (int i = 0; i < size; ++i) p.windowed[i] = samples[i] * p.window[i];
    kiss_fftr(p.config, p.windowed.data(), p.bins.data());
    // The factor 2/size undoes the transform's growth with size and counts the mirrored
    // negative-frequency half.
    const float scale = 2.0f / static_cast<float>(size);
    for (int k = 0; k < size / 2; ++k) out[k] = std::hypot(p.bins[k].r, p.bins[k].i) * scale;
    for (int k = size / 2; k < size; ++k) out[k] = 0.0f;
}
