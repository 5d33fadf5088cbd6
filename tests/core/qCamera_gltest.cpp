/*
 * Runs qCamera's drawing calls against a real 120x90 GL context and reads back the fixed-function
 * state. It checks the matrices that apply loads, the one-shot space-key reset, the state that
 * begin2D pushes and end2D pops, and the pixels of the thirds grid. GlState and matrix() take
 * snapshots of stack depths, matrix mode and matrices, so a test can compare them before and after
 * a call.
 */
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <cmath>

#include "core/globals.h"
#include "support/TestSupport.h"

namespace {

using testsupport::GLContext;

// The three stack depths show whether pushes and pops balance, and matrixMode shows which matrix a
// call leaves current.
struct GlState {
    GLint attribDepth, projectionDepth, modelviewDepth, matrixMode;
};

GlState glState() {
    GlState s{};
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &s.attribDepth);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    return s;
}

// GL returns the matrix column-major, so indices 0 and 5 are the x and y scales and 12 to 14 the
// translation.
std::vector<float> matrix(GLenum which) {
    std::vector<float> m(16);
    glGetFloatv(which, m.data());
    return m;
}

class CameraGL : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        cam.pictureRatio[0] = 4;
        cam.pictureRatio[1] = 3;
        // A 4:3 picture in a 120x90 window fills it exactly, so the aspect is 4/3 and the viewport
        // has no bars.
        cam.resize(120, 90);
    }
    GLContext gl{120, 90};
    qCamera cam{nullptr};
};

TEST_F(CameraGL, ApplyLoadsPerspectiveAndLookAt) {
    cam.position[2] = 5;
    glMatrixMode(GL_MODELVIEW);
    // apply must load the modelview rather than multiply onto it; a leftover translation would
    // show up in m[12] and m[14].
    glTranslatef(3, 3, 3);  // discarded
    cam.apply();
    EXPECT_EQ(glState().matrixMode, GL_MODELVIEW);
    // The expected projection follows the usual perspective formula with a 60-degree fovy, near
    // 0.1 and far 4096: f = 1/tan(30°), p[0] = f / aspect, p[10] = (far + near) / (near - far).
    const double f = 1 / std::tan(30 * M_PI / 180);
    auto p = matrix(GL_PROJECTION_MATRIX);
    EXPECT_NEAR(p[0], f / (4.0 / 3.0), 1e-5);
    EXPECT_NEAR(p[5], f, 1e-5);
    EXPECT_NEAR(p[10], (4096 + 0.1) / (0.1 - 4096), 1e-5);
    EXPECT_NEAR(p[11], -1, 1e-6);
    EXPECT_NEAR(p[14], 2 * 4096 * 0.1 / (0.1 - 4096), 1e-5);
    auto m = matrix(GL_MODELVIEW_MATRIX);
    EXPECT_NEAR(m[0], 1, 1e-6);
    EXPECT_NEAR(m[12], 0, 1e-6);
    // A camera at z = 5 looking at the origin moves the world by -5 along z.
    EXPECT_NEAR(m[14], -5, 1e-5);
}

TEST_F(CameraGL, SpaceFlagPutsTheCameraAtTheOriginOnce) {
    cam.position[0] = 7;
    cam.position[2] = 5;
    // A set space flag is consumed by apply: it is cleared and the position is zeroed, and the
    // second apply shows that this happens only once.
    mainWindow.keys[VK_SPACE] = 1;
    cam.apply();
    EXPECT_EQ(mainWindow.keys[VK_SPACE], 0);
    EXPECT_FLOAT_EQ(cam.position[0], 0);
    EXPECT_FLOAT_EQ(cam.position[2], 0);
    cam.position[2] = 5;
    cam.apply();
    EXPECT_FLOAT_EQ(cam.position[2], 5);
}

TEST_F(CameraGL, Begin2DPushesStateAndEnd2DLeavesProjectionCurrent) {
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glColor4f(0.25f, 0.5f, 0.75f, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    const GlState before = glState();
    const auto modelBefore = matrix(GL_MODELVIEW_MATRIX);
    const auto projBefore = matrix(GL_PROJECTION_MATRIX);

    // begin2D pushes one entry on the attribute stack and on each matrix stack, turns off
    // lighting, depth test and texture generation, and leaves modelview current under an
    // orthographic projection whose x scale is 1/aspect.
    cam.begin2D();
    const GlState inside = glState();
    EXPECT_EQ(inside.attribDepth, before.attribDepth + 1);
    EXPECT_EQ(inside.projectionDepth, before.projectionDepth + 1);
    EXPECT_EQ(inside.modelviewDepth, before.modelviewDepth + 1);
    EXPECT_EQ(inside.matrixMode, GL_MODELVIEW);
    for (GLenum cap : {GL_LIGHTING, GL_DEPTH_TEST, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T})
        EXPECT_FALSE(glIsEnabled(cap)) << cap;
    auto p = matrix(GL_PROJECTION_MATRIX);
    EXPECT_NEAR(p[0], 1 / (4.0 / 3.0), 1e-6);
    EXPECT_NEAR(p[5], 1, 1e-6);
    EXPECT_NEAR(p[10], -1, 1e-6);
    EXPECT_NEAR(p[12], 0, 1e-6);
    auto m = matrix(GL_MODELVIEW_MATRIX);
    EXPECT_NEAR(m[12], 0, 1e-6);
    glColor4f(1, 0, 0, 1);

    cam.end2D();
    const GlState after = glState();
    EXPECT_EQ(after.attribDepth, before.attribDepth);
    EXPECT_EQ(after.projectionDepth, before.projectionDepth);
    EXPECT_EQ(after.modelviewDepth, before.modelviewDepth);
    // end2D leaves GL_PROJECTION current rather than the mode that was active before begin2D, so
    // callers must set the matrix mode themselves afterwards.
    EXPECT_EQ(after.matrixMode, GL_PROJECTION);
    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), modelBefore);
    EXPECT_EQ(matrix(GL_PROJECTION_MATRIX), projBefore);
    for (GLenum cap : {GL_LIGHTING, GL_DEPTH_TEST, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T})
        EXPECT_TRUE(glIsEnabled(cap)) << cap;
}

TEST_F(CameraGL, End2DRestoresTheCurrentColour) {
    // With lighting off: Mesa loses the restored colour when the pop turns lighting back on.
    glDisable(GL_LIGHTING);
    glColor4f(0.25f, 0.5f, 0.75f, 1);
    cam.begin2D();
    glColor4f(1, 0, 0, 1);
    cam.end2D();
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
}

// Thresholds rather than exact values accept line pixels that are not at full intensity.
bool isYellow(const std::vector<int>& p) { return p[0] > 200 && p[1] > 200 && p[2] < 50; }

TEST_F(CameraGL, ThirdsGridDrawsFourYellowLines) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    cam.drawThirdsGrid();
    // Vertical lines at x = 1/3 and 2/3 of the width, horizontal ones at 1/3 and 2/3 of the height.
    auto near = [&](int x, int y, bool vertical) {
        // A line may fall one pixel to either side of the exact third, so three pixels across it
        // are probed.
        for (int d = -1; d <= 1; ++d)
            if (isYellow(vertical ? gl.pixel(x + d, y) : gl.pixel(x, y + d))) return true;
        return false;
    };
    // 40 and 80 are the thirds of the width of 120, and 30 and 60 the thirds of the height of 90.
    EXPECT_TRUE(near(40, 10, true));
    EXPECT_TRUE(near(80, 80, true));
    EXPECT_TRUE(near(10, 30, false));
    EXPECT_TRUE(near(110, 60, false));
    // These points lie between the lines and must stay at the black clear colour.
    EXPECT_EQ(gl.pixel(20, 15), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(gl.pixel(60, 45), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(glState().matrixMode, GL_PROJECTION);
}

TEST_F(CameraGL, ThirdsGridOffDrawsNothingAndTouchesNoState) {
    // With goldPruning off the grid is skipped entirely, including any change to the matrix mode.
    cam.goldPruning = false;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    cam.drawThirdsGrid();
    EXPECT_EQ(glState().matrixMode, GL_MODELVIEW);
    auto px = gl.readPixels();
    // The red, green and blue of every pixel must add up to zero; i / 4 names the pixel that
    // fails.
    for (size_t i = 0; i < px.size(); i += 4) ASSERT_EQ(px[i] + px[i + 1] + px[i + 2], 0) << i / 4;
}

}  // namespace
