/*
 * Encodes world-map area records, decodes them and checks both the fields and the tile conversions
 * built on them. Test data passes from a record struct through the encoder into a buffer of
 * exactly its size, then through unpack into an area and an error status. An area maps world tiles
 * to display tiles and back through its sub-areas, which come in four kinds: a range of squares,
 * one square, a range of zones and one zone. A square is 64 tiles wide and a zone is 8. The
 * failure tests rely on the exact status message and on what the area holds after the error.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "WorldMapTestSupport.h"
#include "cachebuilder/WorldMapRecords.h"
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/worldmap/WorldmapAreaMetadata.h"

namespace mrth::tarnwick {
namespace {

using worldmaptest::Bytes;
using worldmaptest::Record;

// Area and status travel together, so a test can still look at a partly decoded area after a
// failure.
struct Decoded {
    std::unique_ptr<WorldmapAreaMetadata> area = std::make_unique<WorldmapAreaMetadata>();
    ErrorStatus status{ErrorDetails::Capture};
};

Decoded Decode(const Bytes& bytes, std::int32_t id = 7) {
    Decoded out;
    // The id is not part of the record but is handed in. The buffer is a temporary that this test
    // code releases after the statement, so later checks must rest on what the area holds itself.
    out.area->unpack(*Record(bytes), id, out.status);
    return out;
}

Decoded Decode(const test::WorldmapAreaRecord& record) {
    return Decode(test::EncodeWorldmapArea(record));
}

// Fields not set here keep the record's defaults, and a test changes only those it is about.
test::WorldmapAreaRecord AreaOf(std::vector<test::WorldmapSubareaRecord> subareas) {
    test::WorldmapAreaRecord record;
    record.internalName = "inner";
    record.name = "Shown";
    record.subareas = std::move(subareas);
    return record;
}

// The zone-range example: source square (50, 50), zones x 2..3 and y 4..5,
// to display square (10, 12), zones x 0..1 and y 6..7, on planes 1..2.
test::WorldmapSubareaRecord ZoneRangeExample() {
    test::WorldmapSubareaRecord s;
    s.type = 2;
    s.minPlane = 1;
    s.planeCount = 2;
    // In tiles the source runs from 50 * 64 + 2 * 8 = 3216 to 3231 in x and from 3232 to 3247 in
    // y. The display runs from 10 * 64 = 640 to 655 and from 12 * 64 + 6 * 8 = 816 to 831.
    s.srcSquareX = 50;
    s.srcSquareY = 50;
    s.srcMinZoneX = 2;
    s.srcMaxZoneX = 3;
    s.srcMinZoneY = 4;
    s.srcMaxZoneY = 5;
    s.dispSquareX = 10;
    s.dispSquareY = 12;
    s.dispMinZoneX = 0;
    s.dispMaxZoneX = 1;
    s.dispMinZoneY = 6;
    s.dispMaxZoneY = 7;
    return s;
}

TEST(WorldmapAreaMetadata, DecodesTheRecordsFields) {
    test::WorldmapAreaRecord record = AreaOf({ZoneRangeExample()});
    // A packed coordinate holds the plane from bit 28, x from bit 14 and y in the lowest 14 bits.
    record.origin = 1 << 28 | 3210 << 14 | 3220;
    record.backgroundColour = 0x123456;
    // The two flags get opposite values, so reading them in the wrong order would show.
    record.firstFlag = 0;
    record.isMain = 1;
    record.defaultZoom = 200;
    const Decoded decoded = Decode(record);
    ASSERT_FALSE(decoded.status.Failed()) << decoded.status.Message();
    const WorldmapAreaMetadata& area = *decoded.area;
    EXPECT_EQ(area.id(), 7);
    EXPECT_EQ(area.internalName(), "inner");
    EXPECT_EQ(area.name(), "Shown");
    EXPECT_EQ(area.origin(), Coord(1, 3210, 3220));
    EXPECT_EQ(area.backgroundColour(), 0x123456);
    EXPECT_FALSE(area.firstFlag());
    EXPECT_TRUE(area.isMain());
    EXPECT_EQ(area.defaultZoom(), 200);
    ASSERT_EQ(area.subareas().size(), 1u);
    EXPECT_EQ(area.subareas()[0]->getType(), 2);
    EXPECT_EQ(area.minSquareX(), 10);
    EXPECT_EQ(area.maxSquareY(), 12);
    // The extent counts whole squares: the zones cover only 16 tiles, yet the one square they lie
    // in makes the width 64.
    EXPECT_EQ(area.widthInTiles(), 64);
}

// The test for -1 comes before the bits are split, otherwise it would read as plane 3 with both
// axes full. -2 differs only in bit 0, so it does decode that way, with y one lower at 0x3FFE. The
// top two bits are dropped.
TEST(WorldmapAreaMetadata, OriginMinusOneIsNoneAndOtherValuesKeepBitsZeroToTwentyNine) {
    const struct {
        std::int32_t packed;
        Coord origin;
    } cases[] = {
        {-1, NoCoord},
        {static_cast<std::int32_t>(0xC0000000u | 2u << 28 | 100u << 14 | 200u), {2, 100, 200}},
        {-2, {3, 0x3FFF, 0x3FFE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packed);
        test::WorldmapAreaRecord record = AreaOf({});
        record.origin = c.packed;
        EXPECT_EQ(Decode(record).area->origin(), c.origin);
    }
}

// Each kind with its points inside and just outside, both ways.
TEST(WorldmapAreaMetadata, EachKindTestsAndMovesItsOwnRanges) {
    test::WorldmapSubareaRecord squares;  // world squares 40..41 x 42 -> display 2..3 x 5
    squares.type = 0;
    squares.srcSquareX = 40;
    squares.srcMaxSquareX = 41;
    squares.srcSquareY = 42;
    squares.srcMaxSquareY = 42;
    squares.dispSquareX = 2;
    squares.dispMaxSquareX = 3;
    squares.dispSquareY = 5;
    squares.dispMaxSquareY = 5;
    test::WorldmapSubareaRecord square;  // world square 60, 61 -> display 7, 9
    square.type = 1;
    square.srcSquareX = 60;
    square.srcSquareY = 61;
    square.dispSquareX = 7;
    square.dispSquareY = 9;
    test::WorldmapSubareaRecord zone;  // world zone (70, 3), (71, 5) -> display (4, 0), (6, 7)
    zone.type = 3;
    zone.srcSquareX = 70;
    zone.srcMinZoneX = 3;
    zone.srcSquareY = 71;
    zone.srcMinZoneY = 5;
    zone.dispSquareX = 4;
    zone.dispMinZoneX = 0;
    zone.dispSquareY = 6;
    zone.dispMinZoneY = 7;

    // The outside points lie next to an edge of the range, so a bound that is off by one tile
    // fails the case.
    struct Case {
        test::WorldmapSubareaRecord subarea;
        Coord world;           // inside
        DisplayPoint display;  // where it shows
        Coord outsideWorld;    // just past an end
        DisplayPoint outsideDisplay;
    };
    // For the single zone, zone 3 starts at tile 24 of its square: 24 + 7 = 31 is its last tile
    // and 32 is outside. It shows in zone 0, so that last tile lands on 4 * 64 + 7. In y, zone 5
    // starts at 40 and shows from 7 * 8 = 56.
    const Case cases[] = {
        {squares,
         {0, 41 * 64 + 63, 42 * 64},
         {3 * 64 + 63, 5 * 64},
         {0, 42 * 64, 42 * 64},
         {4 * 64, 5 * 64}},
        {squares,
         {3, 40 * 64, 42 * 64 + 63},
         {2 * 64, 5 * 64 + 63},
         {0, 40 * 64, 43 * 64},
         {2 * 64, 6 * 64}},
        {square,
         {0, 60 * 64 + 5, 61 * 64 + 63},
         {7 * 64 + 5, 9 * 64 + 63},
         {0, 60 * 64 - 1, 61 * 64},
         {7 * 64 - 1, 9 * 64}},
        {zone,
         {0, 70 * 64 + 24 + 7, 71 * 64 + 40},
         {4 * 64 + 7, 6 * 64 + 56},
         {0, 70 * 64 + 32, 71 * 64 + 40},
         {4 * 64 + 8, 6 * 64 + 56}},
        {zone,
         {0, 70 * 64 + 24, 71 * 64 + 47},
         {4 * 64, 6 * 64 + 63},
         {0, 70 * 64 + 23, 71 * 64 + 47},
         {4 * 64 - 1, 6 * 64 + 63}},
        {ZoneRangeExample(), {1, 3216, 3232}, {640, 816}, {1, 3232, 3232}, {640 + 16, 816}},
        {ZoneRangeExample(), {2, 3231, 3247}, {655, 831}, {2, 3231, 3248}, {655, 832}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        // Each sub-area is decoded in an area of its own, so no other one can answer for a point
        // it should refuse.
        const Decoded decoded = Decode(AreaOf({c.subarea}));
        ASSERT_FALSE(decoded.status.Failed()) << decoded.status.Message();
        const WorldmapAreaMetadata& area = *decoded.area;
        EXPECT_TRUE(area.contains(c.world.plane, c.world.x, c.world.y));
        EXPECT_EQ(area.toDisplayCoord(c.world.plane, c.world.x, c.world.y), c.display);
        EXPECT_TRUE(area.containsDisplayCoord(c.display.x, c.display.y));
        // Back on the sub-area's lowest plane, whichever plane it came from.
        EXPECT_EQ(area.fromDisplayCoord(c.display.x, c.display.y),
                  Coord(c.subarea.minPlane, c.world.x, c.world.y));
        EXPECT_FALSE(area.contains(c.outsideWorld.plane, c.outsideWorld.x, c.outsideWorld.y));
        EXPECT_EQ(area.toDisplayCoord(c.outsideWorld.plane, c.outsideWorld.x, c.outsideWorld.y),
                  std::nullopt);
        EXPECT_FALSE(area.containsDisplayCoord(c.outsideDisplay.x, c.outsideDisplay.y));
        EXPECT_EQ(area.fromDisplayCoord(c.outsideDisplay.x, c.outsideDisplay.y), NoCoord);
    }
}

// The position is the same in all calls, so only the plane decides: 1 + 2 = 3 is the first plane
// past the end, and the conversion to display refuses it as well.
TEST(WorldmapAreaMetadata, PlaneRangeEndsBeforeMinPlanePlusPlaneCount) {
    const Decoded decoded = Decode(AreaOf({ZoneRangeExample()}));  // planes 1 and 2
    const WorldmapAreaMetadata& area = *decoded.area;
    EXPECT_FALSE(area.contains(0, 3216, 3232));
    EXPECT_TRUE(area.contains(1, 3216, 3232));
    EXPECT_TRUE(area.contains(2, 3216, 3232));
    EXPECT_FALSE(area.contains(3, 3216, 3232));
    EXPECT_EQ(area.toDisplayCoord(3, 3216, 3232), std::nullopt);
}

// Record order settles overlaps in both directions. World tile (3205, 3210) is 5 and 10 tiles into
// square 50, 50, so the first sub-area puts it at 64 + 5 = 69 and 64 + 10 = 74.
TEST(WorldmapAreaMetadata, TheFirstOverlappingSubareaDecides) {
    test::WorldmapSubareaRecord first;  // world square 50, 50 -> display 1, 1
    first.type = 1;
    first.srcSquareX = 50;
    first.srcSquareY = 50;
    first.dispSquareX = 1;
    first.dispSquareY = 1;
    test::WorldmapSubareaRecord second = first;  // the same world square -> display 3, 3
    second.dispSquareX = 3;
    second.dispSquareY = 3;
    test::WorldmapSubareaRecord third = first;  // another world square -> display 1, 1
    third.srcSquareX = 52;
    third.minPlane = 2;
    const Decoded decoded = Decode(AreaOf({first, second, third}));
    const WorldmapAreaMetadata& area = *decoded.area;
    EXPECT_EQ(area.toDisplayCoord(0, 3205, 3210), (DisplayPoint{69, 74}));
    // The third sub-area shows on this tile too and would give plane 2 and x = 52 * 64 + 5 = 3333.
    EXPECT_EQ(area.fromDisplayCoord(69, 74), Coord(0, 3205, 3210));
    EXPECT_EQ(area.fromDisplayCoord(197, 202), Coord(0, 3205, 3210));  // only the second
    EXPECT_EQ(area.minSquareX(), 1);
    EXPECT_EQ(area.maxSquareX(), 3);
    // Columns 1 to 3 count in full, including column 2, which no sub-area fills.
    EXPECT_EQ(area.widthInTiles(), 3 * 64);
}

// An empty list is valid and decodes without an error. The bounds then keep their starting values,
// so the sizes come out as zero or less, and callers have to expect that.
TEST(WorldmapAreaMetadata, WithoutSubareasEveryQueryFails) {
    const Decoded decoded = Decode(AreaOf({}));
    ASSERT_FALSE(decoded.status.Failed());
    const WorldmapAreaMetadata& area = *decoded.area;
    EXPECT_EQ(area.minSquareX(), WorldmapAreaMetadata::NoMinimum);
    EXPECT_EQ(area.maxSquareY(), WorldmapAreaMetadata::NoMaximum);
    EXPECT_LE(area.widthInSquares(), 0);
    EXPECT_LE(area.heightInTiles(), 0);
    for (const std::int32_t v : {0, 64, 3200, -64}) {
        EXPECT_FALSE(area.contains(0, v, v));
        EXPECT_FALSE(area.containsDisplayCoord(v, v));
        EXPECT_EQ(area.toDisplayCoord(0, v, v), std::nullopt);
        EXPECT_EQ(area.fromDisplayCoord(v, v), NoCoord);
    }
}

TEST(WorldmapAreaMetadata, AnUnknownSubareaTypeFailsWithItsValue) {
    test::WorldmapSubareaRecord odd;
    odd.type = 4;
    const Decoded decoded = Decode(AreaOf({ZoneRangeExample(), odd, ZoneRangeExample()}));
    ASSERT_TRUE(decoded.status.Failed());
    EXPECT_EQ(decoded.status.Message(),
              "WorldmapAreaMetadata.unpackSubarea - packet contains invalid subarea type enum "
              "value: 4");
    // Decoding stops at the bad type: the sub-area before it stays in the list and the one after
    // it is not added.
    EXPECT_EQ(decoded.area->subareas().size(), 1u);
}

// Every prefix of a record with each kind fails as truncated, inside the
// buffer (the buffers are exactly as long as the prefix).
TEST(WorldmapAreaMetadata, EveryTruncationFails) {
    test::WorldmapSubareaRecord squares;
    squares.type = 0;
    test::WorldmapSubareaRecord square;
    square.type = 1;
    test::WorldmapSubareaRecord zone;
    zone.type = 3;
    const Bytes whole =
        test::EncodeWorldmapArea(AreaOf({squares, square, ZoneRangeExample(), zone}));
    // The whole record has to decode first, or the failing prefixes would prove nothing about
    // truncation.
    ASSERT_FALSE(Decode(whole).status.Failed());
    // The lengths run from an empty buffer to one byte short, so the cuts fall between fields as
    // well as inside them.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        const Decoded decoded = Decode(worldmaptest::Prefix(whole, length));
        ASSERT_TRUE(decoded.status.Failed());
        // The message must be this one at every length, so a cut in front of a sub-area's type may
        // not be reported as an invalid type.
        EXPECT_EQ(decoded.status.Message(), "WorldmapAreaMetadata.unpack - record is truncated");
    }
}

}  // namespace
}  // namespace mrth::tarnwick
