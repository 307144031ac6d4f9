// The minimap's two costs, each beside a reference in the same run:
//   render: the sample region's image at scales 2, 4 and 8 (floors, then
//   the walls and map scenes of every location) beside a memset of an
//   image of the same size;
//   draw: one frame into a 170 x 160 disc (the turned blit and the
//   overlays around the player) beside a plain, unturned copy of the disc's
//   pixels from the image.
// Figures in Mpixel/s (image or disc pixels a second).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/SharedArray.h"
#include "minimapcard/MinimapFixture.h"
#include "regionminimap/SampleMinimapFrame.h"
#include "tarnwick/morvith3/interface/ComponentGraphics.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"

namespace {

using mrth::SharedArray;
using mrth::tarnwick::Minimap;
using mrth::tarnwick::SoftwarePixToolkit;

constexpr std::int32_t CanvasWidth = 180;
constexpr std::int32_t CanvasHeight = 170;
constexpr std::int32_t DiscLeft = 5;
constexpr std::int32_t DiscTop = 5;
constexpr std::int32_t FrameYaw = 300;

mrth::test::SampleRegionMinimap& Sample() {
    static mrth::test::SampleRegionMinimap sample(mrth::test::SampleRegionColours{});
    return sample;
}

void CountMinimapPixels(benchmark::State& state, double pixelsPerIteration) {
    state.counters["Mpixel/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * pixelsPerIteration / 1e6,
                           benchmark::Counter::kIsRate);
}

std::size_t ImagePixels(std::int32_t scale) {
    const auto side = static_cast<std::size_t>(scale * Minimap::RegionTiles + 2 * Minimap::Margin);
    return side * side;
}

void BM_MinimapRender(benchmark::State& state) {
    mrth::test::SampleRegionMinimap& sample = Sample();
    const auto scale = static_cast<std::int32_t>(state.range(0));
    sample.minimap().setScale(scale);
    for (auto _ : state) {
        sample.minimap().render(0, &sample.scene());
        benchmark::DoNotOptimize(sample.minimap().image().data());
        benchmark::ClobberMemory();
    }
    CountMinimapPixels(state, static_cast<double>(ImagePixels(scale)));
}
BENCHMARK(BM_MinimapRender)->Arg(2)->Arg(4)->Arg(8);

void BM_MemsetImage(benchmark::State& state) {
    std::vector<std::uint32_t> image(ImagePixels(static_cast<std::int32_t>(state.range(0))));
    for (auto _ : state) {
        std::memset(image.data(), 0xFF, image.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
    CountMinimapPixels(state, static_cast<double>(image.size()));
}
BENCHMARK(BM_MemsetImage)->Arg(2)->Arg(4)->Arg(8);

struct Disc {
    Disc()
        : raster(SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(CanvasWidth) *
                                                  CanvasHeight)),
          toolkit(raster, CanvasWidth, CanvasHeight),
          component(mrth::test::MinimapFixtureComponent(mrth::test::MinimapFixtureSprites::MapMask)) {
        bool ready = true;
        mask = component->getSpriteMask(false, ready);
        for (std::size_t row = 0; row < mask->lengths.size(); ++row)
            pixels += static_cast<std::size_t>(mask->lengths[row]);
    }
    SharedArray<std::uint32_t> raster;
    SoftwarePixToolkit toolkit;
    mrth::tarnwick::ComponentHandle component;
    std::shared_ptr<const mrth::tarnwick::SpriteMask> mask;
    std::size_t pixels = 0;
};

void BM_MinimapDraw(benchmark::State& state) {
    mrth::test::SampleRegionMinimap& sample = Sample();
    sample.minimap().setScale(Minimap::DefaultScale);
    sample.minimap().render(0, &sample.scene());
    sample.host().viewState.yaw = FrameYaw;
    Disc disc;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            sample.minimap().draw(disc.toolkit, *disc.component, DiscLeft, DiscTop, {}));
        benchmark::ClobberMemory();
    }
    CountMinimapPixels(state, static_cast<double>(disc.pixels));
}
BENCHMARK(BM_MinimapDraw);

// The same disc's rows copied straight from the image around the player.
void BM_PlainDiscCopy(benchmark::State& state) {
    mrth::test::SampleRegionMinimap& sample = Sample();
    sample.minimap().setScale(Minimap::DefaultScale);
    sample.minimap().render(0, &sample.scene());
    Disc disc;
    const std::span<const std::uint32_t> image = sample.minimap().image();
    const std::int32_t side = sample.minimap().imageSide();
    const std::int32_t left = side / 2 - disc.mask->width / 2;
    const std::int32_t top = side / 2 - disc.mask->height / 2;
    for (auto _ : state) {
        for (std::int32_t row = 0; row < disc.mask->height; ++row) {
            const auto r = static_cast<std::size_t>(row);
            std::memcpy(disc.raster.data() + (DiscTop + row) * CanvasWidth + DiscLeft +
                            disc.mask->starts[r],
                        image.data() + (top + row) * side + left + disc.mask->starts[r],
                        static_cast<std::size_t>(disc.mask->lengths[r]) * sizeof(std::uint32_t));
        }
        benchmark::DoNotOptimize(disc.raster.data());
        benchmark::ClobberMemory();
    }
    CountMinimapPixels(state, static_cast<double>(disc.pixels));
}
BENCHMARK(BM_PlainDiscCopy);

}  // namespace
