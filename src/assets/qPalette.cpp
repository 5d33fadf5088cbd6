/*
 * Keeps RGB keys ordered by position in a map and turns numbers into colours. getColor wraps t
 * into [0,1), finds the keys on either side of it and blends each channel with a cosine ease.
 * toRGB and toRGBA run getColor over arrays and pack the channels into bytes. With wrap set, the
 * gap between the last and first key is bridged across 1.0; without it the end keys' colours are
 * held flat out to 0 and 1.
 */
#include "assets/qPalette.h"

#include <cmath>
#include <iterator>

namespace {
constexpr double kPi = 3.14159265358979323846;

unsigned char toByte(float channel) {
    const float scaled = channel * 255.0f;
    if (!(std::fabs(scaled) < 1e18f)) return 0;  // not representable as an integer
    return static_cast<unsigned char>(static_cast<long long>(scaled) & 0xff);
}
}  // namespace

// x=0 gives a, x=1 gives b and x=0.5 the midpoint, with the change easing in and out at both ends.
float cosineInterpolate(float a, float b, float x) {
    const float c = static_cast<float>((std::cos(kPi * x) + 1.0) * 0.5);
    return a * c + (1.0f - c) * b;
}

void qPalette::addColor(float position, const float colour[3]) {
    keys[position] = PaletteColor{colour[0], colour[1], colour[2]};
}

PaletteColor qPalette::getColor(float t) const {
    // Keeps the fraction: 1.25 becomes 0.25 and -0.25 becomes 0.75.
    t = static_cast<float>(t - std::floor(t));
    if (keys.empty()) return PaletteColor{0, 0, 0};
    auto found = keys.lower_bound(t);
    float p0, p1;
    PaletteColor c0, c1;
    if (found == keys.end()) {
        auto last = std::prev(keys.end());
        p0 = last->first;
        c0 = last->second;
        // With keys 0.2 and 0.8 and wrap set, t=0.9 gives p0=0.8, p1=1.2 and f=0.25.
        if (wrap) {
            p1 = keys.begin()->first + 1.0f;
            c1 = keys.begin()->second;
        } else {
            p1 = 1.0f;
            c1 = last->second;
        }
    } else if (found == keys.begin()) {
        p1 = found->first;
        c1 = found->second;
        // With keys 0.2 and 0.8 and wrap set, t=0.1 gives p0=-0.2, p1=0.2 and f=0.75.
        if (wrap) {
            auto last = std::prev(keys.end());
            p0 = last->first - 1.0f;
            c0 = last->second;
        } else {
            p0 = 0.0f;
            c0 = found->second;
        }
    } else {
        p1 = found->first;
        c1 = found->second;
        p0 = std::prev(found)->first;
        c0 = std::prev(found)->second;
    }
    const float span = p1 - p0;
    // A zero span yields c0 unchanged. An exact key hit from above gives f=1, which is that key's
    // colour.
    const float f = span > 0.0f ? (t - p0) / span : 0.0f;
    return PaletteColor{cosineInterpolate(c0[0], c1[0], f), cosineInterpolate(c0[1], c1[1], f),
                        cosineInterpolate(c0[2], c1[2], f)};
}

// out needs 4*count bytes; values and alphas each need count entries.
void qPalette::toRGBA(const float* values, const float* alphas, unsigned char* out, int count,
                      const qPalette& palette) {
    for (int i = 0; i < count; ++i) {
        const PaletteColor c = palette.getColor(values[i]);
        for (int k = 0; k < 3; ++k) out[4 * i + k] = toByte(c[k]);
        out[4 * i + 3] = toByte(alphas[i]);
    }
}

// out needs 3*count bytes.
void qPalette::toRGB(const float* values, unsigned char* out, int count, const qPalette& palette) {
    for (int i = 0; i < count; ++i) {
        const PaletteColor c = palette.getColor(values[i]);
        for (int k = 0; k < 3; ++k) out[3 * i + k] = toByte(c[k]);
    }
}
