#pragma once
// The 64-bit identity of an object placed in the scene: local tile, plane,
// kind, the not-interactable bit, the id and, for locations, the layer.

#include <cstdint>

namespace mrth::tarnwick {

struct SceneObjectTag {
    static constexpr std::int32_t KindLocation = 2;
    static constexpr std::int32_t KindItemPile = 3;

    static constexpr std::uint64_t make(std::int32_t x, std::int32_t y, std::int32_t plane,
                                        std::int32_t kind, bool notInteractable, std::uint32_t id) {
        return (static_cast<std::uint64_t>(x) & 127) | (static_cast<std::uint64_t>(y) & 127) << 7 |
               (static_cast<std::uint64_t>(plane) & 3) << 14 |
               (static_cast<std::uint64_t>(kind) & 7) << 16 |
               static_cast<std::uint64_t>(notInteractable ? 1 : 0) << 19 |
               static_cast<std::uint64_t>(id) << 20;
    }
    static constexpr std::uint64_t makeLocation(std::int32_t x, std::int32_t y, std::int32_t plane,
                                                bool notInteractable, std::uint32_t id,
                                                std::int32_t layer) {
        return make(x, y, plane, KindLocation, notInteractable, id) |
               (static_cast<std::uint64_t>(layer) & 3) << 52;
    }
    static constexpr std::int32_t getX(std::uint64_t tag) {
        return static_cast<std::int32_t>(tag & 127);
    }
    static constexpr std::int32_t getY(std::uint64_t tag) {
        return static_cast<std::int32_t>(tag >> 7 & 127);
    }
    static constexpr std::int32_t getPlane(std::uint64_t tag) {
        return static_cast<std::int32_t>(tag >> 14 & 3);
    }
    static constexpr std::int32_t getKind(std::uint64_t tag) {
        return static_cast<std::int32_t>(tag >> 16 & 7);
    }
    static constexpr bool isNotInteractable(std::uint64_t tag) { return (tag >> 19 & 1) != 0; }
    // Callers take the low 32 bits as the id.
    static constexpr std::uint64_t getId(std::uint64_t tag) { return tag >> 20; }
    static constexpr std::int32_t getLocationLayer(std::uint64_t tag) {
        return static_cast<std::int32_t>(tag >> 52 & 3);
    }
    static constexpr bool isLocation(std::uint64_t tag) { return getKind(tag) == KindLocation; }
};

}  // namespace mrth::tarnwick
