#pragma once
// Geometry of the demo's shared scenes, built in code: texture coordinates,
// normals and positions per vertex, triangles as index triples.
#include <cstdint>
#include <functional>
#include <vector>

struct Vec3f {
    float x, y, z;
};

struct MeshVertex {
    float s, t;
    Vec3f normal;
    Vec3f position;
};

struct SceneMesh {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;  // three per triangle
};

// Triangle (a, b, c), turned so that it faces where its vertices' normals point.
void addTriangle(SceneMesh& m, uint16_t a, uint16_t b, uint16_t c);

// A grid of (columns + 1) x (rows + 1) vertices over u, v in [0, 1], placed by
// `surface`; normals from the surface's partial derivatives, triangles wound
// counter-clockwise seen from the side the normals point to. Texture
// coordinates are (u * sRepeat, v * tRepeat).
SceneMesh gridMesh(int columns, int rows, const std::function<Vec3f(float u, float v)>& surface, float sRepeat = 1,
                   float tRepeat = 1);
// Appends b's vertices and triangles to a.
void appendMesh(SceneMesh& a, const SceneMesh& b);

// A cube of the given half size about the origin, four vertices a face.
SceneMesh cubeMesh(float halfSize);
// A (p, q) torus knot: the curve of knot radius `radius` wrapped by a tube.
SceneMesh torusKnotMesh(int p, int q, float radius, float tube, int segments, int sides);

// Six rounded square arms along +-x, +-y and +-z, `armLength` from the
// centre, `halfWidth` across where they meet, tapering to capped ends; each
// arm a grid of `around` x `along` quads.
SceneMesh jackMesh(float armLength, float halfWidth, int around, int along);

// The head of scene "part42", Z up, facing -y. Fixed pieces: the skull
// (nose, brow ridge, the roof of the mouth) and the neck. Moving pieces, each
// the same vertices in two poses: the jaw with the brows (closed and low, or
// open and raised) and the eyes (narrowed or wide).
SceneMesh headSkull();
SceneMesh headNeck();
SceneMesh headJawAndBrows(bool open);
SceneMesh headEyes(bool wide);
