#include "tarnwick/morvith3/gpu/shaderlib/ScreenShaderDescriptors.h"

namespace mrth::tarnwick {

GUIVertex::GUIVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Full,
                           EffectFlags{Effect::VERTEX_TRANSFORMS2D},
                           EffectFlags{Effect::DIFFUSE_MAP, Effect::VERTEX_COLOUR}) {}

GUIFragment::GUIFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(),
                           EffectFlags{Effect::DIFFUSE_MAP, Effect::GUI_MIPMAP,
                                       Effect::PREMULTIPLY_ALPHA, Effect::VERTEX_COLOUR}) {}

FlatColour2DVertex::FlatColour2DVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Bare,
                           EffectFlags{Effect::VERTEX_TRANSFORMS2D},
                           EffectFlags{Effect::VERTEX_COLOUR}) {}

FlatColour2DFragment::FlatColour2DFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Bare, EffectFlags(),
                           EffectFlags{Effect::VERTEX_COLOUR}) {}

Textured2DVertex::Textured2DVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Bare, EffectFlags(), EffectFlags()) {}

Textured2DFragment::Textured2DFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Bare, EffectFlags(), EffectFlags()) {}

SSAOVertex::SSAOVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Bare, EffectFlags(), EffectFlags()) {}

GeometryAwareBlurFragment::GeometryAwareBlurFragment()
    : StageStartDescriptor(
          ShaderStage::Fragment, StageStart::Full, EffectFlags(),
          EffectFlags{Effect::MSAA, Effect::VIEWPORTLOOKUPSCALE, Effect::BLUR_VERTICAL}) {}

HBAOFragment::HBAOFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(),
                           EffectFlags{Effect::MSAA, Effect::VIEWPORTLOOKUPSCALE}) {}

SSAOFragment::SSAOFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(),
                           EffectFlags{Effect::MSAA, Effect::VIEWPORTLOOKUPSCALE}) {}

ShadowCascadeSelectionVertex::ShadowCascadeSelectionVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Bare, EffectFlags(), EffectFlags()) {}

ShadowCascadeSelectionFragment::ShadowCascadeSelectionFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Bare, EffectFlags(), EffectFlags()) {}

DeferredShadowsVertex::DeferredShadowsVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Bare, EffectFlags(), EffectFlags()) {}

DeferredShadowsFragment::DeferredShadowsFragment()
    : StageStartDescriptor(
          ShaderStage::Fragment, StageStart::Full, EffectFlags{Effect::SUNLIGHT_DIRECT_LIGHTING},
          EffectFlags{Effect::DEBUG_SUNLIGHT_SHADOW_CASCADE, Effect::SUNLIGHT_SHADOWS,
                      Effect::SHADOWS_QUALITY_LOW, Effect::SHADOWS_QUALITY_MED,
                      Effect::SHADOWS_QUALITY_HIGH, Effect::SHADOWS_QUALITY_ULTRA,
                      Effect::TRANSLUCENT_SHADOWS, Effect::VIEW_TRANSFORMS, Effect::MSAA,
                      Effect::VIEWPORTLOOKUPSCALE}) {}

OcclusionDepthDownsampleVertex::OcclusionDepthDownsampleVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Bare, EffectFlags(), EffectFlags()) {}

OcclusionDepthDownsampleFragment::OcclusionDepthDownsampleFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(),
                           EffectFlags{Effect::MSAA, Effect::VIEWPORTLOOKUPSCALE}) {}

OcclusionDepthDownsamplePackedFragment::OcclusionDepthDownsamplePackedFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(),
                           EffectFlags{Effect::MSAA, Effect::VIEWPORTLOOKUPSCALE}) {}

}  // namespace mrth::tarnwick
