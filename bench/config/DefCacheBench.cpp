// The definition cache beside the standard least-recently-used cache (a
// std::list kept most recent first and a std::unordered_map from key to its
// entry) on the same key streams: hits on 64- and 4096-entry caches (a find
// that makes the entry the most recent) and misses at capacity (an insert
// that evicts the least recent). Both hand out a copy of the shared
// pointer, as the getters do. Then a getter miss on a parameter definition
// (archive file, decode, insert with eviction) beside decoding the same
// record alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <list>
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

class LruMap {
public:
    explicit LruMap(std::size_t capacity) : m_capacity(capacity) { m_index.reserve(capacity); }

    std::shared_ptr<const Definition> find(std::uint64_t key) {
        const auto it = m_index.find(key);
        if (it == m_index.end()) return nullptr;
        m_order.splice(m_order.begin(), m_order, it->second);
        return it->second->second;
    }
    const std::shared_ptr<const Definition>& insert(std::shared_ptr<const Definition> object,
                                                    std::uint64_t key) {
        if (const auto it = m_index.find(key); it != m_index.end()) {
            m_order.erase(it->second);
            m_index.erase(it);
        }
        while (m_index.size() >= m_capacity && !m_order.empty()) {
            m_index.erase(m_order.back().first);
            m_order.pop_back();
        }
        m_order.emplace_front(key, std::move(object));
        m_index.emplace(key, m_order.begin());
        return m_order.front().second;
    }

private:
    using Order = std::list<std::pair<std::uint64_t, std::shared_ptr<const Definition>>>;
    std::size_t m_capacity;
    Order m_order;
    std::unordered_map<std::uint64_t, Order::iterator> m_index;
};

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

void BM_LruMapFindHit(benchmark::State& state) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    LruMap map(static_cast<std::size_t>(count));
    const auto object = std::make_shared<const Definition>();
    for (std::int32_t id = 0; id < count; ++id) map.insert(object, definitionKey(id));
    const std::vector<std::int32_t> ids = HitStream(count);
    std::size_t i = 0;
    for (auto _ : state) {
        std::shared_ptr<const Definition> found =
            map.find(definitionKey(ids[i++ & (StreamLength - 1)]));
        benchmark::DoNotOptimize(found);
    }
}

// Every insert is a new id: each cache evicts its least recent entry.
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

void BM_LruMapInsertEvicting(benchmark::State& state) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    LruMap map(static_cast<std::size_t>(count));
    const auto object = std::make_shared<const Definition>();
    std::int32_t next = 0;
    for (; next < count; ++next) map.insert(object, definitionKey(next));
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.insert(object, definitionKey(next++)));
    }
}

BENCHMARK(BM_DefCacheFindHit)->Arg(64)->Arg(4096);
BENCHMARK(BM_LruMapFindHit)->Arg(64)->Arg(4096);
BENCHMARK(BM_DefCacheInsertEvicting)->Arg(64)->Arg(4096);
BENCHMARK(BM_LruMapInsertEvicting)->Arg(64)->Arg(4096);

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
