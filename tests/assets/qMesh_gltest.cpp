// Meshes drawn on Mesa: what each draw path shows and the GL state it leaves.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "assets/qMesh.h"
#include "assets/qTexture.h"
#include "core/globals.h"
#include "support/GLDraw.h"
#include "support/MeshBytes.h"
#include "support/TestSupport.h"

namespace {

using namespace testsupport;

// 2 x 2 texels: red bottom left, green bottom right, blue top left, white top right.
GLuint cornerTexture() {
    const unsigned char px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return tex;
}

// An n x n grid over [-0.8, 0.8]^2 with texture coordinates 0..1 and normals
// that lean outwards, so that lighting shades it.
std::string gridFile(unsigned layout, int n = 6) {
    std::vector<Triangle> triangles;
    std::vector<VertexTNV> tnv;
    std::vector<VertexNV> nv;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float s = static_cast<float>(x) / (n - 1), t = static_cast<float>(y) / (n - 1);
            const Vec3 p = {-0.8f + 1.6f * s, -0.8f + 1.6f * t, 0}, normal = {p[0] * 0.7f, p[1] * 0.7f, 0.7f};
            tnv.push_back({s, t, normal, p});
            nv.push_back({normal, p});
            if (x + 1 < n && y + 1 < n) {
                const auto i = static_cast<uint16_t>(y * n + x);
                triangles.push_back({i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + n + 1)});
                triangles.push_back({i, static_cast<uint16_t>(i + n + 1), static_cast<uint16_t>(i + n)});
            }
        }
    return layout == MeshLayoutTNV ? meshFile(layout, triangles, tnv, true) : meshFile(layout, triangles, nv, false);
}

std::unique_ptr<qMesh> loadMesh(const std::string& bytes, bool isStatic) {
    MeshBuffer buffer(bytes);
    qMeshFileError error;
    auto mesh = qMesh::read(buffer.file, isStatic, error);
    EXPECT_EQ(error.kind, qMeshFileError::None) << error.text;
    return mesh;
}

std::unique_ptr<qMeshTNV> loadTNV(bool isStatic) {
    return std::unique_ptr<qMeshTNV>(static_cast<qMeshTNV*>(loadMesh(gridFile(MeshLayoutTNV), isStatic).release()));
}

class MeshGL : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        clear();
    }
    static void clear() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Textured and lit, so that texture coordinates and normals both show.
    static void texturedAndLit(GLuint texture) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        lit();
    }
    static void lit() {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        const float direction[4] = {0.3f, 0.2f, 1, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, direction);
    }
    std::vector<unsigned char> drawn(qMesh& mesh) {
        clear();
        mesh.render();
        return gl.readPixels();
    }
    // Every client array off, no buffer bound, unit 0 current.
    static void expectCleanClientState(const std::string& what) {
        for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY})
            EXPECT_FALSE(glIsEnabled(array)) << what << " array " << array;
        for (GLenum unit = 0; unit < 4; ++unit) {
            glClientActiveTexture(GL_TEXTURE0 + unit);
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << what << " unit " << unit;
        }
        glClientActiveTexture(GL_TEXTURE0);
        GLint value = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &value);
        EXPECT_EQ(value, 0) << what;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &value);
        EXPECT_EQ(value, 0) << what;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
        EXPECT_EQ(value, GL_TEXTURE0) << what;
        glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &value);
        EXPECT_EQ(value, 0) << what;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << what;
    }

    GLContext gl{64, 64};
};

TEST_F(MeshGL, StaticMeshesDrawFromBuffersLikeClientArrays) {
    auto fromBuffers = loadTNV(true);
    auto fromMemory = loadTNV(false);
    ASSERT_TRUE(fromBuffers && fromMemory);
    EXPECT_TRUE(fromBuffers->drawsFromBuffers());
    for (GLuint b : {fromBuffers->indexBuffer, fromBuffers->positionBuffer, fromBuffers->normalBuffer,
                     fromBuffers->texcoordBuffer})
        EXPECT_TRUE(glIsBuffer(b));
    EXPECT_FALSE(fromMemory->drawsFromBuffers());
    EXPECT_EQ(fromMemory->indexBuffer + fromMemory->positionBuffer, 0u);
    // The list stays in memory after the upload.
    EXPECT_EQ(fromBuffers->vertices.size(), 36u);

    texturedAndLit(cornerTexture());
    const auto a = drawn(*fromBuffers);
    const auto b = drawn(*fromMemory);
    EXPECT_EQ(a, b);
    // The texture's corners under the grid's corners, shaded by the leaning normals.
    const auto bottomLeft = gl.pixel(8, 8), topRight = gl.pixel(55, 55), outside = gl.pixel(2, 2);
    EXPECT_GT(bottomLeft[0], 60);
    EXPECT_LT(bottomLeft[1] + bottomLeft[2], 20);
    EXPECT_GT(topRight[0], 60);
    EXPECT_GT(topRight[2], 60);
    EXPECT_NE(gl.pixel(10, 10)[0], gl.pixel(28, 10)[0]) << "lighting varies across one texel";
    EXPECT_EQ(outside[0] + outside[1] + outside[2], 0);
}

TEST_F(MeshGL, EachLayoutDrawsWithItsOwnArrays) {
    auto nv = loadMesh(gridFile(MeshLayoutNV), true);
    // Lit white: the normals shade it, brightest where they face the light.
    lit();
    drawn(*nv);
    EXPECT_GT(gl.pixel(32, 32)[0], 100);
    EXPECT_NE(gl.pixel(10, 32)[0], gl.pixel(54, 32)[0]);
    glDisable(GL_LIGHTING);

    // Vertex colours: red, green, blue, white corners of a quad.
    const std::vector<VertexTCNV> quad = {{0, 0, {1, 0, 0, 1}, {0, 0, 1}, {-1, -1, 0}},
                                          {1, 0, {0, 1, 0, 1}, {0, 0, 1}, {1, -1, 0}},
                                          {1, 1, {1, 1, 1, 1}, {0, 0, 1}, {1, 1, 0}},
                                          {0, 1, {0, 0, 1, 1}, {0, 0, 1}, {-1, 1, 0}}};
    auto tcnv = loadMesh(meshFile(3, std::vector<Triangle>{{0, 1, 2}, {0, 2, 3}}, quad, false), true);
    drawn(*tcnv);
    EXPECT_TRUE(near(gl.pixel(1, 1), 255, 0, 0, 12));
    EXPECT_TRUE(near(gl.pixel(62, 1), 0, 255, 0, 12));
    EXPECT_TRUE(near(gl.pixel(1, 62), 0, 0, 255, 12));
    // Without triangles the vertices are one triangle list: the first three only.
    auto list = loadMesh(meshFile(3, std::vector<Triangle>{}, quad, true), true);
    drawn(*list);
    EXPECT_TRUE(near(gl.pixel(62, 1), 0, 255, 0, 12));
    EXPECT_TRUE(near(gl.pixel(1, 62), 0, 0, 0, 0)) << "the fourth vertex starts no triangle";
    // A TNV mesh without triangles draws nothing.
    qMeshTNV none;
    none.vertices.resize(3);
    drawn(none);
    EXPECT_TRUE(near(gl.pixel(32, 32), 0, 0, 0, 0));
}

TEST_F(MeshGL, DrawsLeaveNoArrayEnabledAndIgnoreLeftOverArrays) {
    auto nv = loadMesh(gridFile(MeshLayoutNV), false);
    auto tnvStatic = loadTNV(true);
    auto tnvClient = loadTNV(false);
    tnvStatic->buildTangents();
    tnvClient->buildTangents();
    auto tcnv = loadMesh(meshFile(3, std::vector<Triangle>{}, std::vector<VertexTCNV>(3), false), true);
    qMesh plane, cube;
    plane.makePlane();
    cube.makeCube();
    const std::pair<const char*, qMesh*> meshes[] = {{"NV", nv.get()},
                                                     {"TNV buffers", tnvStatic.get()},
                                                     {"TNV client", tnvClient.get()},
                                                     {"TCNV", tcnv.get()},
                                                     {"plane", &plane},
                                                     {"cube", &cube}};
    for (const auto& m : meshes) {
        m.second->render();
        expectCleanClientState(m.first);
    }

    // A colour array somebody left enabled is not read by the NV draw, and is
    // enabled again after it.
    const float red[4 * 64] = {1, 0, 0, 1};
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, red);
    glColor3f(1, 1, 1);
    drawn(*nv);
    EXPECT_TRUE(near(gl.pixel(32, 32), 255, 255, 255, 0));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
    glDisableClientState(GL_COLOR_ARRAY);
}

TEST_F(MeshGL, CopyOfAStaticMeshDrawsAndMoves) {
    auto source = loadTNV(true);
    texturedAndLit(cornerTexture());
    const auto original = drawn(*source);
    qMeshTNV copy;
    copy.copyFrom(*source);
    EXPECT_FALSE(copy.drawsFromBuffers());
    EXPECT_EQ(drawn(copy), original);
    // Its own vertices move; the source's buffers do not.
    for (VertexTNV& v : copy.vertices) v.position[0] += 0.5f;
    drawn(copy);
    EXPECT_EQ(gl.pixel(8, 32)[0], 0);
    EXPECT_GT(gl.pixel(62, 40)[0] + gl.pixel(62, 40)[2], 60);
    EXPECT_EQ(drawn(*source), original);
}

// Colours the picture with the texture coordinates of one unit: the tangents
// reach unit 1 and the binormals unit 2.
GLuint unitProgram(int unit) {
    const std::string vs =
        "#version 120\nvoid main() { gl_Position = ftransform();"
        " gl_FrontColor = vec4(abs(gl_MultiTexCoord" +
        std::to_string(unit) + ".xyz), 1.0); }\n";
    const char* fs = "#version 120\nvoid main() { gl_FragColor = gl_Color; }\n";
    GLuint program = glCreateProgram();
    for (auto stage : {std::make_pair(GL_VERTEX_SHADER, vs.c_str()), std::make_pair(GL_FRAGMENT_SHADER, fs)}) {
        GLuint shader = glCreateShader(stage.first);
        glShaderSource(shader, 1, &stage.second, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
    }
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_TRUE(linked);
    return program;
}

TEST_F(MeshGL, TangentsReachUnitsOneAndTwoOnBothPaths) {
    const GLuint tangentsShown = unitProgram(1), binormalsShown = unitProgram(2);
    for (bool isStatic : {true, false}) {
        const std::string what = isStatic ? "buffers" : "client arrays";
        auto mesh = loadTNV(isStatic);
        // Before buildTangents the units keep their current coordinates (blue).
        glMultiTexCoord4f(GL_TEXTURE1, 0, 0, 1, 1);
        glMultiTexCoord4f(GL_TEXTURE2, 0, 0, 1, 1);
        glUseProgram(tangentsShown);
        drawn(*mesh);
        EXPECT_TRUE(near(gl.pixel(32, 32), 0, 0, 255, 2)) << what;
        // The grid's texture s runs along x and t along y.
        for (int round = 0; round < 2; ++round) {
            mesh->buildTangents();
            EXPECT_EQ(mesh->tangents.empty(), isStatic) << what;
            glUseProgram(tangentsShown);
            drawn(*mesh);
            EXPECT_TRUE(near(gl.pixel(32, 32), 255, 0, 0, 2)) << what << " round " << round;
            glUseProgram(binormalsShown);
            drawn(*mesh);
            EXPECT_TRUE(near(gl.pixel(32, 32), 0, 255, 0, 2)) << what << " round " << round;
        }
        glUseProgram(0);
        expectCleanClientState(what);
        if (isStatic) {
            // A copy of the buffer-drawn mesh makes its own lists.
            qMeshTNV copy;
            copy.copyFrom(*mesh);
            EXPECT_EQ(copy.tangents.size(), copy.vertices.size());
            glUseProgram(tangentsShown);
            drawn(copy);
            glUseProgram(0);
            EXPECT_TRUE(near(gl.pixel(32, 32), 255, 0, 0, 2)) << "copy";
        }
    }
}

// Draws a texture full screen into a 128-pixel-wide window whose picture is
// `height` pixels high, and returns how many probes show the wrong colour.
int drawFullScreenAt(double aspect, int height) {
    GLContext gl(128, 128);
    if (!gl.ok()) return 100;
    camera.aspect = aspect;
    const int bottom = (128 - height) / 2, top = bottom + height - 1;
    glViewport(0, bottom, 128, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    qMesh quad;
    quad.makePlane();
    demo.screenQuad = &quad;
    qTexture texture;
    texture.id = cornerTexture();
    texture.drawFullScreen();
    demo.screenQuad = nullptr;
    struct Probe {
        int x, y, r, g, b;
    };
    std::vector<Probe> probes = {{0, bottom, 255, 0, 0},    {127, bottom, 0, 255, 0}, {0, top, 0, 0, 255},
                                 {127, top, 255, 255, 255}, {63, bottom, 255, 0, 0},  {64, top, 255, 255, 255}};
    if (bottom > 0) {
        probes.push_back({64, bottom - 1, 0, 0, 0});
        probes.push_back({64, top + 1, 0, 0, 0});
    }
    int wrong = 0;
    for (const Probe& p : probes) {
        const auto px = gl.pixel(p.x, p.y);
        if (near(px, p.r, p.g, p.b, 0)) continue;
        std::fprintf(stderr, "at %d,%d: %d %d %d\n", p.x, p.y, px[0], px[1], px[2]);
        ++wrong;
    }
    return wrong;
}

// The screen quad fills the letterboxed picture at the camera's aspect, with
// the texture upright. Each aspect runs in a fresh process: the quad keeps
// the aspect of the first plane a process makes.
TEST(ScreenQuadGL, FillsThePictureAtEachAspect) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        double aspect;
        int height;
    };
    for (const Case c : {Case{4.0 / 3.0, 96}, Case{16.0 / 9.0, 72}, Case{1.0, 128}, Case{2.0, 64}})
        EXPECT_EXIT(std::exit(drawFullScreenAt(c.aspect, c.height)), ::testing::ExitedWithCode(0), "")
            << "aspect " << c.aspect;
}

}  // namespace
