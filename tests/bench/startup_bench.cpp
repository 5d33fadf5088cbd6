#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/ProgramRunner.h"

namespace {

using testsupport::ProgramResult;
using testsupport::ProgramRunner;

const std::string kBuild = MORVANE_BINARY_DIR;

// Seconds from starting the program to its end; negative when it failed.
double timedRun(ProgramRunner& p) {
    const auto start = std::chrono::steady_clock::now();
    ProgramResult r = p.run(120);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r.exitCode == 0 ? seconds : -1;
}

}  // namespace

// The sample show from process start to its first frame (MORVANE_FRAMES=1
// quits right after that frame's swap), against the bare baseline of
// bench_bare_start: a window's first swap plus inflating and decoding every
// entry of the archive. Both are run in turn in each iteration; the counters
// give the mean seconds of each and the show's time as a multiple of the
// baseline's.
static void BM_StartupToFirstFrame(benchmark::State& state) {
    const std::string archive = kBuild + "/sample/data.dat";
    if (access(archive.c_str(), R_OK) != 0 || access((kBuild + "/tests/bench_bare_start").c_str(), X_OK) != 0) {
        state.SkipWithError("needs the sample archive and bench_bare_start");
        return;
    }
    double show = 0, bare = 0;
    for (auto _ : state) {
        ProgramRunner baseline(kBuild + "/tests/bench_bare_start");
        baseline.arguments = {archive};
        const double b = timedRun(baseline);
        ProgramRunner program;
        program.setEnv("MORVANE_FRAMES", "1");
        const bool linked = symlink(archive.c_str(), (program.workDir() + "/data.dat").c_str()) == 0;
        const double s = linked ? timedRun(program) : -1;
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
BENCHMARK(BM_StartupToFirstFrame)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
