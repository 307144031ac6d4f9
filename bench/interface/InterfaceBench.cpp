// Component lookups of the interface store, as the drawing and input walks
// make them every frame, beside indexing the same nested vectors directly;
// and decoding an interface file of each format beside copying its bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/InterfaceRecord.h"
#include "cachebuilder/RecordingProvider.h"
#include "cachebuilder/SeededRandom.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceStore.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace {

using namespace mrth::tarnwick;

constexpr std::int32_t Groups = 64;
// Must stay a power of two: the benchmarks wrap their index with StreamLength - 1 as a mask, so
// 4095 is followed by 0.
constexpr std::size_t StreamLength = 1 << 12;

// Every group holds the same encoded records, numbered from 0, so the file count of one group is
// that of all.
std::vector<mrth::test::ConfigFile> Files() {
    std::vector<mrth::test::ConfigFile> files;
    const std::vector<mrth::test::InterfaceRecord> records = mrth::test::SampleNewerInterface();
    for (std::int32_t group = 0; group < Groups; ++group) {
        for (std::size_t i = 0; i < records.size(); ++i)
            files.push_back(
                {group, static_cast<std::int32_t>(i), mrth::test::EncodeInterface(records[i])});
    }
    return files;
}

// Packs the group into the high 16 bits and the file into the low 16: group 5, file 3 is 327683.
// The seed is fixed, so two callers passing the same file count walk the same ids in the same
// order.
std::vector<std::int32_t> IdStream(std::int32_t filesPerGroup) {
    mrth::test::SeededRandom random(7);
    std::vector<std::int32_t> ids(StreamLength);
    for (auto& id : ids) {
        id = static_cast<std::int32_t>(random.below(Groups)) << 16 |
             static_cast<std::int32_t>(random.below(static_cast<std::uint32_t>(filesPerGroup)));
    }
    return ids;
}

void BM_StoreGetComponent(benchmark::State& state) {
    // Declared before the store, so it is destroyed after it and the archives bound below outlive
    // their user.
    mrth::test::InMemoryArchive archive(Files(), 3, ArchiveOptions{});
    InterfaceStore store;
    store.bindInterfaceArchives(archive.archive(), archive.archive(), archive.archive(),
                                archive.archive());
    for (std::int32_t group = 0; group < Groups; ++group) {
        // Asks again until the load reports success. There is no limit on the tries, so Files must
        // supply every group up to Groups or this never ends.
        while (!store.loadInterface(group)) {
        }
    }
    const std::vector<std::int32_t> ids =
        IdStream(static_cast<std::int32_t>(store.components(0).size()));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.getComponent(ids[i]).get());
        i = (i + 1) & (StreamLength - 1);
    }
}
BENCHMARK(BM_StoreGetComponent);

// Reference: the same tables indexed without the store's checks.
void BM_NestedVectorIndex(benchmark::State& state) {
    // Must be the file count the store's groups have, so that both benchmarks look up the same
    // stream of ids.
    const std::size_t files = mrth::test::SampleNewerInterface().size();
    std::vector<std::vector<ComponentHandle>> tables(Groups);
    for (std::int32_t group = 0; group < Groups; ++group) {
        // Components are allocated one by one, so each is reached through its own handle. All in a
        // group get the same id, which doesn't matter here: lookup is by position.
        for (std::size_t i = 0; i < files; ++i)
            tables[static_cast<std::size_t>(group)].push_back(
                std::make_shared<Component>(group << 16));
    }
    const std::vector<std::int32_t> ids = IdStream(static_cast<std::int32_t>(files));
    std::size_t i = 0;
    for (auto _ : state) {
        const std::int32_t id = ids[i];
        // Undoes the packing of IdStream: 327683 gives table 5, entry 3. Nothing checks the range,
        // so the ids must come from a stream made with this table's file count.
        benchmark::DoNotOptimize(
            tables[static_cast<std::size_t>(id >> 16)][static_cast<std::size_t>(id & 0xFFFF)]
                .get());
        i = (i + 1) & (StreamLength - 1);
    }
}
BENCHMARK(BM_NestedVectorIndex);

void Decode(benchmark::State& state, const std::vector<std::uint8_t>& bytes, bool newer) {
    const auto buffer = mrth::test::MakeBuffer(bytes);
    for (auto _ : state) {
        // Unpacking reads on from the buffer's position, so it is rewound each time. The component
        // is also built afresh, so its construction is in the time, which is why
        // BM_ConstructAndCopy builds one too.
        buffer->setPosition(0);
        Component component(5);
        benchmark::DoNotOptimize(newer ? component.unpack(*buffer)
                                       : component.unpackLegacy(*buffer));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_UnpackNewer(benchmark::State& state) {
    // The same record as in BM_ConstructAndCopy; change both together or the reference no longer
    // matches. The temporary bytes live until Decode returns.
    Decode(state, mrth::test::EncodeInterface(mrth::test::SampleNewerInterface()[1]), true);
}
BENCHMARK(BM_UnpackNewer);

void BM_UnpackOlder(benchmark::State& state) {
    Decode(state, mrth::test::EncodeLegacyInterface(mrth::test::SampleOlderInterface()[1]), false);
}
BENCHMARK(BM_UnpackOlder);

// Reference: building an empty component and copying the file's bytes.
void BM_ConstructAndCopy(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes =
        mrth::test::EncodeInterface(mrth::test::SampleNewerInterface()[1]);
    std::vector<std::uint8_t> copy(bytes.size());
    for (auto _ : state) {
        Component component(5);
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        // Taking the address keeps the otherwise unused component from being optimised away, since
        // its construction is part of what is measured.
        benchmark::DoNotOptimize(&component);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ConstructAndCopy);

}  // namespace

BENCHMARK_MAIN();
