/*
 * Turns map square files into the shared height, flag, overlay, underlay and environment grids of
 * the region. Terrain comes in as a whole square or as one 8 by 8 zone that may be rotated; both
 * first run through the file without writing, then read it again through decodeTile. A file that
 * ends early is refused and its area gets void heights instead. Tiles without a stored height take
 * one from the noise functions at the end, which depend only on world coordinates. Planes must be
 * decoded from the lowest up, because upper heights build on the plane below.
 */
#include "tarnwick/morvith3/world/TerrainDecoder.h"

#include <algorithm>
#include <cmath>

#include "core/LogManager.h"
#include "core/StartupTables.h"
#include "tarnwick/morvith3/scene/TrigTables.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "tarnwick/morvith3/world/ZoneRotation.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t SquareTiles = 64;
constexpr std::int32_t TerrainPlanes = 4;
constexpr std::int32_t PlaneHeight = 240;

// Reads a tile's opcodes without applying them.
void skipTerrainTile(TerrainReader& reader) {
    // Must consume the same bytes as decodeTile, or the tiles after it are read out of step: 0
    // ends the tile, 1 takes one more byte and ends it, 2 to 49 take a further 16-bit value, and
    // higher opcodes take nothing.
    while (reader.ok()) {
        const std::int32_t opcode = reader.u16();
        if (opcode == 0) return;
        if (opcode == 1) {
            reader.u8();
            return;
        }
        if (opcode <= 49) reader.u16();
    }
}

void clearNotLoaded(CollisionMap& map, std::int32_t x, std::int32_t y) {
    // The outermost ring, 0 and 103, keeps its NotLoaded flag even when its terrain is decoded.
    if (x >= 1 && x <= 102 && y >= 1 && y <= 102) map.removeFlag(x, y, CollisionMap::NotLoaded);
}

void logRefusedTerrain(const char* what, std::int32_t x, std::int32_t y) {
    LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                               "Terrain %s at %d,%d refused: the file ends before its last tile",
                               what, x, y);
}

}  // namespace

void decodeTile(TerrainReader& reader, std::int32_t plane, std::int32_t x, std::int32_t y,
                std::int32_t worldX, std::int32_t worldY, std::int32_t rotation) {
    // A tile outside the region is still read to its end, since the next tile starts right after
    // it.
    if (plane < 0 || plane > 3 || x < 0 || x > 103 || y < 0 || y > 103) {
        skipTerrainTile(reader);
        return;
    }
    PlaneMap<std::int32_t>& heights = tileHeights();
    PlaneMap<std::uint8_t>& flags = tileFlags();
    flags.set(plane, x, y, 0);
    while (reader.ok()) {
        const std::int32_t opcode = reader.u16();
        // Leaves before a failed read can be taken for an opcode.
        if (!reader.ok()) return;
        if (opcode == 0) {
            if (plane == 0) {
                // Heights are negative upwards: a procedural height of 47 is stored as -376.
                heights.set(0, x, y, -proceduralHeight(worldX + 932731, worldY + 556238) * 8);
            } else {
                // With no stored height, an upper plane lies 240 above the one below, so -376 is
                // followed by -616. The lower plane must already hold its final value.
                heights.set(plane, x, y, heights.get(plane - 1, x, y) - PlaneHeight);
            }
            return;
        }
        if (opcode == 1) {
            std::int32_t h = reader.u8();
            // A stored 1 counts as 0, which leaves the tile level with its base. A stored 10 on
            // plane 0 gives -80, and another 10 on plane 1 gives -160.
            if (h == 1) h = 0;
            const std::int32_t base = plane == 0 ? 0 : heights.get(plane - 1, x, y);
            heights.set(plane, x, y, base - h * 8);
            return;
        }
        if (opcode <= 49) {
            tileOverlays().set(plane, x, y, static_cast<std::uint16_t>(reader.u16()));
            // Opcodes 2 to 49 pack 12 shapes with 4 rotations each. Opcode 15 in a zone rotated by
            // 1 gives shape 13 / 4 = 3 and rotation (13 + 1) & 3 = 2.
            tileOverlayShapes().set(plane, x, y, static_cast<std::uint8_t>((opcode - 2) / 4));
            tileOverlayRotations().set(plane, x, y,
                                       static_cast<std::uint8_t>((opcode - 2 + rotation) & 3));
        } else if (opcode <= 81) {
            // Opcodes 50 to 81 store flags 1 to 32, and from 82 on the underlay starts at 1.
            flags.set(plane, x, y, static_cast<std::uint8_t>(opcode - 49));
        } else {
            tileUnderlays().set(plane, x, y, static_cast<std::uint16_t>(opcode - 81));
        }
    }
}

// Walks all 4 * 64 * 64 = 16384 tiles without storing anything, so a short file is found before a
// grid changes. Bytes after the last tile are ignored.
bool isWholeTerrainFile(std::span<const std::uint8_t> file) {
    TerrainReader reader(file);
    for (std::int32_t tile = 0; tile < TerrainPlanes * SquareTiles * SquareTiles && reader.ok();
         ++tile) {
        skipTerrainTile(reader);
    }
    return reader.ok();
}

bool decodeTerrainSquare(std::span<const std::uint8_t> file, std::int32_t localX,
                         std::int32_t localY, std::int32_t worldOriginX, std::int32_t worldOriginY,
                         CollisionMaps& maps) {
    if (!isWholeTerrainFile(file)) {
        logRefusedTerrain("square", localX, localY);
        fillVoidArea(localX, localY, SquareTiles, SquareTiles);
        return false;
    }
    for (CollisionMap& map : maps) {
        for (std::int32_t i = 0; i < SquareTiles; ++i) {
            for (std::int32_t j = 0; j < SquareTiles; ++j)
                clearNotLoaded(map, localX + i, localY + j);
        }
    }
    TerrainReader reader(file);
    for (std::int32_t plane = 0; plane < TerrainPlanes; ++plane) {
        for (std::int32_t i = 0; i < SquareTiles; ++i) {
            for (std::int32_t j = 0; j < SquareTiles; ++j) {
                // Tiles are stored by plane, then x, then y, and the loops must keep that order.
                // The world position feeds the noise, so neighbouring squares continue the same
                // landscape.
                decodeTile(reader, plane, localX + i, localY + j, worldOriginX + localX + i,
                           worldOriginY + localY + j, 0);
            }
        }
    }
    return true;
}

bool decodeZoneTerrain(std::span<const std::uint8_t> file, std::int32_t plane, std::int32_t localX,
                       std::int32_t localY, std::int32_t templatePlane, std::int32_t templateX,
                       std::int32_t templateY, std::int32_t rotation, std::int32_t worldOffsetX,
                       std::int32_t worldOffsetY, CollisionMaps& maps) {
    if (!isWholeTerrainFile(file)) {
        logRefusedTerrain("zone", localX, localY);
        fillVoidZone(plane, localX, localY);
        return false;
    }
    // Guards the index into maps; decodeTile checks the plane for itself.
    if (plane >= 0 && plane < TerrainPlanes) {
        CollisionMap& map = maps[static_cast<std::size_t>(plane)];
        for (std::int32_t i = 0; i < 8; ++i) {
            for (std::int32_t j = 0; j < 8; ++j) clearNotLoaded(map, localX + i, localY + j);
        }
    }
    TerrainReader reader(file);
    for (std::int32_t p = 0; p < TerrainPlanes; ++p) {
        for (std::int32_t i = 0; i < SquareTiles; ++i) {
            for (std::int32_t j = 0; j < SquareTiles; ++j) {
                // Tiles vary in length, so the whole square is read to reach the 64 wanted. The &
                // 7 yields the offset inside the zone only if templateX and templateY are
                // multiples of 8: with templateX 16, i = 19 gives 3. Rotation moves the target
                // tile, while the noise position uses the unrotated offset.
                if (p == templatePlane && i >= templateX && i < templateX + 8 && j >= templateY &&
                    j < templateY + 8) {
                    decodeTile(reader, plane, localX + rotateZoneTileX(i & 7, j & 7, rotation),
                               localY + rotateZoneTileY(i & 7, j & 7, rotation),
                               localX + (i & 7) + worldOffsetX, localY + (j & 7) + worldOffsetY,
                               rotation);
                } else {
                    skipTerrainTile(reader);
                }
            }
        }
    }
    return true;
}

// Sets the shadow of plane 0 over the area and copies heights from the neighbours just outside
// along its edges; inner heights stay as they are. The loops include one row and column past the
// area, clipped to 103: x0 = 0 with width 64 runs to x = 64, which copies from 65.
void fillVoidArea(std::int32_t x0, std::int32_t y0, std::int32_t width, std::int32_t height) {
    PlaneMap<std::int32_t>& heights = tileHeights();
    PlaneMap<std::int8_t>& shadows = tileShadows();
    const std::int32_t firstX = std::max(x0, 0);
    const std::int32_t lastX = std::min(x0 + width, 103);
    const std::int32_t firstY = std::max(y0, 0);
    const std::int32_t lastY = std::min(y0 + height, 103);
    for (std::int32_t x = firstX; x <= lastX; ++x) {
        for (std::int32_t y = firstY; y <= lastY; ++y) {
            shadows.set(0, x, y, 127);
            if (x == x0 && x0 > 0) heights.set(0, x, y, heights.get(0, x - 1, y));
            if (x == x0 + width && x < 103) heights.set(0, x, y, heights.get(0, x + 1, y));
            if (y == y0 && y0 > 0) heights.set(0, x, y, heights.get(0, x, y - 1));
            if (y == y0 + height && y < 103) heights.set(0, x, y, heights.get(0, x, y + 1));
        }
    }
}

void fillVoidZone(std::int32_t plane, std::int32_t x0, std::int32_t y0) {
    // The whole zone must lie inside the region, or nothing is changed.
    if (plane < 0 || plane > 3 || x0 < 0 || y0 < 0 || x0 + 7 > 103 || y0 + 7 > 103) return;
    PlaneMap<std::int32_t>& heights = tileHeights();
    for (std::int32_t i = 0; i < 8; ++i) {
        for (std::int32_t j = 0; j < 8; ++j) heights.set(plane, x0 + i, y0 + j, 0);
    }
    if (x0 > 0) {
        // Starts at 1 because the corner tile touches both edges and is settled last.
        for (std::int32_t j = 1; j < 8; ++j)
            heights.set(plane, x0, y0 + j, heights.get(plane, x0 - 1, y0 + j));
    }
    if (y0 > 0) {
        for (std::int32_t i = 1; i < 8; ++i)
            heights.set(plane, x0 + i, y0, heights.get(plane, x0 + i, y0 - 1));
    }
    // Takes the first non-zero height among the lower x neighbour, the lower y neighbour and the
    // diagonal one. A height of 0 counts as missing, so the corner stays 0 when all three are 0.
    std::int32_t corner = 0;
    if (x0 > 0) corner = heights.get(plane, x0 - 1, y0);
    if (corner == 0 && y0 > 0) corner = heights.get(plane, x0, y0 - 1);
    if (corner == 0 && x0 > 0 && y0 > 0) corner = heights.get(plane, x0 - 1, y0 - 1);
    heights.set(plane, x0, y0, corner);
}

bool decodeEnvironment(std::span<const std::uint8_t> file, std::int32_t localX,
                       std::int32_t localY) {
    TerrainReader reader(file);
    std::int32_t red = reader.u8();
    std::int32_t green = reader.u8();
    std::int32_t blue = reader.u8();
    std::int32_t value = reader.u8();
    reader.u8();  // reserved
    const bool uniform = reader.u8() != 0;
    // The flag decides which colour counts: when it is 0, the four bytes read earlier are replaced
    // by the four that follow.
    if (!uniform) {
        red = reader.u8();
        green = reader.u8();
        blue = reader.u8();
        value = reader.u8();
    }
    // The run length: the first run covers the square whatever it says.
    if (reader.peek() >= 0x80) {
        // The length is thrown away but still consumed, so a file cut off inside it fails the
        // check below. Its first byte tells whether it takes four bytes or two.
        reader.s32();
    } else {
        reader.u16();
    }
    if (!reader.ok()) {
        LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                                   "Environment at %d,%d refused: the file ends in its first run",
                                   localX, localY);
        return false;
    }
    const TileCornerEntry colour{static_cast<float>(red), static_cast<float>(green),
                                 static_cast<float>(blue), 1.0F};
    auto& colours = TileCornerTable();
    // Comes before the loop because the table is indexed there without a bounds check.
    if (colours.size() < TileCornerEntries) resetTileCornerTable();
    PlaneMap<std::int32_t>& values = environmentValues();
    for (std::int32_t p = 0; p < TerrainPlanes; ++p) {
        for (std::int32_t i = 0; i < SquareTiles; ++i) {
            const std::int32_t x = localX + i;
            if (x < 0 || x >= RegionTiles) continue;
            for (std::int32_t j = 0; j < SquareTiles; ++j) {
                const std::int32_t y = localY + j;
                if (y < 0 || y >= RegionTiles) continue;
                // The colour table shares the index layout of the environment values, so both
                // entries describe the same tile.
                colours[values.index(p, x, y)] = colour;
                values.set(p, x, y, value);
            }
        }
    }
    return true;
}

// Gives a repeatable value from 0 to 255 for a point. Unsigned arithmetic makes the overflow wrap
// in a defined way. For 0, 0 the hash is just 34135309, and shifting it by 19 gives 65.
std::int32_t hashNoise(std::int32_t x, std::int32_t y) {
    auto n = static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(y) * 57U;
    n ^= n << 13;
    const std::uint32_t value = n * (n * n * 15731U + 789221U) + 34135309U;
    return (static_cast<std::int32_t>(value) >> 19) & 0xFF;
}

std::int32_t smoothNoise(std::int32_t x, std::int32_t y) {
    const std::int32_t edges =
        hashNoise(x - 1, y) + hashNoise(x + 1, y) + hashNoise(x, y - 1) + hashNoise(x, y + 1);
    const std::int32_t corners = hashNoise(x - 1, y - 1) + hashNoise(x + 1, y - 1) +
                                 hashNoise(x - 1, y + 1) + hashNoise(x + 1, y + 1);
    // The four edges weigh a half together, the corners a quarter and the centre a quarter. Each
    // division rounds down, so the largest result is 127 + 63 + 63 = 253.
    return edges / 8 + corners / 16 + hashNoise(x, y) / 4;
}

std::int32_t cosineInterpolate(std::int32_t a, std::int32_t b, std::int32_t t,
                               std::int32_t period) {
    const std::int32_t* cosine = TrigTables::Instance().cosine();
    // f is the weight of b out of 65536. Where the cosine is 0, f is 32768, and a = 100 with b =
    // 200 gives 50 + 100 = 150.
    const std::int32_t f = (65536 - cosine[(t * 1024 / period) & TrigAngleMask]) >> 1;
    return ((a * (65536 - f)) >> 16) + ((b * f) >> 16);
}

// Blends the smoothed noise of the four grid corners around a point, first along x, then along y.
// The period must be a power of two for the mask to give the remainder: x = 13 with period 4 is
// cell 3, offset 1. Coordinates should not be negative, since -5 / 4 rounds to -1 while -5 & 3 is
// 3.
std::int32_t interpolatedNoise(std::int32_t x, std::int32_t y, std::int32_t period) {
    const std::int32_t cx = x / period;
    const std::int32_t tx = x & (period - 1);
    const std::int32_t cy = y / period;
    const std::int32_t ty = y & (period - 1);
    const std::int32_t a = smoothNoise(cx, cy);
    const std::int32_t b = smoothNoise(cx + 1, cy);
    const std::int32_t c = smoothNoise(cx, cy + 1);
    const std::int32_t d = smoothNoise(cx + 1, cy + 1);
    return cosineInterpolate(cosineInterpolate(a, b, tx, period),
                             cosineInterpolate(c, d, tx, period), ty, period);
}

std::int32_t proceduralHeight(std::int32_t x, std::int32_t y) {
    // Sums three layers of noise centred on 0, with periods 4, 2 and 1 and weights 1, a half and a
    // quarter.
    const std::int32_t n = interpolatedNoise(x + 45365, y + 91923, 4) - 128 +
                           ((interpolatedNoise(x + 10294, y + 37821, 2) - 128) >> 1) +
                           ((interpolatedNoise(x, y, 1) - 128) >> 2);
    // The cast drops the fraction towards zero: n = 42 gives -12.6, then -12, and so a height of
    // 47. The clamp limits the result to 10 to 60.
    const auto height = 35 - static_cast<std::int32_t>(static_cast<double>(n) * -0.3);
    return std::clamp(height, 10, 60);
}

}  // namespace mrth::tarnwick
