#pragma once
// The sample region's minimap as a user who logs in to the local world sees
// it, drawn into the 150 x 150 minimap component at a yaw, with or without
// the walk flag. The program trials compare the client's canvas with it.
//
// Of the test content: the region built with its locations, the minimap's
// sets from the builder's sprites, the local player on the login tile, the
// guard and the coin the server puts beside it. Of the sample world: its
// cache's region built as the client builds it (textured floors in their
// textures' average colours), the sets and the mask from its cache's
// sprites, the player on the start mark, the villager and the ground items
// on theirs.

#include <cstdint>
#include <memory>
#include <vector>

#include "minimapcard/MinimapFixture.h"
#include "regionminimap/RegionMinimap.h"
#include "sceneview/CacheRegion.h"

namespace mrth::tarnwick {
class Archive;
struct GraphicsDefaults;
class Minimap;
class Scene;
}  // namespace mrth::tarnwick

namespace mrth::test {

// The palette a program trial gives its client before the region loads
// (the one a cache's region is built with).
inline constexpr double SampleMinimapBrightness = CacheRegionBrightness;
inline constexpr std::int32_t SampleMinimapPaletteSeed = CacheRegionPaletteSeed;

enum class MinimapWorld { TestContent, SampleWorld };

class SampleRegionMinimap {
public:
    // The region built with the colours (a trial reads the tint its
    // client's build took from floorTint()).
    explicit SampleRegionMinimap(const SampleRegionColours& colours,
                                 MinimapWorld world = MinimapWorld::TestContent);
    ~SampleRegionMinimap();
    SampleRegionMinimap(const SampleRegionMinimap&) = delete;
    SampleRegionMinimap& operator=(const SampleRegionMinimap&) = delete;

    bool built() const { return m_built; }
    tarnwick::Scene& scene() { return *m_sceneInUse; }
    tarnwick::Minimap& minimap() { return *m_minimap; }
    FixtureMinimapHost& host() { return m_host; }
    const tarnwick::ComponentHandle& component() const { return m_component; }

    // The component drawn at the yaw, the flag on (flagX, flagY) unless
    // flagX is 0: side x side pixels, 0 outside the disc.
    std::vector<std::uint32_t> frame(std::int32_t yaw, std::int32_t flagX, std::int32_t flagY);

private:
    void buildTestContent(const SampleRegionColours& colours);
    void buildSampleWorld(const SampleRegionColours& colours);
    void setUp(tarnwick::Archive& sprites, const tarnwick::GraphicsDefaults& defaults);
    void placePlayer(std::int32_t x, std::int32_t y);

    std::unique_ptr<tarnwick::Scene> m_scene;
    // The sample world's cache and region (its definitions installed while
    // it lives).
    std::unique_ptr<SampleCache> m_cache;
    std::unique_ptr<CacheRegion> m_region;
    tarnwick::Scene* m_sceneInUse = nullptr;
    FixtureMinimapHost m_host;
    std::unique_ptr<tarnwick::Minimap> m_minimap;
    tarnwick::ComponentHandle m_component;
    bool m_built = false;
};

// SampleRegionMinimap::frame as a PNG file; empty when the region did not
// build.
std::vector<std::uint8_t> SampleMinimapFramePng(const SampleRegionColours& colours,
                                                std::int32_t yaw, std::int32_t flagX,
                                                std::int32_t flagY,
                                                MinimapWorld world = MinimapWorld::TestContent);

}  // namespace mrth::test
