// The archive builder's mesh files, read back with the engine's reader.
#include "MeshWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/qMesh.h"
#include "core/qFileSystem.h"
#include "support/MeshBytes.h"

namespace {

using testsupport::MeshBuffer;

const std::vector<MeshTriangle> kTriangles = {{0, 1, 2}, {2, 1, 3}, {3, 1, 0}};

std::unique_ptr<qMesh> readBack(const std::string& bytes) {
    MeshBuffer buffer(bytes);
    qMeshFileError error;
    auto mesh = qMesh::read(buffer.file, false, error);
    EXPECT_EQ(error.kind, qMeshFileError::None) << error.text;
    return mesh;
}

template <typename Written>
std::vector<Written> fourVertices(int floats) {
    std::vector<Written> v(4);
    for (size_t i = 0; i < v.size(); ++i) {
        std::vector<float> values;
        for (int k = 0; k < floats; ++k)
            values.push_back(static_cast<float>(i) * 10 + static_cast<float>(k) * 0.25f - 3);
        std::memcpy(&v[i], values.data(), sizeof(Written));
    }
    return v;
}

// The engine's records hold the written floats in the written order.
template <typename Mesh, typename Written>
void expectSame(qMesh* read, const std::vector<Written>& written, const char* what) {
    auto* mesh = dynamic_cast<Mesh*>(read);
    ASSERT_TRUE(mesh) << what;
    ASSERT_EQ(mesh->vertices.size(), written.size()) << what;
    static_assert(sizeof(mesh->vertices[0]) == sizeof(Written), "same record size");
    EXPECT_EQ(std::memcmp(mesh->vertices.data(), written.data(), written.size() * sizeof(Written)), 0) << what;
    ASSERT_EQ(mesh->triangles.size(), kTriangles.size()) << what;
    for (size_t i = 0; i < kTriangles.size(); ++i) {
        EXPECT_EQ(mesh->triangles[i].a, kTriangles[i].a) << what;
        EXPECT_EQ(mesh->triangles[i].b, kTriangles[i].b) << what;
        EXPECT_EQ(mesh->triangles[i].c, kTriangles[i].c) << what;
    }
    EXPECT_EQ(mesh->highestIndex, 3u) << what;
}

TEST(MeshWriter, EveryLayoutRawAndPackedReadsBack) {
    for (bool packed : {false, true}) {
        const char* what = packed ? "packed" : "raw";
        std::string bytes, error;
        const auto tnv = fourVertices<MeshVertexTNV>(8);
        ASSERT_TRUE(writeMeshFile(kTriangles, tnv, packed, bytes, error)) << error;
        EXPECT_EQ(bytes[4], 1);
        expectSame<qMeshTNV>(readBack(bytes).get(), tnv, what);
        const auto nv = fourVertices<MeshVertexNV>(6);
        ASSERT_TRUE(writeMeshFile(kTriangles, nv, packed, bytes, error)) << error;
        EXPECT_EQ(bytes[4], 2);
        expectSame<qMeshNV>(readBack(bytes).get(), nv, what);
        const auto tcnv = fourVertices<MeshVertexTCNV>(12);
        ASSERT_TRUE(writeMeshFile(kTriangles, tcnv, packed, bytes, error)) << error;
        EXPECT_EQ(bytes[4], 3);
        expectSame<qMeshTCNV>(readBack(bytes).get(), tcnv, what);
    }
}

TEST(MeshWriter, PackedBlocksAreSmallerForRepetitiveMeshes) {
    std::vector<MeshVertexTNV> grid;
    std::vector<MeshTriangle> triangles;
    for (int i = 0; i < 1000; ++i) {
        grid.push_back({0, 1, 0, 0, 1, static_cast<float>(i % 10), static_cast<float>(i / 10), 0});
        if (i >= 2) triangles.push_back({uint16_t(i - 2), uint16_t(i - 1), uint16_t(i)});
    }
    std::string raw, packed, again, error;
    ASSERT_TRUE(writeMeshFile(triangles, grid, false, raw, error));
    ASSERT_TRUE(writeMeshFile(triangles, grid, true, packed, error));
    ASSERT_TRUE(writeMeshFile(triangles, grid, true, again, error));
    EXPECT_EQ(raw.size(), 10u + 1 + 998 * 6 + 4 + 1 + 1000 * 32);
    EXPECT_LT(packed.size() * 4, raw.size());
    EXPECT_EQ(packed, again);
    auto a = readBack(raw), b = readBack(packed);
    auto* ta = static_cast<qMeshTNV*>(a.get());
    auto* tb = static_cast<qMeshTNV*>(b.get());
    EXPECT_EQ(std::memcmp(ta->vertices.data(), tb->vertices.data(), 1000 * sizeof(VertexTNV)), 0);
    EXPECT_EQ(tb->indexCount, 998 * 3);
}

TEST(MeshWriter, EmptyMeshesAndBadIndices) {
    std::string bytes, error;
    ASSERT_TRUE(writeMeshFile({}, std::vector<MeshVertexNV>{}, true, bytes, error));
    auto empty = readBack(bytes);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->triangles.empty());
    // Without triangles there is no triangle block: the vertex count follows at once.
    ASSERT_TRUE(writeMeshFile({}, fourVertices<MeshVertexTCNV>(12), false, bytes, error));
    EXPECT_EQ(bytes.size(), 10u + 4 + 1 + 4 * 48);
    EXPECT_EQ(static_cast<qMeshTCNV*>(readBack(bytes).get())->vertices.size(), 4u);

    bytes = "untouched";
    EXPECT_FALSE(writeMeshFile({{0, 1, 4}}, fourVertices<MeshVertexTNV>(8), true, bytes, error));
    EXPECT_EQ(error, "mesh index 4 is not below the vertex count 4");
    EXPECT_EQ(bytes, "untouched");
}

}  // namespace
