/*
 * Assembles the GLSL of the terrain, water, skybox and cube-map programs, one class per stage.
 * Each constructor fixes the stage, the kind of start and the two effect sets the stage knows, and
 * Begin turns their overlap with the requested effects into #defines. GetSource then appends
 * uniforms, varyings and helper functions, and ends with a library body or a main written here.
 * The bodies test the requested set itself, not the filtered one, so both stages of a program must
 * be built from the same set or their varyings no longer match.
 */
#include "tarnwick/morvith3/gpu/shaderlib/TerrainShaderDescriptors.h"

#include "hal/render/ShaderUtils.h"
#include "tarnwick/morvith3/gpu/shaderlib/LibraryFiles.h"
#include "tarnwick/morvith3/gpu/shaderlib/ProgramTexts.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderFragments.h"

namespace mrth::tarnwick {

// An effect from either set becomes a #define only when it is also requested: VIEW_TRANSFORMS
// stands in the first set and still has to be asked for. POINT_LIGHTING is in neither set, so
// requesting it adds no define to this stage.
TerrainVertex::TerrainVertex()
    : StageStartDescriptor(
          ShaderStage::Vertex, StageStart::Full,
          EffectFlags{Effect::VIEW_TRANSFORMS, Effect::VERTEX_COLOUR},
          EffectFlags{Effect::DEBUG_NORMALS, Effect::DEBUG_TANGENTS, Effect::DEBUG_BITANGENTS,
                      Effect::GAMMA_CORRECT_INPUTS, Effect::IRRADIANCE_LIGHTING,
                      Effect::SUNLIGHT_DIRECT_LIGHTING, Effect::SUNLIGHT_SHADOWS,
                      Effect::LIGHT_SCATTERING, Effect::FOG_DISTANCE, Effect::NORMAL_MAP,
                      Effect::TEXTURE_ATLAS}) {}

// Many of these effects, such as ALBEDO_LIGHTING, are not tested by name in GetSource and reach
// the library text as #defines. Dropping one from the list would silence it there without any
// error.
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

// MX7_MATERIAL and the stipple fade are known to the fragment stage alone, so they leave the
// vertex text of this program unchanged.
TerrainNormalVertex::TerrainNormalVertex()
    : StageStartDescriptor(
          ShaderStage::Vertex, StageStart::Full, EffectFlags{Effect::VIEW_TRANSFORMS},
          EffectFlags{Effect::NORMAL_MAP, Effect::TEXTURE_ATLAS, Effect::COMPRESSED_NORMALS}) {}

// DEPTH_ONLY_GEOMETRY_PASS and STIPPLE_CLIP_PLANE_FADE also steer GetSource: the first cuts the
// text short unless the second is requested with it.
TerrainNormalFragment::TerrainNormalFragment()
    : StageStartDescriptor(
          ShaderStage::Fragment, StageStart::Full, EffectFlags{Effect::VIEW_TRANSFORMS},
          EffectFlags{Effect::MX7_MATERIAL, Effect::NORMAL_MAP, Effect::PER_FRAGMENT_TANGENTS,
                      Effect::TEXTURE_ATLAS, Effect::COMPRESSED_NORMALS,
                      Effect::ETC_CHANNEL_SWIZZLE, Effect::DEPTH_ONLY_GEOMETRY_PASS,
                      Effect::STIPPLE_CLIP_PLANE_FADE}) {}

// The two caustics effects appear in both water stages because each stage declares uniforms for
// them: the plane height here, the map and its scales in the fragment stage.
WaterVertex::WaterVertex()
    : StageStartDescriptor(
          ShaderStage::Vertex, StageStart::Full,
          EffectFlags{Effect::VIEW_TRANSFORMS, Effect::WATER_PARAMETERS},
          EffectFlags{Effect::GAMMA_CORRECT_INPUTS, Effect::SUNLIGHT_DIRECT_LIGHTING,
                      Effect::SUNLIGHT_SHADOWS, Effect::CAUSTICS_COMPUTE, Effect::CAUSTICS_STENCIL,
                      Effect::LIGHT_SCATTERING, Effect::FOG_DISTANCE, Effect::CLIP_PLANE,
                      Effect::CLIP_PLANE_CLAMP, Effect::WATER_NORMAL_MAPS,
                      Effect::WATER_FOAM_MAP}) {}

// REFLECTION, REFRACTION and GLOBAL_ENVIRONMENTMAPPING are listed here and not in the vertex
// stage, so switching between them alters the fragment text alone.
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

// A bare start writes no effect defines, hence the empty sets. GetSource still reads the requested
// effects itself to decide on the scattering varying.
SkyBoxVertex::SkyBoxVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Bare, EffectFlags(), EffectFlags()) {}

// SKYBOX_LIGHT_SCATTERING and SKYBOX_TRANSITION are not tested in GetSource; they take effect
// through their #defines, so they have to stay in this set.
SkyBoxFragment::SkyBoxFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(),
                           EffectFlags{Effect::SUNLIGHT_DIRECT_LIGHTING, Effect::LIGHT_SCATTERING,
                                       Effect::SKYBOX_LIGHT_SCATTERING, Effect::FOG_DISTANCE,
                                       Effect::SKYBOX_TRANSITION}) {}

EnvironmentMapReflectionVertex::EnvironmentMapReflectionVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Full,
                           EffectFlags{Effect::VIEW_TRANSFORMS},
                           EffectFlags{Effect::ANIMATION_VERTEX}) {}

// IRRADIANCE is a separate effect from the IRRADIANCE_LIGHTING that the terrain tests; requesting
// one does not switch on the other.
EnvironmentMapReflectionFragment::EnvironmentMapReflectionFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(),
                           EffectFlags{Effect::IRRADIANCE}) {}

CubemapFaceBlendVertex::CubemapFaceBlendVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Bare, EffectFlags(), EffectFlags()) {}

// Neither cube-face stage looks at the requested effects. This one varies with the device's
// dialect and its srgbTextures capability.
CubemapFaceBlendFragment::CubemapFaceBlendFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Bare, EffectFlags(), EffectFlags()) {}

}  // namespace mrth::tarnwick

namespace mrth::tarnwick {
namespace {

using ProgramTexts::Library;

// Either effect alone gives false. The vertex and fragment stages of the terrain, water and sky
// all decide by this same condition, which keeps the scattering outputs of one stage paired with
// the inputs of the other.
bool SunAndScattering(const EffectFlags& requested) {
    return requested.Has(Effect::SUNLIGHT_DIRECT_LIGHTING) &&
           requested.Has(Effect::LIGHT_SCATTERING);
}

// Shared by both terrain vertex stages and written whole whatever is requested. An attribute the
// final shader does not read is not active after linking, so code that looks up its location must
// cope with -1.
void WriteTerrainAttributes(render::ShaderSource& source) {
    source << "attribute vec3 aVertexPosition;\n"
              "attribute vec4 aVertexNormal_FogProportion;\n"
              "attribute vec4 aMaterialSettingsSlotXY_MaterialSettingsSlotXY2;\n"
              "attribute vec2 aMaterialSettingsSlotXY3;\n"
              "attribute vec4 aTextureScale;\n"
              "attribute vec4 aVertexColour;\n"
              "attribute vec4 aTextureWeight;\n"
              "attribute vec4 aMaterialProperties;\n"
              "uniform highp mat4 uModelMatrix;\n";
}

// The per-material varyings of the terrain's atlas; qualifier "out" or "in".
void WriteTerrainMaterialVaryings(render::ShaderSource& source, const char* qualifier) {
    // The slot numbers are flat because blending them would be meaningless: halfway between slots
    // 3 and 5 lies 4, which neither vertex asked for. Scale and weight are interpolated as usual.
    // Both stages call this function, so the qualifiers and types agree by construction.
    source << "flat " << qualifier << " vec3 vMaterialSettingsSlots1D;\n"
           << qualifier << " highp vec4 vTextureScale;\n"
           << qualifier << " vec4 vTextureWeight;\n";
}

// The terrain's varyings in order; qualifier "out" or "in".
void WriteTerrainVaryings(const EffectFlags& requested, const char* qualifier,
                          render::ShaderSource& source) {
    // The first two varyings and vMaterialProperties are unconditional; the rest depend on the
    // request. With IRRADIANCE_LIGHTING and TEXTURE_ATLAS alone, vWorldNormal is left out, while
    // vAmbientColour and the three material varyings are written. Keep the conditions in this one
    // function, since the vertex stage calls it with "out" and the fragment stage with "in".
    source << qualifier << " highp vec4 vWorldPos_ViewSpaceDepth;\n"
           << qualifier << " vec4 vVertexAlbedo;\n";
    // The tangent views derive the terrain's tangent from its normal.
    if (requested.Has(Effect::SUNLIGHT_DIRECT_LIGHTING) || requested.Has(Effect::NORMAL_MAP) ||
        requested.Has(Effect::DEBUG_NORMALS) || requested.Has(Effect::DEBUG_TANGENTS) ||
        requested.Has(Effect::DEBUG_BITANGENTS))
        source << qualifier << " vec3 vWorldNormal;\n";
    // With NORMAL_MAP requested as well, the per-vertex ambient colour is dropped from both
    // stages; the fragment text carries the irradiance function in either case.
    if (requested.Has(Effect::IRRADIANCE_LIGHTING) && !requested.Has(Effect::NORMAL_MAP))
        source << qualifier << " vec3 vAmbientColour;\n";
    if (requested.Has(Effect::TEXTURE_ATLAS)) WriteTerrainMaterialVaryings(source, qualifier);
    // Flat, so the fragment stage receives one vertex's properties unblended across the triangle.
    source << "flat " << qualifier << " vec4 vMaterialProperties;\n";
}

}  // namespace

// Declarations come first, then varyings, then functions, then the library body, so that each part
// finds the names it uses already declared. Each optional part hangs on the requested effects.
std::string TerrainVertex::GetSource(const EffectFlags& requested, const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    const bool both = SunAndScattering(requested);
    const bool irradiance = requested.Has(Effect::IRRADIANCE_LIGHTING);
    WriteTerrainAttributes(source);
    source << ProgramTexts::ViewTransformsBlock();
    // Irradiance on its own also brings in the sunlight block and the scattering uniforms,
    // although the scattering functions further down still wait for sun and scattering together.
    if (both || irradiance) {
        source << ProgramTexts::SunlightBlock() << Library(LibraryFile::LightScatteringVSUniforms);
        if (irradiance) source << ProgramTexts::IrradianceDeclarations();
    }
    // This stage takes the one atlas uniform directly; the fragment stage gets its atlas uniforms
    // from TextureAtlasUniforms.
    if (requested.Has(Effect::TEXTURE_ATLAS)) source << "uniform mediump vec4 uAtlasMeta;\n";
    source << "uniform float uFade;\n";
    WriteTerrainVaryings(requested, "out", source);
    // Distance fog alone needs the varyings but not the functions. The condition equals the one on
    // the fragment side; changing one without the other would leave an input with no matching
    // output.
    if (requested.Has(Effect::FOG_DISTANCE) || both)
        source << Library(LibraryFile::LightScatteringVSVaryings);
    if (both) source << Library(LibraryFile::LightScatteringVSFunctions);
    if (irradiance) source << ProgramTexts::IrradianceFunction();
    // The library body goes last so that everything declared above is in scope for it.
    source << Library(LibraryFile::TerrainVertex);
    return source.Text();
}

// Follows the vertex stage's pattern with more optional parts. The flags tested several times are
// read once at the top, and the declarations of a feature are written well before the functions
// that belong to it.
std::string TerrainFragment::GetSource(const EffectFlags& requested, const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    const bool sun = requested.Has(Effect::SUNLIGHT_DIRECT_LIGHTING);
    const bool irradiance = requested.Has(Effect::IRRADIANCE_LIGHTING);
    const bool shadows = requested.Has(Effect::SUNLIGHT_SHADOWS);
    const bool deferred = requested.Has(Effect::DEFERRED_SHADOWS);
    const bool atlas = requested.Has(Effect::TEXTURE_ATLAS);
    const bool scattering = requested.Has(Effect::LIGHT_SCATTERING);
    const bool fog = requested.Has(Effect::FOG_DISTANCE);
    source << ProgramTexts::ViewTransformsBlock();
    // Comes after the library files that Begin has already written, so it can affect only the text
    // from here on.
    if (requested.Has(Effect::STIPPLE_CLIP_PLANE_FADE))
        source << "#define STIPPLE_TRANSPARENCY_CLIP_FAR\n";
    // Sunlight alone is enough here, unlike in the vertex stage, which asks for scattering along
    // with it before it declares the sunlight block.
    if (sun || irradiance) {
        source << ProgramTexts::SunlightLightingDeclarations();
        if (irradiance) source << ProgramTexts::IrradianceDeclarations();
    }
    // Called whatever is requested; the shadows and deferred flags are passed on, and the choice
    // between them is made inside.
    source << ProgramTexts::SunlightShadowInputs(shadows, deferred, ProgramTexts::Precision::High,
                                                 caps);
    if (requested.Has(Effect::POINT_LIGHT_SHADOWS))
        source << ProgramTexts::PointLightShadowDeclarations(caps);
    // Gated by the same effect as BuildPointLightFunctions below, so the functions do not appear
    // without their declarations.
    if (requested.Has(Effect::POINT_LIGHTING)) source << BuildPointLightDeclarations();
    if (atlas)
        source << ProgramTexts::TextureAtlasUniforms(ProgramTexts::AtlasUniformsFor::Terrain);
    if (requested.Has(Effect::VIEWPORTMAP)) {
        source << "uniform highp float uTextureAnimationTime;\n"
               << ProgramTexts::ViewportMapUniforms();
    }
    if (requested.Has(Effect::SSAO)) source << ProgramTexts::SsaoMap();
    if (requested.Has(Effect::CLIP_PLANE)) source << Library(LibraryFile::ClipPlaneUniforms);
    if (requested.Has(Effect::DEBUG_TERRAIN_SPECULAR_MAX))
        source << "uniform vec4 uDebugTerrainSpecular;\n";
    if (requested.Has(Effect::CAUSTICS)) source << ProgramTexts::CausticsReceiverUniforms();
    // Must receive the same requested set as the vertex stage: a vertex text built without
    // NORMAL_MAP and a fragment text built with it could disagree on vWorldNormal and
    // vAmbientColour.
    WriteTerrainVaryings(requested, "in", source);
    if (fog || (sun && scattering)) source << Library(LibraryFile::LightScatteringFSVaryings);
    // The normal pass uses the same repeat mode. Two modes would wrap a tiled texture differently,
    // and the normals would no longer line up with the colours.
    if (atlas) source << BuildTextureAtlasLookup(AtlasRepeat, caps);
    source << ProgramTexts::LitShadowAndScatteringFunctions(requested, caps);
    // Written after the shadow functions, so point-light code may call into them; GLSL does not
    // allow calling a function before it is declared.
    if (requested.Has(Effect::POINT_LIGHTING)) source << BuildPointLightFunctions(caps);
    if (requested.Has(Effect::HDR_SCALE)) source << ProgramTexts::HdrScaleFunction();
    if (irradiance) source << ProgramTexts::IrradianceFunction();
    // One flag selects both the texture settings and the library body, so the two variants cannot
    // be mixed. Without the atlas the settings are left out and the body choice remains.
    const bool mx7 = requested.Has(Effect::MX7_MATERIAL);
    if (atlas) source << ProgramTexts::TextureSettings(mx7);
    source << Library(mx7 ? LibraryFile::TerrainMX7Fragment : LibraryFile::TerrainFragment);
    return source.Text();
}

std::string TerrainNormalVertex::GetSource(const EffectFlags& requested,
                                           const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    WriteTerrainAttributes(source);
    source << ProgramTexts::ViewTransformsBlock();
    // The material varyings need both effects. With the atlas but no normal map, or the reverse,
    // this stage passes on just position and normal. The fragment stage repeats the condition as
    // maps.
    if (requested.Has(Effect::TEXTURE_ATLAS) && requested.Has(Effect::NORMAL_MAP)) {
        source << "uniform mediump vec4 uAtlasMeta;\n";
        WriteTerrainMaterialVaryings(source, "out");
    }
    // These names differ from the varyings of the lit terrain program, so the vertex stage of one
    // cannot be paired with the fragment stage of the other.
    source << "out highp vec3 vWorldPosition;\nout vec3 vNormal;\n"
           << Library(LibraryFile::TerrainNormalVertex);
    return source.Text();
}

std::string TerrainNormalFragment::GetSource(const EffectFlags& requested,
                                             const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    const bool fade = requested.Has(Effect::STIPPLE_CLIP_PLANE_FADE);
    // Depth is written by the rasteriser without help from the shader, so an empty main is enough
    // for a depth-only pass. It cannot discard fragments, though, so a requested fade keeps the
    // full text. The vertex stage may still write varyings that are not read here; GLSL permits
    // that.
    if (requested.Has(Effect::DEPTH_ONLY_GEOMETRY_PASS) && !fade) {
        source << "void main()\n{\n}\n";
        return source.Text();
    }
    // Equals the vertex stage's condition. The uniforms, the varyings, the lookup and the texture
    // settings are all gated by it, so they come and go together.
    const bool maps = requested.Has(Effect::TEXTURE_ATLAS) && requested.Has(Effect::NORMAL_MAP);
    source << ProgramTexts::ViewTransformsBlock();
    if (fade) source << "#define STIPPLE_TRANSPARENCY_CLIP_FAR\n";
    if (maps) source << ProgramTexts::TextureAtlasUniforms(ProgramTexts::AtlasUniformsFor::Terrain);
    if (maps) WriteTerrainMaterialVaryings(source, "in");
    source << "in highp vec3 vWorldPosition;\nin vec3 vNormal;\n";
    const bool mx7 = requested.Has(Effect::MX7_MATERIAL);
    if (maps) {
        // The lookup follows the atlas uniforms and the material varyings, which puts both in
        // scope for it.
        source << BuildTextureAtlasLookup(AtlasRepeat, caps) << ProgramTexts::TextureSettings(mx7);
    }
    source << Library(mx7 ? LibraryFile::TerrainNormalMX7Fragment
                          : LibraryFile::TerrainNormalFragment);
    return source.Text();
}

// Scattering parts appear with sun and scattering together, while fog alone adds just the
// varyings. The water's own uniforms are declared whatever is requested.
std::string WaterVertex::GetSource(const EffectFlags& requested, const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    const bool both = SunAndScattering(requested);
    source << "uniform highp mat4 uModelMatrix;\n" << ProgramTexts::ViewTransformsBlock();
    if (both) source << ProgramTexts::SunlightBlock();
    source << "uniform mat3 uWaterRotMatrix;\n"
              "uniform mat3 uWaterUVRotationMatrix;\n"
              "uniform vec4 uWaterFlow_FlowSpeedInv_YTranslate;\n"
              "uniform vec4 uWaterColour;\n"
              "uniform vec4 uWaterWaveHeight_WaveLengthInv_GridRes_EdgeFadeSize;\n"
              "uniform vec3 uWaterDepthFadeAlphaInv_FadeWaveHeightInv_Offset;\n"
              "uniform vec4 uWaterFlowMeta;\n";
    if (both) source << Library(LibraryFile::LightScatteringVSUniforms);
    if (requested.Has(Effect::CLIP_PLANE)) source << Library(LibraryFile::ClipPlaneUniforms);
    // Either caustics method is enough, and the single condition keeps the uniform from being
    // declared twice when both are requested.
    if (requested.Has(Effect::CAUSTICS_COMPUTE) || requested.Has(Effect::CAUSTICS_STENCIL))
        source << "uniform highp float uCausticsPlaneHeight;\n";
    source << "out highp vec3 vPosition;\n"
              "out vec4 vVertexAlbedo;\n"
              "out highp vec4 vVertexUV;\n"
              "out vec4 vColour;\n"
              "out highp vec3 vFlow_Depth;\n";
    // The fragment stage computes the same condition as scatteringInputs; the two have to change
    // together.
    if (requested.Has(Effect::FOG_DISTANCE) || both)
        source << Library(LibraryFile::LightScatteringVSVaryings);
    // The fragment stage lists its inputs in another order, with the scattering varyings ahead of
    // vColour. That is harmless because varyings without a layout location are matched by name;
    // type and name must agree, position need not.
    source << "out vec4 vNormal_ViewSpaceDepth;\n";
    if (both) source << Library(LibraryFile::LightScatteringVSFunctions);
    source << Library(LibraryFile::WaterVertex);
    return source.Text();
}

// Each optional feature adds its own uniforms, and the shared ones are chosen by combinations of
// the flags read here. The functions follow once all uniforms and inputs have been declared.
std::string WaterFragment::GetSource(const EffectFlags& requested, const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    const bool both = SunAndScattering(requested);
    const bool reflection = requested.Has(Effect::REFLECTION);
    const bool refraction = requested.Has(Effect::REFRACTION);
    const bool environment = requested.Has(Effect::GLOBAL_ENVIRONMENTMAPPING);
    const bool compute = requested.Has(Effect::CAUSTICS_COMPUTE);
    const bool stencil = requested.Has(Effect::CAUSTICS_STENCIL);
    // The sunlight block is always declared: the water's lighting reads it
    // whatever is asked.
    source << ProgramTexts::ViewTransformsBlock() << ProgramTexts::SunlightBlock();
    if (reflection) source << "uniform sampler2D uReflectionMap;\n";
    if (refraction) source << Library(LibraryFile::RefractionUniforms);
    if (requested.Has(Effect::CLIP_PLANE)) source << Library(LibraryFile::ClipPlaneUniforms);
    if (environment) source << "uniform samplerCube uGlobalEnvironmentMap;\n";
    if (requested.Has(Effect::WATER_NORMAL_MAPS))
        source << "uniform sampler2D uWaterTextureFlow1;\nuniform sampler2D uWaterTextureFlow2;\n";
    if (requested.Has(Effect::WATER_DIFFUSE_MAPS)) {
        source << "uniform sampler2D uWaterTextureDiffuse1;\n"
                  "uniform sampler2D uWaterTextureDiffuse2;\n";
    }
    if (requested.Has(Effect::WATER_FOAM_MAP)) source << "uniform sampler2D uWaterTextureFoam;\n";
    // Integer images with an explicit binding exist only in newer GLSL, such as ES 3.10, so the
    // effect should be requested only where the dialect has them. The format r32ui has to match
    // the bound texture, and the caller must attach it to image unit 0.
    if (compute) {
        source << "layout(binding = 0, r32ui) restrict uniform highp uimage2D "
                  "uCausticsIntegerMap;\n";
    }
    // A texture of unsigned integers, read through a usampler2D. GLSL ES gives this type no
    // default precision, so highp has to stay. The name differs from the image above, so both can
    // be declared in one text.
    if (stencil) source << "uniform highp usampler2D uCausticsMap;\n";
    // Both caustics methods share these uniforms, hence one block for either.
    if (compute || stencil) {
        source << "uniform highp vec2 uCausticsMapSize;\n"
                  "uniform highp vec2 uCausticsComputeResolution;\n"
                  "uniform highp float uCausticsScale;\n"
                  "uniform highp float uCausticsRefractionScale;\n"
                  "uniform highp vec4 uCausticsFade;\n";
    }
    if (requested.Has(Effect::WATER_EXTINCTION)) {
        source << "uniform vec3 uWaterExtinctionColour;\n"
                  "uniform highp float uWaterExtinctionStrength;\n";
    }
    source << "uniform vec4 uWaterNormalBRDFParams;\n"
              "uniform vec3 uWaterSpecularColour;\n"
              "uniform vec4 uWaterReflectionViewportParams;\n";
    if (requested.Has(Effect::SUNLIGHT_SHADOWS))
        source << ProgramTexts::BuildSunlightShadowDeclarations(caps);
    // Exactly one of the two strength uniforms is declared: Ref when reflection or refraction is
    // requested, Env otherwise, even with no environment map. The parentheses around the choice
    // are needed because << binds tighter than || and ?:.
    source << "uniform float uWaterFoamScale;\n"
           << (reflection || refraction ? "uniform float uWaterNormalMapStrengthRef;\n"
                                        : "uniform float uWaterNormalMapStrengthEnv;\n");
    // Wider than the test above, as the environment map counts too. REFRACTION alone gives the Ref
    // strength and both of these; GLOBAL_ENVIRONMENTMAPPING alone gives the Env strength and both
    // of these; with none of the three, the Env strength stands alone.
    if (reflection || refraction || environment) {
        source << "uniform float uWaterReflectionMapContribution;\n"
                  "uniform float uWaterReflectionStrength;\n";
    }
    source << "uniform float uWaterDepthFoam;\n"
              "uniform vec4 uWaterDepthFoamRGBA;\n";
    if (requested.Has(Effect::FOG_DEPTH)) {
        source << "uniform vec3 uDepthFogRGB;\n"
                  "uniform float uDepthFogStartY;\n"
                  "uniform float uDepthFogEndY;\n";
    }
    source << "in highp vec3 vPosition;\n"
              "in vec4 vVertexAlbedo;\n"
              "in highp vec4 vVertexUV;\n";
    const bool scatteringInputs = requested.Has(Effect::FOG_DISTANCE) || both;
    if (scatteringInputs) source << Library(LibraryFile::LightScatteringFSVaryings);
    // The cube-map helpers are written even without an environment map; the capability passed in
    // selects their form.
    source << "in vec4 vColour;\n"
              "in highp vec3 vFlow_Depth;\n"
              "in vec4 vNormal_ViewSpaceDepth;\n"
           << render::ShaderUtils::BuildCubeSrgbFunctions(caps.srgbTextures);
    if (requested.Has(Effect::SUNLIGHT_SHADOWS)) {
        // The view block goes between the inputs and the shadow functions so that the functions
        // find it declared. The matching shadow declarations were written earlier under the same
        // effect.
        source << ProgramTexts::SunlightViewBlock(ProgramTexts::Precision::High)
               << ProgramTexts::BuildSunlightShadowFunctions(caps);
    }
    // Fog alone brings the functions in here, whereas the vertex stage adds its scattering
    // functions only for sun and scattering together.
    if (scatteringInputs) source << Library(LibraryFile::LightScatteringFSFunctions);
    source << Library(LibraryFile::WaterFragment);
    return source.Text();
}

std::string SkyBoxVertex::GetSource(const EffectFlags& requested, const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    const bool both = SunAndScattering(requested);
    // The scattering direction is declared even when scattering is off. It then goes unread and is
    // not an active attribute, so the vertex layout must tolerate a location of -1.
    source << "attribute vec2 aVertexPosition2D;\n"
              "attribute vec3 aVertexNormal;\n"
              "attribute vec3 aScatteringViewDirection;\n"
              "uniform mat4 uProjectionMatrix;\n"
              "out vec3 vViewSpaceNormal;\n";
    if (both) source << "out vec4 vViewVectorAndLength;\n";
    // Divides by the fourth component here and then writes depth 1 and w 1. The sky therefore
    // lands on the far plane of the default depth range, and with a buffer cleared to 1 the depth
    // test must let equal values pass. With w fixed at 1, the varyings are interpolated linearly
    // on screen.
    source << "void main()\n{\n"
              "    vec4 p = uProjectionMatrix * vec4(aVertexPosition2D, 1.0, 1.0);\n"
              "    p /= p.q;\n"
              "    gl_Position = vec4(p.st, 1.0, 1.0);\n"
              "    vViewSpaceNormal = aVertexNormal;\n";
    // Packs a unit direction and the original length into one varying: (3, 0, 4) becomes (0.6, 0,
    // 0.8, 5). The attribute must not be the zero vector, for which normalize has no defined
    // result.
    if (both) {
        source << "    vViewVectorAndLength = vec4(normalize(aScatteringViewDirection), "
                  "length(aScatteringViewDirection));\n";
    }
    source << "}\n";
    return source.Text();
}

std::string SkyBoxFragment::GetSource(const EffectFlags& requested, const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    const bool both = SunAndScattering(requested);
    const bool fog = requested.Has(Effect::FOG_DISTANCE);
    // Both maps, their switches and the interpolant are declared whatever is requested, so the
    // caller can set the same uniforms with or without a transition.
    source << "uniform samplerCube uSkyBoxMap1;\n"
              "uniform samplerCube uSkyBoxMap2;\n"
              "uniform bool uSkyBoxUseFirst;\n"
              "uniform bool uSkyBoxUseSecond;\n"
              "uniform float uSkyBoxInterpolant;\n"
              "uniform float uExposure;\n";
    if (both) source << ProgramTexts::SunlightBlock();
    if (fog) source << Library(LibraryFile::DistanceFogUniforms);
    source << "in vec3 vViewSpaceNormal;\n";
    if (both) source << "in vec4 vViewVectorAndLength;\n";
    source << render::ShaderUtils::BuildCubeSrgbFunctions(caps.srgbTextures);
    // Fog on the sky uses the distance-fog files, uniforms above and functions here, and not the
    // scattering varyings that the terrain and water share for it.
    if (fog) source << Library(LibraryFile::DistanceFogFunctions);
    // The files named for the vertex stage are included here on purpose: the sky's vertex stage
    // passes on just the view vector and its length, so the scattering terms are left to this
    // stage. The sunlight block written earlier precedes them.
    if (both) {
        source << Library(LibraryFile::LightScatteringVSUniforms)
               << Library(LibraryFile::LightScatteringVSFunctions)
               << Library(LibraryFile::LightScatteringFSFunctions);
    }
    source << Library(LibraryFile::SkyBoxFragment);
    return source.Text();
}

std::string EnvironmentMapReflectionVertex::GetSource(const EffectFlags& requested,
                                                      const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    // vInvViewDirection points from the surface to the camera, the reverse of the usual incident
    // ray; the fragment stage allows for that sign when it reflects. Position and camera are both
    // in world space, so the model matrix has to be applied before the subtraction.
    source << "attribute vec3 aVertexPosition;\n"
              "attribute vec3 aVertexNormal;\n"
              "uniform highp mat4 uModelMatrix;\n"
           << ProgramTexts::ViewTransformsBlock()
           << "out vec3 vInvViewDirection;\n"
              "out vec3 vNormal;\n"
              "void main()\n{\n"
              "    vec4 w = uModelMatrix * vec4(aVertexPosition, 1.0);\n"
              "    gl_Position = uViewProjMatrix * w;\n"
              "    vInvViewDirection = -normalize(w.stp - uCameraPosition);\n"
              "    vNormal = aVertexNormal;\n}\n";
    return source.Text();
}

std::string EnvironmentMapReflectionFragment::GetSource(const EffectFlags& requested,
                                                        const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    const bool irradiance = requested.Has(Effect::IRRADIANCE);
    source << "uniform samplerCube uGlobalEnvironmentMap;\n"
              "in vec3 vInvViewDirection;\n"
              "in vec3 vNormal;\n";
    // The main below calls EvaluateSHLighting2ndOrder with uIrradianceSHCoefs, neither of which is
    // defined in this function, so these two texts must supply them and must come first.
    if (irradiance) {
        source << ProgramTexts::IrradianceDeclarations() << ProgramTexts::IrradianceFunction();
    }
    source << "void main()\n{\n";
    // Each branch closes the brace of main itself, so a new branch has to do the same. The
    // irradiance one depends on the normal alone and reads neither the view direction nor the
    // environment map.
    if (irradiance) {
        source
            << "    gl_FragColor = vec4(EvaluateSHLighting2ndOrder(vNormal, uIrradianceSHCoefs), "
               "1.0);\n}\n";
    } else {
        // Since the input points to the camera, reflect returns the mirrored direction with its
        // sign reversed. Negating x and y but not z restores it with z flipped for the cube
        // lookup. For a normal (0, 0, 1) and a view vector (0.6, 0, 0.8), r is (0.6, 0, -0.8) and
        // the lookup uses (-0.6, 0, -0.8).
        source << "    vec3 r = reflect(vInvViewDirection, vNormal);\n"
                  "    gl_FragColor = vec4(textureCube(uGlobalEnvironmentMap, "
                  "vec3(-r.s, -r.t, r.p)).rgb, 1.0);\n}\n";
    }
    return source.Text();
}

std::string CubemapFaceBlendVertex::GetSource(const EffectFlags& requested,
                                              const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    // Turns a face number and a texture coordinate into the direction that hits the same spot of
    // that face, in OpenGL's order +X, -X, +Y, -Y, +Z, -Z. Coordinate (0, 0) gives (1, 1, 1) on
    // face 0 and (-1, 1, -1) on face 1. The flips of s and t follow OpenGL's face orientation;
    // without them the copy would come out mirrored. Directions are left unnormalised, since a
    // cube lookup ignores length and they interpolate exactly across the face. A face outside 0 to
    // 5 leaves the zero vector, which names no direction.
    source
        << "attribute vec3 aPos;\n"
           "attribute vec2 aTexCoord;\n"
           "uniform int uCubemapFace;\n"
           "out vec3 vTexCoord;\n"
           "void main()\n{\n"
           "    gl_Position = vec4(aPos, 1.0);\n"
           "    vec2 s = aTexCoord;\n"
           "    vec3 d = vec3(0.0);\n"
           "    if (uCubemapFace == 0)\n"
           "    {\n        s = 1.0 - s;\n        d = vec3(1.0, 2.0 * s.t - 1.0, 2.0 * s.s - 1.0);\n"
           "    }\n"
           "    else if (uCubemapFace == 1)\n"
           "    {\n        s.t = 1.0 - s.t;\n"
           "        d = vec3(-1.0, 2.0 * s.t - 1.0, 2.0 * s.s - 1.0);\n    }\n"
           "    else if (uCubemapFace == 2)\n"
           "        d = vec3(2.0 * s.s - 1.0, 1.0, 2.0 * s.t - 1.0);\n"
           "    else if (uCubemapFace == 3)\n"
           "    {\n        s.t = 1.0 - s.t;\n"
           "        d = vec3(2.0 * s.s - 1.0, -1.0, 2.0 * s.t - 1.0);\n    }\n"
           "    else if (uCubemapFace == 4)\n"
           "    {\n        s.t = 1.0 - s.t;\n"
           "        d = vec3(2.0 * s.s - 1.0, 2.0 * s.t - 1.0, 1.0);\n    }\n"
           "    else if (uCubemapFace == 5)\n"
           "    {\n        s = 1.0 - s;\n"
           "        d = vec3(2.0 * s.s - 1.0, 2.0 * s.t - 1.0, -1.0);\n    }\n"
           "    vTexCoord = d;\n}\n";
    return source.Text();
}

std::string CubemapFaceBlendFragment::GetSource(const EffectFlags& requested,
                                                const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    // The blend runs from cube A at uLerpValue 0 to cube B at 1, and values outside that range
    // extrapolate. Alpha is written as 1 in both branches, so the sources' alpha is lost.
    source << "in vec3 vTexCoord;\n"
              "uniform samplerCube sTextureCubeA;\n"
              "uniform samplerCube sTextureCubeB;\n"
              "uniform float uLerpValue;\n";
    if (caps.srgbTextures) {
        // The texels are mixed first and the sRGB curve is applied to the result, since the curve
        // is not linear and encoding before the mix would shift the midtones. The function uses
        // the power part of the curve alone: 1 stays 1, 0.5 becomes about 0.735, and inputs below
        // roughly 0.0008 would turn negative, which max raises to 0.
        source << render::ShaderUtils::BuildCubeSrgbFunctions(true)
               << "vec3 CubeFaceLinearToSRGB(vec3 c)\n{\n"
                  "    return max(1.055 * pow(c, vec3(0.416667)) - 0.055, 0.0);\n}\n"
                  "void main()\n{\n"
                  "    vec4 a = textureCubeSRGB(sTextureCubeA, vTexCoord);\n"
                  "    vec4 b = textureCubeSRGB(sTextureCubeB, vTexCoord);\n"
                  "    gl_FragColor = vec4(CubeFaceLinearToSRGB(mix(a, b, uLerpValue).rgb), "
                  "1.0);\n}\n";
    } else {
        // Without sRGB textures the stored values are mixed as they are and written back with no
        // curve, so input and output keep the same encoding.
        source << "void main()\n{\n"
                  "    vec4 a = textureCube(sTextureCubeA, vTexCoord);\n"
                  "    vec4 b = textureCube(sTextureCubeB, vTexCoord);\n"
                  "    gl_FragColor = vec4(mix(a, b, uLerpValue).rgb, 1.0);\n}\n";
    }
    return source.Text();
}

}  // namespace mrth::tarnwick
