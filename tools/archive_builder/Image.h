#pragma once
// Pixel buffers and the small procedural helpers the picture generators share.
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    float r, g, b;
};

Rgb mix(const Rgb& a, const Rgb& b, float t);
Rgb operator*(const Rgb& a, float k);
Rgb operator+(const Rgb& a, const Rgb& b);

// An 8-bit image, rows top first, 3 (RGB) or 4 (RGBA) channels.
class Image {
public:
    Image(int width, int height, int channels);
    int width() const { return w; }
    int height() const { return h; }
    int channels() const { return c; }
    const std::vector<uint8_t>& pixels() const { return px; }
    // Colour components in 0..1, clamped.
    void set(int x, int y, const Rgb& colour, float alpha = 1.0f);
    Rgb get(int x, int y) const;

    std::string encodeJpeg(int quality = 90) const;
    std::string encodePng() const;

private:
    int w, h, c;
    std::vector<uint8_t> px;
};

float clamp01(float v);
float smoothstep(float edge0, float edge1, float x);
// Deterministic hash of integer coordinates to [0, 1).
float hash2(int x, int y, uint32_t seed);
float hash3(int x, int y, int z, uint32_t seed);
// Value noise with smooth interpolation, about [0, 1].
float noise2(float x, float y, uint32_t seed);
float noise3(float x, float y, float z, uint32_t seed);
// Sums of octaves, about [0, 1]; fbm3 turns each octave against the last.
float fbm2(float x, float y, int octaves, uint32_t seed);
float fbm3(float x, float y, float z, int octaves, uint32_t seed);

// A size x size RGB image with f(u, v) at every pixel centre, u and v in
// [0, 1) (v down the rows).
template <typename F>
Image paintSquare(int size, F f) {
    Image image(size, size, 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.set(x, y, f((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                              (static_cast<float>(y) + 0.5f) / static_cast<float>(size)));
    return image;
}
