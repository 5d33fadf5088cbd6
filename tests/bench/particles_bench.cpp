// Particle clouds as the show runs them: one attractor step of 10000
// particles against a bare move of the same particles, and one draw of 10000
// glow particles at 640x480 against a bare pass of the same quads.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <vector>

#include "core/globals.h"
#include "effects/qParticlesNimbral.h"
#include "support/GLDraw.h"
#include "support/TestSupport.h"

namespace {

constexpr float kFrame = 1.0f / 60;

void laidOutCloud(qParticlesNimbralStatic4& cloud) {
    textureCache["data\\glow.jpg"] = 1;  // no image needed for the step
    cloud.initPreset(7);
    textureCache.clear();
}

void BM_AttractorStep(benchmark::State& state) {
    qParticlesNimbralStatic4 cloud;
    laidOutCloud(cloud);
    for (auto _ : state) {
        cloud.step(kFrame);
        benchmark::DoNotOptimize(cloud.particles[0]);
    }
    state.SetItemsProcessed(state.iterations() * cloud.count);
}
BENCHMARK(BM_AttractorStep)->Unit(benchmark::kMicrosecond);

// Baseline: position += velocity x dt over the same array.
void BM_AttractorBareMove(benchmark::State& state) {
    qParticlesNimbralStatic4 cloud;
    laidOutCloud(cloud);
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < cloud.count; ++i) {
            Particle& p = cloud.particles[i];
            for (int k = 0; k < 3; ++k) p.position[k] += p.velocity[k] * kFrame;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * cloud.count);
}
BENCHMARK(BM_AttractorBareMove)->Unit(benchmark::kMicrosecond);

// A 640x480 context with part three's glow cloud seen from inside it.
class GlowScene {
public:
    GlowScene() {
        if (!gl.ok()) return;
        sprite = testsupport::makeTexture(16, kGrey);
        textureCache["data\\glow.jpg"] = sprite;
        cloud.fillGlowCloud(10000, 1, 100);
        textureCache.clear();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.75, 0.75, -0.56, 0.56, 1, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0, 0, -150);
        glRotatef(30, 1, 1, 0);
    }
    ~GlowScene() {
        if (sprite) glDeleteTextures(1, &sprite);
    }
    bool ok() const { return gl.ok(); }

    testsupport::GLContext gl{640, 480};
    qParticlesNimbralStatic3 cloud;
    GLuint sprite = 0;

private:
    static constexpr unsigned char kGrey[4] = {40, 40, 40, 255};
};

void BM_GlowRender(benchmark::State& state) {
    GlowScene scene;
    if (!scene.ok()) return state.SkipWithError("no GL context");
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        scene.cloud.render();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * scene.cloud.count);
}
BENCHMARK(BM_GlowRender)->Unit(benchmark::kMillisecond);

// Baseline: the same quads, additive and textured, corners worked out before
// the loop and no colour per particle.
void BM_GlowBareQuads(benchmark::State& state) {
    GlowScene scene;
    if (!scene.ok()) return state.SkipWithError("no GL context");
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const float right[3] = {2 * m[0], 2 * m[4], 2 * m[8]};  // the view is a pure rotation
    const float up[3] = {2 * m[1], 2 * m[5], 2 * m[9]};
    std::vector<float> corners;
    for (std::uint32_t i = 0; i < scene.cloud.count; ++i) {
        const Vec3& p = scene.cloud.particles[i].position;
        const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 3; ++k) corners.push_back(p[k] + sx[c] * right[k] + sy[c] * up[k]);
    }
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDepthMask(GL_FALSE);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, scene.sprite);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        static const GLint tex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (size_t v = 0; v < corners.size(); v += 3) {
            glTexCoord2iv(tex[(v / 3) % 4]);
            glVertex3fv(&corners[v]);
        }
        glEnd();
        glPopAttrib();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * scene.cloud.count);
}
BENCHMARK(BM_GlowBareQuads)->Unit(benchmark::kMillisecond);

}  // namespace
