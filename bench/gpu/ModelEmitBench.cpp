// The main thread's per-frame model work: 1,500 placed models of 300 faces
// each transformed, ordered and written as scene vertices. Reference:
// memcpy of the same output bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tarnwick/morvith3/gpu/AtlasOpacity.h"
#include "tarnwick/morvith3/gpu/DrawCommand.h"
#include "tarnwick/morvith3/gpu/GpuFrameRecord.h"
#include "tarnwick/morvith3/gpu/ModelDrawCache.h"

namespace {

using mrth::tarnwick::DrawCommand;
using mrth::tarnwick::SceneVertex;

constexpr std::int32_t Models = 1'500;
constexpr std::int32_t FacesPerModel = 300;
// 1,500 models x 300 faces x 3 corners is 1,350,000 vertices. It sizes both output buffers and is
// the byte count both benchmarks report, so their rates compare directly.
constexpr std::size_t OutputVertices = std::size_t{Models} * FacesPerModel * 3;

// A strip of faces turned towards the camera, in a few depth layers.
mrth::tarnwick::ModelDrawCache& Cache() {
    // Built once, on the first call, and kept for the process, so building the model never falls
    // inside a timed loop. Callers get the same mutable cache, which DrawCommand::execute takes as
    // an argument.
    static mrth::tarnwick::ModelDrawCache cache = [] {
        mrth::tarnwick::ModelDrawCache made;
        std::vector<std::int32_t> x, y, z, a, b, c, colour;
        for (std::int32_t f = 0; f < FacesPerModel; ++f) {
            const std::int32_t base = f * 3;
            // 30 faces across by 10 layers deep: left runs from -300 to 280 and depth from 0 to
            // 135. Face 47 is column 17 of layer 1, so left is 17 * 20 - 300 = 40 and depth is 15.
            const std::int32_t left = (f % 30) * 20 - 300;
            const std::int32_t depth = (f / 30) * 15;
            x.insert(x.end(), {left, left, left + 20});
            y.insert(y.end(), {0, 40, 0});
            z.insert(z.end(), {depth, depth, depth});
            // Faces share no vertices: face f owns vertices 3f to 3f + 2, which gives 900 vertices
            // for 300 faces.
            a.push_back(base);
            b.push_back(base + 1);
            c.push_back(base + 2);
            colour.push_back(1000 + f);
        }
        mrth::tarnwick::ModelGeometry geometry;
        geometry.modelId = 1;
        geometry.vertexCount = static_cast<std::uint32_t>(x.size());
        geometry.faceCount = FacesPerModel;
        geometry.vertexX = x;
        geometry.vertexY = y;
        geometry.vertexZ = z;
        geometry.faceA = a;
        geometry.faceB = b;
        geometry.faceC = c;
        geometry.colourA = geometry.colourB = geometry.colourC = colour;
        mrth::tarnwick::ModelDrawRecord record;
        // A record that can't be built ends the process here, rather than leaving the benchmark to
        // time models that aren't in the cache.
        if (!mrth::tarnwick::ModelDrawCache::store(record, geometry, {})) std::abort();
        // The key must equal the modelId that BM_EmitModels puts in its commands, which is 1.
        made.insert(1, std::move(record));
        return made;
    }();
    return cache;
}

void BM_EmitModels(benchmark::State& state) {
    mrth::tarnwick::ModelDrawCache& cache = Cache();
    mrth::tarnwick::GpuFrameRecord record;
    record.viewportZoom = 512;
    std::vector<SceneVertex> out(OutputVertices);
    std::vector<DrawCommand> commands(Models);
    for (std::int32_t m = 0; m < Models; ++m) {
        DrawCommand& command = commands[static_cast<std::size_t>(m)];
        command = DrawCommand{};
        command.kind = mrth::tarnwick::DrawCommandKind::Model;
        command.model.modelId = 1;
        command.model.depthRange = 2000;
        command.model.cosPitch = command.model.cosYaw = 65536;
        // 977 shares no factor with 20000, so all 1,500 models get different values; model 100
        // gets 97700 % 20000 = 17700.
        command.model.sinOrientation = (m * 977) % 20000;
        command.model.cosOrientation = 61000;
        // Models stand on a grid 40 wide: x runs from -1000 to 950 and z from 1500 to 2240. Model
        // 85 is column 5 of row 2, at x = -750 and z = 1540.
        command.model.x = (m % 40) * 50 - 1000;
        command.model.z = 1500 + (m / 40) * 20;
    }
    // As the renderer runs it: each result is also checked for blending.
    const mrth::tarnwick::AtlasOpacity opacity;
    for (auto _ : state) {
        // Starts from zero each iteration, so every pass overwrites the same buffer. Each model is
        // given the count so far and adds its mainCount, which puts the models one after another.
        std::uint32_t used = 0;
        for (const DrawCommand& command : commands) {
            used += DrawCommand::execute(command, out.data(), used, record, cache,
                                         static_cast<std::uint32_t>(out.size()), &opacity)
                        .mainCount;
        }
        benchmark::DoNotOptimize(used);
        benchmark::ClobberMemory();
    }
    // Counts the full buffer rather than the vertices in used. The rate stays comparable with the
    // memcpy only while every face is written out, so keep the models placed where none are
    // dropped.
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(OutputVertices * sizeof(SceneVertex)));
}
BENCHMARK(BM_EmitModels)->Unit(benchmark::kMicrosecond);

void BM_ReferenceOutputMemcpy(benchmark::State& state) {
    const std::vector<SceneVertex> from(OutputVertices, SceneVertex{});
    // Both buffers are made and filled before timing starts, so the copy doesn't pay for first
    // touching their pages.
    std::vector<SceneVertex> to(OutputVertices);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(SceneVertex));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(OutputVertices * sizeof(SceneVertex)));
}
BENCHMARK(BM_ReferenceOutputMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
