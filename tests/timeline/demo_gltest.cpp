#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>

#include "core/globals.h"
#include "support/GLFrameCheck.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"
#include "timeline/qFade.h"

namespace {

using namespace testsupport;

// A 400 x 300 frame showing the whole 4:3 view, with the demo's fades made
// and the loading screen's pictures loaded: a red background under a white filter.
class DemoFrameGL : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        openArchive({{"data/moon1.jpg", encodePng(solidImage(8, 8, {255, 0, 0}))},
                     {"data/filter1.jpg", encodePng(solidImage(8, 8, {255, 255, 255}))}});
    }
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        textureCache.clear();
        camera.aspect = 4.0 / 3.0;
        camera.goldPruning = false;
        glViewport(0, 0, 400, 300);
        progressScreen.init();
        fader.halfSize[0] = static_cast<float>(camera.aspect);
        for (float& c : fader.color) c = 0;
        fader.blendMode = 1;
        if (demo.fades.empty()) {
            ASSERT_TRUE(demo.createFades());
        }
    }
    // The frame's centre after the demo drew the time t.
    std::vector<int> frameAt(float t) {
        music.time = t;
        // A frame begins as the last one (or the loading screen) left GL: with
        // the projection current, as qCamera::end2D leaves it.
        glMatrixMode(GL_PROJECTION);
        GLFrameCheck frame;
        demo.update(t);
        EXPECT_TRUE(frame.clean()) << "frame at " << t;
        auto p = gl.pixel(200, 150);
        return {p[0], p[1], p[2]};
    }
    // The centre of a white frame after the fades that hold t drew over it.
    std::vector<int> fadedWhiteAt(float t) {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        GLFrameCheck frame;
        for (qFade* fade : demo.fades)
            if (fade->start <= t && t <= fade->end) fade->draw(t - fade->start);
        EXPECT_TRUE(frame.clean()) << "fades at " << t;
        auto p = gl.pixel(200, 150);
        return {p[0], p[1], p[2]};
    }

    GLContext gl{400, 300};
};

void expectGrey(const std::vector<int>& p, int grey, const char* what) {
    for (int c : p) EXPECT_NEAR(c, grey, 2) << what;
}

}  // namespace

TEST_F(DemoFrameGL, OpeningFadeShowsTheLoadingPictureFallingToBlack) {
    EXPECT_EQ(frameAt(0.0f), (std::vector<int>{255, 0, 0}));
    auto half = frameAt(3.45f);
    EXPECT_NEAR(half[0], 128, 2);
    EXPECT_EQ(half[1], 0);
    EXPECT_EQ(frameAt(6.9f), (std::vector<int>{0, 0, 0}));
}

// Between the fades, with no part, nothing is drawn over the cleared frame;
// the frame still leaves the matrix mode as it found it (frameAt checks).
TEST_F(DemoFrameGL, ATimeNoPartOrFadeHoldsIsACleanBlackFrame) {
    for (float t : {30.0f, 218.0f}) EXPECT_EQ(frameAt(t), (std::vector<int>{0, 0, 0})) << t;
}

TEST_F(DemoFrameGL, FaderDarkensAWhiteFrame) {
    const float quarter = 3.14159265f / 8;
    struct Case {
        const char* what;
        float t;
        int grey;
    };
    const Case cases[] = {
        {"between fades", 30.0f, 255},
        {"first cross-fade's start", 52.8f - 3.14159265f / 4 + 1e-4f, 255},
        {"a quarter into it", 52.8f - 3.14159265f / 4 + quarter, static_cast<int>(std::lround(255 * (1 - std::sqrt(0.5))))},
        {"its centre", 52.8f, 0},
        {"centre of the fourth", 165.3f, 0},
        {"closing fade at 216", 216.0f, 128},
        {"closing fade at 217", 217.0f, 0},
        {"after the end", 218.0f, 255},
    };
    for (const Case& c : cases) expectGrey(fadedWhiteAt(c.t), c.grey, c.what);
}

// Past the show's end no part and no fade draws: the frame still gives back
// the matrix mode it found (it selects the model-view matrix to begin with).
TEST_F(DemoFrameGL, AFrameWithNothingToDrawLeavesGLAsItFoundIt) {
    EXPECT_EQ(frameAt(218.0f), (std::vector<int>{0, 0, 0}));
}
