/*
 * The tests load a builder-made world map area and check its grid, its zoom arithmetic, what it
 * draws, what lies under the pointer and the table of its elements. Drawing goes to a recording
 * toolkit, so a test compares calls and positions rather than pixels. The painted squares land in
 * the one SquareImageCache::instance(), which the tests read back to learn what was painted and at
 * which size. Tests that need different data edit a copy of the fixture's groups and load a second
 * area from it. Icons and screen positions exist only after a draw, so the tests that read them
 * draw first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/WorldMapRecords.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/worldmap/MapSquareData.h"
#include "tarnwick/morvith3/worldmap/MapSquareRenderer.h"
#include "tarnwick/morvith3/worldmap/MapZoneData.h"
#include "tarnwick/morvith3/worldmap/SquareImageCache.h"
#include "tarnwick/morvith3/worldmap/WorldMapAreaData.h"
#include "tarnwick/morvith3/worldmap/WorldMapComposite.h"
#include "tarnwick/morvith3/worldmap/WorldMapElement.h"
#include "toolkitrecorder/RecordingPixToolkit.h"
#include "worldmapinfo/WorldMapFixture.h"
#include "worldmapinfo/WorldMapRig.h"

namespace mrth::tarnwick {
namespace {

using test::ToolkitOp;
using F = test::WorldMapFixture;

// The zoom is pixels over tiles. 397 / 100 = 3.97 and 404 / 100 = 4.04 both snap to 4, while 406 /
// 100 = 4.06 is too far off and stays. 100 / 200 = 0.5 is raised to 1 and 100 / 5 = 20 is cut to
// 8. Zero tiles must give a zoom too: 8 for 100 pixels and 1 for none.
TEST(WorldMapZoom, ClampsToOneToEightAndSnapsNearWholeNumbers) {
    const struct {
        std::int32_t pixels;
        std::int32_t tiles;
        float zoom;
    } cases[] = {
        {397, 100, 4.0f}, {350, 100, 3.5f},  {404, 100, 4.0f}, {396, 100, 4.0f},
        {406, 100, 4.06f}, {100, 200, 1.0f}, {100, 5, 8.0f},   {512, 64, 8.0f},
        {100, 0, 8.0f},   {0, 0, 1.0f},      {-5, 10, 1.0f},   {150, 100, 1.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pixels) + " over " + std::to_string(c.tiles));
        EXPECT_FLOAT_EQ(clampWorldMapZoom(c.pixels, c.tiles), c.zoom);
    }
}

// The builder-made area, loaded.
class WorldMapAreaTest : public testing::Test {
protected:
    // The result is kept instead of asserted because a fatal gtest assertion cannot stand in a
    // constructor. Tests that use the rig's own area begin with ASSERT_TRUE(m_loaded).
    WorldMapAreaTest() { m_loaded = m_rig.load(); }

    // An area data over the rig's archives and assets, for a world-map
    // archive of one's own.
    std::unique_ptr<WorldMapAreaData> AreaOver(Archive& worldMap, bool includeHidden = false) {
        // Apart from the world-map archive the area is built over what m_rig owns, so it belongs
        // to the running test and must not be kept beyond it.
        auto area = std::make_unique<WorldMapAreaData>(m_rig.mapScenes(), m_rig.fonts(),
                                                       m_rig.geographyArchive(),
                                                       m_rig.groundArchive());
        // The outcome is not checked here: some callers expect the load to fail and ask isLoaded()
        // themselves.
        area->load(worldMap, F::InternalName, includeHidden);
        return area;
    }

    // The fixture's world-map groups with changes.
    static std::vector<test::InMemoryGroup> WorldMapGroups() {
        // Returned by value, so a test may erase or overwrite groups without changing another
        // test's data. By position, entry 0 holds the area record, 1 the composite maps and 2 the
        // composite texture.
        return test::BuilderWorldMap().worldMap;
    }

    test::WorldMapRig m_rig;
    bool m_loaded = false;
};

// The bounds are 3 x 2 squares of 64 tiles starting at display square 10, 20, hence first tile
// 640, 1280 and size 192 x 128. A renderer exists even for a cell that has no data.
TEST_F(WorldMapAreaTest, EveryCellOfTheBoundsGetsARenderer) {
    ASSERT_TRUE(m_loaded);
    WorldMapAreaData& area = m_rig.area();
    EXPECT_EQ(area.gridColumns(), 3);
    EXPECT_EQ(area.gridRows(), 2);
    EXPECT_EQ(area.firstTileX(), 640);
    EXPECT_EQ(area.firstTileY(), 1280);
    EXPECT_EQ(area.width(), 192);
    EXPECT_EQ(area.height(), 128);
    // The origin is a world tile, while the first tile above is a display tile. World square 41,
    // 50 is shown as display square 11, 20.
    EXPECT_EQ(area.origin(), Coord(0, 41 * 64 + 31, 50 * 64 + 34));
    for (std::int32_t column = 0; column < 3; ++column) {
        for (std::int32_t row = 0; row < 2; ++row) {
            SCOPED_TRACE(std::to_string(column) + ", " + std::to_string(row));
            const MapSquareRenderer* cell = area.renderer(column, row);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->squareX(), 10 + column);
            EXPECT_EQ(cell->squareY(), 20 + row);
            EXPECT_EQ(cell->backgroundColour(), 0xFF000000u | F::BackgroundRgb);
            // Four cells are whole squares: row 0 and the cell at 0, 1. The cell at 1, 1 is put
            // together from six zones instead, and 2, 1 has neither.
            const bool square = row == 0 || column == 0;
            EXPECT_EQ(cell->squareData() != nullptr, square);
            EXPECT_EQ(cell->zones().size(), column == 1 && row == 1 ? 6u : 0u);
        }
    }
    // One column past the end and a negative row both answer null instead of reaching outside the
    // grid.
    EXPECT_EQ(area.renderer(3, 0), nullptr);
    EXPECT_EQ(area.renderer(0, -1), nullptr);
    // Every cell with an entry paints, at any size; the empty one does not.
    static_cast<void>(m_rig.drawArea(1));
    // Five of the six cells have something to paint: four squares and the cell made of zones.
    const SquareImageCache& cache = SquareImageCache::instance();
    EXPECT_EQ(cache.entries(), 5u);
}

// The corners are tiles counted from the area's first tile, both ends included, and the range is
// first column, first row, columns, rows. For -200 to 200 across, (440 / 64) - 10 = -4 is raised
// to column 0 and (840 / 64) - 10 = 3 is cut to 2, which leaves 3 columns. A range wholly to the
// right starts at column 3 with a count of 0.
TEST_F(WorldMapAreaTest, TheSquareRangeIsClippedToTheGrid) {
    ASSERT_TRUE(m_loaded);
    const struct {
        std::int32_t left, bottom, right, top;
        WorldMapSquareRange range;
    } cases[] = {
        {0, 0, 191, 127, {0, 0, 3, 2}},
        {0, 0, 500, 500, {0, 0, 3, 2}},
        {70, 70, 100, 100, {1, 1, 1, 1}},
        {-100, -50, 30, 30, {0, 0, 1, 1}},  // partly outside: only cells inside
        {-200, 0, 200, 10, {0, 0, 3, 1}},
        {300, 0, 400, 10, {3, 0, 0, 1}},  // wholly outside
        {63, 63, 64, 64, {0, 0, 2, 2}},
        // Division truncates towards zero: -641 + 640 counts as square 0.
        {-641, 0, 0, 0, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + ", " + std::to_string(c.bottom) + " to " +
                     std::to_string(c.right) + ", " + std::to_string(c.top));
        EXPECT_EQ(m_rig.area().getSquareRange(c.left, c.bottom, c.right, c.top), c.range);
    }
}

// 3.97 pixels a tile snaps to 4: the 256-pixel images are copied as they
// are; 3.5 draws the same images scaled to truncate(3.5 x 64) = 224.
TEST_F(WorldMapAreaTest, TheZoomPicksTheImagesAndHowTheyAreDrawn) {
    ASSERT_TRUE(m_loaded);
    WorldMapAreaData& area = m_rig.area();
    test::RecordingPixToolkit screen(400, 300);
    // These two draws fill the image cache. Clearing the recorded calls afterwards makes the
    // counts below belong to the third draw alone.
    for (int frame = 0; frame < 2; ++frame) area.draw(0, 0, 100, 100, 0, 397, 300, screen);
    screen.clearCalls();
    // 397 pixels for 100 tiles is 3.97. Tiles 0 to 100 reach into squares 0 and 1 in both
    // directions, which makes four images.
    area.draw(0, 0, 100, 100, 0, 397, 300, screen);
    EXPECT_FLOAT_EQ(area.drawZoom(), 4.0f);
    EXPECT_EQ(area.drawPixelsPerTile(), 4);
    const std::vector<test::ToolkitCall> copies = screen.callsOf(ToolkitOp::BlitSprite);
    ASSERT_EQ(copies.size(), 4u);  // squares 10..11 x 20..21
    EXPECT_TRUE(screen.callsOf(ToolkitOp::DrawSpriteScaled).empty());
    // The order is column by column, bottom row first. Map rows grow upwards and screen rows
    // downwards, so row 0 starts at 300 - 256 = 44 and row 1 at 300 - 512 = -212, partly above the
    // canvas.
    EXPECT_EQ(copies[0].values, (std::vector<std::int32_t>{0, 300 - 256}));
    EXPECT_EQ(copies[1].values, (std::vector<std::int32_t>{0, 300 - 512}));
    EXPECT_EQ(copies[2].values, (std::vector<std::int32_t>{256, 300 - 256}));
    EXPECT_EQ(copies[3].values, (std::vector<std::int32_t>{256, 300 - 512}));
    // Images are cached by square and pixels per tile; at 4 a square of 64 tiles is 256 pixels
    // wide.
    ASSERT_TRUE(SquareImageCache::instance().get(10, 20, 4));
    EXPECT_EQ(SquareImageCache::instance().get(10, 20, 4)->m_width, 256);

    screen.clearCalls();
    // The count of puts is taken before the zoom changes. Zoom 3.5 uses the images for 4 pixels
    // per tile, so a higher count afterwards would mean squares had been painted again.
    const std::uint64_t painted = SquareImageCache::instance().statistics().puts;
    area.draw(0, 0, 100, 100, 0, 350, 300, screen);
    EXPECT_FLOAT_EQ(area.drawZoom(), 3.5f);
    EXPECT_EQ(area.drawPixelsPerTile(), 4);
    EXPECT_EQ(SquareImageCache::instance().statistics().puts, painted);  // the same images
    const std::vector<test::ToolkitCall> scaled = screen.callsOf(ToolkitOp::DrawSpriteScaled);
    ASSERT_EQ(scaled.size(), 4u);
    // The third call is column 1, row 0. Its values are x, y, width and height, and both the step
    // between squares and the image size are 224.
    EXPECT_EQ(scaled[2].values, (std::vector<std::int32_t>{224, 300 - 224, 224, 224}));
    EXPECT_TRUE(screen.callsOf(ToolkitOp::BlitSprite).empty());
}

TEST_F(WorldMapAreaTest, TheLoadRunsOnceAndLetsGoOfTheArchivesFiles) {
    ASSERT_TRUE(m_loaded);
    Archive& worldMap = m_rig.worldMapArchive();
    for (std::int32_t group = 0; group < 4; ++group) {
        SCOPED_TRACE(group);
        const ArchiveGroup* entry = worldMap.group(group);
        ASSERT_NE(entry, nullptr);
        // Once loaded, the area works from its decoded data, so the archive's unpacked buffers are
        // expected to be gone.
        for (const ArchiveFile& file : entry->m_files) EXPECT_EQ(file.m_buffer, nullptr);
    }
    EXPECT_TRUE(m_rig.area().loadTried());
    ASSERT_NE(m_rig.area().compositeTexture(), nullptr);
    // One pixel per tile: 3 columns x 64 = 192.
    EXPECT_EQ(m_rig.area().compositeTexture()->m_width, 192);
    // A second load does nothing (the cache keeps what the area drew).
    static_cast<void>(m_rig.drawArea(1));
    const std::size_t held = SquareImageCache::instance().entries();
    m_rig.area().load(worldMap, F::InternalName, false);
    EXPECT_EQ(SquareImageCache::instance().entries(), held);
    EXPECT_TRUE(m_rig.area().isLoaded());
}

// Without its composite map the area stays unloaded and draws nothing;
// without its composite texture it loads with an empty overview.
TEST_F(WorldMapAreaTest, MissingFilesLeaveTheAreaOrItsOverviewEmpty) {
    std::vector<test::InMemoryGroup> withoutMap = WorldMapGroups();
    // This removes the composite maps. The load then counts as tried but not as successful, which
    // is why the two flags are checked separately.
    withoutMap.erase(withoutMap.begin() + 1);
    test::InMemoryArchive noMap(test::NamedIndex{}, withoutMap, 19, ArchiveOptions{});
    auto area = AreaOver(noMap.archive());
    EXPECT_TRUE(area->loadTried());
    EXPECT_FALSE(area->isLoaded());
    // One fresh recorder serves the three draw calls, so an empty list at the end proves that none
    // of them touched the screen.
    test::RecordingPixToolkit screen(200, 100);
    area->draw(0, 0, 191, 127, 0, 192, 128, screen);
    area->drawElements(0, 0, 191, 127, 0, 192, 128, {}, {}, 0, 50, true, screen);
    area->drawOverview(0, 0, 50, 50, {}, 0, 50, screen);
    EXPECT_TRUE(screen.calls().empty());
    EXPECT_TRUE(area->elementsAt(0, 0, 191, 127, 0, 0, 192, 128, 10, 10).empty());

    std::vector<test::InMemoryGroup> withoutTexture = WorldMapGroups();
    // This removes the composite texture only.
    withoutTexture.erase(withoutTexture.begin() + 2);
    test::InMemoryArchive noTexture(test::NamedIndex{}, withoutTexture, 19, ArchiveOptions{});
    area = AreaOver(noTexture.archive());
    EXPECT_TRUE(area->isLoaded());
    EXPECT_EQ(area->compositeTexture(), nullptr);
    // Phase 1 would show the harbour's dot if there were a texture; without one the dots are
    // dropped along with the picture.
    area->drawOverview(0, 0, 50, 50, {F::HarbourElement}, 1, 50, screen);
    EXPECT_TRUE(screen.calls().empty());
}

// A square whose tile file or ground texture has not arrived is left
// unpainted and painted on a later draw.
TEST(WorldMapArea, ASquareWaitingForItsFilesPaintsOnALaterDraw) {
    for (const std::int32_t archiveId : {18, 20}) {
        SCOPED_TRACE(archiveId);
        // Each archive gets a new rig, so the first draw happens with the group already held and
        // nothing painted earlier can satisfy the checks.
        test::WorldMapRig rig;
        ASSERT_TRUE(rig.load());
        test::InMemoryArchive& held = *rig.fixtureArchive(archiveId);
        held.hold(1);  // the village's group
        static_cast<void>(rig.drawArea(2));
        SquareImageCache& cache = SquareImageCache::instance();
        // A missing file holds back only its own square: the neighbour at 10, 20 is painted in the
        // same draw.
        EXPECT_TRUE(cache.get(10, 20, 2));
        EXPECT_FALSE(cache.get(11, 20, 2));
        held.release(1);
        static_cast<void>(rig.drawArea(2));
        EXPECT_TRUE(cache.get(11, 20, 2));
        // The tiles are needed only while the square is painted; afterwards the image in the cache
        // stands for them.
        EXPECT_FALSE(rig.area().renderer(1, 0)->squareData()->hasTiles());  // freed again
    }
}

// Of several entries for one cell the last is kept; an entry outside the
// bounds has no cell.
TEST_F(WorldMapAreaTest, TheLastEntryOfACellSurvives) {
    test::CompositeMapRecord composite;
    // The fourth number is the source square's x, the sixth and seventh are the display square.
    // The first two entries both claim 10, 20, and source 41 comes later, so it wins. Display x 13
    // would be column 3, one past the last.
    composite.squares = {
        {0, 0, 4, 40, 50, 10, 20, 0, 0},
        {0, 0, 4, 41, 50, 10, 20, 1, 0},
        {0, 0, 4, 42, 50, 13, 20, 2, 0},
    };
    std::vector<test::InMemoryGroup> groups = WorldMapGroups();
    // Only the composite map changes. The bounds come from the area record in group 0, so the grid
    // still has three columns.
    groups[1].files[0].data = test::EncodeCompositeMap(composite);
    test::InMemoryArchive archive(test::NamedIndex{}, groups, 19, ArchiveOptions{});
    const auto area = AreaOver(archive.archive());
    ASSERT_TRUE(area->isLoaded());
    ASSERT_NE(area->renderer(0, 0)->squareData(), nullptr);
    EXPECT_EQ(area->renderer(0, 0)->squareData()->sourceSquareX(), 41);
    for (std::int32_t column = 1; column < 3; ++column)
        EXPECT_EQ(area->renderer(column, 0)->squareData(), nullptr);
}

// An area wider or taller than 256 squares is refused; 256 loads.
TEST_F(WorldMapAreaTest, AGridOverTheLimitIsRefused) {
    for (const std::int32_t squares : {256, 257}) {
        SCOPED_TRACE(squares);
        test::WorldmapAreaRecord record = test::BuilderWorldMap().area;
        test::WorldmapSubareaRecord& subarea = record.subareas[0];
        subarea.dispSquareX = 0;
        // The maximum is inclusive: squares 0 to 255 make 256 columns, and 0 to 256 make one too
        // many.
        subarea.dispMaxSquareX = static_cast<std::uint16_t>(squares - 1);
        std::vector<test::InMemoryGroup> groups = WorldMapGroups();
        groups[0].files[0].data = test::EncodeWorldmapArea(record);
        test::InMemoryArchive archive(test::NamedIndex{}, groups, 19, ArchiveOptions{});
        const auto area = AreaOver(archive.archive());
        EXPECT_EQ(area->isLoaded(), squares <= WorldMapAreaData::MaxGridSide);
        // A refused area reports no columns at all instead of a grid cut down to the limit.
        EXPECT_EQ(area->gridColumns(), area->isLoaded() ? squares : 0);
    }
}

// With a period of 50 the dots show at phases 1 and 24 and are gone at 25. Phase 51 wraps round to
// 1. Phase 0 shows none, although it lies below half the period.
TEST_F(WorldMapAreaTest, TheOverviewDotsFlashingElementsInTheFirstHalfOfThePeriod) {
    ASSERT_TRUE(m_loaded);
    WorldMapAreaData& area = m_rig.area();
    const struct {
        std::int32_t phase;
        bool dots;
    } cases[] = {{1, true}, {24, true}, {25, false}, {51, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        test::RecordingPixToolkit screen(400, 300);
        // 384 x 256 is two pixels per tile of the 192 x 128 area, so the harbour, 180 tiles
        // across, lies 360 pixels in. Id 99 adds no dot of its own.
        area.drawOverview(10, 20, 384, 256, {F::HarbourElement, 99}, c.phase, 50, screen);
        const std::vector<test::ToolkitCall> scaled = screen.callsOf(ToolkitOp::DrawSpriteScaled);
        ASSERT_EQ(scaled.size(), 1u);
        EXPECT_EQ(scaled[0].values, (std::vector<std::int32_t>{10, 20, 384, 256}));
        const std::vector<test::ToolkitCall> dots = screen.callsOf(ToolkitOp::FillCircle);
        ASSERT_EQ(dots.size(), c.dots ? 1u : 0u);
        if (c.dots) {
            // Display (820, 1316): 180 of 192 tiles across, 36 of 128 up.
            EXPECT_EQ(dots[0].values, (std::vector<std::int32_t>{10 + 360, 20 + 256 - 72, 2}));
            EXPECT_EQ(dots[0].colours, (std::vector<std::uint32_t>{0xFFFF00}));
        }
    }
}

TEST_F(WorldMapAreaTest, ElementsUnderThePointerAreWhereTheyWereDrawn) {
    ASSERT_TRUE(m_loaded);
    WorldMapAreaData& area = m_rig.area();
    // Drawing stores the screen position in each element, and elementsAt relies on it, so the draw
    // must come first. At 4 pixels per tile the area is 768 x 512.
    static_cast<void>(m_rig.drawArea(4));
    const MapSquareRenderer& lake = *area.renderer(2, 0);
    ASSERT_EQ(lake.fixedElements().size(), 1u);
    const WorldMapElement& harbour = *lake.fixedElements()[0];
    // The tile's top-left corner: (52, 63 - 36) tiles into the square.
    EXPECT_EQ(harbour.m_screenX, 2 * 256 + 52 * 4);
    // Row 0 is the lower of two rows, so its image starts 256 pixels down: 27 x 4 + 256 = 364.
    EXPECT_EQ(harbour.m_screenY, 27 * 4 + 256);
    const auto hits = area.elementsAt(0, 0, 192, 128, 0, 0, 768, 512, harbour.m_screenX,
                                      harbour.m_screenY);
    ASSERT_EQ(hits.size(), 1u);
    // The hit is the renderer's own element, not an equal copy.
    EXPECT_EQ(hits[0].get(), &harbour);
    EXPECT_TRUE(area.elementsAt(0, 0, 192, 128, 0, 0, 768, 512, 700, 10).empty());
    EXPECT_TRUE(area.elementsAt(0, 0, 192, 128, 0, 0, 768, 512, -1, 300).empty());
}

// The table holds every square's fixed elements, then its icons, by id;
// an icon whose variant shows nothing is left out.
TEST_F(WorldMapAreaTest, TheElementTableListsEveryElementById) {
    ASSERT_TRUE(m_loaded);
    WorldMapAreaData& area = m_rig.area();
    EXPECT_EQ(area.getElementTable().at(F::HarbourElement).size(), 1u);
    // Icons are found when a square's tiles are painted, so before any draw the table holds only
    // the fixed elements.
    EXPECT_FALSE(area.getElementTable().contains(F::AnvilElement));  // no icons before painting
    static_cast<void>(m_rig.drawArea(1));
    // The table built by the calls above predates the icons; clearing it makes the next request
    // collect them.
    area.clearElementTable();
    const WorldMapAreaData::ElementTable& table = area.getElementTable();
    ASSERT_TRUE(table.contains(F::ShopElement));
    const auto& shops = table.at(F::ShopElement);
    ASSERT_EQ(shops.size(), 5u);  // three icons of the features square, then the village's
    EXPECT_EQ(shops[0]->m_displayCoord, Coord(0, 640 + 4, 1280 + 20));
    EXPECT_EQ(table.at(F::AnvilElement).size(), 5u);
    EXPECT_FALSE(table.contains(F::SecretElement));
    EXPECT_FALSE(table.contains(F::HiddenElement));
    EXPECT_FALSE(table.contains(-1));
}

}  // namespace
}  // namespace mrth::tarnwick
