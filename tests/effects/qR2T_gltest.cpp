// Render targets on Mesa, with framebuffer objects and from the back buffer.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/globals.h"
#include "effects/qR2T.h"
#include "support/GLDraw.h"
#include "support/GLFrameCheck.h"
#include "support/TestSupport.h"

using testsupport::glInteger;
using testsupport::near;

namespace {

// The window is 160 by 120; with the requested side of 64 set in useMode, a capture is 64 by 64 in
// both modes, since 64 also fits inside the window.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Fills the rectangle of normalised device coordinates in one colour.
void fillRect(float x0, float y0, float x1, float y1, float r, float g, float b) {
    // Both matrices are reset to identity so the rectangle is placed in device coordinates,
    // whatever matrices qR2T or an earlier draw left behind.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(r, g, b);
    glRectf(x0, y0, x1, y1);
}

// Four quadrants: red lower left, green lower right, blue upper left, white upper right.
void drawQuadrants() {
    fillRect(-1, -1, 0, 0, 1, 0, 0);
    fillRect(0, -1, 1, 0, 0, 1, 0);
    fillRect(-1, 0, 0, 1, 0, 0, 1);
    fillRect(0, 0, 1, 1, 1, 1, 1);
}

// Reads one mipmap level back as tightly packed RGBA bytes, sized from that level's own width and
// height, and leaves no texture bound.
std::vector<unsigned char> texels(GLuint texture, int level) {
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return px;
}

// Row 0 is the bottom row, as GL stores it, so y counts upwards; for side 64, x 48 and y 16 the
// texel starts at byte (16 * 64 + 48) * 4 = 4288.
std::vector<int> texel(const std::vector<unsigned char>& px, int side, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * side + x) * 4;
    return {px[at], px[at + 1], px[at + 2], px[at + 3]};
}

class R2TFixture : public ::testing::Test {
protected:
    // Every test of the suite shares this one context, sized like the window; useMode resets the
    // GL and global state that each test relies on.
    static void SetUpTestSuite() { gl = new testsupport::GLContext(kWidth, kHeight); }
    static void TearDownTestSuite() {
        delete gl;
        gl = nullptr;
    }
    // A failed ASSERT_TRUE returns only from this helper, so the calling test goes on and reports
    // its own failures.
    void useMode(bool fbo) {
        ASSERT_TRUE(gl->ok());
        openGL.fbo = fbo;
        mainWindow.width = kWidth;
        mainWindow.height = kHeight;
        // The requested capture side; the tests that change it or the multisample count rely on
        // this reset before the next test.
        mainWindow.texture = 64;
        mainWindow.multisample = 0;
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glViewport(0, 0, kWidth, kHeight);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // glGetError returns one pending error per call, so it is read until none is left; the
        // final glGetError checks then see only the test's own errors.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    static testsupport::GLContext* gl;
};
testsupport::GLContext* R2TFixture::gl = nullptr;

// The parameter chooses the mode: true captures through a framebuffer object, false from the back
// buffer.
class R2TModes : public R2TFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { useMode(GetParam()); }
    bool fbo() const { return GetParam(); }
};

// Gives each instance a readable suffix, so a failure names the mode it ran in.
std::string modeName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Framebuffer" : "BackBuffer";
}

TEST_P(R2TModes, CapturesThePatternAndRestoresTheCaller) {
    qR2T r2t;
    r2t.name = "postprocess.drain";
    // The side comes from mainWindow.texture (64), and the mode from openGL.fbo, which useMode has
    // just set.
    ASSERT_TRUE(r2t.createTarget());
    EXPECT_EQ(r2t.useFramebuffer, fbo());
    EXPECT_EQ(r2t.texture.name, "postprocess.drain.r2t");
    EXPECT_EQ(r2t.width, 64u);
    EXPECT_EQ(r2t.height, 64u);
    ASSERT_NE(r2t.texture.id, 0u);
    // The capture's texture is not registered in the global texture cache under its name.
    EXPECT_EQ(textureCache.count(r2t.texture.name), 0u);

    // A grey of 0.5 reads back as about 128; it stands for what the caller drew before the
    // capture.
    fillRect(-1, -1, 1, 1, 0.5f, 0.5f, 0.5f);  // the frame so far
    glEnable(GL_TEXTURE_2D);
    // Made before begin, so stacksKept can compare the state after end with the state at this
    // point.
    const testsupport::GLFrameCheck frame;
    r2t.begin();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // During a capture the viewport is the target's side, not the window's.
    EXPECT_EQ(viewport[2], 64);
    EXPECT_EQ(viewport[3], 64);
    // Texturing is switched off while drawing, so the plain colour quads are not changed by any
    // texture.
    glDisable(GL_TEXTURE_2D);
    drawQuadrants();
    glEnable(GL_TEXTURE_2D);
    r2t.end();

    EXPECT_TRUE(frame.stacksKept());
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kWidth);
    EXPECT_EQ(viewport[3], kHeight);
    // end leaves no texture bound.
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0);
    // Back-buffer mode leaves texturing off; framebuffer mode as it was.
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D) == GL_TRUE, fbo());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    auto px = texels(r2t.texture.id, 0);
    // In a 64-texel capture, (16, 16) is the middle of the lower left quadrant and (48, 48) the
    // middle of the upper right, so each probe falls well inside one colour.
    EXPECT_TRUE(near(texel(px, 64, 16, 16), 255, 0, 0));
    EXPECT_TRUE(near(texel(px, 64, 48, 16), 0, 255, 0));
    EXPECT_TRUE(near(texel(px, 64, 16, 48), 0, 0, 255));
    EXPECT_TRUE(near(texel(px, 64, 48, 48), 255, 255, 255));

    // The end of a back-buffer capture clears the whole back buffer; a
    // framebuffer capture leaves the frame as it was.
    const int grey = fbo() ? 128 : 0;
    // The two probes sit in opposite corners of the 160 by 120 window, so they show the effect on
    // the whole buffer, not only on the captured 64 by 64 corner.
    EXPECT_TRUE(near(gl->pixel(20, 20), grey, grey, grey, 2));
    EXPECT_TRUE(near(gl->pixel(150, 110), grey, grey, grey, 2));
}

// A back-buffer capture copies whatever lies under the drawing, here the earlier blue; a
// framebuffer capture starts from black.
TEST_P(R2TModes, OnlyFramebufferCapturesStartCleared) {
    qR2T r2t;
    r2t.name = "t";
    r2t.createTarget();
    fillRect(-1, -1, 1, 1, 0, 0, 1);
    r2t.begin();
    fillRect(-0.5f, -0.5f, 0.5f, 0.5f, 1, 1, 0);
    r2t.end();
    auto px = texels(r2t.texture.id, 0);
    // The yellow square spans -0.5 to 0.5, which is texels 16 to 48 of 64, so (32, 32) lies inside
    // it and (2, 2) lies outside it.
    EXPECT_TRUE(near(texel(px, 64, 32, 32), 255, 255, 0));
    if (fbo())
        EXPECT_TRUE(near(texel(px, 64, 2, 2), 0, 0, 0));
    else
        EXPECT_TRUE(near(texel(px, 64, 2, 2), 0, 0, 255));
}

TEST_P(R2TModes, SideComesFromTheWindowAndFitsItInBackBufferMode) {
    // Each case holds the requested side and the side expected in framebuffer mode and in
    // back-buffer mode.
    struct Case {
        int texture;
        unsigned framebuffer;
        unsigned backBuffer;
    };
    // In back-buffer mode the side is held to the window's smaller edge of 120, so 256 and 512
    // both become 120 while 100 stays as it is; a request of 0 gives a side of 1 in both modes.
    for (const Case& c : {Case{256, 256, 120}, Case{512, 512, 120}, Case{100, 100, 100}, Case{0, 1, 1}}) {
        SCOPED_TRACE(c.texture);
        mainWindow.texture = c.texture;
        qR2T r2t;
        r2t.name = "t";
        r2t.createTarget();
        const unsigned side = fbo() ? c.framebuffer : c.backBuffer;
        EXPECT_EQ(r2t.width, side);
        EXPECT_EQ(r2t.height, side);
        GLint w = 0;
        glBindTexture(GL_TEXTURE_2D, r2t.texture.id);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glBindTexture(GL_TEXTURE_2D, 0);
        // The texture's storage must have the same side as the reported width.
        EXPECT_EQ(static_cast<unsigned>(w), side);
        r2t.begin();
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(static_cast<unsigned>(viewport[2]), side);
        r2t.end();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// Bool() runs every TEST_P twice, named BackBuffer and Framebuffer by modeName.
INSTANTIATE_TEST_SUITE_P(Modes, R2TModes, ::testing::Bool(), modeName);

// For the tests that need framebuffer mode only.
class R2TFramebuffer : public R2TFixture {
protected:
    void SetUp() override { useMode(true); }
};

TEST_F(R2TFramebuffer, SingleSampleSetUsesADepthTextureAndMakesTheMipmapsADrawReads) {
    qR2T r2t;
    r2t.name = "t";
    r2t.createTarget();
    ASSERT_TRUE(r2t.useFramebuffer);
    EXPECT_EQ(r2t.colourInfo.internalFormat, static_cast<GLenum>(GL_RGBA8));
    // Without multisampling, depth goes into a 24-bit depth texture; there is no resolve
    // framebuffer or colour renderbuffer, and the target texture itself is the colour attachment.
    EXPECT_EQ(r2t.depthInfo.bits, 24);
    EXPECT_EQ(r2t.format.samples, 0);
    EXPECT_NE(r2t.handles.depthTexture, 0u);
    EXPECT_EQ(r2t.handles.resolveFramebuffer, 0u);
    EXPECT_EQ(r2t.handles.colourRenderbuffer, 0u);
    EXPECT_EQ(r2t.handles.colourTexture, r2t.texture.id);

    r2t.begin();
    fillRect(-1, -1, 1, 1, 0.25f, 0.5f, 1);
    // The depth attachment works: a nearer quad hides a farther one.
    glEnable(GL_DEPTH_TEST);
    glColor3f(1, 0, 0);
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, -0.5f);
    glVertex3f(0, -1, -0.5f);
    glVertex3f(0, 0, -0.5f);
    glVertex3f(-1, 0, -0.5f);
    glEnd();
    glColor3f(0, 1, 0);
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, 0.5f);
    glVertex3f(0, -1, 0.5f);
    glVertex3f(0, 0, 0.5f);
    glVertex3f(-1, 0, 0.5f);
    glEnd();
    glDisable(GL_DEPTH_TEST);
    r2t.end();
    auto level0 = texels(r2t.texture.id, 0);
    EXPECT_TRUE(near(texel(level0, 64, 8, 8), 255, 0, 0));
    GLint minFilter = 0;
    glBindTexture(GL_TEXTURE_2D, r2t.texture.id);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    // The target texture uses trilinear minification, so how far a draw shrinks it decides how
    // many levels it can read.
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    auto maxLevel = [&] {
        GLint level = -1;
        glBindTexture(GL_TEXTURE_2D, r2t.texture.id);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &level);
        glBindTexture(GL_TEXTURE_2D, 0);
        return level;
    };
    // A draw that magnifies reads level 0 only.
    EXPECT_EQ(maxLevel(), 0);
    // A 64-texel texture drawn onto 64 pixels does not shrink, so the maximum level stays at 0.
    glViewport(0, 0, 64, 64);
    r2t.makeLevels(TextureReach{});
    EXPECT_EQ(maxLevel(), 0);
    // A draw at a quarter of the size reads levels 0 to 3; the smaller ones
    // hold the capture's average.
    glViewport(0, 0, 16, 16);
    r2t.makeLevels(TextureReach{});
    EXPECT_EQ(maxLevel(), 3);
    auto level1 = texels(r2t.texture.id, 1);
    // Level 1 is 32 wide and (24, 24) lies in its upper right quarter, clear of the red corner, so
    // it holds the fill: 0.25, 0.5 and 1 times 255 give about 64, 128 and 255.
    EXPECT_TRUE(near(texel(level1, 32, 24, 24), 64, 128, 255));
    // A draw whose reach is not known gets the whole chain.
    r2t.makeLevels(TextureReach::unknown());
    EXPECT_EQ(maxLevel(), kAllLevels);
    // The next capture puts the old levels out of reach again.
    r2t.begin();
    fillRect(-1, -1, 1, 1, 0, 1, 0);
    r2t.end();
    EXPECT_EQ(maxLevel(), 0);
    // The viewport was changed by hand above and is set back to the window.
    glViewport(0, 0, kWidth, kHeight);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Texels of a capture of a white triangle on black that are neither black nor white.
int edgeTexels(qR2T& r2t) {
    r2t.begin();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 1, 1);
    glBegin(GL_TRIANGLES);
    glVertex2f(-0.9f, -0.8f);
    glVertex2f(0.8f, -0.3f);
    glVertex2f(-0.2f, 0.9f);
    glEnd();
    r2t.end();
    auto px = texels(r2t.texture.id, 0);
    int partial = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        if (px[i] > 20 && px[i] < 235) ++partial;
    return partial;
}

TEST_F(R2TFramebuffer, MultisampledSetIsResolvedIntoTheTexture) {
    // GTEST_SKIP ends the test here, without failing it, on drivers that cannot give four samples.
    if (glInteger(GL_MAX_SAMPLES_EXT) < 4) GTEST_SKIP() << "fewer than 4 samples";
    // Made before multisample is raised, so this one stays single-sample.
    qR2T plain;
    plain.name = "plain";
    plain.createTarget();
    mainWindow.multisample = 4;
    qR2T r2t;
    r2t.name = "t";
    r2t.createTarget();
    ASSERT_TRUE(r2t.useFramebuffer);
    // The driver may grant more samples than requested, while the coverage count keeps the
    // requested 4.
    EXPECT_GE(r2t.format.samples, 4);
    EXPECT_EQ(r2t.format.coverageSamples, 4);
    // A multisampled target draws into colour and depth renderbuffers, which are resolved into the
    // texture through a separate framebuffer; it has no depth texture.
    EXPECT_NE(r2t.handles.resolveFramebuffer, 0u);
    EXPECT_NE(r2t.handles.colourRenderbuffer, 0u);
    EXPECT_NE(r2t.handles.depthRenderbuffer, 0u);
    EXPECT_EQ(r2t.handles.depthTexture, 0u);
    // Single-sample edges are hard; resolved ones are smoothed.
    EXPECT_EQ(edgeTexels(plain), 0);
    EXPECT_GT(edgeTexels(r2t), 20);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(R2TFramebuffer, RefusedSetFallsBackToTheBackBufferWithOneLine) {
    // 2 * max + 1 is more than the largest sample count the driver reports.
    mainWindow.multisample = glInteger(GL_MAX_SAMPLES_EXT) * 2 + 1;  // more than the driver grants
    testing::internal::CaptureStderr();
    qR2T first;
    first.name = "first";
    first.createTarget();
    qR2T second;
    second.name = "second";
    second.createTarget();
    const std::string err = testing::internal::GetCapturedStderr();
    // The message must start the captured text and, as the newline count below shows, be printed
    // once, even though two targets fall back.
    EXPECT_EQ(err.find("render targets: the driver refused"), 0u) << err;
    EXPECT_NE(err.find("capturing from the back buffer"), std::string::npos);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The fallback clears the global mode, so later targets also capture from the back buffer.
    EXPECT_FALSE(openGL.fbo);
    for (qR2T* r2t : {&first, &second}) {
        EXPECT_FALSE(r2t->useFramebuffer);
        EXPECT_EQ(r2t->width, 64u);
        EXPECT_EQ(r2t->handles.framebuffer, 0u);
        r2t->begin();
        drawQuadrants();
        r2t->end();
        auto px = texels(r2t->texture.id, 0);
        // Even after the fallback, each capture still holds the whole quadrant pattern.
        EXPECT_TRUE(near(texel(px, 64, 48, 48), 255, 255, 255));
        EXPECT_TRUE(near(texel(px, 64, 16, 16), 255, 0, 0));
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(R2TFramebuffer, StatusChecksAreQuietAndNameTheFailure) {
    GLuint fb = 0;
    glGenFramebuffersEXT(1, &fb);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb);
    testing::internal::CaptureStderr();
    // A new framebuffer with nothing attached is incomplete; with true the check reports false and
    // writes nothing.
    EXPECT_FALSE(checkFramebufferStatus(true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The threadsafe style runs the death statement in a freshly started child process, not in a
    // fork of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkFramebufferStatus(false), ::testing::ExitedWithCode(255),
                "Morvane: Framebuffer incomplete, missing attachment\n");
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDeleteFramebuffersEXT(1, &fb);
    // The default framebuffer is complete, so the same check now passes.
    EXPECT_TRUE(checkFramebufferStatus(false));

    struct Case {
        GLenum status;
        const char* text;
    };
    // The complete status, the incomplete-attachment status and an unknown 0 map to an empty text;
    // each of the other statuses has its own message.
    const Case cases[] = {
        {GL_FRAMEBUFFER_COMPLETE_EXT, ""},
        {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT, ""},
        {0, ""},
        {GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT, "Framebuffer incomplete, attached images must have same dimensions"},
        {GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT, "Framebuffer incomplete, attached images must have same format"},
        {GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT, "Framebuffer incomplete, missing draw buffer"},
        {GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT, "Framebuffer incomplete, missing read buffer"},
        {GL_FRAMEBUFFER_UNSUPPORTED_EXT, "Unsupported framebuffer format"},
    };
    for (const Case& c : cases) EXPECT_STREQ(framebufferStatusText(c.status), c.text) << c.status;
}

}  // namespace
