#pragma once
// Shared pieces of GLSL that several stages of the shader library append:
// point-light declarations and functions, point-light shadows, the shadow
// map filters (box, disk and exponential depth filters, minimum filters
// over a translucency map) and the texture-atlas lookup preamble. Each
// builder depends only on its arguments and the device's capabilities.
//
// The filters are unrolled here: every tap is its own statement with
// literal offsets, so the GLSL has no loops and uses constant texel offsets
// where the device allows them.

#include <cstdint>
#include <string>

#include "tarnwick/morvith3/gpu/shaderlib/ShaderCaps.h"

namespace mrth::tarnwick {

// Lookup modes of BuildTextureAtlasLookup.
enum AtlasLookupMode : std::int32_t { AtlasClamp = 0, AtlasRepeat = 1, AtlasDynamic = 2 };

// Shadow-casting point lights, and sunlight shadow cascades.
constexpr int MaxShadowCastingPointLights = 4;
constexpr int ShadowCascadeCount = 4;

std::string BuildPointLightDeclarations();
std::string BuildPointLightFunctions(const ShaderCaps& caps);
std::string BuildPointLightShadowDeclarations();
std::string BuildPointLightShadowFunctions(const ShaderCaps& caps);
std::string BuildShadowMapFiltering(const ShaderCaps& caps);
// One statement adding a depth tap at texel offset (x + sx, y + sy) to
// shadowTotal: textureLodOffset where the device can, else a PCF or a
// step-compared plain tap.
std::string BuildShadowDepthTap(int x, int y, float sx, float sy, const ShaderCaps& caps);
// One statement lowering minTranslucency by a translucency tap.
std::string BuildShadowTranslucencyTap(int x, int y, float sx, float sy);
// Defines for the device's texture features and the mode, then the
// library's atlas lookup. A mode outside 0..2 writes no mode define.
std::string BuildTextureAtlasLookup(std::int32_t mode, const ShaderCaps& caps);

}  // namespace mrth::tarnwick
