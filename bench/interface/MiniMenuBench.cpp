// The right-click menu's cycle work: 500 adds, both ordering passes over
// the worst order (every examine-type entry added after every ordinary
// one), layout, and drawing 500 rows into a software raster; beside
// std::stable_partition of the same 500 opcodes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "cachebuilder/FontWriter.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/FontGlyphs.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"

namespace {

using namespace mrth::tarnwick;

// The bounds match the 765 x 503 raster that BM_MiniMenuDraw draws into.
class BenchMenuHost final : public MiniMenuHost {
public:
    mrth::Rect viewportBounds() const override { return {0, 0, 765, 503}; }
};

// Makes a font in memory, so no cache is needed. Characters 33 to 126 get a 5 x 9 glyph whose 45
// pixels cycle through 0, 1 and 2; a space has no pixels but still advances by 6.
std::shared_ptr<const Font> BenchFont() {
    std::array<std::uint8_t, 256> advances{};
    advances.fill(6);
    auto glyphs = std::make_shared<FontGlyphs>();
    for (std::size_t c = 33; c < 127; ++c) {
        glyphs->widths[c] = 5;
        glyphs->heights[c] = 9;
        // Taken before the pixels are added, so it is the glyph's offset in the shared array: 0
        // for character 33, 45 for 34.
        glyphs->starts[c] = glyphs->pixels.size();
        for (int i = 0; i < 45; ++i) glyphs->pixels.push_back(static_cast<std::uint8_t>(i % 3));
    }
    return Font::make(mrth::test::EncodeShortFontMetrics(advances, 8), glyphs);
}

// Ordinary options first, then examine entries: each of the later ones
// moves past every earlier one.
std::int32_t WorstOpcode(std::int32_t i) {
    return i < MiniMenu::MaxEntries / 2 ? 9 : 1003;
}

// The loop starts at 1, leaving one of the MaxEntries places for the cancel entry.
void FillMenu(MiniMenu& menu) {
    MiniMenuTarget target;
    target.text = "<col=ffff00>Guard<col=c0ff00>  (level-21)";
    menu.resetToCancel();
    for (std::int32_t i = 1; i < MiniMenu::MaxEntries; ++i)
        menu.add("Talk-to", target, WorstOpcode(i), false, i, 0, 0, 0);
}

void BM_MiniMenuAddSortLayout(benchmark::State& state) {
    BenchMenuHost host;
    MiniMenu menu(host, BenchFont(), {}, 1);
    for (auto _ : state) {
        // Refilled on every pass, because sorting leaves the menu ordered and the next pass would
        // have nothing to move.
        FillMenu(menu);
        menu.sort();
        menu.sort();
        menu.layout(300, 200);
        benchmark::DoNotOptimize(menu.width());
    }
    state.SetItemsProcessed(state.iterations() * MiniMenu::MaxEntries);
}
BENCHMARK(BM_MiniMenuAddSortLayout);

void BM_MiniMenuDraw(benchmark::State& state) {
    BenchMenuHost host;
    MiniMenu menu(host, BenchFont(), {}, 1);
    // Filled, sorted and laid out once, so the loop times the drawing alone.
    FillMenu(menu);
    menu.sort();
    menu.layout(300, 200);
    auto raster = mrth::SharedArray<std::uint32_t>::Make(765 * 503);
    SoftwarePixToolkit toolkit(raster, 765, 503);
    for (auto _ : state) {
        menu.draw(toolkit, 310, 210);
        benchmark::DoNotOptimize(raster.data());
    }
    // Counts menu entries, not frames, as the other two benchmarks do, so their rates compare per
    // entry.
    state.SetItemsProcessed(state.iterations() * MiniMenu::MaxEntries);
}
BENCHMARK(BM_MiniMenuDraw);

void BM_StablePartitionOpcodes(benchmark::State& state) {
    std::vector<std::int32_t> opcodes(MiniMenu::MaxEntries);
    for (auto _ : state) {
        // Restores the unsorted order each time: 250 opcodes of 9, then 250 of 1003. The partition
        // has to bring the second half to the front while keeping the order within each group.
        for (std::int32_t i = 0; i < MiniMenu::MaxEntries; ++i)
            opcodes[static_cast<std::size_t>(i)] = WorstOpcode(i);
        std::stable_partition(opcodes.begin(), opcodes.end(),
                              [](std::int32_t opcode) { return opcode > 1000; });
        benchmark::DoNotOptimize(opcodes.data());
    }
    state.SetItemsProcessed(state.iterations() * MiniMenu::MaxEntries);
}
BENCHMARK(BM_StablePartitionOpcodes);

}  // namespace

BENCHMARK_MAIN();
