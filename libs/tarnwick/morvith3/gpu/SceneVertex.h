#pragma once
// One 16-byte vertex of the recorded scene, as the Triangle program reads
// it: view-space position and atlas slot, the 16-bit HSL colour and alpha
// word, and the texture coordinate in 1/128 of a texture. Plain data, so
// that draw commands can hold it.

#include <cstdint>

namespace mrth::tarnwick {

struct SceneVertex {
    std::int16_t x;
    std::int16_t y;
    std::int16_t z;
    std::int16_t atlasSlot;
    std::uint16_t colour;
    std::uint16_t alpha;
    std::int16_t u;
    std::int16_t v;

    friend bool operator==(const SceneVertex&, const SceneVertex&) = default;
};
static_assert(sizeof(SceneVertex) == 16);

}  // namespace mrth::tarnwick
