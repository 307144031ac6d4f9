#pragma once
// Ids of the render device's shader library files that the library's
// generators and descriptors read (ShaderLibrary, in the byte order of the
// names). A test holds each id to its name.

#include <cstdint>

namespace mrth::tarnwick::LibraryFile {

constexpr std::int32_t Common = 6;                         // "Common.inc"
constexpr std::int32_t ConversionUtils = 7;                // "ConversionUtils.inc"
constexpr std::int32_t DeferredShadowsFragment = 9;        // "DeferredShadows.fs"
constexpr std::int32_t DeferredShadowsVertex = 10;         // "DeferredShadows.vs"
constexpr std::int32_t GUIFragment = 20;                   // "GUI.fs"
constexpr std::int32_t GUIVertex = 21;                     // "GUI.vs"
constexpr std::int32_t GeometryAwareBlurFragment = 23;     // "GeometryAwareBlur.fs"
constexpr std::int32_t HBAOFragment = 24;                  // "HBAO.fs"
constexpr std::int32_t MathUtils = 29;                     // "MathUtils.inc"
constexpr std::int32_t PackUtils = 42;                     // "PackUtils.inc"
constexpr std::int32_t SSAOFragment = 53;                  // "SSAO.fs"
constexpr std::int32_t SSAOVertex = 54;                    // "SSAO.vs"
constexpr std::int32_t ShadowCascadeSelectionVertex = 55;  // "ShadowCascadeSelection.vs"
constexpr std::int32_t ShadowMapping = 56;                 // "ShadowMapping.inc"
constexpr std::int32_t DepthUtils = 59;                    // "Shared/DepthUtils.inc"
constexpr std::int32_t DirLightShadowMapping = 60;         // "Shared/DirLightShadowMapping.inc"
constexpr std::int32_t MultisampleTexture = 77;            // "Shared/MultisampleTexture.inc"
constexpr std::int32_t PointLightIndices = 80;             // "Shared/PointLightIndices.inc"
constexpr std::int32_t PointLightShadowMapping = 81;       // "Shared/PointLightShadowMapping.inc"
constexpr std::int32_t TextureAtlasLookup = 89;            // "Shared/TextureAtlasLookup.inc"
constexpr std::int32_t ViewportLookupScaleUniforms =
    94;                                    // "Shared/ViewportLookupScale/Uniforms.inc"
constexpr std::int32_t UnpackUtils = 109;  // "UnpackUtils.inc"

}  // namespace mrth::tarnwick::LibraryFile
