/*
 * Draws qSkyBox in a real GL context from an archive of six faces whose texels are coloured by
 * their own scene direction. Because of that, each pixel's expected colour can be computed by
 * unprojecting the pixel into a view ray. drawLikeAPart sets up the camera and the Z-up turn that
 * a show part applies, then calls update. The tests cover face placement for many views and two
 * eyes, clipping at the far plane, depth and GL state after drawing, loading through the timeline
 * resource, failure on an empty face, and a disabled resource.
 */
#include <gtest/gtest.h>
#include <epoxy/gl.h>
#include <GL/glu.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "assets/qSkyBox.h"
#include "core/globals.h"
#include "support/GLDraw.h"
#include "support/SkyBoxFaces.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"
#include "timeline/TimelineTestUtil.h"

namespace {

using namespace testsupport;
using Vec = Direction;

// 160 / 120 equals the 4:3 aspect set on the camera in SetUp, so pixels are square in the
// projection.
const int kWidth = 160, kHeight = 120;

// Scales a direction to unit length so that only its direction sets the colour: (0, 2, 0) and (0,
// 1, 0) both give 128, 255, 128.
Vec normalised(Vec v) {
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / l, v[1] / l, v[2] / l};
}

// The colour a direction is painted in: each component from -1..1 to 0..255.
std::array<int, 3> directionColour(const Vec& d) {
    // For example, (1, 1, 0) normalises to about (0.707, 0.707, 0), and 1.707 * 127.5 = 217.6
    // rounds to 218, giving 218, 218, 128.
    const Vec n = normalised(d);
    return {static_cast<int>(std::lround((n[0] + 1) * 127.5)), static_cast<int>(std::lround((n[1] + 1) * 127.5)),
            static_cast<int>(std::lround((n[2] + 1) * 127.5))};
}

// A face whose every texel shows the colour of its direction from the centre
// (the top image row is t = 1).
Image directionFace(const SkyFace& face, int side) {
    Image img{side, side, 3, std::vector<unsigned char>(static_cast<size_t>(side) * side * 3)};
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            // s and t sample texel centres. With side 32, column 0 gives s = 0.015625 and row 0
            // gives t = 0.984375, so the first image row lies nearest t = 1.
            const double s = (column + 0.5) / side, t = 1 - (row + 0.5) / side;
            // skyFacePoint turns face coordinates into a scene direction, and the texel is painted
            // the colour the box must show when that direction is seen.
            const auto colour = directionColour(skyFacePoint(face, s, t));
            for (int k = 0; k < 3; ++k) img.at(column, row)[k] = static_cast<unsigned char>(colour[k]);
        }
    return img;
}

// Face names use backslashes like scene files, while the archive keys written in SetUpTestSuite
// use forward slashes; the loads below succeed with this mismatch.
std::string faceFile(const std::string& face) { return "data\\sky\\" + face + ".png"; }

class SkyBoxGL : public ::testing::Test {
protected:
    // Runs once per suite. It stores a zero-byte empty.png for the failure test, a 4x4 grey
    // picture, and a 32x32 direction face for each entry of skyFaces().
    static void SetUpTestSuite() {
        std::map<std::string, std::string> entries = {{"data/sky/empty.png", ""},
                                                      {"data/sky/grey.png", encodePng(solidImage(4, 4, {90, 90, 90}))}};
        for (const SkyFace& face : skyFaces())
            entries[std::string("data/sky/") + face.name + ".png"] = encodePng(directionFace(face, 32));
        openArchive(entries);
    }
    // The gl member gives every test a fresh context, so texture names cached by an earlier test
    // are dropped. The far plane of 4096 is what FacesBeyondTheFarPlaneDisappear measures against.
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        textureCache.clear();
        camera.aspect = 4.0 / 3.0;
        camera.fovy = 60;
        camera.zNear = 0.1;
        camera.zFar = 4096;
        glViewport(0, 0, kWidth, kHeight);
        glEnable(GL_DEPTH_TEST);
        clear();
    }
    void clear() {
        glClearColor(1, 0, 1, 1);  // no direction has this colour
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Builds a box directly from the six direction faces, with no resource around it. init must
    // succeed. size is the box's extent, and the far-plane test passes 10000.
    static std::unique_ptr<qSkyBox> directionBox(float size = 1000) {
        auto sky = std::make_unique<qSkyBox>();
        sky->upFile = faceFile("up");
        sky->leftFile = faceFile("left");
        sky->forwardFile = faceFile("forward");
        sky->rightFile = faceFile("right");
        sky->backFile = faceFile("back");
        sky->downFile = faceFile("down");
        sky->size = size;
        EXPECT_TRUE(sky->init());
        return sky;
    }
    // As a show part draws it: the camera placed at `eye` looking along the
    // scene direction `look`, the world turned Z up, then the sky box.
    static void drawLikeAPart(qSkyBox& sky, const Vec& eye, const Vec& look) {
        camera.position[0] = static_cast<float>(eye[0]);
        camera.position[1] = static_cast<float>(eye[1]);
        camera.position[2] = static_cast<float>(eye[2]);
        // A scene point (x, y, z) is drawn at (-x, z, y) of the camera's frame.
        const Vec view{-look[0], look[2], look[1]};
        for (int k = 0; k < 3; ++k) camera.target[k] = camera.position[k] + static_cast<float>(view[k]);
        // A view within about 8 degrees of the camera's Y axis (cosine 0.99) would be parallel to
        // a Y up vector and leave the orientation undefined, so Z is used as up instead.
        const bool vertical = std::fabs(view[1]) > 0.99 * std::sqrt(view[0] * view[0] + view[1] * view[1] + view[2] * view[2]);
        camera.up[0] = 0;
        camera.up[1] = vertical ? 0.0f : 1.0f;
        camera.up[2] = vertical ? 1.0f : 0.0f;
        camera.apply();
        // Rotating by -90 about X and then by 180 about Z sends scene (x, y, z) to (-x, z, y),
        // which is the same mapping used for view above. For example, scene forward (0, 1, 0)
        // lands on (0, 0, 1).
        glRotatef(-90, 1, 0, 0);
        glRotatef(180, 0, 0, 1);
        // The box draws with the camera and rotations just set; the argument passed is 0.
        sky.update(0);
    }
    // Pixels whose colour is not that of the scene direction they are seen in.
    int wrongPixels(std::string& first) const {
        // The expected colour comes from the ray between the unprojected near point (window depth
        // 0) and far point (depth 1) of each pixel centre. The camera's translation cancels in
        // that difference, so the eye's position never changes the expected colour.
        GLdouble model[16], projection[16];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        const std::vector<unsigned char> px = gl.readPixels();
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                Vec nearPoint, farPoint;
                gluUnProject(x + 0.5, y + 0.5, 0, model, projection, viewport, &nearPoint[0], &nearPoint[1], &nearPoint[2]);
                gluUnProject(x + 0.5, y + 0.5, 1, model, projection, viewport, &farPoint[0], &farPoint[1], &farPoint[2]);
                const auto want = directionColour({farPoint[0] - nearPoint[0], farPoint[1] - nearPoint[1], farPoint[2] - nearPoint[2]});
                // Pixels are four bytes each and are indexed with the same y that was passed to
                // gluUnProject.
                const unsigned char* got = &px[(static_cast<size_t>(y) * kWidth + x) * 4];
                bool ok = true;
                // A tolerance of 6 per channel absorbs filtering and rounding between the 32-texel
                // faces and the screen pixels.
                for (int k = 0; k < 3; ++k) ok = ok && std::abs(got[k] - want[k]) <= 6;
                if (ok) continue;
                // Only the first mismatch is described, so a failure stays readable while the
                // count still reports how many pixels were wrong.
                if (wrong++ == 0)
                    first = "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + std::to_string(got[0]) +
                            "," + std::to_string(got[1]) + "," + std::to_string(got[2]) + ", its direction's colour " +
                            std::to_string(want[0]) + "," + std::to_string(want[1]) + "," + std::to_string(want[2]);
            }
        return wrong;
    }

    GLContext gl{kWidth, kHeight};
};

}  // namespace

// Seen from inside, whichever way the camera looks, every pixel shows the
// colour of its own direction: each face sits where it belongs, the right way
// round, the seams continue, and the box follows the eye.
TEST_F(SkyBoxGL, SeenFromInsideOnAllSides) {
    auto sky = directionBox();
    // A nonzero first list id shows that init recorded the drawing. A disabled resource leaves it
    // at 0.
    ASSERT_NE(sky->list.first, 0u);
    EXPECT_EQ(sky->list.name, "skybox");
    struct View {
        const char* name;
        Vec look;  // scene frame, Z up
    };
    // Six axis views, two views along edges and two toward corners, so every face and several
    // seams come into sight.
    const View views[] = {
        {"forward (+y)", {0, 1, 0}},    {"back (-y)", {0, -1, 0}},     {"right (+x)", {1, 0, 0}},
        {"left (-x)", {-1, 0, 0}},      {"up (+z)", {0, 0, 1}},        {"down (-z)", {0, 0, -1}},
        {"edge right/forward", {1, 1, 0}}, {"edge up/back", {0, -1, 1}}, {"corner", {-1, -1, -1}},
        {"corner", {1, -1, 0.8}},
    };
    // The second eye sits well away from the origin inside the size-1000 box. If the box stayed
    // centred on the origin instead of the eye, the faces would no longer match the view rays.
    const Vec eyes[] = {{0, 0, 0}, {150, -100, 220}};
    for (const Vec& eye : eyes)
        for (const View& v : views) {
            SCOPED_TRACE(std::string(v.name) + " from " + std::to_string(eye[0]) + "," + std::to_string(eye[1]) + "," +
                         std::to_string(eye[2]));
            // Each view starts from magenta, so a pixel the box leaves undrawn counts as wrong.
            clear();
            drawLikeAPart(*sky, eye, v.look);
            std::string first;
            EXPECT_EQ(wrongPixels(first), 0) << first;
        }
}

TEST_F(SkyBoxGL, FacesBeyondTheFarPlaneDisappear) {
    auto sky = directionBox(10000);  // faces at least 5000 away, the far plane at 4096
    drawLikeAPart(*sky, {0, 0, 0}, {0, 1, 0});
    // The centre and two opposite corners must stay exactly magenta (tolerance 0), so the clipped
    // faces wrote nothing there.
    for (auto [x, y] : {std::pair{80, 60}, std::pair{0, 0}, std::pair{159, 119}})
        EXPECT_TRUE(near(gl.pixel(x, y), 255, 0, 255, 0)) << x << "," << y;
}

TEST_F(SkyBoxGL, CoversEarlierColourButNotItsDepthAndRestoresState) {
    auto sky = directionBox();
    // Something drawn first, half way into the depth range.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDepthFunc(GL_ALWAYS);
    glColor3f(0, 1, 0);
    drawFullQuad();
    glDepthFunc(GL_LESS);
    GLfloat depthBefore = 0;
    glReadPixels(80, 60, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depthBefore);

    // This is state a show might leave before the sky: lighting and blending on, culling off with
    // the mode set to front, and texturing off. The box must hand all of it back.
    glEnable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glDisable(GL_TEXTURE_2D);
    // The depth taken before drawing lets the test prove that every attribute push made by the box
    // is popped again.
    GLint attribDepth = 0, modelDepth = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attribDepth);
    drawLikeAPart(*sky, {0, 0, 0}, {0, 1, 0});
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelDepth);

    std::string first;
    EXPECT_EQ(wrongPixels(first), 0) << first;
    GLfloat depthAfter = 0;
    glReadPixels(80, 60, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depthAfter);
    // The box lies far beyond the quad's mid-range depth, yet it covered the quad. So the box was
    // not depth-tested against the quad, and the unchanged depth shows it wrote no depth either.
    EXPECT_FLOAT_EQ(depthAfter, depthBefore);

    GLint stack = -1, cull = 0, mode = 0, texture = -1;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &stack);
    glGetIntegerv(GL_CULL_FACE_MODE, &cull);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ(stack, attribDepth);
    // A modelview depth of 1 means nothing the box pushed is still on the stack.
    EXPECT_EQ(modelDepth, 1);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(cull, GL_FRONT);
    EXPECT_EQ(texture, 0);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f) << "the current colour stays white";
    EXPECT_EQ(colour[1], 1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SkyBoxGL, ResourceLoadsFacesOnceAndPublishesItsSize) {
    std::string faces;
    // All six face parameters name the same grey picture.
    for (const char* p : {"upFile", "leftFile", "forwardFile", "rightFile", "backFile", "downFile"})
        faces += std::string("<parameter name=\"") + p + "\" value=\"data\\sky\\grey.png\"/>";
    auto r = timelinetest::loadResource(
        "demo", "<resource type=\"skybox\" name=\"sky\">" + faces + "<parameter name=\"size\" value=\"800\"/></resource>");
    ASSERT_TRUE(r.loaded);
    qSkyBox* sky = nullptr;
    // getSkyBox reports the box through its pointer argument.
    r.resource->getSkyBox(sky);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->size, 800.0f);
    // The size parameter is registered under the resource's dotted name as a pointer into the box
    // itself. Resetting the resource later removes the entry.
    ASSERT_EQ(floatRegistry.count("demo.resource.sky.size"), 1u);
    EXPECT_EQ(floatRegistry["demo.resource.sky.size"], &sky->size);
    // One picture named six times is decoded and uploaded once.
    EXPECT_EQ(textureCache.size(), 1u);
    for (const qTexture* t : {&sky->upTexture, &sky->leftTexture, &sky->forwardTexture, &sky->rightTexture,
                              &sky->backTexture, &sky->downTexture}) {
        EXPECT_NE(t->id, 0u);
        EXPECT_EQ(t->id, sky->upTexture.id);
    }
    drawLikeAPart(*sky, {0, 0, 0}, {0, 1, 0});
    // Grey 90 seen straight ahead shows that the shared texture draws on the forward face.
    EXPECT_TRUE(near(gl.pixel(80, 60), 90, 90, 90, 2));
    r.resource.reset();
    EXPECT_EQ(floatRegistry.count("demo.resource.sky.size"), 0u);
}

TEST_F(SkyBoxGL, AFaceWithoutTextureFailsTheResourceAndWithdrawsItsSize) {
    std::string faces;
    // Only the forward face names the zero-byte entry; every other face names its direction
    // picture.
    for (const char* p : {"up", "left", "forward", "right", "back", "down"})
        faces += std::string("<parameter name=\"") + p + "File\" value=\"" +
                 (std::string(p) == "forward" ? faceFile("empty") : faceFile(p)) + "\"/>";
    auto r = timelinetest::loadResource(
        "demo", "<resource type=\"skybox\" name=\"sky\">" + faces + "<parameter name=\"size\" value=\"800\"/></resource>");
    EXPECT_FALSE(r.loaded);
    // This non-null value is never dereferenced. It only lets the next check prove that getSkyBox
    // overwrote the pointer with null.
    qSkyBox* sky = reinterpret_cast<qSkyBox*>(&r);
    r.resource->getSkyBox(sky);
    EXPECT_EQ(sky, nullptr);
    EXPECT_EQ(floatRegistry.count("demo.resource.sky.size"), 0u);
    // The faces before it loaded; the ones after it were not tried.
    EXPECT_EQ(textureCache.count(faceFile("up")), 1u);
    EXPECT_EQ(textureCache.count(faceFile("left")), 1u);
    for (const char* later : {"right", "back", "down"}) EXPECT_EQ(textureCache.count(faceFile(later)), 0u) << later;
}

TEST_F(SkyBoxGL, ADisabledResourceKeepsABoxThatDrawsNothing) {
    // enable="0" with no face parameters still loads and yields a box.
    auto r = timelinetest::loadResource("demo", "<resource type=\"skybox\" name=\"sky\" enable=\"0\"/>");
    ASSERT_TRUE(r.loaded);
    qSkyBox* sky = nullptr;
    r.resource->getSkyBox(sky);
    ASSERT_NE(sky, nullptr);
    // No list was recorded, so drawing leaves the magenta centre untouched and raises no GL error.
    EXPECT_EQ(sky->list.first, 0u);
    drawLikeAPart(*sky, {0, 0, 0}, {0, 1, 0});
    EXPECT_TRUE(near(gl.pixel(80, 60), 255, 0, 255, 0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
