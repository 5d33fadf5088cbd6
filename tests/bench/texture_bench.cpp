// Drawing a picture stored compressed (DXT5, as the loader's compressed
// pictures are uploaded) against the same texels stored as plain RGBA: one
// full-screen textured quad at 800 x 600, magnified from 512 x 512 and shrunk
// to a quarter, in the same loop. "ratio" is compressed over plain.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "support/GLDraw.h"
#include "support/TestSupport.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSide = 512;

struct Textures {
    Textures() {
        // Falls back to the offscreen driver without a display; overwrite 0 keeps a driver already
        // chosen in the environment.
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        gl = std::make_unique<testsupport::GLContext>(kWidth, kHeight);
        // 512 x 512 RGBA bytes from a linear congruential generator seeded with 1, so every run
        // uploads the same texels; each byte is bits 16 to 23 of the seed.
        std::vector<unsigned char> px(static_cast<size_t>(kSide) * kSide * 4);
        unsigned seed = 1;
        for (size_t i = 0; i < px.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            px[i] = static_cast<unsigned char>((seed >> 16) & 0xFF);
        }
        // The driver compresses the RGBA upload to DXT5 and builds the mipmap levels from it.
        compressed = make(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, px.data());
        // The compressed texture's own texels, level by level.
        glGenTextures(1, &plain);
        // Levels of side 512, 256, ..., 1, ten in all: each is read back decoded from the
        // compressed texture and stored plain, so the two textures differ only in how they are
        // stored.
        for (int level = 0, side = kSide; side >= 1; ++level, side /= 2) {
            std::vector<unsigned char> texels(static_cast<size_t>(side) * side * 4);
            glBindTexture(GL_TEXTURE_2D, compressed);
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            glBindTexture(GL_TEXTURE_2D, plain);
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        }
        // These filters apply to plain, which is still bound after the loop.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    static GLuint make(GLint internal, const unsigned char* px) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        // Mipmap generation is switched on before the upload, so level 0 builds every smaller
        // level.
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
        glTexImage2D(GL_TEXTURE_2D, 0, internal, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        return t;
    }
    std::unique_ptr<testsupport::GLContext> gl;
    GLuint compressed = 0, plain = 0;
};

Textures& textures() {
    static Textures t;
    return t;
}

// glFinish before the clock starts keeps earlier work out of the time, and glFinish after it
// brings the GPU's work for the four quads in; the viewport is set on every call, 800 x 600 at
// scale 1 and 200 x 150 at 0.25.
double draw(GLuint texture, float scale) {
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    glViewport(0, 0, static_cast<GLsizei>(kWidth * scale), static_cast<GLsizei>(kHeight * scale));
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    for (int i = 0; i < 4; ++i) testsupport::drawFullQuad();
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CompressedPicture(benchmark::State& state) {
    Textures& t = textures();
    // Argument 0 draws at full size, where the 512 texture is magnified to 800 x 600; argument 1
    // draws into 200 x 150, where it is shrunk.
    const float scale = state.range(0) == 0 ? 1.0f : 0.25f;
    double compressedTime = 0, plainTime = 0;
    for (auto _ : state) {
        compressedTime += draw(t.compressed, scale);
        plainTime += draw(t.plain, scale);
    }
    // The ratio comes from the times summed over all iterations, and is 0 when plain never took
    // measurable time.
    state.counters["ratio"] = plainTime > 0 ? compressedTime / plainTime : 0;
    state.SetLabel(scale == 1 ? "magnified" : "shrunk to a quarter");
}
BENCHMARK(BM_CompressedPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
