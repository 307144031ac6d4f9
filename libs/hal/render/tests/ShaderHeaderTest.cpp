// The GLSL dialect header: golden texts for the cases that switch its
// branches, the version refusals, the in/out pair, the cube functions and the
// client store's stage texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hal/render/ClientShaderStore.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/ShaderLibrary.h"
#include "hal/render/ShaderSource.h"
#include "hal/render/ShaderUtils.h"
#include "testsupport/GoldenFile.h"

namespace mrth::render {
namespace {

// Checks the shader header as text, without compiling it: whole headers against golden files, and
// chosen lines for being there or not. This helper turns all optional features on or off together,
// so a case can reach the fallback branches of a version that could do more. The tests at the end
// take the dialect from a device instead, whose capabilities SetUp fills in by hand before
// GlslDialect::FromDevice reads them.
GlslDialect Dialect(std::int32_t major, std::int32_t minor, bool everything = true) {
    GlslDialect dialect;
    dialect.major = major;
    dialect.minor = minor;
    dialect.textureGather = everything;
    dialect.shaderTextureLod = everything;
    dialect.multisampleTextures = everything;
    dialect.uniformBuffers = everything;
    dialect.maxTexelOffset = everything ? 7 : 0;
    return dialect;
}

std::string Golden(const std::string& name, const std::string& actual) {
    return test::GoldenText(MRTH_SOURCE_DIR "/libs/hal/render/tests/golden/" + name, actual);
}

bool Has(const std::string& text, const std::string& line) {
    return text.find(line) != std::string::npos;
}

TEST(GlslHeader, MatchesTheGoldenTexts) {
    struct Case {
        const char* golden;
        GlslDialect dialect;
        std::uint32_t stage;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // The present and absent lists pin down the lines a branch switches, apart from the full
    // golden text. For instance 1.20 turns in and out into varying, while 1.30 turns attribute
    // into in. The last case is 4.50 with every feature off, which shows that the capabilities
    // count as well as the version.
    const Case cases[] = {
        {"header_120_fragment.glsl",
         Dialect(1, 20),
         FragmentStage,
         {"\n#version 120\n", "#define shadow2DCompat texture\n", "#define in varying\n",
          "#define out varying\n", "bool isNaN(float val)", "return mat3(inputMatrix);",
          "#define SHADER_TYPE_PIXEL\n", "#define precise\n"},
         {"#define texture2D texture", "out vec4 gl_FragColor;", "layout (std140)"}},
        {"header_110_fragment.glsl",
         Dialect(1, 10),
         FragmentStage,
         {"\n#version 110\n", "return shadow2D(shadowMap, texCoord).x;", "inputMatrix[2][2]",
          // The level is ignored, whatever the device supports.
          "#define shadow2DLodCompat(shadowMap, texCoord, lod) shadow2DCompat(shadowMap, "
          "texCoord)"},
         {"return mat3(inputMatrix);"}},
        {"header_130_fragment.glsl",
         Dialect(1, 30),
         FragmentStage,
         {"\n#version 130\n", "#define texture2DLod textureLod\n", "#define attribute in\n",
          "#define gl_FragColor FragColor\n", "out vec4 gl_FragColor;\n",
          "#define UNIFORM_BUFFER_BEGIN(name)\n", "#define isNaN isnan\n"},
         {"#define in varying", "layout (std140)"}},
        {"header_460_compute.glsl",
         Dialect(4, 60),
         ComputeStage,
         {"\n#version 460\n", "#define SHADER_TYPE_COMPUTE\n",
          "#define sampler _UNDEFINED_SAMPLER_TYPE\n",
          "#define UNIFORM_BUFFER_BEGIN(name) layout (std140) uniform name { \n"},
         {"#define precise", "fma(", "texture2DLodCompat", "textureGatherCompat",
          "SHADER_TYPE_PIXEL"}},
        {"header_330_vertex.glsl",
         Dialect(3, 30),
         VertexStage,
         {"\n#version 330\n",
          "#define UNIFORM_BUFFER_BEGIN(name) layout (std140) uniform name { \n",
          "#define UNIFORM_BUFFER_END }; \n", "uint fma(uint a, uint b, uint c)",
          "textureGather(sampler, texCoord).wzxy"},
         {"SHADER_TYPE_PIXEL", "out vec4 gl_FragColor;"}},
        {"header_450_fragment_bare.glsl",
         Dialect(4, 50, false),
         FragmentStage,
         {"vec4 textureGatherCompat(sampler2D tex, vec2 texCoord, vec2 viewportScale)",
          "#define texture2DLodCompat(sampler, texCoord, lod) texture2D(sampler, texCoord, lod)",
          "#define UNIFORM_BUFFER_END\n"},
         {"MSAA_AVAILABLE", "TEXTURE_OFFSET_AVAILABLE", "GL_ARB_texture_gather"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        const std::string header = ShaderUtils::BuildGlslHeader(c.dialect, c.stage);
        EXPECT_EQ(header, Golden(c.golden, header));
        for (const std::string& line : c.present) EXPECT_TRUE(Has(header, line)) << line;
        for (const std::string& line : c.absent) EXPECT_FALSE(Has(header, line)) << line;
    }
}

// A #version line has to come before everything in a shader but white space and comments, so each
// header must begin with it.
TEST(GlslHeader, EverySupportedVersionHasItsLine) {
    const std::pair<int, int> versions[] = {{1, 10}, {1, 20}, {1, 30}, {1, 40}, {1, 50},
                                            {3, 30}, {4, 0},  {4, 10}, {4, 20}, {4, 30},
                                            {4, 40}, {4, 50}, {4, 60}};
    for (const auto& [major, minor] : versions) {
        const std::string line = "\n#version " + std::to_string(major * 100 + minor) + "\n";
        SCOPED_TRACE(line);
        // rfind with position 0 can match only at the very start, which makes this a test for a
        // prefix. For {4, 50} the header must open with an empty line and then #version 450.
        EXPECT_EQ(ShaderUtils::BuildGlslHeader(Dialect(major, minor), VertexStage).rfind(line, 0),
                  0u);
    }
}

TEST(GlslHeaderDeathTest, RefusesOtherVersions) {
    // The threadsafe style runs the test binary anew for each death check instead of going on in a
    // plain fork, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The minor number has two digits: {4, 5} means 405 and is refused, although {4, 50} is
    // supported.
    const std::pair<int, int> versions[] = {{3, 20}, {2, 0}, {2, 10}, {1, 60}, {4, 5}, {0, 0}};
    for (const auto& [major, minor] : versions) {
        SCOPED_TRACE(std::to_string(major) + "." + std::to_string(minor));
        // No slash may stand between the message and libs/, so the pattern also requires the
        // reported source path to be relative to the source root; an absolute path would not
        // match.
        EXPECT_DEATH(
            (void)ShaderUtils::BuildGlslHeader(Dialect(major, minor), FragmentStage),
            "Unsupported GLSL shader language version[^/]*libs/hal/render/ShaderUtils\\.cpp\\(");
    }
}

// The boundary lies between 1.20 and 1.30. From 1.30 on, in and out are words of the language, so
// both strings are empty and there is nothing to define or undo.
TEST(GlslHeader, VaryingPairOnlyForOldVersions) {
    for (const auto& [major, minor, old] :
         {std::tuple{1, 10, true}, {1, 20, true}, {1, 30, false}, {3, 30, false}, {4, 50, false}}) {
        SCOPED_TRACE(major * 100 + minor);
        EXPECT_EQ(ShaderUtils::GetVaryingCompatDefines(major, minor),
                  old ? "\n#define in varying\n#define out varying\n" : "");
        EXPECT_EQ(ShaderUtils::GetVaryingCompatUndefs(major, minor),
                  old ? "\n#ifdef in\n#undef in\n#endif\n#ifdef out\n#undef out\n#endif\n" : "");
    }
}

TEST(GlslHeader, CubeFunctionsFollowTheConversionText) {
    const std::string conversion = ShaderLibrary::GetSource(ShaderLibrary::ConversionUtilsId);
    for (const bool hardware : {true, false}) {
        SCOPED_TRACE(hardware);
        const std::string text = ShaderUtils::BuildCubeSrgbFunctions(hardware);
        // The conversion text must come first, because the cube functions call SRGBToLinear and
        // GLSL needs a function declared before it is used.
        ASSERT_EQ(text.rfind(conversion, 0), 0u);
        EXPECT_TRUE(Has(text, "vec4 textureCubeSRGB(samplerCube sampler, vec3 reflDir)\n"));
        EXPECT_TRUE(Has(text, "textureCube(sampler, reflDir, lod)"));
        EXPECT_TRUE(Has(text, "textureCubeLodCompat(sampler, reflDir, lod)"));
        // Counts the conversion calls in the text, each search starting one character after the
        // last match.
        const std::size_t conversions = [&] {
            std::size_t n = 0;
            for (std::size_t at = text.find("SRGBToLinear(texel.rgb)"); at != std::string::npos;
                 at = text.find("SRGBToLinear(texel.rgb)", at + 1)) {
                ++n;
            }
            return n;
        }();
        // With hardware set, no conversion may be written into the shader, or the texel would be
        // converted twice. Without it there are three such calls.
        EXPECT_EQ(conversions, hardware ? 0u : 3u);
    }
}

// The device's version and capabilities choose the header.
class DeviceDialectTest : public testing::Test {
protected:
    // The order matters: FromDevice reads the capabilities when it is called, so a value changed
    // later would not reach m_dialect.
    void SetUp() override {
        DeviceCapabilities& caps = RenderDevice::Create().MutableCaps();
        caps.shadingLanguageMajor = 4;
        caps.shadingLanguageMinor = 50;
        caps.textureGather = true;
        caps.uniformBuffers = true;
        m_dialect = GlslDialect::FromDevice();
    }
    // The device is reached through static functions and shared by the whole program, so it is
    // destroyed here to keep these capabilities out of later tests.
    void TearDown() override { RenderDevice::Destroy(); }

    GlslDialect m_dialect;
};

TEST_F(DeviceDialectTest, ClientStageTextsAreHeaderAndFile) {
    EXPECT_EQ(m_dialect.Version(), 450);
    // Id 1 gets the vertex header and id 4 the fragment one, so the store picks the stage from the
    // id.
    EXPECT_EQ(
        ClientShaderStore::CreateShaderSource(1),
        ShaderUtils::BuildGlslHeader(m_dialect, VertexStage) + ClientShaderStore::GetSource(1));
    EXPECT_EQ(
        ClientShaderStore::CreateShaderSource(4),
        ShaderUtils::BuildGlslHeader(m_dialect, FragmentStage) + ClientShaderStore::GetSource(4));
    // Ids without a shader, here 7 and -1, give an empty string and not a header with nothing
    // after it.
    EXPECT_EQ(ClientShaderStore::CreateShaderSource(7), "");
    EXPECT_EQ(ClientShaderStore::CreateShaderSource(-1), "");
}

TEST_F(DeviceDialectTest, SourcesStartWithTheDeviceHeader) {
    ShaderSource vertex = ShaderSource::MakeVertex();
    // Streaming appends plain text: the number becomes the characters 42, with no newline added
    // after it.
    vertex << "void main() {}\n" << 42;
    EXPECT_EQ(vertex.Stage(), VertexStage);
    // The header comes here from the overload taking a major and a minor number, which has to give
    // the same text as the device's own dialect.
    EXPECT_EQ(vertex.Text(),
              ShaderUtils::BuildGlslHeader(4, 50, VertexStage) + "void main() {}\n42");
    // With nothing streamed in, the text is exactly the header.
    EXPECT_EQ(ShaderSource::MakeFragment().Text(),
              ShaderUtils::BuildGlslHeader(m_dialect, FragmentStage));
    // Without arguments the version is taken from the device. That is 4.50 here, so no varying
    // defines are needed.
    EXPECT_EQ(ShaderUtils::GetVaryingCompatDefines(), "");
}

}  // namespace
}  // namespace mrth::render
