// The world map's view over the builder-made world: zoom steps and the
// zoom animation on a fake clock, the animated scroll, the drag, the
// double click and the staff's tile, the loader and the jumps between
// areas, flashing, filters, hover events and element options.
#include <gtest/gtest.h>

#include <algorithm>

#include "WorldMapViewTestSupport.h"
#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/WorldMapRecords.h"
#include "gameserver/ClientPacketFields.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"
#include "tarnwick/morvith3/worldmap/WorldMapElement.h"
#include "tarnwick/morvith3/worldmap/WorldmapAreaMetadata.h"

namespace mrth::tarnwick::worldmaptest {
namespace {

// Drives the world map's view with pointer input, zoom and scroll updates, draws and loader ticks,
// then reads the results from the map and from what the host recorded. Time comes from a fake
// clock that moves only when a test advances it, so the animation and double-click gaps are exact.
// Each test starts with its own map, and most load the area fully first, because elements answer
// only once the loader is done. Positions pass between screen pixels, view tiles counted from the
// area's corner, and display or world tiles.
class WorldMapViewTest : public WorldMapViewRig {
protected:
    // A press where the gesture handler saw it, released again at once.
    void click(std::int32_t x, std::int32_t y) {
        // The host supplies the press point separately from the pointer arguments, so both are set
        // to the same place before the map sees the new press.
        host.pressPointX = x;
        host.pressPointY = y;
        map.handleDrag(x, y, true, true);
        // Press and release happen at the same clock time, so the gaps the tests set run exactly
        // from press to press, and no drag is left running for the next click.
        map.handleDrag(x, y, false, false);
    }
    std::size_t packetsOf(std::int32_t type) const {
        std::size_t count = 0;
        for (const auto& packet : host.packets) count += packet.type == type ? 1 : 0;
        return count;
    }
    // The display tile of a view tile of the main area.
    static std::int32_t displayX(std::int32_t viewX) { return FirstDisplayX + viewX; }
    static std::int32_t displayY(std::int32_t viewY) { return FirstDisplayY + viewY; }
};

// A percent without a step of its own, such as 60 or 0, ends at the largest factor, 8. The
// read-back follows the factor and not the percent passed in: 60 reads 200, and 37 stays 37
// although 1.5 * 25 is 37.5.
TEST_F(WorldMapViewTest, ZoomPercentsMapToTheirStepsAndReadBackFromTheTarget) {
    initAndLoad();
    struct Case {
        std::int32_t percent;
        float factor;
        std::int32_t reads;
    };
    const Case cases[] = {{25, 1.0f, 25},   {37, 1.5f, 37},  {50, 2.0f, 50},   {75, 3.0f, 75},
                          {100, 4.0f, 100}, {60, 8.0f, 200}, {200, 8.0f, 200}, {0, 8.0f, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(zoomPercentToFactor(c.percent), c.factor);
        map.setTargetZoom(c.percent);
        // The clock stands still in this loop, so the target must change at once, without waiting
        // for the animation. The factors are exact in binary, which makes comparing floats with
        // EXPECT_EQ sound.
        EXPECT_EQ(map.targetZoom(), c.factor);
        EXPECT_EQ(map.getZoomPercent(), c.reads);
    }
}

// Going from 4 to 1 takes 512 ms here: after 256 ms the zoom has covered half of the 3 units, 4 -
// 1.5 = 2.5, and after another 256 ms it stands on the target.
TEST_F(WorldMapViewTest, TheZoomMovesLinearlyOverHalfASecondUnlessTheViewIsInstant) {
    initAndLoad();
    ASSERT_EQ(map.zoom(), 4.0f);  // the area's default of 100
    map.setTargetZoom(25);
    advanceMs(256);
    // If this call restarted the animation, the update right after it would find no time elapsed
    // and the zoom would still be 4 instead of 2.5.
    map.setTargetZoom(25);  // the same target does not start again
    map.updateZoom();
    EXPECT_EQ(map.zoom(), 2.5f);
    advanceMs(256);
    map.updateZoom();
    EXPECT_EQ(map.zoom(), 1.0f);

    // With an instant view the update reaches the target although the clock has not moved since
    // the target was set.
    host.instant = true;
    map.setTargetZoom(100);
    map.updateZoom();
    EXPECT_EQ(map.zoom(), 4.0f);
}

TEST_F(WorldMapViewTest, AScrollStepsOneTileWhenNearAndAnEighthWhenFar) {
    initAndLoad();
    ASSERT_EQ(map.centreX(), OriginViewX);
    map.setCentre(displayX(OriginViewX + 5), displayY(OriginViewY - 3));
    // Both axes step on their own: y covers its 3 tiles in three frames and then waits, while x
    // needs all five. The target is dropped once both have arrived.
    for (std::int32_t frame = 1; frame <= 5; ++frame) {
        map.updateScroll();
        EXPECT_EQ(map.centreX(), OriginViewX + frame);
        EXPECT_EQ(map.centreY(), OriginViewY - std::min(frame, 3));
    }
    EXPECT_FALSE(map.hasScrollTarget());

    map.jumpTo(displayX(OriginViewX), displayY(OriginViewY));
    map.setCentre(displayX(OriginViewX + 80), displayY(OriginViewY));
    // 80 tiles away, an eighth is 10. The step is worked out again from the remaining distance on
    // each update, so the next one is 70 / 8 = 8.75, cut to 8.
    map.updateScroll();
    EXPECT_EQ(map.centreX(), OriginViewX + 10);
    map.updateScroll();
    EXPECT_EQ(map.centreX(), OriginViewX + 18);  // 70 / 8

    // A point outside the area gives no target.
    map.jumpTo(displayX(OriginViewX), displayY(OriginViewY));
    // View column -10 lies left of the area. The scroll to column +80 was still unfinished before
    // the jump, so this also shows that no older target survives.
    map.setCentre(displayX(-10), displayY(OriginViewY));
    EXPECT_FALSE(map.hasScrollTarget());
}

// The centre is worked out from the press point and the centre at the press, not added up move by
// move. 40 pixels right at zoom 4 move it 40 / 4 = 10 tiles left, and 20 pixels up move it 5 tiles
// down the map.
TEST_F(WorldMapViewTest, ADragFollowsThePointerAtTheTargetZoomUntilAGestureTakesIt) {
    initAndLoad();
    host.pressPointX = 200;
    host.pressPointY = 150;
    map.handleDrag(200, 150, true, true);
    EXPECT_TRUE(map.dragging());
    map.handleDrag(240, 130, true, false);
    EXPECT_EQ(map.centreX(), OriginViewX - 10);
    EXPECT_EQ(map.centreY(), OriginViewY - 5);  // up the screen is down the map

    map.setTargetZoom(50);  // the zoom is still 4; the drag takes the target's 2
    // The pointer has not moved, yet the same 40 and 20 pixels now count as 20 and 10 tiles from
    // the start of the drag. Adding up steps would have left the centre at -10 and -5.
    map.handleDrag(240, 130, true, false);
    EXPECT_EQ(map.centreX(), OriginViewX - 20);
    EXPECT_EQ(map.centreY(), OriginViewY - 10);

    host.dragging = true;  // the client's gesture handler in state 7, 9 or 12
    // The gesture ends the drag before the new pointer position is applied, so the centre keeps
    // its last place.
    map.handleDrag(300, 100, true, false);
    EXPECT_FALSE(map.dragging());
    EXPECT_EQ(map.centreX(), OriginViewX - 20);
    host.dragging = false;
    // The button is still held but this is no new press, so giving the pointer back does not
    // resume the old drag.
    map.handleDrag(300, 100, true, false);
    EXPECT_EQ(map.centreX(), OriginViewX - 20);  // ended: a new press starts one

    // A scroll target keeps a press from dragging.
    map.setCentre(displayX(OriginViewX + 40), displayY(OriginViewY));
    map.handleDrag(300, 100, true, true);
    EXPECT_FALSE(map.dragging());
}

// The second press must come soon enough and near enough on both axes. A gap of 500 ms and an
// offset of 25 pixels either way still pair, while 600 ms or 30 pixels on one axis do not.
TEST_F(WorldMapViewTest, ASecondPressCloseInTimeAndPlaceSendsTheHoveredTile) {
    initAndLoad();
    drawView();
    // At zoom 4 the 512 pixels across hold 128 tiles, and the 334 down hold 83.5, which counts as
    // 84.
    ASSERT_EQ(map.visibleWidth(), 128);
    ASSERT_EQ(map.visibleHeight(), 84);
    struct Case {
        std::uint64_t gapMs;
        std::int32_t dx;
        std::int32_t dy;
        bool sends;
    };
    const Case cases[] = {{400, 20, 20, true},
                          {500, 25, -25, true},
                          {600, 0, 0, false},
                          {400, 30, 0, false},
                          {400, 0, -30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gapMs << " ms, " << c.dx << ", " << c.dy);
        host.packets.clear();
        // One second separates the cases, so the first click of a case cannot pair with the last
        // click of the case before it.
        advanceMs(1000);
        click(256, 167);
        advanceMs(c.gapMs);
        click(256 + c.dx, 167 + c.dy);
        ASSERT_EQ(host.packets.size(), c.sends ? 1u : 0u);
        if (!c.sends) continue;
        EXPECT_EQ(host.packets[0].type, 59);
        const test::DecodedClientPacket packet = test::DecodeClientPacket(59, host.packets[0].body);
        ASSERT_TRUE(packet.error.empty()) << packet.error;
        EXPECT_EQ(packet.number("coord"), map.hoveredCoord().packed());
        if (c.dx == 20) {
            // Five tiles right of the centre and five rows down (4.75,
            // truncated towards the centre): display (740, 1309).
            EXPECT_EQ(map.hoveredCoord(), Coord(0, 41 * 64 + 36, 50 * 64 + 29));
            const std::int32_t packed = map.hoveredCoord().packed();
            // The raw body is compared as well as the decoded field: the packed coordinate must go
            // out in four bytes, lowest byte first.
            EXPECT_EQ(host.packets[0].body,
                      (std::vector<std::uint8_t>{static_cast<std::uint8_t>(packed),
                                                 static_cast<std::uint8_t>(packed >> 8),
                                                 static_cast<std::uint8_t>(packed >> 16),
                                                 static_cast<std::uint8_t>(packed >> 24)}));
        }
    }
}

// Four presses 300 ms apart make two pairs, 1 with 2 and 3 with 4. If a press that closed a pair
// could also open the next one, there would be three packets.
TEST_F(WorldMapViewTest, AThirdPressStartsANewPairAndStaffSendTheirTileInstead) {
    initAndLoad();
    drawView();
    for (std::int32_t press = 0; press < 4; ++press) {
        advanceMs(300);
        click(256, 167);
    }
    EXPECT_EQ(packetsOf(59), 2u);

    host.packets.clear();
    host.rights = 2;
    host.heldKeys = {82};
    advanceMs(1000);
    // With only one of the two keys held, a lone press sends neither a tile nor a packet. The
    // pause of a second keeps it from pairing with the press before.
    click(276, 187);
    EXPECT_TRUE(host.tilePositions.empty());
    host.heldKeys = {82, 81};
    advanceMs(1000);
    // With both keys held a single press is enough. The pixel is 20 right of and 20 below the
    // centre, as in the first double-click case, so it names the same tile.
    click(276, 187);
    using Tile = test::FixtureWorldMapHost::TilePosition;
    const std::vector<Tile> expected{Tile{41 * 64 + 36, 50 * 64 + 29, 0}};
    EXPECT_EQ(host.tilePositions, expected);
    EXPECT_TRUE(host.packets.empty());
}

// The loader takes one step per progress call, and only when its data is there. While group 1 is
// held the progress stays at 0 however often it is asked, and after the release it runs through
// 33, 66 and 100.
TEST_F(WorldMapViewTest, UntilTheLoaderIsDoneTheBarShowsAndNoElementAnswers) {
    test::InMemoryArchive& worldMap = *rig.fixtureArchive(19);
    // The group is held before init, so the loader cannot get it at its first request.
    worldMap.hold(1);  // the composite maps
    test::InitWorldMapOverRig(map, rig);
    for (std::int32_t tick = 0; tick < 3; ++tick) EXPECT_EQ(map.getLoadingProgress(), 0);
    drawView();
    EXPECT_FALSE(map.areaData()->loadTried());
    EXPECT_EQ(canvas.image()[static_cast<std::size_t>((167 - 38) * ViewCanvas::Width + 256)],
              0xFFFF0000u);  // the bar's frame
    map.processMouse(256, 167, true, 0, 0, ViewCanvas::Width, ViewCanvas::Height);
    EXPECT_TRUE(host.events.empty());
    EXPECT_FALSE(map.findNearestElement(F::WellElement, Coord(0, 704 + 16, 1344 + 21)));
    EXPECT_EQ(map.firstElement(), nullptr);

    worldMap.release(1);
    EXPECT_EQ(map.getLoadingProgress(), 33);
    EXPECT_EQ(map.getLoadingProgress(), 66);
    EXPECT_EQ(map.getLoadingProgress(), 100);
    EXPECT_TRUE(map.isLoaderReady());
}

// Changing the area resets the loader and takes its first step in the same call, so the progress
// reads 33 at once. Choosing the area already shown must not throw the progress away, which is why
// it stays at 66.
TEST_F(WorldMapViewTest, OnlyANewAreaRestartsTheLoaderAndTheMapFollowsThePlayer) {
    initAndLoad();
    ASSERT_EQ(map.getCurrentAreaId(), F::AreaId);
    map.setCurrentAreaById(F::IsleAreaId);
    EXPECT_EQ(map.getCurrentAreaId(), F::IsleAreaId);
    EXPECT_EQ(map.loader()->progress(), 33);  // set back and one step taken
    EXPECT_EQ(map.getLoadingProgress(), 66);
    map.setCurrentAreaById(F::IsleAreaId);
    EXPECT_EQ(map.loader()->progress(), 66);
    loadFully();

    // The tick's jump: into the main area, centred on the player.
    const std::int32_t isleTileX = F::IsleSourceSquareX * 64;
    const std::int32_t isleTileY = F::IsleSourceSquareY * 64;
    // Square 41 shows in the second column of the main area, so tile 36 in it is view column 64 +
    // 36 = 100. Square 50 is in the first row, which leaves 29 as it is.
    map.jumpToArea(0, 41 * 64 + 36, 50 * 64 + 29, false);
    EXPECT_EQ(map.getCurrentAreaId(), F::AreaId);
    EXPECT_EQ(map.centreX(), 100);
    EXPECT_EQ(map.centreY(), 29);
    EXPECT_EQ(map.loader()->progress(), 33);
    // Back into the isle; within it the view is not centred again.
    map.jumpToArea(0, isleTileX + 10, isleTileY + 20, false);
    EXPECT_EQ(map.getCurrentAreaId(), F::IsleAreaId);
    EXPECT_EQ(map.centreX(), 10);
    EXPECT_EQ(map.centreY(), 20);
    EXPECT_EQ(map.zoom(), 2.0f);  // the isle's default of 50
    map.jumpToArea(0, isleTileX + 40, isleTileY + 40, false);
    EXPECT_EQ(map.centreX(), 10);
    // Nowhere: nothing, unless forced to the main area.
    map.jumpToArea(0, 10, 10, false);
    EXPECT_EQ(map.getCurrentAreaId(), F::IsleAreaId);
    // The point belongs to no area, so there is nothing to centre on and the forced jump lands on
    // the main area's own origin.
    map.jumpToArea(0, 10, 10, true);
    EXPECT_EQ(map.getCurrentAreaId(), F::AreaId);
    EXPECT_EQ(map.centreX(), OriginViewX);
}

TEST_F(WorldMapViewTest, AnAreaWhoseOriginDoesNotConvertLeavesTheViewAsItWas) {
    std::vector<test::InMemoryGroup> groups = test::BuilderWorldMap().worldMap;
    test::WorldmapAreaRecord isle = test::BuilderWorldMap().isle;
    // Tile (100, 100) is outside the isle's source square, so the origin has no place in its
    // display. The area still changes, but centre and zoom stay, and the isle's default of 50 is
    // not applied either.
    isle.origin = Coord(0, 100, 100).packed();
    groups[0].files[1].data = test::EncodeWorldmapArea(isle);
    test::InMemoryArchive archive(test::NamedIndex{}, groups, 19, {.discardUnpacked = true});
    map.init(archive.archive(), rig.geographyArchive(), rig.groundArchive(), nullptr, {},
             rig.mapScenes());
    ASSERT_EQ(map.centreX(), OriginViewX);
    map.setCurrentAreaById(F::IsleAreaId);
    EXPECT_EQ(map.getCurrentAreaId(), F::IsleAreaId);
    EXPECT_EQ(map.centreX(), OriginViewX);
    EXPECT_EQ(map.centreY(), OriginViewY);
    EXPECT_EQ(map.zoom(), 4.0f);
}

// Flash time is counted in draws, not in clock time or the cycle argument, which stays 0. With the
// default period of 50 and count of 3, the 149th draw is still in the third period and the 150th
// ends the flashing.
TEST_F(WorldMapViewTest, FlashingStopsOnTheThirdWrapUnlessItFlashesForever) {
    initAndLoad();
    const auto frame = [this] { map.draw(0, 0, 32, 32, 0, canvas.toolkit); };
    map.flashElement(F::WellElement);
    for (std::int32_t i = 1; i < 150; ++i) frame();
    EXPECT_EQ(map.flashing(), MapElementIdSet{F::WellElement});
    EXPECT_EQ(map.flashPeriodsDone(), 2);
    frame();
    EXPECT_TRUE(map.flashing().empty());

    map.setFlashForever(true);
    map.flashCategory(F::LandmarksCategory);
    EXPECT_EQ(map.flashing(), (MapElementIdSet{F::WellElement, F::MillElement}));
    // 400 draws are eight periods, well past the count of three, so only the forever setting keeps
    // the set filled. An explicit stop still empties it.
    for (std::int32_t i = 0; i < 400; ++i) frame();
    EXPECT_FALSE(map.flashing().empty());
    map.stopFlashing();
    EXPECT_TRUE(map.flashing().empty());

    // Neither zero nor a negative value takes effect as given: the defaults 3 and 50 read back.
    map.setFlashCount(0);
    map.setFlashPeriod(-5);
    EXPECT_EQ(map.flashCount(), 3);
    EXPECT_EQ(map.flashPeriod(), 50);
    map.setFlashCount(2);
    map.setFlashPeriod(7);
    EXPECT_EQ(map.flashCount(), 2);
    EXPECT_EQ(map.flashPeriod(), 7);
    map.resetFlashCount();
    map.resetFlashPeriod();
    EXPECT_EQ(map.flashCount(), 3);
    EXPECT_EQ(map.flashPeriod(), 50);
}

// Elements and categories keep separate switches, and the hidden set is the union of both. The
// shop is hidden twice, so turning its category on again frees the anvil but leaves the shop to
// its own switch.
TEST_F(WorldMapViewTest, ShowingACategoryAgainRestoresOnlyWhatItHid) {
    initAndLoad();
    map.setElementEnabled(F::ShopElement, false);
    EXPECT_FALSE(map.isElementEnabled(F::ShopElement));
    EXPECT_EQ(map.hiddenElements(), MapElementIdSet{F::ShopElement});
    map.setCategoryEnabled(F::ServicesCategory, false);
    EXPECT_FALSE(map.isCategoryEnabled(F::ServicesCategory));
    EXPECT_TRUE(map.isElementEnabled(F::AnvilElement));  // hidden by its category only
    EXPECT_EQ(map.hiddenElements(), (MapElementIdSet{F::ShopElement, F::AnvilElement}));
    map.setCategoryEnabled(F::ServicesCategory, true);
    EXPECT_TRUE(map.isCategoryEnabled(F::ServicesCategory));
    EXPECT_EQ(map.hiddenElements(), MapElementIdSet{F::ShopElement});
    map.setElementEnabled(F::ShopElement, true);
    EXPECT_TRUE(map.hiddenElements().empty());
}

// The four events come from six calls: enter (15), stay (17), nothing outside, stay again (17),
// leave (16), nothing. The fourth call gives a stay and not an enter, because the outside call
// kept the hovered set.
TEST_F(WorldMapViewTest, HoverRunsEnterStayAndLeaveAndNothingWhileThePointerIsOutside) {
    initAndLoad();
    const WorldMapElement* harbour = nullptr;
    map.jumpTo(FirstDisplayX + 180, FirstDisplayY + 36);
    drawView();
    harbour = &element(F::HarbourElement);
    const std::int32_t x = harbour->m_screenX;
    const std::int32_t y = harbour->m_screenY;
    const auto hover = [&](std::int32_t px, std::int32_t py, bool inside) {
        map.processMouse(px, py, inside, 0, 0, ViewCanvas::Width, ViewCanvas::Height);
    };
    hover(x, y, true);
    hover(x, y, true);
    hover(x, y, false);  // outside: the set stays, no event
    hover(x, y, true);
    hover(3, 3, true);
    hover(3, 3, false);
    const std::vector<std::int32_t> expected{15, 17, 17, 16};
    ASSERT_EQ(host.events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const ScriptEvent& event = host.events[i];
        EXPECT_EQ(event.trigger, expected[i]);
        ASSERT_EQ(event.args.size(), 3u);
        EXPECT_EQ(event.args[0],
                  ScriptValue::element(F::HarbourElement, harbour->m_worldCoord.packed(),
                                       harbour->m_displayCoord.packed()));
        // A leave event carries the pointer's new position, (3, 3), and not the last one over the
        // element.
        EXPECT_EQ(event.args[1].intValue, i < 3 ? x : 3);
        EXPECT_EQ(event.args[2].intValue, i < 3 ? y : 3);
    }

    // While a scroll runs nothing is hovered.
    host.events.clear();
    hover(x, y, true);
    // Setting the target is enough, as no scroll update runs here. The next call hovers nothing
    // although the pointer is still on the element, and so it reports a leave.
    map.setCentre(FirstDisplayX + 20, FirstDisplayY + 36);
    hover(x, y, true);
    ASSERT_EQ(host.events.size(), 2u);
    EXPECT_EQ(host.events[1].trigger, 16);
}

TEST_F(WorldMapViewTest, TheFirstElementWithOptionsAddsThemFromTheFifthDown) {
    initAndLoad();
    const std::int32_t shopX = FirstDisplayX + 64 + 24;
    const std::int32_t shopY = FirstDisplayY + 24;
    map.jumpTo(shopX, shopY);
    drawView();
    const WorldMapElement* shop = nullptr;
    // The element may have several instances, so the one wanted is picked by its display tile.
    for (const auto& instance : table().at(F::ShopElement))
        if (instance->m_displayCoord == Coord(0, shopX, shopY)) shop = instance.get();
    ASSERT_NE(shop, nullptr);
    map.addMenuEntries(0, 0, ViewCanvas::Width, ViewCanvas::Height, shop->m_screenX,
                       shop->m_screenY);
    using Entry = test::FixtureWorldMapHost::MenuEntry;
    const std::int32_t world = shop->m_worldCoord.packed();
    const std::int32_t display = shop->m_displayCoord.packed();
    EXPECT_EQ(host.menuEntries, (std::vector<Entry>{{"Trade", "Shop", 1010, 0, world, display},
                                                    {"Browse", "Shop", 1008, 0, world, display}}));

    // The menu number becomes a script trigger, 1010 giving 12, with the element as its only
    // argument. 1013 still raises an event, but with the component trigger.
    map.triggerElementOp(1010, F::ShopElement, world, display);
    map.triggerElementOp(1013, F::ShopElement, world, display);
    ASSERT_EQ(host.events.size(), 2u);
    EXPECT_EQ(host.events[0].trigger, 12);
    EXPECT_EQ(host.events[0].args,
              std::vector<ScriptValue>{ScriptValue::element(F::ShopElement, world, display)});
    EXPECT_EQ(host.events[1].trigger, ScriptEvent::ComponentTrigger);
}

// Distance counts on both axes while the plane is ignored: a point on plane 2 finds the well on
// plane 0. From column 32 the wells at 20 and 44 are both 12 tiles away, and the first one wins.
TEST_F(WorldMapViewTest, TheNearestInstanceIsTheOneOnTheTileElseTheFirstOfEqualOnes) {
    initAndLoad();
    map.setCurrentAreaById(F::IsleAreaId);
    loadFully();
    drawView();
    const std::int32_t x0 = F::IsleSquareX * 64;
    const std::int32_t y0 = F::IsleSquareY * 64;
    struct Case {
        Coord at;
        std::int32_t id;
        std::optional<Coord> nearest;
    };
    const Case cases[] = {
        {Coord(2, x0 + 44, y0 + 32), F::WellElement, Coord(0, x0 + 44, y0 + 32)},  // on it
        {Coord(0, x0 + 32, y0 + 32), F::WellElement, Coord(0, x0 + 20, y0 + 32)},  // a tie
        {Coord(0, x0 + 40, y0 + 50), F::WellElement, Coord(0, x0 + 44, y0 + 32)},
        {Coord(0, x0 + 32, y0 + 32), F::MillElement, std::nullopt},  // no instance
        {Coord(0, x0 + 70, y0 + 32), F::WellElement, std::nullopt},  // outside the area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.toString());
        EXPECT_EQ(map.findNearestElement(c.id, c.at), c.nearest);
    }

    std::vector<std::int32_t> ids;
    // The walk visits instances, not distinct ids, so the well appears twice. Once it has ended,
    // asking again still gives null.
    for (auto element = map.firstElement(); element; element = map.nextElement())
        ids.push_back(element->getElementId());
    EXPECT_EQ(ids, (std::vector<std::int32_t>{F::WellElement, F::WellElement, F::HarbourElement}));
    EXPECT_EQ(map.nextElement(), nullptr);
}

}  // namespace
}  // namespace mrth::tarnwick::worldmaptest
