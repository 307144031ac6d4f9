// The world list: decoding a 500-world body, the column sort after a
// primary-column change and the script's key sort, beside std::sort of the
// same entries by id.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "httpserver/worldlist/WorldListBody.h"
#include "tarnwick/morvith3/login/WorldList.h"

namespace {

using mrth::tarnwick::WorldEntry;
using mrth::tarnwick::WorldList;

constexpr std::int32_t Worlds = 500;

std::vector<std::uint8_t> Body() {
    std::vector<mrth::test::WorldListRecord> worlds =
        mrth::test::SampleWorldList(Worlds, "worlds.test");
    // A shuffled list, as the service's order is not the id order.
    for (std::size_t i = 0; i < worlds.size(); ++i)
        std::swap(worlds[i], worlds[(i * 7919) % worlds.size()]);
    return mrth::test::EncodeWorldList(worlds);
}

void BM_DecodeWorldList(benchmark::State& state) {
    const std::vector<std::uint8_t> body = Body();
    std::vector<std::unique_ptr<WorldEntry>> entries;
    for (auto _ : state) {
        benchmark::DoNotOptimize(WorldList::decodeBody(body, entries));
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * Worlds);
}
BENCHMARK(BM_DecodeWorldList);

void BM_ColumnSort(benchmark::State& state) {
    WorldList list;
    if (!list.applyBody(Body())) state.SkipWithError("body refused");
    std::int32_t direction = 0;
    for (auto _ : state) {
        // Players one way then the other: every pass re-sorts.
        list.setPrimarySortColumn(WorldList::PlayersColumn, direction);
        direction ^= 1;
        benchmark::DoNotOptimize(list.entry(0));
    }
    state.SetItemsProcessed(state.iterations() * Worlds);
}
BENCHMARK(BM_ColumnSort);

void BM_KeySort(benchmark::State& state) {
    WorldList list;
    if (!list.applyBody(Body())) state.SkipWithError("body refused");
    bool descending = false;
    for (auto _ : state) {
        list.sortByKeys(3, descending, 1, !descending);
        descending = !descending;
        benchmark::DoNotOptimize(list.entry(0));
    }
    state.SetItemsProcessed(state.iterations() * Worlds);
}
BENCHMARK(BM_KeySort);

// Reference: std::sort of the same owned entries by id, alternating
// direction so each pass sorts.
void BM_StdSortById(benchmark::State& state) {
    std::vector<std::unique_ptr<WorldEntry>> entries;
    if (!WorldList::decodeBody(Body(), entries)) state.SkipWithError("body refused");
    bool descending = false;
    for (auto _ : state) {
        std::sort(entries.begin(), entries.end(), [descending](const auto& a, const auto& b) {
            return descending ? a->id > b->id : a->id < b->id;
        });
        descending = !descending;
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * Worlds);
}
BENCHMARK(BM_StdSortById);

}  // namespace

BENCHMARK_MAIN();
