// Square painting against a plain painting of the same tiles through the
// toolkit's fills, lines, masks and scaled sprites, tile by tile in the
// order the Parts give: random squares and zones, every pixel size, masks
// made for the size, for another size and not made, with and without a
// ground texture. The fast painting must give the same pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "WorldMapTestSupport.h"
#include "cachebuilder/WorldMapRecords.h"
#include "core/ErrorStatus.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/worldmap/FloorColours.h"
#include "tarnwick/morvith3/worldmap/MapSquareData.h"
#include "tarnwick/morvith3/worldmap/MapSquareRenderer.h"
#include "tarnwick/morvith3/worldmap/MapZoneData.h"
#include "tarnwick/morvith3/worldmap/OverlayShapeMasks.h"
#include "tarnwick/morvith3/worldmap/SquareTexture.h"
#include "worldmapinfo/WorldMapFixture.h"
#include "worldmapinfo/WorldMapRig.h"

namespace mrth::tarnwick {
namespace {

using F = test::WorldMapFixture;
using worldmaptest::Record;

// Paints a 64 by 64 tile map square with plain toolkit calls and requires
// MapSquareRenderer::paintImage to return the same pixels. OldPaint carries what the painting
// helpers share, mostly by reference, so the toolkit, masks, texture and sprites must outlive it.
// OldImage runs the helpers in two passes, floors with upper overlays and then walls with map
// scenes, because a scene sprite reaches past its own tile. Random tiles are encoded as cache
// records and decoded by the entry's own readers before they are painted. One seeded generator
// supplies the random data, so each draw shifts the ones after it.
struct OldPaint {
    PixToolkit& toolkit;
    std::int32_t size;
    const OverlayShapeMasks& masks;
    const SquareTexture& texture;
    const MapSceneSprites& mapScenes;
    TextureColourSource* textures;
    std::uint32_t bg;
    std::int32_t left(std::int32_t x) const { return x * size; }
    // Tile y grows upwards while image rows grow downwards: at size 4, y 63 starts at row 0 and y
    // 0 at row 252.
    std::int32_t top(std::int32_t y) const { return (63 - y) * size; }
};

// Paints level 0 of one tile. The cases go from plainest to most mixed: no floor, an overlay over
// the whole tile, an overlay shape over the underlay, the underlay alone.
void oldFloor(const OldPaint& paint, const MapSquareData& entry, std::int32_t x, std::int32_t y) {
    const std::int32_t s = paint.size;
    const std::int32_t underlay = entry.underlay(x, y);
    const std::int32_t overlay = entry.overlay(0, x, y);
    if (underlay == 0 && overlay == 0) {
        paint.toolkit.FillRect(paint.left(x), paint.top(y), s, s, paint.bg);
        return;
    }
    std::uint32_t overlayColour = 0;
    const std::int32_t shape = entry.overlayShape(0, x, y);
    if (overlay != 0) {
        // Floor ids are stored one too high so that 0 can mean none: a stored 5 looks up floor 4.
        overlayColour = floorColourToRgb(overlay - 1, paint.bg, paint.textures);
        if (shape == 0) {
            paint.toolkit.FillRect(paint.left(x), paint.top(y), s, s, overlayColour);
            return;
        }
    }
    // The underlay id only tells whether there is an underlay; its colour comes from the ground
    // texture. With an empty texture, a tile with an underlay therefore gets the background
    // colour.
    const std::uint32_t underlayColour =
        underlay != 0 && !paint.texture.empty() ? paint.texture.getPixel(x, y) : paint.bg;
    // Shape 0 has already returned if there is an overlay, so the masks see 1 to 11 here.
    // RandomTile also makes shapes 12 to 15, and those leave just the underlay colour on level 0.
    if (overlay != 0 && shape <= 11) {
        paint.masks.drawTile(paint.left(x), paint.top(y), underlayColour, overlayColour, s, s,
                             shape, entry.overlayRotation(0, x, y), paint.toolkit);
    } else {
        paint.toolkit.FillRect(paint.left(x), paint.top(y), s, s, underlayColour);
    }
}

// Lays the overlays of the levels above the ground over the finished floor, lowest first, so a
// higher level covers a lower one. With a plane count of 0 or 1 the loop does not run.
void oldUpper(const OldPaint& paint, const MapSquareData& entry, std::int32_t x, std::int32_t y) {
    for (std::int32_t level = 1; level < entry.planeCount(); ++level) {
        const std::int32_t overlay = entry.overlay(level, x, y);
        if (overlay == 0) continue;
        const std::uint32_t colour = floorColourToRgb(overlay - 1, paint.bg, paint.textures);
        const std::int32_t shape = entry.overlayShape(level, x, y);
        if (shape == 0) {
            paint.toolkit.FillRect(paint.left(x), paint.top(y), paint.size, paint.size, colour);
        } else {
            // The underlay colour given here is 0 rather than the background. Unlike oldFloor,
            // this sends shapes above 11 to drawTile as well, so the renderer has to agree with
            // whatever drawTile does for them.
            paint.masks.drawTile(paint.left(x), paint.top(y), 0, colour, paint.size, paint.size,
                                 shape, entry.overlayRotation(level, x, y), paint.toolkit);
        }
    }
}

// Draws one edge of the tile: rotation 0 is left, 1 top, 2 right and 3 bottom. The mask wraps
// larger values, which a corner wall needs when it passes rotation + 1: 4 becomes the left edge
// again.
void oldWallLine(const OldPaint& paint, std::int32_t x, std::int32_t y, std::int32_t rotation,
                 std::uint32_t colour) {
    const std::int32_t s = paint.size;
    switch (rotation & 3) {
        case 0:
            paint.toolkit.DrawVLine(paint.left(x), paint.top(y), s, colour);
            break;
        case 1:
            paint.toolkit.DrawHLine(paint.left(x), paint.top(y), s, colour);
            break;
        case 2:
            // The last column still inside the tile: at size 4, tile 2 covers columns 8 to 11 and
            // the line is drawn at 3 * 4 - 1 = 11.
            paint.toolkit.DrawVLine((x + 1) * s - 1, paint.top(y), s, colour);
            break;
        default:
            // The bottom row inside the tile: at size 4, y 63 gives (64 - 63) * 4 - 1 = 3, where
            // the tile's top row is 0.
            paint.toolkit.DrawHLine(paint.left(x), (64 - y) * s - 1, s, colour);
            break;
    }
}

// Draws the wall lines of a tile from the lowest level up, in the order the locations are stored.
// Where lines cross, the later one keeps the pixel, so the renderer must keep this order too.
void oldWalls(const OldPaint& paint, const MapSquareData& entry, std::int32_t x, std::int32_t y) {
    if (!entry.hasLocations(x, y)) return;
    const std::int32_t s = paint.size;
    for (std::int32_t level = 0; level < entry.planeCount(); ++level) {
        for (const MapLocation& location : entry.locations(level, x, y)) {
            const std::int32_t shape = location.shape;
            if (shape != 0 && shape != 1 && shape != 2 && shape != 3 && shape != 9) continue;
            const std::uint32_t colour = getLocType(location.id)->m_interactive != 0
                                             ? MapSquareRenderer::DoorColour
                                             : MapSquareRenderer::WallColour;
            const std::int32_t rotation = location.rotation;
            switch (shape) {
                case 0:
                    oldWallLine(paint, x, y, rotation, colour);
                    break;
                case 2:
                    // A corner wall has two edges. The first is drawn in the wall colour even for
                    // an interactive location, and the second takes the location's own colour. The
                    // second also wins the shared corner pixel: rotation 0 draws left, then top,
                    // so the top left pixel has the second colour.
                    oldWallLine(paint, x, y, rotation, MapSquareRenderer::WallColour);
                    oldWallLine(paint, x, y, rotation + 1, colour);
                    break;
                case 3: {
                    const std::int32_t left = paint.left(x);
                    const std::int32_t right = (x + 1) * s - 1;
                    const std::int32_t top = paint.top(y);
                    const std::int32_t bottom = (64 - y) * s - 1;
                    // Picks the corner for a single pixel: rotation 0 is top left, 1 top right, 2
                    // bottom right and 3 bottom left.
                    const std::int32_t px = rotation == 0 || rotation == 3 ? left : right;
                    const std::int32_t py = rotation < 2 ? top : bottom;
                    paint.toolkit.DrawHLine(px, py, 1, colour);
                    break;
                }
                case 9:
                    for (std::int32_t k = 0; k < s; ++k) {
                        // An odd rotation runs from the top left down to the right, an even one
                        // from the bottom left up. At size 4 and y 63, the even case starts at row
                        // 3 for k = 0 and ends at row 0 for k = 3.
                        const std::int32_t py =
                            (rotation & 1) != 0 ? paint.top(y) + k : (64 - y) * s - k - 1;
                        paint.toolkit.DrawHLine(paint.left(x) + k, py, 1, colour);
                    }
                    break;
                // Shape 1 passes the filter above but draws nothing.
                default:
                    break;
            }
        }
    }
}

// Draws the map scene sprites of a tile, over the walls already drawn for it. The shapes accepted
// here do not overlap those of oldWalls, so a location is painted by at most one of the two.
void oldScenes(const OldPaint& paint, const MapSquareData& entry, std::int32_t x,
               std::int32_t y) {
    if (!entry.hasLocations(x, y)) return;
    const std::int32_t s = paint.size;
    for (std::int32_t level = 0; level < entry.planeCount(); ++level) {
        for (const MapLocation& location : entry.locations(level, x, y)) {
            if (location.shape != 10 && location.shape != 11 && location.shape != 22) continue;
            const std::int32_t id = getLocType(location.id)->m_mapSceneId;
            // Scene ids outside the sprite list, and slots without a sprite, paint nothing.
            if (id < 0 || static_cast<std::size_t>(id) >= paint.mapScenes.size()) continue;
            const IndexedSprite* sprite = paint.mapScenes[static_cast<std::size_t>(id)].get();
            if (sprite == nullptr) continue;
            const bool wide = id == 46 || id == 52;
            // A sprite spans two tiles each way, plus one pixel for the two wide ids: at size 4
            // that is 8 or 9 pixels. It starts at the tile's top left, so it spills over the tiles
            // at x + 1 and y - 1.
            const std::int32_t side = 2 * s + (wide ? 1 : 0);
            paint.toolkit.DrawIndexedSpriteScaled(*sprite, paint.left(x), paint.top(y), side,
                                                  side);
        }
    }
}

// Returns the reference pixels, row by row. A non-null square is painted and the zones are
// ignored; with a null square the zones are painted instead.
std::vector<std::uint32_t> OldImage(const MapSquareData* square,
                                    const std::vector<std::shared_ptr<MapZoneData>>& zones,
                                    std::int32_t size, const OverlayShapeMasks& masks,
                                    const MapSceneSprites& scenes, const SquareTexture& texture,
                                    std::uint32_t bg) {
    const std::int32_t side = size * 64;
    auto raster = SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(side * side));
    SoftwarePixToolkit toolkit(raster, side, side);
    const OldPaint paint{toolkit, size, masks, texture, scenes, nullptr, bg};
    if (square != nullptr) {
        for (std::int32_t x = 0; x < 64; ++x)
            for (std::int32_t y = 0; y < 64; ++y) {
                oldFloor(paint, *square, x, y);
                oldUpper(paint, *square, x, y);
            }
        // Starts only when every floor is down, or the floor at x + 1 would erase the right half
        // of a sprite from x. The order within the pass matters as well: walls at x + 1 come later
        // and are drawn over that sprite.
        for (std::int32_t x = 0; x < 64; ++x)
            for (std::int32_t y = 0; y < 64; ++y) {
                oldWalls(paint, *square, x, y);
                oldScenes(paint, *square, x, y);
            }
    } else {
        // One flag for each of the 64 * 64 tiles, indexed by x * 64 + y, set once a zone has
        // painted the tile's floor.
        std::vector<bool> covered(4096);
        for (const auto& zone : zones) {
            // A zone is 8 tiles wide, so target zone 3 covers tiles 24 to 31. Two zones may have
            // the same target: the later floor is then painted over the earlier one, but the walls
            // and scenes of both are drawn afterwards.
            const std::int32_t x0 = zone->getTargetZoneX() * 8;
            const std::int32_t y0 = zone->getTargetZoneY() * 8;
            for (std::int32_t x = x0; x < x0 + 8; ++x)
                for (std::int32_t y = y0; y < y0 + 8; ++y) {
                    oldFloor(paint, *zone, x, y);
                    oldUpper(paint, *zone, x, y);
                    covered[static_cast<std::size_t>(x * 64 + y)] = true;
                }
        }
        // Tiles without a zone get the background. This has to come before the walls and scenes,
        // since a sprite at a zone's edge can reach into such a tile and would be wiped out by a
        // later fill.
        for (std::int32_t x = 0; x < 64; ++x)
            for (std::int32_t y = 0; y < 64; ++y)
                if (!covered[static_cast<std::size_t>(x * 64 + y)])
                    toolkit.FillRect(paint.left(x), paint.top(y), size, size, bg);
        for (const auto& zone : zones) {
            const std::int32_t x0 = zone->getTargetZoneX() * 8;
            const std::int32_t y0 = zone->getTargetZoneY() * 8;
            for (std::int32_t x = x0; x < x0 + 8; ++x)
                for (std::int32_t y = y0; y < y0 + 8; ++y) {
                    oldWalls(paint, *zone, x, y);
                    oldScenes(paint, *zone, x, y);
                }
        }
    }
    return std::vector<std::uint32_t>(raster.begin(), raster.end());
}

// manyOverlays: overlay ids from a wide range, more of them in a square
// than a one-pixel plan names.
test::MapTileRecord RandomTile(std::mt19937& rng, bool dense, bool manyOverlays = false) {
    // Takes the generator's raw output modulo n, giving 0 to n - 1, rather than a standard
    // distribution, whose results can differ between libraries.
    const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    if (!dense && pick(4) == 0) return test::MakeMapTile(0, {}, {});
    const std::uint16_t underlay = pick(3) == 0 ? 0 : static_cast<std::uint16_t>(1 + pick(2));
    std::vector<test::TileOverlay> overlays;
    const std::uint32_t levels = pick(5);
    // The 0 among the ids leaves some levels without an overlay between levels that have one.
    static const std::uint16_t Ids[] = {0, 1, 2, 3, 4, 5, 6, 51, 257, 513};
    for (std::uint32_t l = 0; l < levels; ++l) {
        const auto id = static_cast<std::uint16_t>(manyOverlays ? 1 + pick(1000) : Ids[pick(10)]);
        // Shape 0, the full tile, is favoured: a third of the draws give it outright and the rest
        // pick from 0 to 15.
        const std::uint8_t shape = static_cast<std::uint8_t>(pick(3) == 0 ? 0 : pick(16));
        overlays.push_back({id, shape, static_cast<std::uint8_t>(pick(4))});
    }
    std::vector<std::vector<test::TileLocation>> locations;
    if (pick(3) == 0) {
        static const std::int32_t Locs[] = {F::Wall, F::Door, F::Tree, F::Rock, F::Fountain,
                                            F::Beyond, F::Unpainted, F::Shop};
        // Shape 4 is painted by neither oldWalls nor oldScenes, so it checks that the renderer
        // skips such locations too.
        static const std::uint8_t Shapes[] = {0, 1, 2, 3, 9, 10, 11, 22, 4};
        const std::uint32_t ll = 1 + pick(4);
        for (std::uint32_t l = 0; l < ll; ++l) {
            std::vector<test::TileLocation> layer;
            // A layer may get no locations at all, so empty layers can lie below filled ones.
            const std::uint32_t n = pick(3);
            for (std::uint32_t i = 0; i < n; ++i)
                layer.push_back({Locs[pick(8)], Shapes[pick(9)], static_cast<std::uint8_t>(pick(4))});
            locations.push_back(layer);
        }
    }
    return test::MakeMapTile(underlay, overlays, locations);
}

// The entry of the record from byte `at`, its tiles from the tile file.
template <class Entry>
std::shared_ptr<Entry> DecodeEntry(const test::CompositeMapRecord& record, std::int32_t at,
                                   const std::vector<std::uint8_t>& tileFile) {
    const auto bytes = test::EncodeCompositeMap(record);
    auto buffer = Record(bytes);
    buffer->setPosition(at);
    auto entry = std::make_shared<Entry>();
    ErrorStatus status;
    entry->unpack(*buffer, status);
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_FALSE(status.Failed());
    auto tiles = Record(tileFile);
    entry->unpackArea(*tiles, status);
    EXPECT_FALSE(status.Failed());
    return entry;
}

// Builds a square whose record and tile file both name target square 3, 4, the one the test's
// renderer is made for. Its entry starts at byte 2 of the encoded record.
std::shared_ptr<MapSquareData> RandomSquare(std::mt19937& rng, std::uint8_t planes,
                                            bool manyOverlays) {
    test::CompositeMapRecord record;
    record.squares.push_back({0, 0, planes, 50, 50, 3, 4, 5, 2});
    test::SquareTileFileRecord file;
    file.targetSquareX = 3;
    file.targetSquareY = 4;
    // Decided once per square: a dense one has no tiles forced empty, while in the others about a
    // quarter are.
    const bool dense = rng() % 2 == 0;
    for (auto& tile : file.tiles) tile = RandomTile(rng, dense, manyOverlays);
    return DecodeEntry<MapSquareData>(record, 2, test::EncodeSquareTileFile(file));
}

// Like RandomSquare for a single zone, whose entry starts at byte 4. The tiles are always dense,
// and the target zone is written to both the record and the tile file.
std::shared_ptr<MapZoneData> RandomZone(std::mt19937& rng, std::uint8_t planes, std::uint8_t zx,
                                        std::uint8_t zy) {
    test::CompositeMapRecord record;
    record.zones.push_back({1, 0, planes, 50, 50, 0, 0, 3, 4, zx, zy, 5, 2});
    test::ZoneTileFileRecord file;
    file.targetSquareX = 3;
    file.targetSquareY = 4;
    file.targetZoneX = zx;
    file.targetZoneY = zy;
    for (auto& tile : file.tiles) tile = RandomTile(rng, true);
    return DecodeEntry<MapZoneData>(record, 4, test::EncodeZoneTileFile(file));
}

// Each round makes new map data and compares 48 images: 8 sizes, 3 mask states and 2 textures.
// Rounds 2, 5, 8 and 11 use zones, the others a whole square.
TEST(PaintDiff, RandomSquaresAndZonesMatchAPlainPainting) {
    test::WorldMapRig rig;
    ASSERT_TRUE(rig.load());
    std::shared_ptr<Buffer> file;
    // The results are dropped because the texture check below covers both calls: without a file
    // the texture is empty and the test stops.
    static_cast<void>(rig.groundArchive().requestGroup(1));
    static_cast<void>(rig.groundArchive().getFileFlat(file, 1, true));
    const SquareTexture texture = file ? loadSquareTexture(*file) : SquareTexture();
    ASSERT_FALSE(texture.empty());
    const SquareTexture none;
    // The renderer takes the background without alpha, while the plain painting needs the opaque
    // colour that ends up in the image.
    const std::uint32_t bg = 0xFF000000u | F::BackgroundRgb;
    std::mt19937 rng(1234);
    for (int round = 0; round < 13; ++round) {
        // The last round's square is painted without a one-pixel plan.
        const bool manyOverlays = round == 12;
        const auto planes = static_cast<std::uint8_t>(manyOverlays ? 1 : rng() % 5);
        MapSquareRenderer renderer(3, 4, F::BackgroundRgb, nullptr);
        std::shared_ptr<MapSquareData> square;
        std::vector<std::shared_ptr<MapZoneData>> zones;
        if (round % 3 == 2) {
            // Six zones fill at most 6 of the 64 places, so much of the image is background, and
            // repeated targets can occur.
            for (int z = 0; z < 6; ++z)
                zones.push_back(RandomZone(rng, planes, static_cast<std::uint8_t>(rng() % 4),
                                           static_cast<std::uint8_t>(rng() % 4)));
            renderer.setZones(zones, {});
        } else {
            square = RandomSquare(rng, planes, manyOverlays);
            // Makes sure the last round really paints without a plan, and that the other squares
            // do have one.
            EXPECT_EQ(square->onePixelPlan() == nullptr, manyOverlays);
            renderer.setSquareData(square, {});
        }
        // One renderer paints all 48 images of a round, so state kept from one painting must not
        // change the next.
        for (std::int32_t size = 1; size <= 8; ++size) {
            for (int maskKind = 0; maskKind < 3; ++maskKind) {
                // Kind 1 makes masks for a size that never equals the painted one: sizes 1 to 8
                // give 2, 3, 1, 2, 3, 1, 2, 3. Kind 2 has the right size but skips get().
                OverlayShapeMasks masks(maskKind == 1 ? (size % 3) + 1 : size);
                if (maskKind != 2) masks.get();
                for (const SquareTexture* t : {&texture, &none}) {
                    const auto image = renderer.paintImage(size, masks, rig.mapScenes(), *t, nullptr);
                    ASSERT_TRUE(image);
                    const auto expected =
                        OldImage(square.get(), zones, size, masks, rig.mapScenes(), *t, bg);
                    const std::vector<std::uint32_t> got(image->m_pixels.begin(),
                                                         image->m_pixels.end());
                    ASSERT_EQ(got, expected) << "round " << round << " size " << size
                                             << " masks " << maskKind;
                }
            }
        }
    }
}

}  // namespace
}  // namespace mrth::tarnwick
