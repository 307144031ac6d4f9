// Shared library formulas drawn on llvmpipe and read back against a CPU
// reference: float packing, luminance, HDR scale, second-order irradiance
// and the cube-face directions of the face blend.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "hal/render/EmbeddedTextStore.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/ShaderLibrary.h"
#include "hal/render/VertexLayout.h"
#include "hal/render/tests/GlTestWindow.h"
#include "rendertest/GlDriverPin.h"
#include "rendertest/ShaderGlHarness.h"
#include "tarnwick/morvith3/gpu/shaderlib/ProgramTexts.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderProgramTable.h"
#include "tarnwick/morvith3/gpu/shaderlib/tests/ProgramGlFixture.h"
#include "tarnwick/morvith3/gpu/shaderlib/tests/ShaderLibTestSupport.h"

namespace mrth::tarnwick {
namespace {

using render::gl;

// Vertex format codes of float vectors.
constexpr std::uint32_t FormulaF2 = 1, FormulaF3 = 2;

// Matches FormulaQuad: three floats of position, then two of texture coordinate, five floats a
// vertex. The check is an expectation because a function that returns a value cannot use the
// ASSERT macros.
render::VertexLayout FormulaQuadLayout() {
    std::vector<render::VertexAttributeDesc> attributes = {
        render::VertexAttributeDesc::Make(0, "aPos", FormulaF3, false, 0, 0),
        render::VertexAttributeDesc::Make(0, "aTexCoord", FormulaF2, false, 0, 0)};
    render::VertexLayout layout;
    EXPECT_TRUE(layout.SetAttributes(attributes));
    return layout;
}

// Four vertices as x, y, z, u, v in triangle-strip order: lower left, lower right, upper left,
// upper right. They cover the whole target, and u and v grow with the window's x and y, which the
// face blend test relies on when it works out u and v from a pixel.
const std::vector<float> FormulaQuad = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0,
                                        -1, 1,  0, 0, 1, 1, 1,  0, 1, 1};

// Turns a GLSL expression into numbers that a test can compare with its own CPU result. Each call
// links a new program and draws into a new target, so no program or pixel is carried from one call
// to the next.
class LibraryFormulasGlTest : public test::ProgramGlFixture {
protected:
    // Draws `expression` (a vec4) over a 1 x 1 target, after a full stage
    // start and `functions`; returns the pixel.
    std::vector<float> Evaluate(const std::string& functions, const std::string& expression) {
        // Empty masks let no effect through, so the start is the header, the empty defines block
        // and the mandatory fragments. The packing functions can be called with no extra text
        // because they come with that start.
        const test::MaskedDescriptor start(StageStart::Full, {}, {});
        // Both strings are pasted in as they are. The functions must be complete definitions,
        // since they stand at file scope before main, and a scalar result has to be wrapped as
        // vec4(...) by the caller.
        const std::string fragment = start.GetSource({}, m_caps) + functions +
                                     "void main()\n{\n    gl_FragColor = " + expression + ";\n}\n";
        render::ShaderSource vertex(render::VertexStage, m_caps.dialect);
        vertex << "attribute vec3 aPos;\nvoid main()\n{\n    gl_Position = vec4(aPos, 1.0);\n}\n";
        std::string log;
        const render::VertexLayout layout = FormulaQuadLayout();
        const GLuint program = render::test::LinkProgram(vertex.Text(), fragment, layout, log);
        // A failed link is reported with its log but does not stop the function, which still has
        // to return a pixel.
        EXPECT_NE(program, 0u) << log;
        const render::test::RenderTargetForTest target(1, 1);
        render::test::DrawVertices(program, layout, FormulaQuad, GL_TRIANGLE_STRIP);
        // The program can go before the pixel is read, because the result is already in the
        // target.
        gl.DeleteProgram(program);
        // Values come back unclamped: the HDR test expects 4.95 from here.
        return target.Pixel(0, 0);
    }
};

// The mod variant of the float packing, as the texts compute it.
std::array<float, 4> ModPack(float v) {
    // Works in double precision, so that the large multipliers below do not eat up the digits that
    // the fractions need.
    const auto fract = [](double x) { return x - std::floor(x); };
    // For v = 0.25 the products are 0.25, 63.75, 16256.25 and 4145343.75, which leaves the
    // fractions 0.25, 0.75, 0.25 and 0.75.
    std::array<double, 4> e = {fract(v), fract(255.0 * v), fract(65025.0 * v),
                               fract(16581375.0 * v)};
    // Taking 1/255 of the next fraction away leaves a whole number of 255ths in the first three
    // channels. For v = 0.25 the first is 0.25 - 0.75 / 255 = 63 / 255. Weighted by 1, 1/255,
    // 1/65025 and 1/16581375, the four add up to v again, as long as v is at least 0 and below 1.
    return {static_cast<float>(e[0] - e[1] / 255.0), static_cast<float>(e[1] - e[2] / 255.0),
            static_cast<float>(e[2] - e[3] / 255.0), static_cast<float>(e[3])};
}

TEST_F(LibraryFormulasGlTest, FloatPackingUsesTheModVariantAndRoundTrips) {
    // The values stay below 1, because the fraction of 1.0 is 0 and the round trip would lose it.
    for (const float v : {0.0f, 0.25f, 0.5f, 0.123456f, 0.999f}) {
        SCOPED_TRACE(v);
        // std::to_string writes six decimals, enough for each of these values, and with them the
        // decimal point that makes the text a GLSL float literal.
        const std::string value = std::to_string(v);
        const std::vector<float> packed = Evaluate("", "PackFloatToRGBA(" + value + ")");
        const std::array<float, 4> expected = ModPack(v);
        // Only the first two bytes matter at float precision.
        EXPECT_NEAR(packed[0], expected[0], 1e-5f);
        // The tolerance is wider than for the first channel because the shader's rounding error in
        // v is multiplied by 255 here.
        EXPECT_NEAR(packed[1], expected[1], 2e-3f);
        const std::vector<float> back =
            Evaluate("", "vec4(UnpackRGBAToFloat(PackFloatToRGBA(" + value + ")))");
        // The round trip is held to the tight tolerance, since the second channel's error is
        // divided by 255 again when it is unpacked.
        EXPECT_NEAR(back[0], v, 1e-5f);
    }
}

TEST_F(LibraryFormulasGlTest, LuminanceWeightsAndHdrScale) {
    const std::string luminance = render::ShaderLibrary::GetSource(
        render::ShaderLibrary::Store().FindName("LuminanceUtils.inc"));
    const std::vector<float> l = Evaluate(luminance, "vec4(Luminance(vec3(0.5, 0.25, 1.0)))");
    // The weights add up to 1, so white keeps a luminance of 1. This colour gives 0.10625 +
    // 0.17885 + 0.0721 = 0.3572.
    EXPECT_NEAR(l[0], 0.2125f * 0.5f + 0.7154f * 0.25f + 0.0721f * 1.0f, 1e-6f);

    const std::vector<float> h =
        Evaluate(ProgramTexts::HdrScaleFunction(), "HDRScale(vec4(0.1, 0.2, 0.3, 0.7), 0.5)");
    // The second argument moves the scale from 1 at 0 to 32 at 1. At 0.5 it is 16.5, so the colour
    // becomes 1.65, 3.3 and 4.95.
    const float scale = 1.0f + 0.5f * 31.0f;
    EXPECT_NEAR(h[0], 0.1f * scale, 1e-5f);
    EXPECT_NEAR(h[1], 0.2f * scale, 1e-5f);
    EXPECT_NEAR(h[2], 0.3f * scale, 1e-5f);
    // Alpha must come through unscaled.
    EXPECT_NEAR(h[3], 0.7f, 1e-6f);
}

TEST_F(LibraryFormulasGlTest, SecondOrderIrradiance) {
    // Seven coefficient vectors and a normal; the CPU sums the same terms.
    const float c[7][4] = {{0.1f, 0.2f, 0.3f, 0.4f},   {0.5f, -0.1f, 0.2f, 0.3f},
                           {-0.2f, 0.4f, 0.1f, 0.6f},  {0.3f, 0.1f, -0.4f, 0.2f},
                           {0.05f, 0.2f, 0.3f, -0.1f}, {0.2f, -0.3f, 0.1f, 0.4f},
                           {0.7f, 0.2f, 0.9f, 0.0f}};
    // A unit vector: 0.2304 + 0.36 + 0.4096 = 1. The same three numbers are written out again in
    // the shader call below, so change both together.
    const float n[3] = {0.48f, 0.6f, 0.64f};
    // The coefficients are written into the shader as literals from the same array that the CPU
    // sum reads, so the two sides cannot drift apart.
    std::string body = "vec4 IrradianceUnderTest()\n{\n    vec4 c[7];\n";
    for (int i = 0; i < 7; ++i) {
        body += "    c[" + std::to_string(i) + "] = vec4(" + std::to_string(c[i][0]) + ", " +
                std::to_string(c[i][1]) + ", " + std::to_string(c[i][2]) + ", " +
                std::to_string(c[i][3]) + ");\n";
    }
    body += "    return vec4(EvaluateSHLighting2ndOrder(vec3(0.48, 0.6, 0.64), c), 1.0);\n}\n";
    const std::vector<float> pixel =
        Evaluate(ProgramTexts::IrradianceDeclarations() + ProgramTexts::IrradianceFunction() + body,
                 "IrradianceUnderTest()");
    // The linear terms: the normal with a constant 1, so the w of the first three vectors is the
    // constant part of each channel.
    const float m[4] = {n[0], n[1], n[2], 1.0f};
    // The quadratic terms in the order xy, yz, zz, zx. The remaining one, xx - yy, is added on its
    // own below.
    const float b[4] = {n[0] * n[1], n[1] * n[2], n[2] * n[2], n[2] * n[0]};
    const auto dot4 = [](const float* x, const float* y) {
        return x[0] * y[0] + x[1] * y[1] + x[2] * y[2] + x[3] * y[3];
    };
    for (int k = 0; k < 3; ++k) {
        // Vectors 0 to 2 hold the linear part of red, green and blue, 3 to 5 the quadratic part,
        // and vector 6 one factor a channel. For red this is 0.76 + 0.0224 - 0.09072 = 0.69168.
        const float expected =
            dot4(m, c[k]) + dot4(b, c[3 + k]) + c[6][k] * (n[0] * n[0] - n[1] * n[1]);
        EXPECT_NEAR(pixel[static_cast<std::size_t>(k)], expected, 1e-5f) << k;
    }
}

// Face and texel that GL samples for a direction in a 2 x 2 cube map.
std::array<int, 3> CubeTexel(float x, float y, float z) {
    // The component with the largest magnitude picks the face, and the other two, divided by it,
    // give the position on that face. The direction must not be zero, or the division has no
    // meaning.
    const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    int face = 0;
    float sc = 0, tc = 0, ma = 0;
    // On a tie x wins over y, and y over z. The test's directions have one component of 1 and two
    // of 0.5 in magnitude, so they do not depend on this choice.
    if (ax >= ay && ax >= az) {
        face = x > 0 ? 0 : 1;
        sc = x > 0 ? -z : z;
        tc = -y;
        ma = ax;
    } else if (ay >= az) {
        face = y > 0 ? 2 : 3;
        sc = x;
        tc = y > 0 ? z : -z;
        ma = ay;
    } else {
        face = z > 0 ? 4 : 5;
        sc = z > 0 ? x : -x;
        tc = -y;
        ma = az;
    }
    // Moves the range from [-1, 1] to [0, 1]. The direction (1, 0.5, -0.5) is on face 0 with sc =
    // 0.5 and tc = -0.5, so s = 0.75 and t = 0.25, which is texel (1, 0).
    const float s = (sc / ma + 1.0f) * 0.5f, t = (tc / ma + 1.0f) * 0.5f;
    // The clamp is for the far edge: s = 1 would give index 2, one past the last texel.
    return {face, std::min(1, static_cast<int>(s * 2.0f)), std::min(1, static_cast<int>(t * 2.0f))};
}

// The direction the face blend writes for face f at texture coordinate uv.
std::array<float, 3> FaceBlendDirection(int face, float u, float v) {
    // Each case undoes CubeTexel's choice for that face, so that s comes out as u and t as v. Face
    // 0 at u = 0.75, v = 0.25 gives (1, 0.5, -0.5), the direction traced above. Faces are in GL
    // order: +X, -X, +Y, -Y, +Z, -Z.
    switch (face) {
        case 0:
            return {1.0f, 2.0f * (1.0f - v) - 1.0f, 2.0f * (1.0f - u) - 1.0f};
        case 1:
            return {-1.0f, 2.0f * (1.0f - v) - 1.0f, 2.0f * u - 1.0f};
        case 2:
            return {2.0f * u - 1.0f, 1.0f, 2.0f * v - 1.0f};
        case 3:
            return {2.0f * u - 1.0f, -1.0f, 2.0f * (1.0f - v) - 1.0f};
        case 4:
            return {2.0f * u - 1.0f, 2.0f * (1.0f - v) - 1.0f, 1.0f};
        default:
            return {2.0f * (1.0f - u) - 1.0f, 2.0f * (1.0f - v) - 1.0f, -1.0f};
    }
}

// Gives all 24 texels of a small cube map different values, draws each face through program 24 and
// checks that every pixel reads the texel that the two CPU functions above predict. A flipped or
// swapped axis in the shader would show up as another texel's number.
TEST_F(LibraryFormulasGlTest, FaceBlendLooksAlongEachCubeFace) {
    // Texel (s, t) of face f holds f * 4 + t * 2 + s, scaled to [0, 1).
    GLuint cube = 0;
    gl.ActiveTexture(GL_TEXTURE0);
    gl.GenTextures(1, &cube);
    gl.BindTexture(GL_TEXTURE_CUBE_MAP, cube);
    for (int face = 0; face < 6; ++face) {
        float texels[4];
        // Multiples of 1/32 are exact in a float. Texel 3 of face 2 holds 11 / 32 = 0.34375.
        for (int i = 0; i < 4; ++i) texels[i] = static_cast<float>(face * 4 + i) / 32.0f;
        // The six face targets have consecutive values, so adding the face number to the first one
        // is enough.
        gl.TexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GL_R32F, 2, 2,
                      0, GL_RED, GL_FLOAT, texels);
    }
    // Nearest filtering returns a texel's own value with no blending. It is also needed for the
    // texture to be usable, since the default minifying filter reads mipmap levels and only level
    // 0 is filled.
    gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    ShaderCaps caps = m_caps;
    // The stored values are expected back unchanged, so sRGB textures are switched off, in a copy
    // that leaves the fixture's capabilities alone.
    caps.srgbTextures = false;
    const ShaderProgramEntry& entry = ShaderProgramTable::Global().Entry(24);
    std::string log;
    const render::VertexLayout layout = FormulaQuadLayout();
    const GLuint program = render::test::LinkProgram(
        entry.vertex->GetSource({}, caps), entry.fragment->GetSource({}, caps), layout, log);
    ASSERT_NE(program, 0u) << log;
    // Both samplers read the one cube map on unit 0, so the two inputs of the blend are the same.
    render::test::SetUniform1i(program, "sTextureCubeA", 0);
    render::test::SetUniform1i(program, "sTextureCubeB", 0);
    render::test::SetUniform1f(program, "uLerpValue", 0.0f);
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        render::test::SetUniform1i(program, "uCubemapFace", face);
        // Pixel centres sit at a quarter and three quarters of the face,
        // which fall inside distinct texels.
        const render::test::RenderTargetForTest target(2, 2);
        render::test::DrawVertices(program, layout, FormulaQuad, GL_TRIANGLE_STRIP);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                // Pixel 0 gives 0.25 and pixel 1 gives 0.75.
                const float u = (static_cast<float>(x) + 0.5f) * 0.5f;
                const float v = (static_cast<float>(y) + 0.5f) * 0.5f;
                const std::array<float, 3> d = FaceBlendDirection(face, u, v);
                const std::array<int, 3> texel = CubeTexel(d[0], d[1], d[2]);
                // Checks the CPU reference itself: the direction must lead back to the face it was
                // made for.
                EXPECT_EQ(texel[0], face);
                // CubeTexel returns face, s, t, while the texels are numbered t * 2 + s, hence the
                // swapped indices. Face 0 at pixel (1, 0) expects 1 / 32.
                const float expected =
                    static_cast<float>(texel[0] * 4 + texel[2] * 2 + texel[1]) / 32.0f;
                EXPECT_FLOAT_EQ(target.Pixel(x, y)[0], expected) << x << "," << y;
            }
        }
    }
    gl.DeleteProgram(program);
    gl.DeleteTextures(1, &cube);
}

}  // namespace
}  // namespace mrth::tarnwick

namespace mrth::tarnwick {
namespace {

// A device of the old dialect: GLSL 1.20 on a compatibility context, where
// the in/out pair of the library becomes varying.
TEST(LibraryOldDialectGlTest, GuiLinksUnderGlsl120) {
    std::string error;
    // Held until the end of the test, because every GL call below needs this context.
    const auto context = render::test::GlContextScope::Create(0, 0, error);
    ASSERT_NE(context, nullptr) << error;
    // Set by hand and not probed, so that the text is written for GLSL 1.20 whatever the driver
    // could offer.
    ShaderCaps caps;
    caps.dialect.major = 1;
    caps.dialect.minor = 20;
    // With explicit levels: the header's bias form of texture2DLodCompat is
    // a fragment-only call, which the vertex stage's shared files cannot use.
    caps.dialect.shaderTextureLod = true;
    const ShaderProgramEntry& entry = ShaderProgramTable::Global().Entry(16);
    for (const EffectFlags& request :
         {EffectFlags(), EffectFlags{Effect::VERTEX_COLOUR},
          EffectFlags{Effect::DIFFUSE_MAP, Effect::VERTEX_COLOUR, Effect::GUI_MIPMAP}}) {
        const std::string vertex = entry.vertex->GetSource(request, caps);
        const std::string fragment = entry.fragment->GetSource(request, caps);
        // Without this a header for a newer dialect could link and hide that the old one was not
        // tried.
        ASSERT_NE(vertex.find("#version 120"), std::string::npos);
        std::string log;
        const GLuint program = render::test::LinkProgram(vertex, fragment, {}, log);
        EXPECT_NE(program, 0u) << log;
        // GL ignores the deletion of program 0, so a failed link needs no special case.
        render::gl.DeleteProgram(program);
    }
}

}  // namespace
}  // namespace mrth::tarnwick

namespace mrth::tarnwick {
namespace {

// The library's post-processing and test programs, and the shared files no
// program of the table reads, compile on their own with and without their
// switches.
TEST_F(LibraryFormulasGlTest, StandaloneFilesCompile) {
    const char* const postProcessing[] = {"ALUPerf.fs",
                                          "BilateralBlur.fs",
                                          "BilateralUpsample.fs",
                                          "BrightPass.fs",
                                          "Debug.fs",
                                          "DepthDownsample.fs",
                                          "DepthOfField.fs",
                                          "DepthOfFieldFilter.fs",
                                          "DepthOfFieldFocus.fs",
                                          "DepthOfFieldSceneBlur.fs",
                                          "DualFilteringBlur.fs",
                                          "EquirectangularFromCubemap.fs",
                                          "GaussianBlur.fs",
                                          "KawaseBlur.fs",
                                          "OutlineAndShadow.fs",
                                          "ToneMapBloom.fs",
                                          "VolumetricScattering.fs"};
    // The first set leaves every switch off, the second turns on many at once, and the third pairs
    // colour correction with the texture array, which the second set leaves out.
    const char* const switchSets[] = {
        "",
        "#define MSAA\n#define DOWNSAMPLE_PASS\n#define SCENE_BLUR_NEAR\n#define SCENE_BLUR_FAR\n"
        "#define BRIGHT_PASS_TONEMAP_ENABLED\n#define TONE_MAPPING_ENABLED\n#define BLOOM_ENABLED\n"
        "#define BLUE_SHIFT_ENABLED\n#define COLOUR_CORRECTION_ENABLED\n#define OUTPUT_SRGB\n"
        "#define OUTPUT_SCATTERING_ONLY\n",
        "#define COLOUR_CORRECTION_ENABLED\n#define USE_TEXTURE_ARRAY\n"};
    render::EmbeddedTextStore& store = render::ShaderLibrary::Store();
    const auto text = [&](const char* name) {
        // Copied into a std::string so that the pieces can be joined with +, which two character
        // pointers do not allow.
        return std::string(render::ShaderLibrary::GetSource(store.FindName(name)));
    };
    // Two devices, 17 files and three switch sets make 102 compiles.
    for (const auto& [device, caps] :
         {std::pair<const char*, ShaderCaps>{"probed", ShaderCaps::FromDevice()},
          std::pair<const char*, ShaderCaps>{"no blocks", m_caps}}) {
        const test::MaskedDescriptor start(StageStart::Full, {}, {});
        for (const char* name : postProcessing) {
            for (const char* switches : switchSets) {
                SCOPED_TRACE(testing::Message() << device << ", " << name << "\n" << switches);
                ASSERT_FALSE(text(name).empty());
                std::string log;
                // The switches go between the start and the file: after the header, which must
                // come first, and before the conditionals that test them.
                EXPECT_TRUE(render::test::CompileStage(
                    GL_FRAGMENT_SHADER, start.GetSource({}, caps) + switches + text(name), log))
                    << log;
            }
        }
        // This vertex file gets the bare header only, with no defines block and no mandatory
        // fragments, so it has to compile without them.
        render::ShaderSource vertex(render::VertexStage, caps.dialect);
        vertex << text("ALUPerf.vs");
        std::string log;
        EXPECT_TRUE(render::test::CompileStage(GL_VERTEX_SHADER, vertex.Text(), log)) << log;
        // Shared files no program reads, with what they expect declared first.
        const std::string shared =
            start.GetSource({}, caps) + ProgramTexts::ViewportMapUniforms() +
            text("Shared/EnvMapping.inc") + text("Shared/EnvLightingUtils.inc") +
            text("Shared/LightingUtils.inc") + text("Shared/ModelGeometryUtils.inc") +
            text("Shared/TextureCompression.inc") + text("Shared/ViewportMap/ViewportMap.inc") +
            text("lighting/Lighting.inc") + text("lighting/ShadowUtils.inc") +
            text("Shared/VolumetricScattering/ApplyVolumetrics.inc") +
            text("RGBLogLuminanceCompute.inc") +
            "void main()\n{\n    gl_FragColor = vec4(1.0);\n}\n";
        // All of the shared files are in one stage, so they must also live together without
        // clashing names. The order in which they are joined is part of the test, because GLSL
        // needs a name declared before it is used.
        EXPECT_TRUE(render::test::CompileStage(GL_FRAGMENT_SHADER, shared, log)) << log;
    }
}

}  // namespace
}  // namespace mrth::tarnwick
