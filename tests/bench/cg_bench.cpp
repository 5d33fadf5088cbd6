// Compile time of the show's Cg programs: first compile and cached lookup.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/cg/CgCompiler.h"
#include "support/TestSupport.h"

namespace {

std::string contentFile(const std::string& relative) {
    std::string here = __FILE__;  // .../tests/bench/cg_bench.cpp
    std::string root = here.substr(0, here.rfind("/tests/bench/"));
    return testsupport::readFile(root + "/content/data/" + relative);
}

struct Program {
    const char* file;
    const char* entry;
    cgx::Stage stage;
};

const Program kPrograms[] = {
    {"shader/gaussianblur.cg", "vsMain", cgx::Stage::Vertex},
    {"shader/gaussianblur.cg", "psHorizontal", cgx::Stage::Fragment},
    {"shader/glitch.cg", "psMain", cgx::Stage::Fragment},
    {"shader/radialblur.cg", "psMain", cgx::Stage::Fragment},
    {"material.cgfx", "vsMain", cgx::Stage::Vertex},
    {"material.cgfx", "psMain", cgx::Stage::Fragment},
};

std::vector<std::string> optionsFor(const Program& p) {
    if (std::string(p.file) != "material.cgfx") return {};
    return {"-DNUM_LIGHTS=8", "-DBUMP_MAP", "-DDIFFUSE_MAP", "-DSPECULAR_MAP"};
}

std::string sourceFor(const Program& p) {
    std::string s = contentFile(p.file);
    if (std::string(p.file) == "material.cgfx") s = s.substr(0, s.find("technique"));
    return s;
}

void BM_CompileFirst(benchmark::State& state) {
    const Program& p = kPrograms[state.range(0)];
    std::string source = sourceFor(p);
    std::vector<std::string> options = optionsFor(p);
    for (auto _ : state) {
        cgx::clearCompileCache();
        auto result = cgx::compileStage(source, p.entry, p.stage, "arbfp1", options);
        if (!result->ok) state.SkipWithError(result->listing.c_str());
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(std::string(p.file) + ":" + p.entry);
}

void BM_CompileCached(benchmark::State& state) {
    const Program& p = kPrograms[state.range(0)];
    std::string source = sourceFor(p);
    std::vector<std::string> options = optionsFor(p);
    cgx::compileStage(source, p.entry, p.stage, "arbfp1", options);
    for (auto _ : state) {
        auto result = cgx::compileStage(source, p.entry, p.stage, "arbfp1", options);
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(std::string(p.file) + ":" + p.entry);
}

}  // namespace

BENCHMARK(BM_CompileFirst)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileCached)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
