// The visibility maps: filling one camera (pitch, yaw) step from cold, the
// first frame after a viewport or draw-distance change, beside reading the
// same warm entries (the cost of every later frame).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "tarnwick/morvith3/scene/VisibilityMaps.h"

namespace {

using mrth::tarnwick::VisibilityMaps;
using mrth::tarnwick::VisibilityParameters;

constexpr std::int32_t PitchStep = 4;
constexpr std::int32_t YawStep = 9;

VisibilityParameters gameViewParameters() {
    VisibilityParameters parameters;
    for (std::size_t p = 0; p < parameters.baseHeights.size(); ++p) {
        parameters.baseHeights[p] = 400 + static_cast<std::int32_t>(p) * 100;
    }
    parameters.viewportWidth = 765 * 334 / 503;
    parameters.viewportHeight = 334;
    return parameters;
}

std::int32_t visitStep(VisibilityMaps& maps, std::int32_t drawDistance) {
    std::int32_t visible = 0;
    for (std::int32_t a = 0; a <= 2 * drawDistance; ++a) {
        for (std::int32_t b = 0; b <= 2 * drawDistance; ++b) {
            visible += maps.isTileVisible(PitchStep, YawStep, a, b) ? 1 : 0;
        }
    }
    return visible;
}

void BM_VisibilityColdStep(benchmark::State& state) {
    const auto drawDistance = static_cast<std::int32_t>(state.range(0));
    VisibilityMaps& maps = VisibilityMaps::Instance();
    maps.reset(gameViewParameters(), drawDistance);
    for (auto _ : state) {
        state.PauseTiming();
        maps.invalidate();
        state.ResumeTiming();
        benchmark::DoNotOptimize(visitStep(maps, drawDistance));
    }
    state.counters["tiles"] = static_cast<double>((2 * drawDistance + 1) * (2 * drawDistance + 1));
}
BENCHMARK(BM_VisibilityColdStep)->Arg(25)->Arg(40)->Arg(90)->Unit(benchmark::kMicrosecond);

// Reference: the same step once filled.
void BM_VisibilityWarmStep(benchmark::State& state) {
    const auto drawDistance = static_cast<std::int32_t>(state.range(0));
    VisibilityMaps& maps = VisibilityMaps::Instance();
    maps.reset(gameViewParameters(), drawDistance);
    visitStep(maps, drawDistance);
    for (auto _ : state) benchmark::DoNotOptimize(visitStep(maps, drawDistance));
}
BENCHMARK(BM_VisibilityWarmStep)->Arg(25)->Arg(40)->Arg(90)->Unit(benchmark::kMicrosecond);

// The reset itself, paid on every viewport or draw-distance change.
void BM_VisibilityReset(benchmark::State& state) {
    VisibilityMaps& maps = VisibilityMaps::Instance();
    maps.reset(gameViewParameters(), 25);
    for (auto _ : state) {
        maps.invalidate();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VisibilityReset)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
