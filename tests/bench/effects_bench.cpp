// Cost of each post-processing effect at 640 x 480 on Mesa: begin, one bare
// full-screen textured pass as the content, end and draw, against that bare
// pass alone, timed in the same loop. The counter "ratio" is effect ÷ bare.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/qMesh.h"
#include "core/globals.h"
#include "effects/qPostBlur.h"
#include "effects/qPostEffects.h"
#include "support/GLDraw.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

// Shared by the context, the viewport resets and mainWindow, so all three agree.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::string contentFile(const std::string& relative) {
    return testsupport::readFile(std::string(MORVANE_SOURCE_DIR) + "/content/data/" + relative);
}

// The archive of the effect programs and one 640 x 480 context, made once.
struct Stage {
    // Without DISPLAY it asks SDL for its offscreen driver. The last argument of setenv, 0, leaves
    // any SDL_VIDEODRIVER already set untouched. Each shader is filed under data/shader/<name> in
    // an in-memory archive, read from content/data/shader/.
    Stage() {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::map<std::string, std::string> entries;
        for (const char* f : {"gaussianblur.cg", "drain.cg", "fishEye.cg", "glitch.cg", "pixel.cg", "radialblur.cg",
                              "ripple.cg", "motionblur.cg"})
            entries[std::string("data/shader/") + f] = contentFile(std::string("shader/") + f);
        testsupport::openArchive(entries);
        gl = std::make_unique<testsupport::GLContext>(kWidth, kHeight);
        shaderManager.enable = true;
        // The && skips Cg context creation when there is no GL context; a false ok makes every
        // BM_Effect run skip.
        ok = gl->ok() && shaderManager.createContext();
        camera.aspect = 4.0 / 3.0;
        plane.makePlane();
        // Points at the member plane; Stage lives in a function-local static, so the pointer stays
        // valid until exit.
        demo.screenQuad = &plane;
        mainWindow.width = kWidth;
        mainWindow.height = kHeight;
        const unsigned char grey[4] = {120, 90, 60, 255};
        picture = testsupport::makeTexture(256, grey);
        glBindTexture(GL_TEXTURE_2D, picture);  // filtered as the captures are
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    std::unique_ptr<testsupport::GLContext> gl;
    qMesh plane;
    GLuint picture = 0;
    bool ok = false;
};

// Built on the first call only, so no context is made just by registering the benchmarks.
Stage& stage() {
    static Stage s;
    return s;
}

// A textured quad over the whole viewport, the content every effect processes.
void barePass(GLuint texture) {
    // Texturing is switched on only for this quad and off again afterwards, so fixed-function
    // state after the pass is untextured.
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor3f(1, 1, 1);
    testsupport::drawFullQuad();
    glDisable(GL_TEXTURE_2D);
}

using Factory = std::function<qPostProcess*()>;
// The order gives the effect index taken from range(0); effectArgs loops e over 0..7 to match
// these eight entries. Each factory returns a new object that BM_Effect wraps in a unique_ptr.
const std::pair<const char*, Factory> kEffects[] = {
    {"blur", [] { return new qPostBlur; }},
    {"drain", [] { return new qPostDrain; }},
    {"fishEye", [] { return new qPostFishEye; }},
    {"glitch", [] { return new qPostGlitch; }},
    {"pixel", [] { return new qPostPixel; }},
    {"radialBlur", [] { return new qPostRadialBlur; }},
    {"ripple", [] { return new qPostRipple; }},
    {"motionBlur", [] { return new qPostMotionBlur; }},
};

using Clock = std::chrono::steady_clock;

// The first glFinish drains earlier GL work so it is not charged to work; the second waits for
// work's own commands, so GPU time falls inside the measurement.
double seconds(const std::function<void()>& work) {
    glFinish();
    const auto start = Clock::now();
    work();
    glFinish();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Arguments: effect index, render-target side, framebuffer objects on (1) or off (0).
void BM_Effect(benchmark::State& state) {
    Stage& s = stage();
    if (!s.ok) {
        state.SkipWithError("no GL context or Cg context");
        return;
    }
    const auto& [name, make] = kEffects[state.range(0)];
    // range(1) is 256 or 512 and range(2) is 0 or 1; both globals are set before the effect is
    // made and parsed.
    mainWindow.texture = static_cast<int>(state.range(1));
    openGL.fbo = state.range(2) != 0;
    std::unique_ptr<qPostProcess> effect(make());
    qXmlNode node("resource");
    node.path = "bench";
    if (!effect->parse(&node) || !effect->hasPrograms()) {
        state.SkipWithError("the effect's programs did not load");
        return;
    }
    const auto processPass = [&] {
        effect->begin();
        barePass(s.picture);
        effect->end();
        // Draw runs at the full 640 x 480 whatever viewport begin and end leave behind.
        glViewport(0, 0, kWidth, kHeight);
        effect->draw();
    };
    // The driver compiles its shader variants at their first draws.
    glViewport(0, 0, kWidth, kHeight);
    // Five untimed rounds of each pass; their results are discarded.
    for (int i = 0; i < 5; ++i) {
        seconds([&] { barePass(s.picture); });
        seconds(processPass);
    }
    double bare = 0;
    double processed = 0;
    // Each iteration times the bare pass and then the effect. Only the effect's time goes to
    // SetIterationTime, which UseManualTime reports; the bare time only feeds "ratio". Example: 3
    // ms processed against 1 ms bare gives ratio 3.
    for (auto _ : state) {
        bare += seconds([&] { barePass(s.picture); });
        const double t = seconds(processPass);
        // Reset after the timed section, so the next bare pass starts from the full viewport
        // without paying for it.
        glViewport(0, 0, kWidth, kHeight);
        processed += t;
        state.SetIterationTime(t);
    }
    state.counters["ratio"] = bare > 0 ? processed / bare : 0;
    state.SetLabel(std::string(name) + (openGL.fbo ? " fbo" : " back buffer"));
}

// 8 effects x 2 sides x 2 FBO settings gives 32 runs.
void effectArgs(benchmark::internal::Benchmark* b) {
    for (int e = 0; e < 8; ++e)
        for (int side : {256, 512})
            for (int fbo : {0, 1}) b->Args({e, side, fbo});
}

}  // namespace

// MinTime is in seconds of measured (manual) time per run.
BENCHMARK(BM_Effect)->Apply(effectArgs)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.3);
