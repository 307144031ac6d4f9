// A region's terrain: nine terrain files decoded around a 104 x 104 region
// (as a region load finds them, partly outside it), then the whole tile
// build of its four planes into a scene that only counts. Beside it, in the
// same run: memcpy of every byte of the terrain grids, the least a pass over
// them can cost.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cachebuilder/TerrainRecord.h"
#include "core/StartupTables.h"
#include "tarnwick/morvith3/config/FloorOverlayType.h"
#include "tarnwick/morvith3/config/FloorUnderlayType.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/SceneBuildTarget.h"
#include "tarnwick/morvith3/world/TerrainDecoder.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "tarnwick/morvith3/world/TileBuilder.h"

namespace {

using namespace mrth::tarnwick;

// Times the decoding of nine terrain files into the shared terrain grids, once alone and once
// followed by the tile build, and a plain copy of as many bytes for scale. The scene only adds up
// what the build hands it, and the floor definitions are four fixed colours of each kind, so
// neither drawing nor loading of definitions enters the figures. The grids are global state: an
// iteration that decodes resets them first, and the full run frees them again at its end.
class CountingScene final : public SceneBuildTarget {
public:
    // Reading the shape ties the total to the floor's contents as well as to the number of calls:
    // shape 0 adds 1, shape 5 adds 6.
    void addTile(const TileFloor& floor) override { count += 1 + floor.shape; }
    void setTileVisibleLevel(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void buildModels() override {}
    void setBridge(std::int32_t, std::int32_t) override {}
    void addOccluder(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t, std::int32_t, std::int32_t) override {
        ++count;
    }
    std::int64_t count = 0;
};

class BenchFloors final : public FloorDefinitions {
public:
    BenchFloors() {
        // One loop fills both arrays, so they must keep the same length.
        for (std::size_t id = 0; id < m_underlays.size(); ++id) {
            // The colour has to be in place before postProcess runs on it. The factors stay within
            // 24 bits: id 3 gives 0x80C040 here and 0x408100 for the overlay.
            m_underlays[id].m_rgb = static_cast<std::int32_t>(0x203010 * (id + 1));
            m_underlays[id].postProcess(true);
            m_overlays[id].m_rgb = static_cast<std::int32_t>(0x102040 * (id + 1));
            m_overlays[id].postProcess(true);
        }
    }
    const FloorUnderlayType* underlay(std::int32_t id) const override {
        // An id outside 0 to 3 yields null. The pointer leads into this object, so the floors must
        // outlive the build that uses them.
        return id >= 0 && id < 4 ? &m_underlays[static_cast<std::size_t>(id)] : nullptr;
    }
    const FloorOverlayType* overlay(std::int32_t id) const override {
        return id >= 0 && id < 4 ? &m_overlays[static_cast<std::size_t>(id)] : nullptr;
    }

private:
    std::array<FloorUnderlayType, 4> m_underlays;
    std::array<FloorOverlayType, 4> m_overlays;
};

std::vector<std::vector<std::uint8_t>> nineSquares() {
    std::vector<std::vector<std::uint8_t>> files;
    for (std::uint64_t seed = 0; seed < 9; ++seed)
        files.push_back(
            mrth::test::EncodeTerrainSquare(mrth::test::SampleTerrainSquare(100 + seed)));
    return files;
}

// The origins lie 64 tiles apart. On one axis of the 104-tile region the three squares supply
// tiles 0 to 23, 24 to 87 and 88 to 103, that is 24 + 64 + 16.
constexpr std::int32_t SquareOrigins[3] = {-40, 24, 88};

void BM_DecodeAndBuildRegion(benchmark::State& state) {
    // Tables and palette are made once, ahead of the timed loop, so their cost stays out of the
    // figure.
    Rasteriser3D::initTables();
    Rasteriser3D::buildHslPalette(0.8);
    const auto files = nineSquares();
    const BenchFloors floors;
    CollisionMaps maps;
    CountingScene scene;
    for (auto _ : state) {
        resetTerrainGrids();
        for (CollisionMap& map : maps) map.reset();
        for (std::size_t i = 0; i < files.size(); ++i) {
            // The remainder picks the first origin and the quotient the second: file 5 goes to
            // (88, 24).
            decodeTerrainSquare(files[i], SquareOrigins[i % 3], SquareOrigins[i / 3], 3000, 3000,
                                maps);
        }
        buildTiles(scene, maps, floors, nullptr);
        freeTerrainGrids();
    }
    benchmark::DoNotOptimize(scene.count);
}
BENCHMARK(BM_DecodeAndBuildRegion)->Unit(benchmark::kMillisecond);

void BM_DecodeOnly(benchmark::State& state) {
    const auto files = nineSquares();
    CollisionMaps maps;
    for (auto _ : state) {
        resetTerrainGrids();
        for (std::size_t i = 0; i < files.size(); ++i) {
            decodeTerrainSquare(files[i], SquareOrigins[i % 3], SquareOrigins[i / 3], 3000, 3000,
                                maps);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);

// Reference: every byte of the grids copied once.
void BM_MemcpyGridBytes(benchmark::State& state) {
    resetTerrainGrids();
    // The factors are the bytes per cell of each grid and must follow any change of a grid's
    // element type.
    const std::size_t bytes = tileHeights().cellCount() * 4 + tileFlags().cellCount() +
                              tileUnderlays().cellCount() * 2 + tileOverlays().cellCount() * 2 +
                              tileOverlayShapes().cellCount() + tileOverlayRotations().cellCount() +
                              tileShadows().cellCount() + tileOcclusion().cellCount() * 4 +
                              environmentValues().cellCount() * 4 +
                              mrth::TileCornerEntries * sizeof(mrth::TileCornerEntry);
    std::vector<std::uint8_t> from(bytes, 1);
    std::vector<std::uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MemcpyGridBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
