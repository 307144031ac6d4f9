#include "routetest/RouteTestMaps.h"

#include <algorithm>
#include <random>
#include <vector>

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

// Open tiles and the passages between them. Everything else inside the
// border becomes solid, and neighbouring open tiles without a passage get a
// straight wall between them, so a diagonal step only crosses a square of
// four open tiles joined all round: inside a room, never from a corridor.
class MazeDrawing {
public:
    MazeDrawing()
        : m_open(Tiles, false), m_passageEast(Tiles, false), m_passageNorth(Tiles, false) {}

    bool isFree(std::int32_t x, std::int32_t y) const {
        return x >= 1 && y >= 1 && x <= 98 && y <= 98 && !m_open[index(x, y)];
    }
    // A passage between two neighbouring tiles, opening both.
    void join(std::int32_t x, std::int32_t y, std::int32_t toX, std::int32_t toY) {
        m_open[index(x, y)] = true;
        m_open[index(toX, toY)] = true;
        if (toX != x) {
            m_passageEast[index(std::min(x, toX), y)] = true;
        } else {
            m_passageNorth[index(x, std::min(y, toY))] = true;
        }
    }
    // A straight corridor from one tile to another.
    void corridor(std::int32_t x, std::int32_t y, std::int32_t toX, std::int32_t toY) {
        const std::int32_t dx = (toX > x) - (toX < x);
        const std::int32_t dy = (toY > y) - (toY < y);
        while (x != toX || y != toY) {
            join(x, y, x + dx, y + dy);
            x += dx;
            y += dy;
        }
    }

    void apply(CollisionMap& map) const {
        makeOpenMap(map);
        for (std::int32_t x = 1; x <= 98; ++x) {
            for (std::int32_t y = 1; y <= 98; ++y) {
                if (!m_open[index(x, y)]) {
                    map.addObject(x, y, 1, 1, false);
                    continue;
                }
                if (m_open[index(x + 1, y)] && !m_passageEast[index(x, y)]) {
                    map.addWall(x, y, 0, 2, false);
                }
                if (m_open[index(x, y + 1)] && !m_passageNorth[index(x, y)]) {
                    map.addWall(x, y, 0, 1, false);
                }
            }
        }
    }

private:
    static constexpr std::int32_t Tiles = CollisionMap::Size * CollisionMap::Size;
    static std::size_t index(std::int32_t x, std::int32_t y) {
        return static_cast<std::size_t>(x) * CollisionMap::Size + static_cast<std::size_t>(y);
    }

    std::vector<bool> m_open;
    std::vector<bool> m_passageEast;
    std::vector<bool> m_passageNorth;
};

struct MazeBlock {
    std::int32_t width;
    std::int32_t height;
    std::int32_t centreX;
    std::int32_t centreY;
};

// Three tiles wide and five high: a bar across the middle row and two rooms
// of 3 x 2 tiles, each opening onto the bar's middle tile through the
// middle of its long side. The middle tile of each room's bar side has the
// other five room tiles as neighbours, so they are all found at once.
MazeBlock mazeUnit(MazeDrawing& drawing, std::vector<MazeBlock>& units, std::int32_t x,
                   std::int32_t y) {
    for (const std::int32_t roomY : {y, y + 3}) {
        for (std::int32_t row = roomY; row <= roomY + 1; ++row)
            drawing.corridor(x, row, x + 2, row);
        for (std::int32_t column = x; column <= x + 2; ++column) {
            drawing.join(column, roomY, column, roomY + 1);
        }
    }
    drawing.corridor(x, y + 2, x + 2, y + 2);
    drawing.corridor(x + 1, y + 1, x + 1, y + 3);
    units.push_back({3, 5, x + 1, y + 2});
    return units.back();
}

// An H-tree of units: level 0 is one unit; an odd level puts two blocks of
// the level below side by side with a free column between them, an even
// level stacks two with a free row between them, and the new centre on
// that column (row) joins both old centres by equal corridors along their
// free row (column). Every room tile thus lies equally far from the centre.
MazeBlock mazeBlock(MazeDrawing& drawing, std::vector<MazeBlock>& units, std::int32_t level,
                    std::int32_t x, std::int32_t y) {
    if (level == 0) return mazeUnit(drawing, units, x, y);
    const MazeBlock first = mazeBlock(drawing, units, level - 1, x, y);
    if (level % 2 == 1) {
        const MazeBlock second = mazeBlock(drawing, units, level - 1, x + first.width + 1, y);
        drawing.corridor(first.centreX, first.centreY, second.centreX, second.centreY);
        return {2 * first.width + 1, first.height, x + first.width, first.centreY};
    }
    const MazeBlock second = mazeBlock(drawing, units, level - 1, x, y + first.height + 1);
    drawing.corridor(first.centreX, first.centreY, second.centreX, second.centreY);
    return {first.width, 2 * first.height + 1, first.centreX, y + first.height};
}

}  // namespace

void makeHTreeMaze(CollisionMap& map) {
    MazeDrawing drawing;
    std::vector<MazeBlock> units;
    // A block of 256 units on the west (63 x 95 tiles, centre (32, 49)) and
    // two of 64 on the east (31 x 47, centres (82, 25) and (82, 73)), joined
    // so that every room lies 110 steps from the source at (65, 49).
    const MazeBlock west = mazeBlock(drawing, units, 8, 1, 2);
    const MazeBlock south = mazeBlock(drawing, units, 6, 67, 2);
    const MazeBlock north = mazeBlock(drawing, units, 6, 67, 50);
    drawing.corridor(west.centreX, west.centreY, 98, west.centreY);
    drawing.corridor(98, west.centreY, 98, south.centreY);
    drawing.corridor(98, south.centreY, south.centreX, south.centreY);
    drawing.corridor(98, west.centreY, 98, north.centreY);
    drawing.corridor(98, north.centreY, north.centreX, north.centreY);
    // Where a unit's bar ends in a free tile, that tile joins the front too.
    for (const MazeBlock& unit : units) {
        for (const std::int32_t endX : {unit.centreX - 1, unit.centreX + 1}) {
            const std::int32_t outX = endX + (endX - unit.centreX);
            if (drawing.isFree(outX, unit.centreY)) {
                drawing.join(endX, unit.centreY, outX, unit.centreY);
            }
        }
    }
    drawing.apply(map);
}

}  // namespace mrth::test
