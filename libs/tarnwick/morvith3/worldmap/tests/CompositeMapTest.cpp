/*
 * Checks how a composite map is decoded into squares, zones and elements, and what happens to
 * entries that are wrong or cut short. Most tests encode a record or spell out its bytes, pass
 * them through Load() together with a details record, and look at the composite and the status
 * that come back. The last test calls the entries' own unpack() instead, because the composite map
 * drops a bad entry and the entry's own message does not show in the area's status.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "WorldMapTestSupport.h"
#include "cachebuilder/WorldMapRecords.h"
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/worldmap/WorldMapAreaData.h"
#include "tarnwick/morvith3/worldmap/WorldMapComposite.h"

namespace mrth::tarnwick {
namespace {

using worldmaptest::Bytes;
using worldmaptest::Record;

// A valid details record for the tests that are about the composite map: one rectangle of 2 x 2
// squares, with world squares 50 to 51 shown at display squares 1 to 2 on both axes.
Bytes Details() {
    test::WorldmapAreaRecord area;
    area.internalName = "isle";
    test::WorldmapSubareaRecord& whole = area.subareas.emplace_back();
    whole.type = 0;
    whole.srcSquareX = 50;
    whole.srcMaxSquareX = 51;
    whole.srcSquareY = 50;
    whole.srcMaxSquareY = 51;
    whole.dispSquareX = 1;
    whole.dispMaxSquareX = 2;
    whole.dispSquareY = 1;
    whole.dispMaxSquareY = 2;
    return test::EncodeWorldmapArea(area);
}

// The composite and the status of one load, kept together so that a test can look at what was
// decoded even after a failure.
struct Loaded {
    WorldMapComposite composite;
    ErrorStatus status{ErrorDetails::Capture};
};

std::unique_ptr<Loaded> Load(const Bytes& compositeMap, bool includeHidden = false,
                             const Bytes& details = Details()) {
    auto out = std::make_unique<Loaded>();
    // The details and the composite map go in as separate buffers, details first. The 3 is the
    // area's id, which the first test reads back through id().
    WorldMapAreaData::unpackCompositeMap(out->composite, *Record(details), *Record(compositeMap), 3,
                                         includeHidden, out->status);
    return out;
}

// Two squares, one zone and three elements, with values chosen to differ so that swapped fields
// show up.
test::CompositeMapRecord Sample() {
    test::CompositeMapRecord record;
    // In order: type, lowest plane, plane count, source square x and y, target square x and y,
    // group id, file id.
    record.squares.push_back({0, 1, 3, 50, 51, 1, 2, 40, 0});
    // Group 0x12345 is above 32767, so it needs the four-byte form of the smart.
    record.squares.push_back({0, 0, 6, 51, 50, 2, 1, 0x12345, 7});
    // A zone adds its source zone (3, 4) after the source square and its target zone (7, 6) after
    // the target square.
    record.zones.push_back({1, 0, 1, 50, 50, 3, 4, 2, 2, 7, 6, 41, 1});
    // An element is its id, a packed coordinate and a flags value. The coordinate holds the plane
    // from bit 28, x from bit 14 and y in the low bits, so this one is plane 0, x 100, y 120.
    record.elements.push_back({5, 0 << 28 | 100 << 14 | 120, 0});
    record.elements.push_back({6, 1 << 28 | 70 << 14 | 90, 1});  // hidden
    record.elements.push_back({0x7FFF0, 2 << 28 | 64 << 14 | 64, 2});
    return record;
}

TEST(CompositeMap, DecodesEntriesAndElementsInFileOrder) {
    const auto loaded = Load(test::EncodeCompositeMap(Sample()));
    ASSERT_FALSE(loaded->status.Failed()) << loaded->status.Message();
    const WorldMapComposite& composite = loaded->composite;
    EXPECT_EQ(composite.id(), 3);
    EXPECT_EQ(composite.internalName(), "isle");
    ASSERT_EQ(composite.m_squares.size(), 2u);
    const MapSquareData& first = *composite.m_squares[0];
    EXPECT_EQ(first.minPlane(), 1);
    EXPECT_EQ(first.planeCount(), 3);
    EXPECT_EQ(first.sourceSquareX(), 50);
    EXPECT_EQ(first.sourceSquareY(), 51);
    EXPECT_EQ(first.targetSquareX(), 1);
    EXPECT_EQ(first.targetSquareY(), 2);
    EXPECT_EQ(first.groupId(), 40);
    EXPECT_EQ(first.fileId(), 0);
    // A whole square has no source zone and answers -1.
    EXPECT_EQ(first.getZoneX(), -1);
    // Unpacking the composite map reads just the entry's header; the tiles come from the group and
    // file it names and are not there yet.
    EXPECT_FALSE(first.isLoaded());
    EXPECT_FALSE(first.hasTiles());
    EXPECT_EQ(composite.m_squares[1]->groupId(), 0x12345);
    EXPECT_EQ(composite.m_squares[1]->planeCount(), 6);  // capped only with its tiles
    ASSERT_EQ(composite.m_zones.size(), 1u);
    const MapZoneData& zone = *composite.m_zones[0];
    EXPECT_EQ(zone.getZoneX(), 3);
    EXPECT_EQ(zone.getZoneY(), 4);
    EXPECT_EQ(zone.targetSquareX(), 2);
    EXPECT_EQ(zone.getTargetZoneX(), 7);
    EXPECT_EQ(zone.getTargetZoneY(), 6);
    EXPECT_EQ(zone.groupId(), 41);
    EXPECT_EQ(zone.fileId(), 1);
    // Hidden elements are left out unless asked for; flag 2 is not hidden.
    ASSERT_EQ(composite.m_elements.size(), 2u);
    EXPECT_EQ(composite.m_elements[0]->getElementId(), 5);
    // Both coordinates start out as the packed one; the details record's move from square 50 to
    // square 1 is not applied to them.
    EXPECT_EQ(composite.m_elements[0]->m_displayCoord, Coord(0, 100, 120));
    EXPECT_EQ(composite.m_elements[0]->m_worldCoord, Coord(0, 100, 120));
    EXPECT_EQ(composite.m_elements[1]->getElementId(), 0x7FFF0);
    EXPECT_EQ(composite.m_elements[1]->m_displayCoord, Coord(2, 64, 64));

    // With hidden elements asked for, element 6 takes its place from the file, between the other
    // two, rather than being added at the end.
    const auto withHidden = Load(test::EncodeCompositeMap(Sample()), true);
    ASSERT_EQ(withHidden->composite.m_elements.size(), 3u);
    EXPECT_EQ(withHidden->composite.m_elements[1]->getElementId(), 6);
    EXPECT_EQ(withHidden->composite.m_elements[1]->m_displayCoord, Coord(1, 70, 90));
}

// The two-byte smart 0x7FFF is -1 for a square's ids and 32767 for a
// zone's; the four-byte form is 32767 for both.
TEST(CompositeMap, SmartIdsOfSquaresAndZones) {
    // Each list begins with a two-byte count, in the order squares, zones, elements. In the second
    // square the set top bit of 0x80 marks the four-byte form, and clearing it leaves 0x7FFF =
    // 32767; the 0x00, 0x00 after it is file id 0.
    const Bytes bytes = {
        0x00, 0x02,  // two squares
        0,    0,    4,    0,    50,   0,    50,   0, 1, 0, 1, 0x7F, 0xFF, 0x7F, 0xFF,  // two-byte
                                                                                       // 0x7FFF
        0,    0,    4,    0,    50,   0,    50,   0, 1, 0, 1, 0x80, 0x00, 0x7F, 0xFF, 0x00,
        0x00, 0x00, 0x01,  // one zone
        1,    0,    4,    0,    50,   0,    50,   1, 1, 0, 1, 0,    1,    2,    2,    0x7F,
        0xFF, 0x7F, 0xFF, 0x00, 0x01, 0x7F, 0xFF, 0, 0, 0, 0, 0,  // element -1
    };
    const auto loaded = Load(bytes);
    ASSERT_FALSE(loaded->status.Failed()) << loaded->status.Message();
    const WorldMapComposite& composite = loaded->composite;
    ASSERT_EQ(composite.m_squares.size(), 2u);
    EXPECT_EQ(composite.m_squares[0]->groupId(), -1);
    EXPECT_EQ(composite.m_squares[0]->fileId(), -1);
    EXPECT_EQ(composite.m_squares[1]->groupId(), 32767);
    EXPECT_EQ(composite.m_squares[1]->fileId(), 0);
    ASSERT_EQ(composite.m_zones.size(), 1u);
    EXPECT_EQ(composite.m_zones[0]->groupId(), 32767);
    EXPECT_EQ(composite.m_zones[0]->fileId(), 32767);
    ASSERT_EQ(composite.m_elements.size(), 1u);
    // An element's id follows the rule for squares, so 0x7FFF reads as -1.
    EXPECT_EQ(composite.m_elements[0]->getElementId(), -1);
}

// An entry of the other kind ends at its type byte and is dropped; the
// area loads. A zone whose target zone lies past 7 is refused the same way.
TEST(CompositeMap, WrongEntriesAreDroppedAndTheAreaLoads) {
    // One square whose type byte is 1, one zone whose type byte is 0, then no elements. The counts
    // line up only if a wrong entry uses up its type byte and nothing more.
    const Bytes wrongTypes = {0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00};
    const auto loaded = Load(wrongTypes);
    EXPECT_FALSE(loaded->status.Failed()) << loaded->status.Message();
    EXPECT_TRUE(loaded->composite.m_squares.empty());
    EXPECT_TRUE(loaded->composite.m_zones.empty());

    test::CompositeMapRecord zones;
    // Target zones (7, 7) and (0, 7) are the accepted edges, (8, 0) and (0, 255) the refused ones.
    // The group ids 1 to 4 tell which entries remain.
    zones.zones.push_back({1, 0, 1, 50, 50, 0, 0, 1, 1, 7, 7, 1, 0});
    zones.zones.push_back({1, 0, 1, 50, 50, 0, 0, 1, 1, 8, 0, 2, 0});
    zones.zones.push_back({1, 0, 1, 50, 50, 0, 0, 1, 1, 0, 255, 3, 0});
    zones.zones.push_back({1, 0, 1, 50, 50, 0, 0, 1, 1, 0, 7, 4, 0});
    const auto refused = Load(test::EncodeCompositeMap(zones));
    EXPECT_FALSE(refused->status.Failed()) << refused->status.Message();
    ASSERT_EQ(refused->composite.m_zones.size(), 2u);
    EXPECT_EQ(refused->composite.m_zones[0]->groupId(), 1);
    // Group 4 comes right after a refused zone, so reading it correctly shows that a refused zone
    // is still read to its end.
    EXPECT_EQ(refused->composite.m_zones[1]->groupId(), 4);
}

TEST(CompositeMap, AFailedDetailsRecordStopsBeforeTheCompositeMap) {
    test::WorldmapAreaRecord odd;
    // Sub-area types run from 0 to 3, so 9 fails the details record while the composite map given
    // with it is valid.
    odd.subareas.emplace_back().type = 9;
    const auto loaded =
        Load(test::EncodeCompositeMap(Sample()), false, test::EncodeWorldmapArea(odd));
    ASSERT_TRUE(loaded->status.Failed());
    EXPECT_TRUE(loaded->composite.m_squares.empty());
    EXPECT_TRUE(loaded->composite.m_elements.empty());
}

// Every prefix fails the status: a cut entry is dropped, and the counts
// after it are cut in turn.
TEST(CompositeMap, EveryTruncationFails) {
    const Bytes whole = test::EncodeCompositeMap(Sample());
    // Starts at the empty buffer and ends one byte short of the whole record.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        const auto loaded = Load(worldmaptest::Prefix(whole, length), true);
        ASSERT_TRUE(loaded->status.Failed());
        EXPECT_EQ(loaded->status.Message(),
                  "WorldMapAreaData.unpackCompositeMap - composite map is truncated");
        // Hidden elements are included here, so the record's own three are the most that a prefix
        // may yield.
        EXPECT_LE(loaded->composite.m_elements.size(), 3u);
    }
}

TEST(CompositeMap, ACutEntryFailsItsOwnStatusAsTruncated) {
    // Complete up to the target square, then cut after two bytes of a four-byte group id.
    const Bytes square = {0, 0, 4, 0, 50, 0, 50, 0, 1, 0, 1, 0x80, 0x00};
    MapSquareData entry;
    ErrorStatus status(ErrorDetails::Capture);
    entry.unpack(*Record(square), status);
    EXPECT_EQ(status.Message(), "MapSquareData.unpack - composite map entry is truncated!");
    // Cut after the target zone's x, so its y and both ids are missing.
    const Bytes zone = {1, 0, 4, 0, 50, 0, 50, 1, 1, 0, 1, 0, 1, 2};
    MapZoneData zoneEntry;
    ErrorStatus zoneStatus(ErrorDetails::Capture);
    zoneEntry.unpack(*Record(zone), zoneStatus);
    EXPECT_EQ(zoneStatus.Message(), "MapZoneData.unpack - composite map entry is truncated!");
    ErrorStatus wrong(ErrorDetails::Capture);
    // These bytes are both cut and of the other kind. The message is about the kind, as the type
    // byte is judged before the rest is read.
    zoneEntry.unpack(*Record(square), wrong);
    EXPECT_EQ(wrong.Message(), "MapZoneData.unpack - composite map entry is not for a zone!");
    ErrorStatus wrongSquare(ErrorDetails::Capture);
    entry.unpack(*Record(zone), wrongSquare);
    EXPECT_EQ(wrongSquare.Message(),
              "MapSquareData.unpack - composite map entry is not for a map square!");
}

}  // namespace
}  // namespace mrth::tarnwick
