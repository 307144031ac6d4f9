/*
 * Assembles the GLSL text of the particle programs' stages from shared declaration blocks,
 * effect-dependent parts and a closing body. Each constructor hands the stage kind and two effect
 * masks to the base class. GetSource then starts from Begin, appends declarations chosen by the
 * requested effects and returns the joined text. GLSL needs a name declared before its use, so
 * uniforms and varyings come first, helper functions next and the body last. A program's vertex
 * and fragment stages are built by separate calls that share no state, so their conditions for
 * varyings must be kept in step by hand.
 */
#include "tarnwick/morvith3/gpu/shaderlib/ParticleShaderDescriptors.h"

#include "tarnwick/morvith3/gpu/shaderlib/LibraryFiles.h"
#include "tarnwick/morvith3/gpu/shaderlib/ProgramTexts.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderFragments.h"

namespace mrth::tarnwick {
namespace {

using ProgramTexts::Library;

// Shared by the vertex stages of programs 12, 13 and 14. The overdraw stage writes its own shorter
// list, so a change to an attribute's name or type here has to be repeated there.
void WriteParticleAttributes(render::ShaderSource& source) {
    source << "attribute vec4 aParticleOrigin_CreationTime;\n"
              "attribute vec2 aParticleOffset;\n"
              "attribute vec4 aVertexColour;\n"
              "attribute vec4 aMaterialSettingsSlotXY_Rotation;\n"
              "attribute vec4 aParticleUVAnimationData;\n"
              "attribute vec3 aParticleVelocity;\n";
}

// The varyings every particle stage of programs 12 and 14 shares; qualifier
// "out" in the vertex stage, "in" in the fragment stage.
void WriteParticleVaryings(render::ShaderSource& source, const char* qualifier) {
    // The flat varyings take their value from one vertex of the primitive instead of being
    // interpolated. With "out" the second line becomes "flat out vec4 vVertexAlbedo;", and with
    // "in" the fragment stage gets the matching input. Writing both sides from one function keeps
    // types and flat qualifiers equal, which linking the two stages depends on.
    source << qualifier << " highp vec4 vWorldPosition;\n"
           << "flat " << qualifier << " vec4 vVertexAlbedo;\n"
           << "flat " << qualifier << " vec2 vMaterialSettingsSlotXY;\n"
           << qualifier << " vec4 vTextureUV;\n"
           << qualifier << " float vUVInterpolationAmount;\n";
}

// uShadowBuffer with deferred shadows, else the sunlight view block and the
// shadow declarations.
void WriteParticleShadowInputs(const EffectFlags& requested, const ShaderCaps& caps,
                               render::ShaderSource& source) {
    // Gives an empty text when sunlight shadows are off, whatever the deferred flag says. Both
    // stages of program 12 call this, so the light view matrix carries the same precision in each.
    // GLSL ES rejects a uniform that two linked stages declare with different precisions.
    source << ProgramTexts::SunlightShadowInputs(requested.Has(Effect::SUNLIGHT_SHADOWS),
                                                 requested.Has(Effect::DEFERRED_SHADOWS),
                                                 ProgramTexts::Precision::Unqualified, caps);
}

void WriteParticleShadowFunctions(const EffectFlags& requested, const ShaderCaps& caps,
                                  render::ShaderSource& source) {
    // The same two flags decide whether SunlightShadowInputs writes the cascade declarations, so
    // the functions appear just when the uniforms and samplers they work on do. With deferred
    // shadows the stage has only uShadowBuffer and needs no cascade filtering. Call this after
    // WriteParticleShadowInputs.
    if (requested.Has(Effect::SUNLIGHT_SHADOWS) && !requested.Has(Effect::DEFERRED_SHADOWS))
        source << ProgramTexts::BuildSunlightShadowFunctions(caps);
}

// Inserts one of two library files, never both, so the settings code is defined once in a stage.
void WriteMaterialSettings(const EffectFlags& requested, render::ShaderSource& source) {
    source << ProgramTexts::TextureSettings(requested.Has(Effect::MX7_MATERIAL));
}

}  // namespace

// The second mask holds each flag that GetSource tests, including those tested inside the shadow
// helpers. VIEW_TRANSFORMS stands in both masks, and GetSource writes the view block without
// testing for it.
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

// The first mask is empty, as in the other fragment stages here. The second is wider than the
// vertex stage's: it adds material, clip-plane, viewport-map, HDR and refraction flags that matter
// to shading alone. Flags such as NORMAL_MAP have no branch in GetSource, which passes the whole
// request to Begin.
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

// With an empty second mask this stage offers no optional effects, and its GetSource tests none.
ParticleShadowVertex::ParticleShadowVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Full,
                           EffectFlags{Effect::VIEW_TRANSFORMS}, EffectFlags()) {}

// MX7_MATERIAL is the one flag here because the choice of texture settings is the only variation
// in this stage's text.
ParticleShadowFragment::ParticleShadowFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(),
                           EffectFlags{Effect::MX7_MATERIAL}) {}

// SOFT_PARTICLES is listed because it adds the depth varying. LIT_PARTICLES is absent, unlike in
// program 12, so soft fading alone decides whether depth is passed on.
ParticleDistortionVertex::ParticleDistortionVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Full,
                           EffectFlags{Effect::VIEW_TRANSFORMS},
                           EffectFlags{Effect::GAMMA_CORRECT_INPUTS, Effect::SOFT_PARTICLES}) {}

// Carries no sunlight, shadow, light-scattering or fog flags, and GetSource accordingly writes
// none of their declarations. DISTORTION_PARTICLES appears in this stage's mask only.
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

// Both masks are empty: the text after the stage's start is the same for each request.
ParticleOverdrawFragment::ParticleOverdrawFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(), EffectFlags()) {}

}  // namespace mrth::tarnwick

namespace mrth::tarnwick {

std::string ParticleVertex::GetSource(const EffectFlags& requested, const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    const bool scattering = requested.Has(Effect::LIGHT_SCATTERING);
    const bool fog = requested.Has(Effect::FOG_DISTANCE);
    WriteParticleAttributes(source);
    source << ProgramTexts::ViewTransformsBlock()
           << "uniform highp float uTextureAnimationTime;\n"
              "uniform highp mat4 uInvViewMatrix;\n";
    // Scattering and fog are independent here. Each brings its own uniforms now and its own
    // functions further down, so with both requested the stage holds both sets.
    if (scattering) source << Library(LibraryFile::LightScatteringVSUniforms);
    if (fog) source << Library(LibraryFile::DistanceFogUniforms);
    WriteParticleShadowInputs(requested, caps, source);
    // Direct lighting and scattering both need the sun's values. One combined test writes the
    // block once, since a second copy would redeclare its uniforms.
    if (requested.Has(Effect::SUNLIGHT_DIRECT_LIGHTING) || scattering)
        source << ProgramTexts::SunlightBlock();
    WriteParticleVaryings(source, "out");
    source << "flat out float vAlphaOutput;\n";
    // Soft particles need a fade switch and the depth, lit particles only the depth. With
    // LIT_PARTICLES alone the stage gets vViewSpaceDepth but not vSoftFadeEnabled, and with both
    // flags the depth is still declared once. ParticleFragment repeats this choice for its inputs.
    if (requested.Has(Effect::SOFT_PARTICLES)) source << "flat out float vSoftFadeEnabled;\n";
    if (requested.Has(Effect::SOFT_PARTICLES) || requested.Has(Effect::LIT_PARTICLES))
        source << "out float vViewSpaceDepth;\n";
    // One set of varyings serves scattering and fog, hence the combined test. The function texts
    // follow because they may use the uniforms and varyings declared above.
    if (scattering || fog) source << Library(LibraryFile::LightScatteringVSVaryings);
    if (scattering) source << Library(LibraryFile::LightScatteringVSFunctions);
    if (fog) source << Library(LibraryFile::DistanceFogFunctions);
    WriteParticleShadowFunctions(requested, caps, source);
    // The body goes last, as it can use whatever was declared above.
    source << Library(LibraryFile::ParticleVertex);
    return source.Text();
}

std::string ParticleFragment::GetSource(const EffectFlags& requested,
                                        const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    const bool sun = requested.Has(Effect::SUNLIGHT_DIRECT_LIGHTING);
    const bool scattering = requested.Has(Effect::LIGHT_SCATTERING);
    const bool fog = requested.Has(Effect::FOG_DISTANCE);
    const bool soft = requested.Has(Effect::SOFT_PARTICLES);
    // Fog alone is enough, but scattering without fog counts only together with direct sunlight.
    // If scattering is the sole flag, the vertex stage still writes its varyings while this stage
    // leaves them out; GLSL allows an output that the next stage does not declare. The reverse,
    // reading an input that the vertex stage lacks, would fail to link, and this condition is
    // never true where the vertex stage's is false.
    const bool scatteringInputs = fog || (sun && scattering);
    WriteParticleVaryings(source, "in");
    source << "flat in float vAlphaOutput;\n";
    // Mirrors the outputs of ParticleVertex: soft gives both inputs, lit alone gives the depth
    // only. The else keeps vViewSpaceDepth from being declared twice when both flags are set.
    if (soft) {
        source << "flat in float vSoftFadeEnabled;\nin float vViewSpaceDepth;\n";
    } else if (requested.Has(Effect::LIT_PARTICLES)) {
        source << "in float vViewSpaceDepth;\n";
    }
    if (scatteringInputs) source << Library(LibraryFile::LightScatteringFSVaryings);
    source << ProgramTexts::ViewTransformsBlock()
           << ProgramTexts::TextureAtlasUniforms(ProgramTexts::AtlasUniformsFor::Models)
           << "uniform highp mat4 uInvViewMatrix;\n";
    WriteParticleShadowInputs(requested, caps, source);
    // The vertex stage declares uTextureAnimationTime in each case, this one only for the viewport
    // map. Both use highp float, because a uniform shared by two linked stages must agree in type
    // and precision.
    if (requested.Has(Effect::VIEWPORTMAP)) {
        source << "uniform highp float uTextureAnimationTime;\n"
               << ProgramTexts::ViewportMapUniforms();
    }
    if (requested.Has(Effect::CLIP_PLANE)) source << Library(LibraryFile::ClipPlaneUniforms);
    // REFRACTION has an effect here only along with soft particles. The distortion stage below
    // writes the same uniforms without testing either flag.
    if (requested.Has(Effect::REFRACTION) && soft)
        source << Library(LibraryFile::RefractionUniforms);
    if (soft) source << "uniform float uParticleInvSoftScale;\n";
    // Covers each case where the scattering functions are written for a request that includes
    // scattering: sun with scattering, or scattering with fog. For fog alone those functions are
    // written without the sunlight block.
    if (sun || (scattering && fog)) source << ProgramTexts::SunlightBlock();
    // Function texts start here, after the uniforms and samplers. A new uniform that one of them
    // reads must be added above this point.
    source << BuildTextureAtlasLookup(AtlasClamp, caps);
    if (scatteringInputs) source << Library(LibraryFile::LightScatteringFSFunctions);
    if (requested.Has(Effect::HDR_SCALE)) source << ProgramTexts::HdrScaleFunction();
    WriteParticleShadowFunctions(requested, caps, source);
    WriteMaterialSettings(requested, source);
    source << Library(LibraryFile::ParticleFragment);
    return source.Text();
}

std::string ParticleShadowVertex::GetSource(const EffectFlags& requested,
                                            const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    WriteParticleAttributes(source);
    // These varyings are written out by hand because they differ from WriteParticleVaryings: the
    // albedo is interpolated instead of flat, and there is no world position. Keep them equal to
    // the input list in ParticleShadowFragment.
    source << ProgramTexts::ViewTransformsBlock()
           << "uniform highp float uTextureAnimationTime;\n"
              "out vec4 vVertexAlbedo;\n"
              "out vec4 vTextureUV;\n"
              "out float vUVInterpolationAmount;\n"
              "flat out vec2 vMaterialSettingsSlotXY;\n"
           << Library(LibraryFile::ParticleShadowVertex);
    return source.Text();
}

std::string ParticleShadowFragment::GetSource(const EffectFlags& requested,
                                              const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    source << "in vec4 vVertexAlbedo;\n"
              "in vec4 vTextureUV;\n"
              "in float vUVInterpolationAmount;\n"
              "flat in vec2 vMaterialSettingsSlotXY;\n"
           << ProgramTexts::TextureAtlasUniforms(ProgramTexts::AtlasUniformsFor::Models);
    // The settings and the atlas lookup both precede main, which calls getTextureSettings and
    // getTexel. GLSL has no forward use of functions without a prototype.
    WriteMaterialSettings(requested, source);
    // Red receives one minus the combined alpha. A vertex alpha of 0.5 times a texel alpha of 0.5
    // gives 0.25, so 0.75 is written; a fully opaque particle writes 0. Below an alpha of 0.001
    // the fragment is discarded, which leaves the target as it was instead of writing a value
    // close to 1.
    source << BuildTextureAtlasLookup(AtlasClamp, caps)
           << "void main()\n{\n"
              "    TextureSettings s = getTextureSettings(vMaterialSettingsSlotXY);\n"
              "    vec4 colour = vVertexAlbedo * getTexel(vTextureUV.st, s.textureMeta1, "
              "uAtlasMeta, 0.0, uTextureAtlas);\n"
              "    if (colour.a < 0.001)\n        discard;\n"
              "    gl_FragColor = vec4(1.0 - colour.a, 0.0, 0.0, 1.0);\n}\n";
    return source.Text();
}

std::string ParticleDistortionVertex::GetSource(const EffectFlags& requested,
                                                const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    WriteParticleAttributes(source);
    source << ProgramTexts::ViewTransformsBlock()
           << "uniform highp float uTextureAnimationTime;\n"
              "uniform highp mat4 uInvViewMatrix;\n";
    // Reuses the varyings of program 12 but adds neither vAlphaOutput nor vSoftFadeEnabled, so the
    // distortion bodies cannot rely on those two.
    WriteParticleVaryings(source, "out");
    if (requested.Has(Effect::SOFT_PARTICLES)) source << "out float vViewSpaceDepth;\n";
    source << Library(LibraryFile::ParticleDistortionVertex);
    return source.Text();
}

std::string ParticleDistortionFragment::GetSource(const EffectFlags& requested,
                                                  const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    const bool soft = requested.Has(Effect::SOFT_PARTICLES);
    WriteParticleVaryings(source, "in");
    // Same test as in ParticleDistortionVertex, so the input exists exactly when the output does.
    if (soft) source << "in float vViewSpaceDepth;\n";
    source << ProgramTexts::ViewTransformsBlock()
           << ProgramTexts::TextureAtlasUniforms(ProgramTexts::AtlasUniformsFor::Models)
           << "uniform highp mat4 uInvViewMatrix;\n";
    if (requested.Has(Effect::VIEWPORTMAP)) {
        source << "uniform highp float uTextureAnimationTime;\n"
               << ProgramTexts::ViewportMapUniforms();
    }
    if (requested.Has(Effect::CLIP_PLANE)) source << Library(LibraryFile::ClipPlaneUniforms);
    if (soft) source << "uniform float uParticleInvSoftScale;\n";
    // Refraction is part of this program's basic work, so its uniforms and functions are written
    // whether or not REFRACTION is requested. The uniforms come first because the functions follow
    // directly.
    source << Library(LibraryFile::RefractionUniforms) << Library(LibraryFile::Refraction)
           << BuildTextureAtlasLookup(AtlasClamp, caps);
    if (requested.Has(Effect::HDR_SCALE)) source << ProgramTexts::HdrScaleFunction();
    WriteMaterialSettings(requested, source);
    source << Library(LibraryFile::ParticleDistortionFragment);
    return source.Text();
}

std::string ParticleOverdrawVertex::GetSource(const EffectFlags& requested,
                                              const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    // Leaves out aVertexColour, which the shared attribute list has, and passes on only the world
    // position. The leading line break keeps this text off the last line of the stage's start.
    source << "\n"
              "                attribute vec4 aParticleOrigin_CreationTime;\n"
              "                attribute vec2 aParticleOffset;\n"
              "                attribute vec4 aMaterialSettingsSlotXY_Rotation;\n"
              "                attribute vec4 aParticleUVAnimationData;\n"
              "                attribute vec3 aParticleVelocity;\n"
              "\n"
           << ProgramTexts::ViewTransformsBlock() << "out highp vec4 vWorldPosition;\n"
           << Library(LibraryFile::ParticleOverdrawVertex);
    return source.Text();
}

std::string ParticleOverdrawFragment::GetSource(const EffectFlags& requested,
                                                const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    // vWorldPosition is highp on both sides. The view block comes from the same function as in the
    // vertex stage, so the two declarations cannot drift apart.
    source << "in highp vec4 vWorldPosition;\n"
           << ProgramTexts::ViewTransformsBlock() << Library(LibraryFile::ParticleOverdrawFragment);
    return source.Text();
}

}  // namespace mrth::tarnwick
