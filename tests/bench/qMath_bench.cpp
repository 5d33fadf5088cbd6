/*
 * Times two math primitives in isolation: a sphere tested against a frustum taken from an identity
 * projection and a view moved half a unit along z, and the inversion of a rotated, translated
 * matrix.
 */
#include <benchmark/benchmark.h>

#include "core/qMath.h"

// One sphere test per cube per frame in the cube sets.
static void SphereInFrustum(benchmark::State& state) {
    Matrix4 projection{}, view{};
    setIdentity(projection);
    setIdentity(view);
    setTranslation(view, 0, 0, -0.5f);
    Frustum f;
    extractFrustum(f, projection, view);
    float x = -2.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sphereInFrustum(f, x, 0.25f, 0.1f, 0.05f));
        // x climbs from -2 in steps of 0.001 and wraps back to -2 once past 2, about 4001
        // positions a cycle, so the sphere's centre keeps moving.
        x = x > 2.0f ? -2.0f : x + 0.001f;
    }
}
BENCHMARK(SphereInFrustum);

static void InvertMatrix(benchmark::State& state) {
    Matrix4 m{};
    setRotation(m, 33, 0.48f, 0.6f, 0.64f);
    setTranslation(m, 3, -2, 7);
    for (auto _ : state) {
        // inv starts from m on every iteration, so each call is handed the same matrix.
        Matrix4 inv = m;
        benchmark::DoNotOptimize(invertMatrix(inv));
        benchmark::DoNotOptimize(inv);
    }
}
BENCHMARK(InvertMatrix);
