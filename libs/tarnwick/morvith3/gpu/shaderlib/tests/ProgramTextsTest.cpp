// The written programs as text: the declarations each request brings, the
// fixed constants, and library files without unresolved includes.
#include <string>

#include "hal/render/EmbeddedTextStore.h"
#include "hal/render/ShaderLibrary.h"
#include "tarnwick/morvith3/gpu/shaderlib/LibraryFiles.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderProgramTable.h"
#include "tarnwick/morvith3/gpu/shaderlib/tests/ShaderLibTestSupport.h"

namespace mrth::tarnwick {
namespace {

// Builds the text of one stage as the table would deliver it on a desktop device: program number
// to entry, entry to stage descriptor, descriptor to source. The entry must hold a descriptor for
// the stage asked for, because the pointer is dereferenced unchecked. The capabilities are fixed
// here, so tests that vary them call GetSource themselves.
std::string StageText(int program, ShaderStage stage, const EffectFlags& request) {
    const ShaderProgramEntry& entry = ShaderProgramTable::Global().Entry(program);
    // Vertex picks the vertex descriptor; any other stage value falls through to the fragment one.
    const ShaderDescriptor& descriptor =
        stage == ShaderStage::Vertex ? *entry.vertex : *entry.fragment;
    return descriptor.GetSource(request, test::DesktopCaps());
}

// Exact substring search: case, spaces and line breaks all count, and the match may start in the
// middle of a line. For example, "out float vViewSpaceDepth;" is also found inside "flat out float
// vViewSpaceDepth;".
bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One request and what its text must or must not contain. The two expectations are independent, so
// a row may set either or both. The pointers are not owned; the rows below use string literals,
// which live for the whole run.
struct TextCase {
    const char* what;
    // Number passed to ShaderProgramTable's Entry. Rows with the same number look at the same
    // program, often with a different stage or request.
    int program;
    ShaderStage stage;
    // Effects switched on for this row. Empty braces request none, so text required by such a row
    // has to come from the program without the help of an effect.
    EffectFlags request;
    // Has to occur as one unbroken run. A line break inside it therefore also fixes order and
    // adjacency: the first row fails if anything stands between the vSoftFadeEnabled and
    // vViewSpaceDepth declarations.
    const char* present;  // null: nothing required
    // Searched in the whole text, so the length of the part sets how much it forbids.
    // "uRefractionMap;" with its semicolon matches a declaration of that name but not a use such
    // as f(uRefractionMap, uv).
    const char* absent;   // null: nothing forbidden
};

// Rows often work in groups that change one thing. Program 16 must lack "vColour;" with no effects
// and declare it with VERTEX_COLOUR; program 11 names the Env strength with no effects and the Ref
// strength with either REFLECTION or REFRACTION. Programs 27 and 28 each forbid the other's step,
// 1/3 as 0.333333 and 1/6 as 0.166667, so swapping them fails both rows. The numbers are compared
// as text, so printing fewer digits fails too. A new row is picked up by the loop in
// DeclarationsFollowTheRequest.
const TextCase TextCases[] = {
    {"soft particles pass both varyings",
     12,
     ShaderStage::Vertex,
     {Effect::SOFT_PARTICLES},
     "flat out float vSoftFadeEnabled;\nout float vViewSpaceDepth;",
     nullptr},
    {"lit particles pass only the depth",
     12,
     ShaderStage::Vertex,
     {Effect::LIT_PARTICLES},
     "out float vViewSpaceDepth;",
     "out float vSoftFadeEnabled;"},
    {"soft fade without refraction has no refraction uniforms",
     12,
     ShaderStage::Fragment,
     {Effect::SOFT_PARTICLES},
     "uniform float uParticleInvSoftScale;",
     "uRefractionMap;"},
    {"soft fade with refraction reads the refraction depth",
     12,
     ShaderStage::Fragment,
     {Effect::SOFT_PARTICLES, Effect::REFRACTION},
     "uniform sampler2D uRefractionDepth;",
     nullptr},
    {"distortion always refracts",
     14,
     ShaderStage::Fragment,
     {},
     "uniform sampler2D uRefractionMap;",
     nullptr},
    {"distortion always has the refraction functions",
     14,
     ShaderStage::Fragment,
     {},
     "vec4 RefractionColourAt(vec2 uv)",
     nullptr},
    {"particle material settings by default",
     12,
     ShaderStage::Fragment,
     {},
     "TextureSettings getTextureSettings(vec2 slot)",
     nullptr},
    {"overdraw attributes are indented",
     15,
     ShaderStage::Vertex,
     {},
     "\n\n                attribute vec4 aParticleOrigin_CreationTime;\n",
     "aVertexColour"},
    {"overdraw writes one step of grey",
     15,
     ShaderStage::Fragment,
     {},
     "vec3(1.0 / 255.0)",
     nullptr},
    {"depth reduction taps a third of a texel",
     27,
     ShaderStage::Fragment,
     {},
     "0.333333",
     "0.166667"},
    {"packed reduction taps a sixth of a texel",
     28,
     ShaderStage::Fragment,
     {},
     "0.166667",
     "0.333333"},
    {"the occlusion buffer is flipped", 27, ShaderStage::Vertex, {}, "1.0 - aTextureUV.t", nullptr},
    {"GUI colour only on request", 16, ShaderStage::Vertex, {}, nullptr, "vColour;"},
    {"GUI colour is flat",
     16,
     ShaderStage::Vertex,
     {Effect::VERTEX_COLOUR},
     "flat out vec4 vColour;",
     nullptr},
    {"GUI texture inputs",
     16,
     ShaderStage::Fragment,
     {Effect::DIFFUSE_MAP},
     "uniform sampler2D uDiffuseMap;",
     nullptr},
    {"flat colour reads its input unconditionally",
     17,
     ShaderStage::Fragment,
     {},
     "gl_FragColor = vColour;",
     "in vec4 vColour;"},
    {"cascade selection takes four matrices",
     25,
     ShaderStage::Vertex,
     {},
     "#define MAX_ATLAS_CASCADES 4",
     nullptr},
    {"cascade selection maps to constant indices",
     25,
     ShaderStage::Vertex,
     {},
     "int GetConstantCascadeIndex(int i)",
     nullptr},
    {"deferred shadows without shadows declare no shadow map",
     26,
     ShaderStage::Fragment,
     {},
     nullptr,
     "uniform SHADOW_SAMPLER uSunlightShadowMap;"},
    {"deferred shadows with shadows use the unqualified view block",
     26,
     ShaderStage::Fragment,
     {Effect::SUNLIGHT_SHADOWS, Effect::SHADOWS_QUALITY_LOW},
     "   uniform mat4 uSunlightViewMatrix;",
     nullptr},
    {"water always declares the sunlight block",
     11,
     ShaderStage::Fragment,
     {},
     "UNIFORM_BUFFER_BEGIN(Sunlight)",
     nullptr},
    {"water without reflection or refraction",
     11,
     ShaderStage::Fragment,
     {},
     "uniform float uWaterNormalMapStrengthEnv;",
     "uWaterNormalMapStrengthRef"},
    {"water with reflection",
     11,
     ShaderStage::Fragment,
     {Effect::REFLECTION},
     "uniform float uWaterNormalMapStrengthRef;",
     "uWaterNormalMapStrengthEnv"},
    {"water with refraction",
     11,
     ShaderStage::Fragment,
     {Effect::REFRACTION},
     "uniform float uWaterNormalMapStrengthRef;",
     "uWaterNormalMapStrengthEnv"},
    {"water declares its own attributes",
     11,
     ShaderStage::Vertex,
     {},
     "attribute vec4 aWaterPosition_Depth;",
     nullptr},
    {"water caustics scale",
     11,
     ShaderStage::Fragment,
     {Effect::CAUSTICS_STENCIL},
     "uCausticsScale / 10000.0",
     nullptr},
    {"the sky lies on the far plane",
     18,
     ShaderStage::Vertex,
     {},
     "gl_Position = vec4(p.st, 1.0, 1.0);",
     "vViewVectorAndLength"},
    {"environment irradiance",
     23,
     ShaderStage::Fragment,
     {Effect::IRRADIANCE},
     "EvaluateSHLighting2ndOrder(vNormal, uIrradianceSHCoefs)",
     "textureCube("},
    {"shadow with refraction and vertex colour is alpha-tested",
     4,
     ShaderStage::Fragment,
     {Effect::REFRACTION, Effect::VERTEX_COLOUR},
     "if (alpha <= uAlphaTestThreshold)",
     nullptr},
    {"shadow with alpha alone has an empty main",
     4,
     ShaderStage::Fragment,
     {Effect::ALPHA_ENABLED},
     "void main()\n{\n}\n",
     "uAlphaTestThreshold"},
    {"animated shadows write every bone array",
     4,
     ShaderStage::Vertex,
     {Effect::ANIMATION_VERTEX},
     "uniform vec4 uBoneTransforms[168];\nuniform vec4 uLabelDeltas[32];\n"
     "uniform vec4 uBillboardLabelTransforms[20];\n",
     nullptr},
    {"point-light shadow depth",
     5,
     ShaderStage::Fragment,
     {},
     "gl_FragDepth = dot(d, d) * uLightNearFarClip.p;",
     "uAlphaTestThreshold"},
    {"atlas with the MX7 material reads its settings",
     1,
     ShaderStage::Fragment,
     {Effect::TEXTURE_ATLAS, Effect::MX7_MATERIAL},
     "s.textureMeta3 = vec3(third.st",
     nullptr},
    {"the MX7 body",
     1,
     ShaderStage::Fragment,
     {Effect::TEXTURE_ATLAS, Effect::MX7_MATERIAL},
     "#define QL7_PI 3.14159",
     nullptr},
    {"no settings file without the atlas",
     1,
     ShaderStage::Fragment,
     {Effect::MX7_MATERIAL},
     "#define QL7_PI 3.14159",
     "TextureSettings getTextureSettings(vec2 slot)"},
    {"no settings file without the atlas (MX5)",
     1,
     ShaderStage::Fragment,
     {},
     nullptr,
     "TextureSettings getTextureSettings(vec2 slot)"},
    {"vertex albedo only with vertex colour",
     1,
     ShaderStage::Vertex,
     {},
     nullptr,
     "out mediump vec4 vVertexAlbedo;"},
    {"vertex albedo declared with vertex colour",
     1,
     ShaderStage::Vertex,
     {Effect::VERTEX_COLOUR},
     "out mediump vec4 vVertexAlbedo;",
     nullptr},
    {"model debug views declare their switch",
     1,
     ShaderStage::Fragment,
     {Effect::DEBUG_ALBEDO},
     "uniform float uDebugReturn;",
     nullptr},
    {"highlight always holds both stipple defines",
     2,
     ShaderStage::Fragment,
     {},
     "#define STIPPLE_TRANSPARENCY_CLIP_NEAR\n#define STIPPLE_TRANSPARENCY_CLIP_FAR\n",
     nullptr},
    {"highlight pushes outward",
     2,
     ShaderStage::Vertex,
     {},
     "uniform mediump float uHighlightScale;\n#define MODEL_GEOMETRY_HIGHLIGHT_VS\n",
     "uFade"},
    {"depth-only normals are an empty main",
     3,
     ShaderStage::Fragment,
     {Effect::DEPTH_ONLY_GEOMETRY_PASS},
     "void main()\n{\n}\n",
     "uAlphaTestThreshold"},
    {"a stipple fade brings the normal text back",
     3,
     ShaderStage::Fragment,
     {Effect::DEPTH_ONLY_GEOMETRY_PASS, Effect::STIPPLE_CLIP_PLANE_FADE},
     "#define STIPPLE_TRANSPARENCY_CLIP_FAR",
     nullptr},
    {"billboards declare their label transforms",
     6,
     ShaderStage::Vertex,
     {Effect::ANIMATION_BILLBOARD},
     "uniform vec4 uBillboardLabelTransforms[20];",
     nullptr},
};

TEST(WrittenProgramTexts, NearPlaneClampOnlyWithoutDepthClamp) {
    ShaderCaps clamped = test::DesktopCaps();
    ShaderCaps unclamped = clamped;
    // Changed on a copy, so depthClamp is the only difference between the two sets. The other set
    // keeps the desktop value, which this test relies on being true.
    unclamped.depthClamp = false;
    for (const int program : {4, 10}) {
        // Both programs run the same assertions, so the trace is what tells in a failure message
        // whether 4 or 10 broke.
        SCOPED_TRACE(program);
        const ShaderDescriptor& vertex = *ShaderProgramTable::Global().Entry(program).vertex;
        EXPECT_FALSE(Holds(vertex.GetSource({}, clamped), "p.p = max(-1.0, p.p);"));
        EXPECT_TRUE(Holds(vertex.GetSource({}, unclamped), "p.p = max(-1.0, p.p);"));
    }
}

// Same method as the depth clamp test: two capability sets that differ in one field, here
// srgbTextures, and an empty request for both.
TEST(WrittenProgramTexts, FaceBlendFollowsTheDevicesSrgbTextures) {
    ShaderCaps srgb = test::DesktopCaps();
    ShaderCaps linear = srgb;
    linear.srgbTextures = false;
    const ShaderDescriptor& fragment = *ShaderProgramTable::Global().Entry(24).fragment;
    const std::string a = fragment.GetSource({}, srgb);
    const std::string b = fragment.GetSource({}, linear);
    // Shows that the flag reaches the text at all; if it were ignored, both strings would be
    // equal. The two checks after it then pin one detail on each side.
    EXPECT_NE(a, b);
    EXPECT_TRUE(Holds(a, "pow(c, vec3(0.416667))"));
    EXPECT_FALSE(Holds(b, "textureCubeSRGB"));
}

// Cuts out the stretch from the clamp conditional to the first depth computation and searches only
// that, so a matching discard elsewhere in the shader cannot satisfy the test. No effect is
// requested, yet the #ifdef is expected in the text: the choice between the branches is left to
// the shader's preprocessor.
TEST(WrittenProgramTexts, WaterUnderTheClampComputesOnlyTheClamp) {
    const std::string text = StageText(11, ShaderStage::Fragment, {});
    // The clamp branch ends in a discard before any other computation.
    const std::size_t clamp = text.find("#ifdef CLIP_PLANE_CLAMP\n    if (abs(vPosition.t");
    // Marks the end of the stretch. The slice below presumes that this line comes after the clamp
    // conditional.
    const std::size_t rest = text.find("float depth = vFlow_Depth.p;");
    // ASSERT rather than EXPECT, because the positions are used right after: substr throws
    // std::out_of_range when its start is npos.
    ASSERT_NE(clamp, std::string::npos);
    ASSERT_NE(rest, std::string::npos);
    const std::string branch = text.substr(clamp, rest - clamp);
    // Joining the discard and the #elif in one string proves that the discard is the last
    // statement of the clamp branch and that the caustics branch follows directly.
    EXPECT_TRUE(Holds(branch, "discard;\n#elif defined(CAUSTICS_STENCIL)"));
}

// Runs every row of TextCases. The checks are EXPECTs, so one failing row does not hide the
// results of the rows after it.
TEST(WrittenProgramTexts, DeclarationsFollowTheRequest) {
    for (const TextCase& c : TextCases) {
        SCOPED_TRACE(c.what);
        // Generated once per row, so both expectations look at the same text.
        const std::string text = StageText(c.program, c.stage, c.request);
        // The null test must come before the call: Holds takes a std::string, and building one
        // from a null pointer is undefined.
        if (c.present != nullptr) {
            EXPECT_TRUE(Holds(text, c.present));
        }
        if (c.absent != nullptr) {
            EXPECT_FALSE(Holds(text, c.absent));
        }
    }
}

// Each of the two effects brings vViewSpaceDepth on its own, as the first two rows of TextCases
// show. Requested together they must share one declaration, since declaring it twice would not
// compile in GLSL. The semicolon in the searched text keeps assignments such as "vViewSpaceDepth =
// x;" out of the count.
TEST(WrittenProgramTexts, SoftParticleVaryingsAppearOnce) {
    const std::string text =
        StageText(12, ShaderStage::Vertex, {Effect::SOFT_PARTICLES, Effect::LIT_PARTICLES});
    EXPECT_EQ(test::Count(text, "vViewSpaceDepth;"), 1u);
}

// Walks the ids from 0 to FileCount - 1, so a newly added file is covered without touching the
// test. The search is plain text: even a GLSL comment containing "#include" would fail it.
TEST(WrittenProgramTexts, IncludesAreExpandedInEveryLibraryFile) {
    for (std::int32_t id = 0; id < render::ShaderLibrary::FileCount; ++id) {
        SCOPED_TRACE(render::ShaderLibrary::Store().Name(id));
        EXPECT_FALSE(Holds(render::ShaderLibrary::GetSource(id), "#include"));
    }
}

// The LibraryFile constants are plain numbers into the store, so nothing in the type system ties
// them to a file. This list does: if files are added or reordered and the constants do not follow,
// the names stop matching.
TEST(WrittenProgramTexts, LibraryFileIdsNameTheirFiles) {
    struct Named {
        std::int32_t id;
        const char* name;
    };
    // Constant and file name need not be spelled alike: TextureSettingsMX7 stands for
    // "Shared/TextureSettingsQL7.inc". A renamed file has to be changed here as well.
    const Named files[] = {
        {LibraryFile::DeferredShadowsFragment, "DeferredShadows.fs"},
        {LibraryFile::DeferredShadowsVertex, "DeferredShadows.vs"},
        {LibraryFile::GUIFragment, "GUI.fs"},
        {LibraryFile::GUIVertex, "GUI.vs"},
        {LibraryFile::GeometryAwareBlurFragment, "GeometryAwareBlur.fs"},
        {LibraryFile::HBAOFragment, "HBAO.fs"},
        {LibraryFile::ParticleFragment, "Particle.fs"},
        {LibraryFile::ParticleVertex, "Particle.vs"},
        {LibraryFile::ParticleDistortionFragment, "ParticleDistortion.fs"},
        {LibraryFile::ParticleDistortionVertex, "ParticleDistortion.vs"},
        {LibraryFile::ParticleOverdrawFragment, "ParticleOverdraw.fs"},
        {LibraryFile::ParticleOverdrawVertex, "ParticleOverdraw.vs"},
        {LibraryFile::ParticleShadowVertex, "ParticleShadow.vs"},
        {LibraryFile::SSAOFragment, "SSAO.fs"},
        {LibraryFile::SSAOVertex, "SSAO.vs"},
        {LibraryFile::ShadowCascadeSelectionVertex, "ShadowCascadeSelection.vs"},
        {LibraryFile::ShadowMapping, "ShadowMapping.inc"},
        {LibraryFile::ClipPlaneUniforms, "Shared/ClipPlaneUniforms.inc"},
        {LibraryFile::DepthUtils, "Shared/DepthUtils.inc"},
        {LibraryFile::DistanceFogFunctions, "Shared/DistanceFog/Functions.inc"},
        {LibraryFile::DistanceFogUniforms, "Shared/DistanceFog/Uniforms.inc"},
        {LibraryFile::LightScatteringFSFunctions, "Shared/LightScattering/FSFunctions.inc"},
        {LibraryFile::LightScatteringFSVaryings, "Shared/LightScattering/FSVaryings.inc"},
        {LibraryFile::LightScatteringVSFunctions, "Shared/LightScattering/VSFunctions.inc"},
        {LibraryFile::LightScatteringVSUniforms, "Shared/LightScattering/VSUniforms.inc"},
        {LibraryFile::LightScatteringVSVaryings, "Shared/LightScattering/VSVaryings.inc"},
        {LibraryFile::Refraction, "Shared/Refraction/Refraction.inc"},
        {LibraryFile::RefractionUniforms, "Shared/Refraction/Uniforms.inc"},
        {LibraryFile::TextureSettings, "Shared/TextureSettings.inc"},
        {LibraryFile::TextureSettingsMX7, "Shared/TextureSettingsQL7.inc"},
    };
    for (const Named& file : files) {
        EXPECT_EQ(render::ShaderLibrary::Store().Name(file.id), file.name);
        // A first character other than the terminator means the source is not empty. The compared
        // values are single characters, so the file name is added to make a failure readable.
        EXPECT_NE(*render::ShaderLibrary::GetSource(file.id), '\0') << file.name;
    }
}

TEST(WrittenProgramTexts, FixedConstantsOfTheSharedFiles) {
    // Goes from name to id to source, which also reaches files the list above has no constant for,
    // such as LuminanceUtils.inc. The name has to exist in the store, since the id found is used
    // without a check.
    const auto file = [](const char* name) {
        return std::string(
            render::ShaderLibrary::GetSource(render::ShaderLibrary::Store().FindName(name)));
    };
    // The weights add up to 1.0, so weighting vec3(1.0) with them gives 1.0 again. The spacing is
    // part of the match.
    EXPECT_TRUE(Holds(file("LuminanceUtils.inc"), "vec3(0.2125, 0.7154, 0.0721)"));
    const std::string particles = file("ParticleCommon.inc");
    // Name and number are matched together, so renumbering a flag fails even if its name stays.
    // The values run from 0 to 6 without a gap or a repeat.
    const char* const flags[] = {"PARTICLE_FLAG_ADDITIVE_RENDER_MODE_BIT 0",
                                 "PARTICLE_FLAG_HEADING_ALIGNED_BIT 1",
                                 "PARTICLE_FLAG_FRAME_BLEND_BIT 2",
                                 "PARTICLE_FLAG_LIGHTING_PER_PARTICLE 3",
                                 "PARTICLE_FLAG_LIGHTING_PER_VERTEX 4",
                                 "PARTICLE_FLAG_LIGHTING_PER_PIXEL 5",
                                 "PARTICLE_FLAG_NO_SOFT_FADE 6"};
    // The same expression runs for each flag, so the flag is appended to show which one is
    // missing.
    for (const char* flag : flags) EXPECT_TRUE(Holds(particles, flag)) << flag;
    // Particles only undefine the old dialect's in/out, and never define them again.
    EXPECT_TRUE(Holds(particles, "#undef out"));
    EXPECT_FALSE(Holds(particles, "#define out varying"));
    // Looks at the library file itself, while the program 25 row of TextCases looks for the same
    // define in a finished program. Changing the cascade count means updating both.
    EXPECT_TRUE(Holds(file("ShadowMapping.inc"), "#define MAX_ATLAS_CASCADES 4"));
    EXPECT_TRUE(Holds(file("GeometryAwareBlur.fs"), "#define BLUR_KERNEL_RADIUS 3"));
    const std::string hbao = file("HBAO.fs");
    // Directions and steps are separate defines that happen to share the value 4, so each gets its
    // own check.
    EXPECT_TRUE(Holds(hbao, "#define HBAO_DIRECTIONS 4"));
    EXPECT_TRUE(Holds(hbao, "#define HBAO_STEPS 4"));
}

}  // namespace
}  // namespace mrth::tarnwick
