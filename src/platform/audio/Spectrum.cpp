#include "platform/audio/Spectrum.h"

#include <kiss_fftr.h>

#include <cmath>
#include <cstdlib>

Spectrum::~Spectrum() {
    for (auto& p : plans) kiss_fftr_free(p.second);
}

void Spectrum::compute(int size, const float* samples, float* out) {
    void*& plan = plans[size];
    if (!plan) plan = kiss_fftr_alloc(size, 0, nullptr, nullptr);
    windowed.resize(static_cast<size_t>(size));
    std::vector<kiss_fft_cpx> spectrum(static_cast<size_t>(size / 2 + 1));
    const double pi = std::acos(-1.0);
    for (int i = 0; i < size; ++i)
        windowed[i] = samples[i] * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * pi * i / size));
    kiss_fftr(static_cast<kiss_fftr_cfg>(plan), windowed.data(), spectrum.data());
    const float scale = 2.0f / static_cast<float>(size);
    for (int k = 0; k < size / 2; ++k) out[k] = std::hypot(spectrum[k].r, spectrum[k].i) * scale;
    for (int k = size / 2; k < size; ++k) out[k] = 0.0f;
}
