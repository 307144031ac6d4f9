/*
 * Supplies the GLSL pieces that stage descriptors join into whole shaders: uniform blocks, sampler
 * declarations, small functions and texts fetched from the shader library. The functions keep no
 * state of their own; effects, capabilities and form arguments select the variant. Declaration
 * texts and function texts are separate, so a caller can place all declarations before the code
 * that uses them. None of the pieces checks whether it was already inserted, so the caller must
 * add each one once per stage.
 */
#include "tarnwick/morvith3/gpu/shaderlib/ProgramTexts.h"

#include <sstream>

#include "hal/render/ShaderLibrary.h"
#include "tarnwick/morvith3/gpu/shaderlib/LibraryFiles.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderFragments.h"

namespace mrth::tarnwick::ProgramTexts {
namespace {

// These count vec4 elements of the arrays in BoneArrays, not bones or labels. Together they take
// 168 + 32 + 20 = 220 uniform vectors, which count against the stage's uniform limit.
constexpr int BoneTransformCount = 168;
constexpr int LabelDeltaCount = 32;
constexpr int BillboardLabelTransformCount = 20;

}  // namespace

const char* Library(std::int32_t id) {
    return render::ShaderLibrary::GetSource(id);
}

// Both stages of a program should take the block from here, since linked stages must declare
// shared uniforms alike. The UNIFORM_BUFFER macros have to be defined earlier in the stage.
std::string ViewTransformsBlock() {
    return "\nUNIFORM_BUFFER_BEGIN(ViewTransforms)\n"
           "   uniform highp vec3 uCameraPosition;\n"
           "   uniform highp mat4 uViewMatrix;\n"
           "   uniform highp mat4 uProjectionMatrix;\n"
           "   uniform highp mat4 uViewProjMatrix;\n"
           "   uniform highp vec4 uZBufferParams;\n"
           "UNIFORM_BUFFER_END\n";
}

std::string SunlightBlock() {
    return "UNIFORM_BUFFER_BEGIN(Sunlight)\n"
           "   uniform highp vec3 uInvSunDirection;\n"
           "   uniform mediump vec3 uAmbientColour;\n"
           "   uniform mediump vec3 uSunColour;\n"
           "   uniform mediump float uDummy;\n"
           "UNIFORM_BUFFER_END\n";
}

// High gives "uniform highp mat4 uSunlightViewMatrix;". Otherwise the qualifier is left out and
// the stage's default float precision applies, so use the same choice in both stages of a program.
std::string SunlightViewBlock(Precision precision) {
    return std::string("UNIFORM_BUFFER_BEGIN(SunlightViewTransform)\n   uniform ") +
           (precision == Precision::High ? "highp mat4" : "mat4") +
           " uSunlightViewMatrix;\nUNIFORM_BUFFER_END\n";
}

// Indices 0 to 6 fill the seven-element array: three linear terms, three quadratic ones and one
// shared by the three colour channels. IrradianceFunction uses these macros, so this text must
// come before it.
std::string IrradianceDeclarations() {
    return "#define IRRADIANCE_COEFFICIENT_TERMS 7\n"
           "#define IRRADIANCE_LINEAR_RED_COEF_INDEX 0\n"
           "#define IRRADIANCE_LINEAR_GREEN_COEF_INDEX 1\n"
           "#define IRRADIANCE_LINEAR_BLUE_COEF_INDEX 2\n"
           "#define IRRADIANCE_QUADRATIC_RED_COEF_INDEX 3\n"
           "#define IRRADIANCE_QUADRATIC_GREEN_COEF_INDEX 4\n"
           "#define IRRADIANCE_QUADRATIC_BLUE_COEF_INDEX 5\n"
           "#define IRRADIANCE_QUADRATIC_RGB_COEF_INDEX 6\n"
           "uniform mediump vec4 uIrradianceSHCoefs[IRRADIANCE_COEFFICIENT_TERMS];\n";
}

// Evaluates second-order spherical harmonics for direction n. The 1.0 in m makes the w of each
// linear coefficient the constant term. The vector b holds xy, yz, zz and zx, and the last
// coefficient scales x² - y². For n = (0, 0, 1) each channel is its linear z plus w plus its
// quadratic z, and the last term is zero.
std::string IrradianceFunction() {
    return "vec3 EvaluateSHLighting2ndOrder(vec3 n, vec4 c[IRRADIANCE_COEFFICIENT_TERMS])\n"
           "{\n"
           "   vec4 m = vec4(n, 1.0);\n"
           "   vec3 l = vec3(dot(m, c[IRRADIANCE_LINEAR_RED_COEF_INDEX]), "
           "dot(m, c[IRRADIANCE_LINEAR_GREEN_COEF_INDEX]), "
           "dot(m, c[IRRADIANCE_LINEAR_BLUE_COEF_INDEX]));\n"
           "   vec4 b = n.xyzz * n.yzzx;\n"
           "   vec3 q = vec3(dot(b, c[IRRADIANCE_QUADRATIC_RED_COEF_INDEX]), "
           "dot(b, c[IRRADIANCE_QUADRATIC_GREEN_COEF_INDEX]), "
           "dot(b, c[IRRADIANCE_QUADRATIC_BLUE_COEF_INDEX]));\n"
           "   vec3 r = c[IRRADIANCE_QUADRATIC_RGB_COEF_INDEX].rgb * (n.x * n.x - n.y * n.y);\n"
           "   return l + q + r;\n"
           "}\n";
}

// Ratio 0 leaves the colour as it is, 0.5 multiplies it by 16.5 and 1 by 32. Alpha is passed
// through unscaled.
std::string HdrScaleFunction() {
    return "vec4 HDRScale(vec4 colour, float ratio)\n"
           "{\n"
           "   return vec4(colour.rgb * (1.0 + ratio * 31.0), colour.a);\n"
           "}\n";
}

std::string TextureAtlasUniforms(AtlasUniformsFor form) {
    // Terrain gets the grid size and a mediump uAtlasMeta; other forms leave that precision to the
    // stage's default. Insert only one form per stage, as the remaining names are the same.
    if (form == AtlasUniformsFor::Terrain) {
        return "uniform highp float uGridSize;\n"
               "uniform mediump vec4 uAtlasMeta;\n"
               "uniform sampler2D uTextureAtlas;\n"
               "uniform sampler2D uTextureAtlasSettings;\n";
    }
    return "uniform vec4 uAtlasMeta;\n"
           "uniform sampler2D uTextureAtlas;\n"
           "uniform sampler2D uTextureAtlasSettings;\n";
}

std::string ViewportMapUniforms() {
    return "uniform sampler2D uViewportMap;\n"
           "uniform vec2 uViewportMapTextureSize;\n";
}

std::string StippleCutoutUniforms() {
    return "   uniform highp vec4 uStippleCutoutPosDepthVisibility;\n"
           "   uniform highp vec4 uStippleCutoutStartRangeAndMinAlpha;\n";
}

std::string CausticsReceiverUniforms() {
    return "uniform sampler2D uCausticsMap;\n"
           "uniform highp float uCausticsPlaneHeight;\n"
           "uniform highp mat4 uCausticsViewProjMatrix;\n"
           "uniform vec2 uCausticsOverWaterFade;\n";
}

std::string BoneArrays() {
    std::ostringstream out;
    out << "uniform vec4 uBoneTransforms[" << BoneTransformCount << "];\n"
        << "uniform vec4 uLabelDeltas[" << LabelDeltaCount << "];\n"
        << "uniform vec4 uBillboardLabelTransforms[" << BillboardLabelTransformCount << "];\n";
    return out.str();
}

std::string SsaoMap() {
    return "\nuniform sampler2D uSSAOMap;\n";
}

std::string BuildSunlightShadowDeclarations(const ShaderCaps& caps) {
    std::ostringstream out;
    // The guard keeps a sampler type chosen earlier in the stage. PointLightShadowDeclarations
    // carries the same guard, so both texts can stand in one stage without redefining the macro.
    // Only the shadow map uses this type; the translucency map stays a plain sampler2D.
    out << "#ifndef SHADOW_SAMPLER\n#define SHADOW_SAMPLER "
        << (caps.shadowSamplers ? "sampler2DShadow" : "sampler2D") << "\n#endif\n";
    const int n = ShadowCascadeCount;
    out << "UNIFORM_BUFFER_BEGIN(SunlightShadows)\n"
        << "   uniform highp vec4 uCascadeFrustumViewDepths;\n"
        << "   uniform vec4 uMappingParams;\n"
        << "   uniform highp vec4 uSunlightFadeAttenParams;\n"
        << "   uniform highp vec4 uSunlightProjTexMatScale[" << n << "];\n"
        << "   uniform highp vec4 uSunlightProjTexMatOffset[" << n << "];\n"
        << "   uniform highp mat4 uSunlightViewProjTexMatrix[" << n << "];\n"
        << "   uniform highp vec4 uCascadeWorldBoundingSpheres[" << n << "];\n"
        << "   uniform highp vec4 uCascadeMinAtlasExtents[" << n << "];\n"
        << "   uniform highp vec4 uCascadeMaxAtlasExtents[" << n << "];\n"
        << "   uniform vec4 uCascadeSplitSelectionFlags;\n"
        << "   uniform vec3 uSunlightShadowsDummy;\n"
        << "   uniform highp float uLowShadowQualityDepth;\n"
        << "UNIFORM_BUFFER_END\n";
    out << "uniform SHADOW_SAMPLER uSunlightShadowMap;\n"
           "uniform sampler2D uSunlightShadowTranslucencyMap;\n"
           "uniform SAMPLER_2D_AUTO_MULTISAMPLE uSunlightShadowCascadeSelection;\n";
    return out.str();
}

std::string BuildUnpackShadowCascadeIndex() {
    std::ostringstream out;
    // Turns a stored value back into a cascade number, where 1 means cascade 0. Were the count 4,
    // 0.75 would give 0.25 * 4 + 0.0625 = 1.0625, cut to 1. The small offset absorbs rounding in
    // storage: 0.76 gives 1.0225, still 1, where without it 0.96 would be cut to 0. The ".0" makes
    // the count a float, since GLSL ES does not convert integers by itself.
    out << "\nint UnpackShadowCascadeIndex(float value)\n{\n"
        << "   return int((1.0 - value) * " << ShadowCascadeCount << ".0 + 0.0625);\n}\n";
    return out.str();
}

std::string BuildSunlightShadowFunctions(const ShaderCaps& caps) {
    std::ostringstream out;
    // The undefs and defines must stay around the texts between them: the varying compatibility
    // macros are lifted for the shadow code and put back for what follows. MAX_ATLAS_CASCADES and
    // the index function precede the library text that can use them.
    out << "\n#define MAX_ATLAS_CASCADES " << ShadowCascadeCount << '\n'
        << render::ShaderUtils::GetVaryingCompatUndefs(caps.dialect.major, caps.dialect.minor)
        << BuildShadowMapFiltering(caps) << BuildUnpackShadowCascadeIndex()
        << render::ShaderLibrary::GetSource(LibraryFile::DirLightShadowMapping)
        << render::ShaderUtils::GetVaryingCompatDefines(caps.dialect.major, caps.dialect.minor);
    return out.str();
}

std::string SunlightShadowInputs(bool shadows, bool deferred, Precision precision,
                                 const ShaderCaps& caps) {
    // The order of the tests matters: without shadows the result is empty even if deferred is set,
    // and deferred replaces the cascade declarations with a single buffer sampler.
    if (!shadows) return {};
    if (deferred) return "uniform sampler2D uShadowBuffer;\n";
    return SunlightViewBlock(precision) + BuildSunlightShadowDeclarations(caps);
}

std::string PointLightShadowDeclarations(const ShaderCaps& caps) {
    // The sampler macro is placed ahead of the declarations so that they can use it.
    return std::string("#ifndef SHADOW_SAMPLER\n#define SHADOW_SAMPLER ") +
           (caps.shadowSamplers ? "sampler2DShadow" : "sampler2D") + "\n#endif\n" +
           BuildPointLightShadowDeclarations();
}

const char* TextureSettings(bool mx7) {
    return Library(mx7 ? LibraryFile::TextureSettingsMX7 : LibraryFile::TextureSettings);
}

std::string SunlightLightingDeclarations() {
    // SunlightBlock returns a std::string, which makes each + a concatenation. Two library
    // pointers could not be added to each other.
    return SunlightBlock() + Library(LibraryFile::LightScatteringVSUniforms) +
           Library(LibraryFile::BRDF);
}

std::string LitShadowAndScatteringFunctions(const EffectFlags& requested, const ShaderCaps& caps) {
    std::string text;
    if (requested.Has(Effect::SUNLIGHT_SHADOWS) && !requested.Has(Effect::DEFERRED_SHADOWS))
        text += BuildSunlightShadowFunctions(caps);
    if (requested.Has(Effect::POINT_LIGHT_SHADOWS)) text += BuildPointLightShadowFunctions(caps);
    // Scattering already brings the fragment functions that fog needs, so fog is looked at only
    // without it. With both flags the text thus appears once, as GLSL does not allow a function to
    // be defined twice. Fog alone leaves out the vertex functions.
    if (requested.Has(Effect::LIGHT_SCATTERING)) {
        text += Library(LibraryFile::LightScatteringVSFunctions);
        text += Library(LibraryFile::LightScatteringFSFunctions);
    } else if (requested.Has(Effect::FOG_DISTANCE)) {
        text += Library(LibraryFile::LightScatteringFSFunctions);
    }
    return text;
}

}  // namespace mrth::tarnwick::ProgramTexts
