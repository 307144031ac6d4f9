#pragma once
// The sample region's minimap as a user who logs in to the local world's
// test content sees it: the region built with its locations, the minimap's
// sets from the builder's sprites, the local player on the login tile, the
// guard and the coin the server puts beside it, drawn into the sample
// interface's 150 x 150 minimap component at a yaw, with or without the
// walk flag. The program trial compares the client's canvas with it.

#include <cstdint>
#include <memory>
#include <vector>

#include "minimapcard/MinimapFixture.h"
#include "regionminimap/RegionMinimap.h"

namespace mrth::tarnwick {
class Minimap;
class Scene;
}  // namespace mrth::tarnwick

namespace mrth::test {

// The palette a program trial gives its client before the region loads.
inline constexpr double SampleMinimapBrightness = 0.8;
inline constexpr std::int32_t SampleMinimapPaletteSeed = 4242;

class SampleRegionMinimap {
public:
    // The region built with the colours (a trial reads the tint its
    // client's build took from floorTint()).
    explicit SampleRegionMinimap(const SampleRegionColours& colours);
    ~SampleRegionMinimap();
    SampleRegionMinimap(const SampleRegionMinimap&) = delete;
    SampleRegionMinimap& operator=(const SampleRegionMinimap&) = delete;

    bool built() const { return m_built; }
    tarnwick::Scene& scene() { return *m_scene; }
    tarnwick::Minimap& minimap() { return *m_minimap; }
    FixtureMinimapHost& host() { return m_host; }
    const tarnwick::ComponentHandle& component() const { return m_component; }

    // The component drawn at the yaw, the flag on (flagX, flagY) unless
    // flagX is 0: side x side pixels, 0 outside the disc.
    std::vector<std::uint32_t> frame(std::int32_t yaw, std::int32_t flagX, std::int32_t flagY);

private:
    std::unique_ptr<tarnwick::Scene> m_scene;
    FixtureMinimapHost m_host;
    std::unique_ptr<tarnwick::Minimap> m_minimap;
    tarnwick::ComponentHandle m_component;
    bool m_built = false;
};

// SampleRegionMinimap::frame as a PNG file; empty when the region did not
// build.
std::vector<std::uint8_t> SampleMinimapFramePng(const SampleRegionColours& colours,
                                                std::int32_t yaw, std::int32_t flagX,
                                                std::int32_t flagY);

}  // namespace mrth::test
