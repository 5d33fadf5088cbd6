/*
 * Checks qTexture in a real GL context, loading images generated into an archive. The tests cover
 * sides cut to powers of two (capped at 512 for the vendor value marked intel), flipping so row
 * zero is the bottom, and the GL state each flag set leaves. They also cover compressed pictures
 * kept as the driver's uncompressed texels, GL state left after an upload, a cache keyed by the
 * exact name, tightly packed rows, grey formats, screen-copy targets, the setters, and refusal of
 * images larger than GL_MAX_TEXTURE_SIZE. The fixture's helpers bind a texture, query or draw it,
 * then unbind, so their checks add no state of their own.
 */
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include "assets/qMesh.h"
#include "core/globals.h"
#include "support/FatalTrap.h"
#include "support/GLDraw.h"
#include "support/GLFrameCheck.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

using namespace testsupport;

// One size case holds the picture's real size and channel count, and the level-0 size load must
// produce. intel selects the vendor value under which sides are capped.
struct SizeCase {
    const char* file;
    int width, height, channels;
    int expectedWidth, expectedHeight;
    bool intel;
};

// Each expected side is the largest power of two not above the real side: 640→512, 480→256,
// 513→512, 3→2. With the cap, 1024→512, and 300x600 becomes 256x512.
const SizeCase kSizes[] = {
    {"data\\s640x480.png", 640, 480, 3, 512, 256, false},
    {"data\\s1x1.png", 1, 1, 4, 1, 1, false},
    {"data\\s513x3.png", 513, 3, 3, 512, 2, false},
    {"data\\s1024.png", 1024, 1024, 3, 1024, 1024, false},
    {"data\\s1024intel.png", 1024, 1024, 3, 512, 512, true},
    {"data\\s300x600intel.png", 300, 600, 4, 256, 512, true},
};

// 64 x 64 RGB of no pattern, top row first.
Image noiseImage() {
    // A linear congruential sequence starting from 7, so the archive entry and the test's own copy
    // hold the same 12288 bytes. Each byte is bits 16 to 23 of a step.
    Image noise{64, 64, 3, {}};
    unsigned seed = 7;
    for (int i = 0; i < 64 * 64 * 3; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise.pixels.push_back(static_cast<unsigned char>(seed >> 16));
    }
    return noise;
}

// Archive keys use forward slashes while textures are named with backslashes, so "data\\s1x1.png"
// is stored as "data/s1x1.png".
std::string archiveName(const std::string& file) {
    std::string s = file;
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

class TextureGL : public ::testing::Test {
protected:
    // Every size case is a solid (0, 200, 0) picture, with an opaque alpha added when it has four
    // channels. The identical green 8x8 entries have distinct names so each test uploads one no
    // other test has cached. "Green8e" differs from "green8e" only in case, for the cache-key
    // test.
    static void SetUpTestSuite() {
        std::map<std::string, std::string> entries;
        for (const SizeCase& c : kSizes)
            entries[archiveName(c.file)] = encodePng(solidImage(c.width, c.height,
                                                                c.channels == 3 ? std::initializer_list<unsigned char>{0, 200, 0}
                                                                                : std::initializer_list<unsigned char>{0, 200, 0, 255}));
        entries["data/bands.png"] = encodePng(twoBandImage(4, 4, {255, 0, 0}, {0, 0, 255}));
        entries["data/noise.png"] = encodePng(noiseImage());
        // The same picture as a BMP: stored bottom-up in the file, still flipped once.
        entries["data/bands.bmp"] = encodeBmp(twoBandImage(4, 4, {255, 0, 0}, {0, 0, 255}));
        Image rgb2x2{2, 2, 3, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}};
        entries["data/rgb2x2.png"] = encodePng(rgb2x2);
        entries["data/grey.png"] = encodePng(Image{2, 2, 1, {10, 20, 30, 40}});
        entries["data/greyalpha.png"] = encodePng(Image{2, 1, 2, {50, 128, 60, 255}});
        for (const char* n : {"data/green8.png", "data/green8b.png", "data/green8c.png", "data/green8d.png",
                              "data/green8e.png", "data/Green8e.png", "data/green8f.png"})
            entries[n] = encodePng(solidImage(8, 8, {0, 255, 0}));
        openArchive(entries);
    }

    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        textureCache.clear();  // names cached under an earlier test's context
        // The vendor is reset on both sides of a test so a test's intel setting never leaks into
        // the next. TearDown also turns off the progress screen enabled by the cache test.
        openGL.vendor = 0;
    }
    void TearDown() override {
        openGL.vendor = 0;
        progressScreen.enable = false;
    }

    static GLint level(GLuint id, int lvl, GLenum what) {
        GLint v = 0;
        glBindTexture(GL_TEXTURE_2D, id);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, lvl, what, &v);
        glBindTexture(GL_TEXTURE_2D, 0);
        return v;
    }
    static GLint param(GLuint id, GLenum what) {
        GLint v = 0;
        glBindTexture(GL_TEXTURE_2D, id);
        glGetTexParameteriv(GL_TEXTURE_2D, what, &v);
        glBindTexture(GL_TEXTURE_2D, 0);
        return v;
    }
    // Pack alignment is set to 1 because, for example, a 2x2 RGB level is 12 bytes with 6-byte
    // rows; at alignment 4 the rows would pad to 8 bytes and overrun the buffer. It is put back to
    // 4 afterwards.
    static std::vector<unsigned char> level0(GLuint id, GLenum format, int size) {
        std::vector<unsigned char> px(static_cast<size_t>(size));
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, px.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_2D, 0);
        return px;
    }
    // Draws the texture over the whole view and returns the centre pixel.
    std::vector<int> drawn(GLuint id, int quadPixels) {
        // The square viewport sets the drawn size, so 2 pixels minifies an 8-texel texture and 32
        // pixels magnifies it. A white current colour makes modulation return the texel colour
        // unchanged.
        glViewport(0, 0, quadPixels, quadPixels);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, id);
        glColor4f(1, 1, 1, 1);
        drawFullQuad();
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        auto p = gl.pixel(quadPixels / 2, quadPixels / 2);
        glViewport(0, 0, gl.width(), gl.height());
        return p;
    }

    GLContext gl{64, 64};
};

TEST_F(TextureGL, SidesAreCutToPowersOfTwoAndIntelToAtMost512) {
    for (const SizeCase& c : kSizes) {
        SCOPED_TRACE(c.file);
        // The vendor is set before each load because the side cap depends on it.
        openGL.vendor = c.intel ? 3 : 0;
        qTexture t;
        t.name = c.file;
        // Each case uses the flag set (true, true, false), whose upload state
        // UploadedStateOfEachFlagSet checks in detail.
        ASSERT_TRUE(t.load(true, true, false));
        EXPECT_EQ(level(t.id, 0, GL_TEXTURE_WIDTH), c.expectedWidth);
        EXPECT_EQ(level(t.id, 0, GL_TEXTURE_HEIGHT), c.expectedHeight);
        // Intel never gets compressed textures; the others keep the texels
        // their compressed form gives, uncompressed.
        EXPECT_EQ(level(t.id, 0, GL_TEXTURE_COMPRESSED), 0);
        // Under the intel vendor value the format follows the channel count; otherwise it is
        // always GL_RGBA8.
        EXPECT_EQ(level(t.id, 0, GL_TEXTURE_INTERNAL_FORMAT), c.intel ? (c.channels == 3 ? GL_RGB : GL_RGBA) : GL_RGBA8);
        // The colour survives the scaling.
        EXPECT_NEAR(drawn(t.id, 16)[1], 200, 4);
    }
}

TEST_F(TextureGL, EveryImageIsFlippedSoRowZeroIsTheBottom) {
    for (const char* file : {"data\\bands.png", "data\\bands.bmp"}) {
        SCOPED_TRACE(file);
        qTexture t;
        t.name = file;
        ASSERT_TRUE(t.load(false, true, true));
        // A 4x4 RGB level is 48 bytes. Bytes 0 to 2 are the first texel of row 0, and bytes 45 to
        // 47 are the last texel of row 3, so blue must come first and red last.
        auto px = level0(t.id, GL_RGB, 4 * 4 * 3);
        EXPECT_EQ((std::vector<int>{px[0], px[1], px[2]}), (std::vector<int>{0, 0, 255}));
        EXPECT_EQ((std::vector<int>{px[45], px[46], px[47]}), (std::vector<int>{255, 0, 0}));
    }
}

TEST_F(TextureGL, UploadedStateOfEachFlagSet) {
    qTexture plain;
    plain.name = "data\\green8.png";
    ASSERT_TRUE(plain.load(false, true, true));
    EXPECT_EQ(level(plain.id, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
    // An 8x8 texture has the levels 8, 4, 2 and 1, so level 3 is one texel wide.
    EXPECT_EQ(level(plain.id, 3, GL_TEXTURE_WIDTH), 1);  // full mipmap chain
    EXPECT_EQ(param(plain.id, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(param(plain.id, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(param(plain.id, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(param(plain.id, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);

    qTexture packed;
    packed.name = "data\\green8b.png";
    ASSERT_TRUE(packed.load(true, true, false));
    EXPECT_EQ(level(packed.id, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    EXPECT_EQ(param(packed.id, GL_TEXTURE_WRAP_S), GL_REPEAT);
    // Every level of the chain is kept too, so the texture is complete when minified.
    EXPECT_EQ(level(packed.id, 2, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    // At 2 pixels the quad samples a small level of the chain, and at 32 it magnifies level 0.
    // Both must give pure green.
    EXPECT_EQ(drawn(packed.id, 2), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(drawn(packed.id, 32), (std::vector<int>{0, 255, 0, 255}));

    // Without mipmaps the texture still samples (a mipmapping filter would leave it incomplete).
    qTexture single;
    single.name = "data\\green8c.png";
    ASSERT_TRUE(single.load(false, false, false));
    EXPECT_EQ(param(single.id, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(drawn(single.id, 2), (std::vector<int>{0, 255, 0, 255}));
}

// A compressed picture keeps, level by level, the texels of the compressed
// texture the driver makes of it, uncompressed (a software renderer samples
// them without decoding a block at every fetch): it draws the same, shrunk
// or magnified.
TEST_F(TextureGL, CompressedPicturesKeepTheTexelsOfTheirCompressedForm) {
    const Image noise = noiseImage();
    qTexture kept;
    kept.name = "data\\noise.png";
    ASSERT_TRUE(kept.load(true, true, false));
    // What the driver makes of the same rows, bottom row first as the loader uploads them.
    Image flipped = noise;
    // Row y of the copy takes row 63 - y of the noise, the same bottom-first order load uploads.
    for (int y = 0; y < 64; ++y)
        std::copy(noise.pixels.begin() + (63 - y) * 64 * 3, noise.pixels.begin() + (64 - y) * 64 * 3,
                  flipped.pixels.begin() + y * 64 * 3);
    GLuint compressed = 0;
    glGenTextures(1, &compressed);
    glBindTexture(GL_TEXTURE_2D, compressed);
    // Mipmap generation builds the driver's own chain from level 0, so each level can be compared
    // with the kept texture's level.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // An RGB source with a compressed internal format makes the driver compress it; the ASSERT
    // below confirms it did.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 flipped.pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_EQ(level(compressed, 0, GL_TEXTURE_COMPRESSED), 1);
    // Sides 64, 32, 16, 8, 4, 2 and 1: seven levels compared byte for byte.
    for (int lvl = 0, side = 64; side >= 1; ++lvl, side /= 2) {
        SCOPED_TRACE("level " + std::to_string(lvl));
        EXPECT_EQ(level(kept.id, lvl, GL_TEXTURE_COMPRESSED), 0);
        std::vector<unsigned char> a(static_cast<size_t>(side) * side * 4), b(a.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glBindTexture(GL_TEXTURE_2D, kept.id);
        glGetTexImage(GL_TEXTURE_2D, lvl, GL_RGBA, GL_UNSIGNED_BYTE, a.data());
        glBindTexture(GL_TEXTURE_2D, compressed);
        glGetTexImage(GL_TEXTURE_2D, lvl, GL_RGBA, GL_UNSIGNED_BYTE, b.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        EXPECT_EQ(a, b);
    }
    // Widths 5 and 23 shrink the texture by uneven factors, and 64 draws it one texel per pixel.
    // The whole framebuffer must match in each case.
    for (int quad : {5, 23, 64}) {
        SCOPED_TRACE("drawn " + std::to_string(quad) + " pixels wide");
        drawn(kept.id, quad);
        const auto fromKept = gl.readPixels();
        drawn(compressed, quad);
        EXPECT_EQ(gl.readPixels(), fromKept);
    }
    glDeleteTextures(1, &compressed);
}

TEST_F(TextureGL, UploadLeavesTexturingOffAndUnitZeroUnbound) {
    GLuint other = 0;
    glGenTextures(1, &other);
    glEnable(GL_TEXTURE_2D);
    // Another texture is bound and texturing enabled first, to show that the upload leaves unit
    // zero unbound with texturing off, not restored to this state.
    glBindTexture(GL_TEXTURE_2D, other);
    qTexture t;
    t.name = "data\\green8d.png";
    ASSERT_TRUE(t.load(true, true, false));
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    // A cache hit changes no GL state.
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, other);
    qTexture again;
    again.name = "data\\green8d.png";
    ASSERT_TRUE(again.load(false, false, true));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(other));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(TextureGL, SecondLoadIsACacheHitWithoutSteps) {
    progressScreen.enable = true;  // untextured loading screen: counts every step
    const uint32_t before = progressScreen.count;
    qTexture first, second;
    first.name = second.name = "data\\green8e.png";
    ASSERT_TRUE(first.load(true, true, false));
    // An uncached load counts four progress steps.
    EXPECT_EQ(progressScreen.count, before + 4);
    ASSERT_TRUE(second.load(true, true, false));
    EXPECT_EQ(progressScreen.count, before + 4);
    EXPECT_EQ(second.id, first.id);
    // findCached returns the id stored under the exact name the texture was loaded with.
    EXPECT_EQ(qTexture::findCached("data\\green8e.png"), first.id);

    // Another spelling of the same entry is another key, uploaded again.
    qTexture upper, slash;
    upper.name = "data\\Green8e.png";
    slash.name = "data/green8e.png";
    ASSERT_TRUE(upper.load(true, true, false));
    ASSERT_TRUE(slash.load(true, true, false));
    // The two other spellings each load again with four steps, so the count reaches 4 + 8 = 12.
    EXPECT_EQ(progressScreen.count, before + 12);
    EXPECT_NE(upper.id, first.id);
    EXPECT_NE(slash.id, first.id);
    EXPECT_NE(slash.id, upper.id);
}

TEST_F(TextureGL, OddRowsAreReadTightlyPacked) {
    // The alignment is set to 4 so that 6-byte rows would be misread if the loader did not pack
    // them tightly. The loader must also leave it at 4, as checked below.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    qTexture t;
    t.name = "data\\rgb2x2.png";
    ASSERT_TRUE(t.load(false, true, false));
    // Flipped: the file's second row comes first.
    EXPECT_EQ(level0(t.id, GL_RGB, 12),
              (std::vector<unsigned char>{70, 80, 90, 100, 110, 120, 10, 20, 30, 40, 50, 60}));
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);
}

TEST_F(TextureGL, GreyImagesUploadAsRgbAndRgba) {
    qTexture grey;
    grey.name = "data\\grey.png";
    ASSERT_TRUE(grey.load(false, true, false));
    EXPECT_EQ(level(grey.id, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
    // Each grey value is copied into R, G and B, and rows are flipped. The file's rows (10, 20)
    // and (30, 40) read back as 30, 40 and then 10, 20.
    EXPECT_EQ(level0(grey.id, GL_RGB, 12), (std::vector<unsigned char>{30, 30, 30, 40, 40, 40, 10, 10, 10, 20, 20, 20}));
    qTexture greyAlpha;
    greyAlpha.name = "data\\greyalpha.png";
    ASSERT_TRUE(greyAlpha.load(false, true, false));
    EXPECT_EQ(level(greyAlpha.id, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
    // The grey+alpha picture has a single row, so the flip changes nothing. Grey goes to RGB and
    // alpha is kept as is.
    EXPECT_EQ(level0(greyAlpha.id, GL_RGBA, 8), (std::vector<unsigned char>{50, 50, 50, 128, 60, 60, 60, 255}));
}

TEST_F(TextureGL, EmptyTargetCopiesTheScreenAndDrawsItFullScreen) {
    qTexture t;
    // createEmpty leaves the new texture bound with texturing off. Its name is not cached, so
    // findCached on it gives 0.
    t.createEmpty(32, 16);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(t.id));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(level(t.id, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    EXPECT_EQ(level(t.id, 0, GL_TEXTURE_WIDTH), 32);
    EXPECT_EQ(qTexture::findCached(t.name), 0u);

    glClearColor(1, 0.5f, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    t.copyFromScreen(32, 16);
    auto px = level0(t.id, GL_RGBA, 32 * 16 * 4);
    EXPECT_EQ(px[0], 255);
    // Green 0.5 of 255 is 127.5, so either neighbour is allowed.
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    camera.aspect = 1;
    glMatrixMode(GL_PROJECTION);  // as the last frame's 2D drawing left it
    // Drawn through the demo's screen quad.
    qMesh quad;
    quad.makePlane();
    // drawFullScreen draws through demo.screenQuad. It is cleared right after so no later test
    // sees a pointer to this local mesh.
    demo.screenQuad = &quad;
    GLFrameCheck frame;
    t.drawFullScreen();
    EXPECT_TRUE(frame.clean());
    demo.screenQuad = nullptr;
    // Both a corner pixel and the far corner are red, so the copy covers the whole 64x64 view.
    EXPECT_EQ(gl.pixel(2, 2)[0], 255);
    EXPECT_EQ(gl.pixel(60, 60)[0], 255);
    GLint depth = -1;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    // An attribute stack depth of 0 means drawFullScreen popped everything it pushed.
    EXPECT_EQ(depth, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    camera.aspect = 4.0 / 3.0;
}

TEST_F(TextureGL, SettersChangeTheTexture) {
    qTexture t;
    t.name = "data\\green8f.png";
    ASSERT_TRUE(t.load(false, true, false));
    t.setFilterNearest();
    EXPECT_EQ(param(t.id, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    t.setWrapClampToBorder();
    EXPECT_EQ(param(t.id, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_BORDER);
    t.setWrapClamp();
    EXPECT_EQ(param(t.id, GL_TEXTURE_WRAP_S), GL_CLAMP);
    t.setFilterMipmap();
    EXPECT_EQ(param(t.id, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    // 1000 exceeds any limit, so the anisotropy must end up at the implementation's maximum.
    t.setAnisotropy(1000);
    GLfloat maxAniso = 0, aniso = 0;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_FLOAT_EQ(aniso, maxAniso);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST(TextureLimits, ImagesPastWhatGLHoldsAreRefusedBeforeDecoding) {
    // This uses its own context rather than the fixture, since the archive and size cases are
    // built from the queried limit.
    GLContext gl;
    ASSERT_TRUE(gl.ok());
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    ASSERT_GT(limit, 0);
    // One pixel wider than GL takes; the data is real, so only GL refuses.
    Image wide = solidImage(limit + 1, 8, {10, 20, 30});
    // The TGA is one pixel too tall rather than too wide, so the height check is covered as well.
    std::string tga = encodeTga(solidImage(8, limit + 1, {10, 20, 30}));
    openArchive({{"data/wide.png", encodePng(wide)}, {"data/wide.jpg", encodeJpeg(wide, 50)}, {"data/tall.tga", tga},
                 {"data/fits.png", encodePng(solidImage(limit, 1, {1, 2, 3}))}});
    textureCache.clear();
    // The message ends with "limit x limit" followed by a space.
    const std::string most = std::to_string(limit) + " x " + std::to_string(limit) + " ";
    const std::pair<const char*, std::string> cases[] = {
        {"data\\wide.png", std::to_string(limit + 1) + " x 8"},
        {"data\\wide.jpg", std::to_string(limit + 1) + " x 8"},
        {"data\\tall.tga", "8 x " + std::to_string(limit + 1)},
    };
    for (const auto& [file, size] : cases) {
        qTexture t;
        t.name = file;
        // catchFatal returns the fatal message instead of letting the process end. No GL error
        // afterwards shows that nothing was handed to GL before the refusal.
        auto ending = catchFatal([&] { t.load(true, true, false); });
        ASSERT_TRUE(ending) << file;
        EXPECT_EQ(ending->text, std::string("IMAGE TOO LARGE ") + file + ": " + size + ", GL TAKES AT MOST " + most);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << file;
    }
    qTexture fits;
    fits.name = "data\\fits.png";
    // A picture exactly at the limit, one pixel high, is accepted.
    EXPECT_TRUE(fits.load(false, true, false));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
