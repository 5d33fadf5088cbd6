#include "Pictures.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Image.h"

namespace {

const float kPi = 3.14159265358979f;

ArchiveEntry jpeg(const std::string& name, const Image& image) { return {name, image.encodeJpeg(90), false}; }
ArchiveEntry png(const std::string& name, const Image& image) { return {name, image.encodePng(), false}; }

// Calls f(u, v) with u, v in [-1, 1] for every pixel centre (v up) and stores its colour.
template <typename F>
Image paint(int size, F f) {
    Image image(size, size, 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = (x + 0.5f) / size * 2.0f - 1.0f;
            float v = 1.0f - (y + 0.5f) / size * 2.0f;
            image.set(x, y, f(u, v));
        }
    return image;
}

Rgb palette(float t, const Rgb& a, const Rgb& b, const Rgb& c, const Rgb& d) {
    // a + b * cos(2 pi (c t + d)), per channel
    return {a.r + b.r * std::cos(2 * kPi * (c.r * t + d.r)), a.g + b.g * std::cos(2 * kPi * (c.g * t + d.g)),
            a.b + b.b * std::cos(2 * kPi * (c.b * t + d.b))};
}

Image moon() {
    return paint(512, [](float u, float v) {
        Rgb sky = mix(Rgb{0.02f, 0.03f, 0.08f}, Rgb{0.10f, 0.12f, 0.25f}, clamp01(0.5f - v * 0.5f));
        float haze = fbm2(u * 3 + 10, v * 3, 5, 7);
        sky = sky + Rgb{0.10f, 0.06f, 0.14f} * smoothstep(0.45f, 0.8f, haze);
        int sx = static_cast<int>((u + 1) * 200), sy = static_cast<int>((v + 1) * 200);
        if (hash2(sx, sy, 3) > 0.996f) sky = sky + Rgb{0.8f, 0.8f, 0.9f} * hash2(sx, sy, 4);
        float cx = u - 0.35f, cy = v - 0.3f;
        float r = std::sqrt(cx * cx + cy * cy);
        const float radius = 0.32f;
        if (r < radius) {
            float nz = std::sqrt(radius * radius - r * r) / radius;
            float light = clamp01(0.25f + 0.75f * (nz * 0.6f - cx / radius * 0.5f + cy / radius * 0.3f));
            float maria = fbm2(cx * 6 + 3, cy * 6 + 1, 5, 11);
            float craters = 0;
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
        float glow = std::exp(-(r - radius) * 9.0f) * 0.35f;
        return sky + Rgb{0.6f, 0.65f, 0.8f} * glow;
    });
}

Image filter() {
    return paint(512, [](float u, float v) {
        float vignette = 1.0f - 0.10f * std::pow(clamp01((u * u + v * v) / 2.0f), 1.5f);
        float grain = 0.985f + 0.015f * fbm2(u * 40, v * 40, 3, 5);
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

// Overlay pictures 01..12; 05 and 07..12 are added onto the frame, so they stand on black.
Image picture(int index) {
    const uint32_t seed = 1000u + static_cast<uint32_t>(index);
    switch (index) {
    case 1:
        return paint(256, [&](float u, float v) {
            float r = std::sqrt(u * u + v * v);
            float rings = 0.5f + 0.5f * std::sin(r * 30 - fbm2(u * 3, v * 3, 4, seed) * 8);
            return palette(rings * 0.5f + r * 0.3f, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1, 1, 1},
                           {0.0f, 0.1f, 0.2f}) * (1.0f - 0.6f * clamp01(r - 0.4f));
        });
    case 2:
        return paint(256, [&](float u, float v) {
            float p = std::sin(u * 7) + std::sin(v * 5 + u * 2) + std::sin(std::sqrt(u * u + v * v) * 9) +
                      std::sin((u + v) * 4);
            return palette(p * 0.125f + 0.5f, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1, 1, 0.5f},
                           {0.8f, 0.9f, 0.3f});
        });
    case 3:
        return paint(256, [&](float u, float v) {
            float wu = u + 0.25f * (fbm2(u * 2, v * 2, 4, seed) - 0.5f);
            float wv = v + 0.25f * (fbm2(u * 2 + 5, v * 2, 4, seed) - 0.5f);
            int check = (static_cast<int>(std::floor(wu * 5)) + static_cast<int>(std::floor(wv * 5))) & 1;
            return check ? Rgb{0.9f, 0.75f, 0.3f} : Rgb{0.15f, 0.1f, 0.35f};
        });
    case 4:
        return paint(256, [&](float u, float v) {
            float a = std::atan2(v, u), r = std::sqrt(u * u + v * v);
            float rays = 0.5f + 0.5f * std::cos(a * 12 + r * 6);
            return mix(Rgb{0.05f, 0.2f, 0.3f}, Rgb{0.95f, 0.6f, 0.2f}, rays * smoothstep(1.3f, 0.1f, r));
        });
    case 5:
        return paint(256, [&](float u, float v) {
            float a = std::atan2(v, u), r = std::sqrt(u * u + v * v);
            float star = std::exp(-r * 4) + 0.35f * std::pow(std::fabs(std::cos(a * 4)), 40.0f) * std::exp(-r * 2);
            float k = clamp01(star) * smoothstep(1.0f, 0.85f, r);
            return Rgb{k * 0.7f, k * 0.85f, k};
        });
    case 6:
        return paint(256, [&](float u, float v) {
            // cells: distance to the nearest of jittered grid points
            float best = 9, second = 9;
            float gx = (u + 1) * 4, gy = (v + 1) * 4;
            int cx = static_cast<int>(std::floor(gx)), cy = static_cast<int>(std::floor(gy));
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    float px = cx + i + hash2(cx + i, cy + j, seed), py = cy + j + hash2(cx + i, cy + j, seed + 1);
                    float d = std::sqrt((gx - px) * (gx - px) + (gy - py) * (gy - py));
                    if (d < best) {
                        second = best;
                        best = d;
                    } else if (d < second) {
                        second = d;
                    }
                }
            float edge = smoothstep(0.0f, 0.12f, second - best);
            return mix(Rgb{1, 1, 1}, Rgb{0.2f + 0.5f * best, 0.5f, 0.8f - 0.4f * best}, edge);
        });
    default:
        break;
    }
    // 07..12: glowing line figures on black.
    return paint(256, [&](float u, float v) {
        float d = 10;
        float a = std::atan2(v, u), r = std::sqrt(u * u + v * v);
        switch (index) {
        case 7: d = std::fabs(r - 0.6f); break;                                   // ring
        case 8: d = std::fabs(std::fmod(r * 8 - a / (2 * kPi) * 1 + 8, 1.0f) - 0.5f) / 8; break;  // spiral
        case 9:
            for (int i = 0; i < 900; ++i) {  // Lissajous curve
                float t = i / 900.0f * 2 * kPi;
                float px = 0.75f * std::sin(3 * t + 0.5f), py = 0.75f * std::sin(2 * t);
                d = std::fmin(d, std::sqrt((u - px) * (u - px) + (v - py) * (v - py)));
            }
            break;
        case 10: {  // dots
            float fx = std::fmod((u + 1) * 3, 1.0f) - 0.5f, fy = std::fmod((v + 1) * 3, 1.0f) - 0.5f;
            d = std::fabs(std::sqrt(fx * fx + fy * fy) - 0.12f) / 3;
            break;
        }
        case 11: {  // triangle outline
            float k = std::cos(kPi / 3) / std::cos(std::fmod(a + kPi / 2 + 2 * kPi, 2 * kPi / 3) - kPi / 3);
            d = std::fabs(r - 0.7f * k);
            break;
        }
        default: {  // nebula
            float n = fbm2(u * 2.5f, v * 2.5f, 6, seed);
            float k = 1.4f * smoothstep(0.4f, 0.75f, n) * smoothstep(1.0f, 0.3f, r);
            return Rgb{k * 0.9f, k * 0.4f, k};
        }
        }
        float k = std::exp(-d * 40) + 0.4f * std::exp(-d * 8);
        Rgb hue = palette(index / 6.0f + std::cos(a) * 0.15f + r * 0.2f, {0.6f, 0.6f, 0.6f}, {0.4f, 0.4f, 0.4f}, {1, 1, 1},
                          {0.0f, 0.33f, 0.67f});
        return hue * clamp01(k) * smoothstep(1.0f, 0.9f, std::fmax(std::fabs(u), std::fabs(v)));
    });
}

// Alpha pictures: a flower and a spiky sun glyph, transparent around them.
Image alphaPicture(bool flower) {
    const int size = 256;
    Image image(size, size, 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = (x + 0.5f) / size * 2 - 1, v = 1 - (y + 0.5f) / size * 2;
            float a = std::atan2(v, u), r = std::sqrt(u * u + v * v);
            float edge, alpha;
            Rgb colour;
            if (flower) {
                edge = 0.55f + 0.3f * std::fabs(std::cos(a * 2.5f));
                float petal = r / edge;
                alpha = smoothstep(1.0f, 0.95f, petal);
                colour = mix(Rgb{1.0f, 0.85f, 0.2f}, mix(Rgb{0.95f, 0.3f, 0.55f}, Rgb{0.6f, 0.1f, 0.4f}, petal),
                             smoothstep(0.15f, 0.25f, r));
                colour = colour * (0.8f + 0.2f * std::cos(a * 20));
            } else {
                edge = 0.45f + 0.35f * std::pow(std::fabs(std::cos(a * 4)), 6.0f);
                float k = r / edge;
                alpha = smoothstep(1.0f, 0.93f, k);
                float ring = std::fabs(r - 0.25f);
                colour = mix(Rgb{0.2f, 0.9f, 0.8f}, Rgb{0.1f, 0.2f, 0.6f}, k);
                colour = mix(Rgb{1, 1, 1}, colour, smoothstep(0.0f, 0.03f, ring));
            }
            image.set(x, y, colour, alpha);
        }
    return image;
}

}  // namespace

void addPictures(std::vector<ArchiveEntry>& entries) {
    entries.push_back(jpeg("data/moon1.jpg", moon()));
    entries.push_back(jpeg("data/filter1.jpg", filter()));
    entries.push_back(jpeg("data/glow.jpg", glow()));
    entries.push_back(png("data/pictures/xochiquetzal.png", alphaPicture(true)));
    entries.push_back(png("data/pictures/yappan.png", alphaPicture(false)));
    for (int i = 1; i <= 12; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "data/pictures/%02d.jpg", i);
        entries.push_back(jpeg(name, picture(i)));
    }
}
