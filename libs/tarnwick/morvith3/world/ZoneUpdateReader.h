#pragma once
// Reads zone-update bodies: exactly the fields of each sub-kind, so a batch
// stays aligned. A body that runs out, or an unknown sub-kind, is refused:
// after it nothing in the packet can be read in step.

#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/world/ZoneUpdate.h"

namespace mrth::tarnwick {

class Buffer;

class ZoneUpdateReader {
public:
    // Reads one body of the given sub-kind relative to the zone base.
    [[nodiscard]] static bool readBody(std::int32_t kind, Buffer& body, std::int32_t zoneBaseX,
                                       std::int32_t zoneBaseY, ZoneUpdate& update);
    // Packet 73: the zone base, then sub-kind and body until the end.
    [[nodiscard]] static bool readBatch(Buffer& packet, std::int32_t& zoneBaseX,
                                        std::int32_t& zoneBaseY, std::vector<ZoneUpdate>& updates);
    // Packets 58 (y first) and 28 (x first).
    [[nodiscard]] static bool readZoneBase(Buffer& packet, std::int32_t& zoneBaseX,
                                           std::int32_t& zoneBaseY);
    [[nodiscard]] static bool readZoneClear(Buffer& packet, std::int32_t& zoneBaseX,
                                            std::int32_t& zoneBaseY);
};

}  // namespace mrth::tarnwick
