/*
 * Generates GLSL pieces for point lights, shadow filtering and texture-atlas lookup as strings,
 * choosing their form by the ShaderCaps passed in. Device differences are settled while the text
 * is built: a capability picks a define, a form of tap or a whole function. The shadow filters are
 * put together by small writers whose lines rely on the locals shadowTotal and minTranslucency and
 * on the parameter names of the function start, so those names must change together.
 */
#include "tarnwick/morvith3/gpu/shaderlib/ShaderFragments.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>

#include "hal/render/ShaderLibrary.h"
#include "tarnwick/morvith3/gpu/shaderlib/LibraryFiles.h"
#include "tarnwick/morvith3/gpu/shaderlib/PoissonDisk.h"

namespace mrth::tarnwick {
namespace {

// The exact decimal of a value that has one (the tile sizes are powers of
// two): six significant digits would cut 1/512 short.
std::string ExactDecimal(double value) {
    // to_chars gives the shortest text that reads back as the same double, at most 24 characters,
    // so 32 suffice. It writes no terminating null, hence the end pointer. 1/512 gives
    // 0.001953125; 1/32768 gives 3.0517578125e-05, an exponent form that GLSL accepts.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Function texts that use in and out as parameter qualifiers go between these undefines and
// VaryingDefines; without the latter, stage declarations that follow would lose their mapping to
// the old dialect.
std::string VaryingUndefs(const ShaderCaps& caps) {
    return render::ShaderUtils::GetVaryingCompatUndefs(caps.dialect.major, caps.dialect.minor);
}

std::string VaryingDefines(const ShaderCaps& caps) {
    return render::ShaderUtils::GetVaryingCompatDefines(caps.dialect.major, caps.dialect.minor);
}

// Taps rounded from a disk table: coordinate x 1.75, halves away from zero.
int DiskOffset(float coordinate) {
    // A coordinate of 0.9 gives 1.575 and so 2. Coordinates within the unit disk stay at 2 texels
    // or less, inside the 5-texel border WriteDiskFilter asks for.
    return static_cast<int>(std::lround(coordinate * 1.75f));
}

constexpr const char* DepthFilterParameters =
    "(SHADOW_SAMPLER shadowDepthMap, vec4 texCoords, vec2 texelSize, vec4 uvExtents)\n{\n";
constexpr const char* TranslucencyExtentsParameters =
    "(sampler2D shadowTranslucencyMap, vec2 texCoords, vec2 texelSize, vec4 uvExtents)\n{\n";

void WriteDepthStart(std::ostringstream& out, const char* name, const char* border,
                     bool halfTexelShift, const ShaderCaps& caps) {
    out << "\nfloat " << name << DepthFilterParameters << "   float shadowTotal = 0.0;\n";
    // Centres a grid of whole-number offsets: after the shift, -1 and 0 act as -0.5 and +0.5. It
    // has to precede the clamp, which would otherwise be moved off its border.
    if (halfTexelShift && caps.maxTexelOffset >= 2) out << "   texCoords.xy += texelSize * 0.5;\n";
    // Moves the centre inward so that the taps stay inside the extents. With a border of 2.5
    // texels, a tap 2 texels out still lands half a texel inside, so linear filtering does not
    // reach past the edge.
    out << "   vec2 borderSize = texelSize * " << border << ";\n"
        << "   texCoords.xy = clamp(texCoords.xy, uvExtents.xy + borderSize, uvExtents.zw - "
           "borderSize);\n";
}

// The translucency tap has no clamp of its own, so the one written here keeps the taps in the
// extents. minTranslucency starts at 1.0 and the taps can only lower it.
void WriteTranslucencyStart(std::ostringstream& out, const char* name, const char* border) {
    out << "\nfloat " << name << TranslucencyExtentsParameters
        << "   float minTranslucency = 1.0;\n"
        << "   vec2 borderSize = texelSize * " << border << ";\n"
        << "   texCoords = clamp(texCoords, uvExtents.xy + borderSize, uvExtents.zw - "
           "borderSize);\n";
}

// These are the corners of the grid from -2 to 1, so skipCorners fits only that grid; on the one
// from -4 to 3 the same test would drop inner taps.
bool IsCorner(int x, int y) {
    return (x == -2 || x == 1) && (y == -2 || y == 1);
}

// Grid taps in rows of increasing y, within a row increasing x.
template <typename Tap>
void WriteGrid(int first, int last, Tap&& tap, bool skipCorners = false) {
    // Both ends are included: -2 to 1 makes 4 x 4 = 16 calls, or 12 without the corners, and -4 to
    // 3 makes 64. The scale factors in the filters depend on these counts.
    for (int y = first; y <= last; ++y) {
        for (int x = first; x <= last; ++x) {
            if (!skipCorners || !IsCorner(x, y)) tap(x, y);
        }
    }
}

template <typename Tap>
void WriteCorners(Tap&& tap) {
    for (const auto& [x, y] :
         {std::pair{-2, -2}, std::pair{-2, 1}, std::pair{1, -2}, std::pair{1, 1}})
        tap(x, y);
}

void WriteDiskFilter(std::ostringstream& out, const char* name, std::int32_t sizeCode,
                     const ShaderCaps& caps) {
    WriteDepthStart(out, name, "5.0", false, caps);
    const PoissonDiskTaps disk = GetPoissonDiskTaps(sizeCode);
    for (std::int32_t i = 0; i < disk.count; ++i) {
        out << BuildShadowDepthTap(DiskOffset(disk.taps[i].x), DiskOffset(disk.taps[i].y), 0.0f,
                                   0.0f, caps);
    }
    // The factor turns the sum into an average: 8 taps would give 0.125. An empty table gives 0
    // instead of a division by zero.
    const double factor = disk.count > 0 ? 1.0 / disk.count : 0.0;
    out << "    return shadowTotal * " << factor << ";\n}\n";
}

}  // namespace

std::string BuildPointLightDeclarations() {
    return "\n"
           "   uniform float uPointLightData[256];\n"
           "uniform sampler2D uPointLightIndicesMap;\n"
           "#if !defined(POINT_LIGHTING_VERTEX_DATA)\n"
           "uniform float uPointLightIndicesLevel;\n"
           "uniform highp vec4 uPointLightIndicesClampLimits;\n"
           "#endif\n";
}

std::string BuildPointLightFunctions(const ShaderCaps& caps) {
    std::ostringstream out;
    out << VaryingUndefs(caps);
    if (caps.maxTexelOffset >= 4) out << "\n#define POINT_LIGHT_INDICES_USE_TEXEL_OFFSETS\n";
    // The defines start with their own line break, which also ends the one before; the last adds a
    // break so that the library text begins on a fresh line. The whole numbers get .0 appended so
    // that GLSL reads them as floats.
    out << "\n#define POINT_LIGHT_INDICES_INV_TILE_FINESIZE " << ExactDecimal(1.0f / 512.0f);
    out << "\n#define POINT_LIGHT_INDICES_MAPSQUARE_FINESIZE " << 32768 << ".0";
    out << "\n#define POINT_LIGHT_INDICES_INV_MAPSQUARE_FINESIZE " << ExactDecimal(1.0f / 32768.0f)
        << '\n';
    out << "\n#define POINT_LIGHT_INDICES_ATTENUATION_FALLOFF_MAX " << std::fixed
        << std::setprecision(6) << 10.0f << std::defaultfloat;
    out << "\n#define POINT_LIGHT_INDICES_RADIUS_MAX " << 33280 << ".0\n";
    out << render::ShaderLibrary::GetSource(LibraryFile::PointLightIndices);
    out << VaryingDefines(caps);
    return out.str();
}

std::string BuildPointLightShadowDeclarations() {
    std::ostringstream out;
    // An earlier SHADOW_SAMPLER wins, so for a device without shadow samplers it has to be defined
    // as sampler2D before this text.
    out << "\n#ifndef SHADOW_SAMPLER\n#define SHADOW_SAMPLER sampler2DShadow\n#endif\n";
    out << "\nstruct CubeMapFaceUVExtents\n{\n";
    for (const char* face : {"PosX", "NegX", "PosY", "NegY", "PosZ", "NegZ"}) {
        out << "    highp vec4 FaceUVExtents" << face << ";\n";
    }
    out << "};\n";
    out << "\nstruct PointLightSMConsts\n{\n"
           "    highp vec4 EnabledFadeViewParams;\n"
           "    highp vec4 FilterBiasParams;\n"
           "    highp vec2 AtlasFaceUVScale;\n"
           "    highp vec2 AtlasFaceUVTexelSize;\n"
           "    CubeMapFaceUVExtents AtlasFaceUVExtents;\n"
           "};\n";
    // The array length and the define in BuildPointLightShadowFunctions come from one constant, so
    // both texts agree on the count.
    out << "\nUNIFORM_BUFFER_BEGIN(PointLightShadows)\n"
        << "   uniform PointLightSMConsts uPointLightSMConsts[" << MaxShadowCastingPointLights
        << "];\nUNIFORM_BUFFER_END\n";
    out << "\nuniform SHADOW_SAMPLER uPointLightShadowMap;\n\n";
    return out.str();
}

std::string BuildPointLightShadowFunctions(const ShaderCaps& caps) {
    std::ostringstream out;
    out << "#define MAX_SHADOW_CASTING_POINT_LIGHTS " << MaxShadowCastingPointLights << '\n';
    out << VaryingUndefs(caps) << BuildShadowMapFiltering(caps)
        << render::ShaderLibrary::GetSource(LibraryFile::PointLightShadowMapping)
        << VaryingDefines(caps);
    return out.str();
}

std::string BuildShadowDepthTap(int x, int y, float sx, float sy, const ShaderCaps& caps) {
    std::ostringstream out;
    // The device's limit applies to both axes, so the larger offset decides: (-4, 3) needs 4. The
    // floor of 1 keeps a device that reports 0 off the offset form even for a tap at (0, 0).
    const int reach = std::max({1, std::abs(x), std::abs(y)});
    // The offset form takes whole texels, so sx and sy are left out of it. Vendor 0 gets the
    // function form whatever its limit. Without shadow samplers, step does the comparison: it
    // gives 1 when the stored depth is at least texCoords.z, so a stored 0.6 against 0.5 adds 1.
    if (caps.shadowSamplers && caps.maxTexelOffset >= reach && caps.vendor != 0) {
        out << "   shadowTotal += vec4(textureLodOffset(shadowDepthMap, texCoords.xyz, 0.0, ivec2("
            << x << ", " << y << "))).r;\n";
    } else if (caps.shadowSamplers) {
        out << "   shadowTotal += ShadowDepthMapOffsetTapPCF(shadowDepthMap, texCoords, vec2("
            << static_cast<float>(x) + sx << ", " << static_cast<float>(y) + sy
            << "), texelSize, uvExtents);\n";
    } else {
        out << "   shadowTotal += step(texCoords.z, ShadowDepthMapOffsetTap(shadowDepthMap, "
               "texCoords, vec2("
            << static_cast<float>(x) + sx << ", " << static_cast<float>(y) + sy
            << "), texelSize, uvExtents));\n";
    }
    return out.str();
}

// Grid point -2 with a shift of 0.5 is read at -1.5 texels, so the points -2 to 1 lie evenly about
// the centre.
std::string BuildShadowTranslucencyTap(int x, int y, float sx, float sy) {
    std::ostringstream out;
    out << "   minTranslucency = min(ShadowTranslucencyMapOffsetTap(shadowTranslucencyMap, "
           "vec2(texCoords.x, texCoords.y), vec2("
        << static_cast<float>(x) + sx << ", " << static_cast<float>(y) + sy
        << "), texelSize), minTranslucency);\n";
    return out.str();
}

std::string BuildShadowMapFiltering(const ShaderCaps& caps) {
    const bool pcf = caps.shadowSamplers;
    std::ostringstream out;
    // The guard lets the sunlight and the point-light functions both bring the filters into one
    // stage without defining them twice.
    out << "#ifndef SHADOW_MAP_FILTERING_INC\n#define SHADOW_MAP_FILTERING_INC\n";

    out << "\nfloat ShadowDepthMapTap(sampler2D shadowDepthMap, vec2 texCoords)\n{\n"
           "   return texture2DLodCompat(shadowDepthMap, texCoords, 0.0).r;\n}\n";
    if (pcf) {
        out << "\nfloat ShadowDepthMapTapPCF(sampler2DShadow shadowDepthMap, vec4 texCoords)\n{\n"
               "   return shadow2DLodCompat(shadowDepthMap, texCoords.xyz, 0.0);\n}\n";
    }
    constexpr const char* Offset = "   texCoords.xy += texelOffset * texelSize;\n";
    constexpr const char* Clamp =
        "   vec2 halfTexelSize = texelSize * 0.5;\n"
        "   texCoords.x = clamp(texCoords.x, uvExtents.x + halfTexelSize.x, uvExtents.z - "
        "halfTexelSize.x);\n"
        "   texCoords.y = clamp(texCoords.y, uvExtents.y + halfTexelSize.y, uvExtents.w - "
        "halfTexelSize.y);\n";
    constexpr const char* RedTap =
        "   return texture2DLodCompat(shadowDepthMap, texCoords.xy, 0.0).r;\n}\n";
    constexpr const char* PcfTap =
        "   return shadow2DLodCompat(shadowDepthMap, texCoords.xyz, 0.0);\n}\n";
    // The taps have two overloads, told apart by the uvExtents argument; the calls that
    // BuildShadowDepthTap writes use the one that clamps.
    out << "\nfloat ShadowDepthMapOffsetTap(sampler2D shadowDepthMap, vec4 texCoords, vec2 "
           "texelOffset, vec2 texelSize)\n{\n"
        << Offset << RedTap;
    if (pcf) {
        out << "\nfloat ShadowDepthMapOffsetTapPCF(sampler2DShadow shadowDepthMap, vec4 texCoords, "
               "vec2 texelOffset, vec2 texelSize)\n{\n"
            << Offset << PcfTap;
    }
    out << "\nfloat ShadowDepthMapOffsetTap(sampler2D shadowDepthMap, vec4 texCoords, vec2 "
           "texelOffset, vec2 texelSize, vec4 uvExtents)\n{\n"
        << Offset << Clamp << RedTap;
    if (pcf) {
        out << "\nfloat ShadowDepthMapOffsetTapPCF(sampler2DShadow shadowDepthMap, vec4 texCoords, "
               "vec2 texelOffset, vec2 texelSize, vec4 uvExtents)\n{\n"
            << Offset << Clamp << PcfTap;
    }
    out << "\nfloat ShadowTranslucencyMapOffsetTap(sampler2D shadowTranslucencyMap, vec2 "
           "texCoords, vec2 texelOffset, vec2 texelSize)\n{\n"
           "   texCoords += texelOffset * texelSize;\n"
           "   return texture2DLodCompat(shadowTranslucencyMap, texCoords, 0.0).r;\n}\n";

    out << "\nfloat ShadowDepthMapFilter1x1(SHADOW_SAMPLER shadowDepthMap, vec4 texCoords)\n{\n"
        << (pcf ? "   return ShadowDepthMapTapPCF(shadowDepthMap, texCoords);\n"
                : "   return step(texCoords.z, ShadowDepthMapTap(shadowDepthMap, texCoords.xy));\n")
        << "}\n";

    // sub is captured by value because it ends with this call, while out and caps outlive the
    // returned lambda.
    const auto depthTap = [&](float sub) {
        return
            [&out, &caps, sub](int x, int y) { out << BuildShadowDepthTap(x, y, sub, sub, caps); };
    };
    const auto translucencyTap = [&](float sub) {
        return [&out, sub](int x, int y) { out << BuildShadowTranslucencyTap(x, y, sub, sub); };
    };

    WriteDepthStart(out, "ShadowDepthMapFilter2x2Box", "1.5", true, caps);
    WriteGrid(-1, 0, depthTap(0.0f));
    out << "   return shadowTotal * 0.25;\n}\n";

    WriteDepthStart(out, "ShadowDepthMapFilter4x4BoxApprox", "2.5", true, caps);
    // The corners decide first: a total of 0.0 or close to 4.0 counts as uniform and returns at
    // once as total / 4, with 3.9 leaving room for rounding. Otherwise the other 12 points join
    // the same total, and 0.0625 averages all 16; the corners are skipped there so they are not
    // counted twice.
    WriteCorners(depthTap(0.5f));
    out << "   if (shadowTotal == 0.0 || shadowTotal >= 3.9) return shadowTotal * 0.25;\n";
    WriteGrid(-2, 1, depthTap(0.5f), true);
    out << "   return shadowTotal *= 0.0625;\n}\n";

    WriteDepthStart(out, "ShadowDepthMapFilter4x4Box", "5.0", false, caps);
    WriteGrid(-2, 1, depthTap(0.0f));
    out << "   return shadowTotal *= 0.0625;\n}\n";

    WriteDepthStart(out, "ShadowDepthMapFilter8x8Box", "5.0", false, caps);
    WriteGrid(-4, 3, depthTap(0.0f));
    // Not a plain average: of 64 taps, a total of 2 or less gives 0 and 58 or more gives 1, while
    // 30, halfway between, gives 0.5.
    out << "   return smoothstep(2.0, 58.0, shadowTotal);\n}\n";

    WriteDiskFilter(out, "ShadowDepthMapDiskFilter", 5, caps);
    WriteDiskFilter(out, "ShadowDepthMapDiskFilter8Tap", 4, caps);
    WriteDiskFilter(out, "ShadowDepthMapDiskFilter12Tap", 5, caps);

    out << "float ShadowDepthMapFilterExp(SHADOW_SAMPLER shadowDepthMap, vec4 texCoords, vec2 "
           "texelSize)\n{\n"
           "   float occluderDepth = ShadowDepthMapFilter1x1(shadowDepthMap, texCoords);\n"
           "   float recieverDepth = texCoords.z;\n"
           "   const float darkeningFactor = 100.0;\n"
           "   return exp(darkeningFactor * (occluderDepth - recieverDepth));\n}\n";

    out << "\nfloat ShadowTranslucencyMapFilter2x2Box(sampler2D shadowTranslucencyMap, vec2 "
           "texCoords, vec2 texelSize)\n{\n"
           "   float minTranslucency = 1.0;\n";
    WriteGrid(-1, 0, translucencyTap(0.0f));
    out << "   return minTranslucency;\n}\n";

    WriteTranslucencyStart(out, "ShadowTranslucencyMapFilter4x4BoxApprox", "2.5");
    WriteCorners(translucencyTap(0.5f));
    // A corner below 1.0 ends the filter with the smallest corner value; the other 12 points are
    // read only when no corner is below 1.0.
    out << "   if (minTranslucency < 1.0) return minTranslucency;\n";
    WriteGrid(-2, 1, translucencyTap(0.5f), true);
    out << "   return minTranslucency;\n}\n";

    WriteTranslucencyStart(out, "ShadowTranslucencyMapFilter4x4Box", "5.0");
    WriteGrid(-2, 1, translucencyTap(0.0f));
    out << "   return minTranslucency;\n}\n";

    out << "\n#endif\n";
    return out.str();
}

std::string BuildTextureAtlasLookup(std::int32_t mode, const ShaderCaps& caps) {
    std::ostringstream out;
    if (caps.srgbTextures) out << "#define SRGB_TEXTURES\n";
    if (caps.standardDerivatives) out << "#define STANDARD_DERIVATIVES\n";
    // TEXTURE_GRAD is written inside the TEXTURE_LOD case, so textureGrad alone has no effect.
    if (caps.textureLod) {
        out << "#define TEXTURE_LOD\n";
        if (caps.textureGrad) out << "#define TEXTURE_GRAD\n";
    }
    if (caps.textureMipLimit) out << "#define TEXTURE_MIP_LIMIT\n";
    switch (mode) {
        case AtlasClamp:
            out << "#define LOOKUP_MODE_CLAMP\n";
            break;
        case AtlasRepeat:
            out << "#define LOOKUP_MODE_REPEAT\n";
            break;
        case AtlasDynamic:
            out << "#define LOOKUP_MODE_DYNAMIC\n";
            break;
        // An unknown mode writes no LOOKUP_MODE define and leaves the choice to the library text.
        // The defines have to precede that text for its preprocessor tests to see them.
        default:
            break;
    }
    if (caps.maxTexelOffset >= 2) out << "\n#define TEXTURE_SETTINGS_USE_TEXEL_OFFSETS\n";
    out << render::ShaderLibrary::GetSource(LibraryFile::TextureAtlasLookup);
    return out.str();
}

}  // namespace mrth::tarnwick
