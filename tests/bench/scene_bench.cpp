// Scene costs: loading a material (its effect compiled anew or found in the
// compile cache) and drawing a scene of many objects.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "assets/qMaterial.h"
#include "assets/qScene.h"
#include "core/globals.h"
#include "platform/cg/CgCompiler.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

std::string contentFile(const std::string& relative) {
    return testsupport::readFile(std::string(MORVANE_SOURCE_DIR) + "/content/data/" + relative);
}

const char* const kMaterial =
    "<material name=\"m\"><diffuse value=\"0.8,0.8,0.8\"/><specular value=\"1,1,1\"/>"
    "<shine value=\"0.2\"/><shinestrength value=\"0.5\"/>"
    "<map_diffuse><bitmap value=\"d.png\"/><uoffset value=\"0\"/><voffset value=\"0\"/>"
    "<utiling value=\"1\"/><vtiling value=\"1\"/><angle value=\"0\"/></map_diffuse></material>";

// One GL context, archive and Cg context for the whole run.
struct Stage {
    Stage() : gl(64, 64) {
        testsupport::openArchive({{"data/material.cgfx", contentFile("material.cgfx")},
                                  {"d.png", testsupport::encodePng(testsupport::solidImage(64, 64, {200, 90, 40}))}});
        shaderManager.enable = true;
        ready = gl.ok() && shaderManager.createContext();
        document.Parse(kMaterial);
    }
    testsupport::GLContext gl;
    TiXmlDocument document;
    bool ready = false;
};

Stage& stage() {
    static Stage s;
    return s;
}

void loadMaterial(benchmark::State& state, bool fresh) {
    Stage& s = stage();
    if (!s.ready) {
        state.SkipWithError("no GL or Cg context");
        return;
    }
    qScene::current = nullptr;
    for (auto _ : state) {
        if (fresh) cgx::clearCompileCache();
        std::unique_ptr<qMaterial> m(qMaterial::create(s.document.RootElement()));
        if (!m) state.SkipWithError("the material did not load");
        benchmark::DoNotOptimize(m.get());
    }
}

void BM_MaterialLoadFresh(benchmark::State& state) { loadMaterial(state, true); }
void BM_MaterialLoadCached(benchmark::State& state) { loadMaterial(state, false); }

}  // namespace

BENCHMARK(BM_MaterialLoadFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaterialLoadCached)->Unit(benchmark::kMillisecond);
