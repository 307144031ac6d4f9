// The areas worldmapinfo --draw writes, against their goldens: the
// builder-made area and the local world's sample area, whole, at 1, 4 and
// 8 pixels per tile.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cachebuilder/LoadingCache.h"
#include "worldmapinfo/WorldMapRig.h"
#include "WorldMapTestSupport.h"

namespace mrth::tarnwick {
namespace {

void ExpectCards(test::WorldMapRig& rig, const std::string& prefix) {
    ASSERT_TRUE(rig.load()) << rig.areaName();
    for (const std::int32_t size : test::CardPixelsPerTile) {
        SCOPED_TRACE(size);
        const test::WorldMapImage image = rig.drawArea(size);
        worldmaptest::ExpectGolden(prefix + "-" + std::to_string(size) + ".png", image.width,
                                   image.height, image.pixels);
    }
}

TEST(WorldMapCard, TheBuilderAreaAtEachSizeEqualsItsGoldens) {
    test::WorldMapRig rig;
    ExpectCards(rig, "fixture");
}

TEST(WorldMapCard, TheSampleAreaAtEachSizeEqualsItsGoldens) {
    std::string error;
    const auto rig = test::WorldMapRig::FromCache(test::BuildLoadingCache(), error);
    ASSERT_TRUE(rig) << error;
    EXPECT_EQ(rig->areaName(), "mainland");
    ExpectCards(*rig, "sample");
}

}  // namespace
}  // namespace mrth::tarnwick
