#pragma once
// A map element's text label as the square renderer lays it out: its size
// entry, its lines, the widest line's width and the height in pixels. It
// hangs centred below the element's anchor.

#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/morvith3/worldmap/WorldMapLabelSize.h"

namespace mrth::tarnwick {

struct WorldMapLabel {
    const WorldMapLabelSize* size = &WorldMapLabelSize::fromId(-1);
    std::string text;
    std::vector<std::string> lines;
    std::int32_t width = 0;
    std::int32_t height = 0;

    // The zoom is pixels per tile.
    [[nodiscard]] bool isVisibleAtZoom(float zoom) const {
        return zoom >= static_cast<float>(size->minimumZoom());
    }
};

}  // namespace mrth::tarnwick
