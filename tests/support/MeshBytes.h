#pragma once
// Mesh files written field by field, as the format lays them out, for tests
// that read them (good files and bad ones).
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/qMesh.h"
#include "core/qFileSystem.h"

namespace testsupport {

inline std::string zlibPack(const std::string& data) {
    uLongf n = compressBound(static_cast<uLong>(data.size()));
    std::string out(n, '\0');
    compress(reinterpret_cast<Bytef*>(&out[0]), &n, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(n);
    return out;
}

template <typename T>
std::string bytesOf(const std::vector<T>& list) {
    return std::string(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(T));
}

struct MeshBytes {
    std::string bytes;
    MeshBytes& u8(unsigned v) {
        bytes.push_back(static_cast<char>(v));
        return *this;
    }
    MeshBytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) u8((v >> (8 * i)) & 0xFF);
        return *this;
    }
    // Flag 0 and the bytes, or flag 1, the packed size and the zlib stream.
    MeshBytes& block(const std::string& data, bool packed) {
        if (!packed) return u8(0).raw(data);
        return stream(zlibPack(data));
    }
    MeshBytes& stream(const std::string& zlib, unsigned flag = 1) {
        return u8(flag).u32(static_cast<uint32_t>(zlib.size())).raw(zlib);
    }
    MeshBytes& raw(const std::string& data) {
        bytes += data;
        return *this;
    }
    // Reserved word, layout, striped flag and triangle count.
    MeshBytes& header(unsigned layout, uint32_t triangleCount, unsigned striped = 0) {
        return u32(0xDEADBEEF).u8(layout).u8(striped).u32(triangleCount);
    }
};

// A whole file: the triangle block only when there are triangles.
template <typename Vertex>
std::string meshFile(unsigned layout, const std::vector<Triangle>& triangles, const std::vector<Vertex>& vertices,
                     bool packed) {
    MeshBytes f;
    f.header(layout, static_cast<uint32_t>(triangles.size()));
    if (!triangles.empty()) f.block(bytesOf(triangles), packed);
    f.u32(static_cast<uint32_t>(vertices.size())).block(bytesOf(vertices), packed);
    return f.bytes;
}

// A file buffer over exactly the bytes (no zero after them), so that a read
// past the end shows under the address sanitizer.
struct MeshBuffer {
    explicit MeshBuffer(const std::string& bytes, const std::string& name = "data\\scenes\\test.msh")
        : storage(bytes.begin(), bytes.end()),
          file(name, storage.empty() ? nullptr : storage.data(), static_cast<uint32_t>(storage.size())) {}
    MeshBuffer(const MeshBuffer&) = delete;
    MeshBuffer& operator=(const MeshBuffer&) = delete;
    std::vector<unsigned char> storage;
    qFileBuffer file;
};

}  // namespace testsupport
