// The builder-made area as worldmapinfo --draw writes it, whole, at 1, 4
// and 8 pixels per tile, against its goldens (the sample world's village
// is held in sampleworld_tests).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "worldmapinfo/WorldMapRig.h"
#include "WorldMapTestSupport.h"

namespace mrth::tarnwick {
namespace {

TEST(WorldMapCard, TheBuilderAreaAtEachSizeEqualsItsGoldens) {
    test::WorldMapRig rig;
    ASSERT_TRUE(rig.load());
    for (const std::int32_t size : test::CardPixelsPerTile) {
        SCOPED_TRACE(size);
        const test::WorldMapImage image = rig.drawArea(size);
        worldmaptest::ExpectGolden(rig.areaName() + "-" + std::to_string(size) + ".png", image.width,
                                   image.height, image.pixels);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
