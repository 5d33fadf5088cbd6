// Texture levels kept on disk: a later load uploads the levels the driver
// made the first time, texel for texel.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/globals.h"
#include "platform/cache/DiskCache.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

using namespace testsupport;

// Every level of a texture as GL holds it, and the state the loader sets.
struct Levels {
    struct Level {
        GLint width = 0, height = 0, internal = 0, compressed = 0;
        std::vector<unsigned char> bytes;  // the compressed blocks, or the texels as RGBA
        bool operator==(const Level& o) const {
            return width == o.width && height == o.height && internal == o.internal && compressed == o.compressed &&
                   bytes == o.bytes;
        }
    };
    std::vector<Level> levels;
    std::vector<GLint> parameters;
    bool operator==(const Levels& o) const { return levels == o.levels && parameters == o.parameters; }
};

Levels levelsOf(GLuint id) {
    Levels out;
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (GLint k = 0; k < 16; ++k) {
        Levels::Level l;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, k, GL_TEXTURE_WIDTH, &l.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, k, GL_TEXTURE_HEIGHT, &l.height);
        if (l.width == 0) break;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, k, GL_TEXTURE_INTERNAL_FORMAT, &l.internal);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, k, GL_TEXTURE_COMPRESSED, &l.compressed);
        if (l.compressed) {
            GLint size = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, k, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
            l.bytes.resize(static_cast<size_t>(size));
            glGetCompressedTexImage(GL_TEXTURE_2D, k, l.bytes.data());
        } else {
            l.bytes.resize(static_cast<size_t>(l.width) * static_cast<size_t>(l.height) * 4);
            glGetTexImage(GL_TEXTURE_2D, k, GL_RGBA, GL_UNSIGNED_BYTE, l.bytes.data());
        }
        out.levels.push_back(l);
    }
    for (GLenum p : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T,
                     GL_GENERATE_MIPMAP, GL_TEXTURE_BASE_LEVEL, GL_TEXTURE_MAX_LEVEL}) {
        GLint v = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, p, &v);
        out.parameters.push_back(v);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
}

// Every level's texels as RGBA, whatever the texture holds them in.
std::vector<std::vector<unsigned char>> texelsOf(GLuint id) {
    std::vector<std::vector<unsigned char>> out;
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (GLint k = 0; k < 16; ++k) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, k, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, k, GL_TEXTURE_HEIGHT, &h);
        if (w == 0) break;
        out.emplace_back(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        glGetTexImage(GL_TEXTURE_2D, k, GL_RGBA, GL_UNSIGNED_BYTE, out.back().data());
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
}

// A picture whose texels all differ, so that a level made differently shows.
Image pattern(int width, int height, int channels, int seed) {
    Image img{width, height, channels, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                img.pixels.push_back(static_cast<unsigned char>((x * (7 + c) + y * (13 - c) + seed * 31 + x * y) & 255));
    return img;
}

struct Load {
    const char* file;
    bool compress, mipmap, clampToEdge;
};

// As the show loads them: pictures compressed, sky box faces and the glow
// sprite not, one image scaled down, one without a mipmap chain.
const Load kLoads[] = {
    {"data\\rgb.png", true, true, false},     {"data\\rgba.png", true, true, false},
    {"data\\scaled.jpg", true, true, false},  {"data\\rgb.png", false, true, true},
    {"data\\rgba.png", false, true, false},   {"data\\scaled.jpg", false, false, false},
};

class TextureCacheGL : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        openArchive({{"data/rgb.png", encodePng(pattern(64, 32, 3, 1))},
                     {"data/rgba.png", encodePng(pattern(32, 64, 4, 2))},
                     {"data/scaled.jpg", encodeJpeg(pattern(100, 60, 3, 3), 90)}});
    }
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        textureCache.clear();
        openGL.vendor = 0;
    }
    void TearDown() override {
        textureCache.clear();
        progressScreen.enable = false;
    }

    // The texture of a load from an empty texture cache, with the disk cache in `folder`.
    static Levels loaded(const Load& l, const std::string& folder) {
        setenv("XDG_CACHE_HOME", folder.c_str(), 1);
        textureCache.clear();
        qTexture t;
        t.name = l.file;
        if (!t.load(l.compress, l.mipmap, l.clampToEdge)) ADD_FAILURE() << l.file << " did not load";
        return levelsOf(t.id);
    }
    // The levels as loading makes them when nothing is kept on disk.
    static Levels uncached(const Load& l) { return loaded(l, "/dev/null"); }

    TempDir dir;
    ScopedEnv xdg{"XDG_CACHE_HOME", std::getenv("XDG_CACHE_HOME")};  // put back after each test
    GLContext gl{64, 64};
};

std::string describe(const Load& l) {
    return std::string(l.file) + (l.compress ? " compressed" : "") + (l.mipmap ? " mipmapped" : "") +
           (l.clampToEdge ? " clamped" : "");
}

// The first load keeps its levels; the next one uploads them as they were
// made, in as many loading steps, and leaves GL as the loader does.
TEST_F(TextureCacheGL, KeptLevelsAreTheLevelsLoadingMakes) {
    for (const Load& l : kLoads) {
        SCOPED_TRACE(describe(l));
        const Levels reference = uncached(l);
        ASSERT_FALSE(reference.levels.empty());
        EXPECT_EQ(reference.levels.size() > 1, l.mipmap);
        // Compressed pictures are kept as the texels their compressed form gives.
        EXPECT_EQ(reference.levels[0].compressed, 0);
        if (l.compress) {
            EXPECT_EQ(reference.levels[0].internal, GL_RGBA8);
        }

        progressScreen.enable = true;  // untextured: counts every step
        const uint32_t steps = progressScreen.count;
        const diskcache::Counters before = diskcache::counters();
        EXPECT_EQ(loaded(l, dir.path()), reference);  // kept
        EXPECT_EQ(diskcache::counters().stored, before.stored + 1);
        EXPECT_EQ(diskcache::counters().found, before.found);
        EXPECT_EQ(loaded(l, dir.path()), reference);  // uploaded from what was kept
        EXPECT_EQ(diskcache::counters().stored, before.stored + 1);
        EXPECT_EQ(diskcache::counters().found, before.found + 1);
        EXPECT_EQ(progressScreen.count, steps + 8);
        progressScreen.enable = false;
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// The one file of a folder.
std::string onlyFileIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(folder + "/" + e->d_name);
        closedir(d);
    }
    return names.size() == 1 ? names[0] : "";
}

// An entry that is not whole, or not of this image, is left aside: the
// image loads as without it, and its entry is written whole again.
TEST_F(TextureCacheGL, DamagedEntriesAreLoadedAgainAndRewritten) {
    const Load& l = kLoads[0];
    const Levels reference = uncached(l);
    loaded(kLoads[1], dir.path());
    const std::string otherEntry = readFile(onlyFileIn(dir.path() + "/tramodine/texture"));
    unlink(onlyFileIn(dir.path() + "/tramodine/texture").c_str());
    loaded(l, dir.path());
    const std::string path = onlyFileIn(dir.path() + "/tramodine/texture");
    ASSERT_FALSE(path.empty());
    const std::string whole = readFile(path);
    struct Case {
        const char* what;
        std::string bytes;  // "(gone)": no file
    } cases[] = {
        {"missing", "(gone)"},
        {"truncated", whole.substr(0, whole.size() / 2)},
        {"corrupt", whole.substr(0, whole.size() - 1) + static_cast<char>(whole.back() ^ 1)},
        {"another image's entry", otherEntry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bytes == "(gone)") unlink(path.c_str());
        else writeFile(path, c.bytes);
        const diskcache::Counters before = diskcache::counters();
        EXPECT_EQ(loaded(l, dir.path()), reference);
        EXPECT_EQ(diskcache::counters().found, before.found);
        EXPECT_EQ(diskcache::counters().stored, before.stored + 1);
        EXPECT_EQ(readFile(path), whole);
    }
}

TEST_F(TextureCacheGL, WithoutAWritableFolderEveryLoadMakesTheLevels) {
    writeFile(dir.file("a file"), "x");
    for (const Load& l : kLoads) {
        SCOPED_TRACE(describe(l));
        const Levels reference = uncached(l);
        const diskcache::Counters before = diskcache::counters();
        EXPECT_EQ(loaded(l, dir.file("a file")), reference);
        EXPECT_EQ(loaded(l, dir.file("a file")), reference);
        EXPECT_EQ(diskcache::counters().stored, before.stored);
        EXPECT_EQ(diskcache::counters().found, before.found);
    }
}

// The upload specifies level 0 once, in its final format: the texture is the
// one that specifying it first uncompressed and then again (each time
// making the mipmap chain) gives; compressed, its texels are those of that
// compressed texture, kept uncompressed.
TEST_F(TextureCacheGL, UploadGivesTheTextureOfSpecifyingLevelZeroTwice) {
    for (int channels : {3, 4})
        for (bool compress : {true, false}) {
            SCOPED_TRACE(testing::Message() << channels << " channels" << (compress ? ", compressed" : ""));
            const Image img = pattern(32, 16, channels, channels);
            const GLenum format = channels == 3 ? GL_RGB : GL_RGBA;
            const GLint internal = compress ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT : static_cast<GLint>(format);
            GLuint twice = 0;
            glGenTextures(1, &twice);
            glBindTexture(GL_TEXTURE_2D, twice);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
            glHint(GL_GENERATE_MIPMAP_HINT, GL_NICEST);
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), img.width, img.height, 0, format,
                         GL_UNSIGNED_BYTE, img.pixels.data());
            glTexImage2D(GL_TEXTURE_2D, 0, internal, img.width, img.height, 0, format, GL_UNSIGNED_BYTE,
                         img.pixels.data());
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glBindTexture(GL_TEXTURE_2D, 0);
            const GLuint once =
                qTexture::upload("data\\x", channels, img.width, img.height, img.pixels.data(), compress, true, false);
            if (compress) {
                EXPECT_EQ(texelsOf(once), texelsOf(twice));
                EXPECT_EQ(levelsOf(once).parameters, levelsOf(twice).parameters);
            } else {
                EXPECT_EQ(levelsOf(once), levelsOf(twice));
            }
            EXPECT_GT(levelsOf(once).levels.size(), 5u);
        }
}

}  // namespace
