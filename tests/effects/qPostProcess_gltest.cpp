// Post-processing effects drawn on Mesa through the archive's Cg programs and
// the fixed-function fallbacks, with both kinds of render target.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/qMesh.h"
#include "core/globals.h"
#include "effects/qPostBlur.h"
#include "effects/qPostEffects.h"
#include "support/EffectsGL.h"
#include "support/GLDraw.h"
#include "support/GLFrameCheck.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

using testsupport::glInteger;
using testsupport::near;

namespace {

constexpr int kWidth = 192;
constexpr int kHeight = 144;

using testsupport::content;

const char* const kBroken = R"(
float4 vsMain(float4 p : POSITION) : POSITION { return mul(glstate.matrix.mvp, p); }
float4 psMain(uniform sampler2D texture) : COLOR { return float4(notDeclared, 0, 0, 1); }
)";

// An effect whose Cg file does not compile.
class BrokenEffect : public qPostSinglePass {
public:
    BrokenEffect() : qPostSinglePass("pixel", "broken.cg") {}
};

// Pixel of the 2D view's point (x from -aspect to aspect, y from -1 to 1).
int screenX(float x) { return static_cast<int>((x / (4.0f / 3.0f) + 1) * 0.5f * kWidth); }
int screenY(float y) { return static_cast<int>((y + 1) * 0.5f * kHeight); }

// Draws in the 2D view with plain colours.
void draw2D(const std::function<void()>& body) {
    camera.begin2D();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    body();
    camera.end2D();
    glMatrixMode(GL_MODELVIEW);
}

void rect(float x0, float y0, float x1, float y1, float r, float g, float b) {
    glColor3f(r, g, b);
    glRectf(x0, y0, x1, y1);
}

const float kA = 4.0f / 3.0f;

// Black, with the upper right quadrant white: edges along x and along y.
void whiteQuadrant() {
    draw2D([] {
        rect(-kA, -1, kA, 1, 0, 0, 0);
        rect(0, 0, kA, 1, 1, 1, 1);
    });
}

// Four coloured quadrants: smooth except at the two middle lines.
void quadrants() {
    draw2D([] {
        rect(-kA, -1, 0, 0, 0.8f, 0.1f, 0.1f);
        rect(0, -1, kA, 0, 0.1f, 0.7f, 0.2f);
        rect(-kA, 0, 0, 1, 0.2f, 0.3f, 0.9f);
        rect(0, 0, kA, 1, 0.9f, 0.9f, 0.5f);
    });
}

// A horizontal ramp from black at the left to white at the right.
void ramp() {
    draw2D([] {
        glBegin(GL_QUADS);
        glColor3f(0, 0, 0);
        glVertex2f(-kA, -1);
        glColor3f(1, 1, 1);
        glVertex2f(kA, -1);
        glVertex2f(kA, 1);
        glColor3f(0, 0, 0);
        glVertex2f(-kA, 1);
        glEnd();
    });
}

// A white square of half side h at (x, y) on black.
void dot(float x, float y, float h) {
    draw2D([=] {
        rect(-kA, -1, kA, 1, 0, 0, 0);
        rect(x - h, y - h, x + h, y + h, 1, 1, 1);
    });
}

void grey() {
    draw2D([] { rect(-kA, -1, kA, 1, 0.5f, 0.5f, 0.5f); });
}

struct Effects : public ::testing::Test {
    static void SetUpTestSuite() {
        std::map<std::string, std::string> entries = {{"data/shader/broken.cg", kBroken}};
        for (const char* f : {"gaussianblur.cg", "drain.cg", "fishEye.cg", "glitch.cg", "pixel.cg", "radialblur.cg",
                              "ripple.cg", "motionblur.cg"})
            entries[std::string("data/shader/") + f] = content(std::string("data/shader/") + f);
        testsupport::openArchive(entries);
        contextMade = testsupport::openEffectsContext(gl, kWidth, kHeight);
        // The quad every effect draws through.
        camera.aspect = 4.0 / 3.0;
        static qMesh plane;
        plane.makePlane();
        demo.screenQuad = &plane;
    }
    static void TearDownTestSuite() {
        delete gl;
        gl = nullptr;
    }
    void SetUp() override { prepare(false); }
    void prepare(bool fbo) {
        ASSERT_TRUE(contextMade);
        testsupport::useEffectsWindow(fbo, kWidth, kHeight, 128);
        shaderManager.enable = true;
        camera.aspect = 4.0 / 3.0;
        glDisable(GL_DEPTH_TEST);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        while (glGetError() != GL_NO_ERROR) {
        }
        cgGetError();
    }

    // A parsed effect; the parameters are its resource's <parameter>s.
    template <typename T>
    std::unique_ptr<T> make(const std::map<std::string, std::string>& parameters = {}) {
        auto effect = std::make_unique<T>();
        qXmlNode node("resource");
        node.path = "test.resource." + effect->name;
        for (const auto& [k, v] : parameters) node.parameters[k] = v;
        EXPECT_TRUE(effect->parse(&node));
        return effect;
    }

    // The frame after content drawn through the effect (begin, content, end, draw).
    std::vector<unsigned char> through(qPostProcess& effect, const std::function<void()>& picture) {
        glClear(GL_COLOR_BUFFER_BIT);
        effect.begin();
        picture();
        effect.end();
        effect.draw();
        return gl->readPixels();
    }
    std::vector<unsigned char> plain(const std::function<void()>& picture) {
        glClear(GL_COLOR_BUFFER_BIT);
        picture();
        return gl->readPixels();
    }

    static std::vector<int> at(const std::vector<unsigned char>& px, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
        return {px[i], px[i + 1], px[i + 2]};
    }
    static int red(const std::vector<unsigned char>& px, int x, int y) { return at(px, x, y)[0]; }

    static testsupport::GLContext* gl;
    static bool contextMade;
};
testsupport::GLContext* Effects::gl = nullptr;
bool Effects::contextMade = false;

// Cases run with both kinds of render target.
struct EffectsModes : public Effects, public ::testing::WithParamInterface<bool> {
    void SetUp() override { prepare(GetParam()); }
};

std::string modeName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Framebuffer" : "BackBuffer"; }

// Settings that leave the picture as it is: the capture comes back in place,
// upright and unscaled.
TEST_P(EffectsModes, IdentitySettingsGiveBackThePicture) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<qPostProcess>()> make;
    };
    const Case cases[] = {
        {"blur", [this] { return make<qPostBlur>({{"size", "0.0001"}}); }},
        {"drain", [this] { return make<qPostDrain>({{"strength", "0"}}); }},
        {"fishEye", [this] { return make<qPostFishEye>({{"strength", "0"}}); }},
        {"glitch", [this] { return make<qPostGlitch>({{"amp", "0"}}); }},
        {"pixel", [this] { return make<qPostPixel>({{"size", "0.0001"}}); }},
        {"radialBlur", [this] { return make<qPostRadialBlur>({{"strength", "0"}}); }},
        {"ripple", [this] { return make<qPostRipple>({{"amp", "0"}}); }},
        {"motionBlur", [this] { return make<qPostMotionBlur>({{"len", "0"}}); }},
    };
    const auto base = plain(quadrants);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto effect = c.make();
        ASSERT_TRUE(effect->hasPrograms());
        const auto px = through(*effect, quadrants);
        for (float x : {-1.0f, -0.3f, 0.3f, 1.0f})
            for (float y : {-0.7f, -0.2f, 0.2f, 0.7f}) {
                const auto want = at(base, screenX(x), screenY(y));
                EXPECT_TRUE(near(at(px, screenX(x), screenY(y)), want[0], want[1], want[2], 6)) << x << "," << y;
            }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_P(EffectsModes, BlurSoftensEdgesAlongBothAxes) {
    auto blur = make<qPostBlur>();
    EXPECT_FLOAT_EQ(blur->size, 0.4f);
    const auto base = plain(whiteQuadrant);
    const auto px = through(*blur, whiteQuadrant);
    const int edgeX = screenX(0);
    const int edgeY = screenY(0);
    // Just left of the vertical edge (x pass) and just below the horizontal one (y pass).
    EXPECT_EQ(red(base, edgeX - 3, screenY(0.6f)), 0);
    EXPECT_EQ(red(base, screenX(0.8f), edgeY - 3), 0);
    const int left = red(px, edgeX - 2, screenY(0.6f));
    const int below = red(px, screenX(0.8f), edgeY - 2);
    EXPECT_GT(left, 20);
    EXPECT_LT(left, 128);
    EXPECT_GT(below, 20);
    EXPECT_LT(below, 128);
    // Far from the edges the picture keeps its colours.
    EXPECT_LT(red(px, screenX(-1), screenY(-0.7f)), 3);
    EXPECT_GT(red(px, screenX(1), screenY(0.7f)), 250);

    // A fainter size reaches less far.
    blur->size = 0.1f;
    const auto faint = through(*blur, whiteQuadrant);
    EXPECT_LT(red(faint, edgeX - 2, screenY(0.6f)), left - 10);
}

TEST_P(EffectsModes, PixelDrawsSquareBlocksOfOneColour) {
    auto pixel = make<qPostPixel>({{"size", "0.125"}});
    const auto base = plain(ramp);
    const auto px = through(*pixel, ramp);
    const int y = screenY(0.1f);
    EXPECT_NE(red(base, 2, y), red(base, 21, y));
    // Eight cells across the picture, 24 pixels each.
    for (int cell = 0; cell < 8; ++cell) {
        const int first = red(px, cell * 24 + 2, y);
        for (int x = cell * 24 + 2; x < cell * 24 + 22; ++x) ASSERT_NEAR(red(px, x, y), first, 1) << x;
        if (cell > 0) {
            EXPECT_GT(first, red(px, cell * 24 - 3, y) + 10) << cell;
        }
    }
    // The cells are square: 24 pixels high as well.
    const int column = 30;
    EXPECT_EQ(at(px, column, 2), at(px, column, 21));
}

TEST_P(EffectsModes, FishEyeSwellsTheCentreAndKeepsTheCorners) {
    auto fishEye = make<qPostFishEye>({{"strength", "1"}});
    auto picture = [] {
        draw2D([] {
            rect(-kA, -1, kA, 1, 0, 0, 0);
            rect(-0.2f, -0.2f, 0.2f, 0.2f, 1, 1, 1);
            rect(kA - 0.1f, 0.9f, kA, 1, 0, 1, 0);
        });
    };
    const auto base = plain(picture);
    const auto px = through(*fishEye, picture);
    EXPECT_EQ(red(base, screenX(0.27f), screenY(0)), 0);
    EXPECT_GT(red(px, screenX(0.27f), screenY(0)), 200);
    EXPECT_GT(red(px, screenX(0), screenY(0.27f)), 200);
    EXPECT_TRUE(near(at(px, kWidth - 2, kHeight - 2), 0, 255, 0, 10));
}

TEST_P(EffectsModes, DrainSwirlsTheMiddleAndLeavesTheRim) {
    auto drain = make<qPostDrain>({{"strength", "0.05"}});
    auto bar = [] {
        draw2D([] {
            rect(-kA, -1, kA, 1, 0, 0, 0);
            rect(-kA, -0.04f, kA, 0.04f, 1, 1, 1);
            rect(-kA, -1, -kA + 0.1f, -0.9f, 0, 0, 1);
        });
    };
    const auto base = plain(bar);
    const auto px = through(*drain, bar);
    // The bar turns away from the horizontal near the middle ...
    int movedOff = 0;
    for (int x = screenX(-0.3f); x <= screenX(0.3f); ++x)
        if (red(px, x, screenY(0)) < 128) ++movedOff;
    EXPECT_GT(movedOff, 10);
    EXPECT_EQ(red(base, screenX(0.3f), screenY(0)), 255);
    // ... while the corners stay where they were.
    EXPECT_TRUE(near(at(px, 2, 2), 0, 0, 255, 10));
}

TEST_P(EffectsModes, GlitchSlidesSomeBandsOfRowsSideways) {
    auto glitch = make<qPostGlitch>({{"amp", "0.3"}});
    auto split = [] {
        draw2D([] {
            rect(-kA, -1, kA, 1, 0, 0, 0);
            rect(0, -1, kA, 1, 1, 1, 1);
        });
    };
    const auto px = through(*glitch, split);
    // Where each row's edge from black to white lies.
    int moved = 0;
    int kept = 0;
    for (int y = 2; y < kHeight - 2; ++y) {
        int edge = 0;
        while (edge < kWidth && red(px, edge, y) < 128) ++edge;
        if (std::abs(edge - kWidth / 2) > 2)
            ++moved;
        else
            ++kept;
    }
    EXPECT_GT(moved, 10);
    EXPECT_GT(kept, 10);
}

TEST_P(EffectsModes, RippleRingsShadeAnEvenPicture) {
    auto ripple = make<qPostRipple>({{"amp", "0.3"}});
    const auto px = through(*ripple, grey);
    int lowest = 255;
    int highest = 0;
    for (int x = kWidth / 2; x < kWidth; ++x) {
        lowest = std::min(lowest, red(px, x, kHeight / 2));
        highest = std::max(highest, red(px, x, kHeight / 2));
    }
    EXPECT_LT(lowest, 115);
    EXPECT_GT(highest, 140);
    // No shadow: the picture stays even.
    ripple->shadow = 0;
    const auto flat = through(*ripple, grey);
    for (int x = kWidth / 2; x < kWidth; x += 7) EXPECT_NEAR(red(flat, x, kHeight / 2), 128, 3);
}

// A radial blur smears a dot outward, along the line from the centre.
void expectRadialStreak(const std::vector<unsigned char>& px) {
    EXPECT_GT(Effects::red(px, screenX(0.6f * 1.15f), screenY(0.4f * 1.15f)), 20);
    EXPECT_LT(Effects::red(px, screenX(0.6f + 0.1f), screenY(0.4f - 0.15f)), 5);
    EXPECT_LT(Effects::red(px, screenX(0.6f * 0.85f), screenY(0.4f * 0.85f)), 5);
}

// A motion blur at angle 0 smears a dot to the left only.
void expectLeftStreak(const std::vector<unsigned char>& px) {
    EXPECT_GT(Effects::red(px, screenX(-0.15f), screenY(0)), 20);
    EXPECT_LT(Effects::red(px, screenX(0.15f), screenY(0)), 5);
    EXPECT_LT(Effects::red(px, screenX(0), screenY(0.15f)), 5);
}

TEST_P(EffectsModes, RadialBlurStreaksAwayFromTheCentre) {
    auto radial = make<qPostRadialBlur>({{"strength", "1"}});
    const auto base = plain([] { dot(0.6f, 0.4f, 0.06f); });
    EXPECT_EQ(red(base, screenX(0.6f * 1.15f), screenY(0.4f * 1.15f)), 0);
    expectRadialStreak(through(*radial, [] { dot(0.6f, 0.4f, 0.06f); }));
}

TEST_P(EffectsModes, MotionBlurStreaksAlongItsAngle) {
    auto motion = make<qPostMotionBlur>({{"angle", "0"}, {"len", "0.6"}});
    expectLeftStreak(through(*motion, [] { dot(0, 0, 0.05f); }));
    // A quarter turn smears downward.
    motion->angle = 0.25f;
    const auto down = through(*motion, [] { dot(0, 0, 0.05f); });
    EXPECT_GT(red(down, screenX(0), screenY(-0.15f)), 20);
    EXPECT_LT(red(down, screenX(-0.15f), screenY(0)), 5);
}

// Without Cg programs the radial and motion blurs draw their layers; the
// other six let the content through as drawn.
TEST_P(EffectsModes, WithoutProgramsOnlyTheTwoFallbacksDraw) {
    shaderManager.enable = false;
    auto radial = make<qPostRadialBlur>({{"strength", "1"}});
    auto motion = make<qPostMotionBlur>({{"angle", "0"}, {"len", "0.6"}});
    EXPECT_FALSE(radial->hasPrograms());
    expectRadialStreak(through(*radial, [] { dot(0.6f, 0.4f, 0.06f); }));
    expectLeftStreak(through(*motion, [] { dot(0, 0, 0.05f); }));

    std::vector<std::unique_ptr<qPostProcess>> others;
    others.push_back(make<qPostBlur>());
    others.push_back(make<qPostDrain>());
    others.push_back(make<qPostFishEye>());
    others.push_back(make<qPostGlitch>());
    others.push_back(make<qPostPixel>());
    others.push_back(make<qPostRipple>());
    const auto base = plain(quadrants);
    for (auto& effect : others) {
        SCOPED_TRACE(effect->name);
        EXPECT_FALSE(effect->hasPrograms());
        EXPECT_EQ(through(*effect, quadrants), base);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(EffectsModes, SwitchedOffEffectsDoNothingAtAll) {
    openGL.postprocess = false;
    std::vector<std::unique_ptr<qPostProcess>> all;
    all.push_back(make<qPostBlur>());
    all.push_back(make<qPostDrain>());
    all.push_back(make<qPostFishEye>());
    all.push_back(make<qPostGlitch>());
    all.push_back(make<qPostPixel>());
    all.push_back(make<qPostRadialBlur>());
    all.push_back(make<qPostRipple>());
    all.push_back(make<qPostMotionBlur>());
    shaderManager.enable = false;
    all.push_back(make<qPostRadialBlur>());  // the fallbacks as well
    all.push_back(make<qPostMotionBlur>());
    const auto base = plain(quadrants);
    for (auto& effect : all) {
        SCOPED_TRACE(effect->name);
        EXPECT_FALSE(effect->enabled);
        const testsupport::GLFrameCheck frame;
        EXPECT_EQ(through(*effect, quadrants), base);
        EXPECT_TRUE(frame.stacksKept());
    }
}

TEST_P(EffectsModes, ProgramThatFailsToCompileDrawsAsIfThereWereNone) {
    BrokenEffect broken;
    qXmlNode node("resource");
    EXPECT_TRUE(broken.parse(&node));
    EXPECT_FALSE(broken.hasPrograms());
    EXPECT_TRUE(broken.shader.floatUniforms.empty());
    EXPECT_EQ(through(broken, quadrants), plain(quadrants));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A chain A.begin, content, A.end, B.begin, A.draw, B.end, B.draw shows B
// applied to A's output.
TEST_P(EffectsModes, ChainedEffectsProcessEachOthersOutput) {
    auto motion = make<qPostMotionBlur>({{"angle", "0"}, {"len", "0.6"}});
    auto pixel = make<qPostPixel>({{"size", "0.125"}});
    // A white bar, tall enough for the pixel cells' centres to meet it.
    auto picture = [] {
        draw2D([] {
            rect(-kA, -1, kA, 1, 0, 0, 0);
            rect(-0.05f, -0.5f, 0.05f, 0.5f, 1, 1, 1);
        });
    };
    glClear(GL_COLOR_BUFFER_BIT);
    motion->begin();
    picture();
    motion->end();
    pixel->begin();
    motion->draw();
    pixel->end();
    pixel->draw();
    const auto chained = gl->readPixels();
    // The streak left of the dot is there, in blocks of one colour.
    const int y = screenY(0);
    int streaked = 0;
    for (int cell = 0; cell < 8; ++cell) {
        const auto first = at(chained, cell * 24 + 2, y);
        for (int x = cell * 24 + 2; x < cell * 24 + 22; ++x) ASSERT_EQ(at(chained, x, y), first) << x;
        if (first[0] > 10 && first[0] < 245) ++streaked;
    }
    EXPECT_GE(streaked, 1);

    // Drawing A after B instead puts A's output on top, untouched by B.
    glClear(GL_COLOR_BUFFER_BIT);
    motion->begin();
    picture();
    motion->end();
    pixel->begin();
    pixel->end();
    pixel->draw();
    motion->draw();
    const auto onTop = gl->readPixels();
    bool smooth = false;
    for (int x = screenX(-0.3f); x < screenX(0); ++x)
        if (red(onTop, x, y) != red(onTop, x + 1, y)) smooth = true;
    EXPECT_TRUE(smooth);
    EXPECT_GT(red(onTop, screenX(-0.15f), y), 20);
    EXPECT_LT(red(onTop, screenX(0.15f), y), 5);
}

// The blur's gap between end and draw, used both ways the parts use it.
TEST_P(EffectsModes, BlurGapTakesAnotherEffectsBeginOrWholeDraw) {
    auto blur = make<qPostBlur>({{"size", "2"}});
    auto pixel = make<qPostPixel>({{"size", "0.125"}});
    const testsupport::GLFrameCheck frame;
    // blur.end, pixel.begin, blur.draw, pixel.end, pixel.draw: the blurred
    // picture is pixelated.
    glClear(GL_COLOR_BUFFER_BIT);
    blur->begin();
    whiteQuadrant();
    blur->end();
    pixel->begin();
    blur->draw();
    pixel->end();
    pixel->draw();
    EXPECT_TRUE(frame.stacksKept());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const auto px = gl->readPixels();
    const int y = screenY(0.6f);
    const int cellLeftOfEdge = red(px, 96 - 12, y);
    EXPECT_GT(cellLeftOfEdge, 10);  // blurred
    EXPECT_LT(cellLeftOfEdge, 200);
    for (int x = 72 + 2; x < 96 - 2; ++x) EXPECT_EQ(red(px, x, y), cellLeftOfEdge) << x;

    // blur.end, pixel's whole draw, blur.draw: the blurred picture lands over
    // the pixel effect's output.
    pixel->begin();
    ramp();
    pixel->end();
    blur->begin();
    whiteQuadrant();
    blur->end();
    pixel->draw();
    blur->draw();
    EXPECT_TRUE(frame.stacksKept());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const auto over = gl->readPixels();
    EXPECT_LT(red(over, screenX(-1), screenY(-0.7f)), 3);
    EXPECT_GT(red(over, screenX(1), screenY(0.7f)), 250);
}

TEST_P(EffectsModes, BlurOfSizeZeroLetsTheContentThroughAndOpensNoView) {
    auto blur = make<qPostBlur>({{"size", "0"}});
    const testsupport::GLFrameCheck frame;
    glClear(GL_COLOR_BUFFER_BIT);
    blur->begin();
    whiteQuadrant();
    blur->end();
    EXPECT_TRUE(frame.stacksKept());
    blur->draw();
    EXPECT_EQ(gl->readPixels(), plain(whiteQuadrant));

    // A tiny size keeps the effect on: the view is open between end and draw.
    blur->size = 0.001f;
    glClear(GL_COLOR_BUFFER_BIT);
    blur->begin();
    whiteQuadrant();
    blur->end();
    EXPECT_TRUE(frame.stacksDeeperBy(1));
    blur->draw();
    EXPECT_TRUE(frame.stacksKept());
    const auto px = gl->readPixels();
    EXPECT_LT(red(px, screenX(0) - 3, screenY(0.6f)), 10);
}

// Added onto the frame: in back-buffer mode the end of the capture cleared
// what was drawn before the effect's begin; with framebuffer objects it stays.
TEST_P(EffectsModes, AddedOutputKeepsTheEarlierFrameOnlyWithFramebuffers) {
    auto blur = make<qPostBlur>();
    glClear(GL_COLOR_BUFFER_BIT);
    draw2D([] { rect(-kA, -1, kA, 1, 0, 0, 0.5f); });
    blur->begin();
    whiteQuadrant();
    blur->end();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    blur->draw();
    glDisable(GL_BLEND);
    const auto px = gl->readPixels();
    const int blue = at(px, screenX(-1), screenY(-0.7f))[2];
    if (GetParam())
        EXPECT_NEAR(blue, 128, 3);
    else
        EXPECT_LT(blue, 3);
    EXPECT_GT(red(px, screenX(1), screenY(0.7f)), 250);
}

// Every pattern the parts use leaves the attribute and matrix stacks and the
// error flag as they were.
TEST_P(EffectsModes, EveryCallPatternRestoresTheStacks) {
    auto blur = make<qPostBlur>();
    auto ripple = make<qPostRipple>();
    auto glitch = make<qPostGlitch>();
    auto drain = make<qPostDrain>();
    shaderManager.enable = false;
    auto radialFallback = make<qPostRadialBlur>();
    shaderManager.enable = true;
    struct Pattern {
        const char* name;
        std::function<void()> run;
    };
    const Pattern patterns[] = {
        {"single",
         [&] {
             glitch->begin();
             quadrants();
             glitch->end();
             glitch->draw();
         }},
        {"ripple into blur",
         [&] {
             ripple->begin();
             quadrants();
             ripple->end();
             blur->begin();
             ripple->draw();
             blur->end();
             glEnable(GL_BLEND);
             glBlendFunc(GL_ONE, GL_ONE);
             blur->draw();
             glDisable(GL_BLEND);
         }},
        {"blur into ripple",
         [&] {
             blur->begin();
             quadrants();
             blur->end();
             ripple->begin();
             blur->draw();
             ripple->end();
             ripple->draw();
         }},
        {"drain drawn inside the blur's gap",
         [&] {
             drain->begin();
             quadrants();
             drain->end();
             blur->begin();
             ramp();
             blur->end();
             drain->draw();
             blur->draw();
         }},
        {"fallback",
         [&] {
             radialFallback->begin();
             quadrants();
             radialFallback->end();
             glEnable(GL_BLEND);
             glBlendFunc(GL_ONE, GL_ONE);
             radialFallback->draw();
             glDisable(GL_BLEND);
         }},
    };
    for (const Pattern& p : patterns) {
        SCOPED_TRACE(p.name);
        glMatrixMode(GL_MODELVIEW);
        const testsupport::GLFrameCheck frame;
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        p.run();
        EXPECT_TRUE(frame.stacksKept());
        GLint after[4];
        glGetIntegerv(GL_VIEWPORT, after);
        EXPECT_EQ(std::vector<GLint>(after, after + 4), std::vector<GLint>(viewport, viewport + 4));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(glInteger(GL_DRAW_FRAMEBUFFER_BINDING_EXT), 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, EffectsModes, ::testing::Bool(), modeName);

// Settings: the defaults, the names, what parse reads and publishes.
// Fine detail: one-pixel checks of colours that a shrunken draw averages.
void checks() {
    draw2D([] {
        glBegin(GL_POINTS);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int k = (x * 7 + y * 13) % 5;
                glColor3f(k == 0 ? 1.0f : 0.1f, (x + y) % 2 ? 0.9f : 0.0f, k == 3 ? 1.0f : 0.2f);
                glVertex2f((static_cast<float>(x) + 0.5f) / kWidth * 2 * kA - kA,
                           (static_cast<float>(y) + 0.5f) / kHeight * 2 - 1);
            }
        glEnd();
    });
}

// An effect that bounds how far its draw moves the texture coordinates makes
// only the mipmap levels the draw can then read; the picture is the one the
// whole chain gives, at the show's settings and far beyond them, whether
// the draw magnifies or shrinks the capture.
TEST_F(Effects, LevelsMadeForTheDrawGiveTheWholeChainsPicture) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<qPostProcess>()> make;
    };
    const Case cases[] = {
        {"blur", [this] { return make<qPostBlur>(); }},
        {"blur wide", [this] { return make<qPostBlur>({{"size", "3"}}); }},
        {"motionBlur", [this] { return make<qPostMotionBlur>(); }},
        {"motionBlur long", [this] { return make<qPostMotionBlur>({{"len", "4"}, {"angle", "0.3"}}); }},
        {"radialBlur", [this] { return make<qPostRadialBlur>(); }},
        {"radialBlur strong", [this] { return make<qPostRadialBlur>({{"strength", "8"}, {"shape", "0"}}); }},
        {"radialBlur backward", [this] { return make<qPostRadialBlur>({{"strength", "-4"}}); }},
        {"fishEye", [this] { return make<qPostFishEye>(); }},
        {"fishEye strong", [this] { return make<qPostFishEye>({{"strength", "4"}}); }},
        {"fishEye inverted", [this] { return make<qPostFishEye>({{"strength", "-3"}}); }},
        {"ripple", [this] { return make<qPostRipple>(); }},
        {"ripple wild", [this] { return make<qPostRipple>({{"amp", "4"}, {"freq", "9"}}); }},
        {"glitch", [this] { return make<qPostGlitch>(); }},
        {"glitch wide", [this] { return make<qPostGlitch>({{"amp", "2"}, {"coloring", "3"}, {"fill", "0.1"}}); }},
        {"glitch rolled", [this] { return make<qPostGlitch>({{"vert_offset", "0.3"}}); }},
        {"pixel", [this] { return make<qPostPixel>(); }},
        {"pixel coarse", [this] { return make<qPostPixel>({{"size", "0.2"}}); }},
        {"pixel fine", [this] { return make<qPostPixel>({{"size", "0.002"}}); }},
        {"drain", [this] { return make<qPostDrain>(); }},
        {"drain strong", [this] { return make<qPostDrain>({{"strength", "0.2"}}); }},
        {"drain backward", [this] { return make<qPostDrain>({{"strength", "-0.08"}}); }},
    };
    for (int side : {128, 512}) {
        prepare(true);
        mainWindow.texture = side;  // 128: the draw magnifies; 512: it shrinks by 3.6
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on a capture of " + std::to_string(side));
            auto effect = c.make();
            ASSERT_TRUE(effect->hasPrograms());
            openGL.plainFrames = true;
            const auto whole = through(*effect, checks);
            openGL.plainFrames = false;
            const auto made = through(*effect, checks);
            EXPECT_EQ(whole, made);
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Effects, SettingsHaveTheirDefaultsInOrder) {
    struct Case {
        std::function<qPostProcess*()> make;
        const char* name;
        std::vector<std::pair<std::string, float>> settings;
    };
    const Case cases[] = {
        {[] { return new qPostBlur; }, "blur", {{"size", 0.4f}}},
        {[] { return new qPostDrain; }, "drain", {{"strength", 0.025f}}},
        {[] { return new qPostFishEye; }, "fishEye", {{"strength", 0.9f}}},
        {[] { return new qPostGlitch; },
         "glitch",
         {{"fill", 0.425f},
          {"pmul", 8.27f},
          {"offset", 0},
          {"amp", 0.279f},
          {"freq", 30},
          {"sin_offset", 0},
          {"vert_offset", 0},
          {"coloring", 0.2f}}},
        {[] { return new qPostPixel; }, "pixel", {{"size", 0.025f}}},
        {[] { return new qPostRadialBlur; }, "radialBlur", {{"strength", 0.54f}, {"shape", 0.896f}, {"res", 0.9487f}}},
        {[] { return new qPostRipple; },
         "ripple",
         {{"amp", 0.556f}, {"freq", 1.65f}, {"phase", 0.276f}, {"shadow", 0.916f}}},
        {[] { return new qPostMotionBlur; }, "motionBlur", {{"angle", 0.891f}, {"len", 0.355f}, {"res", 0.8128f}}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<qPostProcess> effect(c.make());
        SCOPED_TRACE(c.name);
        EXPECT_EQ(effect->name, c.name);
        EXPECT_EQ(effect->target.name, std::string("postprocess.") + c.name);
        EXPECT_EQ(effect->target.texture.name, std::string("postprocess.") + c.name + ".r2t");
        EXPECT_NE(effect->target.texture.id, 0u);
        const auto settings = effect->settings();
        ASSERT_EQ(settings.size(), c.settings.size());
        for (size_t i = 0; i < settings.size(); ++i) {
            EXPECT_EQ(settings[i].name, c.settings[i].first);
            EXPECT_EQ(*settings[i].value, c.settings[i].second) << settings[i].name;
            EXPECT_EQ(effect->setting(c.settings[i].first), settings[i].value);
        }
        EXPECT_EQ(effect->setting("nothing"), nullptr);
        EXPECT_FALSE(effect->parse(nullptr));
    }
    qPostBlur blur;
    EXPECT_EQ(blur.target2.name, "postprocess2.blur");
}

TEST_F(Effects, ParseReadsAndPublishesOnlyTheGivenSettings) {
    auto glitch = make<qPostGlitch>({{"freq", "12.5"}, {"amp", "lots"}, {"type", "glitch"}});
    EXPECT_EQ(glitch->freq, 12.5f);
    EXPECT_EQ(glitch->amp, 0.279f);  // not a number: the default, but published
    EXPECT_EQ(floatRegistry.at("test.resource.glitch.freq"), &glitch->freq);
    EXPECT_EQ(floatRegistry.at("test.resource.glitch.amp"), &glitch->amp);
    EXPECT_EQ(floatRegistry.count("test.resource.glitch.fill"), 0u);
    EXPECT_EQ(floatRegistry.count("test.resource.glitch.type"), 0u);
    // Every setting is a uniform of the fragment program, read at each draw.
    EXPECT_EQ(glitch->shader.floatUniforms.size(), 8u);
    EXPECT_EQ(glitch->shader.textureUniforms.size(), 1u);
    floatRegistry.erase("test.resource.glitch.freq");
    floatRegistry.erase("test.resource.glitch.amp");

    auto blur = make<qPostBlur>({{"size", "0.2"}});
    EXPECT_EQ(blur->size, 0.2f);
    EXPECT_EQ(floatRegistry.at("test.resource.blur.size"), &blur->size);
    EXPECT_EQ(blur->shader.floatUniforms.size(), 1u);
    EXPECT_EQ(blur->shader2.floatUniforms.size(), 1u);
    EXPECT_NE(blur->target2.texture.id, 0u);
    floatRegistry.erase("test.resource.blur.size");

    // A second effect of a type is an object of its own.
    auto a = make<qPostRipple>({{"amp", "0.1"}});
    auto b = make<qPostRipple>();
    EXPECT_EQ(a->amp, 0.1f);
    EXPECT_EQ(b->amp, 0.556f);
    EXPECT_NE(a->target.texture.id, b->target.texture.id);
    floatRegistry.erase("test.resource.ripple.amp");
}

TEST_F(Effects, SettingsWrittenBetweenFramesReachTheNextDraw) {
    auto pixel = make<qPostPixel>({{"size", "0.125"}});
    const auto coarse = through(*pixel, ramp);
    *pixel->setting("size") = 0.25f;
    const auto coarser = through(*pixel, ramp);
    const int y = screenY(0);
    EXPECT_LT(red(coarse, 20, y), red(coarse, 30, y));    // two 24-pixel cells
    EXPECT_EQ(red(coarser, 20, y), red(coarser, 30, y));  // one 48-pixel cell
}

}  // namespace
