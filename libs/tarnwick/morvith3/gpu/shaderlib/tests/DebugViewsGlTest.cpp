// The tangent and bitangent debug views of the lit model and terrain
// programs, drawn on llvmpipe over a full-target quad: each view replaces
// the lit colour only while uDebugReturn is set, and shows the frame the
// normal-map code builds.
#include <cmath>
#include <string>
#include <vector>

#include "hal/render/GlDispatch.h"
#include "hal/render/VertexLayout.h"
#include "rendertest/ShaderGlHarness.h"
#include "tarnwick/morvith3/gpu/shaderlib/tests/ProgramGlFixture.h"
#include "tarnwick/morvith3/gpu/shaderlib/tests/ProgramMatrix.h"

namespace mrth::tarnwick {
namespace {

using render::gl;

constexpr int ModelGeometryProgram = 1;
constexpr int TerrainProgram = 7;

render::VertexLayout DebugViewLayout(int program) {
    // Vertex format codes of float vectors.
    constexpr std::uint32_t Float2 = 1, Float3 = 2, Float4 = 3;
    std::vector<render::VertexAttributeDesc> attributes;
    const auto add = [&](const char* name, std::uint32_t format) {
        attributes.push_back(render::VertexAttributeDesc::Make(0, name, format, false, 0, 0));
    };
    if (program == TerrainProgram) {
        add("aVertexPosition", Float3);
        add("aVertexNormal_FogProportion", Float4);
    } else {
        add("aVertexPosition_BoneLabel", Float4);
        add("aVertexNormal_BatchFlags", Float4);
        add("aVertexTangent", Float4);
        add("aTextureUV", Float2);
    }
    render::VertexLayout layout;
    EXPECT_TRUE(layout.SetAttributes(attributes));
    return layout;
}

struct Vec3 {
    float x, y, z;
};

// A triangle strip over the whole target with one normal and tangent. The
// model's texture coordinate turns with the target: u grows upwards and v
// to the left, so a tangent from screen derivatives points up, away from
// the x that stands in where none can be derived.
std::vector<float> DebugViewQuad(int program, Vec3 normal, Vec3 tangent, float handedness) {
    std::vector<float> out;
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& c : corners) {
        if (program == TerrainProgram) {
            out.insert(out.end(), {c[0], c[1], 0, normal.x, normal.y, normal.z, 0});
        } else {
            out.insert(out.end(), {c[0], c[1], 0, 0, normal.x, normal.y, normal.z, 0, tangent.x,
                                   tangent.y, tangent.z, handedness, (c[1] + 1) * 0.5f,
                                   (1 - c[0]) * 0.5f});
        }
    }
    return out;
}

// Column-major model matrices.
constexpr float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// A quarter turn about z: x goes to y, y to -x.
constexpr float QuarterTurn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct DebugViewCase {
    const char* name;
    int program;
    EffectFlags request;
    const float* modelMatrix;
    Vec3 normal;
    Vec3 tangent;
    float handedness;
    Vec3 expectedTangent;
    Vec3 expectedBitangent;
};

// The expected frames, from the quad's normal (0, 0, 1) for the models.
const DebugViewCase DebugViewCases[] = {
    // The vertex tangent (0.6, 0.8, 0) turned to (-0.8, 0.6, 0); the
    // bitangent is n x t times the tangent's w.
    {"vertex tangent",
     ModelGeometryProgram,
     {Effect::TEXTURE_ATLAS, Effect::NORMAL_MAP},
     QuarterTurn,
     {0, 0, 1},
     {0.6f, 0.8f, 0},
     1,
     {-0.8f, 0.6f, 0},
     {-0.6f, -0.8f, 0}},
    {"vertex tangent, mirrored",
     ModelGeometryProgram,
     {Effect::TEXTURE_ATLAS, Effect::NORMAL_MAP},
     QuarterTurn,
     {0, 0, 1},
     {0.6f, 0.8f, 0},
     -1,
     {-0.8f, 0.6f, 0},
     {0.6f, 0.8f, 0}},
    {"vertex tangent, metalness material",
     ModelGeometryProgram,
     {Effect::MX7_MATERIAL, Effect::TEXTURE_ATLAS, Effect::NORMAL_MAP},
     QuarterTurn,
     {0, 0, 1},
     {0.6f, 0.8f, 0},
     1,
     {-0.8f, 0.6f, 0},
     {-0.6f, -0.8f, 0}},
    // Per fragment the vertex tangent is ignored: u grows along +y.
    {"per-fragment tangent",
     ModelGeometryProgram,
     {Effect::TEXTURE_ATLAS, Effect::NORMAL_MAP, Effect::PER_FRAGMENT_TANGENTS},
     Identity,
     {0, 0, 1},
     {0.6f, 0.8f, 0},
     1,
     {0, 1, 0},
     {-1, 0, 0}},
    // Without a normal map there is no vertex tangent to read.
    {"no normal map",
     ModelGeometryProgram,
     {Effect::TEXTURE_ATLAS},
     Identity,
     {0, 0, 1},
     {0.6f, 0.8f, 0},
     1,
     {0, 1, 0},
     {-1, 0, 0}},
    {"no normal map, metalness material",
     ModelGeometryProgram,
     {Effect::MX7_MATERIAL, Effect::TEXTURE_ATLAS},
     Identity,
     {0, 0, 1},
     {0.6f, 0.8f, 0},
     1,
     {0, 1, 0},
     {-1, 0, 0}},
    // Untextured, nothing gives a direction: x.
    {"untextured", ModelGeometryProgram, {}, Identity, {0, 0, 1}, {0.6f, 0.8f, 0}, 1, {1, 0, 0},
     {0, 1, 0}},
    // Terrain: t = normalize(n x z), b = t x n; its vertex stage writes the
    // normal for the views alone.
    {"terrain", TerrainProgram, {}, Identity, {0.6f, 0.8f, 0}, {}, 1, {0.8f, -0.6f, 0}, {0, 0, 1}},
    {"terrain, sunlit",
     TerrainProgram,
     {Effect::SUNLIGHT_DIRECT_LIGHTING},
     Identity,
     {0.6f, 0.8f, 0},
     {},
     1,
     {0.8f, -0.6f, 0},
     {0, 0, 1}},
};

class DebugViewsGlTest : public test::ProgramGlFixture {
protected:
    // Draws the case's quad with `request` into a 4 x 4 target; returns
    // its pixels, row by row.
    std::vector<std::vector<float>> Draw(const DebugViewCase& c, const EffectFlags& request,
                                         float debugReturn) {
        const render::VertexLayout layout = DebugViewLayout(c.program);
        const test::ProgramTexts texts = test::BuildProgram(c.program, {request}, m_caps);
        std::string log;
        const GLuint program = render::test::LinkProgram(texts.vertex, texts.fragment, layout, log);
        EXPECT_NE(program, 0u) << log;
        if (program == 0) return {};
        gl.UseProgram(program);
        gl.UniformMatrix4fv(gl.GetUniformLocation(program, "uModelMatrix"), 1, GL_FALSE,
                            c.modelMatrix);
        render::test::SetIdentityMatrix(program, "uViewProjMatrix");
        render::test::SetUniform1f(program, "uVertexScale", 1.0f);
        render::test::SetUniform1f(program, "uDebugReturn", debugReturn);
        // A sunlit case's lit colour, away from black: the sun along the
        // normal.
        const float sunColour[3] = {0.5f, 0.5f, 0.5f};
        const float sunDirection[3] = {c.normal.x, c.normal.y, c.normal.z};
        gl.Uniform3fv(gl.GetUniformLocation(program, "uSunColour"), 1, sunColour);
        gl.Uniform3fv(gl.GetUniformLocation(program, "uInvSunDirection"), 1, sunDirection);
        const render::test::RenderTargetForTest target(4, 4);
        render::test::DrawVertices(program, layout,
                                   DebugViewQuad(c.program, c.normal, c.tangent, c.handedness),
                                   GL_TRIANGLE_STRIP);
        std::vector<std::vector<float>> pixels;
        for (int y = 0; y < target.Height(); ++y) {
            for (int x = 0; x < target.Width(); ++x) pixels.push_back(target.Pixel(x, y));
        }
        gl.DeleteProgram(program);
        return pixels;
    }
};

float LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
    float largest = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = std::fmax(largest, std::fabs(a[i] - b[i]));
    return largest;
}

TEST_F(DebugViewsGlTest, TangentViewsShowTheNormalMapFrameOnlyWhenAsked) {
    for (const DebugViewCase& c : DebugViewCases) {
        const std::vector<std::vector<float>> lit = Draw(c, c.request, 1.0f);
        ASSERT_EQ(lit.size(), 16u) << c.name;
        for (const auto& [view, frame] :
             {std::pair<Effect, Vec3>{Effect::DEBUG_TANGENTS, c.expectedTangent},
              std::pair<Effect, Vec3>{Effect::DEBUG_BITANGENTS, c.expectedBitangent}}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << EffectName(static_cast<int>(view)));
            EffectFlags request = c.request;
            request.Set(view);
            const std::vector<float> expected = {frame.x * 0.5f + 0.5f, frame.y * 0.5f + 0.5f,
                                                 frame.z * 0.5f + 0.5f, 1.0f};
            const std::vector<std::vector<float>> shown = Draw(c, request, 1.0f);
            const std::vector<std::vector<float>> gated = Draw(c, request, 0.0f);
            ASSERT_EQ(shown.size(), lit.size());
            ASSERT_EQ(gated.size(), lit.size());
            for (std::size_t i = 0; i < lit.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_LT(LargestDifference(shown[i], expected), 1e-4f);
                EXPECT_GT(LargestDifference(shown[i], lit[i]), 0.05f);
                EXPECT_LT(LargestDifference(gated[i], lit[i]), 1e-5f);
            }
        }
    }
}

}  // namespace
}  // namespace mrth::tarnwick
