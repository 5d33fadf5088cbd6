/*
 * Checks, against a real GL context, what the particle sets draw and what GL state they leave:
 * quad size and facing, colour and alpha by life, sprite orientation, additive blending, depth
 * handling, the cells path and sprite loading. The ParticlesGL fixture owns a 64 x 64 context with
 * an orthographic view of 16 units, so one unit is 4 pixels and a quad of size 1 covers 16 x 16
 * pixels. The fixture clears textureCache and makes a fresh 4 x 4 white sprite for every test.
 * Tests that change matrices or depth settings put them back before they end. ParticleCells builds
 * its own 256 x 256 context and framebuffer for each depth size.
 */
#include <gtest/gtest.h>
#include <epoxy/gl.h>
#include <GL/glu.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "core/globals.h"
#include "effects/qParticlesNimbral.h"
#include "support/GLDraw.h"
#include "support/GLFrameCheck.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

using namespace testsupport;

// Opaque white and black RGBA texels for makeTexture; SpriteIsUprightOnScreen expects the first
// colour given to show on the left half of the quad.
const unsigned char kWhite[4] = {255, 255, 255, 255};
const unsigned char kBlack[4] = {0, 0, 0, 255};

// Lit pixels' bounding box.
struct Box {
    // The minimums start above any pixel coordinate and the maximums at -1, so the first lit pixel
    // sets all four. With no lit pixel, width() and height() come out negative.
    int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1, lit = 0;
    // Both ends are inclusive: a quad lit from x 24 to 39 is 39 - 24 + 1 = 16 pixels wide.
    int width() const { return maxX - minX + 1; }
    int height() const { return maxY - minY + 1; }
};

// A 64 x 64 view of x and y from -8 to 8 (4 pixels a unit), depth -1 to 1,
// looking down -z.
class ParticlesGL : public ::testing::Test {
protected:
    // The ASSERT aborts the test when the context could not be made. Clearing textureCache stops
    // an id cached by an earlier test, whose texture may be deleted, from being reused here.
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        textureCache.clear();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // 16 units over 64 pixels gives the 4 pixels a unit that every expected width below is
        // based on; z 0 lands at window depth 0.5.
        glOrtho(-8, 8, -8, 8, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        clear(0);
        sprite = makeTexture(4, kWhite);
    }
    // Only the sprite is deleted here; the context is a member and goes with the fixture.
    void TearDown() override { glDeleteTextures(1, &sprite); }
    // Besides the colour, the depth buffer is reset to the far value 1, so a later depth test
    // starts from a cleared buffer.
    void clear(float grey) {
        glClearColor(grey, grey, grey, 1);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // One particle at the origin with the given life and size.
    void single(qParticlesTexture& set, float life = 1, Vec3 size = {1, 1, 1}) {
        // allocate gives fresh records, which particles_test expects at the origin with zero
        // velocity, so the particle sits at the view's centre.
        set.allocate(1);
        set.particles[0].life = life;
        set.particles[0].size = size;
        set.texture.id = sprite;
    }
    // Only the red byte of each RGBA pixel is compared with threshold. The default of 128 ignores
    // dim edges; litBox(0) counts any pixel that is not pure black.
    Box litBox(int threshold = 128) {
        Box b;
        const std::vector<unsigned char> px = gl.readPixels();
        for (int y = 0; y < gl.height(); ++y)
            for (int x = 0; x < gl.width(); ++x)
                if (px[(static_cast<size_t>(y) * gl.width() + x) * 4] > threshold) {
                    b.minX = std::min(b.minX, x);
                    b.maxX = std::max(b.maxX, x);
                    b.minY = std::min(b.minY, y);
                    b.maxY = std::max(b.maxY, y);
                    ++b.lit;
                }
        return b;
    }

    // Constructed with the fixture, so SetUp can check it before any GL call.
    GLContext gl{64, 64};
    GLuint sprite = 0;
};

// Each case expects a lit rectangle of 16 pixels times the size on each axis (size 3 gives 48,
// size {2, 1, 1} gives 32 x 16). Because lit must equal width × height, a quad tilted by the
// modelview rotation would fail. The centre is checked as minX + maxX + 1 = 2 × centre, for
// example 24 + 39 + 1 = 64. The translation (2, -1) moves the centre 8 pixels right and 4 down,
// giving (40, 28); the rotation that follows does not move the origin.
TEST_F(ParticlesGL, QuadIsFourUnitsTimesItsSizeAndFacesTheCamera) {
    struct Case {
        const char* what;
        std::function<void()> view;
        Vec3 size;
        int width, height, centreX, centreY;
    };
    const Case cases[] = {
        {"identity", [] {}, {1, 1, 1}, 16, 16, 32, 32},
        {"size 3", [] {}, {3, 3, 3}, 48, 48, 32, 32},
        {"per axis", [] {}, {2, 1, 1}, 32, 16, 32, 32},
        {"turned", [] { glRotatef(40, 1, 2, 3); }, {1, 1, 1}, 16, 16, 32, 32},
        {"turned the other way", [] { glRotatef(-75, 0.3f, -1, 0.2f); }, {3, 3, 3}, 48, 48, 32, 32},
        {"moved and turned",
         [] {
             glTranslatef(2, -1, 0);
             glRotatef(130, 0, 1, 1);
         },
         {1, 1, 1}, 16, 16, 40, 28},
    };
    for (const Case& c : cases) {
        clear(0);
        glLoadIdentity();
        // The case's view is applied on top of the identity loaded just before, so cases do not
        // stack.
        c.view();
        // A fresh set each case, so nothing from the previous case's particle carries over.
        qParticlesNimbralStatic1 set;
        single(set, 1, c.size);
        set.render();
        const Box b = litBox();
        EXPECT_EQ(b.width(), c.width) << c.what;
        EXPECT_EQ(b.height(), c.height) << c.what;
        EXPECT_EQ(b.lit, c.width * c.height) << c.what << ": a full rectangle, parallel to the screen";
        EXPECT_EQ(b.minX + b.maxX + 1, 2 * c.centreX) << c.what;
        EXPECT_EQ(b.minY + b.maxY + 1, 2 * c.centreY) << c.what;
    }
    // Leaves the modelview as SetUp made it for the rest of the test.
    glLoadIdentity();
}

TEST_F(ParticlesGL, FacesAPerspectiveCameraInTheTurnedWorld) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A perspective projection replaces the fixture's orthographic one for this test only; the
    // next SetUp restores it.
    gluPerspective(60, 1, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The camera aims at the origin, where the particle sits, so its projection lands in the
    // middle of the 64 x 64 view.
    gluLookAt(30, -20, 45, 0, 0, 0, 0, 1, 0);
    // These world rotations must not tilt the quad; it should still come out square and filled.
    glRotatef(-90, 1, 0, 0);
    glRotatef(180, 0, 0, 1);
    qParticlesNimbralStatic1 set;
    single(set, 1, {2, 2, 2});
    set.render();
    const Box b = litBox();
    ASSERT_GT(b.lit, 0);
    EXPECT_NEAR(b.width(), b.height(), 1);
    // The tolerance of width + height allows a ragged one-pixel rim around the filled rectangle.
    EXPECT_NEAR(b.lit, b.width() * b.height(), b.width() + b.height());
    // The origin is the view's centre.
    EXPECT_NEAR(b.minX + b.maxX + 1, 64, 1);
    EXPECT_NEAR(b.minY + b.maxY + 1, 64, 1);
    glLoadIdentity();
}

// Life 0.5 takes the ramp's mid grey, about 128, times alpha 0.5, which adds about 64. At life 1
// the sum 255 + 40 clamps to 255.
TEST_F(ParticlesGL, ColourAndAlphaFollowLife) {
    struct Case {
        float life;
        bool textured;
        int expected;
        const char* what;
    };
    // Over a background of 40: the ramp colour times alpha is added.
    const Case cases[] = {
        {1, true, 255, "life 1: white at full alpha"},
        {0.5f, true, 40 + 64, "half grey at half alpha"},
        {0, true, 40, "life 0 draws nothing"},
        {-0.5f, true, 40, "below 0 draws nothing"},
        {1, false, 255, "no sprite: the ramp colour alone"},
    };
    for (const Case& c : cases) {
        clear(40 / 255.0f);
        qParticlesNimbralStatic1 set;
        single(set, c.life);
        // Id 0 draws without a sprite; life 1 must still give full white.
        if (!c.textured) set.texture.id = 0;
        set.render();
        const std::vector<int> px = gl.pixel(32, 32);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(px[k], c.expected, 2) << c.what;
        // Pixel 20 is 12 pixels left of centre, outside the 16-pixel quad that spans 24 to 39, so
        // the background must be untouched.
        EXPECT_TRUE(near(gl.pixel(20, 32), 40, 40, 40, 1)) << c.what << ": outside the quad";
    }
}

TEST_F(ParticlesGL, SpriteIsUprightOnScreen) {
    // A 4 x 4 texture that ParticlesGL expects to split into a white left half and a black right
    // half.
    const GLuint split = makeTexture(4, kWhite, kBlack);
    for (float angle : {0.0f, 90.0f, 210.0f}) {
        clear(0);
        glLoadIdentity();
        // Rolling the view about z must not roll the sprite: texture left and right stay screen
        // left and right.
        glRotatef(angle, 0, 0, 1);
        qParticlesNimbralStatic1 set;
        single(set);
        set.texture.id = split;
        set.render();
        // Pixels 27 and 37 lie 5 pixels either side of the centre, both inside the quad and away
        // from the split.
        EXPECT_TRUE(near(gl.pixel(27, 32), 255, 255, 255)) << angle << ": left half white";
        EXPECT_TRUE(near(gl.pixel(37, 32), 0, 0, 0)) << angle << ": right half black";
    }
    glLoadIdentity();
    glDeleteTextures(1, &split);
}

TEST_F(ParticlesGL, AdditiveDrawingDoesNotDependOnOrder) {
    const float lives[3] = {0.3f, 0.6f, 0.9f};
    const Vec3 places[3] = {{0, 0, 0}, {1, 0.5f, 0.2f}, {-0.5f, 1, -0.3f}};
    // order permutes which life and position go to which array slot, so the same three particles
    // are drawn in a different order.
    auto draw = [&](const int order[3]) {
        clear(0.1f);
        qParticlesNimbralStatic1 set;
        set.allocate(3);
        set.texture.id = sprite;
        for (int i = 0; i < 3; ++i) {
            set.particles[i].life = lives[order[i]];
            set.particles[i].position = places[order[i]];
        }
        set.render();
        return gl.readPixels();
    };
    const int first[3] = {0, 1, 2}, reversed[3] = {2, 1, 0}, mixed[3] = {1, 2, 0};
    const std::vector<unsigned char> a = draw(first);
    // Byte-for-byte equality: additive blending with no depth writes makes the result independent
    // of draw order.
    EXPECT_EQ(a, draw(reversed));
    EXPECT_EQ(a, draw(mixed));
    // Where all three overlap the frame gains the sum of ramp colour x life.
    qParticlesTexture ramp;
    // Starts from the 0.1 clear value. Each particle's offset is under 1.2 units (about 5 pixels)
    // and its quad reaches 8 pixels from its centre, so all three cover pixel (32, 32).
    float sum = 0.1f;
    // A fresh qParticlesTexture gives the default ramp, so each particle adds the ramp's red at
    // its life, times that life as alpha.
    for (float life : lives) sum += ramp.palette.getColor(life)[0] * life;
    EXPECT_NEAR(a[(32 * 64 + 32) * 4], std::min(255.0f, sum * 255), 3);
}

TEST_F(ParticlesGL, DrawRestoresStateButLeavesColourAndSprite) {
    glEnable(GL_LIGHTING);
    glDepthMask(GL_TRUE);
    // The snapshot is taken after lighting and the depth mask are set, so both passes are compared
    // with that state.
    const GLFrameCheck frame;
    for (int n : {0, 1}) {
        qParticlesNimbralStatic1 set;
        set.texture.id = sprite;
        // With n 0 the set stays empty, yet the binding check below still expects the sprite bound
        // afterwards.
        if (n) single(set, 0.5f);
        clear(0);
        // Unbinding first means a bound sprite afterwards can only come from render.
        glBindTexture(GL_TEXTURE_2D, 0);
        set.render();
        GLint bound = -1;
        GLboolean mask = GL_FALSE;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_TRUE(frame.stacksKept()) << n;
        EXPECT_TRUE(mask) << n;
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << n;
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << n;
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST)) << n;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << n;
        EXPECT_EQ(static_cast<GLuint>(bound), sprite) << n;
        if (n) {
            GLfloat colour[4];
            glGetFloatv(GL_CURRENT_COLOR, colour);
            // Life 0.5 gives grey 0.5 at alpha 0.5, so all four components of the current colour
            // are 0.5.
            for (float c : colour) EXPECT_NEAR(c, 0.5f, 1e-3f) << "the last particle's colour";
        } else {
            EXPECT_EQ(litBox(0).lit, 0) << "an empty set draws nothing";
        }
    }
    glDisable(GL_LIGHTING);
}

TEST_F(ParticlesGL, DepthIsTestedAsSetButNeverWritten) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    qParticlesNimbralStatic1 set;
    single(set);  // at depth 0.5
    set.render();
    EXPECT_TRUE(near(gl.pixel(32, 32), 255, 255, 255));
    // The particle passes GL_LESS against the cleared 1.0, but the depth buffer must stay at 1:
    // render writes no depth.
    GLfloat depth = 0;
    glReadPixels(32, 32, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_FLOAT_EQ(depth, 1.0f);

    glClearColor(0, 0, 0, 1);
    // Depth 0.25 is nearer than the particle's 0.5, so GL_LESS must now reject it.
    glClearDepth(0.25);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    set.render();
    EXPECT_TRUE(near(gl.pixel(32, 32), 0, 0, 0)) << "behind what is drawn";
    // render must leave the caller's depth test enabled.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glDisable(GL_DEPTH_TEST);
    glClearDepth(1);
}

// A cloud that its part draws over cleared depth leaves the test out only
// where every quad passes it, so the picture is the one the test gives. A
// nearer surface written first (against the promise, only to see the choice)
// shows it: a left-out test lets the sprite through.
TEST_F(ParticlesGL, OverClearedDepthTheTestIsLeftOutOnlyWhereEveryQuadPassesIt) {
    struct Case {
        const char* what;
        bool promised;
        GLenum test;
        float cleared;
        // In this view, window depth is (1 - z) / 2: z 0 is 0.5, z -1 is 1.0 and z -0.6 is 0.8.
        float z;         // the sprite's, in the view's -1 (far) to 1 (near)
        // A surface at z 0.5 is depth 0.25, nearer than a sprite at z 0; with GL_GREATER the
        // surface at -0.5 is depth 0.75, which a sprite at 0.5 fails.
        float surfaceZ;  // of the surface that hides it while the test is on
        bool leftOut;
    };
    const Case cases[] = {
        {"not promised", false, GL_LESS, 1, 0, 0.5f, false},
        {"less, nearer than the clear value", true, GL_LESS, 1, 0, 0.5f, true},
        {"less, at the far end", true, GL_LESS, 1, -1, 0.5f, false},
        {"less, behind a nearer clear value", true, GL_LESS, 0.75f, -0.6f, 0.5f, false},
        {"less-or-equal, at the far end", true, GL_LEQUAL, 1, -0.999f, 0.5f, true},
        {"always", true, GL_ALWAYS, 1, -0.999f, 0.5f, true},
        {"greater", true, GL_GREATER, 0, 0, -0.5f, false},
    };
    glEnable(GL_DEPTH_TEST);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qParticlesNimbralStatic1 set;
        single(set);
        set.particles[0].position = {0, 0, c.z};
        std::vector<std::vector<unsigned char>> pictures;
        for (bool flagged : {false, true}) {
            // The first pass never sets the flag, so pictures[0] is the reference that the
            // ordinary depth test gives.
            set.overClearedDepth = flagged && c.promised;
            glClearColor(0, 0, 0, 1);
            glClearDepth(c.cleared);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glDepthFunc(c.test);
            set.render();
            pictures.push_back(gl.readPixels());
            EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        }
        EXPECT_EQ(pictures[0], pictures[1]) << "over cleared depth the picture is the one the test gives";

        // The clear depth is still c.cleared from the loop above.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // GL_ALWAYS with colour writes masked lays only the surface's depth into the buffer,
        // leaving the picture black.
        glDepthFunc(GL_ALWAYS);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glBegin(GL_QUADS);
        glVertex3f(-8, -8, c.surfaceZ);
        glVertex3f(8, -8, c.surfaceZ);
        glVertex3f(8, 8, c.surfaceZ);
        glVertex3f(-8, 8, c.surfaceZ);
        glEnd();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthFunc(c.test);
        // set still has overClearedDepth as the flagged pass left it. A white centre therefore
        // means the depth test was skipped.
        set.render();
        EXPECT_EQ(near(gl.pixel(32, 32), 255, 255, 255), c.leftOut);
    }
    // Puts back the fixture's depth defaults.
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glClearDepth(1);
}

// A heap of sprites on a few tiles goes through the cells: the picture is
// the one drawn in place but for rounding in the last bit of a few pixels,
// what is in front still hides the sprites, and GL is left as it was; for a
// picture of each depth size the cells can take (a window's may have 32 bits).
class ParticleCells : public ::testing::TestWithParam<GLenum> {};

TEST_P(ParticleCells, HeapedSpritesDrawnThroughCellsLookTheSame) {
    // A larger context of its own, so the heap covers many pixels at 16 pixels a unit.
    GLContext big{256, 256};
    ASSERT_TRUE(big.ok());
    textureCache.clear();
    // The picture: a framebuffer of 8-bit colour and the depth size under test.
    GLuint picture = 0, colour = 0, depth = 0;
    glGenRenderbuffersEXT(1, &colour);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour);
    // 8-bit colour matches readPixels' bytes; only the depth attachment varies with the parameter.
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, 256, 256);
    glGenRenderbuffersEXT(1, &depth);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GetParam(), 256, 256);
    glGenFramebuffersEXT(1, &picture);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, picture);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
    // An incomplete framebuffer would make every later comparison meaningless, so the test stops
    // here.
    ASSERT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
    const GLuint glow = makeTexture(16, kWhite);
    auto draw = [&](bool exact, bool& madeCells) {
        glViewport(0, 0, 256, 256);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-8, 8, -8, 8, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0.1f, 0.1f, 0.1f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // A near bar across the heap's lower half, written into the depth buffer.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glColor3f(0, 0, 0.5f);
        glBegin(GL_QUADS);
        // The bar covers y -2 to 0 (pixel rows 96 to 128) at z 0.5, depth 0.25, in front of the
        // heap at depth 0.5.
        glVertex3f(-8, -2, 0.5f);
        glVertex3f(8, -2, 0.5f);
        glVertex3f(8, 0, 0.5f);
        glVertex3f(-8, 0, 0.5f);
        glEnd();
        qParticlesTexture set;
        const float white[3] = {1, 1, 1};
        // An all-white ramp makes every sprite white, so only alpha decides brightness.
        set.palette.keys.clear();
        set.palette.addColor(0, white);
        set.palette.addColor(1, white);
        set.allocate(4000);
        // The same seed in both draws gives the same 4000 positions and lives. The positions stay
        // within ±1.5 units of the centre and the lives of 0.015 to 0.03 act as small alphas that
        // add up where sprites pile.
        std::srand(5);
        for (std::uint32_t i = 0; i < set.count; ++i) {
            set.particles[i].position = {randomUnit() * 1.5f, randomUnit() * 1.5f, 0};
            set.particles[i].life = 0.02f + 0.01f * randomUnit();
            set.particles[i].size = {0.3f, 0.3f, 0.3f};
        }
        set.texture.id = glow;
        // openGL.exactFrames chooses between drawing in place (true) and through the cells
        // (false); it is reset to false after the draw.
        openGL.exactFrames = exact;
        // The next framebuffer name before and after the draw: the cells make
        // one in between, which is still there.
        GLuint probe[2] = {0, 0};
        // Generating and deleting one name records where framebuffer names stand before the draw.
        glGenFramebuffersEXT(1, &probe[0]);
        glDeleteFramebuffersEXT(1, &probe[0]);
        testsupport::GLFrameCheck frame;
        set.render();
        EXPECT_TRUE(frame.clean());
        glGenFramebuffersEXT(1, &probe[1]);
        glDeleteFramebuffersEXT(1, &probe[1]);
        madeCells = false;
        // Any name between the two probes that is still a framebuffer was made by render and kept.
        for (GLuint name = probe[0]; name < probe[1]; ++name) madeCells = madeCells || glIsFramebufferEXT(name);
        openGL.exactFrames = false;
        glDisable(GL_DEPTH_TEST);
        return big.readPixels();
    };
    bool madeCells = false;
    const auto inPlace = draw(true, madeCells);
    EXPECT_FALSE(madeCells) << "exact frames draw in place";
    const auto cells = draw(false, madeCells);
    EXPECT_TRUE(madeCells) << "the heap goes through the cells";
    int differ = 0, largest = 0;
    for (size_t i = 0; i < inPlace.size(); i += 4)
        for (int k = 0; k < 3; ++k)
            if (inPlace[i + k] != cells[i + k]) {
                largest = std::max(largest, std::abs(inPlace[i + k] - cells[i + k]));
                ++differ;
            }
    EXPECT_LE(largest, 2);
    // At most 65 of the 65536 pixel channels may differ, by 2 at most.
    EXPECT_LE(differ, 256 * 256 / 1000);
    auto at = [&](const std::vector<unsigned char>& px, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * 256 + x) * 4;
        return std::vector<int>{px[i], px[i + 1], px[i + 2]};
    };
    // The heap's middle is lit; under the bar only the bar shows.
    EXPECT_GT(at(cells, 128, 136)[0], 100);
    // Row 112 is one unit below centre, under the bar: only its blue 0.5 (127) shows, since the
    // sprites behind fail GL_LESS.
    EXPECT_TRUE(near(at(cells, 128, 112), 0, 0, 127));
    EXPECT_TRUE(near(at(inPlace, 128, 112), 0, 0, 127));
    glDeleteTextures(1, &glow);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDeleteFramebuffersEXT(1, &picture);
    glDeleteRenderbuffersEXT(1, &colour);
    glDeleteRenderbuffersEXT(1, &depth);
}

INSTANTIATE_TEST_SUITE_P(DepthSizes, ParticleCells,
                         ::testing::Values(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT32),
                         [](const ::testing::TestParamInfo<GLenum>& info) {
                             // Gives each instance a readable name; GL_DEPTH_COMPONENT32 falls to
                             // the default.
                             switch (info.param) {
                                 case GL_DEPTH_COMPONENT16: return std::string("Depth16");
                                 case GL_DEPTH_COMPONENT24: return std::string("Depth24");
                                 default: return std::string("Depth32");
                             }
                         });

TEST_F(ParticlesGL, SpriteLoadsUncompressedMipmappedAndClamped) {
    // The archive maps the sprite's path to a 16 x 16 grey PNG, so init has a file to load.
    openArchive({{"data/glow.jpg", encodePng(solidImage(16, 16, {200, 200, 200}))}});
    qParticlesNimbralStatic2 set;
    ASSERT_TRUE(set.init());
    ASSERT_NE(set.texture.id, 0u);
    glBindTexture(GL_TEXTURE_2D, set.texture.id);
    GLint wrapS = 0, wrapT = 0, minFilter = 0, compressed = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    // Level 0 must not be stored compressed.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(wrapS, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(compressed, GL_FALSE);

    // The attractor cloud shares the cached sprite.
    qParticlesNimbralStatic4 cloud;
    ASSERT_TRUE(cloud.initPreset(7));
    EXPECT_EQ(cloud.texture.id, set.texture.id);
}

}  // namespace
