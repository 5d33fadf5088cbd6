#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <cmath>

#include "core/globals.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

using namespace testsupport;

// A 120 x 90 window showing the 4:3 view: x from -4/3 to 4/3, y from -1 to 1.
class BitmapGL : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        openArchive({{"data/bands.png", encodePng(twoBandImage(4, 4, {255, 0, 0}, {0, 0, 255}))}});
    }
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        textureCache.clear();  // names cached under an earlier test's context
        camera.aspect = 4.0 / 3.0;
        clear(0, 0, 0);
        glMatrixMode(GL_MODELVIEW);
    }
    void clear(float r, float g, float b) {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Pixel under a point of the 2D view.
    std::vector<int> at(float x, float y) {
        const float a = 4.0f / 3.0f;
        return gl.pixel(static_cast<int>((x + a) / (2 * a) * 120), static_cast<int>((y + 1) / 2 * 90));
    }
    static bool lit(const std::vector<int>& p) { return p[0] > 128; }

    GLContext gl{120, 90};
};

void expectNear(const std::vector<int>& got, const std::vector<int>& want, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 2) << what << " channel " << i;
}

TEST_F(BitmapGL, BlendModesOverABackground) {
    struct Case {
        int mode;
        std::vector<int> expected;
        const char* what;
    };
    // Destination (100, 150, 200), source (51, 153, 255) with alpha 0.25.
    const Case cases[] = {
        {0, {51, 153, 255}, "opaque"},
        {1, {20, 90, 200}, "multiply"},
        {2, {151, 255, 255}, "additive"},
        {3, {88, 151, 214}, "alpha"},
        {4, {63, 152, 241}, "inverse alpha"},
        {9, {151, 255, 255}, "other: the current function, here additive"},
    };
    for (const Case& c : cases) {
        clear(100 / 255.f, 150 / 255.f, 200 / 255.f);
        glBlendFunc(GL_ONE, GL_ONE);
        glDisable(GL_BLEND);
        qBitmap b;
        b.blendMode = c.mode;
        b.color[0] = 0.2f;
        b.color[1] = 0.6f;
        b.color[2] = 1.0f;
        b.color[3] = 0.25f;
        EXPECT_EQ(b.update(12.5f), 0.0f);
        expectNear(at(0, 0), c.expected, c.what);
        expectNear(at(-0.95f, 0.95f), c.expected, c.what);
        // The default picture is 2 units wide: the view's sides stay as they were.
        expectNear(at(1.25f, 0), {100, 150, 200}, c.what);
        // Blending state comes back as it was.
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << c.what;
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC_RGB, &src);
        glGetIntegerv(GL_BLEND_DST_RGB, &dst);
        EXPECT_EQ(src, GL_ONE) << c.what;
        EXPECT_EQ(dst, GL_ONE) << c.what;
    }
}

TEST_F(BitmapGL, MultiplyWithBlackBlacksOutAndWithWhiteKeeps) {
    clear(0.5f, 0.5f, 0.5f);
    qBitmap black;
    black.blendMode = 1;
    for (float& c : black.color) c = 0;
    black.update(0);
    expectNear(at(0, 0), {0, 0, 0}, "black");
    clear(0.5f, 0.5f, 0.5f);
    qBitmap white;
    white.blendMode = 1;
    white.update(0);
    expectNear(at(0, 0), {128, 128, 128}, "white");
}

TEST_F(BitmapGL, DrawRestoresStateAndLeavesProjectionCurrent) {
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    GLint depthBefore = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depthBefore);
    qBitmap b;
    b.update(0);
    GLint depth = -1, mode = 0, modelDepth = 0, projDepth = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelDepth);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projDepth);
    EXPECT_EQ(depth, depthBefore);
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_EQ(modelDepth, 1);
    EXPECT_EQ(projDepth, 1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
}

TEST_F(BitmapGL, TexturedPictureShowsTheImageUprightAndModulated) {
    qBitmap b, other;
    ASSERT_TRUE(b.loadImage("data\\bands.png"));
    ASSERT_TRUE(other.loadImage("data\\bands.png"));
    EXPECT_EQ(other.texture.id, b.texture.id);
    b.update(0);
    expectNear(at(0, 0.5f), {255, 0, 0}, "top");
    expectNear(at(0.9f, -0.5f), {0, 0, 255}, "bottom");
    expectNear(at(1.25f, 0.5f), {0, 0, 0}, "outside");
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    clear(0, 0, 0);
    b.color[0] = 0.5f;
    b.update(0);
    expectNear(at(0, 0.5f), {128, 0, 0}, "modulated");
}

TEST_F(BitmapGL, TurnsAboutThePivot) {
    qBitmap b;
    b.halfSize[0] = b.halfSize[1] = 0.1f;
    b.position[0] = 0.5f;
    b.angle = 90;
    b.update(0);
    EXPECT_TRUE(lit(at(0, 0.5f)));
    EXPECT_FALSE(lit(at(0.5f, 0)));
    EXPECT_FLOAT_EQ(b.pivotOffset[0], 0.5f);

    clear(0, 0, 0);
    b.pivot[0] = 0.5f;
    b.position[1] = 0.5f;
    b.update(0);
    // Offset (0, 0.5) from the pivot, turned a quarter: the centre lands at (0, 0).
    EXPECT_TRUE(lit(at(0, 0)));
    EXPECT_FALSE(lit(at(0.5f, 0.5f)));
    EXPECT_FLOAT_EQ(b.pivotOffset[1], 0.5f);
}

TEST_F(BitmapGL, ScaleStretchesTheTurnedQuadAlongTheScreen) {
    qBitmap b;
    b.halfSize[0] = 0.2f;
    b.halfSize[1] = 0.4f;
    b.scale[0] = 2;
    b.angle = 90;
    b.update(0);
    auto px = gl.readPixels();
    int across = 0, down = 0;
    for (int x = 0; x < 120; ++x) across += px[(45 * 120 + x) * 4] > 128;
    for (int y = 0; y < 90; ++y) down += px[(y * 120 + 60) * 4] > 128;
    // Turned: 0.8 wide and 0.4 high, then twice as wide: 1.6 x 0.4 view units = 72 x 18 pixels.
    EXPECT_NEAR(across, 72, 1);
    EXPECT_NEAR(down, 18, 1);
}

}  // namespace
