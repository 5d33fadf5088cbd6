// Parts four, four-and-a-half and five of the sample show, started in this
// process as the program starts it (SDL's offscreen driver, build/sample's
// data.dat), each frame drawn at a chosen clock with some of the part's
// curves pinned, and checked in its pixels.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "assets/qMesh.h"
#include "core/globals.h"
#include "effects/qPostBlur.h"
#include "effects/qPostEffects.h"
#include "show/SampleShow.h"
#include "show/ShowGL.h"
#include "show/qPart4.h"
#include "show/qPart4_5.h"
#include "show/qPart5.h"
#include "show/qShowFrame.h"
#include "support/GLFrameCheck.h"
#include "support/TestSupport.h"
#include "timeline/qParameter.h"

namespace {

using Pixels = std::vector<unsigned char>;  // RGB, bottom row first

int width() { return mainWindow.width; }
int height() { return mainWindow.height; }

class SampleShowFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite() { started = showtest::startSampleShow(); }
    void SetUp() override {
        ASSERT_TRUE(started);
        freeCamera.active = false;
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    template <typename Part>
    static Part* find(const char* name) {
        return dynamic_cast<Part*>(showtest::samplePart(name));
    }

    // One frame of the show at the clock `time`, which moved by `step` since
    // the last one; it leaves GL as it found it.
    static Pixels frame(float time, float step) {
        music.lastTime = time - step;
        music.time = time;
        testsupport::GLFrameCheck check;
        demo.update(time);
        EXPECT_TRUE(check.clean()) << "at " << time;
        return showtest::windowPixels();
    }

    static void pin(qParameter* curve, float value) {
        ASSERT_NE(curve, nullptr);
        curve->clear();
        curve->setKey(0, value);
    }
    static void pin(qParameter3D* curve, const Vec3& value) {
        ASSERT_NE(curve, nullptr);
        pin(&curve->x, value[0]);
        pin(&curve->y, value[1]);
        pin(&curve->z, value[2]);
    }

    // Where two frames differ by more than a little: how many pixels, and their box.
    struct Difference {
        int pixels = 0;
        int left = 1 << 20, right = -1, bottom = 1 << 20, top = -1;
        double share() const { return static_cast<double>(pixels) / (width() * height()); }
        int centreX() const { return (left + right) / 2; }
        int centreY() const { return (bottom + top) / 2; }
    };
    static Difference difference(const Pixels& a, const Pixels& b, int threshold = 24) {
        Difference d;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) {
                const size_t i = (static_cast<size_t>(y) * width() + x) * 3;
                int sum = 0;
                for (int k = 0; k < 3; ++k) sum += std::abs(a[i + k] - b[i + k]);
                if (sum <= threshold) continue;
                ++d.pixels;
                d.left = std::min(d.left, x), d.right = std::max(d.right, x);
                d.bottom = std::min(d.bottom, y), d.top = std::max(d.top, y);
            }
        return d;
    }
    // Pixels inside the box (in shares of the picture) whose colour passes the test.
    template <typename Test>
    static int count(const Pixels& px, Test test, float left = 0, float bottom = 0, float right = 1,
                     float top = 1) {
        int n = 0;
        for (int y = static_cast<int>(bottom * height()); y < static_cast<int>(top * height()); ++y)
            for (int x = static_cast<int>(left * width()); x < static_cast<int>(right * width()); ++x) {
                const size_t i = (static_cast<size_t>(y) * width() + x) * 3;
                if (test(px[i], px[i + 1], px[i + 2])) ++n;
            }
        return n;
    }
    static double meanLevel(const Pixels& px) {
        double sum = 0;
        for (unsigned char c : px) sum += c;
        return sum / static_cast<double>(px.size());
    }

    static void expectNoGLError() { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

    static bool started;
};
bool SampleShowFrames::started = false;

constexpr float kPart4Time = 130;    // inside part four's window
constexpr float kPart4_5Time = 160;  // part four-and-a-half, about two thirds in
constexpr float kPart5Time = 180;    // part five

bool gold(int r, int g, int b) { return r > 110 && r > b + 60 && g > b + 20; }

class Part4GL : public SampleShowFrames {
protected:
    void SetUp() override {
        SampleShowFrames::SetUp();
        part = find<qPart4>("part4");
        ASSERT_NE(part, nullptr);
        // The head straight ahead, 30 in front of it; no effect and no flash.
        pin(part->cameraPos, {-10, 3, -30});
        pin(part->cameraDir, {0, -1, 30});
        pin(part->postEffect, 2);
        pin(part->whiteColor, 0);
        pin(part->blackColor, 1);
        pin(part->drawHead, 1);
        pin(part->startEndParticle, 0);
    }
    qPart4* part = nullptr;
};

TEST_F(Part4GL, HeadMovesItsPiecesWithOaLinear) {
    pin(part->oaLinear, 0);
    const Pixels closed = frame(kPart4Time, 1.0f / 30);
    pin(part->oaLinear, 1);
    const Pixels open = frame(kPart4Time, 1.0f / 30);
    pin(part->oaLinear, 0);
    const Pixels closedAgain = frame(kPart4Time, 1.0f / 30);

    EXPECT_EQ(difference(closed, closedAgain).pixels, 0) << "the same curves draw the same frame";
    // The jaw drops and the brows and eyes open: a part of the picture, in its middle.
    const Difference d = difference(closed, open);
    EXPECT_GT(d.share(), 0.01);
    EXPECT_LT(d.share(), 0.25);
    EXPECT_NEAR(d.centreX(), width() / 2, width() / 6);
    EXPECT_NEAR(d.centreY(), height() / 2, height() / 4);
    // The skin fills the middle of the frame.
    auto skin = [](int r, int g, int b) { return r > 120 && r > g && g > b && r - b > 40; };
    EXPECT_GT(count(closed, skin, 1 / 3.0f, 1 / 3.0f, 2 / 3.0f, 2 / 3.0f), width() * height() / 20);
    expectNoGLError();
}

TEST_F(Part4GL, KnotStandsInForTheHeadUnlessTheCloudIsShown) {
    const float l = 0.25f, b = 0.25f, r = 0.75f, t = 0.75f;
    pin(part->drawHead, 0.5f);  // not above 0.5: no head
    const Pixels knot = frame(kPart4Time, 1.0f / 30);
    pin(part->startEndParticle, 0.6f);
    const Pixels cloud = frame(kPart4Time, 1.0f / 30);
    EXPECT_GT(count(knot, gold, l, b, r, t), width() * height() / 40) << "the gold knot in the middle";
    EXPECT_LT(count(cloud, gold, l, b, r, t), count(knot, gold, l, b, r, t) / 4) << "no knot with the cloud";
    expectNoGLError();
}

TEST_F(Part4GL, RingsCircleTheWorldOriginInFourTilts) {
    showtest::RecordingCube cube;
    qGeomObject* shared = demo.cubeObject;
    demo.cubeObject = &cube;
    frame(kPart4Time, 1.0f / 30);
    demo.cubeObject = shared;

    size_t expected = 0;
    for (const qCubeRing& ring : kPart4Rings) expected += static_cast<size_t>(ring.cubes);
    ASSERT_EQ(cube.matrices.size(), expected);
    EXPECT_TRUE(cube.transformEnabled);
    EXPECT_EQ(cube.scale, (Vec3{4, 4, 4}));

    // The world origin in the eye's frame: the camera 30 in front of the head at (10, 0, 0).
    camera.apply();
    turnZUp();
    const Vec3 origin = showtest::transformPoint(showtest::modelview(), {0, 0, 0});
    size_t first = 0;
    Vec3 previousNormal{0, 0, 0};
    for (const qCubeRing& ring : kPart4Rings) {
        SCOPED_TRACE("ring of " + std::to_string(ring.cubes));
        const size_t n = static_cast<size_t>(ring.cubes);
        for (size_t i = first; i < first + n; ++i) {
            EXPECT_NEAR(cube.scaleOf(i), 4, 1e-3f);
            const Vec3 o = cube.origin(i);
            const float dist = std::hypot(o[0] - origin[0], o[1] - origin[1], o[2] - origin[2]);
            EXPECT_NEAR(dist, ring.radius, ring.radius * 1e-4f) << "cube " << i - first;
        }
        // The ring's plane, from two cubes a quarter of the ring apart.
        const Vec3 a = cube.origin(first), c = cube.origin(first + n / 4);
        const Vec3 u{a[0] - origin[0], a[1] - origin[1], a[2] - origin[2]};
        const Vec3 v{c[0] - origin[0], c[1] - origin[1], c[2] - origin[2]};
        Vec3 normal{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const float len = std::hypot(normal[0], normal[1], normal[2]);
        for (float& k : normal) k /= len;
        const float alike = std::fabs(normal[0] * previousNormal[0] + normal[1] * previousNormal[1] +
                                      normal[2] * previousNormal[2]);
        EXPECT_LT(alike, 0.999f) << "each ring turns away from the one before";
        previousNormal = normal;
        first += n;
    }
    expectNoGLError();
}

TEST_F(Part4GL, BlurSizeStaysOnceChosenAndMotionBlurTakesItsLength) {
    ASSERT_NE(demo.blur, nullptr);
    demo.blur->size = 0.4f;
    frame(kPart4Time, 1.0f / 30);
    EXPECT_FLOAT_EQ(demo.blur->size, 0.4f) << "no effect: the blur is left alone";
    pin(part->postEffect, -0.3f);
    frame(kPart4Time, 1.0f / 30);
    EXPECT_FLOAT_EQ(demo.blur->size, 0.1f);
    pin(part->postEffect, 1.7f);
    pin(part->motionBlurLen, 0.07f);
    frame(kPart4Time, 1.0f / 30);
    EXPECT_FLOAT_EQ(demo.blur->size, 0.1f) << "kept after the frames that chose it";
    EXPECT_FLOAT_EQ(part->motionBlur->len, 0.07f);
    expectNoGLError();
}

TEST_F(SampleShowFrames, FreeFlyCameraLeavesPartsFourToFiveTheirCameraAlone) {
    freeCamera.active = true;
    for (float time : {kPart4Time, kPart4_5Time, kPart5Time}) {
        const float before[3] = {3, -7, 11};
        for (int k = 0; k < 3; ++k) camera.position[k] = camera.target[k] = before[k];
        camera.target[2] += 1;
        frame(time, 1.0f / 30);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(camera.position[k], before[k], 1e-3f) << "at " << time;
    }
    freeCamera.active = false;
    frame(kPart5Time, 1.0f / 30);
    EXPECT_NEAR(camera.position[2], -150.9793f, 1e-3f) << "part five places its camera again";
    expectNoGLError();
}

TEST_F(SampleShowFrames, Part4_5CloudMovesAndItsBlackQuadComesLast) {
    auto* part = find<qPart4_5>("part4_5");
    ASSERT_NE(part, nullptr);
    pin(part->whiteColor, 0);
    pin(part->blackColor, 1);
    // The cloud has flown for a while: let it move on, frame by frame.
    Pixels before;
    for (int i = 0; i < 40; ++i) before = frame(kPart4_5Time - 2 + 0.05f * static_cast<float>(i), 0.05f);
    const Pixels after = frame(kPart4_5Time, 0.05f);
    EXPECT_GT(difference(before, after).share(), 0.002) << "the attractor cloud moves with the music clock";
    auto bright = [](int r, int g, int b) { return r + g + b > 600; };
    EXPECT_GT(count(after, bright), width() * height() / 200) << "the cloud glows";

    pin(part->whiteColor, 1);
    pin(part->blackColor, 0);
    const Pixels black = frame(kPart4_5Time, 0);
    EXPECT_EQ(count(black, [](int r, int g, int b) { return r + g + b > 6; }), 0)
        << "the black quad after the white one: black whatever the flash";
    pin(part->whiteColor, 0.5f);
    pin(part->blackColor, 1);
    const Pixels flash = frame(kPart4_5Time, 0);
    pin(part->whiteColor, 0);
    const Pixels plain = frame(kPart4_5Time, 0);
    EXPECT_GT(meanLevel(flash), meanLevel(plain) + 60) << "the white flash adds onto the frame";
    expectNoGLError();
}

class Part5GL : public SampleShowFrames {
protected:
    void SetUp() override {
        SampleShowFrames::SetUp();
        part = find<qPart5>("part5");
        ASSERT_NE(part, nullptr);
        pin(part->whiteColor, 0);
        pin(part->leftToRight, 0.5f);  // the words in the middle of the picture
        pin(part->rota, 0.5f);
    }
    // A frame with the clock standing, so that the twist does not move.
    Pixels still(float indexText) {
        pin(part->indexText, indexText);
        return frame(kPart5Time, 0);
    }
    qPart5* part = nullptr;
};

TEST_F(Part5GL, IndexTextChoosesTheWordAndAbove3ShowsNone) {
    const Pixels none = still(-1);
    const Pixels code = still(0);
    const Pixels truncated = still(-0.5f);
    const Pixels threeD = still(3.9f);
    const Pixels above = still(4);
    EXPECT_EQ(difference(none, above).pixels, 0) << "indexText 4 draws no text";
    EXPECT_EQ(difference(code, truncated).pixels, 0) << "-0.5 truncates to 0: \"code\"";
    const Difference word = difference(none, code);
    EXPECT_GT(word.share(), 0.02) << "the word is added onto the frame";
    EXPECT_NEAR(word.centreX(), width() / 2, width() / 5);
    EXPECT_GT(difference(code, threeD).pixels, word.pixels / 4) << "\"3d\" is another word";
    // Added, not drawn over: where the word lies the frame only gets lighter.
    int darker = 0;
    for (size_t i = 0; i < none.size(); ++i) darker += code[i] + 8 < none[i];
    EXPECT_LT(darker, word.pixels / 20);
    expectNoGLError();
}

TEST_F(Part5GL, TwistedCopyDrawsAndWringsWithTheClock) {
    // The object's mesh draws from buffers; its twisted copy from its own lists.
    ASSERT_NE(part->sourceMesh, nullptr);
    EXPECT_TRUE(part->sourceMesh->drawsFromBuffers());
    EXPECT_FALSE(part->twisted.drawsFromBuffers());
    EXPECT_GT(part->twisted.vertices.size(), 2000u);
    EXPECT_EQ(part->twistState.size(), part->twisted.vertices.size());

    const Pixels before = still(-1);
    const Pixels same = still(-1);
    EXPECT_EQ(difference(before, same).pixels, 0) << "a standing clock freezes the twist";
    // Long frames: the angles catch up with the target.
    for (int i = 0; i < 4; ++i) part->twist(twistTarget(kPart5Time), 2 * 0.005f);
    const Pixels wrung = still(-1);
    EXPECT_GT(difference(before, wrung).share(), 0.005) << "the object changed its shape";
    for (const Vec3& a : part->twistState)
        for (float angle : a) ASSERT_TRUE(std::isfinite(angle));
    expectNoGLError();
}

}  // namespace
