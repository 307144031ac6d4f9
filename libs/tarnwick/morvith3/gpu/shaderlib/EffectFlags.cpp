/*
 * Maps effect numbers to the names of their GLSL defines and back, and does the bit work of the
 * 128-bit effect sets. One name table serves both directions, indexed by number for a name and
 * searched in order for a number. Sets built from effects or from plain numbers are filled through
 * Set and read through Test, so the split into word and bit lives in those two. Numbers out of
 * range reach neither the table nor the words.
 */
#include "tarnwick/morvith3/gpu/shaderlib/EffectFlags.h"

namespace mrth::tarnwick {
namespace {

// An entry's position is its effect number, so this order has to follow the enum: TEXTURE_ATLAS
// sits at index 60 in both. The array size rejects surplus names at compile time, but a dropped
// name would leave a null pointer at the end, which FindEffect would then compare as a string.
constexpr std::array<const char*, EffectCount> EffectNameTable = {{
    "DEBUG_WIREFRAME",
    "DEBUG_ALBEDO",
    "DEBUG_NORMALS",
    "DEBUG_TANGENTS",
    "DEBUG_BITANGENTS",
    "DEBUG_FRESNEL",
    "DEBUG_SUNLIGHT_SHADOW_CASCADE",
    "GAMMA_CORRECT_INPUTS",
    "DEBUG_EMISSIVE_MAP",
    "DEBUG_EMISSIVE_SCALE",
    "DEBUG_SPECULAR_MAP",
    "DEBUG_POINTLIGHTS",
    "DEBUG_POINTLIGHTS_SPECULAR",
    "DEBUG_GEOMETRY_INSTANCE_COLOUR",
    "DEBUG_VERTEX_BONE_COLOUR",
    "DEBUG_TEXEL_DENSITY",
    "DEBUG_MX7_EMISSIVE",
    "DEBUG_MX7_ROUGHNESS",
    "DEBUG_MX7_METALNESS",
    "LOW_PRECISION",
    "IRRADIANCE_LIGHTING",
    "AMBIENT_LIGHTING",
    "DIFFUSE_LIGHTING",
    "SPECULAR_LIGHTING",
    "ALBEDO_LIGHTING",
    "POINT_LIGHTING",
    "TEXTURE_ALBEDO_GLOBAL",
    "DEFERRED_SHADOWS",
    "SUNLIGHT_DIRECT_LIGHTING",
    "SUNLIGHT_SHADOWS",
    "SHADOWS_QUALITY_LOW",
    "SHADOWS_QUALITY_MED",
    "SHADOWS_QUALITY_HIGH",
    "SHADOWS_QUALITY_ULTRA",
    "POINT_LIGHT_SHADOWS",
    "POINT_LIGHT_SHADOWS_PASS",
    "TRANSLUCENT_SHADOWS",
    "IRRADIANCE",
    "SOFT_DISABLE_IRRADIANCE",
    "SUPPRESS_LIGHT_FLICKER",
    "GOURAUD_SHADING",
    "CAUSTICS",
    "CAUSTICS_COMPUTE",
    "CAUSTICS_STENCIL",
    "CAUSTICS_OVERWATER",
    "LIGHT_SCATTERING",
    "SKYBOX_LIGHT_SCATTERING",
    "VOLUMETRIC_SCATTERING",
    "GLOBAL_ENVIRONMENTMAPPING",
    "NORMALIZED_ENVIRONMENTMAPPING",
    "SPECULAR_HORIZON_OCCLUSION",
    "VIEWPORTMAP",
    "POINT_LIGHTING_VERTEX_DATA",
    "POINT_LIGHTING_SPECULAR",
    "FOG_DISTANCE",
    "FOG_DEPTH",
    "MX7_MATERIAL",
    "DIFFUSE_MAP",
    "NORMAL_MAP",
    "PER_FRAGMENT_TANGENTS",
    "TEXTURE_ATLAS",
    "HDR_SCALE",
    "TEXTURE_ALPHA_USAGE",
    "ALPHA_ENABLED",
    "TEXTURE_FORCED_FLAG",
    "COMPRESSED_NORMALS",
    "ETC_CHANNEL_SWIZZLE",
    "GUI_MIPMAP",
    "PREMULTIPLY_ALPHA",
    "ANIMATION_VERTEX",
    "ANIMATION_SKINNED_VERTEX",
    "ANIMATION_BILLBOARD",
    "ANIMATION_COLOUR_HSL",
    "ANIMATION_COLOUR_RGB",
    "VIEW_TRANSFORMS",
    "VERTEX_TRANSFORMS2D",
    "VERTEX_COLOUR",
    "TINT",
    "SKYBOX_TRANSITION",
    "SKYBOX_TEXTURE_VISIBLE",
    "PUSH_TO_FARPLANE",
    "CLIP_PLANE",
    "CLIP_PLANE_CLAMP",
    "MSAA",
    "FORCE_OPAQUE",
    "DEPTH_ONLY_GEOMETRY_PASS",
    "TRANSITIONS",
    "MODEL_LOD",
    "PAUSE_MODEL_LOD",
    "FORCE_LOW_MODEL_LOD",
    "WATER_PARAMETERS",
    "WATER_NORMAL_MAPS",
    "WATER_DIFFUSE_MAPS",
    "WATER_FOAM_MAP",
    "WATER_EXTINCTION",
    "SOFT_PARTICLES",
    "DISTORTION_PARTICLES",
    "LIT_PARTICLES",
    "VIEWPORTLOOKUPSCALE",
    "REFLECTION",
    "REFRACTION",
    "TRANSBLURENCY",
    "SSAO",
    "HBAO",
    "HBAO_PLUS",
    "DEBUG_SSAO",
    "BLUR_VERTICAL",
    "STIPPLE_CLIP_PLANE_FADE",
    "STIPPLE_TRANSPARENCY_CUTOUT",
    "DEBUG_DEFERRED_SHADOWS",
    "DEBUG_TERRAIN_SPECULAR_MAX",
}};

}  // namespace

const char* EffectName(int effect) {
    if (effect < 0 || effect >= EffectCount) return nullptr;
    return EffectNameTable[static_cast<std::size_t>(effect)];
}

int FindEffect(std::string_view name) {
    for (int effect = 0; effect < EffectCount; ++effect) {
        // The match is exact, including case and length; the first hit wins.
        if (name == EffectNameTable[static_cast<std::size_t>(effect)]) return effect;
    }
    return -1;
}

EffectFlags::EffectFlags(std::initializer_list<Effect> effects) {
    for (const Effect effect : effects) Set(effect);
}

EffectFlags EffectFlags::FromNumbers(std::initializer_list<int> numbers) {
    EffectFlags flags;
    for (const int number : numbers) {
        // The limit is the number of effects, not of bits: 120 would fit in the words and Set
        // would accept it, but it is dropped here.
        if (number >= 0 && number < EffectCount) flags.Set(number);
    }
    return flags;
}

bool EffectFlags::Test(int bit) const {
    if (bit < 0 || bit >= EffectBitCount) return false;
    // The shift binds before the mask. Bit 69 reads words[1] shifted right by 5.
    return (words[static_cast<std::size_t>(bit / 64)] >> (bit % 64) & 1u) != 0;
}

EffectFlags& EffectFlags::Set(int bit) {
    if (bit >= 0 && bit < EffectBitCount) {
        // The one must be 64 bits wide, since shifting a plain int by up to 63 would be undefined.
        // Setting a bit twice changes nothing.
        words[static_cast<std::size_t>(bit / 64)] |= std::uint64_t{1} << (bit % 64);
    }
    return *this;
}

}  // namespace mrth::tarnwick
