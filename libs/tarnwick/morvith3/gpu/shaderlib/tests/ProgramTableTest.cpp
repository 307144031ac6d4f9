// The program table: every descriptor's masks and start, the teardown
// order, and the vertex class that serves three programs.
#include <set>
#include <string>
#include <vector>

#include "tarnwick/morvith3/gpu/shaderlib/ShaderProgramTable.h"
#include "tarnwick/morvith3/gpu/shaderlib/tests/ShaderLibTestSupport.h"

namespace mrth::tarnwick {
namespace {

// Checks the program table against expectations typed by hand: which effect and variant bits a
// stage accepts, how its text starts, which programs share a vertex class and in what order a
// table is torn down. Mask rows hold effect names, ByName turns them into flags, and the first
// test compares those with the descriptors. Everything supplies the widest request, which a
// descriptor has to cut down to its own masks. The text tests compare strings and compile nothing.
// The reading tests share the global table, while the teardown test clears one of its own.
struct MaskRow {
    // Number of the program as the table counts them, from 1 to 28.
    int program;
    // True for the program's vertex descriptor, false for its fragment descriptor.
    bool vertex;
    // Names compared with EffectMask(). An empty list is an expectation too: the mask then has to
    // be empty.
    std::vector<const char*> effects;
    // Names compared with VariantMask(). A name may stand in both lists, as VIEW_TRANSFORMS does
    // for the vertex stages of programs 12 and 15, so the two masks can overlap.
    std::vector<const char*> variants;
};

// Typed from the program table's mask listing, by effect name.
const std::vector<MaskRow>& Masks() {
    // Two rows per program, vertex then fragment. The order of rows and of names does not affect
    // the result, since a row carries its program number and names become bits. An effect can have
    // a different standing in the two stages: VERTEX_COLOUR is in the effect mask of program 1's
    // vertex stage but in the variant mask of its fragment stage. A change to a descriptor's masks
    // has to be typed here as well; rows derived from the table would compare it with itself.
    static const std::vector<MaskRow> rows = {
        {1,
         true,
         {"SUNLIGHT_DIRECT_LIGHTING", "VIEW_TRANSFORMS", "VERTEX_COLOUR"},
         {"GAMMA_CORRECT_INPUTS", "DEBUG_VERTEX_BONE_COLOUR", "POINT_LIGHTING",
          "TEXTURE_ALBEDO_GLOBAL", "GOURAUD_SHADING", "LIGHT_SCATTERING",
          "POINT_LIGHTING_VERTEX_DATA", "FOG_DISTANCE", "NORMAL_MAP", "TEXTURE_ATLAS",
          "ANIMATION_VERTEX", "ANIMATION_SKINNED_VERTEX", "ANIMATION_COLOUR_HSL",
          "ANIMATION_COLOUR_RGB", "TINT", "PUSH_TO_FARPLANE", "CLIP_PLANE"}},
        {1,
         false,
         {"SUNLIGHT_DIRECT_LIGHTING", "VIEW_TRANSFORMS"},
         {"DEBUG_WIREFRAME",
          "DEBUG_ALBEDO",
          "DEBUG_NORMALS",
          "DEBUG_TANGENTS",
          "DEBUG_BITANGENTS",
          "DEBUG_FRESNEL",
          "DEBUG_SUNLIGHT_SHADOW_CASCADE",
          "GAMMA_CORRECT_INPUTS",
          "DEBUG_EMISSIVE_MAP",
          "DEBUG_EMISSIVE_SCALE",
          "DEBUG_SPECULAR_MAP",
          "DEBUG_POINTLIGHTS",
          "DEBUG_POINTLIGHTS_SPECULAR",
          "DEBUG_GEOMETRY_INSTANCE_COLOUR",
          "DEBUG_VERTEX_BONE_COLOUR",
          "DEBUG_TEXEL_DENSITY",
          "DEBUG_MX7_EMISSIVE",
          "DEBUG_MX7_ROUGHNESS",
          "DEBUG_MX7_METALNESS",
          "IRRADIANCE_LIGHTING",
          "AMBIENT_LIGHTING",
          "DIFFUSE_LIGHTING",
          "SPECULAR_LIGHTING",
          "ALBEDO_LIGHTING",
          "POINT_LIGHTING",
          "TEXTURE_ALBEDO_GLOBAL",
          "DEFERRED_SHADOWS",
          "SUNLIGHT_SHADOWS",
          "SHADOWS_QUALITY_LOW",
          "SHADOWS_QUALITY_MED",
          "SHADOWS_QUALITY_HIGH",
          "SHADOWS_QUALITY_ULTRA",
          "POINT_LIGHT_SHADOWS",
          "TRANSLUCENT_SHADOWS",
          "GOURAUD_SHADING",
          "CAUSTICS",
          "CAUSTICS_OVERWATER",
          "LIGHT_SCATTERING",
          "SKYBOX_LIGHT_SCATTERING",
          "VOLUMETRIC_SCATTERING",
          "GLOBAL_ENVIRONMENTMAPPING",
          "NORMALIZED_ENVIRONMENTMAPPING",
          "SPECULAR_HORIZON_OCCLUSION",
          "VIEWPORTMAP",
          "POINT_LIGHTING_VERTEX_DATA",
          "POINT_LIGHTING_SPECULAR",
          "FOG_DISTANCE",
          "MX7_MATERIAL",
          "NORMAL_MAP",
          "PER_FRAGMENT_TANGENTS",
          "TEXTURE_ATLAS",
          "HDR_SCALE",
          "TEXTURE_ALPHA_USAGE",
          "ALPHA_ENABLED",
          "COMPRESSED_NORMALS",
          "ETC_CHANNEL_SWIZZLE",
          "PREMULTIPLY_ALPHA",
          "VERTEX_COLOUR",
          "TINT",
          "PUSH_TO_FARPLANE",
          "CLIP_PLANE",
          "FORCE_OPAQUE",
          "VIEWPORTLOOKUPSCALE",
          "REFRACTION",
          "SSAO",
          "STIPPLE_CLIP_PLANE_FADE",
          "STIPPLE_TRANSPARENCY_CUTOUT"}},
        {2,
         true,
         {"VIEW_TRANSFORMS"},
         {"TEXTURE_ATLAS", "ALPHA_ENABLED", "ANIMATION_VERTEX", "ANIMATION_SKINNED_VERTEX",
          "VERTEX_COLOUR", "PUSH_TO_FARPLANE"}},
        {2,
         false,
         {"VIEW_TRANSFORMS"},
         {"TEXTURE_ALBEDO_GLOBAL", "MX7_MATERIAL", "PER_FRAGMENT_TANGENTS", "TEXTURE_ATLAS",
          "ALPHA_ENABLED", "VERTEX_COLOUR", "VIEWPORTLOOKUPSCALE"}},
        {3,
         true,
         {"VIEW_TRANSFORMS"},
         {"NORMAL_MAP", "TEXTURE_ATLAS", "ALPHA_ENABLED", "ANIMATION_VERTEX",
          "ANIMATION_SKINNED_VERTEX", "VERTEX_COLOUR", "PUSH_TO_FARPLANE"}},
        {3,
         false,
         {"VIEW_TRANSFORMS"},
         {"TEXTURE_ALBEDO_GLOBAL", "MX7_MATERIAL", "NORMAL_MAP", "PER_FRAGMENT_TANGENTS",
          "TEXTURE_ATLAS", "ALPHA_ENABLED", "COMPRESSED_NORMALS", "ETC_CHANNEL_SWIZZLE",
          "VERTEX_COLOUR", "DEPTH_ONLY_GEOMETRY_PASS", "VIEWPORTLOOKUPSCALE",
          "STIPPLE_CLIP_PLANE_FADE", "STIPPLE_TRANSPARENCY_CUTOUT"}},
        {4,
         true,
         {},
         {"TEXTURE_ATLAS", "ALPHA_ENABLED", "ANIMATION_VERTEX", "ANIMATION_SKINNED_VERTEX",
          "VIEW_TRANSFORMS", "VERTEX_COLOUR"}},
        {4,
         false,
         {},
         {"MX7_MATERIAL", "TEXTURE_ATLAS", "TEXTURE_ALPHA_USAGE", "ALPHA_ENABLED",
          "VERTEX_COLOUR"}},
        {5,
         true,
         {},
         {"POINT_LIGHT_SHADOWS_PASS", "TEXTURE_ATLAS", "ALPHA_ENABLED", "ANIMATION_VERTEX",
          "ANIMATION_SKINNED_VERTEX", "VIEW_TRANSFORMS", "VERTEX_COLOUR"}},
        {5,
         false,
         {},
         {"POINT_LIGHT_SHADOWS_PASS", "MX7_MATERIAL", "TEXTURE_ATLAS", "TEXTURE_ALPHA_USAGE",
          "ALPHA_ENABLED", "VERTEX_COLOUR"}},
        {6,
         true,
         {"VIEW_TRANSFORMS"},
         {"LOW_PRECISION", "SUNLIGHT_DIRECT_LIGHTING", "LIGHT_SCATTERING", "FOG_DISTANCE",
          "ANIMATION_VERTEX", "ANIMATION_BILLBOARD", "ANIMATION_COLOUR_HSL", "ANIMATION_COLOUR_RGB",
          "PUSH_TO_FARPLANE"}},
        {6,
         false,
         {},
         {"SUNLIGHT_DIRECT_LIGHTING", "LIGHT_SCATTERING", "FOG_DISTANCE", "MX7_MATERIAL",
          "HDR_SCALE", "ETC_CHANNEL_SWIZZLE"}},
        {7,
         true,
         {"VIEW_TRANSFORMS", "VERTEX_COLOUR"},
         {"DEBUG_NORMALS", "DEBUG_TANGENTS", "DEBUG_BITANGENTS", "GAMMA_CORRECT_INPUTS",
          "IRRADIANCE_LIGHTING", "SUNLIGHT_DIRECT_LIGHTING", "SUNLIGHT_SHADOWS", "LIGHT_SCATTERING",
          "FOG_DISTANCE", "NORMAL_MAP", "TEXTURE_ATLAS"}},
        {7,
         false,
         {"SUNLIGHT_DIRECT_LIGHTING", "VERTEX_COLOUR"},
         {"DEBUG_WIREFRAME",
          "DEBUG_ALBEDO",
          "DEBUG_NORMALS",
          "DEBUG_TANGENTS",
          "DEBUG_BITANGENTS",
          "DEBUG_FRESNEL",
          "DEBUG_SUNLIGHT_SHADOW_CASCADE",
          "GAMMA_CORRECT_INPUTS",
          "DEBUG_EMISSIVE_MAP",
          "DEBUG_SPECULAR_MAP",
          "DEBUG_POINTLIGHTS",
          "DEBUG_POINTLIGHTS_SPECULAR",
          "DEBUG_TEXEL_DENSITY",
          "DEBUG_MX7_EMISSIVE",
          "DEBUG_MX7_ROUGHNESS",
          "DEBUG_MX7_METALNESS",
          "IRRADIANCE_LIGHTING",
          "AMBIENT_LIGHTING",
          "DIFFUSE_LIGHTING",
          "SPECULAR_LIGHTING",
          "ALBEDO_LIGHTING",
          "POINT_LIGHTING",
          "DEFERRED_SHADOWS",
          "SUNLIGHT_SHADOWS",
          "SHADOWS_QUALITY_LOW",
          "SHADOWS_QUALITY_MED",
          "SHADOWS_QUALITY_HIGH",
          "SHADOWS_QUALITY_ULTRA",
          "POINT_LIGHT_SHADOWS",
          "TRANSLUCENT_SHADOWS",
          "CAUSTICS",
          "LIGHT_SCATTERING",
          "VOLUMETRIC_SCATTERING",
          "VIEWPORTMAP",
          "POINT_LIGHTING_SPECULAR",
          "FOG_DISTANCE",
          "MX7_MATERIAL",
          "NORMAL_MAP",
          "PER_FRAGMENT_TANGENTS",
          "TEXTURE_ATLAS",
          "HDR_SCALE",
          "TEXTURE_FORCED_FLAG",
          "COMPRESSED_NORMALS",
          "ETC_CHANNEL_SWIZZLE",
          "CLIP_PLANE",
          "CLIP_PLANE_CLAMP",
          "VIEWPORTLOOKUPSCALE",
          "SSAO",
          "STIPPLE_CLIP_PLANE_FADE",
          "DEBUG_TERRAIN_SPECULAR_MAX"}},
        {8, true, {"VIEW_TRANSFORMS"}, {"NORMAL_MAP", "TEXTURE_ATLAS", "COMPRESSED_NORMALS"}},
        {8,
         false,
         {"VIEW_TRANSFORMS"},
         {"MX7_MATERIAL", "NORMAL_MAP", "PER_FRAGMENT_TANGENTS", "TEXTURE_ATLAS",
          "COMPRESSED_NORMALS", "ETC_CHANNEL_SWIZZLE", "DEPTH_ONLY_GEOMETRY_PASS",
          "STIPPLE_CLIP_PLANE_FADE"}},
        {9, true, {"VIEW_TRANSFORMS", "VERTEX_COLOUR"}, {}},
        {9, false, {"VERTEX_COLOUR"}, {}},
        {10, true, {"VIEW_TRANSFORMS"}, {}},
        {10, false, {}, {}},
        {11,
         true,
         {"VIEW_TRANSFORMS", "WATER_PARAMETERS"},
         {"GAMMA_CORRECT_INPUTS", "SUNLIGHT_DIRECT_LIGHTING", "SUNLIGHT_SHADOWS",
          "CAUSTICS_COMPUTE", "CAUSTICS_STENCIL", "LIGHT_SCATTERING", "FOG_DISTANCE", "CLIP_PLANE",
          "CLIP_PLANE_CLAMP", "WATER_NORMAL_MAPS", "WATER_FOAM_MAP"}},
        {11,
         false,
         {"VIEW_TRANSFORMS"},
         {"DEBUG_WIREFRAME",
          "DEBUG_ALBEDO",
          "DEBUG_NORMALS",
          "DEBUG_SUNLIGHT_SHADOW_CASCADE",
          "SPECULAR_LIGHTING",
          "SUNLIGHT_DIRECT_LIGHTING",
          "SUNLIGHT_SHADOWS",
          "SHADOWS_QUALITY_LOW",
          "SHADOWS_QUALITY_MED",
          "SHADOWS_QUALITY_HIGH",
          "SHADOWS_QUALITY_ULTRA",
          "TRANSLUCENT_SHADOWS",
          "CAUSTICS",
          "CAUSTICS_COMPUTE",
          "CAUSTICS_STENCIL",
          "LIGHT_SCATTERING",
          "GLOBAL_ENVIRONMENTMAPPING",
          "FOG_DISTANCE",
          "COMPRESSED_NORMALS",
          "ETC_CHANNEL_SWIZZLE",
          "CLIP_PLANE_CLAMP",
          "MSAA",
          "WATER_NORMAL_MAPS",
          "WATER_DIFFUSE_MAPS",
          "WATER_FOAM_MAP",
          "WATER_EXTINCTION",
          "VIEWPORTLOOKUPSCALE",
          "REFLECTION",
          "REFRACTION"}},
        {12,
         true,
         {"VIEW_TRANSFORMS"},
         {"GAMMA_CORRECT_INPUTS", "DEFERRED_SHADOWS", "SUNLIGHT_DIRECT_LIGHTING",
          "SUNLIGHT_SHADOWS", "SHADOWS_QUALITY_LOW", "SHADOWS_QUALITY_MED", "SHADOWS_QUALITY_HIGH",
          "SHADOWS_QUALITY_ULTRA", "LIGHT_SCATTERING", "FOG_DISTANCE", "VIEW_TRANSFORMS",
          "SOFT_PARTICLES", "LIT_PARTICLES", "VIEWPORTLOOKUPSCALE"}},
        {12,
         false,
         {},
         {"GAMMA_CORRECT_INPUTS",
          "DEFERRED_SHADOWS",
          "SUNLIGHT_DIRECT_LIGHTING",
          "SUNLIGHT_SHADOWS",
          "SHADOWS_QUALITY_LOW",
          "SHADOWS_QUALITY_MED",
          "SHADOWS_QUALITY_HIGH",
          "SHADOWS_QUALITY_ULTRA",
          "LIGHT_SCATTERING",
          "VOLUMETRIC_SCATTERING",
          "VIEWPORTMAP",
          "FOG_DISTANCE",
          "MX7_MATERIAL",
          "NORMAL_MAP",
          "HDR_SCALE",
          "COMPRESSED_NORMALS",
          "ETC_CHANNEL_SWIZZLE",
          "VIEW_TRANSFORMS",
          "CLIP_PLANE",
          "SOFT_PARTICLES",
          "LIT_PARTICLES",
          "VIEWPORTLOOKUPSCALE",
          "REFRACTION"}},
        {13, true, {"VIEW_TRANSFORMS"}, {}},
        {13, false, {}, {"MX7_MATERIAL"}},
        {14, true, {"VIEW_TRANSFORMS"}, {"GAMMA_CORRECT_INPUTS", "SOFT_PARTICLES"}},
        {14,
         false,
         {},
         {"GAMMA_CORRECT_INPUTS", "VOLUMETRIC_SCATTERING", "VIEWPORTMAP", "MX7_MATERIAL",
          "NORMAL_MAP", "HDR_SCALE", "COMPRESSED_NORMALS", "ETC_CHANNEL_SWIZZLE", "VIEW_TRANSFORMS",
          "CLIP_PLANE", "SOFT_PARTICLES", "DISTORTION_PARTICLES", "VIEWPORTLOOKUPSCALE",
          "REFRACTION"}},
        {15, true, {"VIEW_TRANSFORMS"}, {"VIEW_TRANSFORMS"}},
        {15, false, {}, {}},
        {16, true, {"VERTEX_TRANSFORMS2D"}, {"DIFFUSE_MAP", "VERTEX_COLOUR"}},
        {16, false, {}, {"DIFFUSE_MAP", "GUI_MIPMAP", "PREMULTIPLY_ALPHA", "VERTEX_COLOUR"}},
        {17, true, {"VERTEX_TRANSFORMS2D"}, {"VERTEX_COLOUR"}},
        {17, false, {}, {"VERTEX_COLOUR"}},
        {18, true, {}, {}},
        {18,
         false,
         {},
         {"SUNLIGHT_DIRECT_LIGHTING", "LIGHT_SCATTERING", "SKYBOX_LIGHT_SCATTERING", "FOG_DISTANCE",
          "SKYBOX_TRANSITION"}},
        {19, true, {}, {}},
        {19, false, {}, {}},
        {20, true, {}, {}},
        {20, false, {}, {"MSAA", "VIEWPORTLOOKUPSCALE", "BLUR_VERTICAL"}},
        {21, true, {}, {}},
        {21, false, {}, {"MSAA", "VIEWPORTLOOKUPSCALE"}},
        {22, true, {}, {}},
        {22, false, {}, {"MSAA", "VIEWPORTLOOKUPSCALE"}},
        {23, true, {"VIEW_TRANSFORMS"}, {"ANIMATION_VERTEX"}},
        {23, false, {}, {"IRRADIANCE"}},
        {24, true, {}, {}},
        {24, false, {}, {}},
        {25, true, {}, {}},
        {25, false, {}, {}},
        {26, true, {}, {}},
        {26,
         false,
         {"SUNLIGHT_DIRECT_LIGHTING"},
         {"DEBUG_SUNLIGHT_SHADOW_CASCADE", "SUNLIGHT_SHADOWS", "SHADOWS_QUALITY_LOW",
          "SHADOWS_QUALITY_MED", "SHADOWS_QUALITY_HIGH", "SHADOWS_QUALITY_ULTRA",
          "TRANSLUCENT_SHADOWS", "VIEW_TRANSFORMS", "MSAA", "VIEWPORTLOOKUPSCALE"}},
        {27, true, {}, {}},
        {27, false, {}, {"MSAA", "VIEWPORTLOOKUPSCALE"}},
        {28, true, {}, {}},
        {28, false, {}, {"MSAA", "VIEWPORTLOOKUPSCALE"}},
    };
    return rows;
}

// Sets one bit per name, so order and repeats do not change the result and an empty list gives
// empty flags. Names are looked up at run time, so a misspelt one compiles and shows up when the
// test runs.
EffectFlags ByName(const std::vector<const char*>& names) {
    EffectFlags flags;
    for (const char* name : names) {
        const int effect = FindEffect(name);
        EXPECT_GE(effect, 0) << name;
        flags.Set(effect);
    }
    return flags;
}

// Sets the bits from 0 to EffectBitCount - 1, including those a given descriptor does not accept.
// What is left of it after Allowed() is therefore the descriptor's own choice.
EffectFlags Everything() {
    EffectFlags all;
    for (int bit = 0; bit < EffectBitCount; ++bit) all.Set(bit);
    return all;
}

TEST(ShaderProgramTable, EveryDescriptorHasItsMasks) {
    const ShaderProgramTable& table = ShaderProgramTable::Global();
    // 28 programs with two stages make 56 rows. Without this count a dropped row would leave its
    // descriptor unchecked while the loop still passed.
    ASSERT_EQ(Masks().size(), 56u);
    for (const MaskRow& row : Masks()) {
        SCOPED_TRACE(testing::Message() << ShaderProgramTable::ProgramName(row.program)
                                        << (row.vertex ? " vertex" : " fragment"));
        const ShaderProgramEntry& entry = table.Entry(row.program);
        // Picks the descriptor the row speaks of, so the checks below are written once for both
        // stages.
        const ShaderDescriptor& descriptor = row.vertex ? *entry.vertex : *entry.fragment;
        // Catches a descriptor placed in the wrong slot even where the masks cannot tell, as for
        // program 19, whose two stages both have empty masks.
        EXPECT_EQ(descriptor.Stage(), row.vertex ? ShaderStage::Vertex : ShaderStage::Fragment);
        EXPECT_EQ(descriptor.EffectMask(), ByName(row.effects));
        EXPECT_EQ(descriptor.VariantMask(), ByName(row.variants));
        // Asks for all bits at once and expects the union of both masks back. For program 13's
        // fragment stage that is MX7_MATERIAL alone, and for program 10's it is nothing.
        EXPECT_EQ(descriptor.Allowed(Everything()), ByName(row.effects) | ByName(row.variants));
    }
}

TEST(ShaderProgramTable, StartKindsPerStage) {
    // Programs in none of these sets are expected to start Full. The kind does not follow from the
    // masks: program 17's vertex stage accepts VERTEX_COLOUR and is still Bare, while program 10's
    // fragment stage has empty masks and is Full. The place of a new program therefore has to be
    // decided separately from its mask rows.
    const std::set<int> definesOnlyVertex = {4, 5};
    const std::set<int> bareVertex = {9, 17, 18, 19, 20, 21, 22, 24, 25, 26, 27, 28};
    const std::set<int> bareFragment = {9, 17, 19, 24, 25};
    const ShaderProgramTable& table = ShaderProgramTable::Global();
    const ShaderCaps caps = test::DesktopCaps();
    // Built for the vertex stage, so the loop compares it with vertex texts. For fragment stages
    // the loop checks Start() and not the text.
    const std::string header =
        render::ShaderUtils::BuildGlslHeader(caps.dialect, render::VertexStage);
    // Program numbers start at 1, so the upper bound is included.
    for (int program = 1; program <= ShaderProgramTable::EntryCount; ++program) {
        SCOPED_TRACE(ShaderProgramTable::ProgramName(program));
        const ShaderProgramEntry& entry = table.Entry(program);
        // Two programs are DefinesOnly and twelve are Bare, which leaves fourteen vertex stages
        // Full. The two sets have no number in common, so the order of these conditions does not
        // matter.
        const StageStart vertex = definesOnlyVertex.count(program) != 0 ? StageStart::DefinesOnly
                                  : bareVertex.count(program) != 0      ? StageStart::Bare
                                                                        : StageStart::Full;
        const StageStart fragment =
            bareFragment.count(program) != 0 ? StageStart::Bare : StageStart::Full;
        EXPECT_EQ(entry.vertex->Start(), vertex);
        EXPECT_EQ(entry.fragment->Start(), fragment);
        // Every text opens with the header; a bare start writes nothing of its
        // own after it.
        const std::string text = entry.vertex->GetSource(Everything(), caps);
        // Compares just the first header.size() characters, which makes this a prefix test
        // whatever follows the header.
        EXPECT_EQ(text.compare(0, header.size(), header), 0);
        // Both sides are truth values, so the check works in both directions: the marker has to
        // appear once in a Full text, and appearing once in another kind fails too. For program 4,
        // which is DefinesOnly, this line compares false with false and the next one true with
        // true. For program 9, which is Bare, both lines compare false with false.
        EXPECT_EQ(test::Count(text, "Mandatory Shader Fragments") == 1, vertex == StageStart::Full);
        EXPECT_EQ(test::Count(text, "Effect Defines") == 1, vertex != StageStart::Bare);
    }
}

TEST(ShaderProgramTable, SharedVertexClassesGiveIdenticalTexts) {
    const ShaderProgramTable& table = ShaderProgramTable::Global();
    const ShaderCaps caps = test::DesktopCaps();
    // MSAA is in the fragment masks of programs 20, 21 and 22 but not in their vertex masks. Texts
    // are compared between programs for the same request, so the reference text is built anew for
    // each request.
    for (const EffectFlags& request : {EffectFlags(), Everything(), EffectFlags{Effect::MSAA}}) {
        const std::string first = table.Entry(20).vertex->GetSource(request, caps);
        for (const int program : {21, 22}) {
            // The entries have to hold different objects of the same class. Without this check a
            // single descriptor shared by the three entries would pass, and the comparison of
            // texts would prove nothing.
            EXPECT_NE(table.Entry(program).vertex.get(), table.Entry(20).vertex.get());
            // The dereference matters: typeid then gives the class of the object itself, provided
            // its base has a virtual function. Applied to the pointers it would compare their
            // declared type, which is the same for every entry.
            EXPECT_EQ(typeid(*table.Entry(program).vertex), typeid(*table.Entry(20).vertex));
            EXPECT_EQ(table.Entry(program).vertex->GetSource(request, caps), first);
        }
        // Programs 27 and 28 are compared by text here, without a check of their classes.
        EXPECT_EQ(table.Entry(28).vertex->GetSource(request, caps),
                  table.Entry(27).vertex->GetSource(request, caps));
    }
    // Holds strings and not the pointers that name() returns, so equal names are counted once by
    // their content.
    std::set<std::string> classes;
    for (int program = 1; program <= ShaderProgramTable::EntryCount; ++program) {
        classes.insert(typeid(*table.Entry(program).vertex).name());
        classes.insert(typeid(*table.Entry(program).fragment).name());
    }
    // 28 programs with two descriptors each make 56. The one class behind the vertex stages of 20,
    // 21 and 22 takes away two, and the total of 53 means that one more pair of descriptors shares
    // a class. Splitting a shared class or merging two others changes this number.
    EXPECT_EQ(classes.size(), 53u);
    EXPECT_STREQ(ShaderProgramTable::ProgramName(1), "ModelGeometry");
    EXPECT_STREQ(ShaderProgramTable::ProgramName(28), "OcclusionDepthDownsamplePacked");
    // 29 is one past the last program. Its name has to be an empty string and not null, since
    // callers such as Describe build a std::string from the result.
    EXPECT_STREQ(ShaderProgramTable::ProgramName(29), "");
}

TEST(ShaderProgramTable, TearsDownFromTheLastEntryFragmentFirst) {
    // A separate table, because Clear empties it and the other tests read Global(). A newly
    // constructed table has to be filled already, or the hook would have nothing to report.
    ShaderProgramTable table;
    std::vector<std::pair<int, ShaderStage>> order;
    // The hook looks just at the stage it is told about, because the fragment descriptor may be
    // gone by the time the vertex stage of the same program comes up. It also calls Entry() in the
    // middle of Clear, so the table has to stay readable during the teardown.
    table.Clear([&](int program, ShaderStage stage) {
        // The descriptor is still there when the hook sees it.
        const ShaderProgramEntry& entry = table.Entry(program);
        EXPECT_NE((stage == ShaderStage::Vertex ? entry.vertex : entry.fragment), nullptr);
        order.emplace_back(program, stage);
    });
    // An ASSERT, because the loop below runs over what was recorded: an empty list would pass it
    // without a single comparison.
    ASSERT_EQ(order.size(), 56u);
    for (std::size_t i = 0; i < order.size(); ++i) {
        // i / 2 counts the programs already finished and i % 2 picks the stage. i = 0 and 1 are
        // program 28, fragment then vertex; i = 2 is the fragment stage of program 27; i = 55
        // gives 28 - 27 = 1, the vertex stage of the first program.
        EXPECT_EQ(order[i].first, 28 - static_cast<int>(i / 2));
        EXPECT_EQ(order[i].second, i % 2 == 0 ? ShaderStage::Fragment : ShaderStage::Vertex);
    }
    EXPECT_TRUE(table.Empty());
    // Clearing an empty table has to be allowed and has to report nothing, so this hook fails the
    // test as soon as it is called.
    table.Clear([&](int, ShaderStage) { ADD_FAILURE() << "cleared twice"; });
    // Clearing the local table must leave the global one filled. The other tests depend on that,
    // whatever order they run in.
    EXPECT_FALSE(ShaderProgramTable::Global().Empty());
}

TEST(ShaderProgramTable, SameRequestTwiceGivesTheSameBytes) {
    const ShaderProgramTable& table = ShaderProgramTable::Global();
    const ShaderCaps caps = test::DesktopCaps();
    // SUNLIGHT_SHADOWS without a shadow quality is not a request the GL tests would compile, but
    // here the texts are just compared. The bits also go beyond what some programs accept: the
    // fragment stage of program 19 takes none of the three.
    const EffectFlags request{Effect::SUNLIGHT_SHADOWS, Effect::MSAA, Effect::VIEW_TRANSFORMS};
    for (int program = 1; program <= ShaderProgramTable::EntryCount; ++program) {
        const ShaderProgramEntry& entry = table.Entry(program);
        // Asks one descriptor twice with equal arguments. A text that depended on a counter, an
        // address or state left behind by the first call would differ the second time. Vertex
        // texts are not compared here.
        EXPECT_EQ(entry.fragment->GetSource(request, caps),
                  entry.fragment->GetSource(request, caps));
    }
}

}  // namespace
}  // namespace mrth::tarnwick
