// The sample world's world map as the local world serves it and
// worldmapinfo --draw writes it: the village's area whole at 1, 4 and 8
// pixels per tile through the client's square renderer (no map scenes:
// the program's set is empty), against the committed goldens. After an
// intended change, rewrite them with MRTH_UPDATE_GOLDEN=1.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cachebuilder/SampleCache.h"
#include "sampleworld/SampleWorld.h"
#include "worldmapinfo/WorldMapRig.h"

namespace mrth::test {
namespace {

TEST(SampleWorldMap, TheVillageAtEachSizeEqualsItsGoldens) {
    SampleCache cache;
    std::string error;
    ASSERT_TRUE(BuildSampleWorldCache(cache, error)) << error;
    const std::unique_ptr<WorldMapRig> rig = WorldMapRig::FromCache(cache, error);
    ASSERT_TRUE(rig) << error;
    EXPECT_EQ(rig->areaName(), "village");
    ASSERT_TRUE(rig->load());
    for (const std::int32_t size : CardPixelsPerTile) {
        SCOPED_TRACE(size);
        const std::string path = std::string(MRTH_SOURCE_DIR) + "/tools/sampleworld/tests/golden/" +
                                 rig->areaName() + "-" + std::to_string(size) + ".png";
        EXPECT_EQ(WorldMapImageAgainstGolden(path, rig->drawArea(size)), "");
    }
}

}  // namespace
}  // namespace mrth::test
