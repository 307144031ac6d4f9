#pragma once
// The minimap tests' rig: the fixture region built into a scene, its host,
// and a minimap with the fixture's sprites loaded and its image rendered
// for level 0; the local player on tile (12, 10).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/LcgRandom.h"
#include "minimapcard/MinimapFixture.h"
#include "pixtestcard/TestCard.h"
#include "tarnwick/morvith3/cache/GraphicsDefaults.h"
#include "tarnwick/morvith3/interface/ComponentGraphics.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"
#include "testsupport/FileBytes.h"

namespace mrth::tarnwick::minimaptest {

inline constexpr std::int32_t FineCentre(std::int32_t tile) {
    return tile * 128 + 64;
}

class MinimapRig : public ::testing::Test {
protected:
    MinimapRig() {
        SetLcgSeed(4242);  // the palette's jitter
        Rasteriser3D::setBrightness(0.8);
        test::BuildMinimapFixtureScene(scene, host);
        test::LoadMinimapFixture(minimap);
        minimap.render(0, &scene);
        minimap.setRenderedLevel(0);
        MinimapView& view = host.viewState;
        view.hasLocalPlayer = true;
        view.localIndex = 1;
        view.fineX = FineCentre(12);
        view.fineY = FineCentre(10);
    }

    Scene scene{4, 104, 104, Scene::MinDrawDistance};
    test::FixtureMinimapHost host;
    Minimap minimap{host};
};

// The golden PNG's pixels beside a card's: a failure names the first few
// pixels that differ.
inline void ExpectGolden(const std::string& name, std::int32_t width, std::int32_t height,
                         const std::vector<std::uint32_t>& card) {
    const std::string path =
        std::string(MRTH_SOURCE_DIR) + "/libs/tarnwick/morvith3/worldmap/tests/golden/" + name;
    const std::vector<std::uint32_t> golden =
        test::PngArgb(test::ReadFileBytes(path), width, height);
    ASSERT_EQ(golden.size(), card.size()) << path;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < card.size(); ++i) {
        if (card[i] != golden[i] && differing++ < 5) {
            ADD_FAILURE() << name << " pixel (" << i % static_cast<std::size_t>(width) << ", "
                          << i / static_cast<std::size_t>(width) << ") " << std::hex << card[i]
                          << " where the golden has " << golden[i];
        }
    }
    EXPECT_EQ(differing, 0u) << name;
}

}  // namespace mrth::tarnwick::minimaptest
