// Location definitions through getLocType from a builder archive of 5,000
// records: cold (every call a miss: archive file, decode, insert, and past
// 4096 entries an eviction) and warm (every call a hit), beside decoding
// the same records alone and a std::unordered_map find of the same
// pointers, in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/LocTypeRecord.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/LocType.h"

namespace {

using namespace mrth::tarnwick;

constexpr std::int32_t LocationCount = 5000;
constexpr std::int32_t WarmCount = 4000;  // fits the 4096-entry cache

// Scenery of a few kinds: shaped walls, centrepieces with names and
// actions, recoloured and resized ones, multi-locations.
std::vector<mrth::test::ConfigFile> Records() {
    std::vector<mrth::test::ConfigFile> files;
    for (std::int32_t id = 0; id < LocationCount; ++id) {
        mrth::test::LocTypeRecord loc;
        const auto model = static_cast<std::uint16_t>(id % 3000);
        switch (id % 4) {
            case 0:
                loc.models = {{model, 0}, {static_cast<std::uint16_t>(model + 1), 2}};
                loc.wallCollision = true;
                break;
            case 1:
                loc.unshapedModels = {{model}};
                loc.name = "Tree";
                loc.actions[0] = "Chop down";
                loc.sizeX = 2;
                loc.sizeY = 2;
                break;
            case 2:
                loc.models = {{model, 10}};
                loc.recolours = {{10, 20}, {30, 40}};
                loc.modelSizeX = 64;
                loc.offsetHeight = -8;
                break;
            default:
                loc.transforms = mrth::test::TransformList{0xFFFF, 5, std::nullopt, {1, 2, 0xFFFF}};
                break;
        }
        files.push_back({ConfigGroups::Loc, id, mrth::test::EncodeLocType(loc)});
    }
    return files;
}

mrth::test::InMemoryConfigArchive& Archive() {
    static mrth::test::InMemoryConfigArchive archive(Records());
    return archive;
}

void BM_GetLocTypeCold(benchmark::State& state) {
    setLocTypeArchives(&Archive().archive(), nullptr, false);
    // Cycling over more ids than the cache holds makes every call a miss.
    std::int32_t id = 0;
    for (auto _ : state) {
        std::shared_ptr<const LocType> loc = getLocType(id);
        benchmark::DoNotOptimize(loc);
        id = id + 1 == LocationCount ? 0 : id + 1;
    }
    setLocTypeArchives(nullptr, nullptr, false);
}

void BM_GetLocTypeWarm(benchmark::State& state) {
    setLocTypeArchives(&Archive().archive(), nullptr, false);
    for (std::int32_t id = 0; id < WarmCount; ++id) (void)getLocType(id);
    std::int32_t id = 0;
    for (auto _ : state) {
        std::shared_ptr<const LocType> loc = getLocType(id);
        benchmark::DoNotOptimize(loc);
        id = id + 1 == WarmCount ? 0 : id + 1;
    }
    setLocTypeArchives(nullptr, nullptr, false);
}

// The same records decoded alone, from buffers already split out.
void BM_DecodeLocTypeAlone(benchmark::State& state) {
    std::vector<std::shared_ptr<Buffer>> records;
    for (const auto& file : Records()) {
        auto buffer = SharedBuffer::create(file.data.size());
        std::memcpy(buffer->data(), file.data.data(), file.data.size());
        records.push_back(std::move(buffer));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        Buffer& record = *records[i];
        record.setPosition(0);
        bool refused = false;
        std::shared_ptr<LocType> loc =
            buildDefinition<LocType>(static_cast<std::int32_t>(i), &record, refused);
        benchmark::DoNotOptimize(loc);
        i = i + 1 == records.size() ? 0 : i + 1;
    }
}

void BM_UnorderedMapFind(benchmark::State& state) {
    std::unordered_map<std::int64_t, std::shared_ptr<const LocType>> map;
    const auto loc = std::make_shared<const LocType>();
    for (std::int32_t id = 0; id < WarmCount; ++id) map.emplace(id, loc);
    std::int32_t id = 0;
    for (auto _ : state) {
        const auto found = map.find(id);
        std::shared_ptr<const LocType> copy = found == map.end() ? nullptr : found->second;
        benchmark::DoNotOptimize(copy);
        id = id + 1 == WarmCount ? 0 : id + 1;
    }
}

BENCHMARK(BM_GetLocTypeCold);
BENCHMARK(BM_DecodeLocTypeAlone);
BENCHMARK(BM_GetLocTypeWarm);
BENCHMARK(BM_UnorderedMapFind);

}  // namespace

BENCHMARK_MAIN();
