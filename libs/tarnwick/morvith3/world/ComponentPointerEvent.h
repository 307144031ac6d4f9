#pragma once
// A pointer press or drag on a link or text-field component, queued by the
// input handling and handled once per tick by the logged-in cycle.

#include <cstdint>

#include "tarnwick/morvith3/interface/ComponentHandle.h"

namespace mrth::tarnwick {

struct ComponentPointerEvent {
    static constexpr std::int32_t Press = 0;
    static constexpr std::int32_t Drag = 1;

    // Relative to the component.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t kind = Press;
    ComponentHandle component;
};

}  // namespace mrth::tarnwick
