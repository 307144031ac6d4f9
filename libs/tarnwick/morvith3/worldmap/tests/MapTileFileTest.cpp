/*
 * Builds map tile files by hand or with the test encoder, decodes them into square and zone
 * entries, and reads the result back through the entries' accessors. An entry is first unpacked
 * from a composite map record, which sets the target and plane count that the tile file is then
 * held to. A tile file is a kind byte, the target's coordinates and the tiles in column order, so
 * tile x * 64 + y of a square file lands at (x, y). Tiles carry no length, so one misread shifts
 * those behind it; several tests therefore place a known tile after the one examined.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "WorldMapTestSupport.h"
#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/WorldMapRecords.h"
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/worldmap/MapSquareData.h"
#include "tarnwick/morvith3/worldmap/MapZoneData.h"

namespace mrth::tarnwick {
namespace {

using worldmaptest::Bytes;
using worldmaptest::Record;

// A square entry for target square (tx, ty) with the planes given and
// the tile file at group 5, file 2.
template <class Entry = MapSquareData>
std::unique_ptr<Entry> EntryFor(std::uint8_t planes, std::uint16_t tx = 3, std::uint16_t ty = 4,
                                std::uint8_t zoneX = 0, std::uint8_t zoneY = 0) {
    test::CompositeMapRecord record;
    Bytes bytes;
    if constexpr (std::is_same_v<Entry, MapZoneData>) {
        record.zones.push_back({1, 1, planes, 50, 50, 0, 0, tx, ty, zoneX, zoneY, 5, 2});
    } else {
        record.squares.push_back({0, 1, planes, 50, 50, tx, ty, 5, 2});
    }
    bytes = test::EncodeCompositeMap(record);
    // Past the list count of the kind.
    auto buffer = Record(bytes);
    // A square entry starts right behind a two-byte count, at 2. In a zone record the square list
    // is empty and leaves just its own count in front of the zone count, so the zone entry starts
    // at 4.
    buffer->setPosition(std::is_same_v<Entry, MapZoneData> ? 4 : 2);
    auto entry = std::make_unique<Entry>();
    ErrorStatus status;
    entry->unpack(*buffer, status);
    // An EXPECT, because gtest's ASSERT macros return without a value and so can't be used in a
    // function that returns the entry.
    EXPECT_FALSE(status.Failed());
    return entry;
}

// A tile file of the entry's kind with one tile given, the rest empty.
Bytes SquareFileWith(std::size_t index, const Bytes& tile, std::uint8_t tx = 3,
                     std::uint8_t ty = 4) {
    // Kind 0 marks a square file; the target square follows with one byte per coordinate. The
    // index counts down a column first: 10 * 64 + 20 = 660 is tile (10, 20).
    Bytes file = {0, tx, ty};
    for (std::size_t i = 0; i < 64 * 64; ++i) {
        if (i == index) {
            file.insert(file.end(), tile.begin(), tile.end());
        } else {
            // One zero byte is a complete empty tile, so the file holds 3 + 4095 bytes plus the
            // length of the given tile.
            file.push_back(0);
        }
    }
    return file;
}

// Checks the underlay, which has no planes, and the overlays and locations of the planes below
// planeCount(). An ASSERT that fails here ends this helper and not the calling test, which still
// goes on to its next statement.
void ExpectCleared(const MapSquareData& entry) {
    for (std::int32_t x = 0; x < 64; ++x) {
        for (std::int32_t y = 0; y < 64; ++y) {
            ASSERT_EQ(entry.underlay(x, y), 0);
            for (std::int32_t plane = 0; plane < entry.planeCount(); ++plane) {
                ASSERT_EQ(entry.overlay(plane, x, y), 0);
                ASSERT_TRUE(entry.locations(plane, x, y).empty());
            }
        }
    }
}

// The short and full forms of the format's own examples, and the same
// bytes from the encoder's records.
TEST(MapTileFile, ShortAndFullFormTiles) {
    // Flag byte 0x03: bit 0 selects the short form and bit 1 says an overlay is present. The
    // overlay 0x0005 comes before the underlay 0x000A, the reverse of the full form's order.
    const Bytes shortForm = {0x03, 0x00, 0x05, 0x00, 0x0A};
    // Flag byte 0x0E: bit 0 is clear for the full form, bit 1 announces overlays, bit 2 locations,
    // and bits 3 and 4 hold the location layers less one, here 1 for two layers. Underlay 7
    // follows, then an overlay count of 2: overlay 3 with 0x09, which is shape 2 * 4 + rotation 1,
    // and overlay 0. The first location layer has one entry, id 0x012C = 300 with 0x28, which is
    // shape 10 * 4 + rotation 0; the second has a count of 0.
    const Bytes fullForm = {0x0E, 0x00, 0x07, 0x02, 0x00, 0x03, 0x09,
                            0x00, 0x00, 0x01, 0x01, 0x2C, 0x28, 0x00};
    test::MapTileRecord shortRecord{true, 10, {{5, 0, 0}}, {}};
    test::MapTileRecord fullRecord{false, 7, {{3, 2, 1}, {0, 0, 0}}, {{{300, 10, 0}}, {}}};
    Bytes encoded;
    test::AppendMapTile(encoded, shortRecord);
    EXPECT_EQ(encoded, shortForm);
    encoded.clear();
    test::AppendMapTile(encoded, fullRecord);
    EXPECT_EQ(encoded, fullForm);

    auto entry = EntryFor(4);
    ErrorStatus status(ErrorDetails::Capture);
    entry->unpackArea(*Record(SquareFileWith(10 * 64 + 20, shortForm)), status);
    ASSERT_FALSE(status.Failed()) << status.Message();
    EXPECT_EQ(entry->underlay(10, 20), 10);
    EXPECT_EQ(entry->overlay(0, 10, 20), 5);
    EXPECT_EQ(entry->overlayShape(0, 10, 20), 0);
    EXPECT_EQ(entry->overlayRotation(0, 10, 20), 0);
    // The next tile in the file, one byte further on, must not pick up anything from the filled
    // one.
    EXPECT_EQ(entry->underlay(10, 21), 0);

    // The same entry is decoded a second time, now with the filled tile at 4095, the last one, so
    // an error in the tile count would show here.
    entry->unpackArea(*Record(SquareFileWith(63 * 64 + 63, fullForm)), status);
    ASSERT_FALSE(status.Failed()) << status.Message();
    EXPECT_EQ(entry->underlay(10, 20), 0);  // the arrays were cleared first
    EXPECT_EQ(entry->underlay(63, 63), 7);
    EXPECT_EQ(entry->overlay(0, 63, 63), 3);
    EXPECT_EQ(entry->overlayShape(0, 63, 63), 2);
    EXPECT_EQ(entry->overlayRotation(0, 63, 63), 1);
    EXPECT_EQ(entry->overlay(1, 63, 63), 0);
    ASSERT_EQ(entry->locations(0, 63, 63).size(), 1u);
    EXPECT_EQ(entry->locations(0, 63, 63)[0], (MapLocation{300, 10, 0}));
    EXPECT_TRUE(entry->locations(1, 63, 63).empty());
}

// Each case is a tile with an unusual but accepted flag byte. It is followed by a short tile with
// underlay 0x33, which lands at (0, 1) only if the first tile was read to its exact length.
TEST(MapTileFile, OddButValidTiles) {
    struct Case {
        Bytes tile;
        std::int32_t underlay;
        std::int32_t overlay1;  // on layer 1
        std::size_t locations1;
    };
    // In the fourth case two overlay layers follow although bits 3 and 4 are clear, since overlays
    // have a count byte of their own; 0x15 is shape 5 with rotation 1. In the last, 0x1C has bits
    // 3 and 4 both set, giving 3 + 1 = 4 location layers, with the two locations in layer 1.
    const Case cases[] = {
        {{0x01, 0x00, 0x09}, 9, 0, 0},  // short, underlay only
        {{0x20, 0x00, 0x09}, 9, 0, 0},  // full, bits 1 and 2 clear
        {{0x18, 0x00, 0x09}, 9, 0, 0},  // layer count without bit 2
        {{0x02, 0x00, 0x09, 0x02, 0x00, 0x00, 0x00, 0x04, 0x15},
         9,
         4,
         0},  // overlay 0: no shape byte
        {{0x1C, 0x00, 0x00, 0x00, 0x02, 0x7F, 0xFF, 0x00, 0x80, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00},
         0,
         0,
         2},  // four location layers, ids -1 and 0x10000
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        auto entry = EntryFor(4);
        ErrorStatus status(ErrorDetails::Capture);
        // The tile, then a tile after it that must still be read in step.
        Bytes tiles = cases[i].tile;
        tiles.insert(tiles.end(), {0x01, 0x00, 0x33});
        Bytes file = {0, 3, 4};
        file.insert(file.end(), tiles.begin(), tiles.end());
        // Pads with empty tiles to a full square: header, the tile under test, the three bytes of
        // the second tile and 4094 zero bytes.
        file.resize(3 + cases[i].tile.size() + 3 + 64 * 64 - 2, 0);
        entry->unpackArea(*Record(file), status);
        ASSERT_FALSE(status.Failed()) << status.Message();
        EXPECT_EQ(entry->underlay(0, 0), cases[i].underlay);
        EXPECT_EQ(entry->overlay(1, 0, 0), cases[i].overlay1);
        EXPECT_EQ(entry->locations(1, 0, 0).size(), cases[i].locations1);
        EXPECT_EQ(entry->underlay(0, 1), 0x33);
    }
    auto entry = EntryFor(4);
    ErrorStatus status;
    // The last case's tile again, 15 bytes long, to look at the locations themselves. An id is two
    // bytes, with 0x7FFF read as -1, or four bytes when the top bit is set: 0x80010000 without
    // that bit is 0x10000. The byte 0x07 after it is shape 1, rotation 3.
    Bytes file = {0,    3,    4,    0x1C, 0x00, 0x00, 0x00, 0x02, 0x7F,
                  0xFF, 0x00, 0x80, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00};
    file.resize(3 + 15 + 64 * 64 - 1, 0);
    entry->unpackArea(*Record(file), status);
    ASSERT_EQ(entry->locations(1, 0, 0).size(), 2u);
    EXPECT_EQ(entry->locations(1, 0, 0)[0], (MapLocation{-1, 0, 0}));
    EXPECT_EQ(entry->locations(1, 0, 0)[1], (MapLocation{0x10000, 1, 3}));
}

// An entry of 6 planes keeps 4 once its tiles are decoded; one of 2 reads
// the layers past its planes and leaves them out.
TEST(MapTileFile, PlanesAreCappedAndLayersPastThemIgnored) {
    test::MapTileRecord tile;
    tile.underlay = 1;
    // Overlays can have five layers because their count is a whole byte, while locations stop at
    // four, the most that two flag bits can give. Each layer has its own id, so a value stored on
    // the wrong plane is noticed.
    tile.overlays = {{1, 1, 0}, {2, 2, 1}, {3, 3, 2}, {4, 4, 3}, {5, 5, 0}};
    tile.locations = {{{10, 10, 0}}, {{11, 11, 1}}, {{12, 22, 2}}, {{13, 0, 3}, {14, 9, 0}}};
    test::SquareTileFileRecord record;
    record.targetSquareX = 3;
    record.targetSquareY = 4;
    record.tiles[5] = tile;
    // The tile behind the layered one. Its underlay of 8 arrives only if the layers that are left
    // out were still read past byte for byte.
    record.tiles[6] = test::MakeMapTile(8, {}, {});
    const Bytes file = test::EncodeSquareTileFile(record);

    auto six = EntryFor(6);
    // The composite record's count stands until unpackArea caps it, so code that reads
    // planeCount() before and after decoding can see two values.
    EXPECT_EQ(six->planeCount(), 6);
    ErrorStatus status(ErrorDetails::Capture);
    six->unpackArea(*Record(file), status);
    ASSERT_FALSE(status.Failed()) << status.Message();
    EXPECT_EQ(six->planeCount(), 4);
    EXPECT_EQ(six->overlay(3, 0, 5), 4);
    EXPECT_EQ(six->overlayRotation(3, 0, 5), 3);
    // Plane 4 is now past the entry's planes; the accessor answers 0 for it instead of the fifth
    // layer's 5.
    EXPECT_EQ(six->overlay(4, 0, 5), 0);
    EXPECT_EQ(six->locations(3, 0, 5).size(), 2u);
    EXPECT_EQ(six->underlay(0, 6), 8);

    auto two = EntryFor(2);
    two->unpackArea(*Record(file), status);
    ASSERT_FALSE(status.Failed()) << status.Message();
    EXPECT_EQ(two->overlay(1, 0, 5), 2);
    EXPECT_EQ(two->overlayShape(1, 0, 5), 2);
    EXPECT_EQ(two->overlay(2, 0, 5), 0);
    EXPECT_EQ(two->locations(1, 0, 5)[0], (MapLocation{11, 11, 1}));
    EXPECT_TRUE(two->locations(2, 0, 5).empty());
    EXPECT_EQ(two->underlay(0, 6), 8);
}

// Zone (6, 2) covers x 48 to 55 and y 16 to 23. Its tiles are numbered from 1 so that a filled
// tile never looks like a cleared one: tile 10 holds 11 and belongs at (49, 18), where (49 - 48) *
// 8 + (18 - 16) + 1 = 11.
TEST(MapTileFile, AZoneFileFillsOnlyItsZone) {
    auto zone = EntryFor<MapZoneData>(1, 3, 4, 6, 2);
    test::ZoneTileFileRecord record;
    record.targetSquareX = 3;
    record.targetSquareY = 4;
    record.targetZoneX = 6;
    record.targetZoneY = 2;
    for (std::size_t i = 0; i < record.tiles.size(); ++i)
        record.tiles[i] = test::MakeMapTile(static_cast<std::uint16_t>(i + 1), {}, {});
    ErrorStatus status(ErrorDetails::Capture);
    zone->unpackArea(*Record(test::EncodeZoneTileFile(record)), status);
    ASSERT_FALSE(status.Failed()) << status.Message();
    for (std::int32_t x = 0; x < 64; ++x) {
        for (std::int32_t y = 0; y < 64; ++y) {
            const bool inside = x >= 48 && x < 56 && y >= 16 && y < 24;
            const std::int32_t expected = inside ? (x - 48) * 8 + (y - 16) + 1 : 0;
            ASSERT_EQ(zone->underlay(x, y), expected) << x << ", " << y;
        }
    }
}

// The message is compared as well as the failure, since a decoder that skipped the header check
// would run out of bytes in the tiles and fail too, but as truncated.
TEST(MapTileFile, AWrongTypeOrTargetFailsAndLeavesTheArraysCleared) {
    struct Case {
        Bytes header;
        const char* message;
    };
    const Case squares[] = {
        {{1, 3, 4}, "MapSquareData.unpack - area entry is not for a map square!"},
        {{0, 4, 4},
         "MapSquareData.unpack - area entry is not for the same target as the composite "
         "map entry!"},
        {{0, 3, 5},
         "MapSquareData.unpack - area entry is not for the same target as the composite "
         "map entry!"},
    };
    for (const Case& c : squares) {
        SCOPED_TRACE(c.message);
        auto entry = EntryFor(2);
        Bytes file = c.header;
        // Read as tiles, three 0x01 bytes would make a short tile with underlay 0x0101, so
        // ExpectCleared would catch tiles kept from a refused file.
        file.resize(3 + 64 * 64, 0x01);  // short-form tiles, if they were read
        ErrorStatus status(ErrorDetails::Capture);
        entry->unpackArea(*Record(file), status);
        EXPECT_EQ(status.Message(), c.message);
        ExpectCleared(*entry);
    }
    // A target square of 256 or more never matches the file's bytes.
    auto far = EntryFor(1, 256, 4);
    ErrorStatus status(ErrorDetails::Capture);
    // The file names column 0, which is what 256 leaves in one byte. Comparing only the low byte
    // of the entry's target would wrongly accept it.
    far->unpackArea(*Record(SquareFileWith(0, {0}, 0, 4)), status);
    EXPECT_TRUE(status.Failed());

    // A zone header is five bytes: kind 1, the square and then the zone within it. The last two
    // cases have the right square and differ in one zone coordinate each.
    const Case zones[] = {
        {{0, 3, 4, 1, 1}, "MapZoneData.unpack - area entry is not for a zone!"},
        {{1, 3, 4, 1, 2},
         "MapZoneData.unpack - area entry is not for the same target as the "
         "composite map entry!"},
        {{1, 3, 4, 0, 1},
         "MapZoneData.unpack - area entry is not for the same target as the "
         "composite map entry!"},
    };
    for (const Case& c : zones) {
        SCOPED_TRACE(c.message);
        auto entry = EntryFor<MapZoneData>(1, 3, 4, 1, 1);
        Bytes file = c.header;
        file.resize(5 + 64, 0x01);
        ErrorStatus zoneStatus(ErrorDetails::Capture);
        entry->unpackArea(*Record(file), zoneStatus);
        EXPECT_EQ(zoneStatus.Message(), c.message);
        ExpectCleared(*entry);
    }
}

// Every prefix of both kinds of file fails as truncated and leaves the
// arrays cleared: every length of the zone file, and of the square file
// those around its filled tiles and a spread of the rest.
TEST(MapTileFile, EveryTruncationFailsAndLeavesTheArraysCleared) {
    test::ZoneTileFileRecord zone;
    zone.targetSquareX = 3;
    zone.targetSquareY = 4;
    zone.targetZoneX = 7;
    zone.targetZoneY = 7;
    test::SquareTileFileRecord square;
    square.targetSquareX = 3;
    square.targetSquareY = 4;
    const test::MapTileRecord full{
        false, 7, {{3, 2, 1}, {0, 0, 0}}, {{{300, 10, 0}}, {{-1, 1, 1}}}};
    const test::MapTileRecord shaped{true, 2, {{6, 0, 0}}, {}};
    // Even tiles get the short form and odd ones the full form, so cuts fall inside both. Tile 63
    // is a multiple of 3 and odd, so the zone file ends in a full tile.
    for (std::size_t i = 0; i < zone.tiles.size(); i += 3) zone.tiles[i] = i % 2 ? full : shaped;
    for (std::size_t i = 0; i < 40; ++i) square.tiles[i] = i % 2 ? full : shaped;
    square.tiles[4095] = full;
    const Bytes zoneFile = test::EncodeZoneTileFile(zone);
    const Bytes squareFile = test::EncodeSquareTileFile(square);

    auto zoneEntry = EntryFor<MapZoneData>(2, 3, 4, 7, 7);
    auto squareEntry = EntryFor(2);
    ErrorStatus whole;
    // Decoding the whole files first proves them valid and fills the arrays, so the first
    // truncated read has old contents to clear.
    zoneEntry->unpackArea(*Record(zoneFile), whole);
    squareEntry->unpackArea(*Record(squareFile), whole);
    ASSERT_FALSE(whole.Failed());
    EXPECT_EQ(zoneEntry->underlay(56, 56), 2);
    EXPECT_EQ(squareEntry->locations(1, 63, 63).size(), 1u);

    for (std::size_t length = 0; length < zoneFile.size(); ++length) {
        SCOPED_TRACE(length);
        ErrorStatus status(ErrorDetails::Capture);
        zoneEntry->unpackArea(*Record(worldmaptest::Prefix(zoneFile, length)), status);
        // Length 0 and cuts inside the header must also report truncation, not a wrong kind or
        // target.
        ASSERT_EQ(status.Message(), "MapZoneData.unpack - area entry is truncated!");
        // Tile (56, 56) is the first of zone (7, 7). Most prefixes contain it complete, so it
        // would hold 2 if the tiles read before the failure were kept.
        ASSERT_EQ(zoneEntry->underlay(56, 56), 0);
    }
    for (std::size_t length = 0; length < squareFile.size(); ++length) {
        // The square file has over 4000 bytes and each try handles a full set of arrays, so long
        // runs of empty tiles are sampled at multiples of 97. The last 39 lengths are all tried,
        // as they include the cuts through the filled last tile.
        const bool near = length < 400 || length + 40 > squareFile.size() || length % 97 == 0;
        if (!near) continue;
        SCOPED_TRACE(length);
        ErrorStatus status(ErrorDetails::Capture);
        squareEntry->unpackArea(*Record(worldmaptest::Prefix(squareFile, length)), status);
        ASSERT_EQ(status.Message(), "MapSquareData.unpack - area entry is truncated!");
        ASSERT_EQ(squareEntry->underlay(0, 0), 0);
        ASSERT_TRUE(squareEntry->locations(1, 63, 63).empty());
    }
    // The last length tried is one byte short of the whole file, the prefix that decodes the most
    // before it fails.
    ExpectCleared(*squareEntry);
}

// Through an archive: Ready decodes and counts as loaded (a failed decode
// too); a missing or held file leaves the entry to be asked again.
TEST(MapTileFile, LoadTilesAsksTheArchiveUntilTheFileIsThere) {
    test::SquareTileFileRecord record;
    record.targetSquareX = 3;
    record.targetSquareY = 4;
    record.tiles[0] = test::MakeMapTile(12, {}, {});
    test::InMemoryArchive archive(
        {{5, 2, test::EncodeSquareTileFile(record)}, {6, 0, SquareFileWith(0, {0}, 9, 9)}}, 18,
        ArchiveOptions{});
    auto entry = EntryFor(1);
    ErrorStatus status;
    // While group 5 is held the load does nothing lasting: the entry stays unloaded and the status
    // clean, so the same call can simply be repeated.
    archive.hold(5);
    entry->loadTiles(archive.archive(), status);
    EXPECT_FALSE(entry->isLoaded());
    archive.release(5);
    entry->loadTiles(archive.archive(), status);
    ASSERT_TRUE(entry->isLoaded());
    EXPECT_FALSE(status.Failed());
    EXPECT_EQ(entry->underlay(0, 0), 12);
    entry->unloadTiles();
    EXPECT_FALSE(entry->isLoaded());
    EXPECT_FALSE(entry->hasTiles());
    // With its tiles gone the entry can still be asked and answers 0.
    EXPECT_EQ(entry->underlay(0, 0), 0);
    entry->loadTiles(archive.archive(), status);
    EXPECT_EQ(entry->underlay(0, 0), 12);

    // A target that does not match: loaded, with the status failed.
    test::CompositeMapRecord other;
    // Points at group 6, whose file names square (9, 9) while this entry expects (3, 4).
    other.squares.push_back({0, 0, 1, 50, 50, 3, 4, 6, 0});
    other.squares.push_back({0, 0, 1, 50, 50, 3, 4, 8, 0});  // no such group
    auto buffer = Record(test::EncodeCompositeMap(other));
    buffer->setPosition(2);
    MapSquareData wrongTarget;
    MapSquareData missing;
    // Both entries are read from one buffer, each unpack starting where the one before it ended,
    // so their order must match the order of the pushes above.
    wrongTarget.unpack(*buffer, status);
    missing.unpack(*buffer, status);
    ASSERT_FALSE(status.Failed());
    wrongTarget.loadTiles(archive.archive(), status);
    EXPECT_TRUE(wrongTarget.isLoaded());
    EXPECT_TRUE(status.Failed());
    // A fresh status, because the mismatch has already failed the other one and would hide whether
    // a missing group reports an error.
    ErrorStatus quiet;
    missing.loadTiles(archive.archive(), quiet);
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_FALSE(quiet.Failed());
}

}  // namespace
}  // namespace mrth::tarnwick
