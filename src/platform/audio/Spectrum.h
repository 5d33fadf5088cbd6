#pragma once
// Magnitude spectra of real sample blocks (kissfft). Each size keeps its plan,
// its window table and its work buffers, made on its first use.
#include <map>
#include <memory>
#include <vector>

class Spectrum {
public:
    Spectrum();
    ~Spectrum();
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;

    // size is a power of two from 2 on. Applies a Hann window to the size
    // samples, writes size/2 magnitudes (2|X[k]|/size: a full-scale sine
    // gives 0.5 at its bin) and then size/2 zeros into out.
    void compute(int size, const float* samples, float* out);

private:
    struct Plan;
    std::map<int, std::unique_ptr<Plan>> plans;
};
