#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <chrono>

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

// Pictures whose every pixel differs from its neighbours', so that a picture
// drawn a pixel off, or filtered, shows.
Image ramp(int side, int seed) {
    Image img{side, side, 3, {}};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            img.pixels.insert(img.pixels.end(), {static_cast<unsigned char>((x * 7 + y * 3 + seed) & 255),
                                                 static_cast<unsigned char>((x * 5 + y * 11 + seed * 3) & 255),
                                                 static_cast<unsigned char>((x * y + seed * 5) & 255)});
    return img;
}

class ProgressPicturesGL : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        openArchive({{"data/moon1.jpg", encodePng(ramp(64, 1))}, {"data/filter1.jpg", encodePng(ramp(32, 2))}});
    }
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        textureCache.clear();
        camera.aspect = 4.0 / 3.0;
    }
    // The step drawn whole, as the loading screen's steps are described.
    static void drawWhole(qProgress& p) {
        camera.begin2D();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        p.background.update(0);
        glColor3ub(16, 16, 16);
        glRectf(-0.85f, -0.9f, 0.85f, -0.85f);
        glColor3ub(255, 255, 255);
        glRectf(-0.85f, -0.9f, static_cast<float>(p.count) / static_cast<float>(p.max) * 100 * 2 * 0.0085f - 0.85f,
                -0.85f);
        camera.end2D();
        p.overlay.update(0);
    }

    GLContext gl{400, 300};
};

// A step draws the background under the filter, which does not change from
// step to step, once, and then only the bar's rows: the picture is the same,
// pixel for pixel, at every count, in a letterboxed view, after the view
// changed and after a picture changed.
TEST_F(ProgressPicturesGL, EachStepShowsWhatDrawingItWholeShows) {
    qProgress p(nullptr);
    p.max = 4;
    ASSERT_TRUE(p.init());
    const GLint views[][4] = {{0, 0, 400, 300}, {0, 37, 400, 226}, {0, 0, 400, 300}};
    for (const auto& view : views) {
        glViewport(view[0], view[1], view[2], view[3]);
        for (int n = 0; n < 6; ++n) {
            if (n == 3) p.background.textureOffset[0] = 0.5f;
            SCOPED_TRACE(testing::Message() << "view " << view[1] << "+" << view[3] << ", count " << p.count + 1);
            glMatrixMode(GL_PROJECTION);
            GLFrameCheck frame;
            p.step("load texture");
            EXPECT_TRUE(frame.clean());
            const std::vector<unsigned char> drawn = gl.readPixels();
            drawWhole(p);
            EXPECT_TRUE(drawn == gl.readPixels());
        }
        p.background.textureOffset[0] = 1;
    }
}

// Steps that come within a display refresh of the last drawn one are
// counted without drawing; the next step past it shows the count as a step
// drawn whole shows it. Without a refresh (no window) every step draws.
TEST_F(ProgressPicturesGL, StepsWithinARefreshAreCountedNotDrawn) {
    qProgress p(nullptr);
    p.max = 8;
    ASSERT_TRUE(p.init());
    using namespace std::chrono_literals;
    const qProgress::Clock::time_point t0{100s};
    const auto refresh = 16ms;
    struct Step {
        qProgress::Clock::duration at;
        qProgress::Clock::duration refresh;
        bool drawn;
    } steps[] = {
        {0ms, refresh, true}, {5ms, refresh, false}, {15ms, refresh, false}, {16ms, refresh, true},
        {17ms, refresh, false}, {17ms, 0ms, true}, {18ms, 0ms, true}, {100ms, refresh, true},
    };
    for (const Step& s : steps) {
        const double ms = std::chrono::duration<double, std::milli>(s.at).count();
        SCOPED_TRACE(testing::Message() << "step at " << ms << " ms, count " << p.count + 1);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
        const std::vector<unsigned char> cleared = gl.readPixels();
        glMatrixMode(GL_PROJECTION);
        GLFrameCheck frame;
        const uint32_t before = p.count;
        p.countStep(t0 + s.at, s.refresh);
        EXPECT_TRUE(frame.clean());
        EXPECT_EQ(p.count, before + 1);
        const std::vector<unsigned char> after = gl.readPixels();
        if (!s.drawn) {
            EXPECT_TRUE(after == cleared);
            continue;
        }
        drawWhole(p);
        EXPECT_TRUE(after == gl.readPixels());
    }
}

}  // namespace
