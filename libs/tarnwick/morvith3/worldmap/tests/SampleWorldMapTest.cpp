// The world map of the loading cache the local world serves: each record
// decodes through the client's readers and encodes back to its own bytes,
// and the images decode as the area needs them.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/LoadingCache.h"
#include "cachebuilder/SampleCacheArchives.h"
#include "cachebuilder/WorldMapContent.h"
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/pix/PngSprite.h"
#include "tarnwick/morvith3/worldmap/SquareTexture.h"
#include "tarnwick/morvith3/worldmap/WorldMapAreaData.h"
#include "tarnwick/morvith3/worldmap/WorldMapComposite.h"
#include "tarnwick/morvith3/worldmap/WorldmapSubareas.h"

namespace mrth::tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Turns decoded world map objects back into the test records they came from, so that encoding them
// again can be compared with the bytes in the cache. The RecordOf overloads cover subareas, an
// area, a composite map and a square's tiles. The fixture opens archives 18, 19 and 20, which
// supply the tile files, the map records and the ground textures. The main test unpacks the
// composite first, since its squares name the groups from which tiles and textures are then read.
// A separate test gives the texture loader images of the wrong size or format.
test::WorldmapSubareaRecord RecordOf(const WorldmapSubarea& subarea) {
    test::WorldmapSubareaRecord r;
    r.type = static_cast<std::uint8_t>(subarea.getType());
    r.minPlane = static_cast<std::uint8_t>(subarea.m_minPlane);
    r.planeCount = static_cast<std::uint8_t>(subarea.m_planeCount);
    // The casts wrap values that do not fit, so -1 would be written as 65535.
    const auto u16 = [](std::int32_t v) { return static_cast<std::uint16_t>(v); };
    const auto u8 = [](std::int32_t v) { return static_cast<std::uint8_t>(v); };
    // The concrete type decides which fields are filled. The others keep the record's defaults,
    // and a subarea matching none of the four types returns with just its type and planes.
    if (const auto* s = dynamic_cast<const WorldmapSubareaSquareRange*>(&subarea)) {
        r.srcSquareX = u16(s->m_srcMinSquareX);
        r.srcSquareY = u16(s->m_srcMinSquareY);
        r.srcMaxSquareX = u16(s->m_srcMaxSquareX);
        r.srcMaxSquareY = u16(s->m_srcMaxSquareY);
        r.dispSquareX = u16(s->m_dispMinSquareX);
        r.dispSquareY = u16(s->m_dispMinSquareY);
        r.dispMaxSquareX = u16(s->m_dispMaxSquareX);
        r.dispMaxSquareY = u16(s->m_dispMaxSquareY);
    } else if (const auto* q = dynamic_cast<const WorldmapSubareaSquare*>(&subarea)) {
        // A single square uses the same fields as the lower corner of a range and leaves the
        // maximum fields alone.
        r.srcSquareX = u16(q->m_srcSquareX);
        r.srcSquareY = u16(q->m_srcSquareY);
        r.dispSquareX = u16(q->m_dispSquareX);
        r.dispSquareY = u16(q->m_dispSquareY);
    } else if (const auto* z = dynamic_cast<const WorldmapSubareaZoneRange*>(&subarea)) {
        r.srcSquareX = u16(z->m_srcSquareX);
        r.srcSquareY = u16(z->m_srcSquareY);
        r.srcMinZoneX = u8(z->m_srcMinZoneX);
        r.srcMaxZoneX = u8(z->m_srcMaxZoneX);
        r.srcMinZoneY = u8(z->m_srcMinZoneY);
        r.srcMaxZoneY = u8(z->m_srcMaxZoneY);
        r.dispSquareX = u16(z->m_dispSquareX);
        r.dispSquareY = u16(z->m_dispSquareY);
        r.dispMinZoneX = u8(z->m_dispMinZoneX);
        r.dispMaxZoneX = u8(z->m_dispMaxZoneX);
        r.dispMinZoneY = u8(z->m_dispMinZoneY);
        r.dispMaxZoneY = u8(z->m_dispMaxZoneY);
    } else if (const auto* o = dynamic_cast<const WorldmapSubareaZone*>(&subarea)) {
        r.srcSquareX = u16(o->m_srcSquareX);
        r.srcSquareY = u16(o->m_srcSquareY);
        // A single zone goes into the minimum zone fields; the maximum ones stay at their
        // defaults.
        r.srcMinZoneX = u8(o->m_srcZoneX);
        r.srcMinZoneY = u8(o->m_srcZoneY);
        r.dispSquareX = u16(o->m_dispSquareX);
        r.dispSquareY = u16(o->m_dispSquareY);
        r.dispMinZoneX = u8(o->m_dispZoneX);
        r.dispMinZoneY = u8(o->m_dispZoneY);
    }
    return r;
}

// Copies the area's header and then its subareas in their decoded order, which must be kept
// because the encoded bytes are compared.
test::WorldmapAreaRecord RecordOf(const WorldmapAreaMetadata& area) {
    test::WorldmapAreaRecord r;
    r.internalName = area.internalName();
    r.name = area.name();
    r.origin = area.origin().packed();
    r.backgroundColour = area.backgroundColour();
    r.firstFlag = area.firstFlag() ? 1 : 0;
    r.isMain = area.isMain() ? 1 : 0;
    r.defaultZoom = static_cast<std::uint8_t>(area.defaultZoom());
    for (const auto& subarea : area.subareas()) r.subareas.push_back(RecordOf(*subarea));
    return r;
}

// Fills only the squares and elements. The record's zones stay empty, so a sample map with zones
// would not come back equal.
test::CompositeMapRecord RecordOf(const WorldMapComposite& composite) {
    test::CompositeMapRecord r;
    for (const auto& e : composite.m_squares) {
        // The leading 0 is a constant and not read from the entry, so the round trip holds only
        // while the sample has 0 there too.
        r.squares.push_back({0, static_cast<std::uint8_t>(e->minPlane()),
                             static_cast<std::uint8_t>(e->planeCount()),
                             static_cast<std::uint16_t>(e->sourceSquareX()),
                             static_cast<std::uint16_t>(e->sourceSquareY()),
                             static_cast<std::uint16_t>(e->targetSquareX()),
                             static_cast<std::uint16_t>(e->targetSquareY()), e->groupId(),
                             e->fileId()});
    }
    for (const auto& element : composite.m_elements) {
        // The last field is likewise a constant 0 and not taken from the element.
        r.elements.push_back({element->getElementId(), element->m_displayCoord.packed(), 0});
    }
    return r;
}

// Reads back all 64 * 64 tiles of a square. The tiles must have been loaded before, as the test
// does with loadTiles.
test::SquareTileFileRecord RecordOf(const MapSquareData& entry) {
    test::SquareTileFileRecord r;
    r.targetSquareX = static_cast<std::uint8_t>(entry.targetSquareX());
    r.targetSquareY = static_cast<std::uint8_t>(entry.targetSquareY());
    for (std::int32_t x = 0; x < 64; ++x) {
        for (std::int32_t y = 0; y < 64; ++y) {
            std::vector<test::TileOverlay> overlays;
            std::vector<std::vector<test::TileLocation>> locations;
            for (std::int32_t plane = 0; plane < entry.planeCount(); ++plane) {
                // Each plane adds one overlay and one location layer, even when there is nothing
                // on it, so that a position in either list is the plane number.
                overlays.push_back({static_cast<std::uint16_t>(entry.overlay(plane, x, y)),
                                    static_cast<std::uint8_t>(entry.overlayShape(plane, x, y)),
                                    static_cast<std::uint8_t>(entry.overlayRotation(plane, x, y))});
                std::vector<test::TileLocation>& layer = locations.emplace_back();
                for (const MapLocation& l : entry.locations(plane, x, y)) {
                    layer.push_back({l.id, static_cast<std::uint8_t>(l.shape),
                                     static_cast<std::uint8_t>(l.rotation)});
                }
            }
            // Tiles are stored column by column: x 1, y 2 is tile 66.
            r.tiles[static_cast<std::size_t>(x * 64 + y)] = test::MakeMapTile(
                static_cast<std::uint16_t>(entry.underlay(x, y)), overlays, locations);
        }
    }
    return r;
}

// Copies from the current position to the readable end, so it gives the whole file only while
// nothing has been read from the buffer.
Bytes BytesOf(const std::shared_ptr<Buffer>& file) {
    return Bytes(file->data() + file->position(), file->data() + file->readableEnd());
}

class SampleWorldMapTest : public testing::Test {
protected:
    // Only records whether all three archives opened, because a constructor cannot use ASSERT. A
    // test must check m_opened before it calls Named, which uses archive 19 without looking.
    SampleWorldMapTest() {
        m_opened = m_archives.archive(18) && m_archives.archive(19) && m_archives.archive(20);
    }

    // Looks up a file of archive 19 by group and file name, and returns null if the group is
    // unknown or the file is not ready.
    std::shared_ptr<Buffer> Named(const char* group, const std::string& name) {
        Archive& worldMap = *m_archives.archive(19);
        const std::int32_t groupId = worldMap.getGroupId(group);
        std::shared_ptr<Buffer> file;
        if (groupId < 0 || worldMap.getFile(file, groupId, worldMap.getFileId(groupId, name),
                                            nullptr, true) != CacheResult::Ready) {
            return nullptr;
        }
        return file;
    }

    // Must stay ahead of m_archives, which is built from it: members are initialised in the order
    // they are declared.
    const test::SampleCache m_cache = test::BuildLoadingCache();
    test::SampleCacheArchives m_archives{m_cache, {18, 19, 20}};
    bool m_opened = false;
    const test::WorldMapSource& m_source = test::SampleWorldMapSource();
};

// Checks both ways round: the encoded bytes against the cache, and the decoded records against the
// ones the cache was built from. An error shared by the reader and the encoder could pass the
// first check but not the second.
TEST_F(SampleWorldMapTest, EveryRecordDecodesAndEncodesToTheSameBytes) {
    ASSERT_TRUE(m_opened);
    const std::string& name = m_source.internalName;
    const auto details = Named("details", name);
    const auto compositeMap = Named("compositemap", name);
    ASSERT_TRUE(details && compositeMap);
    // The bytes are copied before unpacking, since reading would move the buffers' positions.
    const Bytes detailsBytes = BytesOf(details);
    const Bytes compositeBytes = BytesOf(compositeMap);

    WorldMapComposite composite;
    ErrorStatus status(ErrorDetails::Capture);
    WorldMapAreaData::unpackCompositeMap(composite, *details, *compositeMap, m_source.areaId, true,
                                         status);
    ASSERT_FALSE(status.Failed()) << status.Message();
    EXPECT_EQ(composite.id(), m_source.areaId);
    EXPECT_TRUE(composite.isMain());
    // Viewing the composite as its area selects the area overload of RecordOf; passing the
    // composite itself selects the one for squares and elements.
    const WorldmapAreaMetadata& area = composite;
    EXPECT_EQ(test::EncodeWorldmapArea(RecordOf(area)), detailsBytes);
    EXPECT_EQ(RecordOf(area), test::SampleWorldMapArchives().area);
    EXPECT_EQ(test::EncodeCompositeMap(RecordOf(composite)), compositeBytes);
    EXPECT_EQ(RecordOf(composite), test::SampleWorldMapArchives().composite);

    // The region's four squares, on display squares 20..21; the origin at
    // the region's centre.
    EXPECT_EQ(composite.minSquareX(), 20);
    EXPECT_EQ(composite.maxSquareY(), 21);
    ASSERT_EQ(composite.m_squares.size(), 4u);
    // 3264 is 51 * 64 and 1344 is 21 * 64, so the display lies 30 squares below the source on both
    // axes. The next check takes the same point back.
    EXPECT_EQ(composite.toDisplayCoord(0, 3264, 3264), (DisplayPoint{1344, 1344}));
    EXPECT_EQ(composite.fromDisplayCoord(1344, 1344), Coord(0, 3264, 3264));
    ASSERT_EQ(composite.m_elements.size(), 1u);
    EXPECT_EQ(composite.m_elements[0]->getElementId(), test::SampleMarketElement);

    Archive& geography = *m_archives.archive(18);
    Archive& ground = *m_archives.archive(20);
    const auto& records = test::SampleWorldMapArchives().tileFiles;
    std::size_t locationsWithElements = 0;
    for (std::size_t i = 0; i < composite.m_squares.size(); ++i) {
        SCOPED_TRACE(i);
        MapSquareData& entry = *composite.m_squares[i];
        std::shared_ptr<Buffer> file;
        // Fetches the raw file separately, because loadTiles reads the archive itself and does not
        // hand back the bytes to compare with.
        ASSERT_EQ(geography.getFile(file, entry.groupId(), entry.fileId(), nullptr, true),
                  CacheResult::Ready);
        const Bytes fileBytes = BytesOf(file);
        entry.loadTiles(geography, status);
        ASSERT_TRUE(entry.isLoaded());
        ASSERT_FALSE(status.Failed()) << status.Message();
        const test::SquareTileFileRecord decoded = RecordOf(entry);
        EXPECT_EQ(test::EncodeSquareTileFile(decoded), fileBytes);
        // Relies on the tile files being listed in the same order as the composite's squares.
        EXPECT_EQ(decoded, records[i]);
        for (std::int32_t x = 0; x < 64; ++x) {
            for (std::int32_t y = 0; y < 64; ++y) {
                for (std::int32_t plane = 0; plane < 4; ++plane) {
                    for (const MapLocation& l : entry.locations(plane, x, y))
                        locationsWithElements += l.id == 12 ? 1 : 0;
                }
            }
        }

        // The ground texture holds the underlay colours, row y for tile y.
        std::shared_ptr<Buffer> textureFile;
        // The ground texture has the same group id as the square's tile file, but in archive 20.
        ASSERT_EQ(ground.getFileFlat(textureFile, entry.groupId(), true), CacheResult::Ready);
        const SquareTexture texture = loadSquareTexture(*textureFile);
        ASSERT_FALSE(texture.empty());
        // The points with unequal coordinates are the ones that can reveal x and y being swapped;
        // 40, 40 reads the same pixel either way.
        for (const auto& [x, y] : {std::pair{0, 0}, {5, 60}, {63, 1}, {40, 40}}) {
            const std::int32_t underlay = entry.underlay(x, y);
            // The expected colour has three sources: the background for a tile without underlay,
            // the source's table for a known one, and UnknownFloorRgb for an id the table lacks.
            // The table is keyed by the id less one, as 0 means none.
            std::uint32_t rgb = static_cast<std::uint32_t>(m_source.backgroundColour);
            if (underlay != 0) {
                const auto found = m_source.underlayRgb.find(underlay - 1);
                rgb = found != m_source.underlayRgb.end() ? found->second : test::UnknownFloorRgb;
            }
            EXPECT_EQ(texture.getPixel(x, y), 0xFF000000u | rgb) << x << ", " << y;
        }
    }
    // The marker location's three copies in each square.
    EXPECT_EQ(locationsWithElements, 12u);

    const auto overview = Named("compositetexture", name);
    ASSERT_TRUE(overview);
    const auto image = decodePngSprite(BytesOf(overview), PngSource::CacheImage);
    ASSERT_TRUE(image);
    // Two squares of 64 tiles along each side make 128, which is one pixel per tile.
    EXPECT_EQ(image->m_width, 128);
    EXPECT_EQ(image->m_height, 128);

    // Here the map's name is the group and "labels" the file, the reverse of the lookups above.
    // The file has to exist, yet hold no bytes.
    const auto labels = Named(name.c_str(), "labels");
    ASSERT_TRUE(labels);
    EXPECT_EQ(labels->remaining(), 0u);
}

// A texture that is not a PNG, or smaller than a square's 64 x 64 tiles,
// counts as absent.
TEST(SquareTexture, ASmallOrUnreadableImageIsNoTexture) {
    const std::vector<std::uint32_t> small(32 * 32, 0xFF102030);
    EXPECT_TRUE(loadSquareTexture(test::EncodeWorldMapPng(32, 32, small)).empty());
    // Only one column short, with the full height, so the width has to be checked on its own.
    const std::vector<std::uint32_t> narrow(63 * 64, 0xFF102030);
    EXPECT_TRUE(loadSquareTexture(test::EncodeWorldMapPng(63, 64, narrow)).empty());
    EXPECT_TRUE(loadSquareTexture(Bytes{1, 2, 3}).empty());
    // A wider image is read by its own rows.
    std::vector<std::uint32_t> wide(80 * 64, 0x80102030);
    // Row 2, column 3 is index 163 in rows of 80. A reader assuming rows of 64 would take index
    // 131 and find the fill colour instead.
    wide[80 * 2 + 3] = 0x40ABCDEF;
    const SquareTexture texture = loadSquareTexture(test::EncodeWorldMapPng(80, 64, wide));
    ASSERT_FALSE(texture.empty());
    // The alpha of 0x40 becomes 0xFF while the colour bits stay as they were, not scaled by the
    // alpha.
    EXPECT_EQ(texture.getPixel(3, 2), 0xFFABCDEFu);  // alpha forced
    EXPECT_EQ(texture.getPixel(4, 2), 0xFF102030u);
}

}  // namespace
}  // namespace mrth::tarnwick
