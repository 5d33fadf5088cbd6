// Generated shapes (the screen quad, the cube, the lathe shapes) and the
// normals and tangents computed from a mesh's triangles.
#include "assets/qMesh.h"

#include <epoxy/gl.h>

#include <cmath>

#include "assets/qMeshBuffers.h"
#include "core/globals.h"
#include "timeline/qParameter.h"

namespace {

// v / |v|; a vector without a finite, non-zero length becomes zero.
void normalise(Vec3& v) {
    const float length = vec3::length(v);
    // length > 0 is false for NaN, and isfinite rejects infinity. For example (3,4,0) has length 5
    // and becomes (0.6,0.8,0).
    if (length > 0 && std::isfinite(length)) {
        for (float& c : v) c /= length;
    } else {
        v = {0, 0, 0};
    }
}

// The screen quad: s, t, x, y, z of four corners; x is set at the first use.
float planeVertices[4][5] = {{1, 1, 0, 1, 0}, {0, 1, 0, 1, 0}, {0, 0, 0, -1, 0}, {1, 0, 0, -1, 0}};

// Returns 24 vertices of a cube centred on the origin with corners at ±0.5, four per face, each
// vertex carrying white and its face's normal. Every call returns the same static array.
const VertexTCNV* cubeVertices() {
    struct Corner {
        float x, y, z, s, t;
    };
    struct Face {
        Vec3 normal;
        Corner corners[4];
    };
    static const Face faces[6] = {
        {{0, 0, 1}, {{-.5f, -.5f, .5f, 1, 0}, {.5f, -.5f, .5f, 0, 0}, {.5f, .5f, .5f, 0, 1}, {-.5f, .5f, .5f, 1, 1}}},
        {{1, 0, 0}, {{.5f, -.5f, .5f, 1, 0}, {.5f, -.5f, -.5f, 0, 0}, {.5f, .5f, -.5f, 0, 1}, {.5f, .5f, .5f, 1, 1}}},
        {{0, 0, -1},
         {{-.5f, -.5f, -.5f, 0, 0}, {-.5f, .5f, -.5f, 0, 1}, {.5f, .5f, -.5f, 1, 1}, {.5f, -.5f, -.5f, 1, 0}}},
        {{-1, 0, 0},
         {{-.5f, -.5f, -.5f, 1, 0}, {-.5f, -.5f, .5f, 0, 0}, {-.5f, .5f, .5f, 0, 1}, {-.5f, .5f, -.5f, 1, 1}}},
        {{0, -1, 0},
         {{-.5f, -.5f, -.5f, 0, 1}, {.5f, -.5f, -.5f, 1, 1}, {.5f, -.5f, .5f, 1, 0}, {-.5f, -.5f, .5f, 0, 0}}},
        {{0, 1, 0}, {{-.5f, .5f, -.5f, 0, 0}, {-.5f, .5f, .5f, 0, 1}, {.5f, .5f, .5f, 1, 1}, {.5f, .5f, -.5f, 1, 0}}},
    };
    // Static storage, so the pointer handed to qMesh::data stays valid after the call returns.
    static VertexTCNV vertices[24];
    // A static local set by a lambda runs the fill only on the first call; the bool just carries
    // that one-time run.
    static const bool filled = [] {
        for (int f = 0; f < 6; ++f)
            for (int c = 0; c < 4; ++c) {
                const Corner& k = faces[f].corners[c];
                // Face f, corner c lands at f*4+c; for example face 1, corner 2 goes to index 6.
                // The fields are s, t, RGBA colour, normal and position, the order
                // GL_T2F_C4F_N3F_V3F reads.
                vertices[f * 4 + c] = {k.s, k.t, {1, 1, 1, 1}, faces[f].normal, {k.x, k.y, k.z}};
            }
        return true;
    }();
    (void)filled;
    return vertices;
}

// Fills out with rings*segments quads of four vertices each. Their positions come from the profile
// samples, raised by lift when one is given, and their normals from the profile's slopes.
void lathe(std::vector<VertexNV>& out, int rings, int segments, const qParameter& profile, const qParameter* lift) {
    out.clear();
    // out is cleared first, so non-positive counts leave it empty rather than holding an earlier
    // build.
    if (rings <= 0 || segments <= 0) return;
    const float step = 1.0f / static_cast<float>(rings);
    // Takes rings+2 samples so that r[i+2] exists for the last ring. With rings=4 the samples sit
    // at t = 0, .25, .5, .75, 1 and 1.25, which is one step past the end of the profile.
    std::vector<float> t(static_cast<size_t>(rings) + 2), r(t.size());
    float at = 0;
    for (size_t k = 0; k < t.size(); ++k, at += step) {
        t[k] = at;
        r[k] = profile.evaluate(at);
    }
    // -step / dr; a flat stretch of the profile (dr = 0) gives 0, a radial normal.
    const auto slope = [](float rise, float dr) { return dr == 0 ? 0.0f : -rise / dr; };
    out.resize(static_cast<size_t>(rings) * static_cast<size_t>(segments) * 4);
    // The first ring's near-edge slope uses a one-step forward difference.
    float e = slope(step, r[1] - r[0]);
    for (int i = 0; i < rings; ++i) {
        // The far-edge slope uses a central difference over two steps around r[i+1].
        const float u = slope(2 * step, r[i + 2] - r[i]);
        const float h = std::sqrt(1 + e * e), w = std::sqrt(1 + u * u);
        // With a lift parameter, its value at t[i+2] is added by same to every component of this
        // ring's positions; without one nothing is added.
        const float raise = lift ? lift->evaluate(t[i + 2]) : 0.0f;
        const auto same = [raise](float v) { return Vec3{v + raise, v + raise, v + raise}; };
        float angle = 0;
        for (int j = 0; j < segments; ++j) {
            // Quad (i, j) starts at vertex (i*segments+j)*4. For example, with segments=3, ring 1
            // and segment 2 start at 20.
            VertexNV* q = &out[(static_cast<size_t>(i) * segments + j) * 4];
            if (j == 0) {
                q[0] = {{1, 0, 0}, same(r[i])};
                q[1] = {{1, 0, 0}, same(r[i + 1])};
            } else {
                // Later segments copy the previous quad's q[2] and q[3], which sit two and one
                // vertices back, so neighbouring quads share that edge exactly.
                q[0] = q[-2];
                q[1] = q[-1];
            }
            angle += 1.0f / static_cast<float>(segments);
            const float c = std::cos(angle), s = std::sin(angle);
            q[2] = {{c / h, s / h, e / h}, same(c * r[i])};
            q[3] = {{c / (h * w), s / (h * w), u / w}, same(c * r[i + 1])};
        }
        // The far-edge slope becomes e for the next ring's near edge.
        e = u;
    }
}

}  // namespace

void qMesh::makePlane() {
    // The x values are taken from camera.aspect once, on the first call, and a later change of the
    // aspect is not picked up. With aspect 1.6 the corners span x from -1.6 to 1.6 and y from -1
    // to 1, with s and t running from 0 to 1.
    static const bool placed = [] {
        const float a = static_cast<float>(camera.aspect);
        planeVertices[0][2] = a;
        planeVertices[1][2] = -a;
        planeVertices[2][2] = -a;
        planeVertices[3][2] = a;
        return true;
    }();
    (void)placed;
    format = GL_T2F_V3F;
    vertexCount = 4;
    mode = GL_QUADS;
    name = "plane";
    // 20 bytes is five floats: two for the texture coordinate and three for the position.
    stride = 20;
    // The mesh points at the shared static array and does not own it.
    data = planeVertices;
}

void qMesh::makeCube() {
    format = GL_T2F_C4F_N3F_V3F;
    vertexCount = 24;
    mode = GL_QUADS;
    name = "cube";
    // 48 bytes is twelve floats: 2 texture, 4 colour, 3 normal and 3 position.
    stride = 48;
    data = cubeVertices();
}

void qMesh::makeTestShape1() {
    qParameter profile;
    profile.setKey(0, 0);
    profile.setKey(0.4f, 1);
    profile.setKey(0.6f, 0.2f);
    profile.setKey(0.8f, 0.5f);
    profile.setKey(1, 1);
    // 100 by 100 gives 40000 vertices in generated.
    buildLathe(generated, 100, 100, profile);
    format = GL_N3F_V3F;
    vertexCount = static_cast<int>(generated.size());
    mode = GL_QUADS;
    name = "testshape1";
    // 24 bytes is six floats: a normal and a position.
    stride = 24;
    // data points into generated, so it stays valid only while generated is not reallocated.
    data = generated.data();
}

void buildLathe(std::vector<VertexNV>& out, int rings, int segments, const qParameter& profile) {
    lathe(out, rings, segments, profile, nullptr);
}

void buildLathe4(std::vector<VertexNV>& out, int rings, int segments, const qParameter& a, const qParameter& b,
                 const qParameter&, const qParameter&) {
    // a is the profile and b the lift evaluated for each ring.
    lathe(out, rings, segments, a, &b);
}

// Normals and tangents from the triangles.

void qMeshTNV::computeNormals() {
    // Zeroing first lets the face normals below be summed afresh on every call.
    for (VertexTNV& v : vertices) v.normal = {0, 0, 0};
    const size_t n = vertices.size();
    for (const Triangle& t : triangles) {
        // A triangle with any index past the vertex list is skipped.
        if (t.a >= n || t.b >= n || t.c >= n) continue;
        const Vec3& pa = vertices[t.a].position;
        // The cross product's length is twice the triangle's area, so larger triangles weigh more
        // in each vertex's sum. Its direction follows the winding a, b, c.
        const Vec3 face = vec3::cross(vec3::sub(vertices[t.b].position, pa), vec3::sub(vertices[t.c].position, pa));
        for (uint16_t i : {t.a, t.b, t.c})
            for (int k = 0; k < 3; ++k) vertices[i].normal[k] += face[k];
    }
    // A vertex in no valid triangle, or whose sums cancel out, ends with a zero normal.
    for (VertexTNV& v : vertices) normalise(v.normal);
}

bool qMeshTNV::buildTangents() {
    const size_t n = vertices.size();
    // resize keeps existing entries and zeroes only the added ones.
    tangents.resize(n, Vec3{0, 0, 0});
    binormals.resize(n, Vec3{0, 0, 0});
    // Declared outside the loop: when a triangle's texture coordinates give a zero determinant,
    // computeTriangleTangent leaves these untouched, so that triangle reuses the previous one's
    // result, or zero for the first.
    Vec3 tangent = {0, 0, 0}, binormal = {0, 0, 0};
    for (const Triangle& t : triangles) {
        if (t.a >= n || t.b >= n || t.c >= n) continue;
        const VertexTNV &a = vertices[t.a], &b = vertices[t.b], &c = vertices[t.c];
        computeTriangleTangent(a.position, b.position, c.position, a, b, c, tangent, binormal);
        // Values are overwritten, not averaged, so a shared vertex keeps the last triangle that
        // lists it.
        for (uint16_t i : {t.a, t.b, t.c}) {
            tangents[i] = tangent;
            binormals[i] = binormal;
        }
    }
    if (drawsFromBuffers()) {
        // The lists go to their buffers (the same names again on a later call) and are emptied.
        tangentBuffer =
            meshBuffers::upload(GL_ARRAY_BUFFER, tangents.data(), tangents.size() * sizeof(Vec3), tangentBuffer);
        binormalBuffer =
            meshBuffers::upload(GL_ARRAY_BUFFER, binormals.data(), binormals.size() * sizeof(Vec3), binormalBuffer);
        tangents.clear();
        binormals.clear();
    }
    // Every path reaches this point and returns true.
    hasTangents = true;
    return true;
}

// Solves for the directions along which s and t grow across the triangle. For p0=(0,0,0),
// p1=(1,0,0), p2=(0,1,0) with st (0,0), (1,0), (0,1): d=-1, tangent=(1,0,0), binormal=(0,-1,0).
void computeTriangleTangent(const Vec3& p0, const Vec3& p1, const Vec3& p2, const VertexTNV& v0, const VertexTNV& v1,
                            const VertexTNV& v2, Vec3& tangent, Vec3& binormal) {
    const Vec3 e1 = vec3::sub(p1, p0), e2 = vec3::sub(p2, p0);
    const float ds1 = v1.s - v0.s, dt1 = v1.t - v0.t, ds2 = v2.s - v0.s, dt2 = v2.t - v0.t;
    const float d = dt1 * ds2 - ds1 * dt2;
    // d is zero when the three texture coordinates are collinear; the outputs then keep their
    // previous values.
    if (d == 0) return;
    const float r = 1 / d;
    for (int k = 0; k < 3; ++k) {
        tangent[k] = (dt1 * e2[k] - dt2 * e1[k]) * r;
        binormal[k] = (ds1 * e2[k] - ds2 * e1[k]) * r;
    }
    normalise(tangent);
    normalise(binormal);
}
