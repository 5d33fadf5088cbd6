// Cube sets and cube arms drawn through a stand-in for the demo's cube that
// records every draw: ranges, culling against the view, spin and colours,
// and where the arms put their 115 cubes.
#include <gtest/gtest.h>
#include <epoxy/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/globals.h"
#include "show/ShowGL.h"
#include "show/qArms.h"
#include "show/qCubes.h"
#include "support/TestSupport.h"

using showtest::expectNear;
using showtest::RecordingCube;
using showtest::transformPoint;

namespace {

// A set that records which instances its hook saw.
class HookedTorus : public qCubeTorusTunnel {
public:
    using qCubeTorusTunnel::qCubeTorusTunnel;
    void animate(CubeInstance*, float, unsigned index) override { seen.push_back(index); }
    std::vector<unsigned> seen;
};

class CubeDraws : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gl = new testsupport::GLContext(64, 48); }
    static void TearDownTestSuite() {
        delete gl;
        gl = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(gl->ok());
        saved = demo.cubeObject;
        demo.cubeObject = &cube;
        cube.transformEnabled = true;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override { demo.cubeObject = saved; }

    // A view from far up the z axis that sees the whole torus of part three.
    static void viewFromAfar() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60, 4.0 / 3.0, 0.1, 4096);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0, 0, 80, 0, 0, 0, 0, 1, 0);
    }

    RecordingCube cube;
    qGeomObject* saved = nullptr;
    static testsupport::GLContext* gl;
};
testsupport::GLContext* CubeDraws::gl = nullptr;

TEST_F(CubeDraws, RangesOfTheTorusAreClampedAndTakenFromTheCount) {
    viewFromAfar();
    struct Case {
        float from, to;
        unsigned first, count;
    } cases[] = {
        {0, 1, 0, 900},     {0.5f, 1, 450, 450}, {-2, 0.25f, 0, 225},
        {0.9f, 7, 810, 90}, {0.6f, 0.6f, 0, 0},  {0.8f, 0.2f, 0, 0},
        // A bound that is not a number draws nothing.
        {std::nanf(""), 1, 0, 0}, {0, std::nanf(""), 0, 0},
    };
    for (const Case& c : cases) {
        HookedTorus torus(10, 5, 60, 15);
        cube.matrices.clear();
        cube.transformEnabled = true;
        torus.draw(0, c.from, c.to);
        ASSERT_EQ(torus.seen.size(), c.count) << c.from << ".." << c.to;
        for (unsigned i = 0; i < c.count; ++i) ASSERT_EQ(torus.seen[i], c.first + i);
        // All in view: every one in range is drawn.
        EXPECT_EQ(cube.matrices.size(), c.count) << c.from << ".." << c.to;
        // Even an empty range switches the cube's own transform off and leaves the matrix.
        EXPECT_FALSE(cube.transformEnabled);
        EXPECT_EQ(showtest::modelview(), [] {
            Matrix4 m;
            glPushMatrix();
            glLoadIdentity();
            gluLookAt(0, 0, 80, 0, 0, 0, 0, 1, 0);
            glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
            glPopMatrix();
            return m;
        }());
    }
}

TEST_F(CubeDraws, AnEmptySetDrawsNothingAndLeavesTheCubeAlone) {
    HookedTorus empty(10, 5, 0, 15);
    viewFromAfar();
    empty.draw(0, 0, 1);
    EXPECT_TRUE(cube.transformEnabled);
    EXPECT_TRUE(empty.seen.empty());
    EXPECT_TRUE(cube.matrices.empty());
}

TEST_F(CubeDraws, InstancesOutsideTheViewAreTestedButNotDrawn) {
    // From inside the tube looking along the ring: only the cubes ahead are seen.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(30, 4.0 / 3.0, 0.1, 4096);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(10, 0, 0, 10, 0, -1, 0, 1, 0);
    HookedTorus torus(10, 5, 60, 15);
    torus.draw(0, 0, 1);
    EXPECT_EQ(torus.seen.size(), 900u);
    EXPECT_GT(cube.matrices.size(), 0u);
    EXPECT_LT(cube.matrices.size(), 300u);
    // Every drawn cube's centre lies ahead of the eye (z < 0 in eye space).
    for (size_t d = 0; d < cube.matrices.size(); ++d) ASSERT_LT(cube.origin(d)[2], 0.476314f) << d;

    // Moved away by the set's offset, nothing is seen.
    cube.matrices.clear();
    torus.offset = {0, 0, 500};
    torus.draw(0, 0, 1);
    EXPECT_TRUE(cube.matrices.empty());
}

TEST_F(CubeDraws, EachCubeIsPlacedTurnedAndColoured) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 4.0 / 3.0, 0.1, 4096);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    qCubeTorusTunnel torus(10, 5, 4, 1);  // four cubes on the x-z circle of radius 15
    torus.offset = {0, 0, -100};
    torus.instances[1].positionOffset = {0, 2, 0};
    torus.instances[1].colorOffset = {0.1f, -0.5f, 0.25f};
    torus.instances[2].rotation = {0, 0, 90};
    torus.draw(900, 0, 1);  // spin 90 degrees on each axis
    ASSERT_EQ(cube.matrices.size(), 4u);
    expectNear(cube.origin(0), {15, 0, -100}, 1e-4f, "cube 0");
    expectNear(cube.origin(1), {0, 2, -85}, 1e-4f, "cube 1 with its offset");
    const float s1 = std::sin(1 / 1.5f + 0.0f), c1 = 1;  // i = 1: theta = pi / 2, cos theta ~ 0
    EXPECT_NEAR(cube.colors[1][0], s1 + 0.1f, 1e-4);
    EXPECT_NEAR(cube.colors[1][1], c1 - 0.5f, 1e-4);
    EXPECT_NEAR(cube.colors[1][2], 0.25f, 1e-4);
    // Spin 90 about x, y, z in turn: x axis -> (0, 0, -1) ... checked on cube 0.
    Matrix4 want;
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(15, 0, -100);
    glRotatef(90, 1, 0, 0);
    glRotatef(90, 0, 1, 0);
    glRotatef(90, 0, 0, 1);
    glGetFloatv(GL_MODELVIEW_MATRIX, want.data());
    glPopMatrix();
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(cube.matrices[0][k], want[k], 1e-5) << k;
    // Cube 2 adds its own 90 about z to the spin.
    const Vec3 axis = transformPoint(cube.matrices[2], {1, 0, 0});
    const Vec3 spunOnly = [&] {
        glPushMatrix();
        glLoadIdentity();
        glTranslatef(cube.origin(2)[0], cube.origin(2)[1], cube.origin(2)[2]);
        glRotatef(90, 1, 0, 0);
        glRotatef(90, 0, 1, 0);
        glRotatef(180, 0, 0, 1);
        Matrix4 m;
        glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
        glPopMatrix();
        return transformPoint(m, {1, 0, 0});
    }();
    expectNear(axis, spunOnly, 1e-4f, "cube 2 x axis");
}

// The arms at t = 0: sin t = 0, cos t = 1.
TEST_F(CubeDraws, ArmsAtTimeZero) {
    qArms arms;
    cube.transformEnabled = false;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const Matrix4 before = showtest::modelview();
    arms.draw(0);
    EXPECT_EQ(showtest::modelview(), before);
    ASSERT_EQ(cube.matrices.size(), 115u);

    expectNear(cube.origin(0), {0, 0, 0}, 1e-6f, "centre");
    EXPECT_NEAR(cube.scaleOf(0), 1, 1e-6);
    // Distance of cube k from the centre along a straight arm.
    std::vector<float> reach;
    float r = 0, step = 2.25f;
    for (int k = 0; k < 19; ++k) {
        step *= 0.9f;
        r += step;
        reach.push_back(r);
    }
    EXPECT_NEAR(reach.back(), 17.51f, 0.01f);
    // Arms 1, 3, 4, 5 and 6 only turn about their own X axis (or not at all)
    // and so run straight; arm 2 bends about Y at every step.
    struct Arm {
        int index;
        Vec3 direction;  // of a straight arm
    } straight[] = {{1, {1, 0, 0}}, {3, {-1, 0, 0}}, {4, {0, 0, 1}}, {5, {0, 1, 0}}, {6, {0, -1, 0}}};
    for (const Arm& arm : straight)
        for (int k = 0; k < 19; ++k) {
            const size_t d = 1 + static_cast<size_t>((arm.index - 1) * 19 + k);
            const Vec3 want{arm.direction[0] * reach[k], arm.direction[1] * reach[k], arm.direction[2] * reach[k]};
            expectNear(cube.origin(d), want, 1e-3f, "arm " + std::to_string(arm.index) + " cube " + std::to_string(k));
            EXPECT_NEAR(cube.scaleOf(d), std::pow(0.9f, static_cast<float>(k + 1)), 1e-4);
        }
    // Arm 2 starts along -z and curls in the x-z plane, by 25 degrees a step.
    expectNear(cube.origin(20), {0, 0, -reach[0]}, 1e-4f, "arm 2 cube 0");
    const Vec3 second = cube.origin(21);
    const float turn = 25 * 3.14159265f / 180;
    expectNear(second, {-2.25f * 0.81f * std::sin(turn), 0, -reach[0] - 2.25f * 0.81f * std::cos(turn)}, 1e-3f,
               "arm 2 cube 1");
    for (int k = 0; k < 19; ++k) {
        ASSERT_NEAR(cube.origin(20 + static_cast<size_t>(k))[1], 0, 1e-4) << k;
        if (k > 0) {
            // Each step is 0.9 times the one before.
            const Vec3 a = cube.origin(19 + static_cast<size_t>(k)), b = cube.origin(20 + static_cast<size_t>(k));
            const Vec3 p = k > 1 ? cube.origin(18 + static_cast<size_t>(k)) : Vec3{0, 0, 0};
            const float now = std::hypot(b[0] - a[0], b[2] - a[2]), last = std::hypot(a[0] - p[0], a[2] - p[2]);
            EXPECT_NEAR(now / last, 0.9f, 1e-3) << k;
        }
    }
}

TEST_F(CubeDraws, ArmsSwingWithTime) {
    qArms arms;
    cube.transformEnabled = false;
    arms.draw(3.14159265f / 2);  // s = 25, c = 0: arm 1 now bends
    const Vec3 swung = cube.origin(19);
    EXPECT_GT(std::hypot(swung[1], swung[2]), 1);
    EXPECT_LT(std::hypot(swung[0], std::hypot(swung[1], swung[2])), 17.51f);
}

}  // namespace
