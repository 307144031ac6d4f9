// The village built through the client's loader from the sample world's
// cache: every location placed with its models, the minimap showing each
// floor in its own hue (a misread grid or swapped floor ids show there),
// and the collision map blocking exactly the tiles region.txt marks
// blocked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <map>
#include <string>

#include "cachebuilder/SampleRegion.h"
#include "regionminimap/RegionMinimap.h"
#include "sampleworld/SampleWorld.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldViews.h"
#include "sceneview/CacheRegion.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/LocationDecoder.h"

namespace mrth::test {
namespace {

constexpr std::int32_t Side = RegionMap::Side;

class SampleWorldRegion : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_world = TheSampleWorld(error);
        ASSERT_NE(m_world, nullptr) << error;
        m_region = BuildSampleWorldRegion(error);
        ASSERT_NE(m_region, nullptr) << error;
    }
    const RegionMap& map() const { return m_world->map; }
    // The terrain file's tile under a region tile.
    const TerrainTile& TerrainAt(std::int32_t x, std::int32_t y) const {
        const std::int32_t worldX = SampleRegionBaseX + x;
        const std::int32_t worldY = SampleRegionBaseY + y;
        return m_world->content.terrain.at({worldX / 64, worldY / 64}).at(0, worldX % 64, worldY % 64);
    }

    std::shared_ptr<const SampleWorld> m_world;
    std::unique_ptr<CacheRegion> m_region;
};

TEST_F(SampleWorldRegion, EveryLocationIsPlacedWithItsModels) {
    std::size_t written = 0;
    for (const auto& [square, locations] : m_world->content.locations) written += locations.size();
    EXPECT_EQ(m_region->placed().size(), written);
    // One location a scenery mark (a well once for its four tiles), a roof
    // a house, and the two that only sound.
    std::size_t scenery = map().houses.size() + 2;
    for (const RegionMap::Placement& mark : map().placements) {
        scenery += mark.mark == RegionMark::Tree || mark.mark == RegionMark::Pine ||
                   mark.mark == RegionMark::Rock || mark.mark == RegionMark::Wall ||
                   mark.mark == RegionMark::Fence || mark.mark == RegionMark::Well;
    }
    EXPECT_EQ(written, scenery);
    for (const tarnwick::LocRef& placed : m_region->placed()) {
        ASSERT_NE(placed.m_type, nullptr);
        EXPECT_TRUE(placed.m_type->areModelsReady()) << placed.m_type->m_id;
    }
    // Nothing any definition names is missing from the models archive.
    for (const std::int32_t model : ModelIdsNamedBy(m_world->content.definitions))
        EXPECT_TRUE(m_world->content.models.contains(model)) << model;
}

// The bell rings beside the arrival tile, the well's water drips beside
// the well; both carry their sounds from the cache.
TEST_F(SampleWorldRegion, TheBellSoundsBesideTheArrivalAndTheWaterBesideTheWell) {
    using SoundLoc = SampleWorldIds::SoundLoc;
    const RegionMap::Placement* start = map().first(RegionMark::Start);
    const RegionMap::Placement* well = map().first(RegionMark::Well);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(well, nullptr);
    std::map<std::int32_t, const tarnwick::LocRef*> found;
    for (const tarnwick::LocRef& placed : m_region->placed()) {
        if (placed.m_type &&
            (placed.m_type->m_id == SoundLoc::Bell || placed.m_type->m_id == SoundLoc::WellWater))
            found[placed.m_type->m_id] = &placed;
    }
    ASSERT_EQ(found.size(), 2U);
    const tarnwick::LocRef& bell = *found[SoundLoc::Bell];
    const tarnwick::LocRef& water = *found[SoundLoc::WellWater];
    // The region's tiles are the map's.
    EXPECT_LE(std::abs(bell.m_x - start->x) + std::abs(bell.m_y - start->y), 2);
    EXPECT_EQ(water.m_y, well->y);
    EXPECT_GE(water.m_x, well->x + well->sizeX);
    EXPECT_LE(water.m_x - (well->x + well->sizeX), 2);
    EXPECT_TRUE(bell.m_type->hasAmbientSound());
    EXPECT_EQ(bell.m_type->m_ambientSoundId, SampleWorldIds::Sound::BellLoop);
    EXPECT_EQ(bell.m_type->m_ambientSoundRange, SoundLoc::BellRange);
    EXPECT_TRUE(water.m_type->hasAmbientSound());
    EXPECT_EQ(water.m_type->m_ambientSoundId, -1);
    EXPECT_EQ(water.m_type->m_ambientSoundIds,
              (std::vector<std::int32_t>{SampleWorldIds::Sound::HighDrip,
                                         SampleWorldIds::Sound::LowDrip}));
    EXPECT_EQ(water.m_type->m_ambientSoundValueA, SoundLoc::WaterMinDelay);
    EXPECT_EQ(water.m_type->m_ambientSoundValueB, SoundLoc::WaterMaxDelay);
    EXPECT_EQ(water.m_type->m_ambientSoundRange, SoundLoc::WaterRange);
    for (const std::int32_t effect :
         {SampleWorldIds::Sound::BellLoop, SampleWorldIds::Sound::HighDrip,
          SampleWorldIds::Sound::LowDrip})
        EXPECT_TRUE(m_world->content.soundEffects.contains(effect)) << effect;
}

// Hue in degrees of an RGB pixel; -1 for a grey one.
double Hue(std::uint32_t pixel) {
    const double r = (pixel >> 16 & 0xFF) / 255.0;
    const double g = (pixel >> 8 & 0xFF) / 255.0;
    const double b = (pixel & 0xFF) / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    if (max - min < 0.04) return -1;
    double hue = max == r   ? (g - b) / (max - min)
                 : max == g ? 2 + (b - r) / (max - min)
                            : 4 + (r - g) / (max - min);
    hue *= 60;
    return hue < 0 ? hue + 360 : hue;
}

TEST_F(SampleWorldRegion, TheMinimapShowsEachFloorInItsHue) {
    constexpr std::int32_t Block = 4;
    const std::vector<std::uint32_t> image = PaintRegionMinimap(m_region->scene(), 0, Block);
    struct Band {
        RegionFloor floor;
        double from;
        double to;
    };
    const Band bands[] = {
        {RegionFloor::Grass, 75, 140},     {RegionFloor::Path, 20, 45},
        {RegionFloor::Water, 195, 235},    {RegionFloor::Sand, 35, 55},
        {RegionFloor::HouseFloor, 15, 45},
    };
    std::map<RegionFloor, std::int32_t> checked;
    // Tiles of one floor: a half-tile where a path turns shows two.
    for (std::int32_t x = 1; x < Side - 5; ++x) {
        for (std::int32_t y = 1; y < Side - 5; ++y) {
            const RegionFloor floor = map().at(x, y).floor;
            const auto band = std::find_if(std::begin(bands), std::end(bands),
                                           [floor](const Band& b) { return b.floor == floor; });
            if (TerrainAt(x, y).overlayShape != 0 || band == std::end(bands)) continue;
            const std::size_t row = static_cast<std::size_t>((Side - 1 - y) * Block + Block / 2);
            const std::uint32_t pixel =
                image[row * Side * Block + static_cast<std::size_t>(x * Block + Block / 2)];
            const double hue = Hue(pixel);
            EXPECT_TRUE(hue >= band->from && hue <= band->to)
                << "tile (" << x << ", " << y << ") has hue " << hue << " (" << std::hex << pixel
                << ")";
            ++checked[floor];
        }
    }
    EXPECT_GT(checked[RegionFloor::Grass], 1000);
    EXPECT_GT(checked[RegionFloor::Path], 100);
    EXPECT_GT(checked[RegionFloor::Water], 20);
    EXPECT_GT(checked[RegionFloor::HouseFloor], 4);
    EXPECT_GT(checked[RegionFloor::Sand], 10);
}

TEST_F(SampleWorldRegion, TheCollisionMapBlocksExactlyTheMarkedTiles) {
    // A walker is kept off an object's and a blocked floor's tile.
    constexpr std::uint32_t Blocking = 0x100 | 0x40000 | 0x200000;
    const tarnwick::CollisionMap& ground = m_region->collision()[0];
    std::int32_t blocked = 0;
    std::int32_t doors = 0;
    // Inside the region's border (x, y 0 and 99 up are out of bounds).
    for (std::int32_t x = 1; x < 99; ++x) {
        for (std::int32_t y = 1; y < 99; ++y) {
            const RegionTile& tile = map().at(x, y);
            const bool marked = tile.floor == RegionFloor::Water || MarkBlocks(tile.mark);
            const std::uint32_t flags = ground.flagAt(x, y);
            if (marked) {
                EXPECT_NE(flags & Blocking, 0u) << "(" << x << ", " << y << ") is free";
                ++blocked;
            } else {
                // Path, grass, sand, floors and door gaps are free: no flag
                // at all (no scenery stands on tile edges).
                EXPECT_EQ(flags, 0u) << "(" << x << ", " << y << ") is blocked";
                doors += tile.mark == RegionMark::Door;
            }
        }
    }
    EXPECT_GT(blocked, 100);
    EXPECT_GE(doors, 1);
}

}  // namespace
}  // namespace mrth::test
