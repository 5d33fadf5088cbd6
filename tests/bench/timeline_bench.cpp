/*
 * Benchmarks two timeline hot paths with Google Benchmark: qParameter::evaluate on a 64-key curve
 * for each interpolation argument 1 to 4, and qAnimation::update writing into two float targets
 * with the function kind taken from the argument.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "timeline/qAnimation.h"
#include "timeline/qParameter.h"

// One curve evaluated as a part does every frame, per interpolation.
static void BM_CurveEvaluate(benchmark::State& state) {
    qParameter p;
    p.interpolation = static_cast<int>(state.range(0));
    // The key times i / 63 spread 64 keys evenly over 0 to 1, and the values cycle through 0 to 6.
    for (int i = 0; i < 64; ++i) p.setKey(i / 63.0f, static_cast<float>(i % 7));
    float t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.evaluate(t));
        // Each step is 0.0001, so a sweep takes about 10000 iterations; wrapping past 1 keeps
        // every sample inside the keyed range.
        t += 0.0001f;
        if (t > 1) t = 0;
    }
}
BENCHMARK(BM_CurveEvaluate)->Arg(1)->Arg(2)->Arg(3)->Arg(4);

// An animation writing a tempo pulse into two targets.
static void BM_AnimationUpdate(benchmark::State& state) {
    float a = 0, b = 0;
    qAnimation anim;
    anim.targets = {&a, &b};
    anim.function = std::make_unique<qAnimationFunction>();
    anim.function->kind = static_cast<int>(state.range(0));
    anim.function->bpm = 120;
    anim.function->beat = 2;
    float t = 0;
    for (auto _ : state) {
        anim.update(t);
        benchmark::DoNotOptimize(a);
        t += 0.016f;
    }
}
BENCHMARK(BM_AnimationUpdate)->Arg(qAnimationFunction::Sin)->Arg(qAnimationFunction::Bpm);
