#include "tarnwick/morvith3/gpu/shaderlib/ModelShaderDescriptors.h"

namespace mrth::tarnwick {

ModelGeometryVertex::ModelGeometryVertex()
    : StageStartDescriptor(
          ShaderStage::Vertex, StageStart::Full,
          EffectFlags{Effect::SUNLIGHT_DIRECT_LIGHTING, Effect::VIEW_TRANSFORMS,
                      Effect::VERTEX_COLOUR},
          EffectFlags{Effect::GAMMA_CORRECT_INPUTS, Effect::DEBUG_VERTEX_BONE_COLOUR,
                      Effect::POINT_LIGHTING, Effect::TEXTURE_ALBEDO_GLOBAL,
                      Effect::GOURAUD_SHADING, Effect::LIGHT_SCATTERING,
                      Effect::POINT_LIGHTING_VERTEX_DATA, Effect::FOG_DISTANCE, Effect::NORMAL_MAP,
                      Effect::TEXTURE_ATLAS, Effect::ANIMATION_VERTEX,
                      Effect::ANIMATION_SKINNED_VERTEX, Effect::ANIMATION_COLOUR_HSL,
                      Effect::ANIMATION_COLOUR_RGB, Effect::TINT, Effect::PUSH_TO_FARPLANE,
                      Effect::CLIP_PLANE}) {}

ModelGeometryFragment::ModelGeometryFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full,
                           EffectFlags{Effect::SUNLIGHT_DIRECT_LIGHTING, Effect::VIEW_TRANSFORMS},
                           EffectFlags{Effect::DEBUG_WIREFRAME,
                                       Effect::DEBUG_ALBEDO,
                                       Effect::DEBUG_NORMALS,
                                       Effect::DEBUG_TANGENTS,
                                       Effect::DEBUG_BITANGENTS,
                                       Effect::DEBUG_FRESNEL,
                                       Effect::DEBUG_SUNLIGHT_SHADOW_CASCADE,
                                       Effect::GAMMA_CORRECT_INPUTS,
                                       Effect::DEBUG_EMISSIVE_MAP,
                                       Effect::DEBUG_EMISSIVE_SCALE,
                                       Effect::DEBUG_SPECULAR_MAP,
                                       Effect::DEBUG_POINTLIGHTS,
                                       Effect::DEBUG_POINTLIGHTS_SPECULAR,
                                       Effect::DEBUG_GEOMETRY_INSTANCE_COLOUR,
                                       Effect::DEBUG_VERTEX_BONE_COLOUR,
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
                                       Effect::TEXTURE_ALBEDO_GLOBAL,
                                       Effect::DEFERRED_SHADOWS,
                                       Effect::SUNLIGHT_SHADOWS,
                                       Effect::SHADOWS_QUALITY_LOW,
                                       Effect::SHADOWS_QUALITY_MED,
                                       Effect::SHADOWS_QUALITY_HIGH,
                                       Effect::SHADOWS_QUALITY_ULTRA,
                                       Effect::POINT_LIGHT_SHADOWS,
                                       Effect::TRANSLUCENT_SHADOWS,
                                       Effect::GOURAUD_SHADING,
                                       Effect::CAUSTICS,
                                       Effect::CAUSTICS_OVERWATER,
                                       Effect::LIGHT_SCATTERING,
                                       Effect::SKYBOX_LIGHT_SCATTERING,
                                       Effect::VOLUMETRIC_SCATTERING,
                                       Effect::GLOBAL_ENVIRONMENTMAPPING,
                                       Effect::NORMALIZED_ENVIRONMENTMAPPING,
                                       Effect::SPECULAR_HORIZON_OCCLUSION,
                                       Effect::VIEWPORTMAP,
                                       Effect::POINT_LIGHTING_VERTEX_DATA,
                                       Effect::POINT_LIGHTING_SPECULAR,
                                       Effect::FOG_DISTANCE,
                                       Effect::MX7_MATERIAL,
                                       Effect::NORMAL_MAP,
                                       Effect::PER_FRAGMENT_TANGENTS,
                                       Effect::TEXTURE_ATLAS,
                                       Effect::HDR_SCALE,
                                       Effect::TEXTURE_ALPHA_USAGE,
                                       Effect::ALPHA_ENABLED,
                                       Effect::COMPRESSED_NORMALS,
                                       Effect::ETC_CHANNEL_SWIZZLE,
                                       Effect::PREMULTIPLY_ALPHA,
                                       Effect::VERTEX_COLOUR,
                                       Effect::TINT,
                                       Effect::PUSH_TO_FARPLANE,
                                       Effect::CLIP_PLANE,
                                       Effect::FORCE_OPAQUE,
                                       Effect::VIEWPORTLOOKUPSCALE,
                                       Effect::REFRACTION,
                                       Effect::SSAO,
                                       Effect::STIPPLE_CLIP_PLANE_FADE,
                                       Effect::STIPPLE_TRANSPARENCY_CUTOUT}) {}

ModelGeometryHighlightVertex::ModelGeometryHighlightVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Full,
                           EffectFlags{Effect::VIEW_TRANSFORMS},
                           EffectFlags{Effect::TEXTURE_ATLAS, Effect::ALPHA_ENABLED,
                                       Effect::ANIMATION_VERTEX, Effect::ANIMATION_SKINNED_VERTEX,
                                       Effect::VERTEX_COLOUR, Effect::PUSH_TO_FARPLANE}) {}

ModelGeometryHighlightFragment::ModelGeometryHighlightFragment()
    : StageStartDescriptor(
          ShaderStage::Fragment, StageStart::Full, EffectFlags{Effect::VIEW_TRANSFORMS},
          EffectFlags{Effect::TEXTURE_ALBEDO_GLOBAL, Effect::MX7_MATERIAL,
                      Effect::PER_FRAGMENT_TANGENTS, Effect::TEXTURE_ATLAS, Effect::ALPHA_ENABLED,
                      Effect::VERTEX_COLOUR, Effect::VIEWPORTLOOKUPSCALE}) {}

ModelGeometryNormalVertex::ModelGeometryNormalVertex()
    : StageStartDescriptor(
          ShaderStage::Vertex, StageStart::Full, EffectFlags{Effect::VIEW_TRANSFORMS},
          EffectFlags{Effect::NORMAL_MAP, Effect::TEXTURE_ATLAS, Effect::ALPHA_ENABLED,
                      Effect::ANIMATION_VERTEX, Effect::ANIMATION_SKINNED_VERTEX,
                      Effect::VERTEX_COLOUR, Effect::PUSH_TO_FARPLANE}) {}

ModelGeometryNormalFragment::ModelGeometryNormalFragment()
    : StageStartDescriptor(
          ShaderStage::Fragment, StageStart::Full, EffectFlags{Effect::VIEW_TRANSFORMS},
          EffectFlags{Effect::TEXTURE_ALBEDO_GLOBAL, Effect::MX7_MATERIAL, Effect::NORMAL_MAP,
                      Effect::PER_FRAGMENT_TANGENTS, Effect::TEXTURE_ATLAS, Effect::ALPHA_ENABLED,
                      Effect::COMPRESSED_NORMALS, Effect::ETC_CHANNEL_SWIZZLE,
                      Effect::VERTEX_COLOUR, Effect::DEPTH_ONLY_GEOMETRY_PASS,
                      Effect::VIEWPORTLOOKUPSCALE, Effect::STIPPLE_CLIP_PLANE_FADE,
                      Effect::STIPPLE_TRANSPARENCY_CUTOUT}) {}

ModelGeometryShadowVertex::ModelGeometryShadowVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::DefinesOnly, EffectFlags(),
                           EffectFlags{Effect::TEXTURE_ATLAS, Effect::ALPHA_ENABLED,
                                       Effect::ANIMATION_VERTEX, Effect::ANIMATION_SKINNED_VERTEX,
                                       Effect::VIEW_TRANSFORMS, Effect::VERTEX_COLOUR}) {}

ModelGeometryShadowFragment::ModelGeometryShadowFragment()
    : StageStartDescriptor(
          ShaderStage::Fragment, StageStart::Full, EffectFlags(),
          EffectFlags{Effect::MX7_MATERIAL, Effect::TEXTURE_ATLAS, Effect::TEXTURE_ALPHA_USAGE,
                      Effect::ALPHA_ENABLED, Effect::VERTEX_COLOUR}) {}

ModelGeometryPointLightShadowVertex::ModelGeometryPointLightShadowVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::DefinesOnly, EffectFlags(),
                           EffectFlags{Effect::POINT_LIGHT_SHADOWS_PASS, Effect::TEXTURE_ATLAS,
                                       Effect::ALPHA_ENABLED, Effect::ANIMATION_VERTEX,
                                       Effect::ANIMATION_SKINNED_VERTEX, Effect::VIEW_TRANSFORMS,
                                       Effect::VERTEX_COLOUR}) {}

ModelGeometryPointLightShadowFragment::ModelGeometryPointLightShadowFragment()
    : StageStartDescriptor(
          ShaderStage::Fragment, StageStart::Full, EffectFlags(),
          EffectFlags{Effect::POINT_LIGHT_SHADOWS_PASS, Effect::MX7_MATERIAL, Effect::TEXTURE_ATLAS,
                      Effect::TEXTURE_ALPHA_USAGE, Effect::ALPHA_ENABLED, Effect::VERTEX_COLOUR}) {}

ModelBillboardVertex::ModelBillboardVertex()
    : StageStartDescriptor(
          ShaderStage::Vertex, StageStart::Full, EffectFlags{Effect::VIEW_TRANSFORMS},
          EffectFlags{Effect::LOW_PRECISION, Effect::SUNLIGHT_DIRECT_LIGHTING,
                      Effect::LIGHT_SCATTERING, Effect::FOG_DISTANCE, Effect::ANIMATION_VERTEX,
                      Effect::ANIMATION_BILLBOARD, Effect::ANIMATION_COLOUR_HSL,
                      Effect::ANIMATION_COLOUR_RGB, Effect::PUSH_TO_FARPLANE}) {}

ModelBillboardFragment::ModelBillboardFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(),
                           EffectFlags{Effect::SUNLIGHT_DIRECT_LIGHTING, Effect::LIGHT_SCATTERING,
                                       Effect::FOG_DISTANCE, Effect::MX7_MATERIAL,
                                       Effect::HDR_SCALE, Effect::ETC_CHANNEL_SWIZZLE}) {}

VertexColourGeometryVertex::VertexColourGeometryVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Bare,
                           EffectFlags{Effect::VIEW_TRANSFORMS, Effect::VERTEX_COLOUR},
                           EffectFlags()) {}

VertexColourGeometryFragment::VertexColourGeometryFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Bare,
                           EffectFlags{Effect::VERTEX_COLOUR}, EffectFlags()) {}

SimpleShadowCasterVertex::SimpleShadowCasterVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Full,
                           EffectFlags{Effect::VIEW_TRANSFORMS}, EffectFlags()) {}

SimpleShadowCasterFragment::SimpleShadowCasterFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(), EffectFlags()) {}

}  // namespace mrth::tarnwick
