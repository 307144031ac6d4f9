/*
 * Checks how map element records are decoded from bytes, gathered into a global table indexed by
 * id, and linked to sprites that are fetched on demand. The decoding tests run single records
 * straight through the decoder, while the table tests load an in-memory archive and watch the
 * requests made to a recording sprite loader. Table, sprite cache and archive pointer are shared
 * global state, so the fixture unloads them after each of its tests. Loading has to come before a
 * lookup, and a reload replaces the records and empties the sprite cache.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "ConfigTestSupport.h"
#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/MapElementRecord.h"
#include "pixrecorder/RecordingSpriteLoader.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {
namespace {

using configtest::Bytes;
using configtest::Record;

// For records that must decode completely: a failed decode is reported here, but the element is
// still returned. Post-processing runs afterwards, as a separate step on the finished fields.
MapElementType Decoded(const Bytes& bytes) {
    MapElementType element;
    EXPECT_TRUE(decodeRecord(element, *Record(bytes)));
    element.postProcess(true);
    return element;
}

// Opcode 7 sets two flags from one byte, and opcode 8 sets a third. The first row gives the
// defaults, so the others show which flags an opcode left alone: byte 2, binary 10, turns the
// first flag off and the second on.
TEST(MapElementType, FlagOpcodesChangeOnlyWhatTheirBitsSay) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool bit0;
        bool bit1;
        bool opcode8;
    };
    const Case cases[] = {
        {"defaults", {0}, true, false, true},
        // Bit 0 clear clears the first flag, bit 1 set sets the second.
        {"opcode 7 byte 2", {7, 2, 0}, false, true, true},
        {"opcode 7 byte 3", {7, 3, 0}, true, true, true},
        {"opcode 7 byte 0", {7, 0, 0}, false, false, true},
        {"opcode 7 byte 1", {7, 1, 0}, true, false, true},
        {"opcode 8 byte 2", {8, 2, 0}, true, false, false},
        {"opcode 8 byte 1", {8, 1, 0}, true, false, true},
        {"opcode 8 byte 0", {8, 0, 0}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MapElementType element = Decoded(c.bytes);
        EXPECT_EQ(element.m_opcode7Bit0, c.bit0);
        EXPECT_EQ(element.m_opcode7Bit1, c.bit1);
        // Byte 2 clears this flag just as 0 does, so it is not a plain test for a nonzero byte.
        EXPECT_EQ(element.m_opcode8Flag, c.opcode8);
    }
}

TEST(MapElementType, EveryOpcodeReadsItsField) {
    test::MapElementRecord record;
    // Needs more than 16 bits, so a reader that takes the id as two bytes would cut it to 0x2345.
    record.spriteId = 0x12345;
    record.altSpriteId = -1;
    record.name = "Bank";
    record.textColour = 0xFFFF00;
    record.altTextColour = 0x00FF00;
    record.textSize = 2;
    for (std::size_t i = 0; i < 5; ++i)
        record.menuActions[i] = std::string(1, static_cast<char>('a' + i));
    // Two points, one signed value, three extras and one byte for each point. The extras have a
    // count of their own and needn't match the number of points.
    record.polygon = test::MapElementRecord::Polygon{{{10, 10}, {5, 20}}, -4, {7, 8, 9}, {1, 2}};
    record.opcode16Flag = false;
    record.secondaryName = "Vault";
    record.extraSpriteId = 3;
    // Must come back as 65535; this field doesn't turn the largest 16-bit value into -1.
    record.category = 0xFFFF;
    record.opcode21Value = -21;
    record.opcode22Value = 22;
    record.opcode23Values = std::array<std::uint8_t, 3>{1, 2, 255};
    record.offset = std::pair<std::int16_t, std::int16_t>{-2, 3};
    // The largest value with the top bit clear, which has to stay 32767 and not become a "none"
    // mark.
    record.fourthSpriteId = 0x7FFF;
    record.opcode28Value = 28;
    record.opcode29Value = 0;
    record.opcode30Value = 2;
    const MapElementType element = Decoded(test::EncodeMapElement(record));
    EXPECT_EQ(element.m_spriteId, 0x12345);
    EXPECT_EQ(element.m_altSpriteId, -1);
    EXPECT_EQ(element.m_name, "Bank");
    EXPECT_EQ(element.m_textColour, 0xFFFF00);
    EXPECT_EQ(element.m_altTextColour, 0x00FF00);
    EXPECT_EQ(element.m_textSize, 2);
    EXPECT_EQ(element.m_menuActions[4], "e");
    // The points are flattened to x, y, x, y, so point i starts at index 2 * i.
    EXPECT_EQ(element.m_polygon, (std::vector<std::int32_t>{10, 10, 5, 20}));
    EXPECT_EQ(element.m_polygonValue, -4);
    EXPECT_EQ(element.m_polygonExtras, (std::vector<std::int32_t>{7, 8, 9}));
    EXPECT_EQ(element.m_polygonPointBytes, (std::vector<std::uint8_t>{1, 2}));
    // The first point never sets the maxima.
    EXPECT_EQ(element.m_minX, 5);
    // The x values run 10, then 5, and both only lower the minimum, so the maximum keeps its
    // starting value. The y values run 10, then 20, so the second point raises the maximum to 20.
    EXPECT_EQ(element.m_maxX, INT_MIN);
    EXPECT_EQ(element.m_minY, 10);
    EXPECT_EQ(element.m_maxY, 20);
    EXPECT_FALSE(element.m_opcode16Flag);
    EXPECT_EQ(element.m_secondaryName, "Vault");
    EXPECT_EQ(element.m_extraSpriteId, 3);
    EXPECT_EQ(element.m_category, 0xFFFF);
    EXPECT_EQ(element.m_opcode21Value, -21);
    EXPECT_EQ(element.m_opcode22Value, 22);
    // The bytes are read as unsigned, so 255 stays 255.
    EXPECT_EQ(element.m_opcode23Values, (std::array<std::int32_t, 3>{1, 2, 255}));
    EXPECT_EQ(element.m_fourthSpriteId, 0x7FFF);
    EXPECT_EQ(element.m_opcode28Value, 28);
    EXPECT_EQ(element.m_opcode29Value, 0);
    EXPECT_EQ(element.m_opcode30Value, 2);
    // Opcode 24's bytes FF FE 00 03.
    const MapElementType offsets = Decoded({24, 0xFF, 0xFE, 0x00, 0x03, 0});
    // FF FE is 65534 - 65536 = -2, and the x offset comes before the y offset.
    EXPECT_EQ(offsets.m_offsetX, -2);
    EXPECT_EQ(offsets.m_offsetY, 3);
}

// A cut record makes the decoder report failure, but the fields that were complete by then stay in
// the element.
TEST(MapElementType, CutRecordsKeepWhatCameBefore) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"polygon of 200 points in 8 bytes", {3, 'A', 0, 15, 200, 0, 1, 0, 1, 0, 0, 0}},
        {"extras beyond the bytes", {3, 'A', 0, 15, 0, 0, 0, 0, 0, 50, 0, 0}},
        {"int cut", {3, 'A', 0, 21, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapElementType element;
        // Calls the decoder directly, because the helper above expects success.
        EXPECT_FALSE(decodeRecord(element, *Record(c.bytes)));
        EXPECT_EQ(element.m_name, "A");
        // In the last row only two bytes of the value are there, and the field must keep its
        // default rather than take half a number.
        EXPECT_EQ(element.m_opcode21Value, 0);
        // The point count is a single byte, so 255 points with two coordinates each are the upper
        // limit, even when the count promises more than the record holds.
        EXPECT_LE(element.m_polygon.size(), 2u * 255u);
    }
}

class MapElementTableTest : public testing::Test {
protected:
    // Unloads before the members are destroyed, since the global table works with archives and a
    // loader that belong to this fixture or to the test.
    ~MapElementTableTest() override { unloadMapElementTypes(); }

    // Declared before the scope that installs it, so it is built first and outlives the scope.
    test::RecordingSpriteLoader m_loader;
    test::ScopedSpriteLoader m_scope{m_loader};
    test::InMemoryConfigArchive m_sprites{{{0, 0, {0}}}, 8};
};

TEST_F(MapElementTableTest, LoadsEveryIdOfGroup35AndRefusesIdsOutsideIt) {
    test::MapElementRecord withSprite;
    withSprite.spriteId = 12;
    withSprite.polygon = test::MapElementRecord::Polygon{{{1, 2}}, 0, {}, {0}};
    // Files exist for ids 0 and 3 only. The table still gets four entries, because its size
    // follows the highest id and the gaps are filled with defaults.
    test::InMemoryConfigArchive config(
        {{ConfigGroups::MapElement, 0, test::EncodeMapElement(withSprite)},
         {ConfigGroups::MapElement, 3, test::EncodeMapElement({})}});
    loadMapElementTypes(config.archive(), m_sprites.archive());
    ASSERT_EQ(mapElementCount(), 4);
    for (std::int32_t id = 0; id < 4; ++id) {
        ASSERT_NE(getMapElementType(id), nullptr) << id;
        EXPECT_EQ(getMapElementType(id)->m_id, id);
    }
    EXPECT_EQ(getMapElementType(4), nullptr);
    EXPECT_EQ(getMapElementType(-1), nullptr);
    // Ids without a file keep their defaults and no bounds.
    EXPECT_EQ(getMapElementType(1)->m_minX, INT_MAX);
    EXPECT_EQ(getMapElementType(1)->m_maxY, INT_MIN);
    EXPECT_EQ(getMapElementType(0)->m_minX, 1);

    // No group 35: count -1 and no records.
    test::InMemoryConfigArchive empty({{ConfigGroups::Enum, 0, {0}}});
    loadMapElementTypes(empty.archive(), m_sprites.archive());
    // -1 tells a missing group apart from a table that merely has no entries, and the records of
    // the earlier load are gone too.
    EXPECT_EQ(mapElementCount(), -1);
    EXPECT_EQ(mapElementTable().size(), 0u);
    EXPECT_EQ(getMapElementType(0), nullptr);
}

TEST_F(MapElementTableTest, SpritesLoadOnceAndAreAskedForAgainUntilAvailable) {
    test::MapElementRecord record;
    record.spriteId = 12;
    test::InMemoryConfigArchive config(
        {{ConfigGroups::MapElement, 0, test::EncodeMapElement(record)},
         {ConfigGroups::MapElement, 1, test::EncodeMapElement({})}});
    loadMapElementTypes(config.archive(), m_sprites.archive());
    // This reference points into the table, so it is used only up to the reload further down.
    const MapElementType& element = *getMapElementType(0);
    // Not available yet: asked for again on each call, nothing cached.
    EXPECT_EQ(element.getSprite(), nullptr);
    EXPECT_EQ(element.getSprite(), nullptr);
    EXPECT_EQ(mapElementSprites().size(), 0u);
    m_loader.addSprite(12, 12, 1);
    const std::shared_ptr<const Sprite> sprite = element.getSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(m_loader.nameOf(sprite.get()), "s12");
    // Two failed calls and the one that succeeded make three. The space after 12 keeps ids such as
    // 123 out of the count.
    EXPECT_EQ(m_loader.count("sprite 12 "), 3u);
    // The fourth call is answered from the cache, so the pointer is the same and the count below
    // stays at three.
    EXPECT_EQ(element.getSprite(), sprite);
    EXPECT_EQ(m_loader.count("sprite "), 3u);
    EXPECT_EQ(mapElementSprites().size(), 1u);
    // No sprite id: nothing asked.
    EXPECT_EQ(getMapElementType(1)->getSprite(), nullptr);
    EXPECT_EQ(m_loader.count("sprite "), 3u);
    // A new archive drops the cached sprites; unloading forgets the archive.
    loadMapElementTypes(config.archive(), m_sprites.archive());
    EXPECT_EQ(mapElementSprites().size(), 0u);
    // A copy, because unloading empties the table and a reference into it would no longer be
    // valid.
    const MapElementType kept = *getMapElementType(0);
    unloadMapElementTypes();
    // Empties the log, so the check at the end covers just the one call made after unloading.
    m_loader.clearLog();
    EXPECT_EQ(kept.getSprite(), nullptr);
    EXPECT_TRUE(m_loader.log().empty());
}

}  // namespace
}  // namespace mrth::tarnwick
