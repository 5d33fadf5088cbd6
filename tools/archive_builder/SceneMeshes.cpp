/*
 * Builds triangle meshes for a scene. gridMesh turns any surface function of (u, v) in [0, 1] into
 * a vertex grid with numeric normals and two triangles per cell; the torus knot and the head parts
 * are surface functions fed to it, and the cube is built face by face. addTriangle sets each
 * triangle's winding from the summed normals of its vertices, so callers may list corners in
 * either order. appendMesh merges meshes by offsetting indices. Indices are uint16_t, so a mesh,
 * merged parts included, must keep its vertex count within that range.
 */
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

// Triangle (a, b, c), turned so that it faces where its vertices' normals point.
void addTriangle(SceneMesh& m, uint16_t a, uint16_t b, uint16_t c) {
    const Vec3f& pa = m.vertices[a].position;
    Vec3f face = cross(m.vertices[b].position - pa, m.vertices[c].position - pa);
    Vec3f n = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal;
    // If the geometric face normal points against the summed vertex normals, swapping b and c
    // reverses the winding.
    if (dot(face, n) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

// Rotation about the x axis through `pivot` by `angle` radians.
Vec3f rotateX(Vec3f p, Vec3f pivot, float angle) {
    Vec3f r = p - pivot;
    float c = std::cos(angle), s = std::sin(angle);
    // This is a rotation about x applied after shifting by the pivot. A positive angle turns +y
    // toward +z.
    return Vec3f{r.x, r.y * c - r.z * s, r.y * s + r.z * c} + pivot;
}

// Latitude is measured from the x-y plane toward +z, so z is the up axis for every ellipsoid here.
Vec3f ellipsoid(Vec3f centre, Vec3f radii, float longitude, float latitude) {
    return centre + Vec3f{radii.x * std::cos(latitude) * std::cos(longitude),
                          radii.y * std::cos(latitude) * std::sin(longitude), radii.z * std::sin(latitude)};
}

}  // namespace

SceneMesh gridMesh(int columns, int rows, const std::function<Vec3f(float, float)>& surface, float sRepeat,
                   float tRepeat) {
    SceneMesh m;
    // The grid has (columns + 1) * (rows + 1) vertices. For example, headSkull's 48 x 24 grid
    // gives 49 * 25 = 1225 vertices and 2304 triangles.
    const float du = 1.0f / static_cast<float>(columns), dv = 1.0f / static_cast<float>(rows);
    // With this step the surface is also evaluated slightly outside [0, 1], at u ± h and v ± h.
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
            // A zero normal means a tangent vanished. The fallback moves 0.01 in v toward the
            // middle of the grid.
            if (dot(n, n) == 0) {
                float v2 = v < 0.5f ? v + 0.01f : v - 0.01f;
                n = normalize(cross(surface(u + h, v2) - surface(u - h, v2), surface(u, v2 + h) - surface(u, v2 - h)));
            }
            m.vertices.push_back({u * sRepeat, v * tRepeat, n, p});
        }
    // Vertices are stored row by row, and each cell (i, j) is split along its diagonal from (i, j)
    // to (i + 1, j + 1).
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
    // For example, the second eye in headEyes has its indices shifted by the first eye's 25 * 13 =
    // 325 vertices.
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
            // Corners lie at n ± u ± v scaled by halfSize, so each face sits at distance halfSize
            // from the origin.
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
        // r runs from 1 to 3. After the radius / 3 scale, the centreline stays within radius in
        // x-z and within radius / 3 in y.
        float r = std::cos(static_cast<float>(q) * a) + 2;
        return Vec3f{r * std::cos(static_cast<float>(p) * a), -std::sin(static_cast<float>(q) * a),
                     r * std::sin(static_cast<float>(p) * a)} *
               (radius / 3);
    };
    auto surface = [=](float u, float v) {
        const float h = 1e-3f;
        Vec3f c = curve(u);
        Vec3f tangent = normalize(curve(u + h) - curve(u - h));
        // The second difference points along the curve's bend. Crossing it with the tangent gives
        // the binormal, and a further cross gives a normal at right angles to both.
        Vec3f bend = curve(u + h) + curve(u - h) - c * 2;
        Vec3f binormal = normalize(cross(tangent, bend));
        Vec3f normal = cross(binormal, tangent);
        float b = v * 2 * kPi;
        return c + (normal * std::cos(b) + binormal * std::sin(b)) * tube;
    };
    // The texture repeats 12 times along the knot and once around the tube.
    return gridMesh(segments, sides, surface, 12, 1);
}

SceneMesh headSkull() {
    // The upper head, down to the mouth line at z = 0.
    return gridMesh(48, 24,
                    [](float u, float v) {
                        // Latitude runs from -0.45 rad to the top pole. The lowest ring sits at z
                        // = 3 + 7.5 * sin(-0.45) ≈ -0.26, and the top at z = 10.5.
                        float lat = -0.45f + v * (kPi / 2 + 0.45f);
                        return ellipsoid({0, 0, 3}, {6, 6.5f, 7.5f}, u * 2 * kPi, lat);
                    },
                    2, 1);
}

SceneMesh headNeck() {
    return gridMesh(32, 4,
                    [](float u, float v) {
                        float a = u * 2 * kPi;
                        // This is a cylinder of radius 3.2 centred on y = 1, running from z = -10
                        // to z = -1.
                        return Vec3f{3.2f * std::cos(a), 1 + 3.2f * std::sin(a), -10 + v * 9};
                    },
                    2, 1);
}

SceneMesh headJaw(bool open) {
    SceneMesh m = gridMesh(40, 14, [](float u, float v) {
        // Latitude -π/2 to 0 gives the lower half-ellipsoid, from z = -4 at the bottom pole to its
        // rim at z = 0.5.
        float lat = -kPi / 2 + v * (kPi / 2);
        return ellipsoid({0, -0.5f, 0.5f}, {5.2f, 6, 4.5f}, u * 2 * kPi, lat);
    });
    if (open) {
        // The hinge lies behind the face (+y); the eyes sit at y = -5.7. Turning by 0.45 rad drops
        // the front: a point at y = -6 on the hinge height moves down by 9 * sin(0.45) ≈ 3.9.
        // Normals are directions, so they turn about the origin.
        const Vec3f hinge{0, 3, 0.5f};
        const float angle = 0.45f;
        for (MeshVertex& v : m.vertices) {
            v.position = rotateX(v.position, hinge, angle);
            v.normal = rotateX(v.normal, {0, 0, 0}, angle);
        }
    }
    return m;
}

SceneMesh headEyes(bool closed) {
    SceneMesh m;
    for (float side : {-1.0f, 1.0f}) {
        // Eyes sit at x = ±2.4 on the front of the skull, which reaches y = -6.5.
        const Vec3f centre{side * 2.4f, -5.7f, 4.5f};
        SceneMesh eye = gridMesh(24, 12, [&](float u, float v) {
            return ellipsoid(centre, {1.3f, 1.3f, 1.3f}, u * 2 * kPi, -kPi / 2 + v * kPi);
        });
        if (closed) {
            // A blink: the eye flattened to a slit, normals turned with it.
            const float squash = 0.12f;
            for (MeshVertex& vx : eye.vertices) {
                // Height about the eye's centre is cut to 12%, so the 1.3 radius becomes a
                // half-height of 0.156.
                vx.position.z = centre.z + (vx.position.z - centre.z) * squash;
                // On a surface scaled in z, normals scale by the inverse; dividing z by squash and
                // then normalising keeps the shading matched to the flattened shape.
                vx.normal = normalize({vx.normal.x, vx.normal.y, vx.normal.z / squash});
            }
        }
        appendMesh(m, eye);
    }
    return m;
}
