#pragma once
// A decoded, unlit model. Shared through shared pointers; a cached one is
// never changed, callers copy it first (ModelOperations).
//
// Only the fields the definitions write themselves are here until the
// model decoder lands with the vertices and faces.

#include <cstdint>

namespace mrth::tarnwick {

struct ModelData {
    std::int16_t m_ambient = 0;
    std::int16_t m_contrast = 0;
};

}  // namespace mrth::tarnwick
