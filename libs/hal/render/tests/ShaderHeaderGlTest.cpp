// Every supported header, with a trivial body, compiles on llvmpipe: a
// compatibility context for GLSL 1.10 to 1.30, a core one for 1.40 to 4.50.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hal/render/GlDispatch.h"
#include "hal/render/ShaderUtils.h"
#include "rendertest/ShaderGlHarness.h"

namespace mrth::render {
namespace {

// Builds the GLSL header for each listed version, with and without texture gather, appends a small
// body and compiles the result in a live GL context. Both tests go through ExpectVersionsCompile
// and differ only in the context and the versions. The context has to exist before the first
// compile and stay in scope until the last.
struct Version {
    int major;
    int minor;
};

// What llvmpipe offers, and the same without texture gather (the header then
// writes its own gather function).
GlslDialect Dialect(const Version& version, bool gather) {
    GlslDialect dialect;
    dialect.major = version.major;
    dialect.minor = version.minor;
    dialect.textureGather = gather;
    dialect.shaderTextureLod = true;
    dialect.multisampleTextures = true;
    dialect.uniformBuffers = true;
    dialect.maxTexelOffset = 7;
    return dialect;
}

// Uses attribute, Mat4ToMat3 and fma, so it compiles only if the header supplies whichever of them
// the version lacks.
constexpr const char* VertexBody = R"(attribute vec3 aPos;
out vec2 vTexCoord;
void main()
{
    vTexCoord = aPos.xy;
    gl_Position = vec4(Mat4ToMat3(mat4(1.0)) * aPos, fma(1.0, 1.0, 0.0));
}
)";

// Leans on the header for the uniform block macros, isNaN and, where the language has dropped it,
// gl_FragColor.
constexpr const char* FragmentBody = R"(in vec2 vTexCoord;
UNIFORM_BUFFER_BEGIN(Block)
uniform vec4 uTint;
UNIFORM_BUFFER_END
void main()
{
    gl_FragColor = isNaN(vTexCoord.x) ? vec4(0.0) : uTint;
}
)";

constexpr const char* ComputeBody = R"(layout (local_size_x = 1) in;
void main()
{
}
)";

void ExpectCompiles(const GlslDialect& dialect, std::uint32_t stage, const char* body) {
    const std::string text = ShaderUtils::BuildGlslHeader(dialect, stage) + body;
    std::string log;
    // On failure the log is followed by the whole source, as its line numbers count from the top
    // of the header.
    EXPECT_TRUE(test::CompileStage(stage, text, log)) << log << "\n" << text;
}

void ExpectVersionsCompile(const std::vector<Version>& versions) {
    for (const Version& version : versions) {
        SCOPED_TRACE(version.major * 100 + version.minor);
        for (const bool gather : {true, false}) {
            SCOPED_TRACE(gather ? "texture gather" : "no texture gather");
            const GlslDialect dialect = Dialect(version, gather);
            ExpectCompiles(dialect, VertexStage, VertexBody);
            ExpectCompiles(dialect, FragmentStage, FragmentBody);
            // Compute shaders entered core GLSL with 4.30. Version() is major * 100 + minor, so
            // 4.20 gives 420 and skips this stage.
            if (dialect.Version() >= 430) ExpectCompiles(dialect, ComputeStage, ComputeBody);
        }
    }
}

TEST(GlslHeaderGl, CompatibilityVersionsCompile) {
    std::string error;
    const auto context = test::GlContextScope::Create(0, 0, error);
    ASSERT_NE(context, nullptr) << error;
    ExpectVersionsCompile({{1, 10}, {1, 20}, {1, 30}});
}

TEST(GlslHeaderGl, CoreVersionsCompile) {
    std::string error;
    const auto context = test::GlContextScope::Create(4, 5, error);
    ASSERT_NE(context, nullptr) << error;
    ExpectVersionsCompile(
        {{1, 40}, {1, 50}, {3, 30}, {4, 0}, {4, 10}, {4, 20}, {4, 30}, {4, 40}, {4, 50}});
}

}  // namespace
}  // namespace mrth::render
