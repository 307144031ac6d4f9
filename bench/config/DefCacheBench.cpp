// The definition cache beside std::unordered_map on the same key streams:
// hits on 64- and 4096-entry caches (find, which also makes the entry the
// most recent) against the map's find, and misses at capacity (an insert
// that evicts the least recent) against the map's erase plus insert. Both
// hand out a copy of the shared pointer, as the getters do. Then a getter
// miss on a parameter definition (archive file, decode, insert with
// eviction) beside decoding the same record alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/ConfigRecords.h"
#include "cachebuilder/SeededRandom.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/DefCache.h"
#include "tarnwick/morvith3/config/DefinitionRecord.h"
#include "tarnwick/morvith3/config/ParamType.h"

namespace {

using namespace mrth::tarnwick;

struct Definition {
    std::int32_t fields[8] = {};
};

using Cache = DefCache<const Definition>;
using Map = std::unordered_map<std::int64_t, std::shared_ptr<const Definition>>;

constexpr std::size_t StreamLength = 1 << 14;

// Ids below count, in a fixed random order.
std::vector<std::int32_t> HitStream(std::int32_t count) {
    mrth::test::SeededRandom random(static_cast<std::uint64_t>(count));
    std::vector<std::int32_t> ids(StreamLength);
    for (auto& id : ids)
        id = static_cast<std::int32_t>(random.below(static_cast<std::uint32_t>(count)));
    return ids;
}

// The bucket counts the caches of these sizes are built with.
std::uint32_t BucketsFor(std::int32_t capacity) {
    return capacity == 64 ? 61 : 4027;
}

void BM_DefCacheFindHit(benchmark::State& state) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    Cache cache(static_cast<std::uint32_t>(count), BucketsFor(count));
    const auto object = std::make_shared<const Definition>();
    for (std::int32_t id = 0; id < count; ++id) cache.insert(object, definitionKey(id));
    const std::vector<std::int32_t> ids = HitStream(count);
    std::size_t i = 0;
    for (auto _ : state) {
        std::shared_ptr<const Definition> found =
            cache.find(definitionKey(ids[i++ & (StreamLength - 1)]));
        benchmark::DoNotOptimize(found);
    }
}

void BM_MapFindHit(benchmark::State& state) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    Map map;
    const auto object = std::make_shared<const Definition>();
    for (std::int32_t id = 0; id < count; ++id) map.emplace(id, object);
    const std::vector<std::int32_t> ids = HitStream(count);
    std::size_t i = 0;
    for (auto _ : state) {
        const auto it = map.find(ids[i++ & (StreamLength - 1)]);
        std::shared_ptr<const Definition> found = it == map.end() ? nullptr : it->second;
        benchmark::DoNotOptimize(found);
    }
}

// Every insert is a new id: the cache evicts its least recent entry, the
// map erases the id inserted count steps earlier.
void BM_DefCacheInsertEvicting(benchmark::State& state) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    Cache cache(static_cast<std::uint32_t>(count), BucketsFor(count));
    const auto object = std::make_shared<const Definition>();
    std::int32_t next = 0;
    for (; next < count; ++next) cache.insert(object, definitionKey(next));
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.insert(object, definitionKey(next++)));
    }
}

void BM_MapEraseInsert(benchmark::State& state) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    Map map;
    map.reserve(static_cast<std::size_t>(count));
    const auto object = std::make_shared<const Definition>();
    std::int32_t next = 0;
    for (; next < count; ++next) map.emplace(next, object);
    for (auto _ : state) {
        map.erase(next - count);
        benchmark::DoNotOptimize(map.emplace(next++, object));
    }
}

BENCHMARK(BM_DefCacheFindHit)->Arg(64)->Arg(4096);
BENCHMARK(BM_MapFindHit)->Arg(64)->Arg(4096);
BENCHMARK(BM_DefCacheInsertEvicting)->Arg(64)->Arg(4096);
BENCHMARK(BM_MapEraseInsert)->Arg(64)->Arg(4096);

// A typical parameter definition: a text parameter with a default.
std::vector<std::uint8_t> ParamRecord() {
    mrth::test::ParamTypeRecord record;
    record.typeByte = 's';
    record.defaultInt = 1;
    record.defaultString = "Members only";
    return mrth::test::EncodeParamType(record);
}

// Ids 0 .. 1023 in turn through the 64-entry cache: every call misses.
void BM_GetParamTypeMiss(benchmark::State& state) {
    constexpr std::int32_t Ids = 1024;
    std::vector<mrth::test::ConfigFile> files;
    for (std::int32_t id = 0; id < Ids; ++id)
        files.push_back({ConfigGroups::Param, id, ParamRecord()});
    mrth::test::InMemoryConfigArchive config(files);
    setParamTypeArchive(&config.archive());
    for (std::int32_t id = 0; id < Ids; ++id) (void)getParamType(id);  // group unpacked
    std::int32_t id = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(getParamType(id));
        id = (id + 1) & (Ids - 1);
    }
    setParamTypeArchive(nullptr);
}

void BM_DecodeParamRecord(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = ParamRecord();
    auto record = SharedBuffer::create(bytes.size());
    std::memcpy(record->data(), bytes.data(), bytes.size());
    for (auto _ : state) {
        record->setPosition(0);
        bool refused = false;
        benchmark::DoNotOptimize(buildDefinition<ParamType>(1, record.get(), refused));
    }
}

BENCHMARK(BM_GetParamTypeMiss);
BENCHMARK(BM_DecodeParamRecord);

}  // namespace

BENCHMARK_MAIN();
