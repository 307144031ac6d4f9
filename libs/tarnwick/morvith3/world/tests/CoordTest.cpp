/*
 * Checks the packing of tile coordinates and the turning of 8 by 8 zones, with hand-worked values
 * and with loops over small ranges. A coordinate's plane, x and y share one int, with two bits for
 * the plane and 14 for each axis, while -1 as a whole means no position; the tests go from parts
 * to the int and back, then on to text and map squares. The zone tests establish the tile rule
 * first, and then use it to measure where a whole object's footprint ends up.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tarnwick/morvith3/world/Coord.h"
#include "tarnwick/morvith3/world/ZoneRotation.h"

namespace mrth::tarnwick {
namespace {

TEST(Coord, PacksAndUnpacksEveryPlaneAndEdgeValue) {
    // 0 and 16383 are the ends of a 14-bit field and 8191 has its low 13 bits set, so a shift or
    // mask that is one bit off shows up here. The largest case, (3, 16383, 16383), packs to
    // 0x3FFFFFFF.
    const std::int32_t values[] = {0, 1, 8191, 16383};
    for (std::int32_t plane = 0; plane <= 3; ++plane) {
        for (const std::int32_t x : values) {
            for (const std::int32_t y : values) {
                SCOPED_TRACE(testing::Message() << plane << " " << x << " " << y);
                const Coord coord(plane, x, y);
                const std::int32_t packed = coord.packed();
                EXPECT_EQ(packed, plane << 28 | x << 14 | y);
                EXPECT_EQ(packed & 0xC0000000, 0);
                EXPECT_EQ(Coord::fromPacked(packed), coord);
                // Starts with an x and a y that occur in no case, so a part that setPacked() left
                // untouched would show.
                Coord inPlace(1, 2, 3);
                inPlace.setPacked(packed);
                EXPECT_EQ(inPlace, coord);
            }
        }
    }
}

TEST(Coord, DecodesNoneZeroAndHighBits) {
    struct Case {
        const char* name;
        std::uint32_t packed;
        Coord expected;
    };
    const Case cases[] = {
        // Every bit set is none, though its low 30 bits would name (3, 16383, 16383).
        {"minus one is none", 0xFFFFFFFF, NoCoord},
        {"zero", 0, Coord(0, 0, 0)},
        {"bit 30 ignored", 0x40000000 | (2u << 28) | (3222u << 14) | 3218u, Coord(2, 3222, 3218)},
        {"bit 31 ignored", 0x80000000 | (1u << 28) | (5u << 14) | 7u, Coord(1, 5, 7)},
        {"both ignored", 0xC0000000 | (3u << 28) | (16383u << 14), Coord(3, 16383, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cast keeps the bits, so 0xFFFFFFFF arrives as -1. The whole word has to be compared
        // before the top two bits are dropped, because without them none looks like a position.
        EXPECT_EQ(Coord::fromPacked(static_cast<std::int32_t>(c.packed)), c.expected);
    }
    EXPECT_TRUE(Coord::fromPacked(-1).isNone());
    EXPECT_FALSE(Coord::fromPacked(0).isNone());
}

TEST(Coord, NoneValueAndConstruction) {
    EXPECT_EQ(Coord(), NoCoord);
    EXPECT_EQ(NoCoord.packed(), -1);
    EXPECT_EQ(Coord(12, 34), Coord(0, 12, 34));
    Coord coord(1, 2, 3);
    coord.none();
    EXPECT_TRUE(coord.isNone());
    // Any part that differs is a position.
    EXPECT_FALSE(Coord(-1, -1, 0).isNone());
    EXPECT_FALSE(Coord(0, -1, -1).isNone());
}

TEST(Coord, FormatsAsMapSquareAndLocalPosition) {
    // 3222 is 50 * 64 + 22 and 3218 is 50 * 64 + 18, so the order is plane, square x, square y,
    // local x, local y.
    EXPECT_EQ(Coord(0, 3222, 3218).toString(), "0,50,50,22,18");
    // -1 shifted right by six is still -1, and its low six bits are 63.
    EXPECT_EQ(NoCoord.toString(), "-1,-1,-1,63,63");
    EXPECT_EQ(Coord(3, 16383, 64).toString("_"), "3_255_1_63_0");
    EXPECT_EQ(Coord(1, 0, 0).toString(", "), "1, 0, 0, 0, 0");
    EXPECT_EQ(Coord(2, 100, 200).toString(""), "213368");
}

TEST(Coord, MapSquaresOfTilesAndZones) {
    EXPECT_EQ(Coord(0, 3222, 3218).getMapSquare(), std::make_pair(50, 50));
    EXPECT_EQ(Coord(0, 63, 64).getMapSquare(), std::make_pair(0, 1));
    // The square is rounded down, not towards zero: -1 / 64 would give 0 and put none on a real
    // square.
    EXPECT_EQ(NoCoord.getMapSquare(), std::make_pair(-1, -1));
    // A square is eight zones wide, so zones 400 to 407 belong to square 50.
    EXPECT_EQ(zoneToMapSquare(402, 407), std::make_pair(50, 50));
    EXPECT_EQ(zoneToMapSquare(800, 7), std::make_pair(100, 0));
}

TEST(ZoneRotation, TileRuleTurnsTheZone) {
    EXPECT_EQ(rotateZoneTileX(0, 0, 2), 7);
    EXPECT_EQ(rotateZoneTileY(0, 0, 2), 7);
    // A quarter turn takes the south-west corner to the north-west.
    EXPECT_EQ(rotateZoneTileX(0, 0, 1), 0);
    EXPECT_EQ(rotateZoneTileY(0, 0, 1), 7);
    for (std::int32_t x = 0; x < 8; ++x) {
        for (std::int32_t y = 0; y < 8; ++y) {
            SCOPED_TRACE(testing::Message() << x << " " << y);
            std::int32_t turnedX = x;
            std::int32_t turnedY = y;
            for (int i = 0; i < 4; ++i) {
                // Both new parts come from the old pair, so x waits in nextX until y is worked
                // out. Four quarter turns must lead back to the start.
                const std::int32_t nextX = rotateZoneTileX(turnedX, turnedY, 1);
                turnedY = rotateZoneTileY(turnedX, turnedY, 1);
                turnedX = nextX;
            }
            EXPECT_EQ(turnedX, x);
            EXPECT_EQ(turnedY, y);
            for (std::int32_t r = 0; r < 8; ++r) {
                // Only the low two bits count, and (-r) & 3 undoes r.
                const std::int32_t rx = rotateZoneTileX(x, y, r);
                const std::int32_t ry = rotateZoneTileY(x, y, r);
                EXPECT_EQ(rx, rotateZoneTileX(x, y, r & 3));
                // Unary minus binds before &, so r = 1 gives 3 and r = 6 gives 2, the quarter
                // turns left to complete the circle.
                EXPECT_EQ(rotateZoneTileX(rx, ry, -r & 3), x);
                EXPECT_EQ(rotateZoneTileY(rx, ry, -r & 3), y);
            }
        }
    }
}

// An object is placed by the south-west tile of its footprint, and a turn can make another of its
// tiles the south-west one. The result therefore depends on the object's size and own rotation
// too.
TEST(ZoneRotation, ObjectRuleMovesTheFootprintsCorner) {
    // The 2 by 3 footprint covers x 0 to 1 and y 0 to 2. A quarter turn takes (x, y) to (y, 7 -
    // x), so it then covers x 0 to 2 and y 6 to 7, with its corner at (0, 6).
    EXPECT_EQ(rotateZoneObjectX(0, 0, 1, 2, 3, 0), 0);
    EXPECT_EQ(rotateZoneObjectY(0, 0, 1, 2, 3, 0), 6);
    // Rotation 1 makes the same object 3 wide and 2 deep, so x 0 to 2 turns into y 5 to 7 and the
    // corner is (0, 5).
    EXPECT_EQ(rotateZoneObjectX(0, 0, 1, 2, 3, 1), 0);
    EXPECT_EQ(rotateZoneObjectY(0, 0, 1, 2, 3, 1), 5);
    for (std::int32_t x = 0; x < 8; ++x) {
        for (std::int32_t y = 0; y < 8; ++y) {
            for (std::int32_t r = 0; r < 4; ++r) {
                for (std::int32_t objectRotation = 0; objectRotation < 4; ++objectRotation) {
                    SCOPED_TRACE(testing::Message()
                                 << x << " " << y << " r " << r << " object " << objectRotation);
                    // A 1 x 1 object follows the tile rule.
                    EXPECT_EQ(rotateZoneObjectX(x, y, r, 1, 1, objectRotation),
                              rotateZoneTileX(x, y, r));
                    EXPECT_EQ(rotateZoneObjectY(x, y, r, 1, 1, objectRotation),
                              rotateZoneTileY(x, y, r));
                    for (std::int32_t sizeX = 1; sizeX <= 3; ++sizeX) {
                        for (std::int32_t sizeY = 1; sizeY <= 3; ++sizeY) {
                            // The south-west corner of the footprint's tiles
                            // turned one by one, even across the zone's edge.
                            const bool turned = objectRotation % 2 == 1;
                            const std::int32_t width = turned ? sizeY : sizeX;
                            const std::int32_t depth = turned ? sizeX : sizeY;
                            std::int32_t cornerX = 99;
                            std::int32_t cornerY = 99;
                            for (std::int32_t i = 0; i < width; ++i) {
                                for (std::int32_t j = 0; j < depth; ++j) {
                                    cornerX = std::min(cornerX, rotateZoneTileX(x + i, y + j, r));
                                    cornerY = std::min(cornerY, rotateZoneTileY(x + i, y + j, r));
                                }
                            }
                            const std::int32_t newX =
                                rotateZoneObjectX(x, y, r, sizeX, sizeY, objectRotation);
                            const std::int32_t newY =
                                rotateZoneObjectY(x, y, r, sizeX, sizeY, objectRotation);
                            EXPECT_EQ(newX, cornerX);
                            EXPECT_EQ(newY, cornerY);
                            // The copy's own rotation advances by r; turning
                            // it by (-r) & 3 brings it back.
                            const std::int32_t copyRotation = (objectRotation + r) & 3;
                            EXPECT_EQ(
                                rotateZoneObjectX(newX, newY, -r & 3, sizeX, sizeY, copyRotation),
                                x);
                            EXPECT_EQ(
                                rotateZoneObjectY(newX, newY, -r & 3, sizeX, sizeY, copyRotation),
                                y);
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace mrth::tarnwick
