/*
 * Checks which bits walls, objects, floor decorations and single flags set and clear in the words
 * of a CollisionMap, and that changes stay inside the map. Whole-map checks copy the words with
 * snapshot, make a change and list the differing tiles with changed; single tiles are read with
 * flagAt. The starting map matters: a bit that is already set hides a change, so tests that work
 * at the edge empty the map with clearMap first. Removal clears bits without counting who set
 * them, which is why adding and removing cancel out only on tiles where those bits were clear
 * before.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "routetest/RouteTestMaps.h"
#include "tarnwick/morvith3/world/CollisionMap.h"

namespace mrth::tarnwick {
namespace {

using Words = std::vector<std::uint32_t>;

// A copy, so later changes to the map do not reach it. It holds 104 * 104 = 10816 words.
Words snapshot(const CollisionMap& map) {
    return Words(map.words(), map.words() + CollisionMap::Size * CollisionMap::Size);
}

// The positions whose words differ between two snapshots, as "x,y".
std::vector<std::string> changed(const Words& before, const Words& after) {
    // Words are stored column by column, at x * Size + y: index 5250 is 50 * 104 + 50, tile
    // "50,50". The result is therefore ordered by x and then y, and the expected lists in the
    // tests rely on that order. Both snapshots must have the same length.
    std::vector<std::string> tiles;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] != after[i]) {
            tiles.push_back(std::to_string(i / CollisionMap::Size) + "," +
                            std::to_string(i % CollisionMap::Size));
        }
    }
    return tiles;
}

// Every word 0, the edge too: what a change does shows on every tile.
void clearMap(CollisionMap& map) {
    for (std::int32_t x = 0; x < CollisionMap::Size; ++x) {
        for (std::int32_t y = 0; y < CollisionMap::Size; ++y) map.removeFlag(x, y, 0xFFFFFFFF);
    }
}

// The flag set before reset shows that old contents are dropped. The blocked edge is uneven: one
// tile on the low side (0) and five on the high side (99 to 103), which leaves 1 to 98 in both
// directions.
TEST(CollisionMap, ResetBlocksTheEdgeAndMarksTheRestNotLoaded) {
    CollisionMap map;
    map.addFlag(50, 50, 0x100);
    map.reset();
    struct Case {
        std::int32_t x;
        std::int32_t y;
        std::uint32_t word;
    };
    const Case cases[] = {
        {0, 50, 0xFFFFFF},  {50, 0, 0xFFFFFF},    {99, 50, 0xFFFFFF},
        {50, 99, 0xFFFFFF}, {103, 103, 0xFFFFFF}, {98, 99, 0xFFFFFF},
        {1, 1, 0x1000000},  {98, 98, 0x1000000},  {50, 50, 0x1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(map.flagAt(c.x, c.y), c.word);
    }
    // The nine sample tiles cannot show the whole edge, so all border words are counted: 10816 -
    // 98 * 98 = 1212.
    std::int32_t border = 0;
    for (std::uint32_t word : snapshot(map)) border += word == CollisionMap::Border;
    EXPECT_EQ(border, 104 * 104 - 98 * 98);
    // The constructor resets as well.
    CollisionMap fresh;
    EXPECT_EQ(snapshot(fresh), snapshot(map));
}

// A wall marks its own tile and the matching side or corner of the neighbour, so that it is seen
// from both. Each part gives a tile relative to the wall and the bits expected there.
TEST(CollisionMap, WallsFlagTheirTileAndNeighbours) {
    struct Part {
        std::int32_t dx;
        std::int32_t dy;
        std::uint32_t bits;
    };
    struct Case {
        std::int32_t shape;
        std::int32_t rotation;
        std::vector<Part> parts;
    };
    // Shared by shapes 1 and 3, which set the same bits.
    const std::vector<Part> diagonal[4] = {
        {{0, 0, 0x01}, {-1, 1, 0x10}},
        {{0, 0, 0x04}, {1, 1, 0x40}},
        {{0, 0, 0x10}, {1, -1, 0x01}},
        {{0, 0, 0x40}, {-1, -1, 0x04}},
    };
    // Shape 2 sets what two shape 0 walls would, at its own rotation and the next: rotation 0
    // gives 0x80 | 0x02 = 0x82, and rotation 3 wraps round to 0x20 | 0x80 = 0xA0.
    const Case cases[] = {
        {0, 0, {{0, 0, 0x80}, {-1, 0, 0x08}}},
        {0, 1, {{0, 0, 0x02}, {0, 1, 0x20}}},
        {0, 2, {{0, 0, 0x08}, {1, 0, 0x80}}},
        {0, 3, {{0, 0, 0x20}, {0, -1, 0x02}}},
        {1, 0, diagonal[0]},
        {1, 1, diagonal[1]},
        {1, 2, diagonal[2]},
        {1, 3, diagonal[3]},
        {3, 0, diagonal[0]},
        {3, 1, diagonal[1]},
        {3, 2, diagonal[2]},
        {3, 3, diagonal[3]},
        {2, 0, {{0, 0, 0x82}, {-1, 0, 0x08}, {0, 1, 0x20}}},
        {2, 1, {{0, 0, 0x0A}, {0, 1, 0x20}, {1, 0, 0x80}}},
        {2, 2, {{0, 0, 0x28}, {1, 0, 0x80}, {0, -1, 0x02}}},
        {2, 3, {{0, 0, 0xA0}, {0, -1, 0x02}, {-1, 0, 0x08}}},
    };
    for (const Case& c : cases) {
        for (const bool projectiles : {false, true}) {
            SCOPED_TRACE(testing::Message() << "shape " << c.shape << " rotation " << c.rotation
                                            << " projectiles " << projectiles);
            CollisionMap map;
            test::makeOpenMap(map);
            const Words before = snapshot(map);
            map.addWall(50, 50, c.shape, c.rotation, projectiles);
            for (std::int32_t dx = -1; dx <= 1; ++dx) {
                for (std::int32_t dy = -1; dy <= 1; ++dy) {
                    // Stays 0 for a neighbour without a part, so a stray bit there fails too. A
                    // wall that blocks projectiles sets each of its bits a second time, nine
                    // places higher.
                    std::uint32_t expected = 0;
                    for (const Part& part : c.parts) {
                        if (part.dx == dx && part.dy == dy) {
                            expected = projectiles ? part.bits | part.bits << 9 : part.bits;
                        }
                    }
                    EXPECT_EQ(map.flagAt(50 + dx, 50 + dy), expected) << dx << "," << dy;
                }
            }
            // The loop above sees only the 3 x 3 tiles around the wall; the count shows that
            // nothing changed farther away.
            EXPECT_EQ(changed(before, snapshot(map)).size(), c.parts.size());
            map.removeWall(50, 50, c.shape, c.rotation, projectiles);
            EXPECT_EQ(snapshot(map), before);
        }
    }
    // Literal words, independent of the shift used in the loop: 0x80 << 9 is 0x10000, which
    // together with 0x80 makes 0x10080.
    CollisionMap map;
    test::makeOpenMap(map);
    map.addWall(50, 50, 0, 0, true);
    EXPECT_EQ(map.flagAt(50, 50), 0x10080u);
    EXPECT_EQ(map.flagAt(49, 50), 0x1008u);
    map.addWall(60, 60, 2, 0, true);
    EXPECT_EQ(map.flagAt(60, 60), 0x10482u);
}

TEST(CollisionMap, OtherShapesAndRotationsChangeNothing) {
    CollisionMap map;
    test::makeOpenMap(map);
    const Words before = snapshot(map);
    // Mixes a bad shape with a good rotation, a good shape with a bad rotation, and both bad, with
    // negative values among them.
    const std::int32_t pairs[][2] = {{4, 0}, {9, 1}, {-1, 0}, {0, 4}, {2, -1}, {22, 7}};
    for (const auto& pair : pairs) map.addWall(50, 50, pair[0], pair[1], true);
    EXPECT_EQ(snapshot(map), before);
}

TEST(CollisionMap, RemovingRestoresWordsAndDoesNotCountBits) {
    // Hundreds of overlapping walls, objects and decorations, removed again
    // in reverse order, leave the map as it was.
    CollisionMap map;
    // Has to start from zero words: removal clears bits, so a bit that was set beforehand would be
    // lost and the comparison at the end would fail.
    clearMap(map);
    const Words open = snapshot(map);
    // The fixed seed makes runs repeatable with one standard library; the distribution's results
    // may differ in another.
    std::mt19937 random(11);
    auto pick = [&random](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random);
    };
    struct Change {
        std::int32_t kind, x, y, a, b;
        bool projectiles;
    };
    std::vector<Change> changes;
    for (int i = 0; i < 400; ++i) {
        // Positions from 1 to 102 keep a wall's neighbours on the map. Objects may still reach
        // over the edge and be clipped.
        changes.push_back(
            {pick(0, 2), pick(1, 102), pick(1, 102), pick(0, 3), pick(0, 3), pick(0, 1) == 1});
    }
    for (const Change& c : changes) {
        if (c.kind == 0) map.addWall(c.x, c.y, c.a, c.b, c.projectiles);
        // The picks run from 0 to 3, so 1 is added: an object with a size of 0 would change
        // nothing.
        if (c.kind == 1) map.addObject(c.x, c.y, c.a + 1, c.b + 1, c.projectiles);
        if (c.kind == 2) map.addFloorDecoration(c.x, c.y);
    }
    // Guards the test itself: if the changes had hardly marked the map, restoring it would prove
    // little.
    EXPECT_GT(changed(open, snapshot(map)).size(), 500u);
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->kind == 0) map.removeWall(it->x, it->y, it->a, it->b, it->projectiles);
        if (it->kind == 1) map.removeObject(it->x, it->y, it->a + 1, it->b + 1, 0, it->projectiles);
        if (it->kind == 2) map.removeFloorDecoration(it->x, it->y);
    }
    EXPECT_EQ(snapshot(map), open);

    // Two walls setting the same bits: removing either clears them.
    map.addWall(50, 50, 0, 0, false);  // west side of (50, 50)
    map.addWall(49, 50, 0, 2, false);  // east side of (49, 50): the same pair of bits
    // Both walls set 0x80 on (50, 50) and 0x08 on (49, 50). Removing one clears both bits although
    // the other wall was not removed, so the map is open again.
    map.removeWall(49, 50, 0, 2, false);
    EXPECT_EQ(snapshot(map), open);
}

TEST(CollisionMap, ObjectsAreClippedToTheMap) {
    CollisionMap map;
    clearMap(map);
    const Words before = snapshot(map);
    // Covers x 102 to 105, of which only 102 and 103 exist.
    map.addObject(102, 50, 4, 1, false);
    EXPECT_EQ(changed(before, snapshot(map)), (std::vector<std::string>{"102,50", "103,50"}));
    EXPECT_EQ(map.flagAt(102, 50), CollisionMap::Object);
    map.removeObject(102, 50, 4, 1, 0, false);

    // Covers x -2 to 1 and y -1 to 1; the four tiles from 0 to 1 remain.
    map.addObject(-2, -1, 4, 3, true);
    EXPECT_EQ(changed(before, snapshot(map)),
              (std::vector<std::string>{"0,0", "0,1", "1,0", "1,1"}));
    EXPECT_EQ(map.flagAt(1, 1), CollisionMap::Object | CollisionMap::ObjectBlocksProjectiles);
    map.addObject(20, 20, 0, 5, false);
    map.addObject(20, 20, -3, -3, false);
    // The far end, 2147484000, is beyond the 32-bit range and must not wrap round onto the map.
    // The next object ends just before y 0 and so misses the map as well.
    map.addObject(2147483000, 20, 1000, 1, false);
    map.addObject(20, -2147483000, 1, 2147483000, false);
    map.removeObject(-2, -1, 4, 3, 0, true);
    EXPECT_EQ(snapshot(map), before);
}

TEST(CollisionMap, RemovingATurnedObjectSwapsItsSizes) {
    for (const std::int32_t rotation : {0, 1, 2, 3}) {
        SCOPED_TRACE(rotation);
        CollisionMap map;
        test::makeOpenMap(map);
        map.addObject(40, 40, 6, 6, false);
        // Only removal takes a rotation. At 0 or 2 the sizes 2 and 3 clear x 41 to 42 and y 41 to
        // 43; at 1 or 3 they clear x 41 to 43 and y 41 to 42. The larger 6 x 6 object around them
        // shows any tile cleared too many.
        map.removeObject(41, 41, 2, 3, rotation, false);
        const bool turned = rotation == 1 || rotation == 3;
        for (std::int32_t x = 40; x < 46; ++x) {
            for (std::int32_t y = 40; y < 46; ++y) {
                const bool cleared =
                    x >= 41 && y >= 41 && x < 41 + (turned ? 3 : 2) && y < 41 + (turned ? 2 : 3);
                EXPECT_EQ(map.flagAt(x, y), cleared ? 0u : CollisionMap::Object) << x << "," << y;
            }
        }
    }
}

TEST(CollisionMap, DecorationsFloorsAndFlags) {
    CollisionMap map;
    test::makeOpenMap(map);
    map.addFloorDecoration(10, 10);
    EXPECT_EQ(map.flagAt(10, 10), CollisionMap::FloorDecoration);
    map.removeFloorDecoration(10, 10);
    EXPECT_EQ(map.flagAt(10, 10), 0u);
    map.setBlockedFloor(11, 10);
    map.addFlag(11, 10, 0x3);
    // Clears only the named bit: 0x3 becomes 0x2, and the blocked floor stays.
    map.removeFlag(11, 10, 0x1);
    EXPECT_EQ(map.flagAt(11, 10), CollisionMap::BlockedFloor | 0x2u);
    map.reset();
    EXPECT_EQ(map.flagAt(11, 10), CollisionMap::NotLoaded);

    // Positions off the map leave it alone; a wall on the edge flags only
    // its tiles inside.
    test::makeOpenMap(map);
    const Words before = snapshot(map);
    map.addFlag(-1, 5, 0xFF);
    map.addFlag(104, 5, 0xFF);
    map.removeFlag(5, 104, 0xFF);
    map.addFloorDecoration(-2147483647 - 1, 2147483647);
    map.addWall(-5, -5, 2, 0, true);
    EXPECT_EQ(snapshot(map), before);
    // Reading off the map gives the border word, so outside tiles count as blocked.
    EXPECT_EQ(map.flagAt(-1, 5), CollisionMap::Border);
    clearMap(map);
    const Words clear = snapshot(map);
    // The neighbour at x 104 is dropped and the wall's own tile kept. The corner wall after it
    // loses its part at x -1 in the same way.
    map.addWall(103, 50, 0, 2, false);
    map.addWall(0, 20, 2, 0, false);
    EXPECT_EQ(changed(clear, snapshot(map)), (std::vector<std::string>{"0,20", "0,21", "103,50"}));
}

}  // namespace
}  // namespace mrth::tarnwick
