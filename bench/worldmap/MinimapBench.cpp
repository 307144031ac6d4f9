// The minimap's two costs, each beside a reference in the same run:
//   render: the sample region's image at scales 2, 4 and 8 (floors, then
//   the walls and map scenes of every location) beside a memset of an
//   image of the same size;
//   draw: one frame into a 170 x 160 disc (the turned blit and the
//   overlays around the player) beside a plain, unturned copy of the disc's
//   pixels from the image.
// Figures in Mpixel/s (image or disc pixels a second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "core/SharedArray.h"
#include "minimapcard/MinimapFixture.h"
#include "regionminimap/SampleMinimapFrame.h"
#include "tarnwick/morvith3/interface/ComponentGraphics.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneRecords.h"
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

// The same image's floors by a plain loop: every tile of the region read
// from the scene's entries of the level in the image's row order, its block
// filled pixel by pixel with its flat floor's colour (black for any other
// and for the edge tiles), the margins black. No shaped floors, walls or
// map scenes: less than the render paints.
void BM_PlainTileFill(benchmark::State& state) {
    mrth::test::SampleRegionMinimap& sample = Sample();
    const auto scale = static_cast<std::int32_t>(state.range(0));
    const std::int32_t side = scale * Minimap::RegionTiles + 2 * Minimap::Margin;
    std::vector<std::uint32_t> image(ImagePixels(scale));
    const mrth::tarnwick::Scene& scene = sample.scene();
    const std::span<const mrth::tarnwick::SceneMinimapTile> entries = scene.minimapTiles(0);
    const std::int32_t height = scene.height();
    if (scene.width() < Minimap::RegionTiles || height < Minimap::RegionTiles) {
        state.SkipWithError("the region is smaller than the image");
        return;
    }
    constexpr std::uint32_t Black = 0xFF000000u;
    for (auto _ : state) {
        std::uint32_t* const pixels = image.data();
        for (std::int32_t row = 0; row < Minimap::Margin; ++row) {
            for (std::int32_t i = 0; i < side; ++i) pixels[row * side + i] = Black;
            for (std::int32_t i = 0; i < side; ++i) pixels[(side - 1 - row) * side + i] = Black;
        }
        for (std::int32_t y = Minimap::RegionTiles - 1; y >= 0; --y) {
            const std::int32_t top = Minimap::Margin + (Minimap::RegionTiles - 1 - y) * scale;
            for (std::int32_t row = top; row < top + scale; ++row) {
                for (std::int32_t i = 0; i < Minimap::Margin; ++i) {
                    pixels[row * side + i] = Black;
                    pixels[row * side + side - 1 - i] = Black;
                }
            }
            for (std::int32_t x = 0; x < Minimap::RegionTiles; ++x) {
                const mrth::tarnwick::SceneMinimapTile& tile =
                    entries[static_cast<std::size_t>(x * height + y)];
                const bool painted = x >= 1 && x <= 102 && y >= 1 && y <= 102;
                const std::uint32_t colour =
                    painted && tile.floor == mrth::tarnwick::SceneMinimapTile::FlatFloor
                        ? tile.colour
                        : Black;
                std::uint32_t* const block = pixels + top * side + Minimap::Margin + x * scale;
                for (std::int32_t r = 0; r < scale; ++r) {
                    for (std::int32_t c = 0; c < scale; ++c) block[r * side + c] = colour;
                }
            }
        }
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
    CountMinimapPixels(state, static_cast<double>(image.size()));
}
BENCHMARK(BM_PlainTileFill)->Arg(2)->Arg(4)->Arg(8);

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

// The same turned disc as the draw's blit, by a plain loop: each row of
// the mask stepped across the image in 16.16 from the same start, every
// sample inside the image copied. Checked against the toolkit's blit of the
// same sprite before the run.
struct PlainTurnedDisc {
    PlainTurnedDisc(Disc& disc, std::span<const std::uint32_t> image, std::int32_t side,
                    std::int32_t scale, const mrth::tarnwick::MinimapView& view)
        : disc(disc), image(image), side(side) {
        const std::int32_t px = Minimap::finePixels(view.fineX, scale);
        const std::int32_t py = Minimap::finePixels(view.fineY, scale);
        anchorX = px + Minimap::Margin;
        anchorY = scale * Minimap::RegionTiles - py + Minimap::Margin;
        angle = view.yaw & 2047;
        const double radians = angle * 0.003066449970868725;
        const auto c = static_cast<std::int64_t>(std::cos(radians) * 65536.0);
        const auto s = static_cast<std::int64_t>(std::sin(radians) * 65536.0);
        cz = (c * 256) >> 8;
        sz = (s * 256) >> 8;
    }

    void draw() {
        const std::int32_t w = disc.mask->width;
        const std::int32_t h = disc.mask->height;
        std::uint32_t* const raster = disc.raster.data();
        for (std::int32_t j = 0; j < h; ++j) {
            const std::int64_t first = disc.mask->starts[static_cast<std::size_t>(j)];
            const std::int64_t end = first + disc.mask->lengths[static_cast<std::size_t>(j)];
            std::uint32_t* const row =
                raster + static_cast<std::ptrdiff_t>(DiscTop + j) * CanvasWidth + DiscLeft;
            std::int64_t x = std::int64_t{anchorX} * 65536 + (first - w / 2) * cz + (j - h / 2) * sz;
            std::int64_t y = std::int64_t{anchorY} * 65536 - (first - w / 2) * sz + (j - h / 2) * cz;
            for (std::int64_t i = first; i < end; ++i, x += cz, y -= sz) {
                const auto u = static_cast<std::uint64_t>(x >> 16);
                const auto v = static_cast<std::uint64_t>(y >> 16);
                if (u < static_cast<std::uint64_t>(side) && v < static_cast<std::uint64_t>(side))
                    row[i] = image[v * static_cast<std::uint64_t>(side) + u];
            }
        }
    }

    // The toolkit's turned blit of the same image sprite into a raster like
    // the disc's.
    std::vector<std::uint32_t> toolkitDraw() const {
        auto raster = SharedArray<std::uint32_t>::Make(disc.raster.size());
        SoftwarePixToolkit toolkit(raster, CanvasWidth, CanvasHeight);
        auto pixels = SharedArray<std::uint32_t>::Make(image.size());
        std::copy(image.begin(), image.end(), pixels.data());
        const mrth::tarnwick::Sprite sprite(pixels, side, side);
        toolkit.DrawSpriteRotatedMasked(sprite, DiscLeft, DiscTop, disc.mask->width,
                                        disc.mask->height, anchorX, anchorY, angle, 256,
                                        disc.mask->starts, disc.mask->lengths);
        return {raster.data(), raster.data() + raster.size()};
    }

    Disc& disc;
    std::span<const std::uint32_t> image;
    std::int32_t side;
    std::int32_t anchorX = 0;
    std::int32_t anchorY = 0;
    std::int32_t angle = 0;
    std::int64_t cz = 0;
    std::int64_t sz = 0;
};

void BM_PlainTurnedDisc(benchmark::State& state) {
    mrth::test::SampleRegionMinimap& sample = Sample();
    sample.minimap().setScale(Minimap::DefaultScale);
    sample.minimap().render(0, &sample.scene());
    sample.host().viewState.yaw = FrameYaw;
    Disc disc;
    PlainTurnedDisc plain(disc, sample.minimap().image(), sample.minimap().imageSide(),
                          Minimap::DefaultScale, sample.host().viewState);
    plain.draw();
    if (!std::equal(disc.raster.data(), disc.raster.data() + disc.raster.size(),
                    plain.toolkitDraw().begin())) {
        state.SkipWithError("the plain loop's disc differs from the toolkit's");
        return;
    }
    for (auto _ : state) {
        plain.draw();
        benchmark::DoNotOptimize(disc.raster.data());
        benchmark::ClobberMemory();
    }
    CountMinimapPixels(state, static_cast<double>(disc.pixels));
}
BENCHMARK(BM_PlainTurnedDisc);

}  // namespace
