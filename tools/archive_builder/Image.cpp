/*
 * Implements the shared 8-bit image buffer and the value-noise helpers. Pixels are stored row
 * after row, top row first, with c bytes each; set clamps and rounds float colours into bytes, get
 * reads them back as floats, and the encoders hand the buffer to stb_image_write, which appends
 * its output to a std::string through appendBytes. The noise is deterministic: hash2 and hash3
 * turn integer lattice points into values in [0, 1), noise2 and noise3 blend lattice corners with
 * a smooth fade, and fbm2 and fbm3 add octaves of those.
 */
#include "Image.h"

#include <algorithm>
#include <cmath>

#include <stb_image_write.h>

// t is not clamped, so values outside 0..1 extrapolate beyond a or b.
Rgb mix(const Rgb& a, const Rgb& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb operator*(const Rgb& a, float k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb operator+(const Rgb& a, const Rgb& b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

Image::Image(int width, int height, int channels)
    : w(width), h(height), c(channels), px(static_cast<size_t>(width) * height * channels, 0) {}

namespace {
// Clamps to 0..1, then rounds: 0.5 gives lround(127.5) = 128.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); }

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<size_t>(size));
}
}  // namespace

void Image::set(int x, int y, const Rgb& colour, float alpha) {
    // Writes outside the image are ignored.
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * c];
    p[0] = toByte(colour.r);
    p[1] = toByte(colour.g);
    p[2] = toByte(colour.b);
    // Three-channel images ignore alpha.
    if (c == 4) p[3] = toByte(alpha);
}

Rgb Image::get(int x, int y) const {
    // Reads outside the image return the nearest border pixel, e.g. get(-3, 0) returns pixel (0,
    // 0).
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * c];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

std::string Image::encodeJpeg(int quality) const {
    std::string out;
    stbi_write_jpg_to_func(appendBytes, &out, w, h, c, px.data(), quality);
    return out;
}

std::string Image::encodePng() const {
    std::string out;
    // The row stride is w * c because rows are packed with no padding.
    stbi_write_png_to_func(appendBytes, &out, w, h, c, px.data(), w * c);
    return out;
}

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

float smoothstep(float edge0, float edge1, float x) {
    float t = clamp01((x - edge0) / (edge1 - edge0));
    // x at edge0 gives 0, at edge1 gives 1 and midway 0.5, with zero slope at both ends.
    return t * t * (3.0f - 2.0f * t);
}

namespace {
uint32_t mixBits(uint32_t v) {
    // Alternating xor-shifts and multiplications spread every input bit over the whole word.
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}
float fade(float t) { return t * t * (3.0f - 2.0f * t); }
}  // namespace

float hash2(int x, int y, uint32_t seed) {
    uint32_t v = mixBits(static_cast<uint32_t>(x) * 0x8da6b343U ^ static_cast<uint32_t>(y) * 0xd8163841U ^ seed);
    // Keeps the top 24 bits, which a float holds exactly, and divides by 2^24, so the result is at
    // most 1 - 2^-24 and never reaches 1.
    return static_cast<float>(v >> 8) / 16777216.0f;
}

float hash3(int x, int y, int z, uint32_t seed) {
    uint32_t v = mixBits(static_cast<uint32_t>(x) * 0x8da6b343U ^ static_cast<uint32_t>(y) * 0xd8163841U ^
                         static_cast<uint32_t>(z) * 0xcb1ab31fU ^ seed);
    return static_cast<float>(v >> 8) / 16777216.0f;
}

float noise2(float x, float y, uint32_t seed) {
    // floor, not truncation, so negatives land in the right cell: x = -0.25 gives xi = -1 and
    // fraction 0.75.
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    float fx = fade(x - xi), fy = fade(y - yi);
    float a = hash2(xi, yi, seed), b = hash2(xi + 1, yi, seed);
    float c = hash2(xi, yi + 1, seed), d = hash2(xi + 1, yi + 1, seed);
    // Bilinear blend of the four corners, so the result stays between the smallest and largest
    // corner value.
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float noise3(float x, float y, float z, uint32_t seed) {
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y)),
        zi = static_cast<int>(std::floor(z));
    float fx = fade(x - xi), fy = fade(y - yi), fz = fade(z - zi);
    float v[2];
    // Two bilinear blends, on the z and z + 1 slices, then a blend between them along z.
    for (int k = 0; k < 2; ++k) {
        float a = hash3(xi, yi, zi + k, seed), b = hash3(xi + 1, yi, zi + k, seed);
        float c = hash3(xi, yi + 1, zi + k, seed), d = hash3(xi + 1, yi + 1, zi + k, seed);
        float ab = a + (b - a) * fx, cd = c + (d - c) * fx;
        v[k] = ab + (cd - ab) * fy;
    }
    return v[0] + (v[1] - v[0]) * fz;
}

float fbm2(float x, float y, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave hashes with its own seed offset, i * 101, so octaves do not repeat the same
        // lattice values.
        sum += amp * noise2(x, y, seed + static_cast<uint32_t>(i) * 101U);
        norm += amp;
        x *= 2.0f;
        y *= 2.0f;
        amp *= 0.5f;
    }
    // Dividing by the summed weights keeps the result in the corner range for any octave count:
    // three octaves give norm 0.5 + 0.25 + 0.125 = 0.875.
    return sum / norm;
}

float fbm3(float x, float y, float z, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * noise3(x, y, z, seed + static_cast<uint32_t>(i) * 101U);
        norm += amp;
        // Each octave turned against the last (a rotation, then twice the frequency), so no lattice axis shows.
        const float rx = 0.80f * x - 0.60f * y, ry = 0.36f * x + 0.48f * y - 0.80f * z,
                    rz = 0.48f * x + 0.64f * y + 0.60f * z;
        x = 2.0f * rx;
        y = 2.0f * ry;
        z = 2.0f * rz;
        amp *= 0.5f;
    }
    return sum / norm;
}
