/*
 * Checks what world map elements show and where they can be hit. A label's size sets the zoom it
 * appears from, alignments place the icon's box around the screen anchor, and a variable chooses
 * the element behind a changing location's icon. The fixture encodes small definitions into
 * in-memory archives and loads them into global state, which it resets after each test. Hit boxes
 * are measured from m_screenX and m_screenY, so the tests set these before asking for hits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/LocTypeRecord.h"
#include "cachebuilder/MapElementRecord.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/config/SpriteLoader.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/worldmap/WorldMapFixedElement.h"
#include "tarnwick/morvith3/worldmap/WorldMapIcon.h"
#include "tarnwick/morvith3/worldmap/WorldMapLabel.h"
#include "tarnwick/morvith3/worldmap/WorldMapLabelSource.h"

namespace mrth::tarnwick {
namespace {

TEST(WorldMapLabelSize, TheThreeSizesAndNone) {
    const struct {
        std::int32_t id;
        // The id that the returned size reports: -1 for anything outside 0 to 2.
        std::int32_t entry;
        std::int32_t minimumZoom;
    } cases[] = {{0, 0, 4}, {1, 1, 2}, {2, 2, 0}, {3, -1, -1}, {-1, -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const WorldMapLabelSize& size = WorldMapLabelSize::fromId(c.id);
        EXPECT_EQ(size.getId(), c.entry);
        EXPECT_EQ(size.minimumZoom(), c.minimumZoom);
        EXPECT_EQ(size.isNone(), c.entry == -1);
        // Labels hold a pointer to their size, so a lookup has to return the same lasting object
        // each time.
        EXPECT_EQ(&size, &WorldMapLabelSize::fromId(c.id));  // shared
    }
    EXPECT_EQ(&WorldMapLabelSize::fromId(3), &WorldMapLabelSize::fromId(-1));
}

TEST(WorldMapLabelSize, ALabelShowsFromItsSizesZoom) {
    WorldMapLabel label;
    label.size = &WorldMapLabelSize::fromId(1);
    // The limit is inclusive: size 1 has a minimum zoom of 2, so 2.0 shows and 1.99 does not.
    EXPECT_TRUE(label.isVisibleAtZoom(2.0f));
    EXPECT_FALSE(label.isVisibleAtZoom(1.99f));
    label.size = &WorldMapLabelSize::fromId(0);
    EXPECT_FALSE(label.isVisibleAtZoom(3.99f));
    EXPECT_TRUE(label.isVisibleAtZoom(4.0f));
    label.size = &WorldMapLabelSize::fromId(2);
    EXPECT_TRUE(label.isVisibleAtZoom(0.0f));
}

// Every sprite asked for is 12 x 8.
class FixedSizeSprites final : public SpriteLoader {
public:
    std::shared_ptr<Sprite> loadSprite(Archive&, std::int32_t) override {
        // The archive and id are ignored, so any sprite id in a definition will do.
        return std::make_shared<Sprite>(12, 8);
    }
    std::shared_ptr<Font> loadFont(Archive&, Archive&, std::int32_t, std::int32_t) override {
        return nullptr;
    }
};

// A label of each definition's name, as the square renderer would make it.
class NameLabels final : public WorldMapLabelSource {
public:
    std::shared_ptr<const WorldMapLabel> makeLabel(const MapElementType& type) const override {
        // An unnamed element gets no label, which is what makes hasLabel() false for element 0.
        if (type.m_name.empty()) return nullptr;
        auto label = std::make_shared<WorldMapLabel>();
        label->text = type.m_name;
        // Fixed measurements keep the hit boxes independent of any font.
        label->width = 30;
        label->height = 6;
        return label;
    }
};

// Map elements 0 to 3 aligned (0, 0), (1, 1), (2, 2) and (5, 5); 1 named
// and with a sprite. Locations 10 and 11 show elements 0 and 1; 100
// changes between them by varp 5 (10, 11, then none).
class MapElementsTest : public testing::Test {
protected:
    static std::vector<test::ConfigFile> Files() {
        std::vector<test::ConfigFile> files;
        const std::uint8_t alignments[] = {0, 1, 2, 5};
        for (std::int32_t id = 0; id < 4; ++id) {
            test::MapElementRecord element;
            // Both axes get the same value, so one element id stands for one alignment
            // horizontally and vertically.
            element.opcode29Value = alignments[id];
            element.opcode30Value = alignments[id];
            if (id == 1) {
                element.name = "Mill";
                element.spriteId = 4;
            }
            files.push_back({ConfigGroups::MapElement, id, test::EncodeMapElement(element)});
        }
        std::map<std::int32_t, test::LocTypeRecord> locs;
        locs[10].mapElementId = 0;
        locs[11].mapElementId = 1;
        // Varp 5 is the index into the list: 0 gives location 10, 1 gives 11, and 2 gives 0xFFFF,
        // which stands for no location.
        locs[100].transforms = test::TransformList{0xFFFF, 5, std::nullopt, {10, 11, 0xFFFF}};
        // The location's own element differs from those of its variants, so an icon that wrongly
        // used it would report 3 instead of 0 or 1.
        locs[100].mapElementId = 3;
        for (const auto& [id, record] : locs)
            files.push_back({ConfigGroups::Loc, id, test::EncodeLocType(record)});
        return files;
    }

    MapElementsTest() {
        // Installed before the definitions are loaded, so that the loader is in place whenever
        // element 1's sprite is requested.
        installSpriteLoader(&m_sprites);
        loadMapElementTypes(m_config.archive(), m_spriteArchive.archive());
        setLocTypeArchives(&m_config.archive(), nullptr, false);
    }
    ~MapElementsTest() override {
        // The globals were given addresses of this fixture's members. The destructor body runs
        // before those members are destroyed, so the pointers are dropped while they are still
        // valid.
        setLocTypeArchives(nullptr, nullptr, false);
        unloadMapElementTypes();
        installSpriteLoader(nullptr);
        // The variant test expects varp 5 to start at 0, so a value written by one test must not
        // reach the next.
        varps().fill(0);
    }

    test::InMemoryConfigArchive m_config{Files()};
    // The contents do not matter, because FixedSizeSprites never reads the archive.
    test::InMemoryConfigArchive m_spriteArchive{{{0, 0, {0}}}, 8};
    FixedSizeSprites m_sprites;
};

// A 10 x 6 icon anchored at (100, 50) under each alignment, at the ends of
// its ranges: alignment 0 is half-open to the right, 1 closed on both
// sides of the centre, 2 half-open to the left; another value tests
// nothing on its axis; no definition counts as centred.
TEST_F(MapElementsTest, IconHitsFollowTheAlignments) {
    struct Case {
        std::int32_t element;
        std::int32_t x;
        std::int32_t y;
        bool hit;
    };
    // For a width of 10 and a height of 6, alignment 0 covers x 100 to 109 and y 50 to 55,
    // alignment 1 covers 95 to 105 and 47 to 53, and alignment 2 covers 90 to 99 and 44 to 49.
    // Element 3 has alignment 5 on both axes, so even (-1000, 9999) hits. Id 9 is undefined yet
    // still an element, while -1 means no element and misses even at the anchor.
    const Case cases[] = {
        {0, 100, 50, true},  {0, 109, 55, true},   {0, 110, 50, false},    {0, 99, 50, false},
        {0, 100, 56, false}, {0, 100, 49, false},  {1, 95, 47, true},      {1, 105, 53, true},
        {1, 94, 50, false},  {1, 106, 50, false},  {1, 100, 46, false},    {1, 100, 54, false},
        {2, 90, 44, true},   {2, 99, 49, true},    {2, 100, 45, false},    {2, 89, 45, false},
        {2, 95, 50, false},  {2, 95, 43, false},   {3, -1000, 9999, true}, {9, 95, 47, true},
        {9, 94, 47, false},  {-1, 100, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.element) + " at " + std::to_string(c.x) + ", " +
                     std::to_string(c.y));
        WorldMapFixedElement element(c.element, {0, 5, 5}, NoCoord, nullptr, 10, 6);
        element.m_screenX = 100;
        element.m_screenY = 50;
        EXPECT_EQ(element.hasElement(), c.element >= 0);
        EXPECT_EQ(element.hitTestIcon(c.x, c.y), c.hit);
        // With no label, the combined test has to agree with the icon's.
        EXPECT_EQ(element.hitTest(c.x, c.y), c.hit);
        EXPECT_FALSE(element.hitTestLabel(c.x, c.y));
    }
}

// A 30 x 6 label hangs centred below the anchor, both ends inclusive.
TEST_F(MapElementsTest, TheLabelBoxHangsBelowTheAnchor) {
    auto label = std::make_shared<WorldMapLabel>();
    // The odd width shows the rounding: 21 / 2 = 10, so the box spans x 90 to 110, and its height
    // of 10 takes it from the anchor's row 50 down to 60.
    label->width = 21;
    label->height = 10;
    WorldMapFixedElement element(0, {0, 5, 5}, NoCoord, label, 0, 0);
    element.m_screenX = 100;
    element.m_screenY = 50;
    const struct {
        std::int32_t x;
        std::int32_t y;
        bool hit;
    } cases[] = {{90, 50, true},   {110, 60, true},  {89, 50, false},
                 {111, 50, false}, {100, 49, false}, {100, 61, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_FALSE(element.hitTestIcon(c.x, c.y));  // a sprite of no size
        EXPECT_EQ(element.hitTestLabel(c.x, c.y), c.hit);
        EXPECT_EQ(element.hitTest(c.x, c.y), c.hit);
    }
}

// The icon of a changing location follows its variable on refresh; a
// location without variants, or a variant that shows nothing, has no
// element and is never hit.
TEST_F(MapElementsTest, AnIconFollowsItsLocationsVariant) {
    const NameLabels labels;
    // The icon is given a pointer to labels, which is declared first and so outlives it.
    WorldMapIcon icon(100, {0, 70, 80}, {0, 3270, 3280}, &labels);
    EXPECT_EQ(icon.locationId(), 100);
    EXPECT_EQ(icon.getElementId(), 0);  // varp 5 = 0: location 10
    // Element 0 has neither a name nor a sprite, hence no label and a width of 0.
    EXPECT_FALSE(icon.hasLabel());
    EXPECT_EQ(icon.getWidth(), 0);

    writeVarp(5, 1);
    EXPECT_EQ(icon.getElementId(), 0);  // until refreshed
    // The icon keeps the element it resolved at construction; refresh() reads the variable again
    // and replaces the element, label and size together.
    icon.refresh();
    EXPECT_EQ(icon.getElementId(), 1);
    ASSERT_TRUE(icon.hasLabel());
    EXPECT_EQ(icon.getLabel()->text, "Mill");
    EXPECT_EQ(icon.getWidth(), 12);
    EXPECT_EQ(icon.getHeight(), 8);
    icon.m_screenX = 200;
    icon.m_screenY = 100;
    EXPECT_TRUE(icon.hitTest(206, 104));  // centred sprite
    // The label is 30 wide, so its left edge is 200 - 15 = 185, and its height of 6 ends at 106.
    // The sprite starts at 194, so only the label can be hit here.
    EXPECT_TRUE(icon.hitTest(185, 106));  // the label below
    // The sprite covers x 194 to 206 and y 96 to 104, so this point lies just outside its corner,
    // and above the label, which starts at 100.
    EXPECT_FALSE(icon.hitTest(207, 95));

    writeVarp(5, 2);
    icon.refresh();
    EXPECT_EQ(icon.getElementId(), -1);
    EXPECT_FALSE(icon.hasElement());
    EXPECT_FALSE(icon.hasLabel());
    EXPECT_FALSE(icon.hitTest(200, 100));

    // Location 10 does have element 0, but an icon takes its element only from a variant, and this
    // location has none.
    const WorldMapIcon plain(10, {0, 1, 1}, NoCoord, &labels);
    EXPECT_EQ(plain.getElementId(), -1);
    // The label source may be null; the icon then simply has no label.
    const WorldMapIcon unlabelled(100, {0, 1, 1}, NoCoord, nullptr);
    EXPECT_FALSE(unlabelled.hasLabel());
}

}  // namespace
}  // namespace mrth::tarnwick
