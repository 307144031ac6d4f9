#pragma once
// The plain references of the entity-info benchmarks: update blocks read
// field by field into flat records, with no entity objects behind them.

#include <array>
#include <cstdint>
#include <string>

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::bench {

struct FlatHits {
    std::int32_t hitsplatCount = 0;
    std::array<std::array<std::int32_t, 5>, 4> hitsplats{};  // type, value, type2, value2, delay
    std::int32_t barCount = 0;
    std::array<std::array<std::int32_t, 5>, 4> bars{};  // type, duration, delay, health, end
};

// The hitsplat and health-bar block; the NPC form differs from the player's
// only in how its counts and health bytes are masked.
inline void readFlatHits(tarnwick::Buffer& in, bool npc, FlatHits& out) {
    const std::int32_t hitsplats = npc ? in.readUnsignedByte() : in.readUnsignedByte128Minus();
    out.hitsplatCount = 0;
    for (std::int32_t i = 0; i < hitsplats && !in.hasOverrun(); ++i) {
        std::array<std::int32_t, 5> hit{in.readUnsignedSmart(), -1, -1, -1, 0};
        if (hit[0] == 0x7FFF) {
            hit = {in.readUnsignedSmart(), in.readUnsignedSmart(), in.readUnsignedSmart(),
                   in.readUnsignedSmart(), 0};
        } else if (hit[0] == 0x7FFE) {
            hit[0] = -1;
        } else {
            hit[1] = in.readUnsignedSmart();
        }
        hit[4] = in.readUnsignedSmart();
        if (out.hitsplatCount < 4)
            out.hitsplats[static_cast<std::size_t>(out.hitsplatCount++)] = hit;
    }
    const std::int32_t bars = in.readUnsignedByteAdd128();
    out.barCount = 0;
    for (std::int32_t i = 0; i < bars && !in.hasOverrun(); ++i) {
        std::array<std::int32_t, 5> bar{in.readUnsignedSmart(), in.readUnsignedSmart(), 0, 0, 0};
        if (bar[1] != 0x7FFF) {
            bar[2] = in.readUnsignedSmart();
            bar[3] = npc ? in.readUnsignedByteAdd128() : in.readUnsignedByte128Minus();
            bar[4] = bar[1] == 0
                         ? bar[3]
                         : (npc ? in.readUnsignedByteAdd128() : in.readUnsignedByte128Minus());
        }
        if (out.barCount < 4) out.bars[static_cast<std::size_t>(out.barCount++)] = bar;
    }
}

}  // namespace mrth::bench
