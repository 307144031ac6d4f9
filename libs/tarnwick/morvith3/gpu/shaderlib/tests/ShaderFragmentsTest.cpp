// The fragment generators over made-up devices: tap forms, filters, disk
// tables, point-light defines and the atlas preamble.
#include <set>
#include <utility>

#include "tarnwick/morvith3/gpu/shaderlib/PoissonDisk.h"
#include "tarnwick/morvith3/gpu/shaderlib/ProgramTexts.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderFragments.h"
#include "tarnwick/morvith3/gpu/shaderlib/tests/ShaderLibTestSupport.h"

namespace mrth::tarnwick {
namespace {

using test::Count;

// Starts from DesktopCaps and changes three fields. The dialect keeps its own texel offset limit
// of 7, so passing 1 here lowers the limit in the capabilities and leaves the one in the dialect
// alone.
ShaderCaps Device(bool shadowSamplers, std::int32_t vendor, std::int32_t maxTexelOffset) {
    ShaderCaps caps = test::DesktopCaps();
    caps.shadowSamplers = shadowSamplers;
    caps.vendor = vendor;
    caps.maxTexelOffset = maxTexelOffset;
    return caps;
}

// The text of one function of the filtering text.
std::string Function(const std::string& text, const std::string& name) {
    // The opening bracket ends the name, so asking for ShadowDepthMapDiskFilter does not stop at
    // ShadowDepthMapDiskFilter8Tap. The leading type skips places where the function is called.
    const std::size_t start = text.find("float " + name + "(");
    EXPECT_NE(start, std::string::npos) << name;
    // EXPECT_NE records the failure and carries on, and substr throws for a start of npos, so the
    // helper has to leave here.
    if (start == std::string::npos) return {};
    // A brace at the start of a line ends the function; an indented one does not match. Adding 3
    // keeps the newline, the brace and the newline after it, which the searches for a return
    // followed by the closing brace rely on.
    return text.substr(start, text.find("\n}\n", start) + 3 - start);
}

TEST(ShadowDepthTap, FormFollowsShadowSamplersTexelOffsetAndVendor) {
    // For the tap at (-2, 1) with sub-offset (0.5, 0.5) the offset form prints the whole texels
    // alone, because textureLodOffset takes an integer offset. The two forms below print the sums:
    // -2 + 0.5 = -1.5 and 1 + 0.5 = 1.5.
    const std::string lodOffset =
        "   shadowTotal += vec4(textureLodOffset(shadowDepthMap, texCoords.xyz, 0.0, ivec2(-2, "
        "1))).r;\n";
    const std::string pcf =
        "   shadowTotal += ShadowDepthMapOffsetTapPCF(shadowDepthMap, texCoords, vec2(-1.5, 1.5), "
        "texelSize, uvExtents);\n";
    // With no shadow sampler the shader compares for itself: step gives 1 when the depth read from
    // the map is at least texCoords.z, else 0.
    const std::string plain =
        "   shadowTotal += step(texCoords.z, ShadowDepthMapOffsetTap(shadowDepthMap, texCoords, "
        "vec2(-1.5, 1.5), texelSize, uvExtents));\n";
    struct Case {
        bool shadowSamplers;
        std::int32_t vendor;
        std::int32_t maxTexelOffset;
        // Refers to one of the three strings above, which must outlive the table.
        const std::string& expected;
    };
    // The tap reaches 2 texels, so a limit of 2 still takes the offset form and a limit of 1 falls
    // back to PCF. Vendor 0 gets PCF even with a limit of 4, while -1 is treated like 2. With no
    // shadow samplers, neither vendor nor limit changes the text.
    const Case cases[] = {
        {true, 2, 4, lodOffset},  {true, 2, 2, lodOffset}, {true, 2, 1, pcf},    {true, 0, 4, pcf},
        {true, -1, 2, lodOffset}, {false, 2, 4, plain},    {false, 0, 1, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shadowSamplers << " vendor " << c.vendor << " offset "
                                        << c.maxTexelOffset);
        EXPECT_EQ(BuildShadowDepthTap(-2, 1, 0.5f, 0.5f,
                                      Device(c.shadowSamplers, c.vendor, c.maxTexelOffset)),
                  c.expected);
    }
    // The bound is max(1, |x|, |y|): offset 1 allows (0, -1) and (-1, 0).
    EXPECT_NE(BuildShadowDepthTap(0, -1, 0.0f, 0.0f, Device(true, 2, 1)).find("ivec2(0, -1)"),
              std::string::npos);
    // This generator takes no capabilities, so its text cannot vary with the device. The min keeps
    // the lowest value met so far, which makes the result independent of tap order.
    EXPECT_EQ(BuildShadowTranslucencyTap(-1, 0, 0.0f, 0.0f),
              "   minTranslucency = min(ShadowTranslucencyMapOffsetTap(shadowTranslucencyMap, "
              "vec2(texCoords.x, texCoords.y), vec2(-1, 0), texelSize), minTranslucency);\n");
}

TEST(ShadowMapFiltering, PcfFunctionsAndHalfTexelShiftFollowTheDevice) {
    struct Case {
        bool shadowSamplers;
        std::int32_t vendor;
        std::int32_t maxTexelOffset;
        bool pcf;
        bool shift;
        std::size_t lodOffsetTapsIn2x2;
    };
    // The columns follow different inputs. The PCF functions depend on shadow samplers alone, and
    // the shift on a limit of at least 2, whatever the vendor. The offset taps need shadow
    // samplers and a vendor other than 0; a limit of 1 is enough for them here, since the 2x2 box
    // stays within one texel.
    const Case cases[] = {
        {true, 2, 4, true, true, 4}, {true, 2, 1, true, false, 4},  {true, 0, 4, true, true, 0},
        {true, 2, 2, true, true, 4}, {false, 2, 4, false, true, 0}, {false, 0, 1, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shadowSamplers << " vendor " << c.vendor << " offset "
                                        << c.maxTexelOffset);
        const std::string text =
            BuildShadowMapFiltering(Device(c.shadowSamplers, c.vendor, c.maxTexelOffset));
        // The leading type limits the count to function heads; a tap that calls the function has
        // no "float " before the name.
        EXPECT_EQ(Count(text, "float ShadowDepthMapOffsetTapPCF("), c.pcf ? 2u : 0u);
        EXPECT_EQ(text.find("float ShadowDepthMapTapPCF") != std::string::npos, c.pcf);
        const std::string box = Function(text, "ShadowDepthMapFilter2x2Box");
        EXPECT_EQ(Count(box, "texCoords.xy += texelSize * 0.5;"), c.shift ? 1u : 0u);
        EXPECT_EQ(Count(box, "textureLodOffset"), c.lodOffsetTapsIn2x2);
        // All three tap forms start by adding to shadowTotal, so the count is four on each device.
        EXPECT_EQ(Count(box, "shadowTotal +="), 4u);
        const std::string one = Function(text, "ShadowDepthMapFilter1x1");
        EXPECT_EQ(Count(one, c.pcf ? "ShadowDepthMapTapPCF" : "step(texCoords.z"), 1u);
        // The shift comes before the border clamp.
        const std::string approx = Function(text, "ShadowDepthMapFilter4x4BoxApprox");
        if (c.shift) {
            // For a missing text find gives npos, the largest size_t, so this also fails when the
            // shift itself is absent.
            EXPECT_LT(approx.find("texelSize * 0.5;"), approx.find("borderSize ="));
        }
        // The searched text is 8 characters long, so this puts it at the very end. With the
        // guard's opening at position 0, the include guard encloses the whole text.
        EXPECT_EQ(text.rfind("\n#endif\n"), text.size() - 8);
        EXPECT_EQ(text.find("#ifndef SHADOW_MAP_FILTERING_INC\n#define SHADOW_MAP_FILTERING_INC\n"),
                  0u);
    }
}

TEST(ShadowMapFiltering, BoxFiltersTapInRowOrderWithTheirBordersAndResults) {
    // No shadow samplers means the plain form, which prints each position as a vec2 with its half
    // texels, so the order of taps can be read from the text.
    const std::string text = BuildShadowMapFiltering(Device(false, 2, 4));
    struct Case {
        const char* name;
        const char* border;
        std::size_t taps;
        const char* result;
    };
    // The factors 0.25 and 0.0625 are 1/4 and 1/16, the mean over the taps. The 8x8 box maps its
    // sum through smoothstep instead: up to 2 gives 0, from 58 gives 1, and 30 of 64 gives (30 -
    // 2) / 56 = 0.5.
    const Case cases[] = {
        {"ShadowDepthMapFilter2x2Box", "texelSize * 1.5;", 4, "   return shadowTotal * 0.25;\n"},
        {"ShadowDepthMapFilter4x4BoxApprox", "texelSize * 2.5;", 16,
         "   return shadowTotal *= 0.0625;\n"},
        {"ShadowDepthMapFilter4x4Box", "texelSize * 5.0;", 16,
         "   return shadowTotal *= 0.0625;\n"},
        {"ShadowDepthMapFilter8x8Box", "texelSize * 5.0;", 64,
         "   return smoothstep(2.0, 58.0, shadowTotal);\n"},
        {"ShadowTranslucencyMapFilter4x4BoxApprox", "texelSize * 2.5;", 16,
         "   return minTranslucency;\n"},
        {"ShadowTranslucencyMapFilter4x4Box", "texelSize * 5.0;", 16,
         "   return minTranslucency;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = Function(text, c.name);
        EXPECT_EQ(Count(body, c.border), 1u);
        // Depth filters add up and translucency filters take a minimum; summing both counts lets
        // one table serve both kinds.
        EXPECT_EQ(Count(body, "shadowTotal +=") + Count(body, "minTranslucency = min("), c.taps);
        EXPECT_EQ(Count(body, c.result), 1u);
    }
    // The approximation: corners first, at half-texel sub-offsets, then the early out.
    const std::string approx = Function(text, "ShadowDepthMapFilter4x4BoxApprox");
    EXPECT_LT(approx.find("vec2(-1.5, -1.5)"), approx.find("vec2(-1.5, 1.5)"));
    // The four corners decide first. A total of 0 or of at least 3.9 returns their mean, so 3.95
    // gives 0.9875, while 2 goes on to the remaining taps.
    EXPECT_LT(
        approx.find("vec2(1.5, 1.5)"),
        approx.find("if (shadowTotal == 0.0 || shadowTotal >= 3.9) return shadowTotal * 0.25;"));
    // The return has to stand before the inner taps, or agreeing corners would still cost all 16
    // reads.
    EXPECT_LT(approx.find("return shadowTotal * 0.25;"), approx.find("vec2(-0.5, -1.5)"));
    // The translucency 2x2 box has no clamp.
    EXPECT_EQ(Count(Function(text, "ShadowTranslucencyMapFilter2x2Box"), "clamp"), 0u);
    // The search is byte for byte, so the spelling here must stay the same as in the generated
    // text.
    EXPECT_EQ(Count(text, "float recieverDepth = texCoords.z;"), 1u);
    EXPECT_EQ(Count(text, "const float darkeningFactor = 100.0;"), 1u);
}

TEST(ShadowMapFiltering, ApproximationOnTheOffsetFormDropsTheSubOffset) {
    const std::string approx =
        Function(BuildShadowMapFiltering(Device(true, 2, 4)), "ShadowDepthMapFilter4x4BoxApprox");
    // An integer offset cannot carry the half texel, so the coordinate is moved once for all taps:
    // offset -2 after the shift reads at -1.5, the same place as in the plain form.
    EXPECT_EQ(Count(approx, "texCoords.xy += texelSize * 0.5;"), 1u);
    EXPECT_LT(approx.find("ivec2(-2, -2)"), approx.find("ivec2(-2, 1)"));
    EXPECT_LT(approx.find("ivec2(1, -2)"), approx.find("ivec2(1, 1)"));
    EXPECT_EQ(Count(approx, "textureLodOffset"), 16u);
    // The factors 0.25 and 0.0625 do not contain this string, so a second match would mean a
    // half-texel sub-offset left in some tap, which would be applied on top of the shift.
    EXPECT_EQ(Count(approx, "0.5"), 1u);  // the shift alone
}

// A multiset, because rounding can put two taps of a disk on the same texel, and a set would lose
// the second.
std::multiset<std::pair<int, int>> DiskTaps(const std::string& body) {
    std::multiset<std::pair<int, int>> taps;
    for (std::size_t at = body.find("ivec2("); at != std::string::npos;
         at = body.find("ivec2(", at + 1)) {
        int x = 0, y = 0;
        // Both numbers must be whole: at a fraction such as 1.5, %d stops at the point, the comma
        // does not match, and sscanf returns 1.
        EXPECT_EQ(std::sscanf(body.c_str() + at, "ivec2(%d, %d)", &x, &y), 2);
        taps.insert({x, y});
    }
    return taps;
}

TEST(ShadowMapFiltering, DiskFiltersRoundTheirTapsAndScaleByTheCount) {
    const std::string text = BuildShadowMapFiltering(Device(true, 2, 4));
    const std::string eight = Function(text, "ShadowDepthMapDiskFilter8Tap");
    const auto eightTaps = DiskTaps(eight);
    EXPECT_EQ(eightTaps.size(), 8u);
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            // Eight taps cover the nine texels around the centre once each, save (0, -1). Together
            // with the size of 8 this leaves no room for a tap outside the square.
            EXPECT_EQ(eightTaps.count({x, y}), (x == 0 && y == -1) ? 0u : 1u) << x << "," << y;
        }
    }
    EXPECT_NE(eight.find("    return shadowTotal * 0.125;\n}"), std::string::npos);
    for (const char* name : {"ShadowDepthMapDiskFilter", "ShadowDepthMapDiskFilter12Tap"}) {
        SCOPED_TRACE(name);
        const std::string twelve = Function(text, name);
        const auto taps = DiskTaps(twelve);
        EXPECT_EQ(taps.size(), 12u);
        // Twelve taps rounded to whole texels meet at (-1, -1) twice; the double weight is kept,
        // not merged away.
        EXPECT_EQ(taps.count({-1, -1}), 2u);
        // 1/12 printed with six significant digits.
        EXPECT_NE(twelve.find("    return shadowTotal * 0.0833333;\n}"), std::string::npos);
    }
    // On a device whose limit is 1, taps past it fall back to the PCF form.
    const std::string limited =
        Function(BuildShadowMapFiltering(Device(true, 2, 1)), "ShadowDepthMapDiskFilter12Tap");
    // The form is chosen tap by tap, not for the whole filter, so the two counts have to add up to
    // 12.
    EXPECT_EQ(Count(limited, "textureLodOffset") + Count(limited, "ShadowDepthMapOffsetTapPCF("),
              12u);
    // The "texelSize" after the offset marks the PCF form; in the offset form the ivec2 is the
    // last argument. The position stays the rounded one.
    EXPECT_NE(limited.find("vec2(2, 0), texelSize"), std::string::npos);  // tap 4
}

TEST(PoissonDisk, TablesBySizeCode) {
    // Codes 4 to 8 have tables; the neighbours on both sides, 3 and 9, and a negative code give no
    // taps and a null pointer.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{4, 8},  {5, 12}, {6, 16}, {7, 24},
                                                           {8, 32}, {3, 0},  {9, 0},  {-1, 0}};
    for (const auto& [code, count] : sizes) {
        SCOPED_TRACE(code);
        const PoissonDiskTaps disk = GetPoissonDiskTaps(code);
        // Stops the test on a wrong count, since the loops below index the table by it.
        ASSERT_EQ(disk.count, count);
        EXPECT_EQ(disk.taps == nullptr, count == 0);
        for (std::int32_t i = 0; i < disk.count; ++i) {
            EXPECT_LE(std::abs(disk.taps[i].x), 1.0f);
            EXPECT_LE(std::abs(disk.taps[i].y), 1.0f);
            // Well spread: no two taps of the generated sets closer than 0.1.
            for (std::int32_t j = 0; j < i; ++j) {
                const float dx = disk.taps[i].x - disk.taps[j].x;
                const float dy = disk.taps[i].y - disk.taps[j].y;
                // Compares squared distances, 0.1 * 0.1 = 0.01, which spares the root. With j
                // below i each pair is checked once: 496 pairs for 32 taps.
                EXPECT_GT(dx * dx + dy * dy, 0.01f) << i << " " << j;
            }
        }
    }
    EXPECT_FLOAT_EQ(GetPoissonDiskTaps(4).taps[6].x, -0.757088f);
    EXPECT_FLOAT_EQ(GetPoissonDiskTaps(5).taps[11].y, -0.597705f);
}

TEST(PointLightTexts, DefinesAndDeclarations) {
    const std::string functions = BuildPointLightFunctions(Device(true, 2, 4));
    // The newlines around each define make the match cover the whole line, so a value with further
    // digits would fail. The inverses are exact: 1/512 = 0.001953125 and 1/32768 =
    // 3.0517578125e-05.
    for (const char* define :
         {"\n#define POINT_LIGHT_INDICES_USE_TEXEL_OFFSETS\n",
          "\n#define POINT_LIGHT_INDICES_INV_TILE_FINESIZE 0.001953125\n",
          "\n#define POINT_LIGHT_INDICES_MAPSQUARE_FINESIZE 32768.0\n",
          "\n#define POINT_LIGHT_INDICES_INV_MAPSQUARE_FINESIZE 3.0517578125e-05\n\n",
          "\n#define POINT_LIGHT_INDICES_ATTENUATION_FALLOFF_MAX 10.000000\n",
          "\n#define POINT_LIGHT_INDICES_RADIUS_MAX 33280.0\n"}) {
        EXPECT_EQ(Count(functions, define), 1u) << define;
    }
    EXPECT_EQ(Count(functions, "#define POINT_LIGHT_INDICES_INC"), 1u);
    // A limit of 2 is too small for this define, though it is enough for the half-texel shift of
    // the shadow filters.
    EXPECT_EQ(Count(BuildPointLightFunctions(Device(true, 2, 2)),
                    "#define POINT_LIGHT_INDICES_USE_TEXEL_OFFSETS"),
              0u);
    EXPECT_EQ(BuildPointLightDeclarations(),
              "\n   uniform float uPointLightData[256];\nuniform sampler2D uPointLightIndicesMap;\n"
              "#if !defined(POINT_LIGHTING_VERTEX_DATA)\nuniform float uPointLightIndicesLevel;\n"
              "uniform highp vec4 uPointLightIndicesClampLimits;\n#endif\n");
    const std::string shadows = BuildPointLightShadowDeclarations();
    // This builder takes no capabilities. The #ifndef lets a SHADOW_SAMPLER defined earlier in the
    // program win over sampler2DShadow.
    EXPECT_EQ(shadows.find("\n#ifndef SHADOW_SAMPLER\n#define SHADOW_SAMPLER sampler2DShadow\n"),
              0u);
    // The array length has to agree with MAX_SHADOW_CASTING_POINT_LIGHTS in the functions text
    // below.
    EXPECT_EQ(Count(shadows, "   uniform PointLightSMConsts uPointLightSMConsts[4];\n"), 1u);
    // The expected ending is 47 characters long; change both together.
    EXPECT_EQ(shadows.substr(shadows.size() - 47),
              "\nuniform SHADOW_SAMPLER uPointLightShadowMap;\n\n");
    const std::string shadowFunctions = BuildPointLightShadowFunctions(Device(true, 2, 4));
    EXPECT_EQ(shadowFunctions.find("#define MAX_SHADOW_CASTING_POINT_LIGHTS 4\n"), 0u);
    // GLSL needs a function declared before it is called, so the filters come ahead of the
    // point-light code.
    EXPECT_LT(shadowFunctions.find("SHADOW_MAP_FILTERING_INC"),
              shadowFunctions.find("POINT_LIGHT_SHADOW_MAPPING_INC"));
}

TEST(TextureAtlasLookup, DefinesFollowTheDeviceAndTheMode) {
    ShaderCaps bare = Device(true, 2, 1);
    // STANDARD_DERIVATIVES remains in the cases below with these four flags off, so it does not
    // hang on them.
    bare.srgbTextures = bare.textureLod = bare.textureGrad = bare.textureMipLimit = false;
    struct Case {
        ShaderCaps caps;
        std::int32_t mode;
        std::string defines;
    };
    // A mode outside the three known ones, here 3 and -1, yields no LOOKUP_MODE define rather than
    // a default. The texel offset define comes last and is missing at a limit of 1.
    const Case cases[] = {
        {Device(true, 2, 4), AtlasClamp,
         "#define SRGB_TEXTURES\n#define STANDARD_DERIVATIVES\n#define TEXTURE_LOD\n"
         "#define TEXTURE_GRAD\n#define TEXTURE_MIP_LIMIT\n#define LOOKUP_MODE_CLAMP\n"
         "\n#define TEXTURE_SETTINGS_USE_TEXEL_OFFSETS\n"},
        {bare, AtlasRepeat, "#define STANDARD_DERIVATIVES\n#define LOOKUP_MODE_REPEAT\n"},
        {bare, AtlasDynamic, "#define STANDARD_DERIVATIVES\n#define LOOKUP_MODE_DYNAMIC\n"},
        {bare, 3, "#define STANDARD_DERIVATIVES\n"},
        {bare, -1, "#define STANDARD_DERIVATIVES\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string text = BuildTextureAtlasLookup(c.mode, c.caps);
        EXPECT_EQ(text.substr(0, c.defines.size()), c.defines);
        // The guard starts right where the defines end, so nothing unexpected stands between them,
        // and the defines themselves lie outside the guard.
        EXPECT_EQ(text.find("#ifndef TEXTURE_ATLAS_LOOKUP_INC"), c.defines.size());
        // Looks through the whole text, so a second mode define further down would be caught too.
        EXPECT_EQ(Count(text, "#define LOOKUP_MODE_"), Count(c.defines, "#define LOOKUP_MODE_"));
    }
}

TEST(ProgramTexts, SunlightShadowTexts) {
    EXPECT_NE(ProgramTexts::BuildSunlightShadowDeclarations(Device(true, 2, 4))
                  .find("#define SHADOW_SAMPLER sampler2DShadow\n"),
              std::string::npos);
    const std::string plain = ProgramTexts::BuildSunlightShadowDeclarations(Device(false, 2, 4));
    EXPECT_EQ(plain.find("#ifndef SHADOW_SAMPLER\n#define SHADOW_SAMPLER sampler2D\n#endif\n"), 0u);
    // Four matrices, matching MAX_ATLAS_CASCADES in the functions text.
    EXPECT_EQ(Count(plain, "   uniform highp mat4 uSunlightViewProjTexMatrix[4];\n"), 1u);
    EXPECT_EQ(Count(plain, "uniform SAMPLER_2D_AUTO_MULTISAMPLE uSunlightShadowCascadeSelection;"),
              1u);
    const std::string functions = ProgramTexts::BuildSunlightShadowFunctions(Device(true, 2, 4));
    const std::size_t cascades = functions.find("#define MAX_ATLAS_CASCADES 4\n");
    const std::size_t filters = functions.find("#define SHADOW_MAP_FILTERING_INC");
    const std::size_t unpack = functions.find("int UnpackShadowCascadeIndex(float value)");
    const std::size_t file = functions.find("#define DIR_LIGHT_SHADOW_MAPPING_INC");
    EXPECT_LT(cascades, filters);
    EXPECT_LT(filters, unpack);
    EXPECT_LT(unpack, file);
    // Closes the chain above: npos is larger than any position, so a missing last text would pass
    // its comparison. Once this one is found, the earlier ones are below it and so were found too.
    EXPECT_NE(file, std::string::npos);
    // The 0.0625 keeps the cast, which truncates, from falling to the index below. For a value of
    // 0.251, (1 - 0.251) * 4 = 2.996 would become 2; with the addition it is 3.0585 and gives 3.
    EXPECT_NE(ProgramTexts::BuildUnpackShadowCascadeIndex().find(
                  "return int((1.0 - value) * 4.0 + 0.0625);"),
              std::string::npos);
}

// Builds each text twice in one process, which would show state carried over from one call to the
// next.
TEST(Generators, SameRequestGivesTheSameBytes) {
    const ShaderCaps caps = Device(true, 2, 4);
    EXPECT_EQ(BuildShadowMapFiltering(caps), BuildShadowMapFiltering(caps));
    EXPECT_EQ(BuildPointLightFunctions(caps), BuildPointLightFunctions(caps));
    EXPECT_EQ(BuildTextureAtlasLookup(AtlasDynamic, caps),
              BuildTextureAtlasLookup(AtlasDynamic, caps));
    EXPECT_EQ(ProgramTexts::BuildSunlightShadowFunctions(caps),
              ProgramTexts::BuildSunlightShadowFunctions(caps));
}

}  // namespace
}  // namespace mrth::tarnwick
