#include "SkyBoxes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "Vec.h"

namespace {

// Cube corners of each face at texture coordinates (0,0), (1,0), (0,1) and
// (1,1), as the sky box draws them (Z up).
const float kCorners[6][4][3] = {
    {{1, -1, 1}, {1, 1, 1}, {-1, -1, 1}, {-1, 1, 1}},        // up
    {{-1, 1, -1}, {-1, -1, -1}, {-1, 1, 1}, {-1, -1, 1}},    // left
    {{1, 1, -1}, {-1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},        // forward
    {{1, -1, -1}, {1, 1, -1}, {1, -1, 1}, {1, 1, 1}},        // right
    {{-1, -1, -1}, {1, -1, -1}, {-1, -1, 1}, {1, -1, 1}},    // back
    {{-1, -1, -1}, {-1, 1, -1}, {1, -1, -1}, {1, 1, -1}},    // down
};

float fbm(Vec p, int octaves, uint32_t seed) { return fbm3(p.x, p.y, p.z, octaves, seed); }

// The point p pushed along a noise field, for filaments and swirls.
Vec warp(Vec p, float strength, uint32_t seed) {
    return p + Vec{fbm(p, 3, seed) - 0.5f, fbm(p + Vec{5.2f, 1.3f, 2.8f}, 3, seed + 1) - 0.5f,
                   fbm(p + Vec{1.7f, 9.2f, 3.1f}, 3, seed + 2) - 0.5f} *
                   strength;
}

Rgb starColour(float temperature) {
    // Orange through white to pale blue.
    if (temperature < 0.5f) return mix(Rgb{1.0f, 0.72f, 0.45f}, Rgb{1.0f, 0.97f, 0.92f}, temperature * 2.0f);
    return mix(Rgb{1.0f, 0.97f, 0.92f}, Rgb{0.68f, 0.80f, 1.0f}, (temperature - 0.5f) * 2.0f);
}

// One layer of stars: candidate points in a grid of cells, kept only near the
// sphere of radius `cells`, each drawn with a kernel that ends within half a
// cell, so the 27 cells around a direction always hold every star it can see.
struct StarLayer {
    float cells;       // sphere radius in cells
    float density;     // share of the candidates that shine
    float radius;      // kernel radius, radians
    float brightness;  // of the brightest stars
    float exponent;    // larger: fewer bright stars
    uint32_t seed;
    float haloRadius = 0;  // a wider, faint kernel around each star (below 0.5 / cells, as `radius`)
    float haloBrightness = 0;
};

// (1 - (r / R)^2)^3 inside R, 0 outside: smooth and ending at R.
float kernel(float distance, float radius) {
    if (distance >= radius) return 0.0f;
    const float f = 1.0f - (distance * distance) / (radius * radius);
    return f * f * f;
}

// density(u) scales the layer's density by the star's own direction.
template <typename Density>
Rgb stars(Vec d, const StarLayer& layer, Density density) {
    const Vec p = d * layer.cells;
    const int cx = static_cast<int>(std::floor(p.x)), cy = static_cast<int>(std::floor(p.y)),
              cz = static_cast<int>(std::floor(p.z));
    Rgb light{0, 0, 0};
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            for (int k = -1; k <= 1; ++k) {
                const int x = cx + i, y = cy + j, z = cz + k;
                const Vec centre{x + 0.5f, y + 0.5f, z + 0.5f};
                if (std::fabs(length(centre) - layer.cells) > 1.4f) continue;  // no point of this cell is kept
                auto random = [&](uint32_t k) { return hash3(x, y, z, layer.seed + k * 7919U); };
                const Vec q{x + random(0), y + random(1), z + random(2)};
                const float r = length(q);
                if (std::fabs(r - layer.cells) >= 0.5f) continue;
                const Vec u = q * (1.0f / r);
                if (random(3) >= layer.density * density(u)) continue;
                const float distance = length(d - u);
                if (distance >= layer.radius && distance >= layer.haloRadius) continue;
                const float shine = std::pow(random(4), layer.exponent);
                const float weight = layer.brightness * kernel(distance, layer.radius) +
                                layer.haloBrightness * kernel(distance, layer.haloRadius);
                light = light + starColour(random(5)) * (shine * weight);
            }
    return light;
}

Rgb softClip(Rgb c) {
    auto clip = [](float v) { return v < 0.8f ? v : 0.8f + 0.2f * (1.0f - std::exp(-(v - 0.8f) * 5.0f)); };
    return {clip(c.r), clip(c.g), clip(c.b)};
}

float constantDensity(Vec) { return 1.0f; }

// Deep space: violet and teal nebulae with dark dust, in a broad tilted band, over a star field.
Rgb nebulaSky(float x, float y, float z) {
    const Vec d{x, y, z};
    const Vec axis = normalised(Vec{0.35f, 0.55f, 0.75f});
    const float across = dot(d, axis);
    const float band = std::exp(-across * across * 3.5f);

    const Vec q = warp(d * 1.6f, 1.1f, 11);
    const float cloud = fbm(q * 1.8f, 6, 21);
    const float hue = fbm(q * 0.9f + Vec{3.1f, 0.4f, 7.7f}, 4, 31);
    const float dust = smoothstep(0.50f, 0.72f, fbm(q * 4.2f + Vec{8.3f, 2.2f, 5.1f}, 5, 51));
    const float glowing = (0.08f + smoothstep(0.38f, 0.82f, cloud)) * (0.3f + 0.7f * band);
    const float bright = std::pow(smoothstep(0.55f, 0.9f, cloud), 2.0f) * band;

    const Rgb violet{0.42f, 0.10f, 0.50f}, blue{0.10f, 0.22f, 0.62f}, teal{0.06f, 0.48f, 0.52f},
        rose{0.85f, 0.35f, 0.45f};
    Rgb gas = hue < 0.5f ? mix(violet, blue, smoothstep(0.25f, 0.5f, hue)) : mix(blue, teal, smoothstep(0.5f, 0.75f, hue));
    gas = gas * (glowing * 0.95f) + rose * (bright * 0.45f);
    gas = gas * (1.0f - 0.8f * dust * band);

    Rgb sky = mix(Rgb{0.004f, 0.006f, 0.018f}, Rgb{0.012f, 0.010f, 0.030f}, band) + gas;
    const float veil = 1.0f - 0.6f * dust * band;  // dust dims the stars behind it
    sky = sky + stars(d, {110, 0.25f, 0.0038f, 0.6f, 4.0f, 101}, constantDensity) * veil;
    sky = sky + stars(d, {55, 0.20f, 0.0075f, 1.1f, 6.0f, 102}, constantDensity) * veil;
    sky = sky + stars(d, {22, 0.10f, 0.0050f, 1.6f, 2.0f, 103, 0.0200f, 0.12f}, constantDensity);
    return softClip(sky);
}

// A galaxy seen edge on: a bright band of star clouds with a warm core and
// dark dust lanes, stars crowding towards it, a red and a blue emission cloud.
Rgb galaxySky(float x, float y, float z) {
    const Vec d{x, y, z};
    const Vec pole = normalised(Vec{0.25f, -0.45f, 0.86f});
    const Vec core = normalised(Vec{0.82f, 0.52f, 0.24f});
    const float across = dot(d, pole);
    const float band = std::exp(-across * across * 9.0f);
    const float nearCore = std::exp(-dot(d - core, d - core) * 1.6f);

    const Vec q = warp(d * 2.0f, 0.9f, 61);
    const float clouds = fbm(q * 2.2f, 6, 71);
    const float grain = fbm(d * 16.0f, 4, 75);  // the unresolved stars of the band
    const float lanes = smoothstep(0.42f, 0.68f, fbm(q * 4.0f + Vec{2.9f, 7.4f, 0.6f}, 5, 91)) *
                        std::exp(-across * across * 40.0f);
    float light = band * (0.22f + 1.1f * nearCore) * (0.25f + 1.3f * smoothstep(0.3f, 0.8f, clouds)) *
                  (0.7f + 0.6f * grain);
    light *= 1.0f - 0.9f * lanes;
    const Rgb colour = mix(Rgb{0.50f, 0.58f, 0.95f}, Rgb{1.0f, 0.78f, 0.48f}, clamp01(nearCore * 1.4f));

    auto cloudNear = [&](Vec centre, float reach, uint32_t seed) {
        const float near = std::exp(-dot(d - centre, d - centre) * reach);
        return near > 0.01f ? smoothstep(0.42f, 0.78f, fbm(q * 2.4f + centre * 3.0f, 5, seed)) * near : 0.0f;
    };
    const float red = cloudNear(normalised(Vec{-0.6f, 0.5f, 0.35f}), 5.0f, 121);
    const float blue = cloudNear(normalised(Vec{-0.2f, -0.7f, -0.55f}), 6.0f, 131);
    const float haze = fbm(d * 1.2f, 4, 141);

    Rgb sky = Rgb{0.008f, 0.007f, 0.016f} + Rgb{0.02f, 0.015f, 0.04f} * smoothstep(0.4f, 0.8f, haze) +
              colour * light + Rgb{0.65f, 0.10f, 0.18f} * (red * 0.7f) + Rgb{0.12f, 0.35f, 0.75f} * (blue * 0.5f);
    auto crowding = [pole](Vec u) {
        const float a = dot(u, pole);
        return 0.4f + 1.8f * std::exp(-a * a * 9.0f);
    };
    const float veil = 1.0f - 0.7f * lanes;
    sky = sky + stars(d, {120, 0.25f, 0.0035f, 0.5f, 4.0f, 201}, crowding) * veil;
    sky = sky + stars(d, {60, 0.16f, 0.0070f, 1.0f, 6.0f, 202}, crowding) * veil;
    sky = sky + stars(d, {24, 0.10f, 0.0050f, 1.6f, 2.0f, 203, 0.0180f, 0.12f}, constantDensity);
    return softClip(sky);
}

}  // namespace

const char* const kSkyFaceNames[6] = {"up", "left", "forward", "right", "back", "down"};

Image skyFace(SkyFunction sky, int face, int size) {
    Image image(size, size, 3);
    const float(&c)[4][3] = kCorners[face];
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column) {
            const float s = (column + 0.5f) / size, t = 1.0f - (row + 0.5f) / size;
            float p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = c[0][k] * (1 - s) * (1 - t) + c[1][k] * s * (1 - t) + c[2][k] * (1 - s) * t + c[3][k] * s * t;
            const Vec d = normalised(Vec{p[0], p[1], p[2]});
            image.set(column, row, sky(d.x, d.y, d.z));
        }
    return image;
}

void addSkyBoxes(std::vector<ArchiveEntry>& entries) {
    const SkyFunction skies[2] = {nebulaSky, galaxySky};
    const int kFaces = 12, kSide = 512;
    std::vector<std::string> encoded(kFaces);
    // Faces are independent: a few at a time, each into its own slot, so the bytes never depend on the order.
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next++; i < kFaces; i = next++) encoded[i] = skyFace(skies[i / 6], i % 6, kSide).encodeJpeg(95);
    };
    const unsigned helpers = std::min(3u, std::max(1u, std::thread::hardware_concurrency()) - 1);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < helpers; ++i) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kFaces; ++i)
        entries.push_back({"data/skybox" + std::to_string(i / 6 + 1) + "/" + kSkyFaceNames[i % 6] + ".jpg",
                           std::move(encoded[i]), false});
}
