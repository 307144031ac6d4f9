#pragma once
// A lit, drawable model. Shared through shared pointers.
//
// Only the field the definitions write themselves is here until lighting
// lands with the vertices and faces.

#include <cstdint>

namespace mrth::tarnwick {

struct Model {
    // Set on object lit models: the software renderer pads their picking box.
    std::uint8_t m_objectModel = 0;
};

}  // namespace mrth::tarnwick
