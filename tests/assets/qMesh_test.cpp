// Meshes without a GL context: mesh files, normals and tangents, copies and
// the generated shapes.
#include "assets/qMesh.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/qScene.h"
#include "core/globals.h"
#include "support/MeshBytes.h"
#include "support/TestImages.h"
#include "timeline/qParameter.h"

namespace {

using namespace testsupport;

// Two triangles share the edge from vertex 1 to vertex 2. Their highest index, 3, uses all four
// vertices in the lists below.
const std::vector<Triangle> kTriangles = {{0, 1, 2}, {2, 1, 3}};

std::vector<VertexTNV> tnvVertices() {
    return {{0, 0, {0, 0, 1}, {-1, -1, 0}},
            {1, 0, {0, 0, 1}, {1, -1, 0}},
            {0, 1, {0, 1, 0}, {-1, 1, 0}},
            {1, 1, {1, 0, 0}, {1, 1, 2.5f}}};
}
std::vector<VertexNV> nvVertices() {
    return {{{0, 0, 1}, {-1, -1, 0}}, {{0, 1, 0}, {1, -1, 0}}, {{1, 0, 0}, {-1, 1, 0}}, {{0, 0, -1}, {1, 1, 7}}};
}
std::vector<VertexTCNV> tcnvVertices() {
    return {{0, 0, {1, 0, 0, 1}, {0, 0, 1}, {-1, -1, 0}},
            {1, 0, {0, 1, 0, 0.5f}, {0, 0, 1}, {1, -1, 0}},
            {0, 1, {0, 0, 1, 0.25f}, {0, 0, 1}, {-1, 1, 0}},
            {1, 1, {1, 1, 1, 0}, {0, 0, 1}, {1, 1, -3}}};
}

// Compares raw bytes, so every float must match bit for bit. Two empty vectors count as equal
// without calling memcmp on their data pointers.
template <typename Vertex>
bool sameBytes(const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vertex)) == 0);
}

// Wraps the bytes in a MeshBuffer and reads them. Meshes are static unless the caller says
// otherwise.
std::unique_ptr<qMesh> readBytes(const std::string& bytes, qMeshFileError& error, bool isStatic = true) {
    MeshBuffer buffer(bytes);
    return qMesh::read(buffer.file, isStatic, error);
}

template <typename Mesh, typename Vertex>
void expectMesh(qMesh* mesh, const std::vector<Triangle>& triangles, const std::vector<Vertex>& vertices,
                const std::string& what) {
    // The cast checks that the reader built the concrete mesh type that the layout number selects.
    auto* typed = dynamic_cast<Mesh*>(mesh);
    ASSERT_TRUE(typed) << what;
    EXPECT_TRUE(sameBytes(typed->vertices, vertices)) << what;
    EXPECT_TRUE(sameBytes(typed->triangles, triangles)) << what;
    // indexCount is three per triangle. highestIndex is 3 for kTriangles and 0 when there are
    // none.
    EXPECT_EQ(typed->indexCount, static_cast<int>(triangles.size() * 3)) << what;
    EXPECT_EQ(typed->highestIndex, triangles.empty() ? 0u : 3u) << what;
}

TEST(MeshFile, EachLayoutRawAndPackedReadsBack) {
    // Layouts 1, 2 and 3 build TNV, NV and TCNV meshes. Each must read back byte for byte, both
    // raw and zlib-packed.
    for (bool packed : {false, true}) {
        const std::string what = packed ? "packed" : "raw";
        qMeshFileError error;
        auto tnv = readBytes(meshFile(1, kTriangles, tnvVertices(), packed), error);
        EXPECT_EQ(error.kind, qMeshFileError::None) << error.text;
        expectMesh<qMeshTNV>(tnv.get(), kTriangles, tnvVertices(), "TNV " + what);
        auto nv = readBytes(meshFile(2, kTriangles, nvVertices(), packed), error);
        expectMesh<qMeshNV>(nv.get(), kTriangles, nvVertices(), "NV " + what);
        auto tcnv = readBytes(meshFile(3, kTriangles, tcnvVertices(), packed), error);
        expectMesh<qMeshTCNV>(tcnv.get(), kTriangles, tcnvVertices(), "TCNV " + what);
    }
    // Mixed blocks, and the reserved word is ignored.
    MeshBytes f;
    // Header for layout 1 with 2 triangles, then a packed triangle block, then a vertex count of 4
    // and a raw vertex block.
    f.header(1, 2).block(bytesOf(kTriangles), true).u32(4).block(bytesOf(tnvVertices()), false);
    f.bytes.replace(0, 4, "\xFF\xFF\xFF\xFF");
    qMeshFileError error;
    auto mixed = readBytes(f.bytes, error);
    expectMesh<qMeshTNV>(mixed.get(), kTriangles, tnvVertices(), "mixed");
    // The mesh name is the file name MeshBuffer gives, with its backslashes kept.
    EXPECT_EQ(mixed->name, "data\\scenes\\test.msh");
    EXPECT_TRUE(mixed->isStatic);
    // isStatic follows the argument to read, not anything in the file.
    EXPECT_FALSE(readBytes(f.bytes, error, false)->isStatic);
}

TEST(MeshFile, ZeroTrianglesOrVertices) {
    qMeshFileError error;
    // No triangle block at all: the vertex count follows the triangle count.
    auto noTriangles = readBytes(meshFile(3, {}, tcnvVertices(), true), error);
    ASSERT_TRUE(noTriangles) << error.text;
    expectMesh<qMeshTCNV>(noTriangles.get(), {}, tcnvVertices(), "no triangles");
    // No vertices: the vertex block is still there, raw or packed.
    for (bool packed : {false, true}) {
        auto empty = readBytes(meshFile(1, {}, std::vector<VertexTNV>{}, packed), error);
        ASSERT_TRUE(empty) << error.text;
        EXPECT_TRUE(static_cast<qMeshTNV*>(empty.get())->vertices.empty());
    }
    MeshBytes noVertexBlock;
    // A vertex count of 0 with no vertex block after it is refused as truncated. An empty block
    // must still be present.
    noVertexBlock.header(2, 0).u32(0);
    EXPECT_FALSE(readBytes(noVertexBlock.bytes, error));
    EXPECT_EQ(error.kind, qMeshFileError::Truncated);
    EXPECT_EQ(error.text, "data\\scenes\\test.msh\nMESH FILE TRUNCATED IN ITS VERTEX BLOCK");
}

TEST(MeshFile, RefusedFilesSayWhy) {
    const std::string file = "data\\scenes\\test.msh";
    const std::string tris = bytesOf(kTriangles), verts = bytesOf(tnvVertices());
    struct Case {
        const char* what;
        std::string bytes;
        qMeshFileError::Kind kind;
        std::string text;
    };
    // Worked numbers: a layout byte is read as signed, so 255 reports -1 and 200 reports 200 - 256
    // = -56. A TNV vertex is 32 bytes: 4 vertices make 128, and 96 bytes hold 3, so index 3 is out
    // of range. Two triangles are 12 bytes, 6 each. So 1000000 vertices claim 32000000 bytes, and
    // 0xFFFFFFFF triangles claim 4294967295 × 6 = 25769803770 bytes. Stream errors put the file
    // name last; the other errors put it first, on its own line.
    std::vector<Case> cases = {
        {"empty file", "", qMeshFileError::Empty, ""},
        {"layout 4", MeshBytes().header(4, 0).bytes, qMeshFileError::Layout, "4 MESH SCHEMA NOT SUPPORTED"},
        {"layout 255 is signed", MeshBytes().header(255, 0).bytes, qMeshFileError::Layout,
         "-1 MESH SCHEMA NOT SUPPORTED"},
        {"layout 200 is signed", MeshBytes().header(200, 0).bytes, qMeshFileError::Layout,
         "-56 MESH SCHEMA NOT SUPPORTED"},
        {"layout 0", MeshBytes().header(0, 0).bytes, qMeshFileError::Layout, "0 MESH SCHEMA NOT SUPPORTED"},
        {"striped TNV", MeshBytes().header(1, 0, 1).u32(0).block("", false).bytes, qMeshFileError::Striped,
         file + "\nTNV STRIPED TRIANGLE LIST NOT SUPPORTED"},
        {"striped NV", MeshBytes().header(2, 0, 2).u32(0).block("", false).bytes, qMeshFileError::Striped,
         file + "\nNV STRIPED TRIANGLE LIST NOT SUPPORTED"},
        {"striped TCNV", MeshBytes().header(3, 0, 255).u32(0).block("", false).bytes, qMeshFileError::Striped,
         file + "\nTCNV STRIPED TRIANGLE LIST NOT SUPPORTED"},
        {"index at the vertex count",
         MeshBytes().header(1, 2).block(tris, false).u32(3).block(verts.substr(0, 96), false).bytes,
         qMeshFileError::Index, file + "\nMESH INDEX 3 OUT OF RANGE: 3 VERTICES"},
        {"triangles without vertices", MeshBytes().header(2, 2).block(tris, true).u32(0).block("", true).bytes,
         qMeshFileError::Index, file + "\nMESH INDEX 3 OUT OF RANGE: 0 VERTICES"},
        {"packed vertices inflate short",
         MeshBytes().header(1, 2).block(tris, false).u32(4).block(verts.substr(0, 100), true).bytes,
         qMeshFileError::BlockSize, file + "\nMESH VERTEX BLOCK INFLATES TO 100 BYTES, NOT 128"},
        {"packed triangles inflate short",
         MeshBytes().header(1, 2).block(tris.substr(0, 6), true).u32(4).block(verts, true).bytes,
         qMeshFileError::BlockSize, file + "\nMESH TRIANGLE BLOCK INFLATES TO 6 BYTES, NOT 12"},
        {"packed vertices inflate long",
         MeshBytes().header(1, 2).block(tris, false).u32(4).block(verts + "x", true).bytes, qMeshFileError::Stream,
         "Z STREAM ERROR " + file},
        {"a count no stream can reach", MeshBytes().header(1, 0).u32(1000000).block(verts, true).bytes,
         qMeshFileError::BlockSize, file + "\nMESH VERTEX BLOCK DOES NOT INFLATE TO ITS 32000000 BYTES"},
        {"the largest count", MeshBytes().header(3, 0xFFFFFFFF).block(tris, true).bytes, qMeshFileError::BlockSize,
         file + "\nMESH TRIANGLE BLOCK DOES NOT INFLATE TO ITS 25769803770 BYTES"},
        {"raw count beyond the file", MeshBytes().header(1, 0).u32(0xFFFFFFFF).block(verts, false).bytes,
         qMeshFileError::Truncated, file + "\nMESH FILE TRUNCATED IN ITS VERTEX BLOCK"},
        {"corrupt stream", MeshBytes().header(1, 0).u32(4).stream(std::string(20, '\x55')).bytes,
         qMeshFileError::Stream, "Z STREAM ERROR " + file},
    };
    // Each refused file returns no mesh and sets both the error kind and its exact text.
    for (const Case& c : cases) {
        qMeshFileError error;
        EXPECT_FALSE(readBytes(c.bytes, error)) << c.what;
        EXPECT_EQ(error.kind, c.kind) << c.what;
        EXPECT_EQ(error.text, c.text) << c.what;
    }
}

TEST(MeshFile, TruncatedAnywhereIsRefusedWithoutReadingPastTheEnd) {
    for (bool packed : {false, true}) {
        const std::string whole = meshFile(1, kTriangles, tnvVertices(), packed);
        // Every proper prefix of a good file is tried, from one byte up to one byte short of the
        // whole.
        for (size_t n = 1; n < whole.size(); ++n) {
            qMeshFileError error;
            EXPECT_FALSE(readBytes(whole.substr(0, n), error)) << n;
            ASSERT_EQ(error.kind, qMeshFileError::Truncated) << n << " " << error.text;
            // The header is 10 bytes. The raw triangle block here is 13 bytes, one more than the
            // 12 triangle bytes, and a packed one is 5 bytes more than the zlib stream. For a raw
            // file, cuts below 10 fall in the header, below 23 in the triangle block, and below 27
            // in the vertex count.
            const size_t trianglesEnd = 10 + (packed ? 5 + zlibPack(bytesOf(kTriangles)).size() : 13);
            const char* part = n < 10                 ? "HEADER"
                               : n < trianglesEnd     ? "TRIANGLE BLOCK"
                               : n < trianglesEnd + 4 ? "VERTEX COUNT"
                                                      : "VERTEX BLOCK";
            EXPECT_EQ(error.text, "data\\scenes\\test.msh\nMESH FILE TRUNCATED IN ITS " + std::string(part)) << n;
        }
    }
}

TEST(MeshFile, ASecondLoadReadsFromTheStart) {
    MeshBuffer buffer(meshFile(2, kTriangles, nvVertices(), true));
    qMeshFileError error;
    auto first = qMesh::read(buffer.file, true, error);
    // The first read leaves the file's position at its end. The second read still gets a whole
    // mesh, so read starts from the beginning whatever the position.
    EXPECT_EQ(buffer.file.position, buffer.file.size);
    auto second = qMesh::read(buffer.file, true, error);
    expectMesh<qMeshNV>(first.get(), kTriangles, nvVertices(), "first");
    expectMesh<qMeshNV>(second.get(), kTriangles, nvVertices(), "second");
    // Each mesh read gets its own id, even from the same bytes.
    EXPECT_NE(first->id, second->id);
}

TEST(MeshFileDeath, RefusedFilesShowTheirMessage) {
    // With the answer variable set to no, a layout error ends the process with code 1 and prints
    // the message.
    setenv("MORVANE_ANSWER", "no", 1);
    EXPECT_EXIT(
        {
            MeshBuffer b(MeshBytes().header(200, 0).bytes);
            qMesh::load(b.file, true);
        },
        ::testing::ExitedWithCode(1), "Morvane: -56 MESH SCHEMA NOT SUPPORTED\n");
    // With the variable set to yes, a layout error and an empty file both make load return null
    // instead of exiting.
    setenv("MORVANE_ANSWER", "yes", 1);
    MeshBuffer layout(MeshBytes().header(200, 0).bytes), empty("");
    EXPECT_EQ(qMesh::load(layout.file, true), nullptr);
    EXPECT_EQ(qMesh::load(empty.file, true), nullptr);
    // A truncated file and a striped file exit with code 255 under either answer. The expected
    // output is a regular expression, hence the doubled backslashes and the escaped dot.
    EXPECT_EXIT(
        {
            MeshBuffer b(MeshBytes().header(1, 2).block(bytesOf(kTriangles), false).bytes);
            qMesh::load(b.file, true);
        },
        ::testing::ExitedWithCode(255),
        "Morvane: data\\\\scenes\\\\test\\.msh\nMESH FILE TRUNCATED IN ITS VERTEX COUNT\n");
    EXPECT_EXIT(
        {
            MeshBuffer b(MeshBytes().header(3, 0, 1).u32(0).block("", false).bytes);
            qMesh::load(b.file, true);
        },
        ::testing::ExitedWithCode(255), "TCNV STRIPED TRIANGLE LIST NOT SUPPORTED");
}

// <mesh> elements of a scene whose directory is data\scenes\.
class MeshElement : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Archive paths use forward slashes, while the scene path uses backslashes. The root
        // flat.msh is not a mesh, so a create that succeeds on flat.msh shows the scene's own
        // directory was searched.
        openArchive({{"data/scenes/sub/cube.msh", meshFile(1, kTriangles, tnvVertices(), true)},
                     {"data/scenes/flat.msh", meshFile(2, kTriangles, nvVertices(), false)},
                     {"flat.msh", std::string("not a mesh")},
                     {"data/scenes/empty.msh", std::string()}});
    }
    // The scene path is set before each test and cleared after, so it cannot leak into other
    // suites.
    void SetUp() override { qScene::path = "data\\scenes\\"; }
    void TearDown() override { qScene::path.clear(); }
    // Parses the XML afresh, hands the first child node to qMesh::create and owns whatever mesh
    // comes back.
    std::unique_ptr<qMesh> create(const std::string& xml) {
        doc.Clear();
        doc.Parse(xml.c_str());
        return std::unique_ptr<qMesh>(qMesh::create(doc.FirstChild()));
    }
    TiXmlDocument doc;
};

TEST_F(MeshElement, NamesAreRelativeToTheSceneAndStaticIsATruthWord) {
    struct Case {
        const char* xml;
        bool isStatic;
    };
    // A missing static attribute and "yes" give a static mesh; "false", "TRUE" in capitals and an
    // empty value do not. Other attributes do not matter.
    const Case cases[] = {
        {"<mesh filename=\"sub\\cube.msh\"/>", true},
        {"<mesh static=\"yes\" filename=\"sub\\cube.msh\" other=\"1\"/>", true},
        {"<mesh filename=\"sub\\cube.msh\" static=\"false\"/>", false},
        {"<mesh filename=\"sub\\cube.msh\" static=\"TRUE\"/>", false},
        {"<mesh filename=\"sub\\cube.msh\" static=\"\"/>", false},
    };
    for (const Case& c : cases) {
        auto mesh = create(c.xml);
        ASSERT_TRUE(mesh) << c.xml;
        EXPECT_EQ(mesh->isStatic, c.isStatic) << c.xml;
        // The file name is appended to the scene path as written, backslashes included.
        EXPECT_EQ(mesh->name, "data\\scenes\\sub\\cube.msh") << c.xml;
        expectMesh<qMeshTNV>(mesh.get(), kTriangles, tnvVertices(), c.xml);
    }
    // With the scene path cleared, the full name finds the empty file, which gives no mesh.
    qScene::path.clear();
    EXPECT_FALSE(create("<mesh filename=\"data\\scenes\\empty.msh\"/>"));
}

TEST_F(MeshElement, NoNodeACommentOrAnEmptyFileGiveNoMesh) {
    // A null node, an XML comment that contains a mesh element, and an empty file each give null.
    EXPECT_EQ(qMesh::create(nullptr), nullptr);
    EXPECT_FALSE(create("<!-- <mesh filename=\"flat.msh\"/> -->"));
    EXPECT_FALSE(create("<mesh filename=\"empty.msh\"/>"));
    auto flat = create("<mesh filename=\"flat.msh\"/>");
    EXPECT_TRUE(dynamic_cast<qMeshNV*>(flat.get()));
}

TEST_F(MeshElement, AMissingFileIsFatal) {
    // A missing file exits with code 255. The message shows the name with forward slashes.
    EXPECT_EXIT(create("<mesh filename=\"missing.msh\"/>"), ::testing::ExitedWithCode(255),
                "Morvane: data/scenes/missing\\.msh NOT FOUND!");
}

// A mesh of five vertices: three triangles, the second with texture
// coordinates that have no area, and one vertex no triangle uses.
std::unique_ptr<qMeshTNV> handMesh() {
    auto m = std::make_unique<qMeshTNV>();
    // Every normal starts at 9, so computeNormals must overwrite or zero them all. Vertex 4 is in
    // no triangle.
    m->vertices = {{0, 0, {9, 9, 9}, {0, 0, 0}},
                   {1, 0, {9, 9, 9}, {1, 0, 0}},
                   {0, 1, {9, 9, 9}, {0, 1, 0}},
                   {0, 0, {9, 9, 9}, {0, 0, 2}},
                   {0.5f, 0.5f, {9, 9, 9}, {5, 5, 5}}};
    // In triangle 1, vertices 0 and 3 share texture coordinates (0, 0), so its texture-space area
    // is zero.
    m->triangles = {{0, 1, 2}, {0, 3, 1}, {1, 2, 3}};
    m->indexCount = 9;
    m->highestIndex = 3;
    m->isStatic = false;
    return m;
}

void expectVec(const Vec3& got, const Vec3& want, const std::string& what) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-6f) << what << " [" << k << "]";
}

// Each triangle adds its unnormalised cross product, whose length is twice its area, to its three
// vertices; the sum is then normalised. For vertex 2, triangle 0 adds (0, 0, 1) and triangle 2
// adds (2, 2, 1). The sum (2, 2, 2) normalises to 1/√3 each. Vertex 4 ends at zero, so the old 9s
// are cleared.
TEST(MeshNormals, SummedByAreaThenNormalised) {
    auto m = handMesh();
    m->computeNormals();
    const float r5 = std::sqrt(5.0f), r24 = std::sqrt(24.0f), r3 = std::sqrt(3.0f), r21 = std::sqrt(21.0f);
    const Vec3 want[5] = {{0, 2 / r5, 1 / r5},
                          {2 / r24, 4 / r24, 2 / r24},
                          {1 / r3, 1 / r3, 1 / r3},
                          {2 / r21, 4 / r21, 1 / r21},
                          {0, 0, 0}};
    for (int i = 0; i < 5; ++i) expectVec(m->vertices[i].normal, want[i], "vertex " + std::to_string(i));
}

TEST(MeshTangents, LastTriangleWinsAndAreaLessCoordinatesRepeatThePrevious) {
    auto m = handMesh();
    // buildTangents reports success and sets hasTangents. Without a GL context the lists stay in
    // memory with one entry per vertex.
    EXPECT_TRUE(m->buildTangents());
    EXPECT_TRUE(m->hasTangents);
    ASSERT_EQ(m->tangents.size(), 5u);
    const float r5 = std::sqrt(5.0f);
    // Vertex 0 keeps the first triangle's values (the second repeats them); the third overwrites 1, 2 and 3.
    const Vec3 t0 = {1, 0, 0}, b0 = {0, -1, 0}, t3 = {1 / r5, 0, -2 / r5}, b3 = {0, -1 / r5, 2 / r5};
    expectVec(m->tangents[0], t0, "tangent 0");
    expectVec(m->binormals[0], b0, "binormal 0");
    for (int i = 1; i <= 3; ++i) {
        expectVec(m->tangents[i], t3, "tangent " + std::to_string(i));
        expectVec(m->binormals[i], b3, "binormal " + std::to_string(i));
    }
    // Vertex 4 is in no triangle, so its tangent stays zero.
    expectVec(m->tangents[4], {0, 0, 0}, "unused tangent");
    // Again after the vertices grew: the lists follow the vertex count.
    m->vertices.push_back(m->vertices[4]);
    m->buildTangents();
    EXPECT_EQ(m->tangents.size(), 6u);
    EXPECT_EQ(m->binormals.size(), 6u);
}

TEST(MeshTangents, TriangleTangentOfAFreeTriangle) {
    // From v0, v1 is two units along x with s up 0.5, and v2 is three units along z with t up 0.5.
    // So the tangent follows x after normalising.
    VertexTNV v0{0.5f, 0.5f, {}, {1, 1, 1}}, v1{1, 0.5f, {}, {3, 1, 1}}, v2{0.5f, 1, {}, {1, 1, 4}};
    Vec3 t{7, 7, 7}, b{7, 7, 7};
    computeTriangleTangent(v0.position, v1.position, v2.position, v0, v1, v2, t, b);
    expectVec(t, {1, 0, 0}, "tangent");
    expectVec(b, {0, 0, -1}, "binormal");
    // No area in texture space: both outputs stay; no length: zero, not NaN.
    Vec3 keep = t;
    // Passing v0 twice gives the texture coordinates no area, so t and b keep their earlier
    // values.
    computeTriangleTangent(v0.position, v1.position, v2.position, v0, v0, v2, t, b);
    expectVec(t, keep, "kept");
    // All three positions equal gives zero-length vectors. The outputs become zero, and must not
    // become NaN.
    computeTriangleTangent(v0.position, v0.position, v0.position, v0, v1, v2, t, b);
    expectVec(t, {0, 0, 0}, "zero");
    expectVec(b, {0, 0, 0}, "zero binormal");
}

// The copy is built from a handMesh with tangents built and isStatic set to true.
TEST(MeshCopy, CopiesGeometryAndTangentsButNotIdentity) {
    auto source = handMesh();
    source->name = "source";
    source->isStatic = true;
    source->buildTangents();  // no GL here: the lists stay
    qMeshTNV copy;
    copy.name = "copy";
    copy.copyFrom(*source);
    EXPECT_TRUE(sameBytes(copy.vertices, source->vertices));
    EXPECT_TRUE(sameBytes(copy.triangles, source->triangles));
    EXPECT_TRUE(sameBytes(copy.tangents, source->tangents));
    EXPECT_TRUE(sameBytes(copy.binormals, source->binormals));
    EXPECT_TRUE(copy.hasTangents);
    EXPECT_EQ(copy.indexCount, 9);
    EXPECT_EQ(copy.highestIndex, 3u);
    // The copy keeps its own name, gets a new id, is not static and never draws from buffers,
    // whatever the source does.
    EXPECT_EQ(copy.name, "copy");
    EXPECT_NE(copy.id, source->id);
    EXPECT_FALSE(copy.isStatic);
    EXPECT_FALSE(copy.drawsFromBuffers());
    // A source whose tangents went to buffers: the copy builds its own.
    source->tangents.clear();
    source->binormals.clear();
    qMeshTNV again;
    again.copyFrom(*source);
    EXPECT_EQ(again.tangents.size(), 5u);
    EXPECT_TRUE(sameBytes(again.tangents, copy.tangents));
}

TEST(MeshProcedural, PlaneSpansThe2DViewOfTheFirstAspect) {
    // The test needs the global camera aspect to be 4/3 when it starts. Plane data is built once,
    // so a later plane at aspect 2 shares the same array.
    ASSERT_DOUBLE_EQ(camera.aspect, 4.0 / 3.0);
    qMesh a;
    a.makePlane();
    camera.aspect = 2;
    qMesh b;
    b.makePlane();
    camera.aspect = 4.0 / 3.0;
    EXPECT_EQ(a.name, "plane");
    EXPECT_EQ(a.vertexCount, 4);
    // 20 bytes is five floats per vertex: s, t and then x, y, z, as GL_T2F_V3F lays them out.
    EXPECT_EQ(a.stride, 20);
    EXPECT_EQ(a.format, static_cast<unsigned>(GL_T2F_V3F));
    EXPECT_EQ(a.mode, static_cast<unsigned>(GL_QUADS));
    EXPECT_EQ(a.data, b.data);
    const auto* v = static_cast<const float*>(a.data);
    const float want[4][5] = {
        {1, 1, 1.3333334f, 1, 0}, {0, 1, -1.3333334f, 1, 0}, {0, 0, -1.3333334f, -1, 0}, {1, 0, 1.3333334f, -1, 0}};
    for (int i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(v[i], want[i / 5][i % 5]) << i;
    EXPECT_TRUE(a.triangles.empty());
}

TEST(MeshProcedural, MakeAttributeMakesThePlane) {
    TiXmlDocument doc;
    doc.Parse("<mesh make=\"plane\"/>");
    qMesh m;
    m.element = doc.RootElement();
    // readAttributes copies the element's attributes, and readParameters acts on make="plane".
    m.readAttributes();
    m.readParameters();
    EXPECT_EQ(m.name, "plane");
    qMesh other;
    // The attribute value is matched by case, so "Plane" builds nothing and vertexCount stays 0.
    other.attributes["make"] = "Plane";
    other.readParameters();
    EXPECT_EQ(other.vertexCount, 0);
}

TEST(MeshProcedural, CubeIsSixWhiteFacesOnTheirPlanes) {
    qMesh m;
    m.makeCube();
    EXPECT_EQ(m.name, "cube");
    // 24 vertices are 6 faces of 4. The 48-byte stride is 12 floats: 2 texture, 4 colour, 3 normal
    // and 3 position.
    EXPECT_EQ(m.vertexCount, 24);
    EXPECT_EQ(m.stride, 48);
    EXPECT_EQ(m.format, static_cast<unsigned>(GL_T2F_C4F_N3F_V3F));
    const auto* v = static_cast<const VertexTCNV*>(m.data);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(v[i].color, (Vec4{1, 1, 1, 1}));
        // On the face's plane: position . normal = 0.5, and every coordinate is +-0.5.
        float along = 0;
        for (int k = 0; k < 3; ++k) {
            along += v[i].position[k] * v[i].normal[k];
            EXPECT_EQ(std::fabs(v[i].position[k]), 0.5f);
        }
        // With a unit normal along one axis and every coordinate ±0.5, the dot product is exactly
        // 0.5.
        EXPECT_EQ(along, 0.5f) << i;
    }
    EXPECT_EQ(v[0].s, 1);
    EXPECT_EQ(v[23].position, (Vec3{0.5f, 0.5f, -0.5f}));
}

TEST(MeshProcedural, LatheOfAConstantProfileLiesOnTheDiagonal) {
    qParameter flat;
    flat.setKey(0, 2);
    std::vector<VertexNV> out;
    // A ring count of 3 and a segment count of 4 give 3 × 4 quads of 4 vertices: 48 in all. Quad
    // (j, k) starts at (j * 4 + k) * 4.
    buildLathe(out, 3, 4, flat);
    ASSERT_EQ(out.size(), 48u);
    for (size_t i = 0; i < out.size(); ++i) {
        const Vec3& p = out[i].position;
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[1], p[2]);
        for (float n : out[i].normal) EXPECT_TRUE(std::isfinite(n)) << i;
    }
    // Quad (1, 2): corners 2 and 3 at cos(3/4) * r, corners 0 and 1 those of quad (1, 1).
    const VertexNV* q = &out[(1 * 4 + 2) * 4];
    const float c = std::cos(0.75f);
    EXPECT_FLOAT_EQ(q[2].position[0], c * 2);
    EXPECT_FLOAT_EQ(q[3].position[0], c * 2);
    // q[-2] is corner 2 of quad (1, 1), so neighbouring quads share that edge exactly.
    EXPECT_EQ(q[0].position, q[-2].position);
    EXPECT_EQ(out[0].normal, (Vec3{1, 0, 0}));
    EXPECT_EQ(out[0].position[0], 2);
    // A flat profile turns its normals outwards.
    EXPECT_FLOAT_EQ(q[2].normal[0], c);
    EXPECT_FLOAT_EQ(q[2].normal[2], 0);

    qParameter lift;
    lift.setKey(0, 0.5f);
    std::vector<VertexNV> raised;
    // A constant lift of 0.5 raises every z by exactly 0.5 and changes nothing else.
    buildLathe4(raised, 3, 4, flat, lift, flat, flat);
    ASSERT_EQ(raised.size(), out.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(raised[i].position[2], out[i].position[2] + 0.5f) << i;
    // A count of 0 leaves the vector empty, discarding the 48 vertices it held.
    buildLathe(out, 0, 4, flat);
    EXPECT_TRUE(out.empty());
}

TEST(MeshProcedural, TestShapeAndTriangleText) {
    qMesh m;
    m.makeTestShape1();
    EXPECT_EQ(m.name, "testshape1");
    // 40000 vertices at 24 bytes each: a normal and a position of three floats, as GL_N3F_V3F lays
    // them out.
    EXPECT_EQ(m.vertexCount, 40000);
    EXPECT_EQ(m.stride, 24);
    EXPECT_EQ(m.format, static_cast<unsigned>(GL_N3F_V3F));
    const auto* v = static_cast<const VertexNV*>(m.data);
    for (int i = 0; i < m.vertexCount; ++i)
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(std::isfinite(v[i].normal[k]) && std::isfinite(v[i].position[k])) << i;
    // formatTriangle writes the three indices in order, separated by single spaces, up to the
    // largest uint16 value, 65535.
    EXPECT_EQ(formatTriangle({1, 65535, 7}), "1 65535 7");
}

}  // namespace
