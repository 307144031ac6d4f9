// A region's locations: nine location files of a 3 x 3-square region, about
// 20,000 locations in all, placed into a scene and the collision maps with
// their definitions and models cached after the first pass. Beside it, in
// the same run: the same files walked by the decoder without placement.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/LocTypeRecord.h"
#include "cachebuilder/LocationRecord.h"
#include "cachebuilder/SampleModels.h"
#include "cachebuilder/SeededRandom.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/world/LocationDecoder.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"

namespace {

using namespace mrth::tarnwick;

// Squares are 64 tiles wide, so these origins join up without gaps and span -40 to 151. The
// 104-tile scene covers only 0 to 103 of that, so the outer squares reach past its edges.
constexpr std::int32_t SquareOrigins[3] = {-40, 24, 88};
constexpr std::int32_t Definitions = 8;

// Walls, decorations, centrepieces, objects and ground decorations over
// twelve models.
std::vector<mrth::test::ConfigFile> configFiles() {
    std::vector<mrth::test::ConfigFile> files;
    const std::uint8_t shapes[Definitions] = {0, 2, 4, 10, 10, 12, 22, 1};
    for (std::int32_t id = 0; id < Definitions; ++id) {
        mrth::test::LocTypeRecord record;
        // Definition id uses model 100 + id, so the models run from 100 to 107 and must match the
        // ids made in modelFiles.
        record.models = std::vector<mrth::test::LocTypeRecord::ShapedModel>{
            {static_cast<std::uint16_t>(100 + id), shapes[id]}};
        if (id == 4) record.sizeX = 2;
        files.push_back({6, id, mrth::test::EncodeLocType(record)});
    }
    return files;
}

std::vector<mrth::test::ConfigFile> modelFiles() {
    std::vector<mrth::test::ConfigFile> files;
    for (std::int32_t id = 100; id < 100 + Definitions; ++id) {
        // Here the model id takes the place that the fixed 6 has in configFiles, and the file
        // number is 0 for each.
        files.push_back({id, 0, mrth::test::SampleModelFile(id)});
    }
    return files;
}

// 2,250 locations a square, their shapes those of their definitions.
std::vector<std::vector<std::uint8_t>> nineFiles() {
    const std::uint8_t shapes[Definitions] = {0, 2, 5, 10, 10, 12, 22, 1};
    std::vector<std::vector<std::uint8_t>> files;
    // The fixed seed gives both benchmarks the same nine files on every run, so their times can be
    // compared.
    mrth::test::SeededRandom random(58);
    for (int square = 0; square < 9; ++square) {
        std::vector<mrth::test::PlacedLocation> locations;
        for (int i = 0; i < 2250; ++i) {
            const auto id = static_cast<std::int32_t>(random.below(Definitions));
            locations.push_back({id, static_cast<std::int32_t>(random.below(4)),
                                 static_cast<std::int32_t>(random.below(64)),
                                 static_cast<std::int32_t>(random.below(64)), shapes[id],
                                 static_cast<std::int32_t>(random.below(4))});
        }
        files.push_back(mrth::test::EncodeLocationFile(std::move(locations)));
    }
    return files;
}

// Times whole passes, clearing included. The definitions come from in-memory archives that are
// installed before the loop and removed after it.
void BM_PlaceRegionLocations(benchmark::State& state) {
    mrth::test::InMemoryConfigArchive config(configFiles());
    mrth::test::InMemoryConfigArchive models(modelFiles(), 7);
    setLocTypeArchives(&config.archive(), &models.archive(), false);
    const auto files = nineFiles();
    Scene scene(4, 104, 104, 25);
    CollisionMaps maps;
    std::vector<LocRef> placed;
    placed.reserve(20000);
    for (auto _ : state) {
        // Each pass starts from an empty scene, collision maps, terrain grids and list. Without
        // this, locations would pile up from pass to pass and the work would grow.
        scene.clear();
        for (CollisionMap& map : maps) map.reset();
        resetTerrainGrids();
        placed.clear();
        for (std::size_t i = 0; i < files.size(); ++i) {
            // Steps through the 3 x 3 squares with i % 3 choosing the first origin and i / 3 the
            // second: file 5 gets 88 and 24.
            decodeLocations(placed, files[i], SquareOrigins[i % 3], SquareOrigins[i / 3], scene,
                            maps, 1);
        }
        benchmark::DoNotOptimize(placed.data());
    }
    // The list is cleared at the start of each pass, so this is the count of the last pass and not
    // a sum.
    state.counters["placed"] = static_cast<double>(placed.size());
    // The archives are locals of this function, so the pointers are withdrawn before they are
    // destroyed.
    setLocTypeArchives(nullptr, nullptr, false);
}

// Needs no archives, scene or collision maps, as it only decodes the entries.
void BM_WalkRegionLocations(benchmark::State& state) {
    const auto files = nineFiles();
    std::int64_t entries = 0;
    for (auto _ : state) {
        for (const auto& file : files) {
            const auto read = readLocationFile(file);
            // A file that cannot be read adds nothing. The total grows over all iterations and
            // serves to keep the decoding from being optimised away.
            entries += read ? static_cast<std::int64_t>(read->size()) : 0;
        }
        benchmark::DoNotOptimize(entries);
    }
}

}  // namespace

BENCHMARK(BM_PlaceRegionLocations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkRegionLocations)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
