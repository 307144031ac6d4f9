#include "routetest/RouteTestMaps.h"

#include <random>

namespace mrth::test {

using tarnwick::CollisionMap;

void makeOpenMap(CollisionMap& map) {
    map.reset();
    for (std::int32_t x = 1; x <= 102; ++x) {
        for (std::int32_t y = 1; y <= 102; ++y) map.removeFlag(x, y, CollisionMap::NotLoaded);
    }
}

bool drawMap(CollisionMap& map, std::int32_t x, std::int32_t topY,
             std::initializer_list<std::string_view> rows) {
    std::int32_t y = topY;
    for (const std::string_view row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            const auto tileX = x + static_cast<std::int32_t>(i);
            switch (row[i]) {
                case '.':
                case ' ':
                    break;
                case '#':
                    map.addObject(tileX, y, 1, 1, false);
                    break;
                case '~':
                    map.addFloorDecoration(tileX, y);
                    break;
                case 'X':
                    map.setBlockedFloor(tileX, y);
                    break;
                case '?':
                    map.addFlag(tileX, y, CollisionMap::NotLoaded);
                    break;
                default:
                    return false;
            }
        }
        --y;
    }
    return true;
}

void makeRandomMap(CollisionMap& map, std::uint32_t seed, std::int32_t density) {
    makeOpenMap(map);
    std::mt19937 random(seed);
    auto pick = [&random](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random);
    };
    const std::int32_t count = 60 * density;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t x = pick(2, 100);
        const std::int32_t y = pick(2, 100);
        switch (pick(0, 9)) {
            case 0:
            case 1:
            case 2:
            case 3:
                map.addWall(x, y, pick(0, 2), pick(0, 3), pick(0, 1) == 1);
                break;
            case 4:
                map.addWall(x, y, 3, pick(0, 3), pick(0, 1) == 1);
                break;  // corner post
            case 5:
            case 6:
                map.addObject(x, y, pick(1, 3), pick(1, 3), pick(0, 1) == 1);
                break;
            case 7:
            case 8:
                map.addFloorDecoration(x, y);
                break;
            default:
                map.setBlockedFloor(x, y);
                break;
        }
    }
}

void makeSerpentineMaze(CollisionMap& map) {
    makeOpenMap(map);
    bool gapEast = true;
    for (std::int32_t y = 6; y <= 96; y += 5) {
        map.addObject(gapEast ? 1 : 4, y, 95, 1, false);
        gapEast = !gapEast;
    }
}

namespace {

void carve(CollisionMap& map, std::int32_t x, std::int32_t y) {
    map.removeObject(x, y, 1, 1, 0, false);
}

// One H of half-width half around (x, y), then the smaller ones at its
// four ends.
void carveHTree(CollisionMap& map, std::int32_t x, std::int32_t y, std::int32_t half) {
    for (std::int32_t i = -half; i <= half; ++i) {
        carve(map, x + i, y);
        carve(map, x - half, y + i);
        carve(map, x + half, y + i);
    }
    if (half == 1) {
        // The smallest Hs open into rooms.
        map.removeObject(x - 2, y - 2, 5, 5, 0, false);
        return;
    }
    const std::int32_t next = half / 2;
    for (const std::int32_t endX : {x - half, x + half}) {
        for (const std::int32_t endY : {y - half, y + half}) carveHTree(map, endX, endY, next);
    }
}

}  // namespace

void makeHTreeMaze(CollisionMap& map) {
    makeOpenMap(map);
    map.addObject(1, 1, 98, 98, false);
    // Half-widths 24, 12, 6, 3, 1: 4^5 leaves.
    carveHTree(map, HTreeRootX, HTreeRootY, 24);
}

}  // namespace mrth::test
