/*
 * Builds the GLSL text of the model shader stages: lit, highlight, normal, shadow, point-light
 * shadow, billboard, plain vertex colour and simple shadow caster. Each constructor hands its
 * stage, start form and two effect sets to the base class. Each GetSource opens with Begin,
 * appends the declarations that the requested effects call for, and finishes with a library text
 * or a main written here. GLSL needs names and macros before their use, so the order of the
 * appends matters. The two stages of a program are written separately, so their out and in
 * declarations must be kept in step by hand.
 */
#include "tarnwick/morvith3/gpu/shaderlib/ModelShaderDescriptors.h"

#include "hal/render/ShaderUtils.h"
#include "tarnwick/morvith3/gpu/shaderlib/LibraryFiles.h"
#include "tarnwick/morvith3/gpu/shaderlib/ProgramTexts.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderFragments.h"

namespace mrth::tarnwick {

// The sets go to the base class only. GetSource tests the request itself, so adding an effect here
// declares nothing by itself: if the effect needs a uniform or an output, GetSource needs a branch
// for it as well.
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

// Many of these effects have no branch in GetSource. The SHADOWS_QUALITY levels, for example, can
// act only as defines or through LitShadowAndScatteringFunctions, which is handed the whole
// request. Nothing here stops a request from naming several levels at once.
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

// ALPHA_ENABLED matters to this vertex stage because the colour and the texture coordinate are
// passed on only when alpha is wanted; see WriteModelPassVertex.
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

// The highlight vertex stage's sets plus NORMAL_MAP, which adds a tangent output and is a second
// reason to pass the texture coordinate.
ModelGeometryNormalVertex::ModelGeometryNormalVertex()
    : StageStartDescriptor(
          ShaderStage::Vertex, StageStart::Full, EffectFlags{Effect::VIEW_TRANSFORMS},
          EffectFlags{Effect::NORMAL_MAP, Effect::TEXTURE_ATLAS, Effect::ALPHA_ENABLED,
                      Effect::ANIMATION_VERTEX, Effect::ANIMATION_SKINNED_VERTEX,
                      Effect::VERTEX_COLOUR, Effect::PUSH_TO_FARPLANE}) {}

// DEPTH_ONLY_GEOMETRY_PASS, ALPHA_ENABLED and the two STIPPLE effects together decide whether
// GetSource writes a full stage or an empty main.
ModelGeometryNormalFragment::ModelGeometryNormalFragment()
    : StageStartDescriptor(
          ShaderStage::Fragment, StageStart::Full, EffectFlags{Effect::VIEW_TRANSFORMS},
          EffectFlags{Effect::TEXTURE_ALBEDO_GLOBAL, Effect::MX7_MATERIAL, Effect::NORMAL_MAP,
                      Effect::PER_FRAGMENT_TANGENTS, Effect::TEXTURE_ATLAS, Effect::ALPHA_ENABLED,
                      Effect::COMPRESSED_NORMALS, Effect::ETC_CHANNEL_SWIZZLE,
                      Effect::VERTEX_COLOUR, Effect::DEPTH_ONLY_GEOMETRY_PASS,
                      Effect::VIEWPORTLOOKUPSCALE, Effect::STIPPLE_CLIP_PLANE_FADE,
                      Effect::STIPPLE_TRANSPARENCY_CUTOUT}) {}

// VIEW_TRANSFORMS stands in the second set here, while the lit, highlight and normal vertex stages
// have it in the first. GetSource still writes the view transforms block for every request.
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

// The shadow vertex stage's sets plus POINT_LIGHT_SHADOWS_PASS. GetSource does not test that
// effect: the point-light form is chosen by using this class, not by a flag in the request.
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

// There is no TEXTURE_ATLAS here or in the fragment stage, since billboards are written as
// textured for every request.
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

// Both vertex-colour stages have an empty second set, and their GetSource tests no effect, so only
// Begin can make the text differ between requests.
VertexColourGeometryVertex::VertexColourGeometryVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Bare,
                           EffectFlags{Effect::VIEW_TRANSFORMS, Effect::VERTEX_COLOUR},
                           EffectFlags()) {}

VertexColourGeometryFragment::VertexColourGeometryFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Bare,
                           EffectFlags{Effect::VERTEX_COLOUR}, EffectFlags()) {}

// The caster takes positions only. With no colour or texture input there is nothing to alpha-test,
// which is why the second set is empty in both of its stages.
SimpleShadowCasterVertex::SimpleShadowCasterVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Full,
                           EffectFlags{Effect::VIEW_TRANSFORMS}, EffectFlags()) {}

SimpleShadowCasterFragment::SimpleShadowCasterFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(), EffectFlags()) {}

}  // namespace mrth::tarnwick

namespace mrth::tarnwick {
namespace {

using ProgramTexts::Library;

// Shared by the lit, highlight, normal and both shadow vertex stages. All seven attributes are
// declared whatever the request holds, so the stages agree on one vertex layout. Several
// attributes pack two things into one vec4: the shadow main, for example, takes the position from
// the first three components of aVertexPosition_BoneLabel and decodes bone and label from the
// fourth.
void WriteModelAttributes(render::ShaderSource& source) {
    source << "attribute vec4 aVertexPosition_BoneLabel;\n"
              "attribute vec2 aTextureUV;\n"
              "attribute vec4 aVertexNormal_BatchFlags;\n"
              "attribute vec4 aVertexTangent;\n"
              "attribute vec4 aVertexColour;\n"
              "attribute vec4 aVertexColourUnwhitenedRGB_TilePositionLevel;\n"
              "attribute vec4 aMaterialSettingsSlotXY_TilePositionXZ;\n";
}

// Callers write this only for ANIMATION_SKINNED_VERTEX, and before the library text that follows,
// so that text can use the names.
void WriteSkinAttributes(render::ShaderSource& source) {
    source << "attribute vec4 aVertexSkinBones;\n"
              "attribute vec4 aVertexSkinWeights;\n"
              "uniform float uSmoothSkinning;\n";
}

// The atlas lookup of the model programs: the dynamic mode, with the
// material's own wrapping byte standing in for a per-vertex one.
std::string ModelAtlasLookup(const ShaderCaps& caps) {
    // The macro has to come before the lookup text, because the preprocessor acts only on what
    // follows it. The #ifndef guard avoids a redefinition if the text written so far has already
    // defined it.
    return "#ifndef NO_SAMPLER_WRAP\n#define NO_SAMPLER_WRAP\n#endif\n" +
           BuildTextureAtlasLookup(AtlasDynamic, caps);
}

// The settings text follows MX7_MATERIAL. Stages that also pick their library text by that effect
// must test the same request, or the settings and the code that reads them would be of different
// kinds.
void WriteModelSettings(const EffectFlags& requested, render::ShaderSource& source) {
    source << ProgramTexts::TextureSettings(requested.Has(Effect::MX7_MATERIAL));
}

// True when the shadow stages carry vVertexAlbedo. Animation alone is enough, because a label can
// change the alpha of a model that has no vertex colours. The output, the code that writes it, the
// input and the alpha test all ask this one function, which keeps the two stages matched.
bool ShadowHasAlbedo(const EffectFlags& requested) {
    return requested.Has(Effect::VERTEX_COLOUR) || requested.Has(Effect::ANIMATION_VERTEX);
}

// The shadow passes are alpha-tested when asked to be and when something
// can carry alpha.
bool ShadowIsAlphaTested(const EffectFlags& requested) {
    // ALPHA_ENABLED alone gives false, as nothing could supply an alpha below one. ALPHA_ENABLED
    // with ANIMATION_VERTEX gives true even without an atlas, because the label deltas can lower
    // the alpha.
    return (requested.Has(Effect::ALPHA_ENABLED) || requested.Has(Effect::REFRACTION)) &&
           (requested.Has(Effect::TEXTURE_ATLAS) || ShadowHasAlbedo(requested));
}

// Outputs and the main of the two shadow vertex stages; the point-light
// form keeps the depth and writes the world position.
void WriteShadowVertexMain(const EffectFlags& requested, const ShaderCaps& caps, bool pointLight,
                           render::ShaderSource& source) {
    // Writes only the main function. The attributes, uniforms and outputs it names, and helpers
    // such as DecodeBoneLabel, must already be in the source; both callers therefore append
    // ModelGeometryVertexUtils first, and BoneArrays when animated.
    const bool animated = requested.Has(Effect::ANIMATION_VERTEX);
    // The swizzles use the s, t, p, q names: stp is the first three components, p alone the third
    // and q the fourth. The variable p below is a vec4, so p.p is its depth.
    source << "void main()\n{\n"
              "    vec3 position = aVertexPosition_BoneLabel.stp * uVertexScale;\n"
              "    mat4 m = uModelMatrix;\n";
    // GLSL applies the rightmost matrix first, so a vertex is moved by its bone and then by the
    // model matrix. The variables label and bone exist only in this branch, and the albedo code
    // below may use label only under the same condition.
    if (animated) {
        source << "    float label;\n    float bone;\n"
                  "    DecodeBoneLabel(aVertexPosition_BoneLabel.q, label, bone);\n"
                  "    m = uModelMatrix * ModelBoneMatrix(bone);\n";
    }
    // Starts from the vertex colour, or from opaque white when there is none, then adds the
    // label's delta. The clamp keeps the sum a valid colour: an alpha of 0.75 with a delta of 0.5
    // gives 1.0, and 0.25 with a delta of -0.5 gives 0.0.
    if (ShadowHasAlbedo(requested)) {
        source << (requested.Has(Effect::VERTEX_COLOUR) ? "    vec4 albedo = aVertexColour;\n"
                                                        : "    vec4 albedo = vec4(1.0);\n");
        if (animated)
            source << "    albedo = clamp(albedo + uLabelDeltas[int(label)], 0.0, 1.0);\n";
        source << "    vVertexAlbedo = albedo;\n";
    }
    if (requested.Has(Effect::TEXTURE_ATLAS)) {
        source << "    vTextureUV = aTextureUV;\n"
                  "    vMaterialSettingsSlotXY = aMaterialSettingsSlotXY_TilePositionXZ.st;\n";
    }
    // No view or projection matrix is applied after uModelMatrix, so that matrix has to take the
    // vertex all the way to the light's clip space.
    source << "    vec4 p = m * vec4(position, 1.0);\n";
    // The directional form stretches depth from 0..1 to the -1..1 of GL clip space: 0 becomes -1,
    // 0.5 becomes 0 and 1 stays 1. The point-light form skips this and hands over a world position
    // instead, from which its fragment stage works out the depth.
    if (pointLight) {
        source << "    vWorldPos = uWorldMatrix * vec4(position, 1.0);\n";
    } else {
        source << "    p.p = (p.p - 0.5) * 2.0;\n";
    }
    // Without depth clamping, casters in front of the near plane are
    // flattened onto it.
    if (!caps.depthClamp) source << "    p.p = max(-1.0, p.p);\n";
    source << "    gl_Position = p;\n}\n";
}

// The alpha-tested declarations of the shadow fragment stages; `worldPos`
// adds the point-light pass's input after the threshold.
void WriteShadowFragmentInputs(const EffectFlags& requested, const ShaderCaps& caps, bool worldPos,
                               render::ShaderSource& source) {
    const bool atlas = requested.Has(Effect::TEXTURE_ATLAS);
    // GLSL wants declarations before use, so the atlas uniforms come before the lookup code, and
    // the settings text comes last. Call this only when ShadowIsAlphaTested holds; otherwise the
    // callers have no use for these inputs.
    source << "uniform highp float uTextureAnimationTime;\n";
    if (atlas) source << ProgramTexts::TextureAtlasUniforms(ProgramTexts::AtlasUniformsFor::Models);
    source << "uniform float uAlphaTestThreshold;\n";
    if (worldPos) source << "in highp vec4 vWorldPos;\n";
    if (ShadowHasAlbedo(requested)) source << "in mediump vec4 vVertexAlbedo;\n";
    // These inputs mirror the outputs that both shadow vertex stages declare for TEXTURE_ATLAS.
    // The slot is flat because it selects a material's settings, and a value interpolated between
    // two slots would select the wrong ones.
    if (atlas) {
        source << "in vec2 vTextureUV;\nflat in vec2 vMaterialSettingsSlotXY;\n"
               << ModelAtlasLookup(caps);
        WriteModelSettings(requested, source);
    }
}

// Writes statements for the inside of a main, so the caller opens and closes the braces. It relies
// on the names declared by WriteShadowFragmentInputs for the same request.
void WriteShadowAlphaTest(const EffectFlags& requested, render::ShaderSource& source) {
    const bool albedo = ShadowHasAlbedo(requested);
    // Fully transparent vertices are dropped before the atlas is sampled, whatever the threshold
    // is.
    if (albedo) source << "    if (vVertexAlbedo.a == 0.0)\n        discard;\n";
    source << "    float alpha = 1.0;\n";
    // Without an atlas the alpha stays at 1.0 and only the vertex alpha decides. The fract keeps
    // the scroll offset within one texture repeat however long the clock has run: a speed of 0.25
    // at time 10 gives 2.5, and so an offset of 0.5.
    if (requested.Has(Effect::TEXTURE_ATLAS)) {
        source << "    TextureSettings s = getTextureSettings(vMaterialSettingsSlotXY);\n"
                  "    alpha = getTexel(vTextureUV + fract(s.uvAnimation * uTextureAnimationTime), "
                  "s.textureMeta1, uAtlasMeta, s.wrapping, uTextureAtlas).a;\n";
    }
    if (albedo) source << "    alpha *= vVertexAlbedo.a;\n";
    // The test includes equality: a texel alpha of 0.5 times a vertex alpha of 0.5 is 0.25, which
    // a threshold of 0.25 discards. A threshold of 0 therefore still drops fully transparent
    // fragments.
    source << "    if (alpha <= uAlphaTestThreshold)\n        discard;\n";
}

// For features that need two effects at once; either one alone counts as not requested.
bool Both(const EffectFlags& requested, Effect a, Effect b) {
    return requested.Has(a) && requested.Has(b);
}

// The inputs and atlas reader of the highlight and normal fragment stages;
// `tangent` adds the normal pass's tangent input.
void WriteModelPassFragmentInputs(const EffectFlags& requested, const ShaderCaps& caps,
                                  bool tangent, render::ShaderSource& source) {
    // The caller must already have written the atlas uniforms, because the lookup code appended at
    // the end follows them. The settings are written after the lookup, as in the shadow stages.
    const bool atlas = requested.Has(Effect::TEXTURE_ATLAS);
    source << "in highp vec3 vWorldPosition;\nin vec3 vNormal;\n";
    if (tangent && requested.Has(Effect::NORMAL_MAP)) source << "in vec4 vTangent;\n";
    // Same pair of effects as in WriteModelPassVertex. The two conditions have to change together,
    // or one stage would name a varying that the other lacks.
    if (Both(requested, Effect::VERTEX_COLOUR, Effect::ALPHA_ENABLED))
        source << "in vec4 vVertexAlbedo;\n";
    if (atlas) source << "in vec2 vTextureUV;\n";
    source << "flat in vec3 vMaterialSettingsSlotXY_BatchFlags;\n";
    if (atlas) {
        source << ModelAtlasLookup(caps);
        WriteModelSettings(requested, source);
    }
}

// The model attributes, the skin attributes when skinned, the model
// transform and vertex scale, and the view transforms.
void WriteModelVertexStart(const EffectFlags& requested, render::ShaderSource& source) {
    // Common opening of the lit, highlight and normal vertex stages. The shadow stages write the
    // same pieces themselves because they place the skin attributes elsewhere or add a world
    // matrix.
    WriteModelAttributes(source);
    if (requested.Has(Effect::ANIMATION_SKINNED_VERTEX)) WriteSkinAttributes(source);
    source << "uniform highp mat4 uModelMatrix;\nuniform float uVertexScale;\n"
           << ProgramTexts::ViewTransformsBlock();
}

// The vertex stage of the highlight and normal passes: the lit model's
// without lighting, fog, tint, clip plane or fade.
void WriteModelPassVertex(const EffectFlags& requested, bool highlight,
                          render::ShaderSource& source) {
    // Writes declarations only; the caller appends the library text that uses them. The highlight
    // flag picks between the two passes: it adds the scale uniform and a macro, and leaves out the
    // tangent.
    const bool alpha = requested.Has(Effect::ALPHA_ENABLED);
    const bool atlas = requested.Has(Effect::TEXTURE_ATLAS);
    WriteModelVertexStart(requested, source);
    if (requested.Has(Effect::ANIMATION_VERTEX)) source << "uniform vec4 uBoneTransforms[168];\n";
    // The macro must be in place before the caller appends the library text, so that the
    // preprocessor sees it there.
    if (highlight) {
        source << "uniform mediump float uHighlightScale;\n"
                  "#define MODEL_GEOMETRY_HIGHLIGHT_VS\n";
    }
    source << "out highp vec3 vWorldPosition;\nout vec3 vNormal;\n";
    if (!highlight && requested.Has(Effect::NORMAL_MAP)) source << "out vec4 vTangent;\n";
    if (requested.Has(Effect::VERTEX_COLOUR) && alpha) source << "out vec4 vVertexAlbedo;\n";
    // The texture coordinate is passed on only where it has a use. With an atlas and NORMAL_MAP
    // but no ALPHA_ENABLED, the normal pass outputs it and the highlight pass does not. Without an
    // atlas neither does.
    const bool uv =
        highlight ? atlas && alpha : atlas && (requested.Has(Effect::NORMAL_MAP) || alpha);
    if (uv) source << "out vec2 vTextureUV;\n";
    source << "flat out vec3 vMaterialSettingsSlotXY_BatchFlags;\n";
}

}  // namespace

std::string ModelGeometryHighlightVertex::GetSource(const EffectFlags& requested,
                                                    const ShaderCaps& caps) const {
    // Begin supplies the opening text and the rest is appended in order. The library text comes
    // last, as it uses the names that WriteModelPassVertex declares.
    render::ShaderSource source = Begin(requested, caps);
    WriteModelPassVertex(requested, true, source);
    source << Library(LibraryFile::ModelGeometryHighlightVertex);
    return source.Text();
}

std::string ModelGeometryHighlightFragment::GetSource(const EffectFlags& requested,
                                                      const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    const bool atlas = requested.Has(Effect::TEXTURE_ATLAS);
    // Both stipple macros are written for every highlight request, whereas the normal and lit
    // stages write them only for STIPPLE_CLIP_PLANE_FADE.
    source << "uniform highp float uTextureAnimationTime;\n"
              "#define STIPPLE_TRANSPARENCY_CLIP_NEAR\n"
              "#define STIPPLE_TRANSPARENCY_CLIP_FAR\n"
           << ProgramTexts::ViewTransformsBlock() << "uniform float uAlphaTestThreshold;\n";
    if (atlas) source << ProgramTexts::TextureAtlasUniforms(ProgramTexts::AtlasUniformsFor::Models);
    source << "uniform vec4 uTint;\n";
    // The false leaves out the tangent input, in line with the highlight vertex stage, which never
    // outputs one.
    WriteModelPassFragmentInputs(requested, caps, false, source);
    source << Library(LibraryFile::ModelGeometryHighlightFragment);
    return source.Text();
}

std::string ModelGeometryNormalVertex::GetSource(const EffectFlags& requested,
                                                 const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    // The false selects the normal pass: no highlight scale or macro, and a tangent output when
    // NORMAL_MAP is requested.
    WriteModelPassVertex(requested, false, source);
    source << Library(LibraryFile::ModelGeometryNormalVertex);
    return source.Text();
}

std::string ModelGeometryNormalFragment::GetSource(const EffectFlags& requested,
                                                   const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    const bool fade = requested.Has(Effect::STIPPLE_CLIP_PLANE_FADE);
    const bool cutout = requested.Has(Effect::STIPPLE_TRANSPARENCY_CUTOUT);
    // A depth-only pass needs no colour, and the rasteriser supplies the depth, so an empty main
    // is enough unless fragments may have to be dropped. Alpha testing, the cutout and the fade
    // each rule the shortcut out: DEPTH_ONLY_GEOMETRY_PASS with ALPHA_ENABLED still gets the full
    // text.
    if (requested.Has(Effect::DEPTH_ONLY_GEOMETRY_PASS) && !requested.Has(Effect::ALPHA_ENABLED) &&
        !cutout && !fade) {
        source << "void main()\n{\n}\n";
        return source.Text();
    }
    const bool atlas = requested.Has(Effect::TEXTURE_ATLAS);
    source << "uniform highp float uTextureAnimationTime;\n"
           << ProgramTexts::ViewTransformsBlock() << "uniform float uAlphaTestThreshold;\n";
    if (atlas) source << ProgramTexts::TextureAtlasUniforms(ProgramTexts::AtlasUniformsFor::Models);
    // The macros have to come before the library text at the end, which is the last thing
    // appended.
    if (fade) {
        source << "#define STIPPLE_TRANSPARENCY_CLIP_NEAR\n"
                  "#define STIPPLE_TRANSPARENCY_CLIP_FAR\n";
    }
    if (cutout) source << ProgramTexts::StippleCutoutUniforms();
    WriteModelPassFragmentInputs(requested, caps, true, source);
    // MX7_MATERIAL also picked the settings text inside WriteModelPassFragmentInputs, so settings
    // and body change together.
    source << Library(requested.Has(Effect::MX7_MATERIAL)
                          ? LibraryFile::ModelGeometryNormalMX7Fragment
                          : LibraryFile::ModelGeometryNormalFragment);
    return source.Text();
}

std::string ModelBillboardVertex::GetSource(const EffectFlags& requested,
                                            const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    // Scattering in this stage needs the sunlight as well: its uniforms, the sunlight block and
    // its functions are all written under this one flag, so none appears without the others.
    const bool sunScattering =
        Both(requested, Effect::SUNLIGHT_DIRECT_LIGHTING, Effect::LIGHT_SCATTERING);
    const bool fog = requested.Has(Effect::FOG_DISTANCE);
    source << "attribute vec4 aVertexPositionDepthOffset;\n"
              "attribute vec4 aVertexColour;\n"
              "attribute vec2 aBillboardSize;\n"
              "attribute vec4 aMaterialSettingsSlotXY_UV;\n"
              "attribute vec4 aBone_Label_BillboardLabel_Joint;\n"
              "attribute vec4 aSamplerWrapAndBoneAndLabel;\n"
              "uniform highp mat4 uModelMatrix;\n"
           << ProgramTexts::ViewTransformsBlock() << "uniform float uFade;\n";
    if (requested.Has(Effect::ANIMATION_VERTEX)) source << "uniform vec4 uBoneTransforms[168];\n";
    // Billboards have their own effect for label animation, separate from ANIMATION_VERTEX, so a
    // request can have label arrays without bone transforms, or the reverse.
    if (requested.Has(Effect::ANIMATION_BILLBOARD)) {
        source << "uniform vec4 uLabelDeltas[32];\n"
                  "uniform vec4 uBillboardLabelTransforms[20];\n";
    }
    if (sunScattering) {
        source << ProgramTexts::SunlightBlock() << Library(LibraryFile::LightScatteringVSUniforms);
    }
    if (fog) source << Library(LibraryFile::DistanceFogUniforms);
    source << "out vec4 vVertexAlbedo;\nout vec2 vTextureUV;\nflat out vec2 "
              "vMaterialSettingsSlotXY;\nflat out float vSamplerWrap;\n";
    // Fog and scattering share these varyings, so they are written once if either is on. The
    // fragment stage tests the same combination. They come before the function texts, which may
    // then refer to them.
    if (fog || sunScattering) source << Library(LibraryFile::LightScatteringVSVaryings);
    if (sunScattering) source << Library(LibraryFile::LightScatteringVSFunctions);
    if (fog) source << Library(LibraryFile::DistanceFogFunctions);
    source << Library(LibraryFile::ModelBillboardVertex);
    return source.Text();
}

std::string ModelBillboardFragment::GetSource(const EffectFlags& requested,
                                              const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    // Equals the vertex stage's condition for writing its scattering varyings, spelled out
    // differently. Change both together to keep the outputs and inputs matched.
    const bool scattering =
        Both(requested, Effect::SUNLIGHT_DIRECT_LIGHTING, Effect::LIGHT_SCATTERING) ||
        requested.Has(Effect::FOG_DISTANCE);
    // Unlike the other model programs, billboards carry their wrapping per
    // vertex, so the dynamic lookup reads it from vSamplerWrap.
    source << "in vec4 vVertexAlbedo;\nin vec2 vTextureUV;\nflat in vec2 vMaterialSettingsSlotXY;\n"
              "flat in float vSamplerWrap;\n";
    if (scattering) source << Library(LibraryFile::LightScatteringFSVaryings);
    // Written without testing TEXTURE_ATLAS, since a billboard is always drawn from the atlas. The
    // uniforms go before the lookup code that reads them.
    source << ProgramTexts::TextureAtlasUniforms(ProgramTexts::AtlasUniformsFor::Models)
           << "uniform float uAlphaTestThreshold;\n"
           << BuildTextureAtlasLookup(AtlasDynamic, caps);
    if (scattering) source << Library(LibraryFile::LightScatteringFSFunctions);
    if (requested.Has(Effect::HDR_SCALE)) source << ProgramTexts::HdrScaleFunction();
    WriteModelSettings(requested, source);
    // The same effect chose the settings text just above, so the body and the settings it reads
    // are of the same kind.
    source << Library(requested.Has(Effect::MX7_MATERIAL) ? LibraryFile::ModelBillboardMX7Fragment
                                                          : LibraryFile::ModelBillboardFragment);
    return source.Text();
}

std::string ModelGeometryVertex::GetSource(const EffectFlags& requested,
                                           const ShaderCaps& caps) const {
    // Uniforms come first, then outputs, then function texts, and the library body last, so each
    // part follows the names it may use.
    render::ShaderSource source = Begin(requested, caps);
    const bool sunScattering =
        Both(requested, Effect::SUNLIGHT_DIRECT_LIGHTING, Effect::LIGHT_SCATTERING);
    const bool fog = requested.Has(Effect::FOG_DISTANCE);
    WriteModelVertexStart(requested, source);
    if (requested.Has(Effect::ANIMATION_VERTEX)) source << ProgramTexts::BoneArrays();
    // Three separate features need the sunlight block. One combined test writes it a single time,
    // because declaring the same uniforms twice would not compile.
    if (requested.Has(Effect::SUNLIGHT_SHADOWS) || requested.Has(Effect::GOURAUD_SHADING) ||
        sunScattering)
        source << ProgramTexts::SunlightBlock();
    if (sunScattering) source << Library(LibraryFile::LightScatteringVSUniforms);
    if (fog) source << Library(LibraryFile::DistanceFogUniforms);
    if (requested.Has(Effect::TINT)) source << "uniform mediump vec4 uTint;\n";
    if (requested.Has(Effect::CLIP_PLANE)) source << Library(LibraryFile::ClipPlaneUniforms);
    source << "uniform float uFade;\n"
              "out highp vec3 vWorldPosition;\n"
              "out highp vec3 vNormal;\n";
    if (requested.Has(Effect::NORMAL_MAP)) source << "out vec4 vTangent;\n";
    // The fragment stage declares vTilePosition under the same pair of effects. POINT_LIGHTING
    // without the vertex data needs no such varying.
    if (Both(requested, Effect::POINT_LIGHTING, Effect::POINT_LIGHTING_VERTEX_DATA))
        source << "out vec3 vTilePosition;\n";
    if (requested.Has(Effect::VERTEX_COLOUR)) source << "out mediump vec4 vVertexAlbedo;\n";
    if (requested.Has(Effect::TEXTURE_ATLAS)) source << "out vec2 vTextureUV;\n";
    source << "flat out vec3 vMaterialSettingsSlotXY_BatchFlags;\n";
    // One set of varyings serves both fog and scattering, while the functions after it are chosen
    // one by one: fog alone brings no scattering functions.
    if (fog || sunScattering) source << Library(LibraryFile::LightScatteringVSVaryings);
    if (sunScattering) source << Library(LibraryFile::LightScatteringVSFunctions);
    if (fog) source << Library(LibraryFile::DistanceFogFunctions);
    source << Library(LibraryFile::ModelGeometryVertex);
    return source.Text();
}

std::string ModelGeometryFragment::GetSource(const EffectFlags& requested,
                                             const ShaderCaps& caps) const {
    // The parts go in this order: uniforms and macros, inputs, helper functions, material
    // settings, body. Features such as point lighting and irradiance are split in two, with
    // declarations in the first part and functions later, so one effect is tested in two places
    // that must stay in agreement.
    render::ShaderSource source = Begin(requested, caps);
    const bool sun = requested.Has(Effect::SUNLIGHT_DIRECT_LIGHTING);
    const bool scattering = requested.Has(Effect::LIGHT_SCATTERING);
    const bool fog = requested.Has(Effect::FOG_DISTANCE);
    const bool atlas = requested.Has(Effect::TEXTURE_ATLAS);
    const bool shadows = requested.Has(Effect::SUNLIGHT_SHADOWS);
    const bool deferred = requested.Has(Effect::DEFERRED_SHADOWS);
    source << "uniform highp float uTextureAnimationTime;\n" << ProgramTexts::ViewTransformsBlock();
    // Either effect is enough, since lighting and scattering both need the sun's values; a single
    // test avoids declaring them twice.
    if (scattering || sun) source << ProgramTexts::SunlightLightingDeclarations();
    if (requested.Has(Effect::POINT_LIGHTING)) source << BuildPointLightDeclarations();
    // Called for every request, with the two shadow flags as arguments, so the choice between no,
    // direct and deferred shadows is left to the helper.
    source << ProgramTexts::SunlightShadowInputs(shadows, deferred, ProgramTexts::Precision::High,
                                                 caps);
    if (requested.Has(Effect::POINT_LIGHT_SHADOWS))
        source << ProgramTexts::PointLightShadowDeclarations(caps);
    source << "uniform float uAlphaTestThreshold;\n";
    if (atlas) source << ProgramTexts::TextureAtlasUniforms(ProgramTexts::AtlasUniformsFor::Models);
    if (requested.Has(Effect::VIEWPORTMAP)) source << ProgramTexts::ViewportMapUniforms();
    // Both environment map names are declared without a test, so GLOBAL_ENVIRONMENTMAPPING does
    // not decide whether they exist.
    source << "uniform samplerCube uGlobalEnvironmentMap;\n"
              "uniform vec4 uGlobalEnvironmentMappingParams;\n";
    if (requested.Has(Effect::IRRADIANCE_LIGHTING))
        source << ProgramTexts::IrradianceDeclarations();
    if (requested.Has(Effect::SSAO)) source << ProgramTexts::SsaoMap();
    if (requested.Has(Effect::REFRACTION)) {
        // The uniforms go first because the refraction text may use them.
        source << Library(LibraryFile::RefractionUniforms) << Library(LibraryFile::Refraction);
    }
    if (requested.Has(Effect::DEBUG_GEOMETRY_INSTANCE_COLOUR))
        source << "uniform vec4 uDebugInstanceColour;\n";
    if (requested.Has(Effect::CLIP_PLANE)) source << Library(LibraryFile::ClipPlaneUniforms);
    // uDebugTexelDensity comes with the atlas lookup, its only reader.
    if (requested.Has(Effect::DEBUG_EMISSIVE_SCALE)) {
        source << "uniform float uDebugEmissiveScale;\n"
                  "uniform float uDebugEmissiveMaskMultiplier;\n";
    }
    if (requested.Has(Effect::TINT)) source << "uniform vec4 uTint;\n";
    if (requested.Has(Effect::CAUSTICS)) source << ProgramTexts::CausticsReceiverUniforms();
    // A model pushed to the far plane gets neither stipple feature, even if the request names
    // them.
    if (!requested.Has(Effect::PUSH_TO_FARPLANE)) {
        if (requested.Has(Effect::STIPPLE_CLIP_PLANE_FADE)) {
            source << "#define STIPPLE_TRANSPARENCY_CLIP_NEAR\n"
                      "#define STIPPLE_TRANSPARENCY_CLIP_FAR\n";
        }
        if (requested.Has(Effect::STIPPLE_TRANSPARENCY_CUTOUT))
            source << ProgramTexts::StippleCutoutUniforms();
    }
    source << "in highp vec3 vWorldPosition;\nin highp vec3 vNormal;\n";
    if (requested.Has(Effect::NORMAL_MAP)) source << "in vec4 vTangent;\n";
    // This and the other inputs here repeat the conditions used for the outputs in
    // ModelGeometryVertex; a change to one has to be made in the other.
    if (Both(requested, Effect::POINT_LIGHTING, Effect::POINT_LIGHTING_VERTEX_DATA))
        source << "in vec3 vTilePosition;\n";
    if (requested.Has(Effect::VERTEX_COLOUR)) source << "in mediump vec4 vVertexAlbedo;\n";
    if (atlas) source << "in vec2 vTextureUV;\n";
    source << "flat in vec3 vMaterialSettingsSlotXY_BatchFlags;\n";
    if (scattering || fog) source << Library(LibraryFile::LightScatteringFSVaryings);
    // The capability, not an effect, picks the form of these functions. They are written for every
    // request, ahead of the lighting functions that follow.
    source << render::ShaderUtils::BuildCubeSrgbFunctions(caps.srgbTextures);
    if (atlas) source << ModelAtlasLookup(caps);
    source << ProgramTexts::LitShadowAndScatteringFunctions(requested, caps);
    if (requested.Has(Effect::IRRADIANCE_LIGHTING)) source << ProgramTexts::IrradianceFunction();
    if (requested.Has(Effect::POINT_LIGHTING)) source << BuildPointLightFunctions(caps);
    if (requested.Has(Effect::HDR_SCALE)) source << ProgramTexts::HdrScaleFunction();
    const bool mx7 = requested.Has(Effect::MX7_MATERIAL);
    // Without an atlas no settings text is written, but the body is still chosen by MX7_MATERIAL.
    if (atlas) WriteModelSettings(requested, source);
    source << Library(mx7 ? LibraryFile::ModelGeometryMX7Fragment
                          : LibraryFile::ModelGeometryFragment);
    return source.Text();
}

std::string ModelGeometryShadowVertex::GetSource(const EffectFlags& requested,
                                                 const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    // Unlike the highlight and normal stages, this one ends with a main written here, not with a
    // library body. The library text it includes only has to supply helpers for that main.
    WriteModelAttributes(source);
    source << "uniform highp mat4 uModelMatrix;\nuniform float uVertexScale;\n"
           << ProgramTexts::ViewTransformsBlock();
    if (requested.Has(Effect::ANIMATION_VERTEX)) source << ProgramTexts::BoneArrays();
    // Declared under the same test that makes WriteShadowVertexMain assign it, so the output is
    // never left unwritten or undeclared.
    if (ShadowHasAlbedo(requested)) source << "out vec4 vVertexAlbedo;\n";
    if (requested.Has(Effect::TEXTURE_ATLAS))
        source << "out vec2 vTextureUV;\nflat out vec2 vMaterialSettingsSlotXY;\n";
    if (requested.Has(Effect::ANIMATION_SKINNED_VERTEX)) WriteSkinAttributes(source);
    // The macro is defined ahead of the helper text so that it is visible while that text is
    // preprocessed. Skin attributes and bone arrays are already in place by then.
    source << "#define MODEL_GEOMETRY_SHADOW_VS\n"
           << Library(LibraryFile::ModelGeometryVertexUtils);
    // The false selects the directional form, which remaps the depth and has no world position
    // output.
    WriteShadowVertexMain(requested, caps, false, source);
    return source.Text();
}

std::string ModelGeometryShadowFragment::GetSource(const EffectFlags& requested,
                                                   const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    // An opaque caster needs only the rasterised depth, so its stage stays empty and declares no
    // inputs. ALPHA_ENABLED without an atlas, vertex colour or animation also ends here.
    if (!ShadowIsAlphaTested(requested)) {
        source << "void main()\n{\n}\n";
        return source.Text();
    }
    WriteShadowFragmentInputs(requested, caps, false, source);
    source << "void main()\n{\n";
    WriteShadowAlphaTest(requested, source);
    // Reached only by fragments that pass the alpha test. The colour is a constant because the
    // depth is the result of this pass.
    source << "    gl_FragColor = vec4(0.0);\n}\n";
    return source.Text();
}

std::string ModelGeometryPointLightShadowVertex::GetSource(const EffectFlags& requested,
                                                           const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    WriteModelAttributes(source);
    if (requested.Has(Effect::ANIMATION_SKINNED_VERTEX)) WriteSkinAttributes(source);
    // Two matrices are needed: uModelMatrix gives the projected position for the rasteriser, and
    // uWorldMatrix the world position that the fragment stage measures from the light.
    source << "uniform highp mat4 uModelMatrix;\n"
              "uniform highp mat4 uWorldMatrix;\n"
              "uniform float uVertexScale;\n"
           << ProgramTexts::ViewTransformsBlock();
    if (requested.Has(Effect::ANIMATION_VERTEX)) source << ProgramTexts::BoneArrays();
    // Declared for every request, not only alpha-tested ones, because the fragment stage works out
    // its depth from it each time.
    source << "out highp vec4 vWorldPos;\n";
    if (ShadowHasAlbedo(requested)) source << "out vec4 vVertexAlbedo;\n";
    if (requested.Has(Effect::TEXTURE_ATLAS))
        source << "out vec2 vTextureUV;\nflat out vec2 vMaterialSettingsSlotXY;\n";
    source << "#define MODEL_GEOMETRY_SHADOW_VS\n"
           << Library(LibraryFile::ModelGeometryVertexUtils);
    // The true makes the main assign vWorldPos and skip the 0..1 to -1..1 depth remap.
    WriteShadowVertexMain(requested, caps, true, source);
    return source.Text();
}

std::string ModelGeometryPointLightShadowFragment::GetSource(const EffectFlags& requested,
                                                             const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    // The UNIFORM_BUFFER macros are not defined in this text, so Begin must have written them. The
    // order of the members is part of the buffer's layout and has to match the data bound to it.
    source << "UNIFORM_BUFFER_BEGIN(PointLightShadowPass)\n"
              "   uniform highp mat4 uLightViewProjTrans;\n"
              "   uniform highp vec4 uLightPos;\n"
              "   uniform highp vec4 uLightNearFarClip;\n"
              "UNIFORM_BUFFER_END\n";
    // The result is used twice, once for the declarations and once for the statements in main, so
    // both always agree. Each branch declares vWorldPos exactly once.
    const bool tested = ShadowIsAlphaTested(requested);
    if (tested) {
        WriteShadowFragmentInputs(requested, caps, true, source);
    } else {
        source << "in highp vec4 vWorldPos;\n";
    }
    source << "void main()\n{\n";
    if (tested) WriteShadowAlphaTest(requested, source);
    // Main is never empty here, as the depth is written by hand: the squared distance to the light
    // times the third component of uLightNearFarClip. An offset of (3, 4, 0) gives 25, and a scale
    // of 0.01 turns that into 0.25. No square root is taken, so whatever compares against this map
    // has to use squared distances too.
    source << "    vec3 d = uLightPos.stp - vWorldPos.stp;\n"
              "    gl_FragDepth = dot(d, d) * uLightNearFarClip.p;\n}\n";
    return source.Text();
}

std::string VertexColourGeometryVertex::GetSource(const EffectFlags& requested,
                                                  const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    // Uses a plain vec3 position with no bone, label or vertex scale, so meshes for this program
    // need a different vertex layout from the model programs.
    source << "attribute vec3 aVertexPosition;\n"
              "attribute vec4 aVertexColour;\n"
              "uniform highp mat4 uModelMatrix;\n"
           << ProgramTexts::ViewTransformsBlock()
           << "out vec4 vVertexAlbedo;\n"
              "void main()\n{\n"
              "    gl_Position = uViewProjMatrix * uModelMatrix * vec4(aVertexPosition, 1.0);\n"
              "    vVertexAlbedo = aVertexColour;\n}\n";
    return source.Text();
}

std::string VertexColourGeometryFragment::GetSource(const EffectFlags& requested,
                                                    const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    // Passes the interpolated colour through unchanged, alpha included, with no lighting, texture
    // or alpha test.
    source << "in vec4 vVertexAlbedo;\n"
              "void main()\n{\n    gl_FragColor = vVertexAlbedo;\n}\n";
    return source.Text();
}

std::string SimpleShadowCasterVertex::GetSource(const EffectFlags& requested,
                                                const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    // Same depth handling as the directional model shadow: uModelMatrix must lead straight to the
    // light's clip space with depth in 0..1, and 0.25 becomes -0.5.
    source << "attribute vec3 aVertexPosition;\n"
              "uniform highp mat4 uModelMatrix;\n"
           << ProgramTexts::ViewTransformsBlock()
           << "void main()\n{\n"
              "    vec4 p = uModelMatrix * vec4(aVertexPosition, 1.0);\n"
              "    p.p = (p.p - 0.5) * 2.0;\n";
    // A vertex at depth -0.25 would land at -1.5 and be clipped away along with its shadow; the
    // max moves it to -1. With depth clamping the hardware keeps it, so the line is left out.
    if (!caps.depthClamp) source << "    p.p = max(-1.0, p.p);\n";
    source << "    gl_Position = p;\n}\n";
    return source.Text();
}

std::string SimpleShadowCasterFragment::GetSource(const EffectFlags& requested,
                                                  const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    // Only the depth from the rasteriser is wanted, so nothing is declared and nothing is written.
    source << "void main()\n{\n}\n";
    return source.Text();
}

}  // namespace mrth::tarnwick
