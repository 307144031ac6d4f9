#pragma once
// The shader library's vocabulary of compile-time switches: 111 effects,
// each written as a GLSL define when a stage allows and a request asks for
// it, and the 128-bit sets that name them (bit n in word n / 64).

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace mrth::tarnwick {

// Effect numbers, in the order of the name table.
enum class Effect : std::uint8_t {
    DEBUG_WIREFRAME,
    DEBUG_ALBEDO,
    DEBUG_NORMALS,
    DEBUG_TANGENTS,
    DEBUG_BITANGENTS,
    DEBUG_FRESNEL,
    DEBUG_SUNLIGHT_SHADOW_CASCADE,
    GAMMA_CORRECT_INPUTS,
    DEBUG_EMISSIVE_MAP,
    DEBUG_EMISSIVE_SCALE,
    DEBUG_SPECULAR_MAP,
    DEBUG_POINTLIGHTS,
    DEBUG_POINTLIGHTS_SPECULAR,
    DEBUG_GEOMETRY_INSTANCE_COLOUR,
    DEBUG_VERTEX_BONE_COLOUR,
    DEBUG_TEXEL_DENSITY,
    DEBUG_MX7_EMISSIVE,
    DEBUG_MX7_ROUGHNESS,
    DEBUG_MX7_METALNESS,
    LOW_PRECISION,
    IRRADIANCE_LIGHTING,
    AMBIENT_LIGHTING,
    DIFFUSE_LIGHTING,
    SPECULAR_LIGHTING,
    ALBEDO_LIGHTING,
    POINT_LIGHTING,
    TEXTURE_ALBEDO_GLOBAL,
    DEFERRED_SHADOWS,
    SUNLIGHT_DIRECT_LIGHTING,
    SUNLIGHT_SHADOWS,
    SHADOWS_QUALITY_LOW,
    SHADOWS_QUALITY_MED,
    SHADOWS_QUALITY_HIGH,
    SHADOWS_QUALITY_ULTRA,
    POINT_LIGHT_SHADOWS,
    POINT_LIGHT_SHADOWS_PASS,
    TRANSLUCENT_SHADOWS,
    IRRADIANCE,
    SOFT_DISABLE_IRRADIANCE,
    SUPPRESS_LIGHT_FLICKER,
    GOURAUD_SHADING,
    CAUSTICS,
    CAUSTICS_COMPUTE,
    CAUSTICS_STENCIL,
    CAUSTICS_OVERWATER,
    LIGHT_SCATTERING,
    SKYBOX_LIGHT_SCATTERING,
    VOLUMETRIC_SCATTERING,
    GLOBAL_ENVIRONMENTMAPPING,
    NORMALIZED_ENVIRONMENTMAPPING,
    SPECULAR_HORIZON_OCCLUSION,
    VIEWPORTMAP,
    POINT_LIGHTING_VERTEX_DATA,
    POINT_LIGHTING_SPECULAR,
    FOG_DISTANCE,
    FOG_DEPTH,
    MX7_MATERIAL,
    DIFFUSE_MAP,
    NORMAL_MAP,
    PER_FRAGMENT_TANGENTS,
    TEXTURE_ATLAS,
    HDR_SCALE,
    TEXTURE_ALPHA_USAGE,
    ALPHA_ENABLED,
    TEXTURE_FORCED_FLAG,
    COMPRESSED_NORMALS,
    ETC_CHANNEL_SWIZZLE,
    GUI_MIPMAP,
    PREMULTIPLY_ALPHA,
    ANIMATION_VERTEX,
    ANIMATION_SKINNED_VERTEX,
    ANIMATION_BILLBOARD,
    ANIMATION_COLOUR_HSL,
    ANIMATION_COLOUR_RGB,
    VIEW_TRANSFORMS,
    VERTEX_TRANSFORMS2D,
    VERTEX_COLOUR,
    TINT,
    SKYBOX_TRANSITION,
    SKYBOX_TEXTURE_VISIBLE,
    PUSH_TO_FARPLANE,
    CLIP_PLANE,
    CLIP_PLANE_CLAMP,
    MSAA,
    FORCE_OPAQUE,
    DEPTH_ONLY_GEOMETRY_PASS,
    TRANSITIONS,
    MODEL_LOD,
    PAUSE_MODEL_LOD,
    FORCE_LOW_MODEL_LOD,
    WATER_PARAMETERS,
    WATER_NORMAL_MAPS,
    WATER_DIFFUSE_MAPS,
    WATER_FOAM_MAP,
    WATER_EXTINCTION,
    SOFT_PARTICLES,
    DISTORTION_PARTICLES,
    LIT_PARTICLES,
    VIEWPORTLOOKUPSCALE,
    REFLECTION,
    REFRACTION,
    TRANSBLURENCY,
    SSAO,
    HBAO,
    HBAO_PLUS,
    DEBUG_SSAO,
    BLUR_VERTICAL,
    STIPPLE_CLIP_PLANE_FADE,
    STIPPLE_TRANSPARENCY_CUTOUT,
    DEBUG_DEFERRED_SHADOWS,
    DEBUG_TERRAIN_SPECULAR_MAX,
};

constexpr int EffectCount = 111;
constexpr int EffectBitCount = 128;

// The define written for effect n; null outside 0..110.
const char* EffectName(int effect);
// The effect of a define name; -1 for a name that is not an effect.
int FindEffect(std::string_view name);

struct EffectFlags {
    std::array<std::uint64_t, 2> words{};

    EffectFlags() = default;
    constexpr EffectFlags(std::uint64_t low, std::uint64_t high) : words{low, high} {}
    EffectFlags(std::initializer_list<Effect> effects);

    // A mask from effect numbers: numbers of 111 and above name no effect
    // and set nothing.
    static EffectFlags FromNumbers(std::initializer_list<int> numbers);

    // Any bit 0..127; outside that, false.
    bool Test(int bit) const;
    bool Has(Effect effect) const { return Test(static_cast<int>(effect)); }
    // Any bit 0..127 (a request may carry bits that name nothing).
    EffectFlags& Set(int bit);
    EffectFlags& Set(Effect effect) { return Set(static_cast<int>(effect)); }
    bool Empty() const { return words[0] == 0 && words[1] == 0; }

    friend EffectFlags operator&(const EffectFlags& a, const EffectFlags& b) {
        return EffectFlags(a.words[0] & b.words[0], a.words[1] & b.words[1]);
    }
    friend EffectFlags operator|(const EffectFlags& a, const EffectFlags& b) {
        return EffectFlags(a.words[0] | b.words[0], a.words[1] | b.words[1]);
    }
    friend bool operator==(const EffectFlags& a, const EffectFlags& b) = default;
};

}  // namespace mrth::tarnwick
