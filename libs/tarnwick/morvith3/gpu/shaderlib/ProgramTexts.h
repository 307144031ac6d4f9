#pragma once
// Declaration and function texts that several programs of the shader
// library write the same way: uniform blocks and uniforms, the sunlight
// shadow texts, the irradiance and HDR-scale functions. A uniform block is
// the block macros of the GLSL header around one uniform per line.

#include <cstdint>
#include <string>

#include "tarnwick/morvith3/gpu/shaderlib/EffectFlags.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderCaps.h"

namespace mrth::tarnwick::ProgramTexts {

// A library file's text with its includes expanded.
const char* Library(std::int32_t id);

// ViewTransforms: camera position, view, projection, view-projection and
// z-buffer parameters; begins and ends with a line break.
std::string ViewTransformsBlock();
// Sunlight: sun direction, ambient and sun colours.
std::string SunlightBlock();
// SunlightViewTransform; highp in programs 1, 7 and 11, unqualified in 12
// and 26.
enum class Precision { High, Unqualified };
std::string SunlightViewBlock(Precision precision);
std::string IrradianceDeclarations();
std::string IrradianceFunction();
std::string HdrScaleFunction();
// The terrain form writes uGridSize first and declares uAtlasMeta mediump.
enum class AtlasUniformsFor { Models, Terrain };
std::string TextureAtlasUniforms(AtlasUniformsFor form);
std::string ViewportMapUniforms();
std::string StippleCutoutUniforms();
std::string CausticsReceiverUniforms();
std::string BoneArrays();
std::string SsaoMap();

// The sunlight shadow block and samplers; SHADOW_SAMPLER by the device's
// shadow samplers unless defined already.
std::string BuildSunlightShadowDeclarations(const ShaderCaps& caps);
std::string BuildUnpackShadowCascadeIndex();
// MAX_ATLAS_CASCADES, the filters, the cascade index and the library's
// sunlight shadow attenuation, between the old dialect's in/out undefines
// and defines.
std::string BuildSunlightShadowFunctions(const ShaderCaps& caps);
// What a stage with sunlight shadows reads them from: uShadowBuffer with
// deferred shadows, else the sunlight view block and the shadow
// declarations. Empty without shadows.
std::string SunlightShadowInputs(bool shadows, bool deferred, Precision precision,
                                 const ShaderCaps& caps);
// The point-light shadow declarations, the sampler type chosen by the
// device unless chosen already.
std::string PointLightShadowDeclarations(const ShaderCaps& caps);
// The texture-settings reader, by material.
const char* TextureSettings(bool mx7);
// The sunlight block, the vertex scattering uniforms and the BRDF of the
// lit fragment stages.
std::string SunlightLightingDeclarations();
// The functions a lit fragment stage reads after its atlas reader: the
// sunlight shadow functions (unless deferred), the point-light shadow
// functions, then both scattering halves with scattering or the fragment
// half for fog alone.
std::string LitShadowAndScatteringFunctions(const EffectFlags& requested, const ShaderCaps& caps);

}  // namespace mrth::tarnwick::ProgramTexts
