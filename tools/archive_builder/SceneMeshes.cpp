#include "SceneMeshes.h"

#include <cmath>

namespace {

const float kPi = 3.14159265358979f;

Vec3f operator+(Vec3f a, Vec3f b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3f operator-(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3f operator*(Vec3f a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(Vec3f a, Vec3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3f cross(Vec3f a, Vec3f b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3f normalize(Vec3f a) {
    float l = std::sqrt(dot(a, a));
    return l > 0 ? a * (1.0f / l) : Vec3f{0, 0, 0};
}

// Rotation about the x axis through `pivot` by `angle` radians.
Vec3f rotateX(Vec3f p, Vec3f pivot, float angle) {
    Vec3f r = p - pivot;
    float c = std::cos(angle), s = std::sin(angle);
    return Vec3f{r.x, r.y * c - r.z * s, r.y * s + r.z * c} + pivot;
}

Vec3f ellipsoid(Vec3f centre, Vec3f radii, float longitude, float latitude) {
    return centre + Vec3f{radii.x * std::cos(latitude) * std::cos(longitude),
                          radii.y * std::cos(latitude) * std::sin(longitude), radii.z * std::sin(latitude)};
}

}  // namespace

void addTriangle(SceneMesh& m, uint16_t a, uint16_t b, uint16_t c) {
    const Vec3f& pa = m.vertices[a].position;
    Vec3f face = cross(m.vertices[b].position - pa, m.vertices[c].position - pa);
    Vec3f n = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal;
    if (dot(face, n) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

SceneMesh gridMesh(int columns, int rows, const std::function<Vec3f(float, float)>& surface, float sRepeat,
                   float tRepeat) {
    SceneMesh m;
    const float du = 1.0f / static_cast<float>(columns), dv = 1.0f / static_cast<float>(rows);
    const float h = 1e-3f;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i) {
            float u = static_cast<float>(i) * du, v = static_cast<float>(j) * dv;
            Vec3f p = surface(u, v);
            // Central differences; at the poles of a sphere one of them vanishes,
            // so the normal is then taken a little way in.
            Vec3f pu = surface(u + h, v) - surface(u - h, v);
            Vec3f pv = surface(u, v + h) - surface(u, v - h);
            Vec3f n = normalize(cross(pu, pv));
            if (dot(n, n) == 0) {
                float v2 = v < 0.5f ? v + 0.01f : v - 0.01f;
                n = normalize(cross(surface(u + h, v2) - surface(u - h, v2), surface(u, v2 + h) - surface(u, v2 - h)));
            }
            m.vertices.push_back({u * sRepeat, v * tRepeat, n, p});
        }
    const int stride = columns + 1;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            auto at = [&](int a, int b) { return static_cast<uint16_t>(b * stride + a); };
            addTriangle(m, at(i, j), at(i + 1, j), at(i + 1, j + 1));
            addTriangle(m, at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return m;
}

void appendMesh(SceneMesh& a, const SceneMesh& b) {
    const uint16_t base = static_cast<uint16_t>(a.vertices.size());
    a.vertices.insert(a.vertices.end(), b.vertices.begin(), b.vertices.end());
    for (uint16_t i : b.indices) a.indices.push_back(static_cast<uint16_t>(base + i));
}

SceneMesh cubeMesh(float halfSize) {
    SceneMesh m;
    const Vec3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3f& n : normals) {
        // Two axes across the face, so that u x v = n.
        Vec3f u = std::fabs(n.z) > 0.5f ? Vec3f{1, 0, 0} : Vec3f{0, 0, 1};
        Vec3f v = cross(n, u);
        u = cross(v, n);
        const uint16_t base = static_cast<uint16_t>(m.vertices.size());
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners) {
            Vec3f p = (n + u * (c[0] * 2 - 1) + v * (c[1] * 2 - 1)) * halfSize;
            m.vertices.push_back({c[0], c[1], n, p});
        }
        addTriangle(m, base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2));
        addTriangle(m, base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3));
    }
    return m;
}

SceneMesh torusKnotMesh(int p, int q, float radius, float tube, int segments, int sides) {
    // Upright in the Z-up frame: the knot's plane is x-z, so that it faces -y.
    auto curve = [=](float t) {
        float a = t * 2 * kPi;
        float r = std::cos(static_cast<float>(q) * a) + 2;
        return Vec3f{r * std::cos(static_cast<float>(p) * a), -std::sin(static_cast<float>(q) * a),
                     r * std::sin(static_cast<float>(p) * a)} *
               (radius / 3);
    };
    auto surface = [=](float u, float v) {
        const float h = 1e-3f;
        Vec3f c = curve(u);
        Vec3f tangent = normalize(curve(u + h) - curve(u - h));
        Vec3f bend = curve(u + h) + curve(u - h) - c * 2;
        Vec3f binormal = normalize(cross(tangent, bend));
        Vec3f normal = cross(binormal, tangent);
        float b = v * 2 * kPi;
        return c + (normal * std::cos(b) + binormal * std::sin(b)) * tube;
    };
    return gridMesh(segments, sides, surface, 12, 1);
}

SceneMesh jackMesh(float armLength, float halfWidth, int around, int along) {
    const float L = armLength, w = halfWidth;
    const float capEnd = 0.85f;
    const float endWidth = 0.6f * w;
    // Rounded square: the superellipse |x|^4 + |y|^4 = 1.
    auto section = [](float u) {
        const float a = u * 2 * kPi;
        const float c = std::cos(a), s = std::sin(a);
        return std::pair<float, float>{std::copysign(std::sqrt(std::fabs(c)), c),
                                       std::copysign(std::sqrt(std::fabs(s)), s)};
    };
    // Distance along the arm and width there: from behind the centre out to
    // the end, then round the cap to its tip.
    auto profile = [=](float v) {
        if (v <= capEnd) {
            const float s = -w + (L + w) * v / capEnd;
            const float taper = s < 0.35f * L ? 1.0f : 1.0f - 0.4f * (s - 0.35f * L) / (0.65f * L);
            return std::pair<float, float>{s, w * taper};
        }
        const float phi = (v - capEnd) / (1 - capEnd) * (kPi / 2);
        return std::pair<float, float>{L + endWidth * 0.8f * std::sin(phi), endWidth * std::cos(phi)};
    };
    SceneMesh m;
    const Vec3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int k = 0; k < 3; ++k)
        for (float sign : {1.0f, -1.0f}) {
            const Vec3f d = axes[k] * sign;
            // e1 x e2 = d, so that the grid's normals point outwards.
            const Vec3f e1 = axes[(k + 1) % 3];
            const Vec3f e2 = cross(d, e1);
            appendMesh(m, gridMesh(around, along,
                                   [&](float u, float v) {
                                       auto [x, y] = section(u);
                                       auto [s, r] = profile(v);
                                       return d * s + (e1 * x + e2 * y) * r;
                                   },
                                   4, 3));
        }
    return m;
}

namespace {

// Longitude of the face's front: the head looks along -y.
const float kFront = 1.5f * kPi;

// A smooth bump of height `h` at (lon0, lat0), `wLon` and `wLat` wide.
float bump(float lon, float lat, float lon0, float lat0, float wLon, float wLat, float h) {
    const float dl = (std::fmod(lon - lon0 + 3 * kPi, 2 * kPi) - kPi) / wLon, dt = (lat - lat0) / wLat;
    return h * std::exp(-(dl * dl + dt * dt));
}

// The rim of an ellipse at height z closed by a disc facing up or down.
SceneMesh ellipseCap(Vec3f centre, float rx, float ry, bool up) {
    return gridMesh(32, 4, [=](float u, float v) {
        const float a = u * 2 * kPi, r = up ? 1 - v : v;
        return centre + Vec3f{rx * r * std::cos(a), ry * r * std::sin(a), 0};
    });
}

// Scales a piece about `centre` along z, turning its normals with it.
void squashZ(SceneMesh& m, Vec3f centre, float factor) {
    for (MeshVertex& v : m.vertices) {
        v.position.z = centre.z + (v.position.z - centre.z) * factor;
        v.normal = normalize({v.normal.x, v.normal.y, v.normal.z / factor});
    }
}

// A brow above the eye on `side` (+1 the head's left, at +x): raised and
// arched when `raised`, low and frowning otherwise.
SceneMesh headBrow(float side, bool raised) {
    const Vec3f centre{side * 2.35f, raised ? -6.05f : -5.9f, raised ? 7.3f : 6.25f};
    const float tilt = side * (raised ? -0.08f : 0.28f);  // the inner end lower when frowning
    const float c = std::cos(tilt), s = std::sin(tilt);
    SceneMesh m = gridMesh(20, 10, [&](float u, float v) {
        Vec3f p = ellipsoid({0, 0, 0}, {1.8f, 0.55f, 0.42f}, u * 2 * kPi, -kPi / 2 + v * kPi);
        return centre + Vec3f{p.x * c - p.z * s, p.y, p.x * s + p.z * c};
    });
    return m;
}

}  // namespace

SceneMesh headSkull() {
    // The upper head down to the mouth line, with a nose, a brow ridge, eye
    // sockets and cheekbones; the roof of the mouth closes it from below.
    const float bottom = -0.45f;
    SceneMesh m = gridMesh(96, 48,
                           [=](float u, float v) {
                               const float lat = bottom + v * (kPi / 2 - bottom), lon = u * 2 * kPi;
                               float d = bump(lon, lat, kFront, -0.05f, 0.11f, 0.22f, 1.3f) +
                                         bump(lon, lat, kFront, -0.12f, 0.09f, 0.09f, 0.7f);
                               for (float side : {-1.0f, 1.0f}) {
                                   d += bump(lon, lat, kFront + side * 0.42f, 0.36f, 0.3f, 0.09f, 0.45f);
                                   d += bump(lon, lat, kFront + side * 0.38f, 0.19f, 0.16f, 0.1f, -0.7f);
                                   d += bump(lon, lat, kFront + side * 0.78f, 0.02f, 0.25f, 0.15f, 0.35f);
                                   d += bump(lon, lat, kFront + side * 1.5f, 0.35f, 0.4f, 0.25f, -0.45f);
                               }
                               const Vec3f dir{std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon),
                                               std::sin(lat)};
                               return ellipsoid({0, 0, 3}, {6, 6.5f, 7.5f}, lon, lat) + dir * d;
                           },
                           2, 1);
    const float rim = std::cos(bottom) * 0.97f;
    appendMesh(m, ellipseCap({0, 0, 3 + 7.5f * std::sin(bottom) + 0.15f}, 6 * rim, 6.5f * rim, false));
    return m;
}

SceneMesh headNeck() {
    return gridMesh(32, 4,
                    [](float u, float v) {
                        float a = u * 2 * kPi;
                        return Vec3f{3.2f * std::cos(a), 1 + 3.2f * std::sin(a), -10 + v * 9};
                    },
                    2, 1);
}

SceneMesh headJawAndBrows(bool open) {
    // The jaw with its chin and the floor of the mouth, turned down about its
    // hinge when open; the brows go up with it.
    SceneMesh jaw = gridMesh(48, 16, [](float u, float v) {
        const float lat = -kPi / 2 + v * (kPi / 2), lon = u * 2 * kPi;
        const float d = bump(lon, lat, kFront, -0.75f, 0.35f, 0.3f, 0.7f);
        const Vec3f dir{std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
        return ellipsoid({0, -0.5f, 0.5f}, {5.2f, 6, 4.5f}, lon, lat) + dir * d;
    });
    // The floor of the mouth, its normals turned back and away from the
    // lights in front, so that the open mouth shows dark.
    SceneMesh floor = ellipseCap({0, -0.5f, 0.5f}, 5.0f, 5.8f, true);
    for (MeshVertex& v : floor.vertices) v.normal = normalize({0, 1, 0.4f});
    appendMesh(jaw, floor);
    if (open) {
        const Vec3f hinge{0, 3, 0.5f};
        const float angle = 0.45f;
        for (MeshVertex& v : jaw.vertices) {
            v.position = rotateX(v.position, hinge, angle);
            v.normal = rotateX(v.normal, {0, 0, 0}, angle);
        }
    }
    for (float side : {-1.0f, 1.0f}) appendMesh(jaw, headBrow(side, open));
    return jaw;
}

SceneMesh headEyes(bool wide) {
    SceneMesh m;
    for (float side : {-1.0f, 1.0f}) {
        const Vec3f centre{side * 2.25f, -5.45f, 4.55f};
        SceneMesh eye = gridMesh(24, 12, [&](float u, float v) {
            return ellipsoid(centre, {1.25f, 1.25f, 1.25f}, u * 2 * kPi, -kPi / 2 + v * kPi);
        });
        squashZ(eye, centre, wide ? 1.1f : 0.45f);
        appendMesh(m, eye);
    }
    return m;
}
