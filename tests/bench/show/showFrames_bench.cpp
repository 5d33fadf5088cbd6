// The sample show's parts, loaded in this process as the program loads them,
// in a window of MORVANE_BENCH_SIZE (default 640x480; scripts/bench runs
// 640x480 and 800x600).
//
// BM_PartFrame/<size>/<part>: whole frames (the demo's update, the swap,
// glFinish) at times spread over the part's window (the state that parts
// carry from frame to frame moved on to each time as a viewer's frames would
// move it), each against a bare frame that shades as many pixels in
// full-screen textured passes: "passes" is the frame's
// fragment-shader invocations divided by the window's pixels (render-target
// passes included), and the bare frame draws that many passes, the last one
// cut to its fraction of the screen. Counters: frame_ms, bare_ms, ratio (frame
// over bare), fps (frames a second of the part alone).
//
// BM_EngineCpu/<size>/<part>: what the engine computes for one of the part's frames
// without any GL call: the part's animations, every key curve it holds read
// at the progress, and the part's own simulation (see kPartWork).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/globals.h"
#include "show/qPart1.h"
#include "show/qPart3.h"
#include "show/qPart4.h"
#include "show/qPart4_5.h"
#include "show/qPart5.h"
#include "support/GLDraw.h"
#include "support/SampleShowStart.h"
#include "support/ShowFrames.h"
#include "timeline/qParameter.h"
#include "timeline/qResource.h"

namespace {

int kWidth = 640;
int kHeight = 480;
constexpr int kTimes = 24;           // frames spread over a part's window
constexpr float kFrameStep = showframes::kFrameStep;

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& work) {
    glFinish();
    const auto start = Clock::now();
    work();
    glFinish();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The demo's times inside the part's window, its ends left out.
std::vector<float> timesIn(const qPart& part) {
    std::vector<float> times;
    for (int i = 0; i < kTimes; ++i)
        times.push_back(part.start + (part.end - part.start) * (static_cast<float>(i) + 0.5f) / kTimes);
    return times;
}

void showFrame(float time) {
    showframes::drawFrame(time, kFrameStep);
    SwapBuffers(mainWindow.hdc);
}

// What the stand-in frames draw with: a 512 x 512 texture, filtered as the
// render targets are.
GLuint barePicture() {
    static GLuint picture = 0;
    if (!picture) {
        const unsigned char grey[4] = {120, 90, 60, 255};
        picture = testsupport::makeTexture(512, grey);
        glBindTexture(GL_TEXTURE_2D, picture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    return picture;
}

// The clear, `passes` full-screen textured quads (the last one only its
// fraction of the screen high) and the swap.
void bareFrame(double passes) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_VIEWPORT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, barePicture());
    glColor3f(1, 1, 1);
    for (double left = passes; left > 0; left -= 1) {
        const float top = static_cast<float>(-1 + 2 * std::min(left, 1.0));
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(-1, -1);
        glTexCoord2f(1, 0);
        glVertex2f(1, -1);
        glTexCoord2f(1, 1);
        glVertex2f(1, top);
        glTexCoord2f(0, 1);
        glVertex2f(-1, top);
        glEnd();
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
    SwapBuffers(mainWindow.hdc);
}

// The frame's shaded fragments in full-screen passes of the window.
double passesOf(const std::function<void()>& frame) {
    static const bool statistics = epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query");
    static GLuint query = 0;
    if (!query) glGenQueries(1, &query);
    const GLenum target = statistics ? GL_FRAGMENT_SHADER_INVOCATIONS_ARB : GL_SAMPLES_PASSED;
    glBeginQuery(target, query);
    frame();
    glEndQuery(target);
    GLuint64 fragments = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &fragments);
    return static_cast<double>(fragments) / (kWidth * kHeight);
}

void partFrame(benchmark::State& state, qPart* part) {
    const std::vector<float> times = timesIn(*part);
    showframes::ShowHistory history;
    std::vector<double> passes;
    // The first sweep also lets the driver compile its shader variants.
    for (size_t k = 0; k < times.size(); ++k) {
        history.moveTo(*part, times[k], k == 0);
        passes.push_back(passesOf([&] { showFrame(times[k]); }));
    }
    for (double p : passes) secondsOf([&] { bareFrame(p); });
    double frames = 0, bare = 0, passSum = 0;
    size_t i = 0;
    for (auto _ : state) {
        history.moveTo(*part, times[i], i == 0);
        const double f = secondsOf([&] { showFrame(times[i]); });
        bare += secondsOf([&] { bareFrame(passes[i]); });
        passSum += passes[i];
        frames += f;
        state.SetIterationTime(f);
        i = (i + 1) % times.size();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = 1000 * frames / n;
    state.counters["bare_ms"] = 1000 * bare / n;
    state.counters["ratio"] = bare > 0 ? frames / bare : 0;
    state.counters["fps"] = frames > 0 ? n / frames : 0;
    state.counters["passes"] = passSum / n;
}

// Every key curve the part holds, read at the progress.
float readCurves(qPart& part, float progress) {
    float sum = 0;
    for (auto& [name, resource] : part.resources) {
        qParameter* curve = nullptr;
        qParameter2D* curve2 = nullptr;
        qParameter3D* curve3 = nullptr;
        resource->getParameter(curve);
        resource->getParameter2D(curve2);
        resource->getParameter3D(curve3);
        if (curve) sum += curve->evaluate(progress);
        if (curve2) sum += curve2->x.evaluate(progress) + curve2->y.evaluate(progress);
        if (curve3) sum += curve3->x.evaluate(progress) + curve3->y.evaluate(progress) + curve3->z.evaluate(progress);
    }
    return sum;
}

// Culling the set against the frustum its last draw took, as its draw does
// before each cube, without drawing.
unsigned cull(qCubes& cubes, float time) {
    unsigned seen = 0;
    for (unsigned i = 0; i < cubes.instances.size(); ++i) {
        cubes.animate(&cubes.instances[i], time, i);
        seen += cubes.inView(cubes.instances[i]) ? 1 : 0;
    }
    return seen;
}

// A part's own work besides its animations and curves, at its local time.
const std::map<std::string, std::function<void(qPart&, float)>> kPartWork = {
    {"part1", [](qPart& p, float t) { static_cast<qPart1&>(p).gatherAt(t); }},
    {"part3", [](qPart& p, float t) { benchmark::DoNotOptimize(cull(*static_cast<qPart3&>(p).tunnel, 80 * t)); }},
    // The 10000-particle attractor clouds, one 60 Hz step each.
    {"part4", [](qPart& p, float) { static_cast<qPart4&>(p).attractorCloud.step(kFrameStep); }},
    {"part4_5", [](qPart& p, float) { static_cast<qPart4_5&>(p).attractorCloud.step(kFrameStep); }},
    // The twist, normals and tangents of the wrung copy included.
    {"part5", [](qPart& p, float t) { static_cast<qPart5&>(p).twist(twistTarget(t), kFrameStep * 0.005f); }},
};

void engineCpu(benchmark::State& state, qPart* part) {
    const std::vector<float> times = timesIn(*part);
    auto work = kPartWork.find(part->name);
    size_t i = 0;
    for (auto _ : state) {
        const float t = times[i];
        showframes::setClock(t, kFrameStep);
        part->progress = (t - part->start) / (part->end - part->start);
        part->qPart::update(t - part->start);
        benchmark::DoNotOptimize(readCurves(*part, part->progress));
        if (work != kPartWork.end()) work->second(*part, t - part->start);
        i = (i + 1) % times.size();
    }
    state.SetLabel(work != kPartWork.end() ? "animations, curves and its own work" : "animations and curves");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (const char* size = std::getenv("MORVANE_BENCH_SIZE")) {
        if (std::sscanf(size, "%dx%d", &kWidth, &kHeight) != 2 || kWidth <= 0 || kHeight <= 0) {
            std::fprintf(stderr, "MORVANE_BENCH_SIZE: not a size: %s\n", size);
            return 1;
        }
    }
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "/";
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string error = testsupport::startSampleShow([] {
        mainWindow.width = kWidth;
        mainWindow.height = kHeight;
    });
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (qPart* part : demo.parts) {
        benchmark::RegisterBenchmark(("BM_PartFrame/" + size + part->name).c_str(), partFrame, part)
            ->Iterations(2 * kTimes)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    for (qPart* part : demo.parts)
        benchmark::RegisterBenchmark(("BM_EngineCpu/" + size + part->name).c_str(), engineCpu, part)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
