#pragma once
// Magnitude spectra of real sample blocks (kissfft), one plan per size.
#include <map>
#include <vector>

class Spectrum {
public:
    Spectrum() = default;
    ~Spectrum();
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;

    // size is a power of two from 2 on. Applies a Hann window to the size
    // samples, writes size/2 magnitudes (2|X[k]|/size: a full-scale sine
    // gives 0.5 at its bin) and then size/2 zeros into out.
    void compute(int size, const float* samples, float* out);

private:
    std::map<int, void*> plans;
    std::vector<float> windowed;
};
