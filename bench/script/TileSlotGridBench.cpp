// The tile slot grid: attach and remove churn over 500 tiles beside
// std::map insert and erase of the same keys, and the overlay pass's
// hasAny over the whole grid beside a scan of a byte array of that size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <vector>

#include "tarnwick/morvith3/interface/SlotTable.h"
#include "tarnwick/morvith3/interface/TileSlotGrid.h"

namespace {

using mrth::tarnwick::SlotTable;
using mrth::tarnwick::TileSlotGrid;

// The grid's add and remove bench and the map bench both run over this many tile numbers, and the
// two scan benches mark the same tiles, so each pair compares equal work.
constexpr std::int32_t ChurnTiles = 500;

// Tile n of the churn: spread over the levels and the region.
void ChurnTile(std::int32_t n, std::int32_t& level, std::int32_t& x, std::int32_t& y) {
    // The mask gives levels 0 to 3 in turn. For n = 5 the level is 1 and the products are 35 and
    // 65 before the remainder. Numbers n and n + Size land on the same x and y, so one tile can
    // hold several owners.
    level = n & 3;
    x = (n * 7) % TileSlotGrid::Size;
    y = (n * 13) % TileSlotGrid::Size;
}

void BM_GridAttachRemoveChurn(benchmark::State& state) {
    SlotTable slots;
    TileSlotGrid grid(slots);
    for (auto _ : state) {
        // All tiles are attached before the first one is removed, so the grid holds the full set
        // at its peak rather than one entry at a time.
        for (std::int32_t n = 0; n < ChurnTiles; ++n) {
            std::int32_t level = 0, x = 0, y = 0;
            ChurnTile(n, level, x, y);
            benchmark::DoNotOptimize(grid.attach(n, level, x, y, TileSlotGrid::TileLayer));
        }
        for (std::int32_t n = 0; n < ChurnTiles; ++n) {
            std::int32_t level = 0, x = 0, y = 0;
            ChurnTile(n, level, x, y);
            // The owner, position and layer must be the ones given to attach. ChurnTile depends on
            // n alone, so calling it again yields them without storing anything.
            grid.remove(n, level, x, y, TileSlotGrid::TileLayer);
        }
    }
    // One item is a tile's attach together with its remove, so the 1,000 calls of an iteration
    // count as 500 items.
    state.SetItemsProcessed(state.iterations() * ChurnTiles);
}
BENCHMARK(BM_GridAttachRemoveChurn);

void BM_ReferenceMapInsertErase(benchmark::State& state) {
    std::map<std::int64_t, std::int32_t> map;
    for (auto _ : state) {
        for (std::int32_t n = 0; n < ChurnTiles; ++n) {
            std::int32_t level = 0, x = 0, y = 0;
            ChurnTile(n, level, x, y);
            // The tile index fills the upper 32 bits and n the lower ones, which keeps owners of
            // one tile apart. Level 1, x 7, y 13 gives (104 + 7) * 104 + 13 = 11557 above n. The
            // cast comes before the shift, since a 32-bit value could not hold the result.
            const std::int64_t key =
                (static_cast<std::int64_t>(level * 104 + x) * 104 + y) << 32 | n;
            map[key] = n;
        }
        for (std::int32_t n = 0; n < ChurnTiles; ++n) {
            std::int32_t level = 0, x = 0, y = 0;
            ChurnTile(n, level, x, y);
            map.erase((static_cast<std::int64_t>(level * 104 + x) * 104 + y) << 32 | n);
        }
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * ChurnTiles);
}
BENCHMARK(BM_ReferenceMapInsertErase);

void BM_GridHasAnyWholeGrid(benchmark::State& state) {
    SlotTable slots;
    TileSlotGrid grid(slots);
    // The grid is filled before the timed loop, so only the hasAny calls are measured.
    for (std::int32_t n = 0; n < ChurnTiles; ++n) {
        std::int32_t level = 0, x = 0, y = 0;
        ChurnTile(n, level, x, y);
        grid.attach(n, level, x, y, TileSlotGrid::TileLayer);
    }
    for (auto _ : state) {
        std::int32_t found = 0;
        for (std::int32_t level = 0; level < TileSlotGrid::Levels; ++level)
            for (std::int32_t x = 0; x < TileSlotGrid::Size; ++x)
                for (std::int32_t y = 0; y < TileSlotGrid::Size; ++y)
                    found += grid.hasAny(level, x, y) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_GridHasAnyWholeGrid);

void BM_ReferenceByteArrayScan(benchmark::State& state) {
    std::vector<std::uint8_t> marks(static_cast<std::size_t>(TileSlotGrid::Levels) *
                                    TileSlotGrid::Size * TileSlotGrid::Size);
    for (std::int32_t n = 0; n < ChurnTiles; ++n) {
        std::int32_t level = 0, x = 0, y = 0;
        ChurnTile(n, level, x, y);
        // Same order as the grid loops: level, then x, then y. A second owner of a tile writes the
        // same 1, so the scan counts tiles and not owners.
        marks[static_cast<std::size_t>((level * TileSlotGrid::Size + x) * TileSlotGrid::Size + y)] =
            1;
    }
    for (auto _ : state) {
        std::int32_t found = 0;
        for (const std::uint8_t mark : marks) found += mark != 0 ? 1 : 0;
        benchmark::DoNotOptimize(found);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReferenceByteArrayScan);

}  // namespace

BENCHMARK_MAIN();
