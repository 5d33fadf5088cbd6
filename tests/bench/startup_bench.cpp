#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "support/ProgramRunner.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ProgramResult;
using testsupport::ProgramRunner;
using testsupport::TempDir;

const std::string kBuild = MORVANE_BINARY_DIR;

// Seconds from starting the program to its end; negative when it failed.
double timedRun(ProgramRunner& p) {
    const auto start = std::chrono::steady_clock::now();
    ProgramResult r = p.run(120);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r.exitCode == 0 ? seconds : -1;
}

// The sample show to its first frame, with the program's disk cache and
// Mesa's shader cache in the given folders.
double showRun(const std::string& archive, const std::string& cache, const std::string& mesaCache) {
    ProgramRunner program;
    program.setEnv("MORVANE_FRAMES", "1");
    program.setEnv("XDG_CACHE_HOME", cache);
    program.setEnv("MESA_SHADER_CACHE_DIR", mesaCache);
    const bool linked = symlink(archive.c_str(), (program.workDir() + "/data.dat").c_str()) == 0;
    return linked ? timedRun(program) : -1;
}

}  // namespace

// The sample show from process start to its first frame (MORVANE_FRAMES=1
// quits right after that frame's swap), against the bare baseline of
// bench_bare_start: a window's first swap plus inflating and decoding every
// entry of the archive. Both are run in turn in each iteration; the counters
// give the mean seconds of each and the show's time as a multiple of the
// baseline's. /warm: with what an earlier run kept on disk (the program's
// cache and Mesa's shader cache); /first: with both empty, as on a first run.
static void BM_StartupToFirstFrame(benchmark::State& state) {
    const bool first = state.range(0) == 1;
    state.SetLabel(first ? "first run" : "warm caches");
    const std::string archive = kBuild + "/sample/data.dat";
    if (access(archive.c_str(), R_OK) != 0 || access((kBuild + "/tests/bench_bare_start").c_str(), X_OK) != 0) {
        state.SkipWithError("needs the sample archive and bench_bare_start");
        return;
    }
    TempDir kept;
    if (!first && showRun(archive, kept.file("cache"), kept.file("mesa")) < 0) {
        state.SkipWithError("the run that fills the caches failed");
        return;
    }
    double show = 0, bare = 0;
    for (auto _ : state) {
        ProgramRunner baseline(kBuild + "/tests/bench_bare_start");
        baseline.arguments = {archive};
        const double b = timedRun(baseline);
        std::unique_ptr<TempDir> empty;
        if (first) empty = std::make_unique<TempDir>();
        const TempDir& caches = first ? *empty : kept;
        const double s = showRun(archive, caches.file("cache"), caches.file("mesa"));
        if (b < 0 || s < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        bare += b;
        show += s;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["show_s"] = show / n;
    state.counters["bare_s"] = bare / n;
    state.counters["ratio"] = show / bare;
}
BENCHMARK(BM_StartupToFirstFrame)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
