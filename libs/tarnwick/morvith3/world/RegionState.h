#pragma once
// The map region the server last named: its centre and base, the zone
// table of an instanced region, and per map square (slot) its key, group
// ids and files as they arrive. Logic thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "tarnwick/morvith3/net/Xtea.h"

namespace mrth::tarnwick {

class Buffer;

// A template zone copied into an instanced region; all -1 when empty.
struct InstanceZone {
    std::int32_t templateZoneX = -1;
    std::int32_t templateZoneY = -1;
    std::int32_t templatePlane = -1;
    std::int32_t rotation = -1;

    bool empty() const {
        return templateZoneX == -1 || templateZoneY == -1 || templatePlane == -1 || rotation == -1;
    }
};

struct RegionState {
    static constexpr std::int32_t ZonesPerSide = 13;
    // Template zones at or past this x lie inside the instance area.
    static constexpr std::int32_t InstanceAreaZoneX = 800;

    bool instanced = false;
    std::int32_t centreZoneX = -1;  // -1 forces the next rebuild
    std::int32_t centreZoneY = -1;
    std::array<std::array<std::array<InstanceZone, ZonesPerSide>, ZonesPerSide>, 4> instanceZones{};

    // One entry per slot in every list.
    std::vector<std::pair<std::int32_t, std::int32_t>> squares;
    std::vector<XteaKey> keys;
    std::vector<std::int32_t> terrainGroupIds;
    std::vector<std::int32_t> locationGroupIds;
    std::vector<std::int32_t> environmentGroupIds;
    std::vector<std::shared_ptr<Buffer>> terrainData;
    std::vector<std::shared_ptr<Buffer>> locationData;
    std::vector<std::shared_ptr<Buffer>> environmentData;

    bool regionLoadedHooksPending = false;
    bool noEnvironmentData = true;

    std::size_t slotCount() const { return squares.size(); }
    // The slot of a map square, or -1.
    std::int32_t slotOf(std::int32_t squareX, std::int32_t squareY) const {
        for (std::size_t k = 0; k < squares.size(); ++k) {
            if (squares[k].first == squareX && squares[k].second == squareY) {
                return static_cast<std::int32_t>(k);
            }
        }
        return -1;
    }
};

}  // namespace mrth::tarnwick
