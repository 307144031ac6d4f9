// The library's texts on Mesa: a stage start followed by every shared text
// and generator output compiles, for the probed device and for devices
// without shadow samplers, with vendor code 0 and with a texel-offset limit
// of 1; each guarded library file included a second time still compiles.
#include <string>
#include <vector>

#include "hal/render/EmbeddedTextStore.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/ShaderLibrary.h"
#include "hal/render/tests/GlTestWindow.h"
#include "rendertest/ShaderGlHarness.h"
#include "shaderstage/LibraryTextSample.h"
#include "tarnwick/morvith3/gpu/shaderlib/LibraryFiles.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderFragments.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderProgramTable.h"
#include "tarnwick/morvith3/gpu/shaderlib/StageStart.h"
#include "tarnwick/morvith3/gpu/shaderlib/tests/ProgramMatrix.h"

namespace mrth::tarnwick {
namespace {

// Gives each test a main context of its own, made after the base class has set up the device. The
// tests probe capabilities and compile shaders, and both need that context. A failed assertion in
// SetUp keeps the test body from running.
class LibraryCompileGlTest : public render::GlDeviceTest {
protected:
    void SetUp() override {
        render::GlDeviceTest::SetUp();
        ASSERT_TRUE(m_device->CreateMainContext(Params()));
    }

    // Each variant is a copy of the probed capabilities with one field changed, so a failure that
    // shows under one label only points at the text chosen by that field. Call it from a test
    // body, when the context exists.
    std::vector<std::pair<const char*, ShaderCaps>> Devices() const {
        const ShaderCaps probed = ShaderCaps::FromDevice();
        ShaderCaps noShadowSamplers = probed;
        noShadowSamplers.shadowSamplers = false;
        ShaderCaps vendorZero = probed;
        vendorZero.vendor = 0;
        ShaderCaps offsetOne = probed;
        offsetOne.maxTexelOffset = 1;
        return {{"probed", probed},
                {"no shadow samplers", noShadowSamplers},
                {"vendor 0", vendorZero},
                {"texel offset 1", offsetOne}};
    }
};

// One stage start to try. The program number is an index for ShaderProgramTable::Entry, and the
// stage picks which of that entry's two descriptors turns the request into text.
struct StageCase {
    int program;
    ShaderStage stage;
    EffectFlags request;
    const char* extra;  // what the program's own declarations would add
};

// The order matters: the test of files included twice takes element 1 and pairs it with program
// 1's fragment descriptor. A new case belongs at the end, or that index must move with it.
const StageCase Stages[] = {
    {1,
     ShaderStage::Vertex,
     {Effect::VIEW_TRANSFORMS, Effect::POINT_LIGHTING, Effect::POINT_LIGHTING_VERTEX_DATA,
      Effect::TEXTURE_ATLAS},
     ""},
    {1,
     ShaderStage::Fragment,
     {Effect::SUNLIGHT_SHADOWS, Effect::SHADOWS_QUALITY_HIGH, Effect::TRANSLUCENT_SHADOWS,
      Effect::POINT_LIGHTING, Effect::POINT_LIGHTING_SPECULAR, Effect::POINT_LIGHT_SHADOWS,
      Effect::MX7_MATERIAL, Effect::DEBUG_TEXEL_DENSITY, Effect::GAMMA_CORRECT_INPUTS},
     ""},
    {7,
     ShaderStage::Fragment,
     {Effect::SUNLIGHT_SHADOWS, Effect::SHADOWS_QUALITY_MED, Effect::POINT_LIGHTING,
      Effect::POINT_LIGHT_SHADOWS},
     "#define NO_SAMPLER_WRAP\n"},
};

// The program's full stage start (its declarations and body left out), then
// every shared text.
std::string Everything(const ShaderDescriptor& descriptor, const StageCase& stage,
                       const ShaderCaps& caps, std::int32_t atlasMode) {
    // The start has to come first because it opens with the GLSL header. The extra defines go
    // before the library text, since the preprocessor applies a define only to the lines after it.
    // No main is added here, so callers append one as the last step.
    const render::ShaderSource start = stage.stage == ShaderStage::Vertex
                                           ? BeginVertexStage(descriptor, stage.request, caps)
                                           : BeginFragmentStage(descriptor, stage.request, caps);
    return start.Text() + stage.extra + test::LibraryTextSample(caps, atlasMode, stage.stage);
}

using test::TrivialMain;

// A trivial main for a stage whose body is not written yet.
std::string MainIfNone(const std::string& text, ShaderStage stage) {
    // The search is for the literal "void main()". A body that spells it in another way, such as
    // "void main(void)", would be given a second main and fail to compile.
    return text.find("void main()") == std::string::npos ? text + TrivialMain(stage) : text;
}

TEST_F(LibraryCompileGlTest, StartsAndEveryTextCompile) {
    const ShaderProgramTable& table = ShaderProgramTable::Global();
    // Four devices, three stage cases and three atlas modes make 36 compiles. Failures are
    // expectations and not assertions, so one run reports every combination that breaks.
    for (const auto& [device, caps] : Devices()) {
        for (const StageCase& stage : Stages) {
            const ShaderProgramEntry& entry = table.Entry(stage.program);
            const ShaderDescriptor& descriptor =
                stage.stage == ShaderStage::Vertex ? *entry.vertex : *entry.fragment;
            const GLenum kind =
                stage.stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER;
            for (const std::int32_t mode : {AtlasClamp, AtlasRepeat, AtlasDynamic}) {
                SCOPED_TRACE(testing::Message()
                             << device << ", program " << stage.program
                             << (kind == GL_VERTEX_SHADER ? " vertex" : " fragment")
                             << ", atlas mode " << mode);
                // Everything leaves the program's body out, so a main is added without looking for
                // one.
                const std::string text =
                    Everything(descriptor, stage, caps, mode) + TrivialMain(stage.stage);
                std::string log;
                EXPECT_TRUE(render::test::CompileStage(kind, text, log)) << log;
            }
        }
    }
}

TEST_F(LibraryCompileGlTest, EveryProgramCompilesForItsLeastRequest) {
    const ShaderProgramTable& table = ShaderProgramTable::Global();
    const ShaderCaps caps = ShaderCaps::FromDevice();
    // Program numbers start at 1, so the bound is inclusive.
    for (int program = 1; program <= ShaderProgramTable::EntryCount; ++program) {
        SCOPED_TRACE(ShaderProgramTable::ProgramName(program));
        const ShaderProgramEntry& entry = table.Entry(program);
        // The least valid request: FlatColour2D needs its colour input.
        const EffectFlags least = test::CompleteRequest(program, {});
        std::string log;
        EXPECT_TRUE(render::test::CompileStage(
            GL_VERTEX_SHADER, MainIfNone(entry.vertex->GetSource(least, caps), ShaderStage::Vertex),
            log))
            << log;
        EXPECT_TRUE(render::test::CompileStage(
            GL_FRAGMENT_SHADER,
            MainIfNone(entry.fragment->GetSource(least, caps), ShaderStage::Fragment), log))
            << log;
    }
}

// Builds one long fragment stage that contains guarded files more than once. A file whose guard
// fails would define its functions again, which GLSL rejects.
TEST_F(LibraryCompileGlTest, GuardedFilesIncludedTwiceStillCompile) {
    const ShaderCaps caps = ShaderCaps::FromDevice();
    const StageCase& stage = Stages[1];
    const ShaderDescriptor& descriptor = *ShaderProgramTable::Global().Entry(1).fragment;
    // This text already holds the shared files once, so the loop below needs to add only one more
    // copy of each.
    std::string text = Everything(descriptor, stage, caps, AtlasDynamic);
    for (const std::int32_t file :
         {LibraryFile::Common, LibraryFile::ConversionUtils, LibraryFile::MathUtils,
          LibraryFile::PackUtils, LibraryFile::UnpackUtils, LibraryFile::MultisampleTexture,
          LibraryFile::ViewportLookupScaleUniforms, LibraryFile::DirLightShadowMapping,
          LibraryFile::PointLightIndices, LibraryFile::PointLightShadowMapping,
          LibraryFile::TextureAtlasLookup}) {
        const char* const source = render::ShaderLibrary::GetSource(file);
        // An empty text would compile without testing anything, so it stops the test here and
        // names the file.
        ASSERT_NE(*source, '\0') << file;
        text += source;
    }
    // Guarded files of the programs' bodies, each included twice, after
    // what they read.
    text += render::ShaderLibrary::GetSource(LibraryFile::DistanceFogUniforms);
    text += render::ShaderLibrary::GetSource(LibraryFile::LightScatteringVSUniforms);
    text += render::ShaderLibrary::GetSource(LibraryFile::RefractionUniforms);
    // These switches must stand before the files in the list, because a conditional in a file sees
    // only the defines written above it.
    text += "#define CAUSTICS_OVERWATER\n#define STIPPLE_TRANSPARENCY_CLIP_FAR\n";
    for (const char* name : {"Shared/ClipPlaneUniforms.inc",
                             "Shared/DistanceFog/Uniforms.inc",
                             "Shared/DistanceFog/Functions.inc",
                             "Shared/LightScattering/VSUniforms.inc",
                             "Shared/LightScattering/FSVaryings.inc",
                             "Shared/LightScattering/VSFunctions.inc",
                             "Shared/LightScattering/FSFunctions.inc",
                             "Shared/Refraction/Uniforms.inc",
                             "Shared/Refraction/Refraction.inc",
                             "Shared/NormalMap.inc",
                             "Shared/TextureSettings.inc",
                             "HL2Basis.inc",
                             "LuminanceUtils.inc",
                             "Shared/NoiseUtils.inc",
                             "Shared/DepthUtils.inc",
                             "Shared/StippleCommon.inc",
                             "Shared/StippleTransparencyUtils.inc",
                             "ShadowMapping.inc",
                             "Shared/Caustics.inc",
                             "Shared/ModelGeometryFragmentUtils.inc",
                             "ToneMapOperators.inc",
                             "KawaseFilter.inc",
                             "DepthOfFieldShared.inc",
                             "lighting/Lighting.inc"}) {
        // FindName turns the path into the number that GetSource takes. The list is in dependency
        // order: a file that reads another's declarations has to come after it.
        const char* const source =
            render::ShaderLibrary::GetSource(render::ShaderLibrary::Store().FindName(name));
        ASSERT_NE(*source, '\0') << name;
        // Two copies back to back, so the second meets exactly the macros that the first has left
        // defined.
        text += source;
        text += source;
    }
    // The generated shadow filtering and main close the text, and everything is compiled in one
    // go. The log is therefore the way to find which file caused a failure.
    text += BuildShadowMapFiltering(caps) + TrivialMain(ShaderStage::Fragment);
    std::string log;
    EXPECT_TRUE(render::test::CompileStage(GL_FRAGMENT_SHADER, text, log)) << log;
}

}  // namespace
}  // namespace mrth::tarnwick
