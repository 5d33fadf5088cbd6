// Parts one and six drawn on Mesa with small scenes of known colours: what a
// frame holds and where, in both kinds of render target, and how their
// lookups fail.
#include <gtest/gtest.h>
#include <epoxy/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/SceneXml.h"
#include "assets/qGeomObject.h"
#include "assets/qMaterial.h"
#include "assets/qMesh.h"
#include "assets/qScene.h"
#include "assets/qSkyBox.h"
#include "core/globals.h"
#include "effects/qPostBlur.h"
#include "show/PartXml.h"
#include "show/ShowGL.h"
#include "show/qPart1.h"
#include "show/qPart6.h"
#include "support/EffectsGL.h"
#include "support/MeshBytes.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

using showtest::LoadedPart;
using showtest::partXml;

namespace {

constexpr int kWidth = 192;
constexpr int kHeight = 144;

using testsupport::content;

std::string png(int side, std::initializer_list<unsigned char> rgb) {
    return testsupport::encodePng(testsupport::solidImage(side, side, rgb));
}

// A box of half sizes hx, hy, hz about `centre`, four vertices a face,
// texture 0..1 on each face.
std::string boxMesh(float hx, float hy, float hz, const Vec3& centre = {0, 0, 0}) {
    std::vector<VertexTNV> vertices;
    std::vector<Triangle> triangles;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // Two axes across the face.
        const Vec3 u = std::fabs(n[2]) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
        const Vec3 v{n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
        const uint16_t base = static_cast<uint16_t>(vertices.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            Vec3 p;
            for (int k = 0; k < 3; ++k) p[k] = n[k] + u[k] * c[0] + v[k] * c[1];
            vertices.push_back({(c[0] + 1) / 2, (c[1] + 1) / 2, n,
                                {centre[0] + p[0] * hx, centre[1] + p[1] * hy, centre[2] + p[2] * hz}});
        }
        triangles.push_back({base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
        triangles.push_back({base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
    }
    return testsupport::meshFile(1, triangles, vertices, true);
}

std::string materialXml(const std::string& values, const std::string& maps = "") {
    return "<material name=\"m\" id=\"0\" class=\"Standard\">" + values + maps + "</material>";
}

std::string diffuseMap(const std::string& bitmap) {
    return scenexml::map("map_diffuse", scenexml::value("bitmap", bitmap));
}

std::string object(const std::string& mesh) {
    return "<geomobject name=\"o\" material_ref=\"0\"><mesh filename=\"" + mesh + "\" static=\"true\"/></geomobject>";
}

// The sky: forward (+y of the scenes) black, right (+x) and up (+z) blue,
// the others grey.
void setSkyFaces(qSkyBox& sky) {
    sky.forwardFile = "data\\sky\\black.png";
    sky.rightFile = sky.upFile = "data\\sky\\blue.png";
    sky.leftFile = sky.backFile = sky.downFile = "data\\sky\\grey.png";
}

std::map<std::string, std::string> archive() {
    using namespace scenexml;
    const std::string lit = info() + light("Directional", "0,0,0", "0,-1,0.5", "1,1,1");
    return {
        {"data/material.cgfx", content("data/material.cgfx")},
        {"data/shader/gaussianblur.cg", content("data/shader/gaussianblur.cg")},
        {"data/shader/ripple.cg", content("data/shader/ripple.cg")},
        {"data/glow.jpg", testsupport::encodePng([] {
             // A small white spot.
             testsupport::Image img{16, 16, 3, {}};
             for (int y = 0; y < 16; ++y)
                 for (int x = 0; x < 16; ++x) {
                     const unsigned char v = std::hypot(x - 7.5f, y - 7.5f) < 2.5f ? 255 : 0;
                     img.pixels.insert(img.pixels.end(), {v, v, v});
                 }
             return img;
         }())},
        {"data/filter1.jpg", png(8, {255, 255, 255})},
        {"data/sky/black.png", png(4, {0, 0, 0})},
        {"data/sky/blue.png", png(4, {0, 0, 200})},
        {"data/sky/grey.png", png(4, {40, 40, 40})},
        {"data/scenes/maps/red.png", png(8, {255, 0, 0})},
        {"data/scenes/meshes/cube.mesh", boxMesh(0.275f, 0.275f, 0.275f)},
        {"data/scenes/meshes/henger.mesh", boxMesh(4, 4, 8)},
        {"data/scenes/meshes/wall.mesh", boxMesh(10, 0.5f, 10, {0, 0, 10})},
        // The demo's cube: grey, lit, glowing a little.
        {"data/scenes/cube.xml",
         scene(lit + materialXml(value("ambient", "1,1,1") + value("diffuse", "0.6,0.6,0.6") +
                                 value("emission", "0.3,0.3,0.3")) +
               object("meshes\\cube.mesh"))},
        // Part one's henger: a red box 8 x 8 x 16.
        {"data/scenes/henger.xml",
         scene(lit + materialXml(value("diffuse", "1,1,1"), diffuseMap("maps\\red.png")) +
               object("meshes\\henger.mesh"))},
        // Part six's scene: a green wall 20 x 20 standing on z = 0..20, unlit.
        {"data/scenes/part6.xml",
         scene(info() +
               materialXml(value("ambient", "0,0,0") + value("diffuse", "0,0,0") + value("specular", "0,0,0") +
                           value("emission", "0,0.8,0")) +
               "<geomobject name=\"wall\" material_ref=\"0\"><mesh filename=\"meshes\\wall.mesh\"/></geomobject>")},
    };
}

class ShowParts : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        testsupport::openArchive(archive());
        ready = testsupport::openEffectsContext(gl, kWidth, kHeight);
        if (!ready) return;
        camera.aspect = 4.0 / 3.0;
        plane.makePlane();
        sky.size = 1000;
        setSkyFaces(sky);
        ready = sky.init();
        cubeScene.fileName = "data\\scenes\\cube.xml";
        ready = ready && cubeScene.init() && !cubeScene.objects.empty();
        progressScreen.overlay.loadImage("data\\filter1.jpg");
        progressScreen.overlay.blendMode = 1;
        progressScreen.overlay.halfSize[0] = static_cast<float>(camera.aspect);
    }
    static void TearDownTestSuite() {
        demo.screenQuad = nullptr;
        delete gl;
        gl = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(ready);
        showtest::resetCamera();
        testsupport::useEffectsWindow(GetParam(), kWidth, kHeight, 64);
        glEnable(GL_DEPTH_TEST);
        // The demo's shared objects as the demo makes them.
        blur = std::make_unique<qPostBlur>();
        qXmlNode node("resource");
        node.path = "demo.resource.blur";
        ASSERT_TRUE(blur->parse(&node));
        demo.blur = blur.get();
        demo.screenQuad = &plane;
        demo.skybox1 = &sky;
        demo.cubeObject = cubeScene.objects.front();
        demo.cubeMaterial = cubeMaterial ? cubeMaterial : cubeScene.objects.front()->material;
        cubeMaterial = demo.cubeMaterial;
        demo.cubeObject->material = nullptr;
        demo.cubeObject->transformEnabled = true;
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        demo.blur = nullptr;
        demo.skybox1 = nullptr;
        demo.cubeObject = nullptr;
        demo.cubeMaterial = nullptr;
        showtest::resetCamera();
    }

    // One frame of the part as the demo runs it: cleared, progress, update.
    std::vector<unsigned char> frame(qPart& part, float localTime) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The demo aims the free-fly camera before the part runs.
        if (freeCamera.active) camera.apply();
        part.progress = localTime / (part.end - part.start);
        part.update(localTime);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // The view the part drew its scene in.
        glGetDoublev(GL_MODELVIEW_MATRIX, view);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        return gl->readPixels();
    }

    // Where the last frame drew a scene point (pixels, from the lower left).
    std::pair<int, int> onScreen(const Vec3& p) const {
        GLint viewport[4] = {0, 0, kWidth, kHeight};
        double x = 0, y = 0, z = 0;
        gluProject(p[0], p[1], p[2], view, projection, viewport, &x, &y, &z);
        return {static_cast<int>(x), static_cast<int>(y)};
    }

    static std::vector<int> at(const std::vector<unsigned char>& px, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
        return {px[i], px[i + 1], px[i + 2]};
    }
    // Pixels of the rectangle [x0, x1) x [y0, y1) for which `test` holds.
    static int count(const std::vector<unsigned char>& px, int x0, int y0, int x1, int y1,
                     const std::function<bool(int, int, int)>& test) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const auto c = at(px, x, y);
                n += test(c[0], c[1], c[2]) ? 1 : 0;
            }
        return n;
    }

    static testsupport::GLContext* gl;
    static bool ready;
    static qMesh plane;
    static qSkyBox sky;
    static qScene cubeScene;
    static qMaterial* cubeMaterial;
    std::unique_ptr<qPostBlur> blur;
    double view[16] = {};
    double projection[16] = {};
};
testsupport::GLContext* ShowParts::gl = nullptr;
bool ShowParts::ready = false;
qMesh ShowParts::plane;
qSkyBox ShowParts::sky;
qScene ShowParts::cubeScene;
qMaterial* ShowParts::cubeMaterial = nullptr;

std::string targetName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Framebuffer" : "BackBuffer";
}

// Part one from (0, -30, 0) of the scene looking along +y at the henger; its
// cubes on their grid at 9 s of an 11 s window, the henger turned 90 degrees.
TEST_P(ShowParts, PartOneDrawsTheHengerItsGlowAndTheGatheredCubes) {
    LoadedPart<qPart1> one(partXml("part1", 0, 11, showtest::partOneResources("data\\scenes\\henger.xml", "0,0,-30")));
    ASSERT_TRUE(one.loaded);
    qPart1& part = one.part;
    EXPECT_EQ(part.gatheringTime, 9);
    EXPECT_NE(part.hengerTexture, 0u);
    const auto px = frame(part, 9);

    // The henger's face towards the camera is red, between the grid's columns.
    auto [hx, hy] = onScreen({2, -4, 2});
    EXPECT_GT(at(px, hx, hy)[0], 200) << hx << "," << hy;
    EXPECT_LT(at(px, hx, hy)[1], 90);
    // The cubes sit on their grid, lit grey.
    EXPECT_EQ(part.positions, part.gridPositions);
    auto [cx, cy] = onScreen({-8, -16, 4});
    const auto cube = at(px, cx, cy);
    EXPECT_GT(cube[1], 60) << cx << "," << cy;
    EXPECT_NEAR(cube[0], cube[1], 40);
    // Between the cubes the sky's forward face is black.
    EXPECT_GT(count(px, 0, 0, kWidth, kHeight, [](int r, int g, int b) { return r + g + b < 40; }),
              kWidth * kHeight / 10);

    // The glow: just outside the henger's edge the blur spreads its red.
    auto [ex, ey] = onScreen({4.5f, -4, 2});
    const int glowing = at(px, ex, ey)[0];
    blur->size = 0;
    const auto sharp = frame(part, 9);
    EXPECT_GT(glowing, at(sharp, ex, ey)[0] + 15) << ex << "," << ey;

    // The cube material glows by the curve, and the shared cube keeps the last cube's place.
    EXPECT_FLOAT_EQ(demo.cubeMaterial->selfillumStrength, 0.5f);
    EXPECT_TRUE(demo.cubeObject->transformEnabled);
    EXPECT_EQ(demo.cubeObject->pos, part.positions[999]);
    EXPECT_FLOAT_EQ(part.hengerObject->rot[0], 90);
}

TEST_P(ShowParts, PartOnesQuadsCloseTheFrame) {
    struct Case {
        const char* white;
        const char* black;
        int r, g, b;
    } cases[] = {{"0", "1", -1, -1, -1}, {"1", "1", 255, 255, 255}, {"1", "0", 0, 0, 0}, {"0", "0", 0, 0, 0}};
    for (const Case& c : cases) {
        auto resources = showtest::partOneResources("data\\scenes\\henger.xml", "0,0,-30");
        resources["whiteColor"] =
            showtest::curve("parameter", "whiteColor", {(std::string("0,") + c.white).c_str(), "1,0"}, "flat");
        resources["blackColor"] =
            showtest::curve("parameter", "blackColor", {(std::string("0,") + c.black).c_str(), "1,1"}, "flat");
        LoadedPart<qPart1> one(partXml("part1", 0, 12, resources));
        ASSERT_TRUE(one.loaded);
        const auto px = frame(one.part, 1);
        const int lit = count(px, 0, 0, kWidth, kHeight, [](int r, int g, int b) { return r + g + b > 30; });
        if (c.r < 0) {
            EXPECT_GT(lit, 500) << c.white << " " << c.black;
            continue;
        }
        EXPECT_EQ(count(px, 0, 0, kWidth, kHeight,
                        [&](int r, int g, int b) { return r == c.r && g == c.g && b == c.b; }),
                  kWidth * kHeight)
            << c.white << " " << c.black;
    }
}

// Looking along (1, 1, 0) of the scene: the left half of the picture shows
// the sky's black forward face, the right half its blue right face. The
// blur's capture starts at the lower left: with back-buffer targets its end
// clears the frame, and what comes back is the black corner.
TEST_P(ShowParts, PartOnesSkyStaysOnlyWithFramebufferTargets) {
    LoadedPart<qPart1> one(
        partXml("part1", 0, 12, showtest::partOneResources("data\\scenes\\henger.xml", "30,0,-30", "-1,0,1")));
    ASSERT_TRUE(one.loaded);
    const auto px = frame(one.part, 1);
    const int blue = count(px, kWidth * 3 / 4, 0, kWidth, kHeight,
                           [](int r, int g, int b) { return b > 150 && r < 60 && g < 60; });
    const int area = kWidth / 4 * kHeight;
    if (GetParam())
        EXPECT_GT(blue, area / 2);
    else
        EXPECT_EQ(blue, 0);
    // The henger in the middle is drawn either way.
    EXPECT_GT(count(px, kWidth / 2 - 10, kHeight / 2 - 10, kWidth / 2 + 10, kHeight / 2 + 10,
                    [](int r, int g, int b) { return r > 200 && g < 100; }),
              100);
}

TEST_P(ShowParts, PartOneLeavesTheCameraToTheFreeFlyCamera) {
    LoadedPart<qPart1> one(partXml("part1", 0, 12, showtest::partOneResources("data\\scenes\\henger.xml", "0,0,-30")));
    ASSERT_TRUE(one.loaded);
    frame(one.part, 1);
    EXPECT_FLOAT_EQ(camera.position[2], -30);
    freeCamera.active = true;
    camera.position[2] = -25;
    camera.target[2] = 0;
    const auto px = frame(one.part, 1);
    EXPECT_FLOAT_EQ(camera.position[2], -25);
    EXPECT_FLOAT_EQ(camera.target[2], 0);
    // It still draws: the henger is there, 5 units nearer.
    EXPECT_GT(count(px, kWidth / 2 - 10, kHeight / 2 - 10, kWidth / 2 + 10, kHeight / 2 + 10,
                    [](int r, int g, int b) { return r > 200 && g < 100; }),
              100);
}

// Part six at the start of its path: the green wall of its scene, 20 units
// ahead through ripple and blur, over the black forward face and the cloud.
TEST_P(ShowParts, PartSixShowsItsSlidingSceneOverTheCloud) {
    LoadedPart<qPart6> six(partXml("part6", 0, 5, showtest::partSixResources()));
    ASSERT_TRUE(six.loaded);
    auto px = frame(six.part, 0);
    EXPECT_FLOAT_EQ(camera.position[2], -320.24524f);
    EXPECT_FLOAT_EQ(camera.target[2], -319.24524f);
    // The wall stands at y = -300 of the view, in the middle of the picture.
    const auto centre = at(px, kWidth / 2, kHeight / 2);
    EXPECT_GT(centre[1], 150);
    EXPECT_LT(centre[0], 90);
    EXPECT_LT(centre[2], 90);
    // Around it: black sky with the cloud's white sparks (with back-buffer
    // targets the ripple's end clears those away).
    const int sparks = count(px, 0, 0, kWidth, kHeight, [](int r, int g, int b) { return r > 20 && b > 20; });
    if (GetParam()) {
        EXPECT_GT(sparks, 10);
    }
    EXPECT_LT(sparks, kWidth * kHeight / 10);
    EXPECT_GT(count(px, 0, 0, kWidth / 8, kHeight, [](int r, int g, int b) { return r + g + b < 30; }),
              kWidth / 8 * kHeight * 3 / 4);

    // 100 units a second along +y: after 3 s the wall is 320 units away, small.
    px = frame(six.part, 3);
    EXPECT_LT(count(px, 0, 0, kWidth, kHeight, [](int r, int g, int b) { return g > 150 && r < 90 && b < 90; }),
              kWidth * kHeight / 20);
}

// At the end of the path the camera looks up into the sky's blue up face at
// the top of the picture; with back-buffer targets the ripple's and the
// blur's ends clear it away.
TEST_P(ShowParts, PartSixsSkyStaysOnlyWithFramebufferTargets) {
    LoadedPart<qPart6> six(partXml("part6", 0, 5, showtest::partSixResources()));
    ASSERT_TRUE(six.loaded);
    const auto px = frame(six.part, 5);
    const int blue = count(px, 0, kHeight * 7 / 8, kWidth, kHeight,
                           [](int r, int g, int b) { return b > 150 && r < 60 && g < 60; });
    if (GetParam())
        EXPECT_GT(blue, kWidth * kHeight / 8 / 2);
    else
        EXPECT_EQ(blue, 0);
}

TEST_P(ShowParts, PartSixsPathIgnoresTheFreeFlyCamera) {
    LoadedPart<qPart6> six(partXml("part6", 0, 5, showtest::partSixResources()));
    ASSERT_TRUE(six.loaded);
    freeCamera.active = true;
    camera.position[0] = 55;
    frame(six.part, 2.5f);
    EXPECT_NEAR(camera.position[0], 96.866333f, 1e-3);
    EXPECT_NEAR(camera.target[0], 96.866333f - 0.214038f, 1e-3);
    EXPECT_EQ(six.part.direction, six.part.pathDirection(0.5f));
}

INSTANTIATE_TEST_SUITE_P(Targets, ShowParts, ::testing::Bool(), targetName);

// Part six's lookups: its ripple needs GL, so they are tested here.
class PartSixLookups : public ShowParts {};

TEST_P(PartSixLookups, AResourceOfAnotherKindMakesInitFalseAndAMissingOneIsFatal) {
    for (const char* name : showtest::kPartSixLookups) {
        auto resources = showtest::partSixResources();
        resources[name] = showtest::wrongKind(name);
        LoadedPart<qPart6> six(partXml("part6", 0, 5, resources));
        EXPECT_FALSE(six.loaded) << name;
        resources.erase(name);
        const std::string xml = partXml("part6", 0, 5, resources);
        EXPECT_EXIT(LoadedPart<qPart6>{xml}, ::testing::ExitedWithCode(255),
                    std::string("RESOURCE ERROR:\n") + name + " NOT FOUND in demo.part6")
            << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Framebuffer, PartSixLookups, ::testing::Values(true), targetName);

}  // namespace
