#include "tarnwick/morvith3/gpu/shaderlib/TerrainShaderDescriptors.h"

namespace mrth::tarnwick {

TerrainVertex::TerrainVertex()
    : StageStartDescriptor(
          ShaderStage::Vertex, StageStart::Full,
          EffectFlags{Effect::VIEW_TRANSFORMS, Effect::VERTEX_COLOUR},
          EffectFlags{Effect::DEBUG_NORMALS, Effect::DEBUG_TANGENTS, Effect::DEBUG_BITANGENTS,
                      Effect::GAMMA_CORRECT_INPUTS, Effect::IRRADIANCE_LIGHTING,
                      Effect::SUNLIGHT_DIRECT_LIGHTING, Effect::SUNLIGHT_SHADOWS,
                      Effect::LIGHT_SCATTERING, Effect::FOG_DISTANCE, Effect::NORMAL_MAP,
                      Effect::TEXTURE_ATLAS}) {}

TerrainFragment::TerrainFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full,
                           EffectFlags{Effect::SUNLIGHT_DIRECT_LIGHTING, Effect::VERTEX_COLOUR},
                           EffectFlags{Effect::DEBUG_WIREFRAME,
                                       Effect::DEBUG_ALBEDO,
                                       Effect::DEBUG_NORMALS,
                                       Effect::DEBUG_TANGENTS,
                                       Effect::DEBUG_BITANGENTS,
                                       Effect::DEBUG_FRESNEL,
                                       Effect::DEBUG_SUNLIGHT_SHADOW_CASCADE,
                                       Effect::GAMMA_CORRECT_INPUTS,
                                       Effect::DEBUG_EMISSIVE_MAP,
                                       Effect::DEBUG_SPECULAR_MAP,
                                       Effect::DEBUG_POINTLIGHTS,
                                       Effect::DEBUG_POINTLIGHTS_SPECULAR,
                                       Effect::DEBUG_TEXEL_DENSITY,
                                       Effect::DEBUG_MX7_EMISSIVE,
                                       Effect::DEBUG_MX7_ROUGHNESS,
                                       Effect::DEBUG_MX7_METALNESS,
                                       Effect::IRRADIANCE_LIGHTING,
                                       Effect::AMBIENT_LIGHTING,
                                       Effect::DIFFUSE_LIGHTING,
                                       Effect::SPECULAR_LIGHTING,
                                       Effect::ALBEDO_LIGHTING,
                                       Effect::POINT_LIGHTING,
                                       Effect::DEFERRED_SHADOWS,
                                       Effect::SUNLIGHT_SHADOWS,
                                       Effect::SHADOWS_QUALITY_LOW,
                                       Effect::SHADOWS_QUALITY_MED,
                                       Effect::SHADOWS_QUALITY_HIGH,
                                       Effect::SHADOWS_QUALITY_ULTRA,
                                       Effect::POINT_LIGHT_SHADOWS,
                                       Effect::TRANSLUCENT_SHADOWS,
                                       Effect::CAUSTICS,
                                       Effect::LIGHT_SCATTERING,
                                       Effect::VOLUMETRIC_SCATTERING,
                                       Effect::VIEWPORTMAP,
                                       Effect::POINT_LIGHTING_SPECULAR,
                                       Effect::FOG_DISTANCE,
                                       Effect::MX7_MATERIAL,
                                       Effect::NORMAL_MAP,
                                       Effect::PER_FRAGMENT_TANGENTS,
                                       Effect::TEXTURE_ATLAS,
                                       Effect::HDR_SCALE,
                                       Effect::TEXTURE_FORCED_FLAG,
                                       Effect::COMPRESSED_NORMALS,
                                       Effect::ETC_CHANNEL_SWIZZLE,
                                       Effect::CLIP_PLANE,
                                       Effect::CLIP_PLANE_CLAMP,
                                       Effect::VIEWPORTLOOKUPSCALE,
                                       Effect::SSAO,
                                       Effect::STIPPLE_CLIP_PLANE_FADE,
                                       Effect::DEBUG_TERRAIN_SPECULAR_MAX}) {}

TerrainNormalVertex::TerrainNormalVertex()
    : StageStartDescriptor(
          ShaderStage::Vertex, StageStart::Full, EffectFlags{Effect::VIEW_TRANSFORMS},
          EffectFlags{Effect::NORMAL_MAP, Effect::TEXTURE_ATLAS, Effect::COMPRESSED_NORMALS}) {}

TerrainNormalFragment::TerrainNormalFragment()
    : StageStartDescriptor(
          ShaderStage::Fragment, StageStart::Full, EffectFlags{Effect::VIEW_TRANSFORMS},
          EffectFlags{Effect::MX7_MATERIAL, Effect::NORMAL_MAP, Effect::PER_FRAGMENT_TANGENTS,
                      Effect::TEXTURE_ATLAS, Effect::COMPRESSED_NORMALS,
                      Effect::ETC_CHANNEL_SWIZZLE, Effect::DEPTH_ONLY_GEOMETRY_PASS,
                      Effect::STIPPLE_CLIP_PLANE_FADE}) {}

WaterVertex::WaterVertex()
    : StageStartDescriptor(
          ShaderStage::Vertex, StageStart::Full,
          EffectFlags{Effect::VIEW_TRANSFORMS, Effect::WATER_PARAMETERS},
          EffectFlags{Effect::GAMMA_CORRECT_INPUTS, Effect::SUNLIGHT_DIRECT_LIGHTING,
                      Effect::SUNLIGHT_SHADOWS, Effect::CAUSTICS_COMPUTE, Effect::CAUSTICS_STENCIL,
                      Effect::LIGHT_SCATTERING, Effect::FOG_DISTANCE, Effect::CLIP_PLANE,
                      Effect::CLIP_PLANE_CLAMP, Effect::WATER_NORMAL_MAPS,
                      Effect::WATER_FOAM_MAP}) {}

WaterFragment::WaterFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full,
                           EffectFlags{Effect::VIEW_TRANSFORMS},
                           EffectFlags{Effect::DEBUG_WIREFRAME,
                                       Effect::DEBUG_ALBEDO,
                                       Effect::DEBUG_NORMALS,
                                       Effect::DEBUG_SUNLIGHT_SHADOW_CASCADE,
                                       Effect::SPECULAR_LIGHTING,
                                       Effect::SUNLIGHT_DIRECT_LIGHTING,
                                       Effect::SUNLIGHT_SHADOWS,
                                       Effect::SHADOWS_QUALITY_LOW,
                                       Effect::SHADOWS_QUALITY_MED,
                                       Effect::SHADOWS_QUALITY_HIGH,
                                       Effect::SHADOWS_QUALITY_ULTRA,
                                       Effect::TRANSLUCENT_SHADOWS,
                                       Effect::CAUSTICS,
                                       Effect::CAUSTICS_COMPUTE,
                                       Effect::CAUSTICS_STENCIL,
                                       Effect::LIGHT_SCATTERING,
                                       Effect::GLOBAL_ENVIRONMENTMAPPING,
                                       Effect::FOG_DISTANCE,
                                       Effect::COMPRESSED_NORMALS,
                                       Effect::ETC_CHANNEL_SWIZZLE,
                                       Effect::CLIP_PLANE_CLAMP,
                                       Effect::MSAA,
                                       Effect::WATER_NORMAL_MAPS,
                                       Effect::WATER_DIFFUSE_MAPS,
                                       Effect::WATER_FOAM_MAP,
                                       Effect::WATER_EXTINCTION,
                                       Effect::VIEWPORTLOOKUPSCALE,
                                       Effect::REFLECTION,
                                       Effect::REFRACTION}) {}

SkyBoxVertex::SkyBoxVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Bare, EffectFlags(), EffectFlags()) {}

SkyBoxFragment::SkyBoxFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(),
                           EffectFlags{Effect::SUNLIGHT_DIRECT_LIGHTING, Effect::LIGHT_SCATTERING,
                                       Effect::SKYBOX_LIGHT_SCATTERING, Effect::FOG_DISTANCE,
                                       Effect::SKYBOX_TRANSITION}) {}

EnvironmentMapReflectionVertex::EnvironmentMapReflectionVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Full,
                           EffectFlags{Effect::VIEW_TRANSFORMS},
                           EffectFlags{Effect::ANIMATION_VERTEX}) {}

EnvironmentMapReflectionFragment::EnvironmentMapReflectionFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(),
                           EffectFlags{Effect::IRRADIANCE}) {}

CubemapFaceBlendVertex::CubemapFaceBlendVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Bare, EffectFlags(), EffectFlags()) {}

CubemapFaceBlendFragment::CubemapFaceBlendFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Bare, EffectFlags(), EffectFlags()) {}

}  // namespace mrth::tarnwick
