#pragma once
// Where a tile lies from the camera's tile, and what that means for the
// walls drawn on it: which orientations face the camera (near), which wait
// until the tile is finished (final), which diagonal walls must wait for
// the objects in front (cull) and the edge pattern those objects show
// (uncull, one table per diagonal). Direction bits: 1 west, 2 north,
// 4 east, 8 south, 16 north-west, 32 north-east, 64 south-east,
// 128 south-west.

#include <array>
#include <cstdint>

namespace mrth::tarnwick {

struct TileDirections {
    using Table = std::array<std::uint8_t, 9>;

    static constexpr Table NearWallFlags{19, 55, 38, 155, 255, 110, 137, 205, 76};
    static constexpr Table FinalWallFlags{76, 8, 137, 4, 0, 1, 38, 2, 19};
    static constexpr Table CullMask{160, 192, 80, 96, 0, 144, 80, 48, 160};
    static constexpr Table UncullNorthWest{0, 0, 2, 0, 0, 2, 1, 1, 0};
    static constexpr Table UncullNorthEast{2, 0, 0, 2, 0, 0, 0, 4, 4};
    static constexpr Table UncullSouthEast{0, 4, 4, 8, 0, 0, 8, 0, 0};
    static constexpr Table UncullSouthWest{1, 1, 0, 0, 0, 8, 0, 0, 8};

    // 0..8: x below, at or above the camera's (0, 1, 2), plus 0 for y
    // above, 3 for y at and 6 for y below the camera's.
    static constexpr std::int32_t index(std::int32_t x, std::int32_t y, std::int32_t cameraTileX,
                                        std::int32_t cameraTileY) {
        const std::int32_t across = x < cameraTileX ? 0 : (x == cameraTileX ? 1 : 2);
        const std::int32_t along = y == cameraTileY ? 3 : (y < cameraTileY ? 6 : 0);
        return across + along;
    }

    // The wall cull of a diagonal wall (16, 32, 64, 128): the edge bits of
    // the corner it cuts; 0 for any other orientation.
    static constexpr std::int32_t diagonalCull(std::int32_t orientation) {
        switch (orientation) {
            case 16:
                return 3;
            case 32:
                return 6;
            case 64:
                return 12;
            case 128:
                return 9;
            default:
                return 0;
        }
    }

    static constexpr std::int32_t uncull(std::int32_t orientation, std::int32_t direction) {
        const auto d = static_cast<std::size_t>(direction);
        switch (orientation) {
            case 16:
                return UncullNorthWest[d];
            case 32:
                return UncullNorthEast[d];
            case 64:
                return UncullSouthEast[d];
            case 128:
                return UncullSouthWest[d];
            default:
                return 0;
        }
    }
};

}  // namespace mrth::tarnwick
