/*
 * Picks one of four constant label size entries by id and returns a reference that callers may
 * keep.
 */
#include "tarnwick/morvith3/worldmap/WorldMapLabelSize.h"

namespace mrth::tarnwick {

const WorldMapLabelSize& WorldMapLabelSize::fromId(std::int32_t id) {
    // Constant-initialised: no first-use race between threads.
    static constinit const WorldMapLabelSize Small{0, 4};
    static constinit const WorldMapLabelSize Medium{1, 2};
    static constinit const WorldMapLabelSize Large{2, 0};
    // A minimum of -1 passes the visibility test at zoom 0 and above, so only isNone tells this
    // entry apart.
    static constinit const WorldMapLabelSize None{-1, -1};
    switch (id) {
        case 0:
            return Small;
        case 1:
            return Medium;
        case 2:
            return Large;
        default:
            return None;
    }
}

}  // namespace mrth::tarnwick
