#pragma once
// One zone update as read from the wire: its sub-kind, its region-local tile
// and the fields its body carries (the others stay at their defaults).

#include <array>
#include <cstdint>

namespace mrth::tarnwick {

struct ZoneUpdate {
    static constexpr std::int32_t AreaSound = 0;
    static constexpr std::int32_t LocationAdded = 1;
    static constexpr std::int32_t GroundItemAdded = 2;
    static constexpr std::int32_t LocationAnimation = 3;
    static constexpr std::int32_t GroundItemRemoved = 4;
    static constexpr std::int32_t GroundItemOptionMask = 5;
    static constexpr std::int32_t GroundItemQuantity = 6;
    static constexpr std::int32_t PlayerLocationForm = 7;
    static constexpr std::int32_t ProjectileLaunched = 8;
    static constexpr std::int32_t LocationRemoved = 9;
    static constexpr std::int32_t TileSpotAnimation = 10;
    static constexpr std::int32_t KindCount = 11;

    // The packets that carry one update each, by sub-kind.
    static constexpr std::array<std::int32_t, KindCount> SinglePackets{40, 29, 17, 88, 96, 24,
                                                                       87, 2,  7,  50, 5};
    static constexpr std::int32_t BatchPacket = 73;
    static constexpr std::int32_t ZoneBasePacket = 58;
    static constexpr std::int32_t ZoneClearPacket = 28;

    // The sub-kind a single-update packet carries; -1 for other packets.
    static constexpr std::int32_t kindOfPacket(std::int32_t packet) {
        for (std::int32_t kind = 0; kind < KindCount; ++kind) {
            if (SinglePackets[static_cast<std::size_t>(kind)] == packet) return kind;
        }
        return -1;
    }

    std::int32_t kind = -1;
    // Region-local tile: the zone base plus the position byte.
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Sound, location, item, sequence or spot-animation id.
    std::int32_t id = 0;
    std::int32_t shape = 0;
    std::int32_t rotation = 0;
    std::int32_t optionMask = 0;
    // Ground items; for sub-kind 6 the new quantity.
    std::int32_t quantity = 0;
    std::int32_t oldQuantity = 0;
    std::int32_t firstTimer = 0;
    std::int32_t secondTimer = 0;
    std::int32_t kindByte = 0;
    bool flag = false;
    // Area sound; delay also of the tile spot animation.
    std::int32_t radius = 0;
    std::int32_t loopCount = 0;
    std::int32_t delay = 0;
    // Player location form.
    std::int32_t playerIndex = 0;
    std::int32_t locationId = 0;
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t extentXA = 0;
    std::int32_t extentXB = 0;
    std::int32_t extentYA = 0;
    std::int32_t extentYB = 0;
    // Projectile: heights already times 4.
    std::int32_t target = 0;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t startHeight = 0;
    std::int32_t endHeight = 0;
    std::int32_t startOffset = 0;
    std::int32_t endOffset = 0;
    std::int32_t slope = 0;
    std::int32_t startDistance = 0;
    // Tile spot animation.
    std::int32_t height = 0;
};

}  // namespace mrth::tarnwick
