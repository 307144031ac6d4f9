#pragma once
// One placed location: its tile, its placement and its definition, which
// it shares. An empty one (nothing placed) has layer 4 and no definition.

#include <cstdint>
#include <memory>
#include <utility>

#include "tarnwick/morvith3/config/LocType.h"

namespace mrth::tarnwick {

struct LocRef {
    static constexpr std::uint8_t NoLayer = 4;

    std::uint8_t m_plane = 0;  // 0..3
    std::uint8_t m_x = 0;      // 0..103 within the loaded area
    std::uint8_t m_y = 0;
    std::uint8_t m_rotation = 0;  // quarter turns
    std::uint8_t m_layer =
        NoLayer;  // 0 wall, 1 wall decoration, 2 centrepiece, 3 ground decoration
    std::shared_ptr<const LocType> m_type;

    LocRef() = default;
    LocRef(std::uint8_t plane, std::uint8_t x, std::uint8_t y, std::uint8_t rotation,
           std::uint8_t layer, std::shared_ptr<const LocType> type)
        : m_plane(plane),
          m_x(x),
          m_y(y),
          m_rotation(rotation),
          m_layer(layer),
          m_type(std::move(type)) {}

    // The location a scene object's tag names (ObjectTagLayout), with no
    // rotation and the definition of the tag's id read as 32 bits; no
    // definition when the id has none.
    static LocRef fromTag(std::uint64_t tag);

    bool empty() const { return m_type == nullptr; }
};

}  // namespace mrth::tarnwick
