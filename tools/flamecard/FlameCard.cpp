#include "flamecard/FlameCard.h"

#include "core/LcgRandom.h"
#include "pixtestcard/TestCard.h"
#include "tarnwick/morvith3/login/TitleFlame.h"
#include "toolkitrecorder/RecordingPixToolkit.h"

namespace mrth::test {

std::vector<std::uint32_t> FlameCardPixels() {
    SetLcgSeed(FlameCardSeed);
    tarnwick::TitleFlame flame({});
    RecordingPixToolkit toolkit(FlameCardWidth, FlameCardHeight);
    for (std::int32_t clock = 1; clock <= FlameCardCycles; ++clock) {
        toolkit.Clear();
        flame.draw(-10, clock, toolkit);
        flame.draw(170, clock, toolkit);
    }
    const auto& raster = toolkit.Raster();
    return std::vector<std::uint32_t>(raster.begin(), raster.end());
}

std::vector<std::uint8_t> FlameCardPng() {
    return ArgbPng(FlameCardWidth, FlameCardHeight, FlameCardPixels());
}

}  // namespace mrth::test
