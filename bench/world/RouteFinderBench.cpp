// Route finding on a 104 x 104 map: short routes over open ground, a long
// route through a winding maze and a destination that cannot be reached
// (the whole map is searched, then the fallback runs), for movers of size 1
// and 3, one call or 2000 (a crowd running in one tick). Beside it, in the
// same run: the finder with the two 64 KiB clears a finder without
// generation stamps makes before every search (what the stamps save), and
// the references: a plain breadth-first search with a std::deque queue
// and a std::vector<bool> visited set made anew for every call, and the
// same search over grids and a queue kept between calls (checked to give
// the plain search's routes), over the same map and masks.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "routetest/PlainRouteSearch.h"
#include "routetest/RouteTestMaps.h"
#include "tarnwick/morvith3/world/CollisionMap.h"
#include "tarnwick/morvith3/world/RouteFinder.h"
#include "tarnwick/morvith3/world/RouteStrategy.h"

namespace {

using mrth::tarnwick::CollisionMap;
using mrth::tarnwick::RouteFinder;
using mrth::tarnwick::TileRouteStrategy;

enum Case : std::int64_t { ShortOpen = 0, LongMaze = 1, Unreachable = 2 };
enum class Mode { Stamps, FullClears, Plain, KeptGrids };

// What a finder without generation stamps clears before every search: a
// direction and a distance per window tile, 64 KiB each.
std::array<std::int32_t, RouteFinder::WindowTiles> s_clearedDirections;
std::array<std::int32_t, RouteFinder::WindowTiles> s_clearedDistances;

struct Trip {
    std::int32_t srcX, srcY, destX, destY;
};

struct Scene {
    CollisionMap map;
    std::vector<Trip> trips;
};

// 64 different trips of the case, taken in turn.
std::unique_ptr<Scene> makeScene(Case sceneCase) {
    auto scene = std::make_unique<Scene>();
    for (std::int32_t i = 0; i < 64; ++i) {
        const std::int32_t spreadX = i % 8;
        const std::int32_t spreadY = i / 8;
        switch (sceneCase) {
            case ShortOpen:
                scene->trips.push_back({30 + 5 * spreadX, 30 + 5 * spreadY,
                                        33 + 5 * spreadX + i % 3, 35 + 5 * spreadY});
                break;
            case LongMaze:
                // The whole maze lies in the search window around its middle.
                scene->trips.push_back({46 + spreadX, 48 + spreadY % 2, 40 + spreadX, 3});
                break;
            case Unreachable:
                scene->trips.push_back({20 + spreadX, 20 + spreadY, 90, 90});
                break;
        }
    }
    switch (sceneCase) {
        case ShortOpen:
            mrth::test::makeOpenMap(scene->map);
            break;
        case LongMaze:
            mrth::test::makeSerpentineMaze(scene->map);
            break;
        case Unreachable:
            mrth::test::makeOpenMap(scene->map);
            (void)mrth::test::drawMap(scene->map, 89, 91, {"###", "#.#", "###"});
            break;
    }
    return scene;
}

template <Mode M>
void runRoutes(benchmark::State& state) {
    const auto sceneCase = static_cast<Case>(state.range(0));
    const auto size = static_cast<std::int32_t>(state.range(1));
    const auto calls = static_cast<std::size_t>(state.range(2));
    const std::unique_ptr<Scene> scene = makeScene(sceneCase);
    auto finder = std::make_unique<RouteFinder>();
    const mrth::test::PlainRouteSearch plain(size);
    mrth::test::KeptGridRouteSearch kept(size);
    if constexpr (M == Mode::KeptGrids) {
        for (const Trip& trip : scene->trips) {
            const mrth::test::PlainRoute a =
                plain.find(scene->map, trip.srcX, trip.srcY, trip.destX, trip.destY);
            const mrth::test::PlainRoute b =
                kept.find(scene->map, trip.srcX, trip.srcY, trip.destX, trip.destY);
            if (a.found != b.found || a.endX != b.endX || a.endY != b.endY || a.steps != b.steps ||
                a.discovered != b.discovered) {
                state.SkipWithError("the kept-grid search differs from the plain one");
                return;
            }
        }
    }
    std::array<std::int32_t, RouteFinder::RouteBufferLength> bufferX{};
    std::array<std::int32_t, RouteFinder::RouteBufferLength> bufferY{};
    std::size_t next = 0;
    for (auto _ : state) {
        for (std::size_t call = 0; call < calls; ++call) {
            const Trip& trip = scene->trips[next++ % scene->trips.size()];
            if constexpr (M == Mode::Plain) {
                benchmark::DoNotOptimize(
                    plain.find(scene->map, trip.srcX, trip.srcY, trip.destX, trip.destY));
            } else if constexpr (M == Mode::KeptGrids) {
                benchmark::DoNotOptimize(
                    kept.find(scene->map, trip.srcX, trip.srcY, trip.destX, trip.destY));
            } else {
                if constexpr (M == Mode::FullClears) {
                    s_clearedDirections.fill(0);
                    s_clearedDistances.fill(RouteFinder::UnreachedDistance);
                    benchmark::DoNotOptimize(s_clearedDirections.data());
                    benchmark::DoNotOptimize(s_clearedDistances.data());
                }
                const TileRouteStrategy strategy(trip.destX, trip.destY);
                benchmark::DoNotOptimize(finder->findRoute(trip.srcX, trip.srcY, size, strategy,
                                                           scene->map, bufferX, bufferY));
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * calls));
    static const char* const names[] = {"short open", "long maze", "unreachable"};
    state.SetLabel(names[sceneCase]);
}

void routeArgs(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"case", "size", "calls"});
    for (const std::int64_t sceneCase : {ShortOpen, LongMaze, Unreachable}) {
        for (const std::int64_t size : {1, 3}) {
            for (const std::int64_t calls : {1, 2000}) bench->Args({sceneCase, size, calls});
        }
    }
    bench->Unit(benchmark::kMicrosecond);
}

void BM_FindRoute(benchmark::State& state) {
    runRoutes<Mode::Stamps>(state);
}
BENCHMARK(BM_FindRoute)->Apply(routeArgs);

void BM_FindRouteWithFullClears(benchmark::State& state) {
    runRoutes<Mode::FullClears>(state);
}
BENCHMARK(BM_FindRouteWithFullClears)->Apply(routeArgs);

void BM_PlainBfs(benchmark::State& state) {
    runRoutes<Mode::Plain>(state);
}
BENCHMARK(BM_PlainBfs)->Apply(routeArgs);

void BM_PlainBfsKeptGrids(benchmark::State& state) {
    runRoutes<Mode::KeptGrids>(state);
}
BENCHMARK(BM_PlainBfsKeptGrids)->Apply(routeArgs);

}  // namespace

BENCHMARK_MAIN();
