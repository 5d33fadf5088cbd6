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

// The head of scene "part42", Z up, facing -y. The two moving pieces come
// as pairs of the same vertices in two poses.
SceneMesh headSkull();
SceneMesh headNeck();
SceneMesh headJaw(bool open);
SceneMesh headEyes(bool closed);
