// What the world map draws into a 512 x 334 component, held against
// goldens (MRTH_UPDATE_GOLDEN=1 rewrites them): the loading bar at 0 and at
// 66, a loaded view of the main area with its icons and labels, the same
// view with the staff's coordinate line, and the overview.
#include <gtest/gtest.h>

#include "WorldMapTestSupport.h"
#include "WorldMapViewTestSupport.h"

namespace mrth::tarnwick::worldmaptest {
namespace {

class WorldMapDrawTest : public WorldMapViewRig {
protected:
    void expectCanvas(const std::string& name) {
        ExpectGolden(name, ViewCanvas::Width, ViewCanvas::Height, canvas.image());
    }
};

TEST_F(WorldMapDrawTest, TheLoadingBarShowsTheProgress) {
    struct Case {
        std::int32_t heldGroup;  // of the world-map archive
        std::int32_t progress;
        const char* golden;
    };
    const Case cases[] = {{1, 0, "worldmap-loading-0.png"}, {3, 66, "worldmap-loading-66.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        test::WorldMapRig held;
        held.fixtureArchive(19)->hold(c.heldGroup);
        WorldMap loading(host);
        test::InitWorldMapOverRig(loading, held);
        for (std::int32_t tick = 0; tick < 4; ++tick) (void)loading.getLoadingProgress();
        ASSERT_EQ(loading.loader()->progress(), c.progress);
        canvas.toolkit.FillRect(0, 0, ViewCanvas::Width, ViewCanvas::Height, 0x808080);
        loading.draw(0, 0, ViewCanvas::Width, ViewCanvas::Height, 0, canvas.toolkit);
        expectCanvas(c.golden);
    }
}

TEST_F(WorldMapDrawTest, ALoadedViewDrawsSquaresIconsAndLabels) {
    initAndLoad();
    // The village square's houses, shop and anvils, the lake's edge.
    map.jumpTo(FirstDisplayX + 100, FirstDisplayY + 40);
    drawView();
    expectCanvas("worldmap-view.png");

    // Staff with the coordinate shown see the tile under the pointer.
    host.rights = 2;
    map.setShowCoordinate(true);
    map.handleDrag(300, 200, false, false);
    drawView();
    expectCanvas("worldmap-view-coord.png");

    // The overview of the whole area.
    map.draw(0, 0, ViewCanvas::Width, ViewCanvas::Height, 0, canvas.toolkit);
    map.drawOverview(0, 0, ViewCanvas::Width, ViewCanvas::Height, canvas.toolkit);
    expectCanvas("worldmap-overview.png");
}

TEST_F(WorldMapDrawTest, WithoutTheirRightsOrTheFlagNoCoordinateIsDrawn) {
    initAndLoad();
    map.jumpTo(FirstDisplayX + 100, FirstDisplayY + 40);
    drawView();
    map.handleDrag(300, 200, false, false);
    drawView();
    const std::vector<std::uint32_t> plain = canvas.image();
    host.rights = 1;
    map.setShowCoordinate(true);
    drawView();
    EXPECT_EQ(canvas.image(), plain);
    host.rights = 2;
    map.setShowCoordinate(false);
    drawView();
    EXPECT_EQ(canvas.image(), plain);
}

}  // namespace
}  // namespace mrth::tarnwick::worldmaptest
