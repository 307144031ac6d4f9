/*
 * Keeps one word of blocking bits per tile in a flat array, and sets or clears those bits as
 * walls, objects and floors change. Walls are looked up in a table of parts, objects are filled in
 * as clipped rectangles, and single flags go straight to their word. Adding and removing share one
 * template for walls and one for objects, so both work out the same tiles and masks. Bits are not
 * counted: clearing one clears it for everything that had set it.
 */
#include "tarnwick/morvith3/world/CollisionMap.h"

#include <algorithm>

namespace mrth::tarnwick {
namespace {

// One tile a wall flags, as an offset from the wall's own tile. An entry with no bits ends a row
// early.
struct WallPart {
    std::int8_t dx = 0;
    std::int8_t dy = 0;
    std::uint32_t bits = 0;  // 0: no part
};

// By shape kind (straight, diagonal or post, corner of two walls) and
// rotation: the wall's own tile first, then the neighbours it also flags.
constexpr WallPart WallParts[3][4][3] = {
    {
        {{0, 0, 0x80}, {-1, 0, 0x08}, {}},
        {{0, 0, 0x02}, {0, 1, 0x20}, {}},
        {{0, 0, 0x08}, {1, 0, 0x80}, {}},
        {{0, 0, 0x20}, {0, -1, 0x02}, {}},
    },
    {
        {{0, 0, 0x01}, {-1, 1, 0x10}, {}},
        {{0, 0, 0x04}, {1, 1, 0x40}, {}},
        {{0, 0, 0x10}, {1, -1, 0x01}, {}},
        {{0, 0, 0x40}, {-1, -1, 0x04}, {}},
    },
    {
        {{0, 0, 0x82}, {-1, 0, 0x08}, {0, 1, 0x20}},
        {{0, 0, 0x0A}, {0, 1, 0x20}, {1, 0, 0x80}},
        {{0, 0, 0x28}, {1, 0, 0x80}, {0, -1, 0x02}},
        {{0, 0, 0xA0}, {0, -1, 0x02}, {-1, 0, 0x08}},
    },
};

// The row of the table for a shape; -1 for shapes that are not walls.
constexpr int wallKind(std::int32_t shape) {
    switch (shape) {
        case 0:
            return 0;
        case 1:
        case 3:
            return 1;
        case 2:
            return 2;
        default:
            return -1;
    }
}

}  // namespace

CollisionMap::CollisionMap()
    : m_flags(std::make_unique<std::uint32_t[]>(static_cast<std::size_t>(Size) * Size)) {
    reset();
}

// Assigns whole words, so earlier flags do not survive. With Size 104 and a border of 5, columns
// and rows 0 and 99 to 103 become Border, and 1 to 98 become NotLoaded.
void CollisionMap::reset() {
    for (std::int32_t x = 0; x < Size; ++x) {
        std::uint32_t* column = m_flags.get() + static_cast<std::size_t>(x) * Size;
        const bool edgeColumn = x == 0 || x >= Size - BorderWidthEast;
        for (std::int32_t y = 0; y < Size; ++y) {
            const bool edge = edgeColumn || y == 0 || y >= Size - BorderWidthEast;
            column[y] = edge ? Border : NotLoaded;
        }
    }
}

// Takes 64-bit coordinates so that neither subtracting the base nor a neighbour offset added by
// the caller can overflow before the range check.
std::uint32_t* CollisionMap::wordAt(std::int64_t x, std::int64_t y) const {
    const std::int64_t localX = x - m_baseX;
    const std::int64_t localY = y - m_baseY;
    if (localX < 0 || localX >= Size || localY < 0 || localY >= Size) return nullptr;
    return m_flags.get() + localX * Size + localY;
}

void CollisionMap::addFlag(std::int32_t x, std::int32_t y, std::uint32_t mask) {
    if (std::uint32_t* word = wordAt(x, y)) *word |= mask;
}

void CollisionMap::removeFlag(std::int32_t x, std::int32_t y, std::uint32_t mask) {
    if (std::uint32_t* word = wordAt(x, y)) *word &= ~mask;
}

std::uint32_t CollisionMap::flagAt(std::int32_t x, std::int32_t y) const {
    const std::uint32_t* word = wordAt(x, y);
    return word ? *word : Border;
}

template <bool Add>
void CollisionMap::applyWall(std::int32_t x, std::int32_t y, std::int32_t shape,
                             std::int32_t rotation, bool blocksProjectiles) {
    const int kind = wallKind(shape);
    // Checked before the table is indexed with these two values.
    if (kind < 0 || rotation < 0 || rotation > 3) return;
    // Shape 0 at rotation 0 on tile (10, 20) sets 0x80 there and 0x08 on (9, 20). If it blocks
    // projectiles, the masks are 0x10080 and 0x1008.
    for (const WallPart& part : WallParts[kind][rotation]) {
        if (part.bits == 0) break;
        std::uint32_t mask = part.bits;
        if (blocksProjectiles) mask |= part.bits << ProjectileShift;
        std::uint32_t* word = wordAt(std::int64_t{x} + part.dx, std::int64_t{y} + part.dy);
        // Skips only this part: a wall at the map's edge still flags the tiles that lie inside.
        if (word == nullptr) continue;
        if constexpr (Add) {
            *word |= mask;
        } else {
            *word &= ~mask;
        }
    }
}

void CollisionMap::addWall(std::int32_t x, std::int32_t y, std::int32_t shape,
                           std::int32_t rotation, bool blocksProjectiles) {
    applyWall<true>(x, y, shape, rotation, blocksProjectiles);
}

void CollisionMap::removeWall(std::int32_t x, std::int32_t y, std::int32_t shape,
                              std::int32_t rotation, bool blocksProjectiles) {
    applyWall<false>(x, y, shape, rotation, blocksProjectiles);
}

template <bool Add>
void CollisionMap::applyObject(std::int32_t x, std::int32_t y, std::int32_t sizeX,
                               std::int32_t sizeY, bool blocksProjectiles) {
    // 0x100 alone, or 0x20100 when projectiles are blocked too.
    const std::uint32_t mask = blocksProjectiles ? Object | ObjectBlocksProjectiles : Object;
    const std::int64_t localX = std::int64_t{x} - m_baseX;
    const std::int64_t localY = std::int64_t{y} - m_baseY;
    // The loops cover only the overlap of footprint and map: a size of 3 starting at -1 touches
    // tiles 0 and 1. A footprint wholly outside, or a size of zero, leaves the loops empty.
    const std::int64_t fromX = std::max<std::int64_t>(localX, 0);
    const std::int64_t fromY = std::max<std::int64_t>(localY, 0);
    const std::int64_t toX = std::min<std::int64_t>(localX + sizeX, Size);
    const std::int64_t toY = std::min<std::int64_t>(localY + sizeY, Size);
    for (std::int64_t tileX = fromX; tileX < toX; ++tileX) {
        std::uint32_t* column = m_flags.get() + tileX * Size;
        for (std::int64_t tileY = fromY; tileY < toY; ++tileY) {
            if constexpr (Add) {
                column[tileY] |= mask;
            } else {
                column[tileY] &= ~mask;
            }
        }
    }
}

void CollisionMap::addObject(std::int32_t x, std::int32_t y, std::int32_t sizeX, std::int32_t sizeY,
                             bool blocksProjectiles) {
    applyObject<true>(x, y, sizeX, sizeY, blocksProjectiles);
}

void CollisionMap::removeObject(std::int32_t x, std::int32_t y, std::int32_t sizeX,
                                std::int32_t sizeY, std::int32_t rotation, bool blocksProjectiles) {
    // addObject was given the turned footprint, so the sizes must be turned here to clear the same
    // tiles: 2 by 3 at rotation 1 clears 3 by 2.
    if (rotation == 1 || rotation == 3) std::swap(sizeX, sizeY);
    applyObject<false>(x, y, sizeX, sizeY, blocksProjectiles);
}

void CollisionMap::addFloorDecoration(std::int32_t x, std::int32_t y) {
    addFlag(x, y, FloorDecoration);
}

void CollisionMap::removeFloorDecoration(std::int32_t x, std::int32_t y) {
    removeFlag(x, y, FloorDecoration);
}

void CollisionMap::setBlockedFloor(std::int32_t x, std::int32_t y) {
    addFlag(x, y, BlockedFloor);
}

}  // namespace mrth::tarnwick
