// Compile time of the show's Cg programs: first compile, from the disk cache, and cached lookup.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "platform/cg/CgCompiler.h"
#include "platform/cg/CgEffectParser.h"
#include "support/TestSupport.h"

namespace {

// (__FILE__ is relative in a build that ccache's base_dir rewrites.)
std::string contentFile(const std::string& relative) {
    return testsupport::readFile(std::string(MORVANE_SOURCE_DIR) + "/content/data/" + relative);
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

// Compiles with this run's cache emptied before each compile.
void compileEachTime(benchmark::State& state) {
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

void BM_CompileFirst(benchmark::State& state) {
    testsupport::ScopedEnv noDiskCache("XDG_CACHE_HOME", "/dev/null");
    compileEachTime(state);
}

// A later run's compile: this run's cache empty, the stage kept on disk.
void BM_CompileKept(benchmark::State& state) { compileEachTime(state); }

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

// The effect parser on one pass of n state assignments, against a bare scan
// of the same text in the same iteration. "vs_scan" stays flat as n grows
// while parsing takes time in proportion to the text.
void BM_ParseAssignments(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto n = state.range(0);
    std::string text = "sampler2D s = sampler_state {\n";
    for (int64_t k = 0; k < n / 2; ++k) text += "    MinFilter = Linear;\n";
    text += "};\ntechnique t {\n    pass p {\n";
    for (int64_t k = 0; k < n - n / 2; ++k) text += "        DepthTestEnable = true;\n";
    text += "    }\n}\n";
    double parse = 0;
    double scan = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        cgx::EffectDesc desc;
        std::string listing;
        bool ok = cgx::parseEffect(text, desc, listing);
        auto t1 = Clock::now();
        // Baseline: one look at every character, as any reader of the text needs.
        std::string copy = text;
        size_t words = static_cast<size_t>(std::count_if(copy.begin(), copy.end(), [](char c) {
            return std::isalpha(static_cast<unsigned char>(c)) != 0;
        }));
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(words);
        if (!ok) state.SkipWithError(listing.c_str());
        parse += std::chrono::duration<double>(t1 - t0).count();
        scan += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["vs_scan"] = scan > 0 ? parse / scan : 0;
}

}  // namespace

BENCHMARK(BM_ParseAssignments)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileFirst)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileKept)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompileCached)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
