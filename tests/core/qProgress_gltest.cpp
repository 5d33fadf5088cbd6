#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include "core/globals.h"
#include "support/GLFrameCheck.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

using namespace testsupport;

// 400 x 300 shows the 4:3 view; the bar's rows lie between y -0.9 and -0.85 (pixel rows 15 to 22).
class ProgressGL : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        openArchive({{"data/moon1.jpg", encodePng(solidImage(8, 8, {0, 255, 255}))},
                     {"data/filter1.jpg", encodePng(solidImage(8, 8, {255, 0, 255}))}});
    }
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        textureCache.clear();  // names cached under an earlier test's context
        camera.aspect = 4.0 / 3.0;
    }
    std::vector<int> at(float x, float y) {
        return gl.pixel(static_cast<int>((x + 4.0f / 3.0f) * 150), static_cast<int>((y + 1) * 150));
    }
    static std::vector<int> rgb(const std::vector<int>& p) { return {p[0], p[1], p[2]}; }

    GLContext gl{400, 300};
};

const std::vector<int> kBar = {255, 0, 255};      // white through the magenta filter
const std::vector<int> kTrack = {16, 0, 16};      // dark grey through the filter
const std::vector<int> kBackground = {0, 0, 255};  // cyan through the filter

TEST_F(ProgressGL, InitLoadsBothPicturesWithoutCountingTheirSteps) {
    qProgress p(nullptr);
    ASSERT_TRUE(p.init());
    EXPECT_TRUE(p.enable);
    EXPECT_EQ(p.count, 0u);
    EXPECT_NE(p.background.texture.id, 0u);
    EXPECT_NE(p.overlay.texture.id, 0u);
    EXPECT_EQ(p.background.blendMode, 0);
    EXPECT_EQ(p.overlay.blendMode, 1);
    EXPECT_FLOAT_EQ(p.background.halfSize[0], 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(p.overlay.halfSize[0], 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(p.overlay.halfSize[1], 1);
}

TEST_F(ProgressGL, BarGrowsByOneOfMaxStepsEachStep) {
    qProgress p(nullptr);
    p.max = 4;
    ASSERT_TRUE(p.init());
    for (uint32_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        // Without a window handle there is no swap: the frame stays in the back buffer.
        // Each step begins as the last one left GL, with the projection current.
        glMatrixMode(GL_PROJECTION);
        GLFrameCheck frame;
        p.step("load texture");
        EXPECT_TRUE(frame.clean());
        EXPECT_EQ(p.count, n);
        const float end = static_cast<float>(n) / 4 * 1.7f - 0.85f;
        EXPECT_EQ(rgb(at(-0.8f, -0.875f)), kBar);
        EXPECT_EQ(rgb(at(end - 0.03f, -0.875f)), kBar);
        if (n < 4) {
            EXPECT_EQ(rgb(at(end + 0.03f, -0.875f)), kTrack);
        }
        EXPECT_EQ(rgb(at(0.9f, -0.875f)), kBackground);  // right of the track
        EXPECT_EQ(rgb(at(0, -0.95f)), kBackground);      // below the track
        EXPECT_EQ(rgb(at(0, 0.5f)), kBackground);
        EXPECT_EQ(rgb(at(-1.3f, 0.95f)), kBackground);  // the pictures cover the whole view
    }
    // Past max the bar runs on beyond the track's end.
    p.step("START DEMO");
    EXPECT_EQ(rgb(at(1.0f, -0.875f)), kBar);
    EXPECT_EQ(rgb(at(1.3f, -0.875f)), kBackground);
}

TEST_F(ProgressGL, SwitchedOnBeforeInitDrawsPlainQuads) {
    qProgress p(nullptr);
    p.enable = true;
    glMatrixMode(GL_PROJECTION);
    GLFrameCheck frame;
    p.step("start init");
    EXPECT_TRUE(frame.clean());
    EXPECT_EQ(p.count, 1u);
    EXPECT_EQ(rgb(at(0, 0.5f)), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(rgb(at(0.8f, -0.875f)), (std::vector<int>{255, 255, 255}));  // max 1: the bar is full
    GLint depth = -1;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 0);
}

}  // namespace
