/*
 * Paints fourteen pictures procedurally and adds them to the archive: twelve opaque 4:3 ones as
 * JPEG and two with alpha as PNG. Each picture is a closure from quad coordinates to a colour, or
 * colour and coverage; paint and paintAlpha sample it on an n × n grid inside each pixel of a 256
 * × 256 image and average. forRows spreads those rows over the calling thread and up to three
 * helpers. Star fields, signed distances and fill are shared by several pictures.
 */
#include "Overlays.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

#include "Vec.h"

namespace {

const float kPi = 3.14159265358979f;
// Every picture is 256 × 256 whatever its aspect, so with x spanning ±aspect a pixel covers more
// width than height and the quad must stretch it back.
const int kSide = 256;
// The quads of pictures 01 to 12 and 05 are 4 wide by 3 high.
const float kWide = 4.0f / 3.0f;

Rgb operator*(const Rgb& a, const Rgb& b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Rgb grey(float k) { return {k, k, k}; }
// Round the colour wheel as t goes from 0 to 1.
Rgb rainbow(float t) {
    // Three cosines a third of a turn apart, one period per unit of t; t = 0 gives about (1, 0.26,
    // 0.26).
    return {0.5f + 0.5f * std::cos(2 * kPi * t), 0.5f + 0.5f * std::cos(2 * kPi * (t - 0.33f)),
            0.5f + 0.5f * std::cos(2 * kPi * (t - 0.67f))};
}

struct Rgba {
    Rgb c;
    float a;
};

// Runs row(y) for every row, a few rows at a time on helper threads; each row
// writes only its own pixels, so the bytes never depend on the order.
template <typename Row>
void forRows(int rows, Row row) {
    // Each worker claims the next row by post-increment, so every row runs exactly once whichever
    // thread takes it.
    std::atomic<int> next{0};
    auto work = [&] {
        for (int y = next++; y < rows; y = next++) row(y);
    };
    // hardware_concurrency may report 0; the max with 1 stops the subtraction wrapping. One core
    // gives no helpers, eight give three.
    const unsigned helpers = std::min(3u, std::max(1u, std::thread::hardware_concurrency()) - 1);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < helpers; ++i) threads.emplace_back(work);
    // The caller works too, and the joins keep row and what it refers to alive until every row is
    // done.
    work();
    for (std::thread& t : threads) t.join();
}

// A picture of f(x, y) over the quad's own frame: x from -aspect to aspect,
// y from -1 (bottom) to 1, n x n samples a pixel.
template <typename F>
Image paint(int w, int h, float aspect, int n, F f) {
    Image image(w, h, 3);
    forRows(h, [&](int row) {
        for (int col = 0; col < w; ++col) {
            Rgb sum{0, 0, 0};
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    // Sample centres across the pixel: w = 256, n = 3, col 0, i 0 give ((0 + 1/6)
                    // / 256 × 2 − 1) × aspect, just inside −aspect; rows run downward, so row 0 is
                    // near y = 1.
                    const float x = ((col + (i + 0.5f) / n) / w * 2 - 1) * aspect;
                    const float y = 1 - (row + (j + 0.5f) / n) / h * 2;
                    sum = sum + f(x, y);
                }
            image.set(col, row, sum * (1.0f / (n * n)));
        }
    });
    return image;
}

// The same with alpha: colours are averaged by their coverage.
template <typename F>
Image paintAlpha(int w, int h, float aspect, int n, F f) {
    Image image(w, h, 4);
    forRows(h, [&](int row) {
        for (int col = 0; col < w; ++col) {
            Rgb sum{0, 0, 0}, plain{0, 0, 0};
            float alpha = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const float x = ((col + (i + 0.5f) / n) / w * 2 - 1) * aspect;
                    const float y = 1 - (row + (j + 0.5f) / n) / h * 2;
                    const Rgba s = f(x, y);
                    sum = sum + s.c * s.a;
                    plain = plain + s.c;
                    alpha += s.a;
                }
            // With 3 of 9 samples opaque red and 6 transparent blue the pixel is pure red at alpha
            // 1/3. With almost no coverage the unweighted mean is used, avoiding a divide by
            // nearly zero.
            const Rgb colour = alpha > 1e-4f ? sum * (1.0f / alpha) : plain * (1.0f / (n * n));
            image.set(col, row, colour, alpha / (n * n));
        }
    });
    return image;
}

// 1 inside, falling to 0 at the quad's border, so an added picture shows no edge.
float edgeFade(float x, float y, float aspect) {
    return smoothstep(1.0f, 0.8f, std::fabs(x) / aspect) * smoothstep(1.0f, 0.8f, std::fabs(y));
}

// Warm below t = 0.5, pale blue above; both branches meet at the same near-white, so tints change
// smoothly.
Rgb starTint(float t) {
    if (t < 0.5f) return mix(Rgb{1.0f, 0.75f, 0.5f}, Rgb{1, 0.97f, 0.93f}, t * 2);
    return mix(Rgb{1, 0.97f, 0.93f}, Rgb{0.7f, 0.8f, 1.0f}, t * 2 - 1);
}

// Sparse stars in cells of `cell`, a share `density` of them shining.
Rgb stars(float x, float y, uint32_t seed, float cell, float density, float brightness) {
    // The point's cell and its eight neighbours are checked, so a star near a cell border still
    // lights points across it.
    const int cx = static_cast<int>(std::floor(x / cell)), cy = static_cast<int>(std::floor(y / cell));
    Rgb sum{0, 0, 0};
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const int gx = cx + i, gy = cy + j;
            // A cell holds a star only when its first hash is at most density; hashes with seeds
            // +1 to +4 set its place in the cell, brightness and tint.
            if (hash2(gx, gy, seed) > density) continue;
            const float px = (gx + hash2(gx, gy, seed + 1)) * cell, py = (gy + hash2(gx, gy, seed + 2)) * cell;
            // The sixth power leaves most stars faint and few bright; the extra 5% keeps even the
            // faintest visible.
            const float b = std::pow(hash2(gx, gy, seed + 3), 6.0f) * brightness + 0.05f * brightness;
            const float d2 = (x - px) * (x - px) + (y - py) * (y - py);
            // Brighter stars get wider Gaussian spots, radius 0.004 at b = 0 up to 0.010 at b = 1.
            const float r = 0.004f + 0.006f * b;
            sum = sum + starTint(hash2(gx, gy, seed + 4)) * (b * std::exp(-d2 / (r * r)));
        }
    return sum;
}

// Distance from p to the segment ab.
float segment(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    // t is p's projection onto ab as a share of its length, clamped so points beyond an end
    // measure to that end.
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - ax - dx * t, py - ay - dy * t);
}

// Roughly the signed distance to an ellipse of half axes a, b about (cx, cy) turned by `angle`.
float ellipse(float x, float y, float cx, float cy, float a, float b, float angle = 0) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float u = (x - cx) * c + (y - cy) * s, v = -(x - cx) * s + (y - cy) * c;
    // (u, v) is the point in the turned frame. Exact for circles: a = b = 0.1 and a point 0.15 out
    // give (1.5 − 1) × 0.1 = 0.05; elsewhere only the sign and rough size hold.
    return (std::hypot(u / a, v / b) - 1) * std::min(a, b);
}

// Coverage of a shape whose signed distance is d, over about one pixel.
float fill(float d, float soft = 0.006f) { return smoothstep(soft, -soft, d); }

// 01: a ringed planet with its rings' shadow, lit from the upper left.
Image ringedPlanet() {
    // The planet is a sphere seen along −z without perspective; the rings lie in the plane through
    // centre with normal pole.
    const Vec centre{-0.12f, -0.02f, 0};
    const float radius = 0.5f, inner = 1.3f * radius, outer = 2.25f * radius;
    const Vec pole = normalised({-0.28f, 0.92f, 0.3f});
    const Vec light = normalised({-0.75f, 0.45f, 0.5f});
    // Across the rings from radius 0.65 to 1.125: noisy, banded by the sine, softened at both
    // edges, with a gap at q = 0.62, about radius 0.94.
    auto ringDensity = [&](float r) {
        const float q = (r - inner) / (outer - inner);
        if (q < 0 || q > 1) return 0.0f;
        float d = 0.55f + 0.45f * noise2(q * 60, 0.5f, 31);
        d *= 0.6f + 0.4f * std::sin(q * 90);
        d *= smoothstep(0.0f, 0.05f, q) * smoothstep(1.0f, 0.9f, q);
        d *= 1 - 0.9f * smoothstep(0.03f, 0.0f, std::fabs(q - 0.62f));  // the gap
        return clamp01(d);
    };
    // Whether the ray from p toward the light meets the planet: the quadratic for a unit direction
    // needs real roots with the near root ahead of p.
    auto sphereShadow = [&](Vec p) {
        const Vec m = p - centre;
        const float b = dot(m, light), c = dot(m, m) - radius * radius;
        return b * b - c > 0 && -b - std::sqrt(b * b - c) > 0;
    };
    return paint(kSide, kSide, kWide, 3, [&](float x, float y) {
        Rgb sky = stars(x, y, 11, 0.06f, 0.5f, 0.9f) + Rgb{0.02f, 0.01f, 0.04f};
        // The ring plane under the view ray.
        const float zr = centre.z - (pole.x * (x - centre.x) + pole.y * (y - centre.y)) / pole.z;
        // zr comes from solving dot(q − centre, pole) = 0 for z, so q is the ring-plane point
        // behind the pixel; pole.z is not zero.
        const Vec q{x, y, zr};
        const float rr = std::sqrt(dot(q - centre, q - centre));
        const float density = ringDensity(rr);
        Rgb ring = mix(Rgb{0.85f, 0.75f, 0.58f}, Rgb{0.65f, 0.55f, 0.45f}, noise2(rr * 30, 3, 7));
        // Rings are brighter the more squarely light falls on their plane, floor 0.25, and drop to
        // 12% where the planet shades them.
        ring = ring * ((0.25f + 0.75f * std::fabs(dot(pole, light))) * (sphereShadow(q) ? 0.12f : 1.0f));

        const float dx = x - centre.x, dy = y - centre.y, d2 = dx * dx + dy * dy;
        Rgb out = sky;
        // With no planet behind the pixel, any ring point counts as in front.
        float planetZ = -1e9f;
        if (d2 < radius * radius) {
            const float z = std::sqrt(radius * radius - d2);
            planetZ = centre.z + z;
            const Vec n{dx / radius, dy / radius, z / radius};
            const float lat = dot(n, pole);
            // east and cross(pole, east) span the equator, so lon is the angle round the pole.
            const Vec east = normalised(cross(pole, Vec{0, 0, 1}));
            const float lon = std::atan2(dot(n, cross(pole, east)), dot(n, east));
            const float band = lat * 7 + 0.5f * (fbm2(lat * 9, lon * 1.5f, 4, 21) - 0.5f);
            Rgb surface = mix(Rgb{0.85f, 0.62f, 0.38f}, Rgb{0.95f, 0.88f, 0.7f}, 0.5f + 0.5f * std::sin(band * 3.1f));
            surface = mix(surface, Rgb{0.6f, 0.35f, 0.25f}, smoothstep(0.6f, 0.95f, std::sin(band * 1.3f + 1)) * 0.5f);
            float lit = smoothstep(-0.05f, 0.35f, dot(n, light)) * (0.25f + 0.75f * std::max(0.0f, dot(n, light)));
            // The rings' shadow on the disc.
            const Vec p{x, y, planetZ};
            // Distance along the light from the surface point to the ring plane; only t > 0, the
            // plane lying toward the light, can shade it.
            const float t = -dot(p - centre, pole) / dot(light, pole);
            if (t > 0) {
                const Vec s = p + light * t;
                lit *= 1 - 0.85f * ringDensity(std::sqrt(dot(s - centre, s - centre)));
            }
            // Near 0 at the disc's centre, toward 1 at its edge; the cube keeps the blue limb glow
            // to a thin rim.
            const float limb = std::pow(1 - n.z, 3.0f);
            out = surface * (lit * (1 - 0.4f * limb)) + Rgb{0.3f, 0.5f, 0.9f} * (limb * 0.6f * lit);
            out = mix(sky, out, fill(std::sqrt(d2) - radius, 0.004f));
        } else {
            // A blue glow outside the disc, falling off 30 per unit and stronger on the lit side.
            const float halo = std::exp(-(std::sqrt(d2) - radius) * 30) * 0.25f;
            out = out + Rgb{0.35f, 0.5f, 0.9f} * (halo * clamp01(0.3f + dot(normalised({dx, dy, 0}), light)));
        }
        // Rings cover the planet only where their plane is nearer the viewer (larger z), so the
        // far arc passes behind the disc.
        if (density > 0 && zr > planetZ) out = mix(out, ring, density * 0.9f);
        return out * edgeFade(x, y, kWide);
    });
}

// 02: three polished spheres on a dark mirror floor under a sunset sky.
Image mirrorSpheres() {
    struct Ball {
        Vec c;
        float r;
        Rgb tint;
        float gloss;  // share of the reflection
    };
    const Ball balls[4] = {{{-0.95f, -0.1f, -0.2f}, 0.5f, {1.0f, 0.72f, 0.3f}, 0.6f},
                           {{0.2f, 0.05f, -0.9f}, 0.65f, {0.92f, 0.94f, 1.0f}, 0.85f},
                           {{0.95f, -0.28f, 0.25f}, 0.32f, {0.3f, 0.55f, 1.0f}, 0.45f},
                           {{-0.15f, -0.42f, 0.55f}, 0.18f, {1.0f, 0.3f, 0.5f}, 0.45f}};
    const float floorY = -0.6f;
    const Vec sun = normalised({0.45f, 0.06f, -1});
    // Sky by direction: a pink band near the horizon, a bright line on it, the sun's disc and
    // glow; below the horizon everything is dimmed to a fifth.
    auto skyOf = [&](Vec d) {
        const float h = d.y;
        Rgb c = mix(Rgb{0.6f, 0.2f, 0.3f}, Rgb{0.01f, 0.01f, 0.04f}, smoothstep(0.0f, 0.16f, h));
        c = mix(c, Rgb{1.0f, 0.6f, 0.3f}, smoothstep(0.05f, 0.0f, std::fabs(h)) * 0.8f);
        const float s = std::max(0.0f, dot(d, sun));
        c = c + Rgb{1.0f, 0.85f, 0.6f} * (smoothstep(0.9994f, 0.9997f, s) * 3 + std::pow(s, 30.0f) * 0.6f);
        if (h < 0) c = c * 0.2f;
        return c;
    };
    // Up to four bounces: weight is what each reflection still passes on, colour the light
    // gathered so far. A ray still bouncing after four hits adds no sky.
    auto trace = [&](Vec o, Vec d) {
        Rgb weight{1, 1, 1}, colour{0, 0, 0};
        for (int bounce = 0; bounce < 4; ++bounce) {
            float best = 1e9f;
            int hit = -1;
            for (int i = 0; i < 4; ++i) {
                const Vec m = o - balls[i].c;
                // disc is the discriminant for a unit d and −b − √disc the near hit; the 1e-3
                // floor stops a reflected ray hitting the surface it just left.
                const float b = dot(m, d), c = dot(m, m) - balls[i].r * balls[i].r, disc = b * b - c;
                if (disc <= 0) continue;
                const float t = -b - std::sqrt(disc);
                if (t > 1e-3f && t < best) {
                    best = t;
                    hit = i;
                }
            }
            const float tf = d.y < 0 ? (floorY - o.y) / d.y : 1e9f;
            if (hit < 0 && tf >= 1e9f) return colour + weight * skyOf(d);
            if (hit < 0 || tf < best) {
                const Vec p = o + d * tf;
                // Checks 0.4 wide; & 1 takes the parity of negative sums too in two's complement,
                // so the pattern runs on across zero.
                const int check = (static_cast<int>(std::floor(p.x * 2.5f)) + static_cast<int>(std::floor(p.z * 2.5f))) & 1;
                const float fade = std::exp(-std::fabs(p.z + 0.5f) * 0.35f - std::fabs(p.x) * 0.2f);
                const Rgb base = check ? Rgb{0.12f, 0.1f, 0.14f} : Rgb{0.03f, 0.03f, 0.05f};
                // Looking straight down the floor reflects 0.25, along it 1; its own colour counts
                // only for the share not reflected, and fade dims both away from the middle.
                const float fresnel = 0.25f + 0.75f * std::pow(1 - std::fabs(d.y), 5.0f);
                colour = colour + weight * base * (fade * (1 - fresnel));
                weight = weight * (fresnel * fade);
                o = p;
                d = reflect(d, {0, 1, 0});
                continue;
            }
            const Ball& ball = balls[hit];
            const Vec p = o + d * best;
            const Vec n = normalised(p - ball.c);
            const float diffuse = std::max(0.0f, dot(n, sun));
            const float spec = std::pow(std::max(0.0f, dot(reflect(d, n), sun)), 80.0f);
            const float rim = std::pow(1 - std::fabs(dot(n, d)), 3.0f);
            // Diffuse tint for the share not reflected, a blue rim toward the silhouette, a white
            // highlight toward the sun.
            colour = colour + weight * (ball.tint * ((0.15f + diffuse) * (1 - ball.gloss) * 1.2f) +
                                        Rgb{0.5f, 0.6f, 1.0f} * (rim * 0.35f) + grey(spec * 1.5f));
            // Reflections take each ball's tint, so later bounces are coloured by every ball they
            // pass.
            weight = weight * ball.tint * ball.gloss;
            o = p;
            d = reflect(d, n);
        }
        return colour;
    };
    const Vec eye{0, 0.25f, 3.0f};
    const Vec forward = normalised(Vec{0, -0.22f, 0} - eye);
    const Vec right = normalised(cross(forward, {0, 1, 0}));
    const Vec up = cross(right, forward);
    return paint(kSide, kSide, kWide, 3, [&](float x, float y) {
        // A focal length of 2.2 against the ±4/3 by ±1 frame sets the field of view of the camera
        // at z = 3.
        const Vec d = normalised(forward * 2.2f + right * x + up * y);
        return trace(eye, d) * edgeFade(x, y, kWide);
    });
}

// 03: a spiral galaxy seen at a slant, with dust lanes and star clusters.
Image spiralGalaxy() {
    return paint(kSide, kSide, kWide, 3, [](float x, float y) {
        const float tilt = 0.45f, c = std::cos(tilt), s = std::sin(tilt);
        // Turned by the tilt and stretched, 1/1.6 across and 1/0.72 up, so the round disc shows as
        // a slanted ellipse.
        const float gx = (x * c + y * s) / 1.6f, gy = (-x * s + y * c) / 0.72f;
        const float r = std::hypot(gx, gy) + 1e-4f, theta = std::atan2(gy, gx);
        // phase stays constant along theta = 2.6 ln r + c, a logarithmic spiral, so arms wind
        // outward.
        const float phase = theta - std::log(r) * 2.6f;
        const float warpNoise = fbm2(gx * 3, gy * 3, 4, 41);
        // cos(2 phase) gives two arms and the power narrows them; the dust uses the same pattern
        // shifted by 0.55 with a higher power, a thin lane beside each arm.
        const float arms = std::pow(0.5f + 0.5f * std::cos(2 * phase + warpNoise * 2.5f), 2.5f);
        const float dust = std::pow(0.5f + 0.5f * std::cos(2 * phase - 0.55f + warpNoise * 2.5f), 8.0f);
        const float disc = std::exp(-r / 0.32f);
        const float core = std::exp(-r * r / 0.006f) * 1.6f + std::exp(-r / 0.07f) * 0.6f;
        Rgb colour = Rgb{0.55f, 0.7f, 1.0f} * (disc * arms * 2.2f) + Rgb{0.3f, 0.32f, 0.45f} * (disc * 0.6f);
        colour = colour * (1 - 0.75f * dust * smoothstep(0.05f, 0.2f, r));
        colour = colour + Rgb{1.0f, 0.85f, 0.6f} * core;
        // Clusters of young stars along the arms.
        const float cell = 0.035f;
        const int ix = static_cast<int>(std::floor(gx / cell)), iy = static_cast<int>(std::floor(gy / cell));
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) {
                const int hx = ix + i, hy = iy + j;
                // Cells hashing above 0.35 hold no cluster; pa weights the rest by where they fall
                // on the arm pattern, so bright clusters gather on the arms.
                if (hash2(hx, hy, 43) > 0.35f) continue;
                const float px = (hx + hash2(hx, hy, 44)) * cell, py = (hy + hash2(hx, hy, 45)) * cell;
                const float pr = std::hypot(px, py) + 1e-4f;
                const float pa = std::pow(0.5f + 0.5f * std::cos(2 * (std::atan2(py, px) - std::log(pr) * 2.6f)), 4.0f);
                const float d2 = (gx - px) * (gx - px) + (gy - py) * (gy - py);
                const Rgb tint = hash2(hx, hy, 46) < 0.5f ? Rgb{1.0f, 0.45f, 0.7f} : Rgb{0.7f, 0.85f, 1.0f};
                colour = colour + tint * (pa * std::exp(-pr / 0.5f) * 0.9f * std::exp(-d2 / 0.00008f));
            }
        colour = colour + stars(x, y, 47, 0.07f, 0.45f, 0.8f);
        return colour * edgeFade(x, y, kWide);
    });
}

// 04: a stepped pyramid of cubes in the show's cube colours, edges glowing.
Image cubePyramid() {
    struct Box {
        Vec lo, hi;
        Rgb colour;
    };
    std::vector<Box> boxes;
    for (int level = 0; level < 4; ++level) {
        // Level L holds a (4 − L) × (4 − L) square: 16, 9, 4 and 1, 30 boxes in all.
        const int n = 4 - level;
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < n; ++k) {
                const float cx = (i - (n - 1) * 0.5f) * 1.0f, cz = (k - (n - 1) * 0.5f) * 1.0f, cy = level * 0.9f;
                const float a = i / 1.5f + std::cos(level + i * 0.7f), b = k + std::sin(level * 1.3f + k);
                Rgb c{0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(b), 0.25f + 0.2f * level};
                // Boxes 0.86 wide on a spacing of 1, leaving 0.14 gaps, and 0.86 high on levels
                // 0.9 apart.
                boxes.push_back({{cx - 0.43f, cy, cz - 0.43f}, {cx + 0.43f, cy + 0.86f, cz + 0.43f}, c});
            }
    }
    const Vec view = normalised({-1, -0.8f, -1});
    const Vec right = normalised(cross(view, {0, 1, 0}));
    const Vec up = cross(right, view);
    const Vec lightDir = normalised({-0.4f, 1, 0.25f});
    return paint(kSide, kSide, kWide, 3, [&](float x, float y) {
        // Every ray has direction view and starts 10 units back from a plane through (0, 1.3, 0),
        // so there is no perspective; 2.9 sets the scale.
        const Vec o = Vec{0, 1.3f, 0} - view * 10 + right * (x * 2.9f) + up * (y * 2.9f);
        float best = 1e9f;
        int hit = -1, axis = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            float t0 = -1e9f, t1 = 1e9f;
            int enter = 0;
            const float os[3] = {o.x, o.y, o.z}, ds[3] = {view.x, view.y, view.z};
            const float lo[3] = {b.lo.x, b.lo.y, b.lo.z}, hi[3] = {b.hi.x, b.hi.y, b.hi.z};
            bool miss = false;
            // Slab test: each axis narrows [t0, t1] and enter records which set the entry, naming
            // the face hit. No component of view is zero, so the divisions are defined.
            for (int k = 0; k < 3 && !miss; ++k) {
                float a = (lo[k] - os[k]) / ds[k], c = (hi[k] - os[k]) / ds[k];
                if (a > c) std::swap(a, c);
                if (a > t0) {
                    t0 = a;
                    enter = k;
                }
                t1 = std::min(t1, c);
                if (t0 > t1) miss = true;
            }
            // The nearest entry over all boxes wins; their order does not matter.
            if (!miss && t0 < best) {
                best = t0;
                hit = static_cast<int>(i);
                axis = enter;
            }
        }
        Rgb out = Rgb{0.01f, 0.01f, 0.03f} + stars(x, y, 51, 0.08f, 0.3f, 0.5f);
        if (hit >= 0) {
            const Box& b = boxes[static_cast<size_t>(hit)];
            const Vec p = o + view * best;
            Vec n{0, 0, 0};
            if (axis == 0) n.x = view.x > 0 ? -1.0f : 1.0f;
            if (axis == 1) n.y = view.y > 0 ? -1.0f : 1.0f;
            if (axis == 2) n.z = view.z > 0 ? -1.0f : 1.0f;
            const float light = 0.3f + 0.7f * std::max(0.0f, dot(n, lightDir));
            // How near the hit lies to an edge of its face.
            const float f[3] = {(p.x - b.lo.x) / (b.hi.x - b.lo.x), (p.y - b.lo.y) / (b.hi.y - b.lo.y),
                                (p.z - b.lo.z) / (b.hi.z - b.lo.z)};
            // f is the hit's place in the box per axis, 0 to 1; edge becomes its least distance to
            // a border among the two axes lying in the face.
            float edge = 1;
            for (int k = 0; k < 3; ++k)
                if (k != axis) edge = std::min(edge, std::min(f[k], 1 - f[k]));
            const float glow = std::exp(-edge * 40) + 0.3f * std::exp(-edge * 8);
            out = b.colour * (light * (0.85f + 0.15f * std::cos(f[(axis + 1) % 3] * 9))) + Rgb{0.5f, 0.9f, 1.0f} * glow;
        }
        return out * edgeFade(x, y, kWide);
    });
}

// 05: a star with its corona, long rays, a halo and lens ghosts.
Image starFlare() {
    return paint(kSide, kSide, kWide, 3, [](float x, float y) {
        const float r = std::hypot(x, y), a = std::atan2(y, x);
        float k = std::exp(-r * r / 0.0015f) * 2.5f + std::exp(-r / 0.045f) * 0.9f + std::exp(-r / 0.22f) * 0.25f;
        // |cos 3a| peaks 6 times round the circle and the power 120 makes 6 thin spikes; |cos(8a +
        // 0.4)| adds 16 weaker ones.
        const float rays = std::pow(std::fabs(std::cos(a * 3)), 120.0f) * 0.9f + std::pow(std::fabs(std::cos(a * 8 + 0.4f)), 60.0f) * 0.35f;
        k += rays * std::exp(-r / 0.28f) * (0.7f + 0.3f * noise2(a * 8, 0, 61));
        Rgb c = Rgb{1.0f, 0.92f, 0.8f} * k;
        // The long streak across, blue.
        c = c + Rgb{0.35f, 0.55f, 1.0f} * (std::exp(-std::fabs(y) * 90) * std::exp(-std::fabs(x) * 1.8f) * 0.9f);
        // A thin halo ring in rainbow colours.
        const float ring = std::exp(-std::pow((r - 0.62f) / 0.025f, 2.0f)) * 0.22f;
        // The halo is a Gaussian ring at radius 0.62, 0.025 wide; rainbow(r × 5) shifts its colour
        // across that width.
        c = c + rainbow(r * 5) * ring;
        // Ghosts along the line through the centre.
        const float gx = 0.75f, gy = -0.45f;
        // Each ghost is {place along the line through (0.75, −0.45), radius, colour mix}; negative
        // places put it beyond the star.
        const float ghosts[3][3] = {{0.45f, 0.07f, 0.5f}, {-0.35f, 0.11f, 0.7f}, {-0.8f, 0.05f, 0.9f}};
        for (const auto& g : ghosts) {
            const float d = std::hypot(x - gx * g[0], y - gy * g[0]);
            const float disc = smoothstep(g[1], g[1] * 0.8f, d) * 0.12f + std::exp(-std::pow((d - g[1]) / 0.008f, 2.0f)) * 0.12f;
            c = c + mix(Rgb{0.3f, 1.0f, 0.6f}, Rgb{0.8f, 0.4f, 1.0f}, g[2]) * disc;
        }
        return c * edgeFade(x, y, kWide);
    });
}

// 06: a total eclipse: the corona's streamers, prominences and the diamond ring.
Image eclipse() {
    const float radius = 0.4f;
    const float bead = 2.35f;
    return paint(kSide, kSide, kWide, 3, [&](float x, float y) {
        const float r = std::hypot(x, y), a = std::atan2(y, x);
        Rgb c = stars(x, y, 71, 0.07f, 0.35f, 0.6f);
        // Inside the moon the sample returns at once, hiding stars and corona behind it.
        if (r < radius) {
            // The moon's dark face, with a faint earthshine.
            const float k = 0.02f * (1 - r / radius) + 0.01f * fbm2(x * 8, y * 8, 3, 72);
            return Rgb{k, k, k * 1.2f} * edgeFade(x, y, kWide);
        }
        const float out = r - radius;
        const float cx = std::cos(a), cy = std::sin(a);
        const float streamers = fbm2(cx * 3 + out * 2, cy * 3 + out * 2, 5, 73);
        // Falloff length grows from 0.06 to 0.22 with the streamer noise squared, and brightness
        // with the noise, so the corona reaches out in streaks.
        const float corona = std::exp(-out / (0.06f + 0.16f * streamers * streamers)) * (0.5f + 1.2f * streamers);
        c = c + Rgb{0.75f, 0.85f, 1.0f} * (corona * 0.9f) + Rgb{1, 1, 1} * (std::exp(-out / 0.01f) * 0.9f);
        const float prominences[3] = {0.6f, 3.6f, 5.2f};
        for (float p : prominences) {
            // remainder wraps the difference into [−π, π], so a prominence near the atan2 seam at
            // ±π, like the one at 5.2, is not cut in two.
            const float da = std::remainder(a - p, 2 * kPi);
            c = c + Rgb{1.0f, 0.25f, 0.35f} *
                        (std::exp(-da * da / 0.004f) * std::exp(-out / (0.025f + 0.02f * noise2(a * 20, out * 40, 74))) * 1.2f);
        }
        // The diamond ring: one bead of sunlight on the rim, with rays.
        const float bx = std::cos(bead) * radius, by = std::sin(bead) * radius;
        const float db = std::hypot(x - bx, y - by), ab = std::atan2(y - by, x - bx);
        const float beadLight = std::exp(-db * db / 0.0008f) * 3 + std::exp(-db / 0.05f) * 0.6f +
                                std::pow(std::fabs(std::cos(ab * 2 + 0.3f)), 80.0f) * std::exp(-db / 0.35f) * 0.8f;
        c = c + Rgb{1.0f, 0.97f, 0.9f} * beadLight;
        // radius − r is the signed distance of the region outside the moon, so fill smooths the
        // bright rim at its edge.
        return c * fill(radius - r, 0.003f) * edgeFade(x, y, kWide);
    });
}

// Lights a height field: a relief of h(x, y) under a light from the upper left.
template <typename H>
float relief(H h, float x, float y, float e, float depth) {
    // Central differences with step e give the slope, and depth scales it into the normal.
    const float dx = (h(x + e, y) - h(x - e, y)) / (2 * e), dy = (h(x, y + e) - h(x, y - e)) / (2 * e);
    const Vec n = normalised({-dx * depth, -dy * depth, 1});
    return std::max(0.0f, dot(n, normalised({-0.55f, 0.6f, 0.6f})));
}

// The raised and sunken parts of the sun stone at (x, y): 0 low, 1 high.
float sunStoneHeight(float x, float y) {
    // Zones by radius, each returning early with its pattern over the base level 0.35 and the
    // raised rings; inside r = 0.2 the face replaces the rings.
    const float r = std::hypot(x, y) / 0.95f, a = std::atan2(y, x);
    auto ridge = [&](float at, float w) { return smoothstep(w, w * 0.4f, std::fabs(r - at)); };
    float h = 0.35f;
    const float rings[6] = {0.2f, 0.33f, 0.5f, 0.62f, 0.8f, 0.96f};
    for (float at : rings) h = std::max(h, ridge(at, 0.014f));
    if (r < 0.2f) {
        // The face in the middle: eyes, a mouth and a tongue.
        const float face = 0.6f + 0.25f * smoothstep(0.2f, 0.0f, r);
        h = face;
        const float eye = std::min(std::hypot(x * 1.05f + 0.065f, y - 0.05f), std::hypot(x * 1.05f - 0.065f, y - 0.05f));
        h -= 0.4f * smoothstep(0.035f, 0.028f, eye);
        h -= 0.35f * smoothstep(0.012f, 0.0f, std::fabs(y + 0.075f) - 0.012f) * smoothstep(0.075f, 0.06f, std::fabs(x));
        h += 0.3f * smoothstep(0.01f, 0.0f, std::fabs(x) - 0.02f * (1 - (-0.09f - y) / 0.08f)) *
             smoothstep(-0.09f, -0.085f, -y - 0.0f) * smoothstep(-0.175f, -0.165f, y) * (y < -0.09f ? 1.0f : 0.0f);
        return clamp01(h);
    }
    if (r < 0.33f) {
        // Four blocks on the diagonals and a dot between each.
        const float da = std::fabs(std::remainder(a - kPi / 4, kPi / 2));
        // da is the angular distance to the nearest diagonal, π/4 + kπ/2.
        h = std::max(h, 0.85f * smoothstep(0.32f, 0.26f, da) * smoothstep(0.035f, 0.025f, std::fabs(r - 0.265f)));
        // Distance to a dot on each axis at radius 0.265, the angle turned into arc length by × r.
        const float dd = std::hypot(std::remainder(a, kPi / 2) * r, r - 0.265f);
        h = std::max(h, 0.8f * smoothstep(0.022f, 0.016f, dd));
        return h;
    }
    if (r < 0.5f) {
        // Twenty day signs: a frame and a glyph each.
        const float cellAngle = 2 * kPi / 20;
        const float local = std::remainder(a, cellAngle);
        // Sign number from angle −π: a + π spans 0 to 2π, giving 0 to 20 after the + 0.5, and % 20
        // folds 20 back to 0, matching remainder's centring.
        const int index = static_cast<int>(std::floor((a + kPi) / cellAngle + 0.5f)) % 20;
        // |local| × r is the arc distance from the sign's middle; the ridge rises where it nears
        // half the sign's width, framing each sign.
        h = std::max(h, 0.9f * smoothstep(0.012f, 0.006f, std::fabs(local) * r - cellAngle * r * 0.5f + 0.012f));
        const float u = local * r, v = r - 0.415f;
        float glyph = 0;
        // Four glyphs in turn: a ring, a square, a cross inside a circle, a diamond.
        switch (index % 4) {
        case 0: glyph = smoothstep(0.032f, 0.026f, std::hypot(u, v)) - smoothstep(0.016f, 0.01f, std::hypot(u, v)); break;
        case 1: glyph = smoothstep(0.03f, 0.024f, std::max(std::fabs(u), std::fabs(v))); break;
        case 2: glyph = smoothstep(0.01f, 0.004f, std::min(std::fabs(u), std::fabs(v))) * smoothstep(0.036f, 0.03f, std::hypot(u, v)); break;
        default: glyph = smoothstep(0.03f, 0.024f, std::fabs(u) + std::fabs(v)); break;
        }
        return std::max(h, 0.75f * glyph);
    }
    if (r < 0.62f) {
        // A ring of beads.
        const float bead = std::hypot(std::remainder(a, 2 * kPi / 40) * r, r - 0.56f);
        // Forty beads on radius 0.56, one per 2π/40.
        return std::max(h, 0.8f * smoothstep(0.02f, 0.014f, bead));
    }
    if (r < 0.8f) {
        // Eight great rays pointing out, feathers between them.
        const float da = std::fabs(std::remainder(a, kPi / 4));
        // Rays are 0.2 wide in angle at r = 0.62, narrowing to points at 0.8.
        const float width = 0.2f * (0.8f - r) / 0.18f;
        float ray = smoothstep(0.02f, 0.0f, da - width);
        const float feather = 0.5f + 0.5f * std::cos((r * 60) + std::fabs(std::remainder(a, kPi / 4)) * 30);
        return std::max(h, std::max(0.95f * ray, 0.5f + 0.2f * feather * (1 - ray)));
    }
    // Two fire serpents: scales along the outer band.
    const float scales = 0.5f + 0.5f * std::sin(a * 60 + std::sin(r * 80) * 1.5f);
    return std::max(h, 0.45f + 0.35f * scales * smoothstep(0.95f, 0.9f, r) * smoothstep(0.81f, 0.85f, r));
}

// 07: the sun stone in gold, carved in relief.
Image sunStone() {
    // 2 × 2 samples a pixel; each sample evaluates sunStoneHeight five times, four in relief and
    // once here.
    return paint(kSide, kSide, kWide, 2, [](float x, float y) {
        const float r = std::hypot(x, y);
        const float e = 0.0035f;
        const float light = relief(sunStoneHeight, x, y, e, 0.06f);
        const float h = sunStoneHeight(x, y);
        Rgb stone = mix(Rgb{0.55f, 0.3f, 0.12f}, Rgb{1.0f, 0.8f, 0.4f}, h);
        stone = stone * (0.25f + 1.1f * light) * (0.85f + 0.15f * fbm2(x * 20, y * 20, 3, 81));
        const float disc = fill(r - 0.92f, 0.004f);
        Rgb out = stone * disc + Rgb{1.0f, 0.6f, 0.2f} * (std::exp(-std::fabs(r - 0.93f) * 40) * 0.25f);
        return out * edgeFade(x, y, kWide);
    });
}

// 08: a stepped pyramid with its temple, in moonlight, under the stars.
Image pyramidNight() {
    const float base = -0.68f, level = 0.14f;
    auto halfWidth = [&](float y) {
        // Five terraces, each sloping in as it rises, then the temple.
        const float k = (y - base) / level;
        // k counts terraces up from the base; below it or from the fifth terrace up there is no
        // pyramid, marked by −1.
        if (k < 0 || k >= 5) return -1.0f;
        const int step = static_cast<int>(k);
        // Each terrace starts 0.17 narrower and slopes in 0.05 over its height: y = base + 0.21
        // gives k = 1.5 and half-width 1.05 − 0.17 − 0.025 = 0.855.
        return 1.05f - step * 0.17f - (k - step) * 0.05f;
    };
    return paint(kSide, kSide, kWide, 3, [&](float x, float y) {
        Rgb sky = mix(Rgb{0.05f, 0.08f, 0.2f}, Rgb{0.0f, 0.0f, 0.02f}, smoothstep(-0.6f, 0.9f, y));
        sky = sky + stars(x, y, 91, 0.05f, 0.45f, 0.9f) * smoothstep(-0.5f, 0.0f, y);
        // The moon at (0.62, 0.52), radius 0.2, with its glow only outside the disc.
        const float md = std::hypot(x - 0.62f, y - 0.52f);
        sky = sky + Rgb{0.95f, 0.9f, 0.75f} * (fill(md - 0.2f, 0.004f) * (0.8f + 0.2f * fbm2(x * 12, y * 12, 4, 92))) +
              Rgb{0.5f, 0.55f, 0.7f} * (std::exp(-(md - 0.2f) * 6) * 0.35f * (md > 0.2f ? 1.0f : 0.0f));
        Rgb out = sky;
        if (y < base) out = Rgb{0.02f, 0.025f, 0.04f} * (1 + 2 * smoothstep(base - 0.3f, base, y));
        const float w = halfWidth(y);
        // The fifth terrace tops out at 0.02; the temple stands 0.24 above it, its roof comb 0.08
        // more.
        const float top = base + 5 * level;
        const bool temple = y >= top && y < top + 0.24f && std::fabs(x) < 0.24f;
        const bool comb = y >= top + 0.24f && y < top + 0.32f && std::fabs(x) < 0.16f;
        if ((w > 0 && std::fabs(x) < w) || temple || comb) {
            // Moonlight from the right: the faces lit by how far right they lie.
            const float side = 0.35f + 0.4f * smoothstep(-1.0f, 1.0f, x);
            Rgb stone = Rgb{0.35f, 0.38f, 0.48f} * side * (0.8f + 0.25f * fbm2(x * 25, y * 25, 3, 93));
            if (w > 0) {
                const float k = (y - base) / level;
                // lip is y's place inside its terrace; each terrace's top is brightened.
                const float lip = k - std::floor(k);
                stone = stone * (0.7f + 0.5f * smoothstep(0.85f, 1.0f, lip));
                if (std::fabs(x) < 0.15f) {
                    // The staircase.
                    const float steps = std::fmod((y - base) * 28, 1.0f);
                    // 28 steps per unit of height, about four per terrace; the edges of the
                    // 0.3-wide staircase darken.
                    stone = Rgb{0.45f, 0.47f, 0.55f} * (0.55f + 0.45f * smoothstep(0.6f, 0.95f, steps)) * side;
                    stone = stone * (1 - 0.5f * smoothstep(0.13f, 0.15f, std::fabs(x)));
                }
            }
            if (temple) {
                // A lit doorway 0.12 wide and 0.16 high, centred 0.08 above the temple's floor.
                const float door = fill(std::max(std::fabs(x) - 0.06f, std::fabs(y - top - 0.08f) - 0.08f), 0.004f);
                stone = mix(stone, Rgb{1.0f, 0.55f, 0.2f} * 1.2f, door);
            }
            out = stone;
        }
        // Torches beside the temple door and their glow.
        for (float tx : {-0.15f, 0.15f}) {
            // The torches are added over whatever lies behind, sky or stone.
            const float d = std::hypot(x - tx, y - (top + 0.06f));
            out = out + Rgb{1.0f, 0.6f, 0.25f} * (std::exp(-d * d / 0.0004f) * 1.5f + std::exp(-d / 0.08f) * 0.25f);
        }
        return out * edgeFade(x, y, kWide);
    });
}

// 09: the feathered serpent biting its tail, scales of gold, plumes of jade.
Image featheredSerpent() {
    const float ring = 0.58f;
    const float headAngle = kPi / 2;
    return paint(kSide, kSide, kWide, 3, [&](float x, float y) {
        const float r = std::hypot(x, y), a = std::atan2(y, x);
        // s runs from the head (0) round to the tail (1).
        float s = std::remainder(headAngle - a, 2 * kPi) / (2 * kPi);
        // s is 0 at the head and grows clockwise: a = 0 gives 0.25, a = π gives 0.75; remainder
        // yields −0.5 to 0.5 and negatives wrap up.
        if (s < 0) s += 1;
        // The body tapers from 0.115 at the head to about 0.033 at the tail's tip.
        const float half = 0.11f * (1 - 0.75f * s * s) + 0.005f;
        const float off = r - ring;
        Rgb out = stars(x, y, 101, 0.08f, 0.3f, 0.5f);
        // Plumes on the outer side, pointing out and back.
        const float plume = off - half;
        const float plumeLength = 0.16f * (1 - 0.7f * s);
        if (plume > 0 && plume < plumeLength && s > 0.06f) {
            // A sawtooth along the body, slanted by distance out so the blades lean.
            const float blade = std::fabs(std::fmod(s * 70 + plume * 25, 1.0f) - 0.5f) * 2;
            const float shape = smoothstep(0.55f, 0.2f, blade + plume / plumeLength * 0.6f);
            const Rgb jade = mix(Rgb{0.1f, 0.85f, 0.5f}, Rgb{0.2f, 0.5f, 1.0f}, plume / plumeLength);
            out = out + jade * (shape * 1.2f) + jade * (0.25f * std::exp(-plume * 20));
        }
        if (std::fabs(off) < half && s > 0.035f) {
            const float across = off / half;
            const float round = std::sqrt(std::max(0.0f, 1 - across * across));
            const float u = s * 120, v = across * 2.5f;
            // Diamond scales, alternate rows shifted half a scale; adding 10 keeps fmod's argument
            // positive, as fmod keeps the dividend's sign.
            const float scale = std::fabs(std::fmod(u + (static_cast<int>(std::floor(v)) & 1) * 0.5f + 10, 1.0f) - 0.5f) +
                                std::fabs(std::fmod(v + 10, 1.0f) - 0.5f);
            Rgb skin = mix(Rgb{0.95f, 0.7f, 0.2f}, Rgb{0.35f, 0.2f, 0.05f}, smoothstep(0.45f, 0.7f, scale));
            skin = mix(skin, Rgb{0.95f, 0.85f, 0.6f}, smoothstep(-0.3f, -0.8f, across));  // the belly inside
            out = skin * (0.3f + 0.8f * round * (0.6f + 0.4f * clamp01(0.5f - across))) * fill(std::fabs(off) - half, 0.004f) +
                  out * (1 - fill(std::fabs(off) - half, 0.004f));
        }
        // The head at the top, over the tail's tip, jaws open toward it.
        const float hx = std::cos(headAngle + 0.05f) * ring, hy = std::sin(headAngle + 0.05f) * ring;
        const float head = ellipse(x, y, hx, hy, 0.17f, 0.12f, 0);
        const float jaw = ellipse(x, y, hx - 0.13f, hy - 0.035f, 0.09f, 0.035f, -0.35f);
        const float mouth = ellipse(x, y, hx - 0.14f, hy + 0.0f, 0.08f, 0.018f, -0.1f);
        // Head and jaw joined by min; the mouth is cut out by max with its negation. The 0.01
        // margin below lets the soft edge show.
        const float shape = std::max(std::min(head, jaw), -mouth);
        if (shape < 0.01f) {
            const float k = fill(shape, 0.004f);
            Rgb skin = Rgb{0.95f, 0.72f, 0.25f} * (0.5f + 0.6f * smoothstep(-0.1f, 0.0f, -(y - hy)) );
            const float eye = std::hypot(x - hx + 0.02f, y - hy - 0.045f);
            skin = mix(skin, Rgb{0.05f, 0.05f, 0.05f}, fill(eye - 0.022f, 0.003f));
            skin = mix(skin, Rgb{1, 0.4f, 0.2f}, fill(eye - 0.009f, 0.003f));
            // A crest of plumes.
            out = mix(out, skin, k);
        }
        const float crest = ellipse(x, y, hx + 0.12f, hy + 0.12f, 0.14f, 0.045f, 0.7f);
        out = out + Rgb{0.15f, 0.9f, 0.55f} * (fill(crest, 0.006f) * (0.6f + 0.4f * std::sin((x + y) * 90))) * (shape > 0 ? 1.0f : 0.0f);
        return out * edgeFade(x, y, kWide);
    });
}

// 10: a step-fret frieze in turquoise mosaic between gold borders.
Image stepFretMosaic() {
    // One unit of the frieze, 12 tiles wide and 8 high: the stepped line and its hook.
    static const char* const unitRows[8] = {
        "############", "#..........#", "#.#######..#", "#.#...###..#",
        "#.#.#..###.#", "#.###...####", "#.......####", "############",
    };
    const float tile = 0.07f;
    return paint(kSide, kSide, kWide, 3, [&](float x, float y) {
        Rgb out{0.01f, 0.01f, 0.015f};
        const float band = 8 * tile / 2;
        if (std::fabs(y) < band) {
            // x is at least −4/3, so ix is never negative and % 24 stays in 0 to 23; a unit and
            // its turned copy repeat every 24 tiles.
            const float gx = (x + 2) / tile, gy = (y + band) / tile;
            const int ix = static_cast<int>(std::floor(gx)), iy = static_cast<int>(std::floor(gy));
            int ux = ix % 24, uy = std::clamp(iy, 0, 7);
            // Every other unit turned half round, as the frieze alternates.
            if (ux >= 12) {
                ux = 23 - ux;
                uy = 7 - uy;
            }
            // Rows are written top first while iy counts from the bottom, hence 7 − uy; iy spans 0
            // to 7 inside the band and the clamp covers rounding at its edges.
            const bool motif = unitRows[7 - uy][ux] == '#';
            const float fx = gx - ix - 0.5f, fy = gy - iy - 0.5f;
            const float edge = std::max(std::fabs(fx), std::fabs(fy));
            // Square tiles filling out to 0.42 from their middles, leaving grout between.
            const float tileShape = fill(edge - 0.42f, 0.03f);
            const float vary = hash2(ix, iy, 111);
            Rgb stone = motif ? mix(Rgb{0.1f, 0.75f, 0.7f}, Rgb{0.2f, 0.9f, 0.55f}, vary)
                              : mix(Rgb{0.45f, 0.06f, 0.05f}, Rgb{0.25f, 0.03f, 0.06f}, vary);
            const float bevel = 0.75f + 0.4f * clamp01((-fx + fy) * 2.2f);
            const float glint = std::exp(-((fx + 0.18f) * (fx + 0.18f) + (fy - 0.18f) * (fy - 0.18f)) / 0.012f) * 0.5f;
            out = (stone * bevel + grey(glint)) * tileShape;
        }
        // Gold borders with jade beads.
        for (float by : {band + 0.06f, -band - 0.06f}) {
            // Borders 0.06 beyond each side of the band, 0.05 thick, with beads every 0.12 across.
            const float d = std::fabs(y - by);
            out = out + Rgb{1.0f, 0.75f, 0.3f} * (fill(d - 0.025f, 0.006f) * (0.6f + 0.4f * std::sin(y * 80 + 1)));
            const float bead = std::hypot(std::remainder(x, 0.12f), y - by);
            out = mix(out, Rgb{0.2f, 0.9f, 0.5f} * (1.2f - bead * 30), fill(bead - 0.02f, 0.004f));
        }
        return out * edgeFade(x, y, kWide);
    });
}

// 11: a butterfly in glowing colours, eye spots on its wings.
Image butterfly() {
    return paint(kSide, kSide, kWide, 3, [](float x, float y) {
        // Wings mirror about x = 0, with angle and radius taken from a point 0.02 above the
        // origin.
        const float ax = std::fabs(x), cy = y - 0.02f;
        const float r = std::hypot(ax, cy), a = std::atan2(cy, ax);
        auto lobe = [&](float centre, float reach, float spread) {
            const float d = (a - centre) / spread;
            // A lobe's outline in polar form: reach at its centre angle, falling to 0 at π/2 ×
            // spread either side.
            return std::fabs(d) < kPi / 2 ? reach * std::pow(std::cos(d), 0.7f) : 0.0f;
        };
        const float upper = lobe(0.55f, 0.95f, 1.05f), lower = lobe(-0.85f, 0.62f, 0.85f);
        float edge = std::max(upper, lower) * (1 + 0.025f * std::sin(a * 26));
        Rgb out = stars(x, y, 121, 0.08f, 0.3f, 0.5f);
        if (r < edge && ax > 0.03f) {
            const float q = r / edge;
            // The lobe reaching further at this angle decides which wing holds the point.
            const bool isUpper = upper >= lower;
            Rgb wing = isUpper ? mix(Rgb{1.0f, 0.55f, 0.1f}, Rgb{1.0f, 0.2f, 0.55f}, q)
                               : mix(Rgb{1.0f, 0.3f, 0.2f}, Rgb{0.55f, 0.2f, 1.0f}, q);
            // Veins from the body, a dark border with white dots.
            const float vein = std::fabs(std::sin(a * 9 + q * 1.5f));
            wing = wing * (0.55f + 0.45f * smoothstep(0.0f, 0.12f, vein));
            const float border = smoothstep(0.82f, 0.86f, q);
            wing = mix(wing, Rgb{0.05f, 0.02f, 0.08f}, border);
            const float dots = std::fabs(std::sin(a * 22)) * std::fabs(std::sin(q * 40));
            wing = wing + grey(border * smoothstep(0.75f, 0.95f, dots) * 0.9f);
            // Eye spots.
            const float ex = isUpper ? 0.55f : 0.33f, ey = isUpper ? 0.4f : -0.33f, er = isUpper ? 0.13f : 0.08f;
            const float e = std::hypot(ax - ex, cy - ey) / er;
            if (e < 1) {
                const Rgb rings[4] = {{0.05f, 0.05f, 0.1f}, {0.2f, 0.6f, 1.0f}, {1.0f, 0.9f, 0.3f}, {0.05f, 0.02f, 0.05f}};
                // Four rings of equal width out from the spot's middle; the min keeps the index at
                // most 3.
                wing = rings[std::min(3, static_cast<int>(e * 4))] * 1.1f;
                if (std::hypot(ax - ex + er * 0.3f, cy - ey - er * 0.3f) < er * 0.15f) wing = grey(1.2f);
            }
            out = mix(out, wing, fill(r - edge, 0.006f));
        }
        // The body and the antennae.
        const float body = ellipse(x, y, 0, -0.05f, 0.045f, 0.42f);
        const float headD = std::hypot(x, y - 0.42f) - 0.06f;
        const float bodyShape = std::min(body, headD);
        out = mix(out, Rgb{0.35f, 0.25f, 0.2f} * (0.6f + 0.8f * clamp01(0.5f - x * 10)), fill(bodyShape, 0.005f));
        for (float side : {-1.0f, 1.0f}) {
            float d = 10;
            // Distance to 24 points along the antenna stands for distance to the curve; at t = 1
            // it ends at (±0.46, 0.74), where the knob sits.
            for (int i = 0; i < 24; ++i) {
                const float t = i / 23.0f;
                const float px = side * (0.03f + 0.35f * t + 0.08f * t * t), py = 0.46f + 0.4f * t - 0.12f * t * t * t;
                d = std::min(d, std::hypot(x - px, y - py));
            }
            out = out + Rgb{0.9f, 0.8f, 0.6f} * (fill(d - 0.006f, 0.004f) * 0.8f);
            const float tip = std::hypot(x - side * 0.46f, y - 0.74f);
            out = out + Rgb{1.0f, 0.9f, 0.5f} * fill(tip - 0.025f, 0.005f);
        }
        return out * edgeFade(x, y, kWide);
    });
}

// 12: an emission nebula with dark lanes and bright young stars.
Image nebula() {
    return paint(kSide, kSide, kWide, 3, [](float x, float y) {
        // The point is warped by noise before gas, oxygen and dust are read, twisting them into
        // filaments.
        const float wx = x + 0.35f * (fbm2(x * 1.5f, y * 1.5f, 4, 131) - 0.5f);
        const float wy = y + 0.35f * (fbm2(x * 1.5f + 7, y * 1.5f, 4, 132) - 0.5f);
        const float gas = fbm2(wx * 2.2f, wy * 2.2f, 6, 133);
        const float oxygen = fbm2(wx * 3 + 3, wy * 3, 5, 134);
        const float dust = fbm2(wx * 4 + 9, wy * 4, 5, 135);
        const float shape = smoothstep(1.25f, 0.2f, std::hypot(x * 0.8f, y));
        Rgb c = Rgb{1.0f, 0.25f, 0.35f} * (smoothstep(0.35f, 0.8f, gas) * 1.3f * shape);
        c = c + Rgb{0.2f, 0.8f, 0.85f} * (smoothstep(0.5f, 0.85f, oxygen) * 0.9f * shape * smoothstep(1.0f, 0.3f, std::hypot(x, y)));
        c = c * (1 - 0.85f * smoothstep(0.5f, 0.7f, dust));
        c = c + stars(x, y, 136, 0.05f, 0.5f, 1.0f);
        // A few bright stars with four spikes.
        const float bright[3][2] = {{-0.3f, 0.15f}, {0.45f, -0.25f}, {0.1f, 0.42f}};
        for (const auto& b : bright) {
            const float dx = x - b[0], dy = y - b[1], d = std::hypot(dx, dy);
            // Each spike is thin across (300) and long along (8); a horizontal and a vertical one
            // make four.
            const float spikes = (std::exp(-std::fabs(dx) * 300) * std::exp(-std::fabs(dy) * 8) +
                                  std::exp(-std::fabs(dy) * 300) * std::exp(-std::fabs(dx) * 8)) * 0.7f;
            c = c + Rgb{0.9f, 0.95f, 1.0f} * (std::exp(-d * d / 0.0002f) * 2 + spikes);
        }
        return c * edgeFade(x, y, kWide);
    });
}

}  // namespace

Image overlayPicture(int index) {
    // Indices 1 to 11 pick their picture; 12 and any other value, 0 or negative included, give the
    // nebula.
    switch (index) {
    case 1: return ringedPlanet();
    case 2: return mirrorSpheres();
    case 3: return spiralGalaxy();
    case 4: return cubePyramid();
    case 5: return starFlare();
    case 6: return eclipse();
    case 7: return sunStone();
    case 8: return pyramidNight();
    case 9: return featheredSerpent();
    case 10: return stepFretMosaic();
    case 11: return butterfly();
    default: return nebula();
    }
}

Image xochiquetzalPicture() {
    return paintAlpha(kSide, kSide, 1, 3, [](float x, float y) -> Rgba {
        const float r = std::hypot(x, y), a = std::atan2(y, x);
        // Four rings of petals, outer ones first; the first ring (from inside)
        // that holds the point draws it.
        struct Ring {
            int petals;
            float reach, turn;
            Rgb base, tip;
        };
        const Ring rings[4] = {{9, 0.5f, 0.2f, {1.0f, 0.75f, 0.1f}, {1.0f, 0.9f, 0.35f}},
                               {11, 0.68f, 0.0f, {1.0f, 0.5f, 0.05f}, {1.0f, 0.75f, 0.2f}},
                               {13, 0.84f, 0.13f, {0.9f, 0.3f, 0.05f}, {1.0f, 0.55f, 0.1f}},
                               {15, 0.97f, 0.05f, {0.7f, 0.12f, 0.1f}, {0.95f, 0.35f, 0.1f}}};
        // The seed heart is opaque and darkens to half at r = 0.17.
        if (r < 0.17f) {
            // The heart: seeds in a spiral.
            const float seeds = std::sin(a * 13 + r * 90) * std::sin(a * 8 - r * 70);
            Rgb c = mix(Rgb{0.45f, 0.3f, 0.05f}, Rgb{0.95f, 0.7f, 0.15f}, 0.5f + 0.5f * seeds);
            return {c * (1 - 0.5f * (r / 0.17f)), 1.0f};
        }
        // Rings are tried from the innermost out; the first whose outline holds the point paints
        // it, so inner rings lie over outer ones.
        for (int i = 0; i < 4; ++i) {
            const Ring& g = rings[i];
            // local is the place across the current petal; petals run 9 to 15 per ring, and turn
            // offsets each ring's petals.
            const float local = std::remainder(a * g.petals / (2 * kPi) + g.turn, 1.0f);  // -0.5 .. 0.5 across a petal
            const float ruffle = 1 + 0.02f * std::sin(a * g.petals * 5);
            // Fullest at a petal's middle, reach × ruffle, about 0.65 × reach in the gaps: for
            // ring 0, 0.5 and about 0.33.
            const float edge = g.reach * (0.78f + 0.22f * std::cos(local * 2 * kPi * 0.5f * 1.2f)) * ruffle *
                               (0.92f + 0.08f * std::cos(local * kPi));
            if (r > edge) continue;
            const float q = r / edge;
            Rgb c = mix(g.base, g.tip, q);
            // A fold down the middle of each petal, darker toward the gaps.
            c = c * (0.65f + 0.35f * std::cos(local * kPi)) * (0.93f + 0.07f * std::cos(local * 2 * kPi * 4));
            // The shadow of the ring laid over this one.
            if (i > 0) c = c * (0.6f + 0.4f * smoothstep(rings[i - 1].reach * 0.78f, rings[i - 1].reach, r));
            // Rings after the first darken near the inner ring's outline. Only the outermost gets
            // a soft alpha edge; inner rings are opaque.
            return {c, i == 3 ? fill(r - edge, 0.008f) : 1.0f};
        }
        // Outside every ring: transparent but carrying the outer ring's base colour, so
        // paintAlpha's fallback for clear pixels is that colour, not black.
        return {{0.7f, 0.12f, 0.1f}, 0.0f};
    });
}

Image yappanPicture() {
    // Painted for a quad 5 wide by 6 high: x from -5/6 to 5/6.
    return paintAlpha(kSide, kSide, 5.0f / 6.0f, 3, [](float x, float yIn) -> Rgba {
        const float y = yIn - 0.1f;  // the claws reach low: the figure sits a little high
        // d is the union, by min, of the signed distances of every part added below.
        float d = 1e9f;
        auto add = [&](float shape) { d = std::min(d, shape); };
        auto capsule = [&](float ax, float ay, float bx, float by, float radius) {
            add(segment(x, y, ax, ay, bx, by) - radius);
        };
        add(ellipse(x, y, 0, -0.38f, 0.17f, 0.22f));  // head and chest
        for (int i = 0; i < 5; ++i) add(ellipse(x, y, 0, -0.15f + i * 0.09f, 0.19f - i * 0.012f, 0.06f));  // back plates
        // The tail, five knuckles curling up and over to the right.
        float tx = 0, ty = 0.28f;
        // Six segments 0.13 long, each turned 0.2π clockwise from the last, starting straight up;
        // tx, ty follow the tip, where bulb and sting attach.
        for (int i = 0; i < 6; ++i) {
            const float ang = kPi * (0.5f - i * 0.2f);
            const float nx = tx + std::cos(ang) * 0.13f, ny = ty + std::sin(ang) * 0.13f;
            capsule(tx, ty, nx, ny, 0.05f - i * 0.004f);
            tx = nx;
            ty = ny;
        }
        add(ellipse(x, y, tx + 0.02f, ty - 0.06f, 0.045f, 0.07f, 0.5f));     // the venom bulb
        capsule(tx + 0.03f, ty - 0.12f, tx - 0.04f, ty - 0.2f, 0.012f);       // the sting
        for (float side : {-1.0f, 1.0f}) {
            // Pincers: arm, forearm, claw of two fingers.
            capsule(side * 0.12f, -0.5f, side * 0.32f, -0.58f, 0.035f);
            capsule(side * 0.32f, -0.58f, side * 0.42f, -0.74f, 0.035f);
            add(ellipse(x, y, side * 0.45f, -0.84f, 0.07f, 0.1f, side * 0.3f));
            add(ellipse(x, y, side * 0.42f, -0.97f, 0.025f, 0.08f, side * 0.25f));
            add(ellipse(x, y, side * 0.52f, -0.96f, 0.022f, 0.075f, -side * 0.2f));
            // Four legs a side, bent at the knee.
            for (int k = 0; k < 4; ++k) {
                // Each leg runs from a hip at x = ±0.12 to a knee, then to a foot, the second
                // segment thinner.
                const float by = -0.36f + k * 0.09f;
                const float kx = side * (0.33f + 0.02f * k), ky = by + 0.04f - k * 0.02f;
                capsule(side * 0.12f, by, kx, ky, 0.018f);
                capsule(kx, ky, side * (0.45f + 0.03f * k), by - 0.1f + k * 0.06f, 0.014f);
            }
        }
        // Turquoise inside, a gold rim, a dark outline round it all.
        const float inside = fill(d, 0.005f);
        // inside covers d < 0; the rim is a band 0.008 either side of d = −0.012; outline reaches
        // 0.018 out and shows alone at 85% alpha.
        const float rim = fill(std::fabs(d + 0.012f) - 0.008f, 0.004f);
        const float outline = fill(d - 0.018f, 0.005f);
        // Lighter deeper in, fully so 1/12 inside the edge.
        Rgb body = mix(Rgb{0.05f, 0.55f, 0.6f}, Rgb{0.25f, 0.95f, 0.85f}, clamp01(-d * 12));
        body = body * (0.8f + 0.2f * std::sin(y * 120));
        Rgb c = mix(Rgb{0.03f, 0.02f, 0.05f}, body, inside);
        c = mix(c, Rgb{1.0f, 0.8f, 0.3f}, rim);
        return Rgba{c, std::max(outline * 0.85f, inside)};
    });
}

void addOverlayPictures(std::vector<ArchiveEntry>& entries) {
    // The two alpha pictures go in as PNG; the twelve 4:3 ones as JPEG through encodeJpeg(92),
    // named 01 to 12 by %02d.
    entries.push_back({"data/pictures/xochiquetzal.png", xochiquetzalPicture().encodePng(), false});
    entries.push_back({"data/pictures/yappan.png", yappanPicture().encodePng(), false});
    for (int i = 1; i <= 12; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "data/pictures/%02d.jpg", i);
        entries.push_back({name, overlayPicture(i).encodeJpeg(92), false});
    }
}
