// The sample world's world map as the local world serves it and
// worldmapinfo --draw writes it: the village's area whole at 1, 4 and 8
// pixels per tile through the client's square renderer (no map scenes:
// the program's set is empty), against the committed goldens; the view
// the world-map window shows after a login as worldmapinfo --view writes
// it (the program trial holds the window to the same golden); and the
// window's hover script found for each element as the client looks it up.
// After an intended change, rewrite the goldens with MRTH_UPDATE_GOLDEN=1.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cachebuilder/SampleCache.h"
#include "cachebuilder/SampleCacheArchives.h"
#include "sampleworld/SampleWorld.h"
#include "sampleworld/SampleWorldIds.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "worldmapinfo/WorldMapPlayerView.h"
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

TEST(SampleWorldMap, TheWindowsViewOfThePlayersStartEqualsItsGolden) {
    using Ids = SampleWorldIds::WorldMap;
    SampleCache cache;
    std::string error;
    ASSERT_TRUE(BuildSampleWorldCache(cache, error)) << error;
    const std::unique_ptr<WorldMapRig> rig = WorldMapRig::FromCache(cache, error);
    ASSERT_TRUE(rig) << error;
    const WorldMapImage view = DrawPlayerView(*rig, Ids::MapWidth, Ids::MapHeight);
    ASSERT_EQ(view.pixels.size(), static_cast<std::size_t>(Ids::MapWidth * Ids::MapHeight));
    EXPECT_EQ(WorldMapImageAgainstGolden(std::string(MRTH_SOURCE_DIR) +
                                             "/tools/sampleworld/tests/golden/village-view.png",
                                         view),
              "");
}

TEST(SampleWorldMap, EveryElementsHoverFindsTheWindowsScript) {
    using Ids = SampleWorldIds::WorldMap;
    SampleCache cache;
    std::string error;
    ASSERT_TRUE(BuildSampleWorldCache(cache, error)) << error;
    constexpr std::int32_t ScriptArchive = 12;
    SampleCacheArchives archives(cache, {ScriptArchive});
    ASSERT_NE(archives.archive(ScriptArchive), nullptr);
    tarnwick::ScriptLoader loader;
    loader.setArchive(archives.archive(ScriptArchive));
    constexpr std::int32_t Enter = 15;  // the pointer enters an element
    for (const std::int32_t element :
         {Ids::VillageElement, Ids::WellElement, Ids::CottageElement}) {
        const tarnwick::ClientScriptHandle script = loader.findTriggerScript(Enter, element, 0);
        ASSERT_TRUE(script) << element;
        EXPECT_EQ(script->trigger, Enter);
    }
    // Leaving (16) runs nothing.
    EXPECT_FALSE(loader.findTriggerScript(Enter + 1, Ids::WellElement, 0));
}

}  // namespace
}  // namespace mrth::test
