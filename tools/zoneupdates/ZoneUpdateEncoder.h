#pragma once
// Encodes zone updates as the server sends them. Positions are written
// relative to the zone base given, so an update's tile must lie in that zone.

#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/world/ZoneUpdate.h"

namespace mrth::tarnwick::test {

struct EncodedPacket {
    std::int32_t type = 0;
    std::vector<std::uint8_t> body;
};

class ZoneUpdateEncoder {
public:
    // The body of one update (no sub-kind byte).
    static std::vector<std::uint8_t> encodeBody(const ZoneUpdate& update, std::int32_t zoneBaseX,
                                                std::int32_t zoneBaseY);
    // The single-update packet of the update's sub-kind.
    static EncodedPacket encodeSingle(const ZoneUpdate& update, std::int32_t zoneBaseX,
                                      std::int32_t zoneBaseY);
    static EncodedPacket encodeBatch(std::int32_t zoneBaseX, std::int32_t zoneBaseY,
                                     const std::vector<ZoneUpdate>& updates);
    static EncodedPacket encodeZoneBase(std::int32_t zoneBaseX, std::int32_t zoneBaseY);
    static EncodedPacket encodeZoneClear(std::int32_t zoneBaseX, std::int32_t zoneBaseY);
};

}  // namespace mrth::tarnwick::test
