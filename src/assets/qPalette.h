#pragma once
// Colour gradient: RGB keys at positions, read with cosine interpolation.
#include <array>
#include <map>

using PaletteColor = std::array<float, 3>;

float cosineInterpolate(float a, float b, float x);

struct qPalette {
    // Sets the colour at exactly `position`, adding or replacing the key.
    void addColor(float position, const float colour[3]);
    PaletteColor getColor(float t) const;

    static void toRGBA(const float* values, const float* alphas, unsigned char* out, int count, const qPalette& palette);
    static void toRGB(const float* values, unsigned char* out, int count, const qPalette& palette);

    std::map<float, PaletteColor> keys;
    bool wrap = false;
};
