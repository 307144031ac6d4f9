#pragma once
// Ids of the render device's shader library files that the library's
// generators and descriptors read (ShaderLibrary, in the byte order of the
// names). A test holds each id to its name.

#include <cstdint>

namespace mrth::tarnwick::LibraryFile {

constexpr std::int32_t Common = 6;                      // "Common.inc"
constexpr std::int32_t ConversionUtils = 7;             // "ConversionUtils.inc"
constexpr std::int32_t DeferredShadowsFragment = 9;     // "DeferredShadows.fs"
constexpr std::int32_t DeferredShadowsVertex = 10;      // "DeferredShadows.vs"
constexpr std::int32_t GUIFragment = 20;                // "GUI.fs"
constexpr std::int32_t GUIVertex = 21;                  // "GUI.vs"
constexpr std::int32_t GeometryAwareBlurFragment = 23;  // "GeometryAwareBlur.fs"
constexpr std::int32_t HBAOFragment = 24;               // "HBAO.fs"
constexpr std::int32_t MathUtils = 29;
constexpr std::int32_t ModelGeometryFragment = 33;       // "ModelGeometry.fs"
constexpr std::int32_t ModelGeometryVertex = 34;         // "ModelGeometry.vs"
constexpr std::int32_t ModelGeometryMX7Fragment = 40;    // "ModelGeometryQL7.fs" // "MathUtils.inc"
constexpr std::int32_t PackUtils = 42;                   // "PackUtils.inc"
constexpr std::int32_t ParticleFragment = 43;            // "Particle.fs"
constexpr std::int32_t ParticleVertex = 44;              // "Particle.vs"
constexpr std::int32_t ParticleDistortionFragment = 46;  // "ParticleDistortion.fs"
constexpr std::int32_t ParticleDistortionVertex = 47;    // "ParticleDistortion.vs"
constexpr std::int32_t ParticleOverdrawFragment = 49;    // "ParticleOverdraw.fs"
constexpr std::int32_t ParticleOverdrawVertex = 50;      // "ParticleOverdraw.vs"
constexpr std::int32_t ParticleShadowVertex = 51;        // "ParticleShadow.vs"
constexpr std::int32_t SSAOFragment = 53;                // "SSAO.fs"
constexpr std::int32_t SSAOVertex = 54;                  // "SSAO.vs"
constexpr std::int32_t ShadowCascadeSelectionVertex = 55;  // "ShadowCascadeSelection.vs"
constexpr std::int32_t ShadowMapping = 56;                 // "ShadowMapping.inc"
constexpr std::int32_t ClipPlaneUniforms = 58;             // "Shared/ClipPlaneUniforms.inc"
constexpr std::int32_t DepthUtils = 59;                    // "Shared/DepthUtils.inc"
constexpr std::int32_t DirLightShadowMapping = 60;         // "Shared/DirLightShadowMapping.inc"
constexpr std::int32_t DistanceFogFunctions = 61;          // "Shared/DistanceFog/Functions.inc"
constexpr std::int32_t DistanceFogUniforms = 62;           // "Shared/DistanceFog/Uniforms.inc"
constexpr std::int32_t LightScatteringFSFunctions = 67;  // "Shared/LightScattering/FSFunctions.inc"
constexpr std::int32_t LightScatteringFSVaryings = 68;   // "Shared/LightScattering/FSVaryings.inc"
constexpr std::int32_t LightScatteringVSFunctions = 69;  // "Shared/LightScattering/VSFunctions.inc"
constexpr std::int32_t LightScatteringVSUniforms = 70;   // "Shared/LightScattering/VSUniforms.inc"
constexpr std::int32_t LightScatteringVSVaryings = 71;   // "Shared/LightScattering/VSVaryings.inc"
constexpr std::int32_t ModelGeometryVertexUtils = 75;    // "Shared/ModelGeometryVertexUtils.inc"
constexpr std::int32_t MultisampleTexture = 77;          // "Shared/MultisampleTexture.inc"
constexpr std::int32_t NoiseUtils = 78;                  // "Shared/NoiseUtils.inc"
constexpr std::int32_t PointLightIndices = 80;           // "Shared/PointLightIndices.inc"
constexpr std::int32_t PointLightShadowMapping = 81;     // "Shared/PointLightShadowMapping.inc"
constexpr std::int32_t Refraction = 82;                  // "Shared/Refraction/Refraction.inc"
constexpr std::int32_t RefractionUniforms = 83;          // "Shared/Refraction/Uniforms.inc"
constexpr std::int32_t TextureAtlasLookup = 89;          // "Shared/TextureAtlasLookup.inc"
constexpr std::int32_t TextureSettings = 92;             // "Shared/TextureSettings.inc"
constexpr std::int32_t TextureSettingsMX7 = 93;          // "Shared/TextureSettingsQL7.inc"
constexpr std::int32_t ViewportLookupScaleUniforms =
    94;                                      // "Shared/ViewportLookupScale/Uniforms.inc"
constexpr std::int32_t SkyBoxFragment = 98;  // "SkyBox.fs"
constexpr std::int32_t UnpackUtils = 109;    // "UnpackUtils.inc"
constexpr std::int32_t WaterFragment = 111;  // "Water.fs"
constexpr std::int32_t WaterVertex = 112;    // "Water.vs"
constexpr std::int32_t BRDF = 115;           // "lighting/brdf/BRDF.inc"

}  // namespace mrth::tarnwick::LibraryFile
