#pragma once
// The world map over the builder-made world (the fixture's main area and
// its isle), on a fake process clock, with a recording host.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/Clock.h"
#include "core/SharedArray.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"
#include "tarnwick/morvith3/worldmap/WorldMapAreaData.h"
#include "tarnwick/morvith3/worldmap/WorldMapLoader.h"
#include "testsupport/FakeClock.h"
#include "worldmapinfo/WorldMapFixture.h"
#include "worldmapinfo/WorldMapRig.h"
#include "worldmapinfo/WorldMapViewFixture.h"

namespace mrth::tarnwick::worldmaptest {

using F = test::WorldMapFixture;

// A canvas of the benchmark's view size.
struct ViewCanvas {
    static constexpr std::int32_t Width = 512;
    static constexpr std::int32_t Height = 334;

    ViewCanvas()
        : pixels(SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(Width * Height))),
          toolkit(pixels, Width, Height) {}
    std::vector<std::uint32_t> image() const {
        return {pixels.data(), pixels.data() + pixels.size()};
    }

    SharedArray<std::uint32_t> pixels;
    SoftwarePixToolkit toolkit;
};

class WorldMapViewRig : public ::testing::Test {
protected:
    // The main area's origin in view tiles, and its display square's corner.
    static constexpr std::int32_t OriginViewX = 95;
    static constexpr std::int32_t OriginViewY = 34;
    static constexpr std::int32_t FirstDisplayX = F::FirstSquareX * 64;
    static constexpr std::int32_t FirstDisplayY = F::FirstSquareY * 64;

    WorldMapViewRig() : m_installed(m_clock) {}

    // init, then loading steps until the loader is ready (or 10 ticks).
    void initAndLoad() {
        test::InitWorldMapOverRig(map, rig);
        loadFully();
    }
    void loadFully() {
        for (std::int32_t tick = 0; tick < 10 && !map.isLoaderReady(); ++tick)
            (void)map.getLoadingProgress();
    }
    void advanceMs(std::uint64_t ms) { m_clock.AdvanceMilliseconds(ms); }
    // Draws the map over the whole canvas until every square is in.
    void drawView(std::int32_t cycle = 0) {
        for (std::int32_t frame = 0; frame < 4; ++frame)
            map.draw(0, 0, ViewCanvas::Width, ViewCanvas::Height, cycle, canvas.toolkit);
    }
    const WorldMapAreaData::ElementTable& table() { return map.areaData()->getElementTable(); }
    // The first instance of the element in the current area.
    const WorldMapElement& element(std::int32_t id) { return *table().at(id).front(); }

    test::FakeClock m_clock{5'000'000'000'000};
    ScopedProcessClock m_installed;
    test::WorldMapRig rig;
    test::FixtureWorldMapHost host;
    WorldMap map{host};
    ViewCanvas canvas;
};

}  // namespace mrth::tarnwick::worldmaptest
