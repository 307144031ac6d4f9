/*
 * Packs an object's tile, plane, kind, a not-interactable bit and an id into one integer and reads
 * them back by shifting and masking. make builds the word, makeLocation adds a layer to it, and
 * setPosition moves an existing tag while keeping the bits above the lowest sixteen. The functions
 * are static and constexpr and share no state.
 */
#pragma once
// The 64-bit tag every scene object carries: what it is, where it is and
// which one (the bits are ObjectTagLayout's). 0 is no tag; an object that
// is drawn but never picked carries all ones.

#include <cstdint>

#include "core/BitMath.h"
#include "tarnwick/morvith3/config/ObjectTagLayout.h"

namespace mrth::tarnwick {

using SceneTagValue = std::uint64_t;

class SceneObjectTag {
public:
    // Player is 0, so a tag of 0 also decodes as a Player; test for 0 before trusting the kind.
    enum Kind : std::int32_t { Player = 0, Npc = 1, Location = 2, GroundItems = 3, Tile = 4 };

    // Its not-interactable bit is set like the rest, so isInteractable answers false for it.
    static constexpr SceneTagValue NeverPicked = ~SceneTagValue{0};

    static constexpr SceneTagValue make(std::int32_t x, std::int32_t y, std::int32_t plane,
                                        std::int32_t kind, bool notInteractable, std::uint32_t id) {
        using namespace ObjectTagLayout;
        // x, y, plane and kind are masked, so an oversized value is cut to its own bits instead of
        // spilling into the next field.
        return (static_cast<SceneTagValue>(x) & XMask) << XShift |
               (static_cast<SceneTagValue>(y) & YMask) << YShift |
               (static_cast<SceneTagValue>(plane) & PlaneMask) << PlaneShift |
               (static_cast<SceneTagValue>(kind) & KindMask) << KindShift |
               static_cast<SceneTagValue>(notInteractable ? 1 : 0) << NotInteractableShift |
               static_cast<SceneTagValue>(id) << IdShift;
    }
    static constexpr SceneTagValue makeLocation(std::int32_t x, std::int32_t y, std::int32_t plane,
                                                bool notInteractable, std::uint32_t id,
                                                std::int32_t layer) {
        // make leaves the layer bits 0, since they lie above the 32-bit id, so an OR is enough.
        return make(x, y, plane, Location, notInteractable, id) |
               (static_cast<SceneTagValue>(layer) & ObjectTagLayout::LayerMask)
                   << ObjectTagLayout::LayerShift;
    }
    // Callers pass plane 0..3 and x, y 0..103: the position is not masked.
    static constexpr SceneTagValue setPosition(SceneTagValue tag, std::int32_t plane,
                                               std::int32_t x, std::int32_t y) {
        using namespace ObjectTagLayout;
        // Coordinates up to 103 take 7 bits each and a plane up to 3 takes 2: 16 bits, the 0xFFFF
        // cleared below. A negative value would sign-extend and set bits beyond them.
        const auto position =
            static_cast<SceneTagValue>(static_cast<std::int64_t>(plane) << PlaneShift |
                                       static_cast<std::int64_t>(y) << YShift | x << XShift);
        return (tag & ~SceneTagValue{0xFFFF}) | position;
    }
    static constexpr std::int32_t getX(SceneTagValue tag) {
        return static_cast<std::int32_t>(ShiftRight(tag, ObjectTagLayout::XShift) &
                                         ObjectTagLayout::XMask);
    }
    static constexpr std::int32_t getY(SceneTagValue tag) {
        return static_cast<std::int32_t>(ShiftRight(tag, ObjectTagLayout::YShift) &
                                         ObjectTagLayout::YMask);
    }
    static constexpr std::int32_t getPlane(SceneTagValue tag) {
        return static_cast<std::int32_t>(ShiftRight(tag, ObjectTagLayout::PlaneShift) &
                                         ObjectTagLayout::PlaneMask);
    }
    static constexpr std::int32_t getKind(SceneTagValue tag) {
        return static_cast<std::int32_t>(ShiftRight(tag, ObjectTagLayout::KindShift) &
                                         ObjectTagLayout::KindMask);
    }
    static constexpr bool isNotInteractable(SceneTagValue tag) {
        return (ShiftRight(tag, ObjectTagLayout::NotInteractableShift) & 1) != 0;
    }
    // The layer stays above the id's 32 bits.
    static constexpr SceneTagValue getId(SceneTagValue tag) {
        // Not masked: a tag from makeLocation keeps its layer above the low 32 bits, which alone
        // are the id.
        return ShiftRight(tag, ObjectTagLayout::IdShift);
    }
    static constexpr std::int32_t getLocationLayer(SceneTagValue tag) {
        return static_cast<std::int32_t>(ShiftRight(tag, ObjectTagLayout::LayerShift) &
                                         ObjectTagLayout::LayerMask);
    }
    static constexpr bool isLocation(SceneTagValue tag) { return getKind(tag) == Location; }
    static constexpr bool isInteractable(SceneTagValue tag) {
        // 0 has a clear flag bit and would pass as interactable, so it is tested apart.
        return tag != 0 && !isNotInteractable(tag);
    }
};

}  // namespace mrth::tarnwick
