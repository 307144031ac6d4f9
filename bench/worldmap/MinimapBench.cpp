// The minimap's two costs, each beside a reference in the same run:
//   render: the sample region's image at scales 2, 4 and 8 (floors, then
//   the walls and map scenes of every location) beside the same image by a
//   plain loop and a memset of an image of the same size;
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
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/interface/ComponentGraphics.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "tarnwick/morvith3/scene/SceneRecords.h"
#include "tarnwick/morvith3/worldmap/MapSquareData.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"

namespace {

using mrth::SharedArray;
using mrth::tarnwick::Minimap;
using mrth::tarnwick::SoftwarePixToolkit;

// Measures the painting of the region image and the drawing of it as a turned disc, and pairs them
// with plain loops and bulk copies of the same size. One sample region, built on first use, serves
// the benchmarks that need one, so each of those sets the scale and renders before it relies on
// the image. The plain region image and the plain turned disc are compared with the real output
// before timing, and a mismatch ends that benchmark with an error instead of a figure. Pixel
// counts go through one shared rate counter.
constexpr std::int32_t CanvasWidth = 180;
constexpr std::int32_t CanvasHeight = 170;
// A 170 x 160 disc placed here ends at column 175 and row 165, which leaves the same 5 pixels free
// on the far sides of the canvas.
constexpr std::int32_t DiscLeft = 5;
constexpr std::int32_t DiscTop = 5;
// Yaw counts 2048 steps to a turn, so 300 is about 53 degrees: neither axis of the image lines up
// with the raster.
constexpr std::int32_t FrameYaw = 300;

mrth::test::SampleRegionMinimap& Sample() {
    // Scale, rendered image and the host's yaw persist in this one object from benchmark to
    // benchmark.
    static mrth::test::SampleRegionMinimap sample(mrth::test::SampleRegionColours{});
    return sample;
}

void CountMinimapPixels(benchmark::State& state, double pixelsPerIteration) {
    // The library divides a rate counter by the elapsed time, so the value handed over is the
    // total of the whole run, in millions.
    state.counters["Mpixel/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * pixelsPerIteration / 1e6,
                           benchmark::Counter::kIsRate);
}

std::size_t ImagePixels(std::int32_t scale) {
    // Only the tiles grow with the scale; the margin is a fixed number of pixels on each side.
    const auto side = static_cast<std::size_t>(scale * Minimap::RegionTiles + 2 * Minimap::Margin);
    return side * side;
}

void BM_MinimapRender(benchmark::State& state) {
    mrth::test::SampleRegionMinimap& sample = Sample();
    const auto scale = static_cast<std::int32_t>(state.range(0));
    sample.minimap().setScale(scale);
    for (auto _ : state) {
        // The scale is set before the loop, so the timed part is the repainting alone.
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
        // Fills bytes, so each pixel becomes 0xFFFFFFFF. The buffer has the size of the rendered
        // image at this scale, which makes the two rates comparable.
        std::memset(image.data(), 0xFF, image.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
    CountMinimapPixels(state, static_cast<double>(image.size()));
}
BENCHMARK(BM_MemsetImage)->Arg(2)->Arg(4)->Arg(8);

// The same image by a plain loop from what the render reads: the scene's
// minimap entries of the level and of the one above, the host's tile
// flags, and the tags, placements and types of the locations. Margins and
// edge tiles black; each painted tile's block pixel by pixel from black
// through its own floor and then the deck above it (a bridge's, where the
// flags say so); then the walls, doors and diagonals of the tiles with
// locations. The sample's minimap, as the client's, is given no map
// scenes, so a location that names one paints nothing.
class PlainRegionImage {
public:
    // Public so that the benchmark can ask the real render for the same level.
    static constexpr std::int32_t Level = 0;

    PlainRegionImage(const mrth::tarnwick::Scene& scene, const mrth::tarnwick::MinimapHost& host,
                     std::int32_t scale)
        : m_scene(scene),
          m_scale(scale),
          m_side(scale * Minimap::RegionTiles + 2 * Minimap::Margin),
          m_cells(mrth::tarnwick::MinimapCellsOfSize(scale)),
          m_own(scene.minimapTiles(Level)),
          m_above(scene.minimapTiles(Level + 1)),
          m_ownFlags(host.tileFlags(Level)),
          m_aboveFlags(host.tileFlags(Level + 1)),
          m_wall(scale < 4 ? 0xFFD8D8D8u : 0xFFFFFFFFu),
          m_door(scale < 4 ? 0xFFD80000u : 0xFFFF0000u),
          m_image(ImagePixels(scale)) {}

    std::span<const std::uint32_t> image() const { return m_image; }

    // Writes every pixel anew, margins first, then all floors, then the lines over them, so a
    // repeated call gives the same image whatever the buffer held before.
    void paint() {
        std::uint32_t* const pixels = m_image.data();
        const std::int32_t side = m_side;
        for (std::int32_t row = 0; row < side; ++row) {
            std::uint32_t* const line = pixels + static_cast<std::ptrdiff_t>(row) * side;
            // Rows of the top and bottom margins are black across their full width; the other rows
            // get only their two ends here.
            if (row < Minimap::Margin || row >= side - Minimap::Margin) {
                for (std::int32_t i = 0; i < side; ++i) line[i] = Black;
                continue;
            }
            for (std::int32_t i = 0; i < Minimap::Margin; ++i) {
                line[i] = Black;
                // Mirrors the left margin: i = 0 blackens the last column, i = 1 the one before
                // it.
                line[side - 1 - i] = Black;
            }
        }
        // The highest y is the top row of the image, so counting down walks the buffer from start
        // to end.
        for (std::int32_t y = Minimap::RegionTiles - 1; y >= 0; --y) {
            for (std::int32_t x = 0; x < Minimap::RegionTiles; ++x) paintFloor(x, y);
        }
        for (std::int32_t y = FirstTile; y <= LastTile; ++y) {
            for (std::int32_t x = FirstTile; x <= LastTile; ++x) {
                const mrth::tarnwick::SceneMinimapTile* const own = ownTile(x, y);
                const mrth::tarnwick::SceneMinimapTile* const deck = deckTile(x, y);
                // The record bit spares the scene lookups on tiles without locations. The deck's
                // lines come second and so end up on top of the level's own.
                if (own != nullptr && (own->records & Locations) != 0) paintLocations(Level, x, y);
                if (deck != nullptr && (deck->records & Locations) != 0)
                    paintLocations(Level + 1, x, y);
            }
        }
    }

private:
    using Tile = mrth::tarnwick::SceneMinimapTile;
    static constexpr std::uint32_t Black = 0xFF000000u;
    static constexpr std::uint32_t DiagonalDoor = 0xFFEE0000u;
    static constexpr std::uint32_t DiagonalWall = 0xFFEEEEEEu;
    // The same bit works in opposite ways on the two levels: on the level's own flags it hides the
    // tile, on the flags of the level above it brings that tile in as a deck.
    static constexpr std::uint8_t SeenFromBelow = 0x08;
    static constexpr std::uint8_t HiddenFromMinimap = 0x10;
    static constexpr std::uint8_t Locations = Tile::Locations;
    static constexpr std::int32_t FirstTile = 1;
    static constexpr std::int32_t LastTile = 102;

    // Null stands for a tile without an entry, be it an empty level or a position past the scene's
    // size. Negative positions are not tested; the callers pass 1 to 102.
    const Tile* entry(std::span<const Tile> tiles, std::int32_t x, std::int32_t y) const {
        if (tiles.empty() || x >= m_scene.width() || y >= m_scene.height()) return nullptr;
        // Entries are stored column by column: in a scene 104 high, tile (2, 5) is entry 213.
        return &tiles[static_cast<std::size_t>(x * m_scene.height() + y)];
    }
    static std::uint8_t flag(std::span<const std::uint8_t> flags, std::int32_t x, std::int32_t y) {
        const auto cell = static_cast<std::size_t>(x * Minimap::RegionTiles + y);
        constexpr auto Cells = static_cast<std::size_t>(Minimap::RegionTiles) * Minimap::RegionTiles;
        // A missing or short flag array reads as 0, which shows the level's own tile and no deck.
        // The index is used only once the size is known to suffice.
        return flags.size() >= Cells ? flags[cell] : 0;
    }
    const Tile* ownTile(std::int32_t x, std::int32_t y) const {
        const bool shown = (flag(m_ownFlags, x, y) & (SeenFromBelow | HiddenFromMinimap)) == 0;
        return shown ? entry(m_own, x, y) : nullptr;
    }
    const Tile* deckTile(std::int32_t x, std::int32_t y) const {
        return (flag(m_aboveFlags, x, y) & SeenFromBelow) != 0 ? entry(m_above, x, y) : nullptr;
    }

    std::uint32_t* block(std::int32_t x, std::int32_t y) {
        // Turns y over, as tile rows count upwards and image rows downwards: the highest tile row
        // starts right below the top margin. At scale 4, tile x = 2 starts 8 pixels after the left
        // margin.
        const std::int32_t top = Minimap::Margin + (Minimap::RegionTiles - 1 - y) * m_scale;
        return m_image.data() + top * m_side + Minimap::Margin + x * m_scale;
    }

    // Black, then the own floor, then the deck's: a flat floor covers the
    // block, a shaped one puts its colour on its cells and its underlay,
    // when that has a colour, on the rest. Locals, which the block's stores
    // cannot alias.
    void paintFloor(std::int32_t x, std::int32_t y) {
        // Edge tiles keep both pointers null, so the fill below makes them black and the shaped
        // pass skips them.
        const bool painted = x >= FirstTile && x <= LastTile && y >= FirstTile && y <= LastTile;
        const Tile* const own = painted ? ownTile(x, y) : nullptr;
        const Tile* const deck = painted ? deckTile(x, y) : nullptr;
        const auto flat = [](const Tile* tile) {
            return tile != nullptr && tile->floor == Tile::FlatFloor;
        };
        const std::int32_t s = m_scale;
        const std::ptrdiff_t side = m_side;
        const std::uint8_t* const cells = m_cells;
        std::uint32_t* const pixels = block(x, y);
        // Lays the base of the block: a flat deck wins over a flat own floor, and a block with
        // neither starts black, which a shaped floor may then leave showing.
        const std::uint32_t colour = flat(deck) ? deck->colour : flat(own) ? own->colour : Black;
        for (std::int32_t i = 0; i < s; ++i) {
            for (std::int32_t j = 0; j < s; ++j) pixels[i * side + j] = colour;
        }
        // A flat deck covers the whole block, so a shaped floor beneath it must not be painted
        // over it.
        if (flat(deck)) return;
        // Own floor before deck, since the later one overwrites. A flat own floor is skipped here
        // because the base fill already holds it.
        for (const Tile* const tile : {own, deck}) {
            if (tile == nullptr || tile->floor != Tile::ShapedFloor) continue;
            const std::uint32_t shown = tile->colour;
            const std::uint32_t underlay = tile->underlay;
            // One bit for each cell of the 4 x 4 grid: the value 0x0003 puts the floor's colour on
            // cells 0 and 1 alone.
            const std::uint32_t covered = tile->cells;
            // The alpha byte is left out of the test. Without an underlay the uncovered pixels
            // keep what is there, so a shaped deck lets the own floor show through.
            const bool underlaid = (underlay & 0xFFFFFF) != 0;
            for (std::int32_t i = 0; i < s; ++i) {
                for (std::int32_t j = 0; j < s; ++j) {
                    std::uint32_t& pixel = pixels[i * side + j];
                    // The shift binds tighter than the mask, so this reads the one bit of the cell
                    // that the pixel belongs to.
                    if ((covered >> cells[i * s + j] & 1) != 0) {
                        pixel = shown;
                    } else if (underlaid) {
                        pixel = underlay;
                    }
                }
            }
        }
    }

    void paintLocations(std::int32_t plane, std::int32_t x, std::int32_t y) {
        namespace shape = mrth::tarnwick::maplocationshape;
        using mrth::tarnwick::SceneObjectTag;
        const auto place = [&](std::uint64_t tag) {
            return m_scene.getObjectPlacement(plane, x, y, tag);
        };
        const auto mapScene = [](std::uint64_t tag) {
            const auto id = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(SceneObjectTag::getId(tag)));
            return mrth::tarnwick::getLocType(id)->m_mapSceneId != -1;
        };
        // A tag of 0 means no wall, and it is tested first so that neither the type nor the
        // placement is looked up for it.
        if (const std::uint64_t tag = m_scene.getWallTag(plane, x, y); tag != 0 && !mapScene(tag)) {
            const std::int32_t placement = place(tag);
            const std::uint32_t colour = SceneObjectTag::isInteractable(tag) ? m_door : m_wall;
            // The placement holds the shape in its low five bits and the rotation in bits 6 and 7:
            // 0x82 is shape 2 at rotation 2.
            paintWall(x, y, placement & 0x1F, placement >> 6 & 3, colour);
        }
        if (const std::uint64_t tag = m_scene.getGameObjectTag(plane, x, y);
            tag != 0 && !mapScene(tag) && (place(tag) & 0x1F) == shape::DiagonalWall) {
            // Diagonals have their own two colours, which do not dim at small scales as the
            // straight walls do.
            const std::uint32_t colour =
                SceneObjectTag::isInteractable(tag) ? DiagonalDoor : DiagonalWall;
            // Odd rotations fall from the top-left corner, even ones rise
            // from the bottom-left.
            const bool falling = (place(tag) >> 6 & 1) != 0;
            std::uint32_t* const pixels = block(x, y);
            const std::int32_t s = m_scale;
            // One pixel per column. At scale 4 a rising line goes from row 3 in column 0 to row 0
            // in column 3.
            for (std::int32_t i = 0; i < s; ++i)
                pixels[(falling ? i : s - 1 - i) * m_side + i] = colour;
        }
        // A ground decoration paints only its map scene.
    }

    // Edges by rotation: west, north, east, south; an L wall the next one
    // too; a post the corner: top-left, top-right, bottom-right,
    // bottom-left.
    void paintWall(std::int32_t x, std::int32_t y, std::int32_t shape, std::int32_t rotation,
                   std::uint32_t colour) {
        namespace shapes = mrth::tarnwick::maplocationshape;
        std::uint32_t* const pixels = block(x, y);
        const std::int32_t last = m_scale - 1;
        const std::ptrdiff_t side = m_side;
        // Fixes one coordinate by the side and runs k along the other, so an edge stays inside its
        // own block and never touches a neighbour's.
        const auto edge = [&](std::int32_t which) {
            for (std::int32_t k = 0; k <= last; ++k) {
                const std::int32_t row = which == 1 ? 0 : which == 3 ? last : k;
                const std::int32_t column = which == 0 ? 0 : which == 2 ? last : k;
                pixels[row * side + column] = colour;
            }
        };
        if (shape == shapes::StraightWall || shape == shapes::LWall) edge(rotation);
        // The mask wraps the second edge: rotation 3 draws south and then west.
        if (shape == shapes::LWall) edge((rotation + 1) & 3);
        if (shape == shapes::WallPost) {
            // Rotation 2, for example, gives the last row and the last column. Shapes other than
            // the three tested here draw nothing.
            const std::int32_t row = rotation >= 2 ? last : 0;
            const std::int32_t column = rotation == 1 || rotation == 2 ? last : 0;
            pixels[row * side + column] = colour;
        }
    }

    const mrth::tarnwick::Scene& m_scene;
    std::int32_t m_scale;
    std::int32_t m_side;
    const std::uint8_t* m_cells;  // the 4 x 4 cell each pixel of a block shows
    // The spans only view arrays held by the scene and the host, so those must outlive this object
    // and keep their storage.
    std::span<const Tile> m_own;
    std::span<const Tile> m_above;
    std::span<const std::uint8_t> m_ownFlags;
    std::span<const std::uint8_t> m_aboveFlags;
    // Dimmer below scale 4, as the render's lines.
    std::uint32_t m_wall;
    std::uint32_t m_door;
    // Allocated once at construction, so the timed paint includes no allocation.
    std::vector<std::uint32_t> m_image;
};

void BM_PlainRegionImage(benchmark::State& state) {
    mrth::test::SampleRegionMinimap& sample = Sample();
    const auto scale = static_cast<std::int32_t>(state.range(0));
    sample.minimap().setScale(scale);
    // Render and plain loop must use the same level and scale, or the comparison below fails.
    sample.minimap().render(PlainRegionImage::Level, &sample.scene());
    PlainRegionImage plain(sample.scene(), sample.host(), scale);
    plain.paint();
    // The comparison covers the length as well as the pixels. Returning before the loop means no
    // rate is reported for a differing image.
    if (!std::ranges::equal(plain.image(), sample.minimap().image())) {
        state.SkipWithError("the plain loop's image differs from the render's");
        return;
    }
    for (auto _ : state) {
        plain.paint();
        benchmark::DoNotOptimize(plain.image().data());
        benchmark::ClobberMemory();
    }
    CountMinimapPixels(state, static_cast<double>(plain.image().size()));
}
BENCHMARK(BM_PlainRegionImage)->Arg(2)->Arg(4)->Arg(8);

struct Disc {
    // Sets up a canvas, a toolkit drawing into it and the mask component, then adds up the mask's
    // row lengths. That sum, not width times height, is the pixel count the disc benchmarks
    // report.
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
    // Declared before the toolkit, because members are built in this order and the toolkit is
    // given the raster.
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
    // The yaw is set on the shared host and stays there after this benchmark.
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
    // Centres the mask's box on the middle of the image: a 170-wide mask starts 85 pixels left of
    // it. The view's position and yaw play no part.
    const std::int32_t left = side / 2 - disc.mask->width / 2;
    const std::int32_t top = side / 2 - disc.mask->height / 2;
    for (auto _ : state) {
        for (std::int32_t row = 0; row < disc.mask->height; ++row) {
            const auto r = static_cast<std::size_t>(row);
            // The row's start offset is added on both sides, so a pixel keeps its place within the
            // box. Nothing is clipped: the image has to be large enough to hold the whole disc.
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
        // Turns the view's fine position into image pixels. The vertical one is subtracted from
        // the tiles' height, as image rows run downwards, and both are moved in by the margin.
        const std::int32_t px = Minimap::finePixels(view.fineX, scale);
        const std::int32_t py = Minimap::finePixels(view.fineY, scale);
        anchorX = px + Minimap::Margin;
        anchorY = scale * Minimap::RegionTiles - py + Minimap::Margin;
        // Keeps the angle within one turn, 0 to 2047.
        angle = view.yaw & 2047;
        // Close to 2 pi / 2048 (0.0030680) but not equal to it. The result is checked pixel by
        // pixel against the toolkit's, so another constant could shift samples and fail the check.
        const double radians = angle * 0.003066449970868725;
        const auto c = static_cast<std::int64_t>(std::cos(radians) * 65536.0);
        const auto s = static_cast<std::int64_t>(std::sin(radians) * 65536.0);
        // 256 is the same factor that toolkitDraw passes on; multiplying by it and shifting by 8
        // leaves the value as it was. At yaw 300 the steps are about 0.61 and 0.80 of a pixel in
        // 16.16.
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
            // Measures from the middle of the mask, so the pixel at (w / 2, h / 2) samples the
            // anchor itself. At yaw 0 the steps are one whole pixel and zero, and the disc is a
            // straight copy.
            std::int64_t x = std::int64_t{anchorX} * 65536 + (first - w / 2) * cz + (j - h / 2) * sz;
            std::int64_t y = std::int64_t{anchorY} * 65536 - (first - w / 2) * sz + (j - h / 2) * cz;
            for (std::int64_t i = first; i < end; ++i, x += cz, y -= sz) {
                // The shift rounds down, so a position just left of the image becomes -1 and, as
                // unsigned, a huge number. One comparison with the side then rejects both ends.
                const auto u = static_cast<std::uint64_t>(x >> 16);
                const auto v = static_cast<std::uint64_t>(y >> 16);
                // A sample outside the image leaves the raster pixel as it was.
                if (u < static_cast<std::uint64_t>(side) && v < static_cast<std::uint64_t>(side))
                    row[i] = image[v * static_cast<std::uint64_t>(side) + u];
            }
        }
    }

    // The toolkit's turned blit of the same image sprite into a raster like
    // the disc's.
    std::vector<std::uint32_t> toolkitDraw() const {
        // A raster of its own keeps the disc's result intact for the comparison.
        auto raster = SharedArray<std::uint32_t>::Make(disc.raster.size());
        SoftwarePixToolkit toolkit(raster, CanvasWidth, CanvasHeight);
        auto pixels = SharedArray<std::uint32_t>::Make(image.size());
        // The sprite is built on a shared array while the image is only a view, hence the copy.
        std::copy(image.begin(), image.end(), pixels.data());
        const mrth::tarnwick::Sprite sprite(pixels, side, side);
        toolkit.DrawSpriteRotatedMasked(sprite, DiscLeft, DiscTop, disc.mask->width,
                                        disc.mask->height, anchorX, anchorY, angle, 256,
                                        disc.mask->starts, disc.mask->lengths);
        return {raster.data(), raster.data() + raster.size()};
    }

    // Held by reference, so the disc must outlive this object, and draw writes straight into its
    // raster.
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
    // Built after the render and the yaw, because the constructor reads the view once and keeps a
    // view of the image as it is now.
    PlainTurnedDisc plain(disc, sample.minimap().image(), sample.minimap().imageSide(),
                          Minimap::DefaultScale, sample.host().viewState);
    plain.draw();
    // Compares the whole canvas, including pixels outside the mask, so both rasters must start out
    // alike. The temporary vector lives until the call to std::equal has finished.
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
