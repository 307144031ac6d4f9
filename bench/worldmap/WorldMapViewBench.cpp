// The world map's steady frame on the builder-made area, beside a
// reference in the same run:
//   BM_WorldMapDraw: WorldMap::draw of a 512 x 334 view at zoom 3.5 (its
//   squares painted at 4 pixels a tile, all in the image cache, drawn
//   scaled) on the corner where four squares meet, with the icons and
//   labels, and the cache's ageing at the frame's end;
//   BM_WorldMapScaledBlits: only the DrawSpriteScaled calls of that frame
//   (the same images to the same places), recorded once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Clock.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"
#include "testsupport/FakeClock.h"
#include "toolkitrecorder/RecordingPixToolkit.h"
#include "worldmapinfo/WorldMapFixture.h"
#include "worldmapinfo/WorldMapRig.h"
#include "worldmapinfo/WorldMapViewFixture.h"

namespace {

using mrth::SharedArray;
using mrth::tarnwick::SoftwarePixToolkit;
using mrth::tarnwick::WorldMap;

constexpr std::int32_t ViewBenchWidth = 512;
constexpr std::int32_t ViewBenchHeight = 334;
constexpr std::int32_t ViewBenchWarmFrames = 8;

// The map over the builder's area at 3.5 pixels a tile, every visible
// square painted. The zoom is caught halfway from 4 to 3 on a fake clock;
// nothing animates it further, since only the pointer pass does.
struct ViewBenchMap {
    ViewBenchMap() {
        {
            mrth::test::FakeClock clock;
            const mrth::ScopedProcessClock installed(clock);
            mrth::test::InitWorldMapOverRig(map, rig);
            for (std::int32_t tick = 0; tick < 10 && !map.isLoaderReady(); ++tick)
                (void)map.getLoadingProgress();
            using F = mrth::test::WorldMapFixture;
            map.jumpTo((F::FirstSquareX + 1) * 64, (F::FirstSquareY + 1) * 64);
            map.setTargetZoom(75);
            clock.AdvanceMilliseconds(256);
            map.updateZoom();
        }
        for (std::int32_t frame = 0; frame < ViewBenchWarmFrames; ++frame) drawInto(screen);
    }
    void drawInto(mrth::tarnwick::PixToolkit& toolkit) {
        map.draw(0, 0, ViewBenchWidth, ViewBenchHeight, 0, toolkit);
        map.ageCache();
    }
    bool ready() const { return map.zoom() == 3.5f && map.isLoaderReady(); }

    mrth::test::WorldMapRig rig;
    mrth::test::FixtureWorldMapHost host;
    WorldMap map{host};
    SharedArray<std::uint32_t> pixels = SharedArray<std::uint32_t>::Make(
        static_cast<std::size_t>(ViewBenchWidth) * ViewBenchHeight);
    SoftwarePixToolkit screen{pixels, ViewBenchWidth, ViewBenchHeight};
};

void CountViewPixels(benchmark::State& state) {
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * ViewBenchWidth * ViewBenchHeight / 1e6,
        benchmark::Counter::kIsRate);
}

void BM_WorldMapDraw(benchmark::State& state) {
    ViewBenchMap view;
    if (!view.ready()) {
        state.SkipWithError("the map did not load at 3.5 pixels a tile");
        return;
    }
    for (auto _ : state) {
        view.drawInto(view.screen);
        benchmark::DoNotOptimize(view.pixels.data());
    }
    CountViewPixels(state);
}
BENCHMARK(BM_WorldMapDraw);

void BM_WorldMapScaledBlits(benchmark::State& state) {
    ViewBenchMap view;
    mrth::test::RecordingPixToolkit recorder(ViewBenchWidth, ViewBenchHeight);
    view.drawInto(recorder);
    struct Blit {
        const mrth::tarnwick::Sprite* sprite;
        std::int32_t x, y, w, h;
    };
    std::vector<Blit> blits;
    for (const mrth::test::ToolkitCall& call :
         recorder.callsOf(mrth::test::ToolkitOp::DrawSpriteScaled)) {
        blits.push_back({static_cast<const mrth::tarnwick::Sprite*>(call.sprite), call.values[0],
                         call.values[1], call.values[2], call.values[3]});
    }
    if (!view.ready() || blits.empty()) {
        state.SkipWithError("the frame drew no scaled square");
        return;
    }
    // The images stay in the cache: the map that drew them lives on.
    for (auto _ : state) {
        for (const Blit& blit : blits)
            view.screen.DrawSpriteScaled(*blit.sprite, blit.x, blit.y, blit.w, blit.h);
        benchmark::DoNotOptimize(view.pixels.data());
    }
    state.counters["squares"] = static_cast<double>(blits.size());
    CountViewPixels(state);
}
BENCHMARK(BM_WorldMapScaledBlits);

}  // namespace
