/*
 * Turns the decoded terrain grids into scene tiles with blended, lit floor colours, and merges
 * occlusion candidates into large occluders. buildTiles drives it: for each plane lightPlane fills
 * the corner lights, gatherShares collects the underlay colours, and blendAndBuildPlane slides a
 * window over them and calls buildTile. The light table and the shares hold one plane at a time,
 * so these steps must stay in that order within a plane. buildTile also marks flat upper floors in
 * tileOcclusion, which mergeOccluders consumes after all planes are done. The floor tint outlives
 * a build and shifts the minimap colours only.
 */
#include "tarnwick/morvith3/world/TileBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "core/LcgRandom.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/SceneBuildTarget.h"
#include "tarnwick/morvith3/scene/TextureColourSource.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "tarnwick/morvith3/worldmap/PackHsl.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t BuildTiles = RegionTiles;
constexpr std::int32_t LightSide = HeightMapSide;
// Used twice by the sliding sums: how far ahead a row is added and how far behind one is removed.
constexpr std::int32_t BlendReach = 5;
constexpr std::uint32_t NoMinimapColour = 0xFF000000;

// Holds the plane lit last. lightPlane writes corners 1..102; rows and columns 0, 103 and 104 keep
// the 0 of the initial array.
std::array<std::int32_t, LightSide * LightSide>& lightTable() {
    static std::array<std::int32_t, LightSide * LightSide> table{};
    return table;
}

// Blending sums over tiles; one tile's share is all zero without a defined
// underlay.
struct BlendSums {
    std::int32_t hue = 0;
    std::int32_t saturation = 0;
    std::int32_t lightness = 0;
    // Sum of the hue multipliers, the divisor for hue; saturation and lightness are divided by
    // count instead.
    std::int32_t weight = 0;
    std::int32_t count = 0;

    void add(const BlendSums& other) {
        hue += other.hue;
        saturation += other.saturation;
        lightness += other.lightness;
        weight += other.weight;
        count += other.count;
    }
    // Exact inverse of add in integer arithmetic, so a share that enters and later leaves a window
    // leaves no residue.
    void remove(const BlendSums& other) {
        hue -= other.hue;
        saturation -= other.saturation;
        lightness -= other.lightness;
        weight -= other.weight;
        count -= other.count;
    }
};

// Working state of one buildTiles call. shares has one entry per tile of the current plane;
// columns has, for each y, the sum of the shares in the current x window.
struct BuildContext {
    SceneBuildTarget& scene;
    const FloorDefinitions& floors;
    TextureColourSource* textures;
    const std::uint32_t* palette;
    std::array<BlendSums, BuildTiles * BuildTiles> shares{};
    std::array<BlendSums, BuildTiles> columns{};
};

std::size_t shareIndex(std::int32_t x, std::int32_t y) {
    return static_cast<std::size_t>(x) * BuildTiles + static_cast<std::size_t>(y);
}

std::int32_t& cornerLightAt(std::int32_t x, std::int32_t y) {
    return lightTable()[static_cast<std::size_t>(x) * LightSide + static_cast<std::size_t>(y)];
}

// Passes blocked tiles on to the collision maps, one plane lower where plane 1 carries the bridge
// flag: a block on plane 1 lands in maps[0].
void markBlockedFloors(CollisionMaps& maps) {
    const PlaneMap<std::uint8_t>& flags = tileFlags();
    for (std::int32_t plane = 0; plane < RegionPlanes; ++plane) {
        for (std::int32_t x = 0; x < BuildTiles; ++x) {
            for (std::int32_t y = 0; y < BuildTiles; ++y) {
                if ((flags.get(plane, x, y) & TileBlocked) == 0) continue;
                std::int32_t level = plane;
                if ((flags.get(1, x, y) & TileBridge) != 0) --level;
                // A blocked plane 0 tile under a bridge comes out as level -1 and is dropped, as
                // no map lies below.
                if (level >= 0) maps[static_cast<std::size_t>(level)].setBlockedFloor(x, y);
            }
        }
    }
}

void stepFloorTint() {
    FloorTint& tint = floorTint();
    // 1000 is outside the -8..8 the clamp allows, so it can only mean that no offsets have been
    // drawn yet.
    if (tint.hueOffset == 1000) {
        tint.hueOffset = ((LcgNextDraw() * 17) >> 15) - 8;
        tint.lightnessOffset = ((LcgNextDraw() * 33) >> 15) - 16;
    }
    // A random walk from build to build: for a draw of 0..32767, (draw * 5) >> 15 is 0..4, so the
    // hue moves by -2..2 and stays within -8..8. The lightness takes the same steps within
    // -16..16.
    tint.hueOffset = std::clamp(tint.hueOffset + ((LcgNextDraw() * 5) >> 15) - 2, -8, 8);
    tint.lightnessOffset =
        std::clamp(tint.lightnessOffset + ((LcgNextDraw() * 5) >> 15) - 2, -16, 16);
}

// Lights each inner corner from the slope between its neighbours, then darkens it by its own
// shadow and those of the four corners around it. Needs the heights and shadows of the plane to be
// final.
void lightPlane(std::int32_t plane) {
    const PlaneMap<std::int32_t>& h = tileHeights();
    const PlaneMap<std::int8_t>& s = tileShadows();
    for (std::int32_t x = 1; x < BuildTiles - 1; ++x) {
        for (std::int32_t y = 1; y < BuildTiles - 1; ++y) {
            const std::int32_t dx = h.get(plane, x + 1, y) - h.get(plane, x - 1, y);
            const std::int32_t dy = h.get(plane, x, y + 1) - h.get(plane, x, y - 1);
            // The constant 65536 is 256 squared, the upright part of the normal. It keeps length
            // at 256 or more, so the divisions below never meet a zero.
            const std::int64_t square =
                static_cast<std::int64_t>(dx) * dx + static_cast<std::int64_t>(dy) * dy + 65536;
            const auto length = static_cast<std::int32_t>(std::sqrt(static_cast<double>(square)));
            // Flat ground has dx = dy = 0 and length 256, so slope is 10 * 256 / 213 = 12 and an
            // unshadowed corner gets 96 - 12 = 84.
            const std::int32_t slope =
                (50 * ((dx << 8) / length + (dy << 8) / length) + 10 * (65536 / length)) / 213;
            // The corner's own shadow counts half, the west and south ones a quarter, the east and
            // north ones an eighth. With 127 all round that takes off 63 + 31 + 31 + 15 + 15 =
            // 155, so the light can go negative; the lightness functions clamp later.
            cornerLightAt(x, y) = 96 - slope - (s.get(plane, x, y) >> 1) -
                                  (s.get(plane, x - 1, y) >> 2) - (s.get(plane, x, y - 1) >> 2) -
                                  (s.get(plane, x + 1, y) >> 3) - (s.get(plane, x, y + 1) >> 3);
        }
    }
}

void gatherShares(BuildContext& context, std::int32_t plane) {
    const PlaneMap<std::uint16_t>& underlays = tileUnderlays();
    for (std::int32_t x = 0; x < BuildTiles; ++x) {
        for (std::int32_t y = 0; y < BuildTiles; ++y) {
            BlendSums& share = context.shares[shareIndex(x, y)];
            // Cleared first because the array is reused for each plane; a tile without an underlay
            // would otherwise keep the colour of the plane before.
            share = {};
            const std::int32_t u = underlays.get(plane, x, y) & 0x7FF;
            if (u == 0) continue;
            // The grid stores id + 1 so that 0 can mean none; an id without a definition leaves
            // the share empty, which buildTile takes as no underlay.
            const FloorUnderlayType* type = context.floors.underlay(u - 1);
            if (type == nullptr) continue;
            share = {type->m_hue, type->m_saturation, type->m_lightness, type->m_hueMultiplier, 1};
        }
    }
}

std::uint32_t paletteColour(const BuildContext& context, std::int32_t hsl) {
    return context.palette[static_cast<std::uint32_t>(hsl) & 0xFFFF];
}

// Hue wraps round while lightness stops at its ends: hue 250 with offset 8 becomes 2, lightness
// 250 with offset 16 becomes 255.
std::int32_t tintedHsl(std::int32_t hue, std::int32_t saturation, std::int32_t lightness) {
    const FloorTint& tint = floorTint();
    return packHsl((hue + tint.hueOffset) & 0xFF, saturation,
                   std::clamp(lightness + tint.lightnessOffset, 0, 255));
}

// Steps c to h for one tile, with the window sums of its underlay colour.
void buildTile(BuildContext& context, std::int32_t plane, std::int32_t x, std::int32_t y,
               const BlendSums& window) {
    lowestPlane() = std::min(lowestPlane(), plane);
    std::int32_t u = tileUnderlays().get(plane, x, y) & 0x7FF;
    std::int32_t o = tileOverlays().get(plane, x, y) & 0x7FF;
    const FloorOverlayType* overlay = o > 0 ? context.floors.overlay(o - 1) : nullptr;
    if (overlay == nullptr) o = 0;
    // Also guards the divisions by window.count: the tile lies inside its own window, so an
    // underlay that passes here makes the count at least 1.
    if (u > 0 && context.shares[shareIndex(x, y)].count == 0) u = 0;
    if (u == 0 && o == 0) return;

    const PlaneMap<std::int32_t>& h = tileHeights();
    // Corners run south-west, south-east, north-east, north-west. lights uses the same order, so
    // one index serves both in the loops below.
    const std::int32_t heights[4] = {h.get(plane, x, y), h.get(plane, x + 1, y),
                                     h.get(plane, x + 1, y + 1), h.get(plane, x, y + 1)};
    const std::int32_t lights[4] = {cornerLightAt(x, y), cornerLightAt(x + 1, y),
                                    cornerLightAt(x + 1, y + 1), cornerLightAt(x, y + 1)};

    std::int32_t underlayHsl = -1;
    std::int32_t minimapHsl = -1;
    if (u > 0) {
        // A definition never converted may weigh 0.
        const std::int32_t weight = window.weight > 0 ? window.weight : 1;
        // Widened to 64 bits for the shift. A lone share of hue 30 and multiplier 60 gives (30 <<
        // 8) / 60 = 128.
        const auto hue =
            static_cast<std::int32_t>((static_cast<std::int64_t>(window.hue) << 8) / weight);
        const std::int32_t saturation = window.saturation / window.count;
        const std::int32_t lightness = window.lightness / window.count;
        underlayHsl = packHsl(hue, saturation, lightness);
        minimapHsl = tintedHsl(hue, saturation, lightness);
    }

    const std::int32_t shape = tileOverlayShapes().get(plane, x, y);
    // Only level floors above the ground can become floor occluders, and only where the tile is
    // fully covered: a shaped overlay with no underlay, or an overlay that doesn't hide its
    // underlay, rules it out.
    if (plane > 0 && heights[0] == heights[1] && heights[0] == heights[2] &&
        heights[0] == heights[3]) {
        const bool shapedWithoutUnderlay = u == 0 && shape != 0;
        const bool seeThrough = overlay != nullptr && !overlay->m_hideUnderlay;
        if (!shapedWithoutUnderlay && !seeThrough) {
            // 0x924 is 4 + 32 + 256 + 2048, the floor bit of each of the four view planes that
            // mergeOccluders tests.
            tileOcclusion().set(plane, x, y, tileOcclusion().get(plane, x, y) | 0x924);
        }
    }

    TileFloor floor;
    floor.plane = plane;
    floor.x = x;
    floor.y = y;
    // The minimap ignores corner light and uses a fixed 96, which is three quarters of the
    // lightness: 80 becomes 60.
    floor.underlayMinimap = minimapHsl == -1
                                ? NoMinimapColour
                                : paletteColour(context, adjustUnderlayLightness(minimapHsl, 96));
    for (int corner = 0; corner < 4; ++corner) {
        floor.heights[corner] = heights[corner];
        floor.underlayColours[corner] = adjustUnderlayLightness(underlayHsl, lights[corner]);
    }
    if (o == 0) {
        context.scene.addTile(floor);
        return;
    }

    // Stored shapes start at 0, so they are moved up by one: 0..11 becomes 1..12.
    floor.shape = shape + 1;
    floor.rotation = tileOverlayRotations().get(plane, x, y);
    std::int32_t overlayHsl;
    std::int32_t overlayMinimapHsl;
    if (overlay->m_texture >= 0) {
        floor.texture = overlay->m_texture;
        // -1 makes adjustOverlayLightness return the bare light instead of a colour, leaving the
        // colour to the texture.
        overlayHsl = -1;
        overlayMinimapHsl = context.textures != nullptr
                                ? context.textures->getAverageColour(overlay->m_texture)
                                : -2;
    } else if (overlay->m_rgb == FloorOverlayType::NoColour) {
        // -2 stands for no colour: the corners get HiddenFloorColour and the minimap
        // NoMinimapColour.
        overlayHsl = -2;
        overlayMinimapHsl = -2;
    } else {
        overlayHsl = packHsl(overlay->m_hue, overlay->m_saturation, overlay->m_lightness);
        overlayMinimapHsl = tintedHsl(overlay->m_hue, overlay->m_saturation, overlay->m_lightness);
    }
    // A secondary colour replaces whatever was chosen above, even -2, but on the minimap only; the
    // corner colours keep the primary one.
    if (overlay->m_secondaryRgb != -1) {
        overlayMinimapHsl = tintedHsl(overlay->m_secondaryHue, overlay->m_secondarySaturation,
                                      overlay->m_secondaryLightness);
    }
    floor.overlayMinimap =
        overlayMinimapHsl == -2
            ? NoMinimapColour
            : paletteColour(context, adjustOverlayLightness(overlayMinimapHsl, 96));
    for (int corner = 0; corner < 4; ++corner)
        floor.overlayColours[corner] = adjustOverlayLightness(overlayHsl, lights[corner]);
    context.scene.addTile(floor);
}

// Sliding 10 x 10 sums over x - 4 .. x + 5, y - 4 .. y + 5.
void blendAndBuildPlane(BuildContext& context, std::int32_t plane) {
    // Works in two stages: columns slides along x for every y, then window slides along y over
    // those sums. Each tile thus costs a few additions and removals instead of a hundred reads.
    context.columns.fill({});
    // Starts 5 before the region so that row 0 is the first one added, and the sums are already
    // filled when building begins at x = 1.
    for (std::int32_t x = -BlendReach; x < BuildTiles + BlendReach; ++x) {
        for (std::int32_t y = 0; y < BuildTiles; ++y) {
            const std::int32_t added = x + BlendReach;
            if (added >= 0 && added < BuildTiles)
                context.columns[static_cast<std::size_t>(y)].add(
                    context.shares[shareIndex(added, y)]);
            const std::int32_t removed = x - BlendReach;
            if (removed >= 0 && removed < BuildTiles)
                context.columns[static_cast<std::size_t>(y)].remove(
                    context.shares[shareIndex(removed, y)]);
        }
        // Must come after the column update: the skipped border rows still feed the windows of the
        // inner tiles.
        if (x < 1 || x > BuildTiles - 2) continue;
        BlendSums window;
        for (std::int32_t y = -BlendReach; y < BuildTiles + BlendReach; ++y) {
            const std::int32_t added = y + BlendReach;
            if (added >= 0 && added < BuildTiles)
                window.add(context.columns[static_cast<std::size_t>(added)]);
            const std::int32_t removed = y - BlendReach;
            if (removed >= 0 && removed < BuildTiles)
                window.remove(context.columns[static_cast<std::size_t>(removed)]);
            if (y >= 1 && y <= BuildTiles - 2) buildTile(context, plane, x, y, window);
        }
    }
}

void setVisibleLevels(SceneBuildTarget& scene, std::int32_t plane) {
    for (std::int32_t x = 1; x < BuildTiles - 1; ++x) {
        for (std::int32_t y = 1; y < BuildTiles - 1; ++y)
            scene.setTileVisibleLevel(plane, x, y, getVisibleLevel(plane, x, y));
    }
}

// The occlusion grid has side 105, so runs may reach index 104, one past the last region tile.
constexpr std::int32_t OcclusionLast = HeightMapSide - 1;

bool occlusionCarries(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t bit) {
    return (tileOcclusion().get(plane, x, y) & bit) != 0;
}

void clearOcclusionBit(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t bit) {
    tileOcclusion().set(plane, x, y, tileOcclusion().get(plane, x, y) & ~bit);
}

// A wall run through (x, y) of plane p: along y when alongY, else along x.
void mergeWallRun(SceneBuildTarget& scene, std::int32_t viewPlane, std::int32_t plane,
                  std::int32_t x, std::int32_t y, std::int32_t bit, bool alongY) {
    auto at = [&](std::int32_t p, std::int32_t along) {
        return alongY ? occlusionCarries(p, x, along, bit) : occlusionCarries(p, along, y, bit);
    };
    const std::int32_t start = alongY ? y : x;
    std::int32_t low = start;
    std::int32_t high = start;
    while (low > 0 && at(plane, low - 1)) --low;
    while (high < OcclusionLast && at(plane, high + 1)) ++high;
    auto wholeSpan = [&](std::int32_t p) {
        for (std::int32_t along = low; along <= high; ++along) {
            if (!at(p, along)) return false;
        }
        return true;
    };
    std::int32_t minPlane = plane;
    std::int32_t maxPlane = plane;
    while (minPlane > 0 && wholeSpan(minPlane - 1)) --minPlane;
    while (maxPlane < viewPlane && wholeSpan(maxPlane + 1)) ++maxPlane;
    // Fewer than 8 tile faces give no occluder: 4 tiles on 2 planes pass, 7 on one plane don't.
    // The bits stay set then, so a later start may still use them.
    if ((maxPlane - minPlane + 1) * (high - low + 1) < 8) return;
    const PlaneMap<std::int32_t>& h = tileHeights();
    if (alongY) {
        // Smaller heights are higher, so the top is the upper plane's height minus the 240 of one
        // plane. Both heights are read at the low end of the run; a tile is 128 fine units wide.
        scene.addOccluder(viewPlane, SceneBuildTarget::OccluderWallAlongY, x * 128, x * 128,
                          low * 128, (high + 1) * 128, h.get(maxPlane, x, low) - 240,
                          h.get(minPlane, x, low));
    } else {
        scene.addOccluder(viewPlane, SceneBuildTarget::OccluderWallAlongX, low * 128,
                          (high + 1) * 128, y * 128, y * 128, h.get(maxPlane, low, y) - 240,
                          h.get(minPlane, low, y));
    }
    // Clearing the used bits keeps the scan from adding the same wall again from another of its
    // tiles.
    for (std::int32_t p = minPlane; p <= maxPlane; ++p) {
        for (std::int32_t along = low; along <= high; ++along) {
            if (alongY) {
                clearOcclusionBit(p, x, along, bit);
            } else {
                clearOcclusionBit(p, along, y, bit);
            }
        }
    }
}

// Grows along y first, then adds neighbouring columns only if they carry the bit over that whole
// range, so the result is a full rectangle of at least 4 tiles.
void mergeFloorArea(SceneBuildTarget& scene, std::int32_t viewPlane, std::int32_t plane,
                    std::int32_t x, std::int32_t y, std::int32_t bit) {
    std::int32_t minY = y;
    std::int32_t maxY = y;
    while (minY > 0 && occlusionCarries(plane, x, minY - 1, bit)) --minY;
    while (maxY < OcclusionLast && occlusionCarries(plane, x, maxY + 1, bit)) ++maxY;
    auto wholeColumn = [&](std::int32_t column) {
        for (std::int32_t row = minY; row <= maxY; ++row) {
            if (!occlusionCarries(plane, column, row, bit)) return false;
        }
        return true;
    };
    std::int32_t minX = x;
    std::int32_t maxX = x;
    while (minX > 0 && wholeColumn(minX - 1)) --minX;
    while (maxX < OcclusionLast && wholeColumn(maxX + 1)) ++maxX;
    if ((maxX - minX + 1) * (maxY - minY + 1) < 4) return;
    // One corner's height stands for the whole area: the tiles buildTile marks are level, and
    // neighbours share corners.
    const std::int32_t height = tileHeights().get(plane, minX, minY);
    scene.addOccluder(viewPlane, SceneBuildTarget::OccluderFloor, minX * 128, (maxX + 1) * 128,
                      minY * 128, (maxY + 1) * 128, height, height);
    for (std::int32_t column = minX; column <= maxX; ++column) {
        for (std::int32_t row = minY; row <= maxY; ++row)
            clearOcclusionBit(plane, column, row, bit);
    }
}

void mergeOccluders(SceneBuildTarget& scene) {
    for (std::int32_t view = 0; view < RegionPlanes; ++view) {
        // Each view plane has its own three bits; for view 2 they are 64, 128 and 256. Merging for
        // one view therefore leaves the candidates of the others untouched.
        const std::int32_t alongY = 1 << (3 * view);
        const std::int32_t alongX = 2 << (3 * view);
        const std::int32_t floorBit = 4 << (3 * view);
        for (std::int32_t plane = 0; plane <= view; ++plane) {
            for (std::int32_t y = 0; y <= OcclusionLast; ++y) {
                for (std::int32_t x = 0; x <= OcclusionLast; ++x) {
                    // The grid is read afresh for each test, as an earlier merge may have cleared
                    // this tile.
                    if (occlusionCarries(plane, x, y, alongY))
                        mergeWallRun(scene, view, plane, x, y, alongY, true);
                    if (occlusionCarries(plane, x, y, alongX))
                        mergeWallRun(scene, view, plane, x, y, alongX, false);
                    if (occlusionCarries(plane, x, y, floorBit))
                        mergeFloorArea(scene, view, plane, x, y, floorBit);
                }
            }
        }
    }
}

}  // namespace

FloorTint& floorTint() {
    static FloorTint tint;
    return tint;
}

// Checked access for callers outside; gives 0 beyond the table and otherwise the light of the
// plane lit last.
std::int32_t cornerLight(std::int32_t x, std::int32_t y) {
    if (x < 0 || x >= LightSide || y < 0 || y >= LightSide) return 0;
    return cornerLightAt(x, y);
}

// Scales the low 7 bits, the lightness, by light / 128 and keeps the hue and saturation bits
// above: lightness 64 under light 84 becomes 42. The limits 2..126 also catch negative light.
std::int32_t adjustUnderlayLightness(std::int32_t hsl, std::int32_t light) {
    if (hsl == -1) return HiddenFloorColour;
    const std::int32_t lightness = std::clamp(light * (hsl & 0x7F) / 128, 2, 126);
    return (hsl & 0xFF80) + lightness;
}

// The two markers must be tested before any masking, since -1 and -2 would otherwise pass for
// valid packed colours.
std::int32_t adjustOverlayLightness(std::int32_t hsl, std::int32_t light) {
    if (hsl == -2) return HiddenFloorColour;
    if (hsl == -1) return std::clamp(light, 2, 126);
    const std::int32_t lightness = std::clamp(light * (hsl & 0x7F) / 128, 2, 126);
    return (hsl & 0xFF80) + lightness;
}

void buildTiles(SceneBuildTarget& scene, CollisionMaps& maps, const FloorDefinitions& floors,
                TextureColourSource* textures) {
    // On the heap because the shares alone take 104 * 104 * 20 bytes. The context only borrows the
    // scene, floors, textures and palette, which must outlast this call.
    auto context = std::make_unique<BuildContext>(
        BuildContext{scene, floors, textures, Rasteriser3D::getHslPalette(), {}, {}});
    markBlockedFloors(maps);
    stepFloorTint();
    for (std::int32_t plane = 0; plane < RegionPlanes; ++plane) {
        lightPlane(plane);
        gatherShares(*context, plane);
        blendAndBuildPlane(*context, plane);
        setVisibleLevels(scene, plane);
    }
    scene.buildModels();
    const PlaneMap<std::uint8_t>& flags = tileFlags();
    for (std::int32_t x = 0; x < BuildTiles; ++x) {
        for (std::int32_t y = 0; y < BuildTiles; ++y) {
            if ((flags.get(1, x, y) & TileBridge) != 0) scene.setBridge(x, y);
        }
    }
    // Needs the floor bits of all planes, because a wall or floor seen from one plane may lie on
    // any plane up to it.
    mergeOccluders(scene);
}

}  // namespace mrth::tarnwick
