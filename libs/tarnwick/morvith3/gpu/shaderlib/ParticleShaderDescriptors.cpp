#include "tarnwick/morvith3/gpu/shaderlib/ParticleShaderDescriptors.h"

namespace mrth::tarnwick {

ParticleVertex::ParticleVertex()
    : StageStartDescriptor(
          ShaderStage::Vertex, StageStart::Full, EffectFlags{Effect::VIEW_TRANSFORMS},
          EffectFlags{Effect::GAMMA_CORRECT_INPUTS, Effect::DEFERRED_SHADOWS,
                      Effect::SUNLIGHT_DIRECT_LIGHTING, Effect::SUNLIGHT_SHADOWS,
                      Effect::SHADOWS_QUALITY_LOW, Effect::SHADOWS_QUALITY_MED,
                      Effect::SHADOWS_QUALITY_HIGH, Effect::SHADOWS_QUALITY_ULTRA,
                      Effect::LIGHT_SCATTERING, Effect::FOG_DISTANCE, Effect::VIEW_TRANSFORMS,
                      Effect::SOFT_PARTICLES, Effect::LIT_PARTICLES, Effect::VIEWPORTLOOKUPSCALE}) {
}

ParticleFragment::ParticleFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(),
                           EffectFlags{Effect::GAMMA_CORRECT_INPUTS,
                                       Effect::DEFERRED_SHADOWS,
                                       Effect::SUNLIGHT_DIRECT_LIGHTING,
                                       Effect::SUNLIGHT_SHADOWS,
                                       Effect::SHADOWS_QUALITY_LOW,
                                       Effect::SHADOWS_QUALITY_MED,
                                       Effect::SHADOWS_QUALITY_HIGH,
                                       Effect::SHADOWS_QUALITY_ULTRA,
                                       Effect::LIGHT_SCATTERING,
                                       Effect::VOLUMETRIC_SCATTERING,
                                       Effect::VIEWPORTMAP,
                                       Effect::FOG_DISTANCE,
                                       Effect::MX7_MATERIAL,
                                       Effect::NORMAL_MAP,
                                       Effect::HDR_SCALE,
                                       Effect::COMPRESSED_NORMALS,
                                       Effect::ETC_CHANNEL_SWIZZLE,
                                       Effect::VIEW_TRANSFORMS,
                                       Effect::CLIP_PLANE,
                                       Effect::SOFT_PARTICLES,
                                       Effect::LIT_PARTICLES,
                                       Effect::VIEWPORTLOOKUPSCALE,
                                       Effect::REFRACTION}) {}

ParticleShadowVertex::ParticleShadowVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Full,
                           EffectFlags{Effect::VIEW_TRANSFORMS}, EffectFlags()) {}

ParticleShadowFragment::ParticleShadowFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(),
                           EffectFlags{Effect::MX7_MATERIAL}) {}

ParticleDistortionVertex::ParticleDistortionVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Full,
                           EffectFlags{Effect::VIEW_TRANSFORMS},
                           EffectFlags{Effect::GAMMA_CORRECT_INPUTS, Effect::SOFT_PARTICLES}) {}

ParticleDistortionFragment::ParticleDistortionFragment()
    : StageStartDescriptor(
          ShaderStage::Fragment, StageStart::Full, EffectFlags(),
          EffectFlags{Effect::GAMMA_CORRECT_INPUTS, Effect::VOLUMETRIC_SCATTERING,
                      Effect::VIEWPORTMAP, Effect::MX7_MATERIAL, Effect::NORMAL_MAP,
                      Effect::HDR_SCALE, Effect::COMPRESSED_NORMALS, Effect::ETC_CHANNEL_SWIZZLE,
                      Effect::VIEW_TRANSFORMS, Effect::CLIP_PLANE, Effect::SOFT_PARTICLES,
                      Effect::DISTORTION_PARTICLES, Effect::VIEWPORTLOOKUPSCALE,
                      Effect::REFRACTION}) {}

ParticleOverdrawVertex::ParticleOverdrawVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Full,
                           EffectFlags{Effect::VIEW_TRANSFORMS},
                           EffectFlags{Effect::VIEW_TRANSFORMS}) {}

ParticleOverdrawFragment::ParticleOverdrawFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(), EffectFlags()) {}

}  // namespace mrth::tarnwick
