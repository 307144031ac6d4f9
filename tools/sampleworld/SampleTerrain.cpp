// The sample world's ground: the floor definitions and the terrain of the
// region's four map squares. Underlays give the grass its shades (in
// patches, which the tile builder blends) and the sand; textured overlays
// give grass, path, water and the houses' wooden floor (sand an overlay of
// plain colour, kept from the blends), with half-tile
// shapes where a path or the water turns a corner into the grass or sand
// (the tile's other half shows its underlay). A textured floor takes only
// the light, so the grass's shades show where its underlay does: in those
// halves and in the blends into the sand. Heights come from a smooth
// function of their own, flat under the water and the village, rolling
// further out; water tiles block walkers.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

#include "cachebuilder/SampleRegion.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldKinds.h"

namespace mrth::test {
namespace {

using Ids = SampleWorldIds;
constexpr std::int32_t RegionSide = RegionMap::Side;
constexpr std::int32_t TerrainSide = TerrainSquare::Side;
constexpr std::uint8_t BlockedFloor = 1;

// Heights in terrain steps (8 units each, up is more): the flat ground of
// the village and the reach of the hills around it.
constexpr double FlatHeight = 24;
constexpr double HillRise = 32;
constexpr double HillDip = 10;
// The squares' sky, and the fog's start (the client's own default).
constexpr std::array<std::uint8_t, 3> SkyColour{0xA8, 0xC8, 0xE0};
constexpr std::uint8_t FogStart = 7;
// Tiles of flat ground kept around the village before the ground rises,
// and the tiles over which it rises to full hills.
constexpr double FlatMargin = 2;
constexpr double RiseTiles = 7;

std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Smooth value noise of world tiles, 0..1, over cells of the given size.
double WorldNoise(std::int32_t x, std::int32_t y, std::int32_t cell, std::uint32_t seed) {
    const auto floorDiv = [cell](std::int32_t v) { return v >= 0 ? v / cell : -((-v + cell - 1) / cell); };
    const std::int32_t cx = floorDiv(x);
    const std::int32_t cy = floorDiv(y);
    const auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    const double tx = smooth(static_cast<double>(x - cx * cell) / cell);
    const double ty = smooth(static_cast<double>(y - cy * cell) / cell);
    const auto at = [seed](std::int32_t ax, std::int32_t ay) {
        return static_cast<double>(Hash(ax, ay, seed) & 0xFFFFu) / 65535.0;
    };
    const double a = at(cx, cy), b = at(cx + 1, cy), c = at(cx, cy + 1), d = at(cx + 1, cy + 1);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

bool IsVillage(const RegionTile& tile) {
    switch (tile.mark) {
        case RegionMark::Wall:
        case RegionMark::Door:
        case RegionMark::Fence:
        case RegionMark::Well:
        case RegionMark::Villager:
        case RegionMark::Start:
            return true;
        default:
            return tile.floor == RegionFloor::Water || tile.floor == RegionFloor::Sand ||
                   tile.floor == RegionFloor::HouseFloor;
    }
}

// Tiles from the nearest village tile (water, sand, houses, fences, the
// well and the villager's and the player's places), in steps of the eight
// neighbours.
std::vector<std::int32_t> VillageDistances(const RegionMap& map) {
    constexpr std::int32_t Far = 1 << 20;
    std::vector<std::int32_t> distance(static_cast<std::size_t>(RegionSide * RegionSide), Far);
    std::deque<std::pair<std::int32_t, std::int32_t>> open;
    for (std::int32_t x = 0; x < RegionSide; ++x) {
        for (std::int32_t y = 0; y < RegionSide; ++y) {
            if (!IsVillage(map.at(x, y))) continue;
            distance[static_cast<std::size_t>(x * RegionSide + y)] = 0;
            open.emplace_back(x, y);
        }
    }
    while (!open.empty()) {
        const auto [x, y] = open.front();
        open.pop_front();
        const std::int32_t next = distance[static_cast<std::size_t>(x * RegionSide + y)] + 1;
        for (std::int32_t dx = -1; dx <= 1; ++dx) {
            for (std::int32_t dy = -1; dy <= 1; ++dy) {
                const std::int32_t nx = x + dx;
                const std::int32_t ny = y + dy;
                if (!RegionMap::inside(nx, ny)) continue;
                std::int32_t& d = distance[static_cast<std::size_t>(nx * RegionSide + ny)];
                if (d <= next) continue;
                d = next;
                open.emplace_back(nx, ny);
            }
        }
    }
    return distance;
}

// The height byte of a tile's south-west corner: 0 to 1 of the hills by the
// distance from the village (full hills outside the region).
std::uint8_t HeightAt(const std::vector<std::int32_t>& distances, std::int32_t localX,
                      std::int32_t localY) {
    double reach = 1;
    // A corner is flat when every tile it touches is: the nearest of them
    // counts.
    for (std::int32_t dx = -1; dx <= 0; ++dx) {
        for (std::int32_t dy = -1; dy <= 0; ++dy) {
            const std::int32_t x = localX + dx;
            const std::int32_t y = localY + dy;
            if (!RegionMap::inside(x, y)) continue;
            const double d = distances[static_cast<std::size_t>(x * RegionSide + y)];
            const double t = std::clamp((d - FlatMargin) / RiseTiles, 0.0, 1.0);
            reach = std::min(reach, t * t * (3 - 2 * t));
        }
    }
    const std::int32_t worldX = SampleRegionBaseX + localX;
    const std::int32_t worldY = SampleRegionBaseY + localY;
    const double hills = 0.65 * WorldNoise(worldX, worldY, 13, 71) +
                         0.35 * WorldNoise(worldX, worldY, 6, 72);
    const double height = FlatHeight + reach * (hills * HillRise - HillDip);
    // A byte of 1 reads as 0: heights stay well above it.
    return static_cast<std::uint8_t>(std::lround(height));
}

std::uint16_t GrassUnderlay(std::int32_t localX, std::int32_t localY) {
    const double patch = WorldNoise(SampleRegionBaseX + localX, SampleRegionBaseY + localY, 9, 81);
    if (patch < 0.36) return Ids::Underlay::GrassDark;
    if (patch > 0.64) return Ids::Underlay::GrassLight;
    return Ids::Underlay::Grass;
}

std::int32_t OverlayOf(RegionFloor floor) {
    switch (floor) {
        case RegionFloor::Grass:
            return Ids::Overlay::Grass;
        case RegionFloor::Sand:
            return Ids::Overlay::Sand;
        case RegionFloor::Path:
            return Ids::Overlay::Path;
        case RegionFloor::Water:
            return Ids::Overlay::Water;
        case RegionFloor::HouseFloor:
            return Ids::Overlay::WoodFloor;
        default:
            return -1;
    }
}

// Where a path or the water turns a corner, the grass or sand tile inside
// the turn takes half of it: the overlay's half-tile shape (1), turned to
// the corner its two neighbours meet at.
struct HalfTile {
    std::int32_t overlay = -1;
    std::uint8_t rotation = 0;
};

HalfTile CornerOf(const RegionMap& map, std::int32_t x, std::int32_t y) {
    // Only the path and the water turn corners into their neighbours.
    const auto floorAt = [&map](std::int32_t tx, std::int32_t ty) {
        if (!RegionMap::inside(tx, ty)) return -1;
        const RegionFloor floor = map.at(tx, ty).floor;
        return floor == RegionFloor::Path || floor == RegionFloor::Water ? OverlayOf(floor) : -1;
    };
    const std::int32_t north = floorAt(x, y + 1);
    const std::int32_t east = floorAt(x + 1, y);
    const std::int32_t south = floorAt(x, y - 1);
    const std::int32_t west = floorAt(x - 1, y);
    // Rotation r of the half-tile shape covers the south-west, north-west,
    // north-east or south-east half.
    const struct {
        std::int32_t a, b, notA, notB;
        std::uint8_t rotation;
    } corners[] = {
        {south, west, north, east, 0},
        {west, north, east, south, 1},
        {north, east, south, west, 2},
        {east, south, west, north, 3},
    };
    for (const auto& corner : corners) {
        const bool paved = corner.a != -1 && corner.a == corner.b;
        if (paved && corner.notA != corner.a && corner.notB != corner.a)
            return {corner.a, corner.rotation};
    }
    return {};
}

// Grass this near the water lies on sand: the sand and water tiles of the
// shore blend sandy, so the halves where the water turns show sand.
constexpr std::int32_t ShoreTiles = 3;

bool NearWater(const RegionMap& map, std::int32_t x, std::int32_t y) {
    for (std::int32_t dx = -ShoreTiles; dx <= ShoreTiles; ++dx) {
        for (std::int32_t dy = -ShoreTiles; dy <= ShoreTiles; ++dy) {
            if (RegionMap::inside(x + dx, y + dy) &&
                map.at(x + dx, y + dy).floor == RegionFloor::Water)
                return true;
        }
    }
    return false;
}

TerrainTile TileOf(const RegionMap& map, const std::vector<std::int32_t>& distances,
                   std::int32_t localX, std::int32_t localY) {
    TerrainTile tile;
    tile.height = HeightAt(distances, localX, localY);
    if (!RegionMap::inside(localX, localY)) {
        tile.underlay = static_cast<std::uint16_t>(GrassUnderlay(localX, localY) + 1);
        tile.overlay = Ids::Overlay::Grass + 1;
        return tile;
    }
    const RegionTile& region = map.at(localX, localY);
    switch (region.floor) {
        case RegionFloor::Grass:
            tile.underlay = NearWater(map, localX, localY)
                                ? Ids::Underlay::Sand + 1
                                : static_cast<std::uint16_t>(GrassUnderlay(localX, localY) + 1);
            break;
        case RegionFloor::Sand:
        case RegionFloor::Water:
            tile.underlay = Ids::Underlay::Sand + 1;
            break;
        case RegionFloor::Path:
        case RegionFloor::HouseFloor:
            // Grass under them too: the blends beside them and the halves
            // of their corners stay the grass's colour.
            tile.underlay = static_cast<std::uint16_t>(GrassUnderlay(localX, localY) + 1);
            break;
    }
    const HalfTile half = region.floor == RegionFloor::Grass || region.floor == RegionFloor::Sand
                              ? CornerOf(map, localX, localY)
                              : HalfTile{};
    if (half.overlay != -1) {
        tile.overlay = static_cast<std::uint16_t>(half.overlay + 1);
        tile.overlayShape = 1;
        tile.overlayRotation = half.rotation;
    } else if (const std::int32_t overlay = OverlayOf(region.floor); overlay != -1) {
        tile.overlay = static_cast<std::uint16_t>(overlay + 1);
    }
    if (region.floor == RegionFloor::Water) tile.flags = BlockedFloor;
    return tile;
}

void AddFloorDefinitions(SampleDefinitions& definitions) {
    // Near the grass texture's own colour: the two meet at path corners.
    definitions.underlays[Ids::Underlay::GrassLight].rgb = 0x4F812D;
    definitions.underlays[Ids::Underlay::Grass].rgb = 0x467529;
    definitions.underlays[Ids::Underlay::GrassDark].rgb = 0x3D6824;
    definitions.underlays[Ids::Underlay::Sand].rgb = 0xC4AF7C;
    const auto textured = [](std::uint32_t rgb, std::int32_t texture) {
        FloorOverlayRecord overlay;
        overlay.rgb = rgb;
        overlay.texture = static_cast<std::uint8_t>(texture);
        return overlay;
    };
    definitions.overlays[Ids::Overlay::Path] = textured(0x8C6B45, Ids::Texture::Dirt);
    definitions.overlays[Ids::Overlay::Water] = textured(0x2F6296, Ids::Texture::Water);
    definitions.overlays[Ids::Overlay::WoodFloor] = textured(0x8A6040, Ids::Texture::Wood);
    definitions.overlays[Ids::Overlay::Grass] = textured(0x5B8B32, Ids::Texture::Grass);
    // Sand keeps its own colour: the underlays round it would blend it
    // green.
    definitions.overlays[Ids::Overlay::Sand].rgb = 0xC9B47F;
}

}  // namespace

void AddSampleTerrain(const RegionMap& map, SampleWorldContent& content) {
    AddFloorDefinitions(content.definitions);
    const std::vector<std::int32_t> distances = VillageDistances(map);
    for (const SampleRegionSquare& square : SampleRegionSquares) {
        EnvironmentRecord& environment = content.environments[{square.x, square.y}];
        environment.headerColour = SkyColour;
        environment.headerValue = FogStart;
        TerrainSquare& terrain = content.terrain[{square.x, square.y}];
        const std::int32_t originX = square.x * TerrainSide - SampleRegionBaseX;
        const std::int32_t originY = square.y * TerrainSide - SampleRegionBaseY;
        for (std::int32_t x = 0; x < TerrainSide; ++x) {
            for (std::int32_t y = 0; y < TerrainSide; ++y)
                terrain.at(0, x, y) = TileOf(map, distances, originX + x, originY + y);
        }
    }
}

}  // namespace mrth::test
