/*
 * Paints three pictures procedurally (a moon in a starry, hazy sky; a near-white filter texture; a
 * soft glow sprite) and appends them, JPEG-encoded, ahead of the overlay pictures. Each picture
 * comes from a colour function of (u, v) that paint evaluates once per pixel, so the output
 * depends only on the hashed noise seeds and constants written here.
 */
#include "Pictures.h"

#include <cmath>
#include <string>

#include "Image.h"
#include "Overlays.h"

namespace {

// Every picture built here is encoded at quality 90.
ArchiveEntry jpeg(const std::string& name, const Image& image) { return {name, image.encodeJpeg(90), false}; }

// Calls f(u, v) with u, v in [-1, 1] for every pixel centre (v up) and stores its colour.
template <typename F>
Image paint(int size, F f) {
    Image image(size, size, 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Pixel centres map into the open square: at size 512, x = 0 gives u = 0.5 / 512 * 2 -
            // 1 ≈ -0.998, and y = 0 gives v ≈ +0.998, so the top row has v near 1.
            float u = (x + 0.5f) / size * 2.0f - 1.0f;
            float v = 1.0f - (y + 0.5f) / size * 2.0f;
            image.set(x, y, f(u, v));
        }
    return image;
}

Image moon() {
    return paint(512, [](float u, float v) {
        Rgb sky = mix(Rgb{0.02f, 0.03f, 0.08f}, Rgb{0.10f, 0.12f, 0.25f}, clamp01(0.5f - v * 0.5f));
        float haze = fbm2(u * 3 + 10, v * 3, 5, 7);
        sky = sky + Rgb{0.10f, 0.06f, 0.14f} * smoothstep(0.45f, 0.8f, haze);
        // Stars are decided per cell, not per pixel: u and v span 0 to 400 cells. A cell lights
        // only when its hash exceeds 0.996, and a second seed sets its brightness.
        int sx = static_cast<int>((u + 1) * 200), sy = static_cast<int>((v + 1) * 200);
        if (hash2(sx, sy, 3) > 0.996f) sky = sky + Rgb{0.8f, 0.8f, 0.9f} * hash2(sx, sy, 4);
        // The moon is a disc of radius 0.32 centred at (0.35, 0.3) in the [-1, 1] frame.
        float cx = u - 0.35f, cy = v - 0.3f;
        float r = std::sqrt(cx * cx + cy * cy);
        const float radius = 0.32f;
        if (r < radius) {
            // nz is the height of a sphere above the disc, 1 at the centre and 0 at the rim. The
            // light term adds a tilt that brightens the left (-cx) and the top (+cy).
            float nz = std::sqrt(radius * radius - r * r) / radius;
            float light = clamp01(0.25f + 0.75f * (nz * 0.6f - cx / radius * 0.5f + cy / radius * 0.3f));
            float maria = fbm2(cx * 6 + 3, cy * 6 + 1, 5, 11);
            float craters = 0;
            // Crater positions and sizes come from seed 21, so the moon is the same on every run.
            // Inside a crater (d < 1) the tone drops by up to 0.15 at its centre; in the ring from
            // d = 1 to 1.2 it rises by up to 0.12.
            for (int i = 0; i < 24; ++i) {
                float px = (hash2(i, 0, 21) * 2 - 1) * radius, py = (hash2(i, 1, 21) * 2 - 1) * radius;
                float pr = 0.015f + 0.05f * hash2(i, 2, 21);
                float d = std::sqrt((cx - px) * (cx - px) + (cy - py) * (cy - py)) / pr;
                if (d < 1.2f) craters += (d < 1 ? -0.15f * (1 - d) : 0.12f * (1.2f - d) * 5);
            }
            float tone = clamp01(0.85f - 0.35f * smoothstep(0.45f, 0.7f, maria) + craters) * light;
            Rgb surface = Rgb{0.95f, 0.93f, 0.85f} * tone;
            return mix(sky, surface, smoothstep(radius, radius - 0.006f, r));
        }
        // Outside the disc a halo starts at 0.35 on the rim and falls by a factor of e for every
        // 1/9 ≈ 0.11 of distance.
        float glow = std::exp(-(r - radius) * 9.0f) * 0.35f;
        return sky + Rgb{0.6f, 0.65f, 0.8f} * glow;
    });
}

Image filter() {
    return paint(512, [](float u, float v) {
        // (u² + v²) / 2 is 0 at the centre and 1 at the corners, so the vignette dims by at most
        // 10%.
        float vignette = 1.0f - 0.10f * std::pow(clamp01((u * u + v * v) / 2.0f), 1.5f);
        float grain = 0.985f + 0.015f * fbm2(u * 40, v * 40, 3, 5);
        // warm is +0.01 at the top and -0.01 at the bottom. At v = 1 green becomes k * 0.985 and
        // blue k * 0.975.
        float warm = 0.01f * v;
        float k = vignette * grain;
        return Rgb{k, k * (0.995f - warm), k * (0.985f - warm)};
    });
}

Image glow() {
    return paint(128, [](float u, float v) {
        float r2 = u * u + v * v;
        // A bright core in a faint halo: a cloud of them reads as sparks, not fog.
        float k = (0.9f * std::exp(-r2 * 28.0f) + 0.22f * std::exp(-r2 * 5.0f)) * smoothstep(1.0f, 0.8f, std::sqrt(r2));
        return Rgb{k, k * 0.95f, k * 0.9f};
    });
}

}  // namespace

void addPictures(std::vector<ArchiveEntry>& entries) {
    entries.push_back(jpeg("data/moon1.jpg", moon()));
    entries.push_back(jpeg("data/filter1.jpg", filter()));
    entries.push_back(jpeg("data/glow.jpg", glow()));
    addOverlayPictures(entries);
}
