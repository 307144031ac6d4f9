// The primitive programs on llvmpipe: all link, and the ones with formulas
// of their own draw what they should.
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "hal/render/tests/ShaderProgramGlTest.h"

namespace mrth::render {
namespace {

using PrimShaderGlTest = ShaderProgramGlTest;

// Uses each program's own vertex layout, since attributes are tied to it at link time.
// Availability is asserted rather than skipped, so a program that drops out of the set on this
// driver is noticed.
TEST_F(PrimShaderGlTest, EveryProgramLinks) {
    const DeviceCapabilities& caps = m_device->Caps();
    for (std::int32_t i = 0; i < PRIM_SHADER_COUNT; ++i) {
        SCOPED_TRACE(PrimShaderTexts::Name(i));
        ASSERT_TRUE(PrimShaderTexts::IsAvailable(i, caps));  // llvmpipe has every feature
        const GLuint program = Link(PrimShaderTexts::Build(i, m_dialect),
                                    PrimShaderTexts::Layout(PrimShaderTexts::LayoutOf(i)));
        gl.DeleteProgram(program);
    }
}

// A full-window quad of the texture-and-colour layout: clip position,
// texture coordinate (0, 0) at the lower left, white.
std::vector<float> TextureColourQuad() {
    // Nine floats per vertex: three of position, two of texture coordinate, four of colour, in
    // triangle strip order.
    return {-1, -1, 0, 0, 0, 1, 1, 1, 1,  //
            1,  -1, 0, 1, 0, 1, 1, 1, 1,  //
            -1, 1,  0, 0, 1, 1, 1, 1, 1,  //
            1,  1,  0, 1, 1, 1, 1, 1, 1};
}

// With both matrices at identity, the positions in the vertex data are already clip coordinates. A
// failed link is recorded and 0 returned; otherwise the caller owns the program.
GLuint LinkWithIdentity(std::int32_t index, const GlslDialect& dialect) {
    std::string log;
    const StageTexts texts = PrimShaderTexts::Build(index, dialect);
    const GLuint program =
        test::LinkProgram(texts.vertex, texts.fragment,
                          PrimShaderTexts::Layout(PrimShaderTexts::LayoutOf(index)), log);
    EXPECT_NE(program, 0u) << log;
    test::SetIdentityMatrix(program, "uWorldMat");
    test::SetIdentityMatrix(program, "uViewProjMat");
    return program;
}

TEST_F(PrimShaderGlTest, SeparateChannelsShowEachChannelInItsQuadrant) {
    const float texel[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    test::MakeTexture2D(GL_RGBA32F, 1, 1, GL_RGBA, GL_FLOAT, texel, 0);
    const GLuint program = LinkWithIdentity(PRIM_SHADER_IMAGE2D_SEPARATE_RGBA, m_dialect);
    test::SetUniform1i(program, "sTexture", 0);
    const test::RenderTargetForTest target(8, 8);
    test::DrawVertices(program, PrimShaderTexts::Layout(PrimLayout::TextureColour),
                       TextureColourQuad(), GL_TRIANGLE_STRIP);
    ExpectNoGlError();
    // c = 1 - channel / red of the vertex colour (1.0).
    struct Quadrant {
        int x, y;
        float value;
    };
    // Pixels 1 and 6 lie well inside their halves of the 8 x 8 target, away from the border at 4.
    // Red 0.25 shows as 0.75 at the lower left, green at the lower right, blue at the upper left,
    // and alpha 1.0 as 0 at the upper right.
    for (const Quadrant q : {Quadrant{1, 1, 0.75f}, {6, 1, 0.5f}, {1, 6, 0.25f}, {6, 6, 0.0f}}) {
        SCOPED_TRACE(std::to_string(q.x) + "," + std::to_string(q.y));
        const std::vector<float> pixel = target.Pixel(q.x, q.y);
        EXPECT_FLOAT_EQ(pixel[0], q.value);
        EXPECT_FLOAT_EQ(pixel[1], q.value);
        EXPECT_FLOAT_EQ(pixel[2], q.value);
        EXPECT_FLOAT_EQ(pixel[3], 1.0f);
    }
}

// Direction of texel (s, t) of a cube face in GL's face layout.
std::array<float, 3> FaceTexelDirection(int face, float s, float t) {
    // Faces count in the order of GL's cube map targets: +X, -X, +Y, -Y, +Z, -Z. The coordinates
    // go from 0..1 to -1..1, so the centre of a face gives its plain axis.
    const float sc = 2.0f * s - 1.0f;
    const float tc = 2.0f * t - 1.0f;
    switch (face) {
        case 0:
            return {1.0f, -tc, -sc};
        case 1:
            return {-1.0f, -tc, sc};
        case 2:
            return {sc, 1.0f, tc};
        case 3:
            return {sc, -1.0f, -tc};
        case 4:
            return {sc, -tc, 1.0f};
        default:
            return {-sc, -tc, -1.0f};
    }
}

// Normalises first, so directions of different length compare equal, then moves -1..1 into 0..1.
// (1, 1, 1) becomes 0.789 in all three channels. The length can't be 0 here, because one component
// of a face direction is 1 or -1.
std::array<float, 3> AsColour(std::array<float, 3> d) {
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (float& v : d) v = v / length * 0.5f + 0.5f;
    return d;
}

// The direction a program samples for a face at (s, t): flips, then the
// direction of the face's row in the table.
std::array<float, 3> SampledDirection(int face, float s, float t, bool depthMap) {
    struct Flips {
        bool s, t;
    };
    // With these flips the colour map's directions equal FaceTexelDirection for all six faces, so
    // it shows the faces in GL's own layout. The depth table has the same s flips but no t flips,
    // so its faces appear upside down against that, except face 2, which flips in neither.
    constexpr Flips Colour[6] = {{true, true},  {false, true}, {false, false},
                                 {false, true}, {false, true}, {true, true}};
    constexpr Flips Depth[6] = {{true, false},  {false, false}, {false, false},
                                {false, false}, {false, false}, {true, false}};
    const Flips flips = depthMap ? Depth[face] : Colour[face];
    // A flip before the mapping changes the sign of u or v. Face 5 at (0, 0) gives (1, 1, -1) for
    // the colour map and (1, -1, -1) for the depth map.
    if (flips.s) s = 1.0f - s;
    if (flips.t) t = 1.0f - t;
    const float u = 2.0f * s - 1.0f;
    const float v = 2.0f * t - 1.0f;
    switch (face) {
        case 0:
            return {1.0f, v, u};
        case 1:
            return {-1.0f, v, u};
        case 2:
            return {u, 1.0f, v};
        case 3:
            return {u, -1.0f, v};
        case 4:
            return {u, v, 1.0f};
        default:
            return {u, v, -1.0f};
    }
}

TEST_F(PrimShaderGlTest, CubeProgramsSampleTheFaceDirections) {
    // Each texel holds its own direction as n * 0.5 + 0.5, so a read-back
    // colour is the direction sampled.
    constexpr int FaceSize = 32;
    GLuint cube = 0;
    gl.ActiveTexture(GL_TEXTURE0);
    gl.GenTextures(1, &cube);
    gl.BindTexture(GL_TEXTURE_CUBE_MAP, cube);
    std::vector<float> texels(FaceSize * FaceSize * 4);
    for (int face = 0; face < 6; ++face) {
        for (int j = 0; j < FaceSize; ++j) {
            for (int i = 0; i < FaceSize; ++i) {
                // Adding 0.5 takes the direction at the texel's centre, the point that nearest
                // filtering stands for.
                const auto c = AsColour(
                    FaceTexelDirection(face, (i + 0.5f) / FaceSize, (j + 0.5f) / FaceSize));
                float* const out = &texels[static_cast<std::size_t>((j * FaceSize + i) * 4)];
                out[0] = c[0], out[1] = c[1], out[2] = c[2], out[3] = 1.0f;
            }
        }
        gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), 0, GL_RGBA32F,
                      FaceSize, FaceSize, 0, GL_RGBA, GL_FLOAT, texels.data());
    }
    // The default minifying filter uses mipmaps, and with level 0 alone the cube would be
    // incomplete. Nearest also returns a stored direction unchanged instead of a blend.
    gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    constexpr int TargetSize = 16;
    const test::RenderTargetForTest target(TargetSize, TargetSize);
    for (const bool depthMap : {false, true}) {
        SCOPED_TRACE(depthMap ? "PRIM_SHADER_IMAGECUBE_DEPTH" : "PRIM_SHADER_IMAGECUBE");
        const GLuint program = LinkWithIdentity(
            depthMap ? PRIM_SHADER_IMAGECUBE_DEPTH : PRIM_SHADER_IMAGECUBE, m_dialect);
        test::SetUniform1i(program, "sTextureCube", 0);
        for (int face = 0; face < 6; ++face) {
            SCOPED_TRACE(face);
            test::SetUniform1i(program, "uCubemapFace", face);
            target.Bind();
            test::DrawVertices(program, PrimShaderTexts::Layout(PrimLayout::TextureColour),
                               TextureColourQuad(), GL_TRIANGLE_STRIP);
            // Corners and centre; a texel is 1/32 of a face, hence the margin.
            for (const auto& [x, y] : {std::pair{0, 0},
                                       {TargetSize - 1, 0},
                                       {0, TargetSize - 1},
                                       {TargetSize - 1, TargetSize - 1},
                                       {TargetSize / 2, TargetSize / 2}}) {
                SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
                // Pixel centres of the 16-wide target fall on borders between the 32 texels, so
                // nearest may take either neighbour, half a texel away. That is 1/64 in s and t,
                // 1/32 in u and v, and at most about 0.022 in the colour, inside the 0.03 allowed.
                const float s = (x + 0.5f) / TargetSize;
                const float t = (y + 0.5f) / TargetSize;
                const auto expected = AsColour(SampledDirection(face, s, t, depthMap));
                const std::vector<float> pixel = target.Pixel(x, y);
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(pixel[k], expected[k], 0.03f) << k;
            }
        }
        gl.DeleteProgram(program);
    }
    // Face 0 at (0, 0): the colour map looks along (1, 1, 1), the depth map
    // along (1, -1, 1).
    EXPECT_EQ(SampledDirection(0, 0, 0, false), (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(SampledDirection(0, 0, 0, true), (std::array<float, 3>{1, -1, 1}));
    gl.DeleteTextures(1, &cube);
    ExpectNoGlError();
}

TEST_F(PrimShaderGlTest, DepthProgramTakesPositionsAsClipCoordinates) {
    const float depth = 0.3f;
    test::MakeTexture2D(GL_R32F, 1, 1, GL_RED, GL_FLOAT, &depth, 0);
    std::string log;
    const StageTexts texts = PrimShaderTexts::Build(PRIM_SHADER_UV_DEPTH, m_dialect);
    const GLuint program = test::LinkProgram(texts.vertex, texts.fragment,
                                             PrimShaderTexts::Layout(PrimLayout::Texture), log);
    ASSERT_NE(program, 0u) << log;
    // A location of -1 means the program has no such active uniform, so no matrix can move the
    // positions.
    EXPECT_EQ(gl.GetUniformLocation(program, "uWorldMat"), -1);
    EXPECT_EQ(gl.GetUniformLocation(program, "uViewProjMat"), -1);
    test::SetUniform1i(program, "sTexture", 0);

    // A 32-bit float depth buffer stores 0.3f without rounding it to fixed-point steps.
    const test::RenderTargetForTest target(8, 8, GL_DEPTH_COMPONENT32F);
    ASSERT_TRUE(target.Complete());
    gl.ClearDepth(1.0);
    gl.Clear(GL_DEPTH_BUFFER_BIT);
    // GL writes depth only while the depth test is enabled, so it is switched on here just to
    // write; GL_ALWAYS lets the fragments through whatever the buffer holds.
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_ALWAYS);
    // The left half of the window in clip coordinates.
    test::DrawVertices(program, PrimShaderTexts::Layout(PrimLayout::Texture),
                       {-1, -1, 0, 0, 0, 0, -1, 0, 1, 0, -1, 1, 0, 0, 1, 0, 1, 0, 1, 1},
                       GL_TRIANGLE_STRIP);
    gl.Disable(GL_DEPTH_TEST);
    ExpectNoGlError();
    // The vertices have z = 0, which alone would give a window depth of 0.5, so reading 0.3 shows
    // that the texture's value was written. Column 6 lies outside the quad and keeps the cleared
    // 1.0, which a transformed or stretched quad could overwrite.
    EXPECT_FLOAT_EQ(target.Depth(1, 4), depth);
    EXPECT_FLOAT_EQ(target.Depth(6, 4), 1.0f);
}

}  // namespace
}  // namespace mrth::render
