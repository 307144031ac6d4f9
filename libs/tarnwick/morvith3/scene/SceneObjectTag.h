#pragma once
// The 64-bit tag every scene object carries: what it is, where it is and
// which one. Bits 0-6 local x, 7-13 local y, 14-15 plane, 16-18 kind,
// 19 not interactable, 20-51 id, 52-53 location layer. 0 is no tag; an
// object that is drawn but never picked carries all ones.

#include <cstdint>

namespace mrth::tarnwick {

using SceneTagValue = std::uint64_t;

class SceneObjectTag {
public:
    enum Kind : std::int32_t { Player = 0, Npc = 1, Location = 2, GroundItems = 3, Tile = 4 };

    static constexpr SceneTagValue NeverPicked = ~SceneTagValue{0};

    static constexpr SceneTagValue make(std::int32_t x, std::int32_t y, std::int32_t plane,
                                        std::int32_t kind, bool notInteractable, std::uint32_t id) {
        return (static_cast<SceneTagValue>(x) & 127) | (static_cast<SceneTagValue>(y) & 127) << 7 |
               (static_cast<SceneTagValue>(plane) & 3) << 14 |
               (static_cast<SceneTagValue>(kind) & 7) << 16 |
               static_cast<SceneTagValue>(notInteractable ? 1 : 0) << 19 |
               static_cast<SceneTagValue>(id) << 20;
    }
    static constexpr SceneTagValue makeLocation(std::int32_t x, std::int32_t y, std::int32_t plane,
                                                bool notInteractable, std::uint32_t id,
                                                std::int32_t layer) {
        return make(x, y, plane, Location, notInteractable, id) |
               (static_cast<SceneTagValue>(layer) & 3) << 52;
    }
    // Callers pass plane 0..3 and x, y 0..103: the position is not masked.
    static constexpr SceneTagValue setPosition(SceneTagValue tag, std::int32_t plane,
                                               std::int32_t x, std::int32_t y) {
        const auto position = static_cast<SceneTagValue>(static_cast<std::int64_t>(plane) << 14 |
                                                         static_cast<std::int64_t>(y) << 7 | x);
        return (tag & ~SceneTagValue{0xFFFF}) | position;
    }
    static constexpr std::int32_t getX(SceneTagValue tag) {
        return static_cast<std::int32_t>(tag & 127);
    }
    static constexpr std::int32_t getY(SceneTagValue tag) {
        return static_cast<std::int32_t>(tag >> 7 & 127);
    }
    static constexpr std::int32_t getPlane(SceneTagValue tag) {
        return static_cast<std::int32_t>(tag >> 14 & 3);
    }
    static constexpr std::int32_t getKind(SceneTagValue tag) {
        return static_cast<std::int32_t>(tag >> 16 & 7);
    }
    static constexpr bool isNotInteractable(SceneTagValue tag) { return (tag >> 19 & 1) != 0; }
    // The layer stays above the id's 32 bits.
    static constexpr SceneTagValue getId(SceneTagValue tag) { return tag >> 20; }
    static constexpr std::int32_t getLocationLayer(SceneTagValue tag) {
        return static_cast<std::int32_t>(tag >> 52 & 3);
    }
    static constexpr bool isLocation(SceneTagValue tag) { return getKind(tag) == Location; }
    static constexpr bool isInteractable(SceneTagValue tag) {
        return tag != 0 && !isNotInteractable(tag);
    }
};

}  // namespace mrth::tarnwick
