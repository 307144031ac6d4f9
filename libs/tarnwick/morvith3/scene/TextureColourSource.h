#pragma once
// What the tile builder asks of the texture provider: the average colour of
// a texture as a 16-bit HSL value, -2 when there is none.

#include <cstdint>

namespace mrth::tarnwick {

class TextureColourSource {
public:
    virtual ~TextureColourSource() = default;
    virtual std::int32_t getAverageColour(std::int32_t texture) = 0;
};

}  // namespace mrth::tarnwick
