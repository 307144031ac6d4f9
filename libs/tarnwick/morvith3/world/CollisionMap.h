#pragma once
// What blocks movement on each tile of one plane of the loaded region: wall
// sides and corners, solid objects, blocking floor decorations, blocked
// floors and terrain not yet loaded, one word per tile indexed [x][y].
// Coordinates are region tiles (x east, y north); the map subtracts its base
// first. A wall flags both tiles it separates. Logic thread only.

#include <cstdint>
#include <memory>

namespace mrth::tarnwick {

class CollisionMap {
public:
    static constexpr std::int32_t Size = 104;

    // Flag bits. A side wall on the west lies between the tile and x - 1.
    static constexpr std::uint32_t WallNorthWest = 0x1;
    static constexpr std::uint32_t WallNorth = 0x2;
    static constexpr std::uint32_t WallNorthEast = 0x4;
    static constexpr std::uint32_t WallEast = 0x8;
    static constexpr std::uint32_t WallSouthEast = 0x10;
    static constexpr std::uint32_t WallSouth = 0x20;
    static constexpr std::uint32_t WallSouthWest = 0x40;
    static constexpr std::uint32_t WallWest = 0x80;
    static constexpr std::uint32_t Object = 0x100;
    // Walls and objects that also block projectiles set their bits shifted
    // this far as well.
    static constexpr int ProjectileShift = 9;
    static constexpr std::uint32_t ObjectBlocksProjectiles = Object << ProjectileShift;
    static constexpr std::uint32_t FloorDecoration = 0x40000;
    static constexpr std::uint32_t BlockedFloor = 0x200000;
    static constexpr std::uint32_t NotLoaded = 0x1000000;
    // Every bit below NotLoaded: nothing moves onto the region's edge.
    static constexpr std::uint32_t Border = 0xFFFFFF;
    // Tiles this close to the east and north edges, and the row and column
    // 0, are the edge.
    static constexpr std::int32_t BorderWidthEast = 5;

    // Reset: the edge blocked, everything else not loaded.
    CollisionMap();

    void reset();

    // Wall shapes 0 straight, 1 diagonal, 2 corner of two walls, 3 corner
    // post (flags as 1), in rotations 0..3; other shapes and rotations set
    // nothing. Remove clears exactly what add sets for the same arguments.
    void addWall(std::int32_t x, std::int32_t y, std::int32_t shape, std::int32_t rotation,
                 bool blocksProjectiles);
    void removeWall(std::int32_t x, std::int32_t y, std::int32_t shape, std::int32_t rotation,
                    bool blocksProjectiles);
    // The footprint as placed (already turned by the location's rotation),
    // clipped to the map.
    void addObject(std::int32_t x, std::int32_t y, std::int32_t sizeX, std::int32_t sizeY,
                   bool blocksProjectiles);
    // The unturned sizes and the rotation: 1 and 3 swap them.
    void removeObject(std::int32_t x, std::int32_t y, std::int32_t sizeX, std::int32_t sizeY,
                      std::int32_t rotation, bool blocksProjectiles);
    void addFloorDecoration(std::int32_t x, std::int32_t y);
    void removeFloorDecoration(std::int32_t x, std::int32_t y);
    // Only reset clears it.
    void setBlockedFloor(std::int32_t x, std::int32_t y);
    // A word outside the map is left alone: callers keep walls and their
    // neighbours inside, and a position from bad data must not write past
    // the grid.
    void addFlag(std::int32_t x, std::int32_t y, std::uint32_t mask);
    void removeFlag(std::int32_t x, std::int32_t y, std::uint32_t mask);

    // The word at region (x, y); the border value outside the map.
    std::uint32_t flagAt(std::int32_t x, std::int32_t y) const;

    std::int32_t baseX() const { return m_baseX; }
    std::int32_t baseY() const { return m_baseY; }
    static constexpr std::int32_t width() { return Size; }
    static constexpr std::int32_t height() { return Size; }
    // Size x Size words, column by column: [x * Size + y] in map coordinates.
    const std::uint32_t* words() const { return m_flags.get(); }

private:
    // The word of a region tile; null outside the map.
    std::uint32_t* wordAt(std::int64_t x, std::int64_t y) const;
    template <bool Add>
    void applyWall(std::int32_t x, std::int32_t y, std::int32_t shape, std::int32_t rotation,
                   bool blocksProjectiles);
    template <bool Add>
    void applyObject(std::int32_t x, std::int32_t y, std::int32_t sizeX, std::int32_t sizeY,
                     bool blocksProjectiles);

    std::int32_t m_baseX = 0;
    std::int32_t m_baseY = 0;
    // Allocated once, never reallocated.
    std::unique_ptr<std::uint32_t[]> m_flags;
};

}  // namespace mrth::tarnwick
