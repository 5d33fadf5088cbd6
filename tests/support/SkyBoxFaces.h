#pragma once
// Where the sky box puts each face's picture on its cube (Z up), for tests
// that make face pictures from directions or look for seams between them.
#include <array>
#include <cmath>
#include <string>

namespace testsupport {

using Direction = std::array<double, 3>;

// The face names in loading order, each with its four corners as the box
// draws them: texture (s, t), then the cube corner in units of half the edge.
struct SkyCorner {
    int s, t, x, y, z;
};
struct SkyFace {
    const char* name;
    std::array<SkyCorner, 4> corners;
};
inline const std::array<SkyFace, 6>& skyFaces() {
    static const std::array<SkyFace, 6> faces = {{
        {"up", {{{0, 1, -1, -1, 1}, {1, 1, -1, 1, 1}, {1, 0, 1, 1, 1}, {0, 0, 1, -1, 1}}}},
        {"left", {{{1, 0, -1, -1, -1}, {1, 1, -1, -1, 1}, {0, 1, -1, 1, 1}, {0, 0, -1, 1, -1}}}},
        {"forward", {{{1, 0, -1, 1, -1}, {1, 1, -1, 1, 1}, {0, 1, 1, 1, 1}, {0, 0, 1, 1, -1}}}},
        {"right", {{{0, 0, 1, -1, -1}, {0, 1, 1, -1, 1}, {1, 1, 1, 1, 1}, {1, 0, 1, 1, -1}}}},
        {"back", {{{0, 0, -1, -1, -1}, {0, 1, -1, -1, 1}, {1, 1, 1, -1, 1}, {1, 0, 1, -1, -1}}}},
        {"down", {{{0, 0, -1, -1, -1}, {1, 0, -1, 1, -1}, {1, 1, 1, 1, -1}, {0, 1, 1, -1, -1}}}},
    }};
    return faces;
}

// The cube point at texture coordinates (s, t) of a face; outside 0..1 the
// face's plane goes on beyond its edges.
inline Direction skyFacePoint(const SkyFace& face, double s, double t) {
    Direction p{0, 0, 0};
    for (const SkyCorner& c : face.corners) {
        const double w = (c.s ? s : 1 - s) * (c.t ? t : 1 - t);
        p = {p[0] + w * c.x, p[1] + w * c.y, p[2] + w * c.z};
    }
    return p;
}

// The face a direction is seen on, and its texture coordinates there.
inline int skyFaceOf(const Direction& d, double& s, double& t) {
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(d[k]) > std::fabs(d[axis])) axis = k;
    const double scale = 1.0 / std::fabs(d[axis]);
    const Direction q{d[0] * scale, d[1] * scale, d[2] * scale};
    const auto& faces = skyFaces();
    for (int f = 0; f < 6; ++f) {
        const Direction p00 = skyFacePoint(faces[f], 0, 0), p10 = skyFacePoint(faces[f], 1, 0),
                        p01 = skyFacePoint(faces[f], 0, 1);
        // The face whose plane is that side of the cube.
        if (p00[axis] != q[axis] || p10[axis] != q[axis] || p01[axis] != q[axis]) continue;
        s = t = 0;
        for (int k = 0; k < 3; ++k) {
            s += (q[k] - p00[k]) * (p10[k] - p00[k]) / 4;
            t += (q[k] - p00[k]) * (p01[k] - p00[k]) / 4;
        }
        return f;
    }
    return -1;
}

}  // namespace testsupport
