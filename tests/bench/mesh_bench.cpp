// Mesh files and mesh draws. The read of a packed file is compared with
// inflating its two blocks alone (counter "ratio"); the draw from buffer
// objects with the draw from client arrays.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "assets/qMesh.h"
#include "support/MeshBytes.h"
#include "support/TestSupport.h"

namespace {

using namespace testsupport;

// A 300 x 200 grid (60 000 vertices, 119 002 triangles) over a gentle wave.
struct Grid {
    std::vector<Triangle> triangles;
    std::vector<VertexTNV> vertices;
    // 300 x 200 = 60 000 vertices, whose largest index, 59 999, fits uint16_t. The first two
    // floats are s and t in 0..1, x and y run over -0.9..0.9, and z is a wave of amplitude 0.05.
    Grid() {
        const int w = 300, h = 200;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float s = static_cast<float>(x) / (w - 1), t = static_cast<float>(y) / (h - 1);
                const float z = 0.05f * std::sin(s * 20) * std::cos(t * 13);
                vertices.push_back({s, t, {0, 0, 1}, {s * 1.8f - 0.9f, t * 1.8f - 0.9f, z}});
                // The last column and row have no right or lower neighbour. Each of the 299 x 199
                // = 59 501 cells gives two triangles, 119 002 in all.
                if (x + 1 < w && y + 1 < h) {
                    const auto i = static_cast<uint16_t>(y * w + x);
                    // Splits the cell along its diagonal from i to i + w + 1; both triangles keep
                    // the same winding.
                    triangles.push_back({i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + w + 1)});
                    triangles.push_back({i, static_cast<uint16_t>(i + w + 1), static_cast<uint16_t>(i + w)});
                }
            }
    }
};

const Grid& grid() {
    static const Grid g;
    return g;
}

const std::string& packedFile() {
    // Built once and shared by the read, the ratio and the draw benchmarks.
    static const std::string bytes = meshFile(1, grid().triangles, grid().vertices, true);
    return bytes;
}

// The two zlib streams of the packed file and their inflated sizes.
struct Streams {
    std::string triangles, vertices;
    std::vector<unsigned char> triangleOut, vertexOut;
    // Packs each array on its own, and sizes each output to the exact raw byte count, 119 002 x
    // sizeof(Triangle) for the triangles.
    Streams() {
        triangles = zlibPack(bytesOf(grid().triangles));
        vertices = zlibPack(bytesOf(grid().vertices));
        triangleOut.resize(grid().triangles.size() * sizeof(Triangle));
        vertexOut.resize(grid().vertices.size() * sizeof(VertexTNV));
    }
    // n is set to the buffer capacity before every call, because uncompress overwrites it with the
    // bytes written. The return code is not checked. The output buffer is picked by comparing
    // stream addresses.
    void inflate() {
        for (auto* s : {&triangles, &vertices}) {
            auto& out = s == &triangles ? triangleOut : vertexOut;
            uLongf n = out.size();
            uncompress(out.data(), &n, reinterpret_cast<const Bytef*>(s->data()), static_cast<uLong>(s->size()));
        }
    }
};

void BM_MeshReadPacked(benchmark::State& state) {
    MeshBuffer buffer(packedFile());
    for (auto _ : state) {
        qMeshFileError error;
        // false asks for the client-array form, the one BM_MeshDraw's argument 0 checks with
        // drawsFromBuffers(); this benchmark makes no GL context.
        auto mesh = qMesh::read(buffer.file, false, error);
        benchmark::DoNotOptimize(mesh.get());
    }
    // Counts packed file bytes, so the throughput is in compressed bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * buffer.file.size);
}
BENCHMARK(BM_MeshReadPacked)->Unit(benchmark::kMillisecond);

void BM_MeshInflateAlone(benchmark::State& state) {
    // Packing happens here, outside the loop, so only inflation is timed.
    Streams streams;
    for (auto _ : state) {
        streams.inflate();
        benchmark::DoNotOptimize(streams.vertexOut.data());
    }
}
BENCHMARK(BM_MeshInflateAlone)->Unit(benchmark::kMillisecond);

// Both in each iteration; "ratio" is the read's time over the inflation's.
void BM_MeshReadOverInflate(benchmark::State& state) {
    MeshBuffer buffer(packedFile());
    Streams streams;
    using Clock = std::chrono::steady_clock;
    Clock::duration reading{}, inflating{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        qMeshFileError error;
        auto mesh = qMesh::read(buffer.file, false, error);
        benchmark::DoNotOptimize(mesh.get());
        // The reset falls between t0 and t1, so freeing the mesh counts as read time. Example: 6
        // ms read against 2 ms inflate gives ratio 3.
        mesh.reset();
        const auto t1 = Clock::now();
        streams.inflate();
        benchmark::DoNotOptimize(streams.vertexOut.data());
        const auto t2 = Clock::now();
        reading += t1 - t0;
        inflating += t2 - t1;
    }
    state.counters["ratio"] = static_cast<double>(reading.count()) / static_cast<double>(inflating.count());
}
BENCHMARK(BM_MeshReadOverInflate)->Unit(benchmark::kMillisecond);

// One draw of the grid into a 256 x 256 back buffer, finished; argument 1
// draws from buffer objects, 0 from client arrays.
void BM_MeshDraw(benchmark::State& state) {
    // A fresh 256 x 256 context for each run of this benchmark.
    GLContext gl(256, 256);
    if (!gl.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    const bool fromBuffers = state.range(0) != 0;
    MeshBuffer buffer(packedFile());
    qMeshFileError error;
    auto mesh = qMesh::read(buffer.file, fromBuffers, error);
    // Skips when the mesh reports a draw mode other than the one asked for, so a run is never
    // timed under the wrong label.
    if (!mesh || static_cast<qMeshTNV*>(mesh.get())->drawsFromBuffers() != fromBuffers) {
        state.SkipWithError("mesh not loaded as asked");
        return;
    }
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        mesh->render();
        // Waits for the draw to finish on the GPU, so each iteration measures completed work, not
        // just queued commands.
        glFinish();
    }
    state.SetLabel(fromBuffers ? "buffers" : "client arrays");
}
// Argument 1 is buffer objects, 0 is client arrays.
BENCHMARK(BM_MeshDraw)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
