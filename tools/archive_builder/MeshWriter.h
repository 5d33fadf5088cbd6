#pragma once
// Mesh files for the archive, in the engine's format: a reserved word, the
// layout code (1 TNV, 2 NV, 3 TCNV), the striped flag 0, the triangle count
// with its block of 16-bit index triples (no block without triangles), the
// vertex count with its block of vertex records. Numbers are little-endian;
// each block is raw or a zlib stream.
//
//   std::vector<MeshTriangle> triangles = {{0, 1, 2}};
//   std::vector<MeshVertexTNV> vertices = {...};
//   std::string bytes, error;
//   if (!writeMeshFile(triangles, vertices, true, bytes, error)) return fail(error);
//   entries.push_back({"data/scenes/cube.msh", bytes, false});  // packed: stored as it is
#include <cstdint>
#include <string>
#include <vector>

struct MeshTriangle {
    uint16_t a, b, c;
};
struct MeshVertexNV {
    float nx, ny, nz;
    float x, y, z;
};
struct MeshVertexTNV {
    float s, t;
    float nx, ny, nz;
    float x, y, z;
};
struct MeshVertexTCNV {
    float s, t;
    float r, g, b, a;
    float nx, ny, nz;
    float x, y, z;
};

// Fills `bytes` with the file; `packed` packs both blocks. False with `error`
// set when an index is not below the vertex count.
bool writeMeshFile(const std::vector<MeshTriangle>& triangles, const std::vector<MeshVertexTNV>& vertices, bool packed,
                   std::string& bytes, std::string& error);
bool writeMeshFile(const std::vector<MeshTriangle>& triangles, const std::vector<MeshVertexNV>& vertices, bool packed,
                   std::string& bytes, std::string& error);
bool writeMeshFile(const std::vector<MeshTriangle>& triangles, const std::vector<MeshVertexTCNV>& vertices, bool packed,
                   std::string& bytes, std::string& error);
