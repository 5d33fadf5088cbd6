/*
 * Serialises a triangle mesh into a little-endian binary layout: a zero 32-bit word, a layout
 * byte, a zero byte, the triangle count, an index block when there are triangles, the vertex count
 * and a vertex block. Each block is a flag byte followed either by the raw bytes (0) or by a
 * 32-bit length and a zlib stream (1). The three public overloads differ only in vertex type and
 * layout number (1 texture, 2 plain, 3 texture and colour), and every index is checked against the
 * vertex count before any output is built.
 */
#include "MeshWriter.h"

#include <zlib.h>

#include <cstring>
#include <initializer_list>

namespace {

// Least significant byte first: 0x01020304 is written as 04 03 02 01.
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putFloats(std::string& out, std::initializer_list<float> values) {
    for (float f : values) {
        uint32_t bits = 0;
        // The float's bit pattern is copied, not converted, and written like any 32-bit value.
        std::memcpy(&bits, &f, sizeof bits);
        put32(out, bits);
    }
}

// Field order within a record is fixed per layout, with the normal always just before the
// position.
void record(std::string& out, const MeshVertexNV& v) { putFloats(out, {v.nx, v.ny, v.nz, v.x, v.y, v.z}); }
void record(std::string& out, const MeshVertexTNV& v) { putFloats(out, {v.s, v.t, v.nx, v.ny, v.nz, v.x, v.y, v.z}); }
void record(std::string& out, const MeshVertexTCNV& v) {
    putFloats(out, {v.s, v.t, v.r, v.g, v.b, v.a, v.nx, v.ny, v.nz, v.x, v.y, v.z});
}

// Unpacked blocks carry no length, so their size follows only from the count before them: 10
// triangles give 10 * 3 * 2 = 60 index bytes.
bool putBlock(std::string& out, const std::string& data, bool packed, std::string& error) {
    if (!packed) {
        out.push_back(0);
        out += data;
        return true;
    }
    // compressBound is the largest size compress can produce; the buffer is cut to the real size
    // afterwards.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string stream(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(&stream[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
                 static_cast<uLong>(data.size())) != Z_OK) {
        error = "cannot pack a mesh block";
        return false;
    }
    stream.resize(size);
    out.push_back(1);
    put32(out, static_cast<uint32_t>(stream.size()));
    out += stream;
    return true;
}

template <typename Vertex>
bool writeLayout(unsigned char layout, const std::vector<MeshTriangle>& triangles, const std::vector<Vertex>& vertices,
                 bool packed, std::string& bytes, std::string& error) {
    // Validation runs first, so a bad index returns before any bytes are built and leaves bytes
    // unchanged.
    for (const MeshTriangle& t : triangles)
        for (uint16_t i : {t.a, t.b, t.c})
            if (i >= vertices.size()) {
                error = "mesh index " + std::to_string(i) + " is not below the vertex count " +
                        std::to_string(vertices.size());
                return false;
            }
    std::string out;
    put32(out, 0);
    out.push_back(static_cast<char>(layout));
    out.push_back(0);
    put32(out, static_cast<uint32_t>(triangles.size()));
    // Zero triangles write no index block at all, while the vertex block is always written, even
    // when empty.
    if (!triangles.empty()) {
        std::string indices;
        for (const MeshTriangle& t : triangles)
            for (uint16_t i : {t.a, t.b, t.c}) {
                indices.push_back(static_cast<char>(i & 0xFF));
                indices.push_back(static_cast<char>(i >> 8));
            }
        if (!putBlock(out, indices, packed, error)) return false;
    }
    put32(out, static_cast<uint32_t>(vertices.size()));
    std::string records;
    for (const Vertex& v : vertices) record(records, v);
    if (!putBlock(out, records, packed, error)) return false;
    // bytes is replaced only once every block has been written.
    bytes = std::move(out);
    return true;
}

}  // namespace

bool writeMeshFile(const std::vector<MeshTriangle>& triangles, const std::vector<MeshVertexTNV>& vertices, bool packed,
                   std::string& bytes, std::string& error) {
    return writeLayout(1, triangles, vertices, packed, bytes, error);
}

bool writeMeshFile(const std::vector<MeshTriangle>& triangles, const std::vector<MeshVertexNV>& vertices, bool packed,
                   std::string& bytes, std::string& error) {
    return writeLayout(2, triangles, vertices, packed, bytes, error);
}

bool writeMeshFile(const std::vector<MeshTriangle>& triangles, const std::vector<MeshVertexTCNV>& vertices, bool packed,
                   std::string& bytes, std::string& error) {
    return writeLayout(3, triangles, vertices, packed, bytes, error);
}
