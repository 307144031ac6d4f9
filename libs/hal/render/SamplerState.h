#pragma once
// How a texture is sampled: filter code, wrap modes, anisotropy, depth
// compare and LOD range. Texture defaults out of the box; the standard
// presets and the textures' own states are values of this record.

#include <GL/glew.h>

#include <cfloat>
#include <cstdint>

namespace mrth::render {

struct SamplerState {
    // Index into the texture filter table: 0 nearest with nearest mip,
    // 6 linear with nearest mip, 7 linear with linear mip; 9 to 16 compare.
    std::int32_t filterCode = 7;
    std::uint32_t wrapS = GL_CLAMP_TO_EDGE;
    std::uint32_t wrapT = GL_CLAMP_TO_EDGE;
    std::uint32_t wrapR = GL_CLAMP_TO_EDGE;
    float lodBias = 0.0f;
    float maxAnisotropy = 1.0f;
    std::uint32_t compareFunction = GL_NEVER;
    float borderColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float minLod = -FLT_MAX;
    float maxLod = FLT_MAX;

    // Every field equal, floats by value.
    bool operator==(const SamplerState& other) const {
        return filterCode == other.filterCode && wrapS == other.wrapS && wrapT == other.wrapT &&
               wrapR == other.wrapR && lodBias == other.lodBias &&
               maxAnisotropy == other.maxAnisotropy && compareFunction == other.compareFunction &&
               borderColour[0] == other.borderColour[0] &&
               borderColour[1] == other.borderColour[1] &&
               borderColour[2] == other.borderColour[2] &&
               borderColour[3] == other.borderColour[3] && minLod == other.minLod &&
               maxLod == other.maxLod;
    }
};

}  // namespace mrth::render
