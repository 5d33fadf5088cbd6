// Cube sets: culling a set costs the hook and one sphere test per cube, next
// to the bare sphere tests of the same cubes; drawing what is in view adds
// the matrix work per cube. The shared cube is a stand-in without a mesh, so
// no pixels are drawn.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <GL/glu.h>

#include "assets/qGeomObject.h"
#include "core/globals.h"
#include "show/qCubes.h"
#include "support/TestSupport.h"

namespace {

struct CubeStage {
    CubeStage() : gl(64, 48) {
        demo.cubeObject = &cube;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60, 4.0 / 3.0, 0.1, 4096);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0, 0, 80, 0, 0, 0, 0, 1, 0);
    }
    ~CubeStage() { demo.cubeObject = nullptr; }
    testsupport::GLContext gl;
    qGeomObject cube;
    qCubeTorusTunnel torus{10, 5, 60, 15};
};

CubeStage& stage() {
    static CubeStage s;
    return s;
}

// The baseline: the frustum taken once and every cube's sphere tested.
void bareSphereTests(benchmark::State& state, const Vec3& offset) {
    CubeStage& s = stage();
    if (!s.gl.ok()) return state.SkipWithError("no GL context");
    s.torus.offset = offset;
    for (auto _ : state) {
        extractFrustum(s.torus.frustum);
        int seen = 0;
        for (const CubeInstance& c : s.torus.instances) seen += s.torus.inView(c) ? 1 : 0;
        benchmark::DoNotOptimize(seen);
    }
}

void drawTorus(benchmark::State& state, const Vec3& offset) {
    CubeStage& s = stage();
    if (!s.gl.ok()) return state.SkipWithError("no GL context");
    s.torus.offset = offset;
    for (auto _ : state) s.torus.draw(0, 0, 1);
    glFinish();
}

const Vec3 kBehind{0, 0, 500};
void BM_Torus900BareTestsAllCulled(benchmark::State& state) { bareSphereTests(state, kBehind); }
void BM_Torus900AllCulled(benchmark::State& state) { drawTorus(state, kBehind); }
void BM_Torus900BareTestsAllInView(benchmark::State& state) { bareSphereTests(state, {0, 0, 0}); }
void BM_Torus900AllInView(benchmark::State& state) { drawTorus(state, {0, 0, 0}); }

}  // namespace

BENCHMARK(BM_Torus900BareTestsAllCulled);
BENCHMARK(BM_Torus900AllCulled);
BENCHMARK(BM_Torus900BareTestsAllInView);
BENCHMARK(BM_Torus900AllInView);
