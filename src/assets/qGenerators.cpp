/*
 * Procedural content built from a few layers. Per-value helpers apply a function to every float of
 * an image. Hashes map integers or floats into [0, 1) using noiseTable. valueNoise builds tileable
 * octave noise from latticeHash. The sprite and noise builders run these steps in a fixed order
 * and hand the floats to qPalette for colour. The curve builders sample sine or FM waves as keys
 * of a new qParameter. Every image step returns without touching storage when either side is zero
 * or negative.
 */
#include "assets/qGenerators.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "assets/qPalette.h"
#include "timeline/qParameter.h"

const float noiseTable[11] = {10.127f, 3.1689f, 5.146f, 3.2395f, 6.23542f, 5.21f,
                              8.985f,  9.342f,  64.234f, 23.95f, 14.679341f};

namespace {

constexpr double kPi = 3.14159265358979323846;

// The product is taken in size_t, so large sides cannot overflow int. A non-positive side makes
// every loop run zero times.
size_t valueCount(int w, int h) {
    if (w <= 0 || h <= 0) return 0;
    return static_cast<size_t>(w) * static_cast<size_t>(h);
}

// Every value of the image through f(v).
template <typename F>
void eachValue(float* image, int w, int h, F f) {
    const size_t n = valueCount(w, h);
    for (size_t i = 0; i < n; ++i) image[i] = f(image[i]);
}

// Every value through f(v, other value).
template <typename F>
void eachPair(float* image, const float* other, int w, int h, F f) {
    const size_t n = valueCount(w, h);
    for (size_t i = 0; i < n; ++i) image[i] = f(image[i], other[i]);
}

// Every value from its row and column, as offsets from the centre in units of the sides.
template <typename F>
void eachPlace(float* image, int w, int h, F f) {
    if (valueCount(w, h) == 0) return;
    for (int j = 0; j < h; ++j)
        for (int k = 0; k < w; ++k) {
            // For h = 4, rows map to -0.5, -0.25, 0 and 0.25, so row h / 2 is the centre and the
            // last row stays below 0.5.
            const float a = static_cast<float>(j) / static_cast<float>(h) - 0.5f;
            const float b = static_cast<float>(k) / static_cast<float>(w) - 0.5f;
            image[static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(k)] = f(a, b);
        }
}

// The table entry of an index taken modulo 11, negative indices included.
float tableAt(long long index) { return noiseTable[((index % 11) + 11) % 11]; }

// A float truncated toward zero; 0 for what no integer holds.
long long truncated(float v) {
    // NaN and infinities fail this test too, so they give 0. Converting a float that no long long
    // holds would be undefined behaviour.
    if (!(std::fabs(v) < 1e15f)) return 0;
    return static_cast<long long>(v);
}

// A product of 32-bit integers, wrapped as 32-bit integer arithmetic wraps.
int32_t wrappedProduct(uint32_t a, uint32_t b, uint32_t c) { return static_cast<int32_t>(a * b * c); }

// Gives a value in [0, 1) for finite z, negatives included: frac(-0.25) is 0.75.
double frac(double z) { return z - std::floor(z); }

// A fraction as a float within [0, 1): rounding must not reach 1.
float unitFloat(double fraction) {
    const float f = static_cast<float>(fraction);
    // NaN fails this test and gives 0. A double just below 1 can round to 1.0f, so the largest
    // float below 1 is used instead.
    if (!(f >= 0.0f)) return 0.0f;
    return f < 1.0f ? f : std::nextafter(1.0f, 0.0f);
}

}  // namespace

void imageSpot(float* image, int w, int h) {
    eachPlace(image, w, h, [](float a, float b) {
        const float s = a * a + b * b;
        // The value is 1 at the centre. At a = 0.25, b = 0, s is 0.0625, giving 0.75. At the
        // middle of an edge, a = -0.5 gives s = 0.25 and so 0; corners are 0.
        return s <= 0.25f ? 1.0f - 4.0f * s : 0.0f;
    });
}

void imageCosSpot(float* image, int w, int h) {
    eachPlace(image, w, h, [](float a, float b) {
        const float r = std::sqrt(a * a + b * b);
        // At r = 0.25 the value is cos(pi / 4), about 0.707. At r = 0.5 it reaches 0.
        return r <= 0.5f ? static_cast<float>(std::cos(kPi * r)) : 0.0f;
    });
}

void imageSoftDisc(float* image, float inner, int w, int h) {
    eachPlace(image, w, h, [inner](float a, float b) {
        const float r = std::sqrt(a * a + b * b);
        if (r > 0.5f) return 0.0f;
        if (2.0f * r <= inner) return 1.0f;
        // 2r runs from inner up to 1, so the cosine argument runs from 0 to about pi. The 1.0001
        // keeps the divisor non-zero when inner is 1. For example, inner 0.5 and r 0.375 give 0.25
        // / 0.5001, which is about 0.5, so cos is near 0 and the value is near 0.5.
        return static_cast<float>((std::cos(kPi * (2.0f * r - inner) / (1.0001f - inner)) + 1.0) * 0.5);
    });
}

void imagePow(float* image, float power, int w, int h) {
    eachValue(image, w, h, [power](float v) { return std::pow(v, power); });
}

void imageLerp(float* image, const float* other, float t, int w, int h) {
    eachPair(image, other, w, h, [t](float v, float o) { return (1.0f - t) * v + t * o; });
}

void imageCopy(float* image, const float* source, int w, int h) {
    eachPair(image, source, w, h, [](float, float s) { return s; });
}

void imageMul(float* image, const float* other, int w, int h) {
    eachPair(image, other, w, h, [](float v, float o) { return v * o; });
}

void imageAdd(float* image, const float* other, int w, int h) {
    eachPair(image, other, w, h, [](float v, float o) { return v + o; });
}

void imageSub(float* image, const float* other, int w, int h) {
    eachPair(image, other, w, h, [](float v, float o) { return v - o; });
}

void imageAddScalar(float* image, float s, int w, int h) {
    eachValue(image, w, h, [s](float v) { return v + s; });
}

void imageMulScalar(float* image, float s, int w, int h) {
    eachValue(image, w, h, [s](float v) { return v * s; });
}

void imageDivScalar(float* image, float s, int w, int h) {
    eachValue(image, w, h, [s](float v) { return v / s; });
}

void imageClamp(float* image, float lo, float hi, int w, int h) {
    // NaN passes both tests and stays NaN.
    eachValue(image, w, h, [lo, hi](float v) { return v < lo ? lo : (v > hi ? hi : v); });
}

void imageThreshold(float* image, int w, int h) {
    eachValue(image, w, h, [](float v) { return v < 0.5f ? 0.0f : 1.0f; });
}

float latticeHash(int row, int column, float seed) {
    // Row, column and seed are mixed with table entries. Only the fractional part of the result is
    // kept at the end.
    const float x = static_cast<float>(139.7 * column + (215.97 * row + tableAt(row)) + 101.37 + seed);
    // Converting to uint32 makes the multiplication wrap modulo 2^32 instead of overflowing a
    // signed int, for negative rows too.
    const int32_t product = wrappedProduct(171u, static_cast<uint32_t>(row), static_cast<uint32_t>(column));
    const double y = x + (seed + 3.21) * tableAt(171LL * row + column) + 1.9753 * product;
    return unitFloat(frac(y));
}

float hashInt(int a) {
    const float x = static_cast<float>(135.7 * a + tableAt(a));
    const uint32_t scaled = 171u * static_cast<uint32_t>(a);
    const int32_t square = wrappedProduct(scaled, scaled, 1u);
    const double y = x + 3.21 * tableAt(171LL * a) + 1.9753 * square;
    return unitFloat(frac(y));
}

float hashFloat(float x) {
    // b lies in [0, 11), so truncating it gives a table index from 0 to 10.
    const float b = static_cast<float>(11.0 * frac(193.5 * x));
    const float u = static_cast<float>(5.0 * b + tableAt(truncated(b)));
    const float d = static_cast<float>(11.0 * frac(b));
    return unitFloat(frac(static_cast<double>(u) + static_cast<double>(d) * d + 3.21 * tableAt(truncated(d))));
}

float hashFloat2(float a, float b) { return (hashFloat(a) + hashFloat(b)) * 0.5f; }

float hashFloat3(float a, float b, float c) { return (hashFloat(a) + hashFloat(b) + hashFloat(c)) / 3.0f; }

namespace {

// Where pixel i of a side of n pixels falls between the lattice points of
// an octave, the points wrapping round at the edges.
struct LatticeStep {
    int before, after;
    float fraction;
};

LatticeStep latticeStep(int i, int n, int lattice) {
    // The pixel centre is measured in lattice units, with lattice points at cell centres. For 16
    // pixels on a lattice of 8, pixel 0 lands at -0.25: before becomes 7, after 0 and fraction
    // 0.75. Edge pixels therefore blend the last and first points, which is what makes the image
    // tile.
    const float at = static_cast<float>(lattice) * (static_cast<float>(i) + 0.5f) / static_cast<float>(n) - 0.5f;
    LatticeStep step;
    step.before = static_cast<int>(std::floor(at));
    step.fraction = at - static_cast<float>(step.before);
    step.after = step.before + 1;
    if (step.before < 0) step.before = lattice - 1;
    if (step.after >= lattice) step.after = 0;
    return step;
}

}  // namespace

void valueNoise(float* out, int w, int h, float seed, float persistence) {
    const size_t n = valueCount(w, h);
    if (n == 0) return;
    const int larger = w > h ? w : h;
    // Sides of 256 and 300 both give 8. Sides below 8 give at most 2, so no octave runs and every
    // value stays 0.5.
    int octaves = 0;  // the whole part of log2 of the larger side
    while ((larger >> (octaves + 1)) != 0) ++octaves;

    // The octave loop runs m = octaves - 2 times, and (1 - p) / (1 - persistence) is the sum of
    // persistence^i for i from 0 to m - 1. For persistence 0.5 and a side of 256, m is 6, the sum
    // is 1.96875, and g starts at about 0.508. The first octave then gets about 0.254 and the next
    // about 0.127.
    const float p = std::pow(persistence, static_cast<float>(octaves - 2));
    // With persistence 1 the normaliser's 0 / 0 is the number of octaves.
    float g = persistence == 1.0f ? 1.0f / static_cast<float>(octaves > 2 ? octaves - 2 : 1)
                                  : 1.0f / ((1.0f - p) / (1.0f - persistence));

    for (size_t i = 0; i < n; ++i) out[i] = 0.0f;
    int lattice = 4;
    for (int octave = 3; octave <= octaves; ++octave) {
        // The lattice doubles before it is used, so octaves run on 8, 16, ... up to 2^octaves
        // points per side.
        lattice *= 2;
        g *= persistence;
        for (int j = 0; j < h; ++j) {
            const LatticeStep y = latticeStep(j, h, lattice);
            const int y0 = y.before, y1 = y.after;
            const float fy = y.fraction;
            for (int k = 0; k < w; ++k) {
                const LatticeStep x = latticeStep(k, w, lattice);
                const int x0 = x.before, x1 = x.after;
                const float fx = x.fraction;
                const float a = latticeHash(y0, x0, seed), b = latticeHash(y0, x1, seed);
                const float c = latticeHash(y1, x0, seed), d = latticeHash(y1, x1, seed);
                // The four corner hashes are blended along x with fx, then the two results along y
                // with fy.
                const float v = cosineInterpolate(cosineInterpolate(a, b, fx), cosineInterpolate(c, d, fx), fy);
                // Subtracting 0.5 centres each octave on zero. The final pass adds 0.5 back once.
                out[static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(k)] += (v - 0.5f) * g;
            }
        }
    }
    for (size_t i = 0; i < n; ++i) out[i] += 0.5f;
}

void makeSpriteImage(unsigned char* rgba, int w, int h, float seed, float persistence, float spotPower, float mix,
                     float contrast, float brightness, const qPalette& palette) {
    const size_t n = valueCount(w, h);
    // Images larger than INT_MAX values are refused because the palette call takes an int count.
    if (n == 0 || n > static_cast<size_t>(std::numeric_limits<int>::max())) return;
    std::vector<float> noise(n), adjusted(n), spot(n);
    valueNoise(noise.data(), w, h, seed, persistence);
    imageSpot(spot.data(), w, h);
    // An exponent near 0 flattens the spot towards 1 inside its disc, while 0 outside stays 0. The
    // 1.0001 keeps the exponent positive at spotPower 1; spotPower 0.5 turns 0.25 into about 0.5.
    imagePow(spot.data(), 1.0001f - spotPower, w, h);
    imageLerp(noise.data(), spot.data(), mix, w, h);
    // The mixed noise is kept in adjusted before it is multiplied by the spot. adjusted then feeds
    // the alpha and noise feeds the colour.
    imageCopy(adjusted.data(), noise.data(), w, h);
    imageMul(noise.data(), spot.data(), w, h);

    // Values are scaled by 1 / c about the fixed point 1 - brightness / 2. Contrast 0 gives c near
    // 1, so almost no change. Contrast 0.5 gives c = 0.501^4, about 0.063, which stretches by
    // about 16.
    const float level = (1.0f - brightness) * 0.5f;
    const float c = std::pow(1.001f - contrast, 4.0f);
    imageAddScalar(adjusted.data(), -0.5f - level, w, h);
    imageMulScalar(adjusted.data(), 1.0f / c, w, h);
    imageAddScalar(adjusted.data(), level + 0.5f, w, h);
    imageClamp(adjusted.data(), 0.0f, 1.0f, w, h);
    imageMul(spot.data(), adjusted.data(), w, h);
    qPalette::toRGBA(noise.data(), spot.data(), rgba, static_cast<int>(n), palette);
}

void makeNoiseImage(unsigned char* rgb, int w, int h, float seed, float persistence, const qPalette& palette) {
    const size_t n = valueCount(w, h);
    if (n == 0 || n > static_cast<size_t>(std::numeric_limits<int>::max())) return;
    std::vector<float> noise(n);
    valueNoise(noise.data(), w, h, seed, persistence);
    qPalette::toRGB(noise.data(), rgb, static_cast<int>(n), palette);
}

std::unique_ptr<qParameter> makeSineWave(float amplitude, float frequency, float phase, int count) {
    auto curve = std::make_unique<qParameter>();
    for (int i = 0; i < count; ++i) {
        // The keys cover [0, 1) without a key at 1, and a count of 0 or less adds none. For
        // frequency 2 and count 4, t runs 0, 0.25, 0.5, 0.75 and the angles are 0, pi, 2pi and
        // 3pi.
        const float t = static_cast<float>(i) / static_cast<float>(count);
        curve->setKey(t, static_cast<float>(amplitude * std::sin(frequency * t * 2.0 * kPi + phase * kPi / 180.0)));
    }
    return curve;
}

std::unique_ptr<qParameter> makeFmWave(const qParameter& amplitude, const qParameter& frequency,
                                       const qParameter& phase, int count) {
    auto curve = std::make_unique<qParameter>();
    // The guard avoids dividing by a zero count; with count 0 or less the loop adds no keys
    // anyway.
    const float step = count > 0 ? static_cast<float>(1.0 / count) : 0.0f;
    float s = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(count);
        // Summing frequency over the steps keeps the phase continuous when the frequency changes.
        // Because s grows before use, a constant frequency f gives s = f (i + 1) / count, one step
        // ahead of makeSineWave.
        s += frequency.evaluate(t) * step;
        const double angle = 2.0 * kPi * s + phase.evaluate(t) * kPi / 180.0;
        curve->setKey(t, static_cast<float>(amplitude.evaluate(t) * std::sin(angle)));
    }
    return curve;
}
