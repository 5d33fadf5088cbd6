// What the show's parts share, drawn on Mesa: the camera rules, the Z-up
// turn, the full-picture quads over a known frame, effects added onto the
// frame and the shared cube.
#include <gtest/gtest.h>
#include <epoxy/gl.h>
#include <GL/glu.h>

#include <memory>
#include <string>

#include "assets/qBitmap.h"
#include "core/globals.h"
#include "effects/qPostProcess.h"
#include "show/ShowGL.h"
#include "show/qShowFrame.h"
#include "support/GLDraw.h"
#include "support/TestSupport.h"
#include "timeline/qParameter.h"

using showtest::expectNear;
using showtest::modelview;
using showtest::transformPoint;

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 72;

class ShowFrameGL : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gl = new testsupport::GLContext(kWidth, kHeight); }
    static void TearDownTestSuite() {
        delete gl;
        gl = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(gl->ok());
        showtest::resetCamera();
        glViewport(0, 0, kWidth, kHeight);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
    }
    void TearDown() override { showtest::resetCamera(); }

    // The whole picture in one colour.
    static void fill(float r, float g, float b) {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 1);
    }

    static testsupport::GLContext* gl;
};
testsupport::GLContext* ShowFrameGL::gl = nullptr;

// Keys v at 0 and 3 v at 1, linear.
void setCurve(qParameter3D& c, const Vec3& v) {
    qParameter* axes[3] = {&c.x, &c.y, &c.z};
    for (int k = 0; k < 3; ++k) {
        axes[k]->interpolation = qParameter::Linear;
        axes[k]->setKey(0, v[k]);
        axes[k]->setKey(1, v[k] * 3);
    }
}

TEST_F(ShowFrameGL, CameraRulesWithAndWithoutTheFreeFlyCamera) {
    qParameter3D position, direction;
    setCurve(position, {1, 2, 3});
    setCurve(direction, {0, 0, 2});
    enum Rule { Curves, Fixed, FixedUnlessFreeFly };
    struct Case {
        const char* what;
        Rule rule;
        bool freeFly;
        bool placed;
    } cases[] = {
        {"curves", Curves, false, true},
        {"curves, free-fly on (parts 1, 4, 4_5)", Curves, true, false},
        {"fixed (parts 2, 3)", Fixed, false, true},
        {"fixed, free-fly on", Fixed, true, true},
        {"fixed unless free-fly (part 5)", FixedUnlessFreeFly, false, true},
        {"fixed unless free-fly, free-fly on", FixedUnlessFreeFly, true, false},
    };
    for (const Case& c : cases) {
        showtest::resetCamera();
        const float before[3] = {7, 8, 9};
        for (int k = 0; k < 3; ++k) camera.position[k] = camera.target[k] = before[k];
        freeCamera.active = c.freeFly;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        bool placed = false;
        if (c.rule == Curves)
            placed = placeCameraByCurves(position, direction, 0.5f);
        else
            placed = placeCameraAt({2, 4, 6}, {2, 4, 7}, c.rule == FixedUnlessFreeFly);
        EXPECT_EQ(placed, c.placed) << c.what;
        const Vec3 wantEye = !c.placed ? Vec3{7, 8, 9} : c.rule == Curves ? Vec3{2, 4, 6} : Vec3{2, 4, 6};
        const Vec3 wantTarget = !c.placed ? Vec3{7, 8, 9} : c.rule == Curves ? Vec3{2, 4, 10} : Vec3{2, 4, 7};
        expectNear({camera.position[0], camera.position[1], camera.position[2]}, wantEye, 1e-5f, c.what);
        expectNear({camera.target[0], camera.target[1], camera.target[2]}, wantTarget, 1e-5f, c.what);
        // Placed: the view looks from the eye along +z, so the eye maps to the origin.
        const Vec3 seen = transformPoint(modelview(), wantEye);
        if (c.placed)
            expectNear(seen, {0, 0, 0}, 1e-4f, c.what);
        else
            expectNear(seen, wantEye, 1e-6f, std::string(c.what) + " (view untouched)");
        // Up stays as it was.
        EXPECT_EQ(camera.up[1], 1.0f) << c.what;
    }
}

TEST_F(ShowFrameGL, ZUpTurnDrawsScenePointsWhereTheCameraFrameHasThemTurned) {
    placeCamera({3, -2, 5}, {0.2f, 0.1f, 1});
    const Matrix4 view = modelview();
    turnZUp();
    const Matrix4 turned = modelview();
    for (const Vec3& p : {Vec3{1, 2, 3}, Vec3{0, 0, 10}, Vec3{-7, 4, 0.5f}})
        expectNear(transformPoint(turned, p), transformPoint(view, sceneToCamera(p)), 1e-4f, "point");
}

// The closing quads over a frame of one colour, in the two orders the parts use.
TEST_F(ShowFrameGL, QuadsAddAndMultiplyTheWholeFrame) {
    qBitmap white, black;
    setUpWhiteQuad(white);
    setUpBlackQuad(black);
    EXPECT_EQ(white.blendMode, 2);
    EXPECT_EQ(black.blendMode, 1);
    EXPECT_FLOAT_EQ(white.halfSize[0], 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(black.halfSize[1], 1.0f);
    EXPECT_EQ(white.texture.id, 0u);
    struct Case {
        const char* what;
        float w, k;
        bool blackLast;  // part one: white, then black; part four: black, then white
        int r, g, b;
    } cases[] = {
        {"unchanged", 0, 1, true, 102, 51, 153},
        {"unchanged, black first", 0, 1, false, 102, 51, 153},
        {"flash", 0.4f, 1, true, 204, 153, 255},
        {"dimmed", 0, 0.5f, true, 51, 26, 77},
        {"black last wins over white", 0.7f, 0, true, 0, 0, 0},
        {"white after black shows", 0.7f, 0, false, 179, 179, 179},
        {"flash then half", 0.2f, 0.5f, true, 77, 51, 102},
    };
    for (const Case& c : cases) {
        fill(0.4f, 0.2f, 0.6f);
        if (c.blackLast) {
            drawQuad(white, c.w, 0);
            drawQuad(black, c.k, 0);
        } else {
            drawQuad(black, c.k, 0);
            drawQuad(white, c.w, 0);
        }
        // Everywhere, corners included.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{kWidth / 2, kHeight / 2}, std::pair{kWidth - 1, kHeight - 1}})
            EXPECT_TRUE(testsupport::near(gl->pixel(x, y), c.r, c.g, c.b, 3))
                << c.what << " at " << x << "," << y << ": " << gl->pixel(x, y)[0] << " " << gl->pixel(x, y)[1]
                << " " << gl->pixel(x, y)[2];
        EXPECT_FLOAT_EQ(white.color[3], c.w) << c.what;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// An effect whose picture is a dark red over the whole view.
class RedEffect : public qPostProcess {
public:
    RedEffect() : qPostProcess("red") {}
    bool parse(qXmlNode*) override { return true; }
    void draw() override {
        camera.begin2D();
        glColor3f(0.25f, 0, 0);
        glRectf(-2, -1, 2, 1);
        camera.end2D();
    }
};

TEST_F(ShowFrameGL, AnEffectAddedOntoTheFrameKeepsWhatItHolds) {
    RedEffect effect;
    fill(0, 0.5f, 0);
    effect.draw();
    EXPECT_TRUE(testsupport::near(gl->pixel(10, 10), 64, 0, 0, 2));
    fill(0, 0.5f, 0);
    drawAdded(effect);
    EXPECT_TRUE(testsupport::near(gl->pixel(10, 10), 64, 128, 0, 2));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    {
        AdditiveBlend blend;
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        EXPECT_EQ(src, GL_ONE);
        EXPECT_EQ(dst, GL_ONE);
    }
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(ShowFrameGL, SharedCubeDrawsAtItsOwnPlaceAndTurn) {
    showtest::RecordingCube cube;
    qGeomObject* before = demo.cubeObject;
    demo.cubeObject = &cube;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    drawSharedCube({1, 2, 3}, {90, 0, 0}, 0);
    demo.cubeObject = before;
    ASSERT_EQ(cube.matrices.size(), 1u);
    EXPECT_TRUE(cube.transformEnabled);
    EXPECT_EQ(cube.pos, (Vec3{1, 2, 3}));
    // 90 degrees about Z: its x axis points along +y.
    expectNear(cube.origin(0), {1, 2, 3}, 1e-6f, "origin");
    expectNear(transformPoint(cube.matrices[0], {1, 0, 0}), {1, 3, 3}, 1e-5f, "x axis");
    EXPECT_EQ(modelview(), (Matrix4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

}  // namespace
