// The written programs on llvmpipe: every valid request links,
// and the formulas draw what a CPU reference computes.
#include <cmath>
#include <string>
#include <vector>

#include "hal/render/GlDispatch.h"
#include "hal/render/VertexLayout.h"
#include "hal/render/tests/GlTestWindow.h"
#include "rendertest/GlDriverPin.h"
#include "rendertest/ShaderGlHarness.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderProgramTable.h"
#include "tarnwick/morvith3/gpu/shaderlib/tests/ProgramGlFixture.h"
#include "tarnwick/morvith3/gpu/shaderlib/tests/ProgramMatrix.h"

namespace mrth::tarnwick {
namespace {

using render::gl;

// Links the shader library's programs on a GL device and compares drawn pixels with values worked
// out by hand or on the CPU. The parameterised test walks the valid cases of the written programs
// for one device variant and checks that their texts link. The drawing tests share one path: link
// with plain uniforms, set those by name, draw a full-target strip, compare pixels, delete the
// program. Quads and layouts belong together, because the floats of a vertex have to follow the
// order of names in its layout.
class LibraryProgramsGlTest : public test::ProgramGlFixture {
protected:
    // The request goes in as given, without CompleteRequest, so a caller has to name the effects
    // its program cannot do without. A failed link is recorded with its log and returns 0 instead
    // of ending the test. The caller deletes the program.
    GLuint Link(int program, const EffectFlags& request, const render::VertexLayout& layout) {
        const test::ProgramTexts texts = test::BuildProgram(program, {request}, m_caps);
        std::string log;
        const GLuint linked = render::test::LinkProgram(texts.vertex, texts.fragment, layout, log);
        EXPECT_NE(linked, 0u) << log;
        return linked;
    }
};

// One case per device variant, so each stays well inside the test timeout.
class LibraryProgramMatrixGlTest : public LibraryProgramsGlTest,
                                   public testing::WithParamInterface<int> {};

TEST_P(LibraryProgramMatrixGlTest, EveryValidRequestLinks) {
    // The capabilities come from the device and not from m_caps, where uniform blocks are turned
    // off; with m_caps the variants would all be tested without blocks.
    const auto devices = test::DeviceVariants(ShaderCaps::FromDevice());
    // These names refer into devices, which therefore has to live until the end of the test. at()
    // throws if the parameter range outgrows the list of variants.
    const auto& [device, caps] = devices.at(static_cast<std::size_t>(GetParam()));
    // KeepLog appends, so the summary is emptied once here, before the loops.
    test::ResetLogSummary(device);
    for (const int program : test::WrittenPrograms) {
        for (const test::ProgramCase& c : test::ValidCases(program)) {
            SCOPED_TRACE(testing::Message()
                         << device << ", " << test::Describe(program, c.request, c.switches));
            const test::ProgramTexts texts = test::BuildProgram(program, c, caps);
            EXPECT_EQ(texts.vertex.find("#include"), std::string::npos);
            EXPECT_EQ(texts.fragment.find("#include"), std::string::npos);
            std::string log;
            const GLuint linked = render::test::LinkProgram(texts.vertex, texts.fragment, {}, log);
            EXPECT_NE(linked, 0u) << log;
            // KeepLog tells a failure by a non-empty log, not by the handle. GL ignores the
            // deletion of program 0, so a failed link needs no branch before the next case.
            test::KeepLog(program, c, device, texts, log);
            gl.DeleteProgram(linked);
        }
    }
}

// Range leaves out its upper bound, so the parameters are 0 to 4, one for each entry of
// DeviceVariants. A variant added there goes untested until this bound is raised.
INSTANTIATE_TEST_SUITE_P(Devices, LibraryProgramMatrixGlTest, testing::Range(0, 5));

render::VertexLayout LayoutOf(std::initializer_list<std::pair<const char*, std::uint32_t>> names) {
    std::vector<render::VertexAttributeDesc> attributes;
    for (const auto& [name, format] : names)
        attributes.push_back(render::VertexAttributeDesc::Make(0, name, format, false, 0, 0));
    render::VertexLayout layout;
    EXPECT_TRUE(layout.SetAttributes(attributes));
    return layout;
}

// Vertex format codes of float vectors.
constexpr std::uint32_t F2 = 1, F3 = 2, F4 = 3;

const render::VertexLayout& GuiLayout() {
    // Built on first use and kept for the whole process, so the check inside LayoutOf reports in
    // whichever test asks first.
    static const render::VertexLayout layout = LayoutOf({{"aVertexPosition2D", F2},
                                                         {"aVertexColour", F4},
                                                         {"aTextureUV", F2},
                                                         {"aTextureUVAtlasMin", F2},
                                                         {"aTextureUVAtlasExtents", F2}});
    return layout;
}

// A full-target quad of the GUI layout: one colour, texture coordinates
// from uv0 (lower left) to uv1, one atlas rectangle.
std::vector<float> GuiQuad(const float colour[4], float u0, float v0, float u1, float v1,
                           float minU, float minV, float extU, float extV) {
    std::vector<float> out;
    // Lower left, lower right, upper left, upper right: the order in which a four-vertex triangle
    // strip covers the whole target.
    const float corners[4][4] = {
        {-1, -1, u0, v0}, {1, -1, u1, v0}, {-1, 1, u0, v1}, {1, 1, u1, v1}};
    for (const auto& c : corners) {
        // Twelve floats per vertex in GuiLayout order: position 2, colour 4, texture coordinate 2,
        // atlas minimum 2, atlas extents 2.
        out.insert(out.end(), {c[0], c[1], colour[0], colour[1], colour[2], colour[3], c[2], c[3],
                               minU, minV, extU, extV});
    }
    return out;
}

void ExpectPixel(const render::test::RenderTargetForTest& target, int x, int y,
                 const std::vector<float>& expected, float tolerance = 1e-5f) {
    const std::vector<float> pixel = target.Pixel(x, y);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(pixel[i], expected[i], tolerance)
            << "pixel " << x << "," << y << " channel " << i;
    }
}

TEST_F(LibraryProgramsGlTest, GuiReordersTheVertexColourAndIsTransparentWithoutInputs) {
    const render::test::RenderTargetForTest target(4, 4);
    // Four different values, so a wrong channel order shows. The expected pixel is this colour
    // read backwards: alpha 0.4 arrives in red and red 0.1 in alpha.
    const float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const GLuint coloured = Link(16, {Effect::VERTEX_COLOUR}, GuiLayout());
    render::test::SetIdentityMatrix(coloured, "uProjectionMatrix");
    render::test::DrawVertices(coloured, GuiLayout(), GuiQuad(colour, 0, 0, 1, 1, 0, 0, 1, 1),
                               GL_TRIANGLE_STRIP);
    ExpectPixel(target, 1, 1, {0.4f, 0.3f, 0.2f, 0.1f});

    // The same target still holds 0.4, 0.3, 0.2, 0.1 from the first draw, so reading zeros shows
    // that this draw overwrote it. That depends on the fixture having turned blending off, since a
    // transparent source could otherwise leave the old colour.
    const GLuint bare = Link(16, {}, GuiLayout());
    render::test::SetIdentityMatrix(bare, "uProjectionMatrix");
    render::test::DrawVertices(bare, GuiLayout(), GuiQuad(colour, 0, 0, 1, 1, 0, 0, 1, 1),
                               GL_TRIANGLE_STRIP);
    ExpectPixel(target, 2, 2, {0, 0, 0, 0});
    gl.DeleteProgram(coloured);
    gl.DeleteProgram(bare);
}

// A 4 x 1 texture whose texels hold their index / 4 in red.
void MakeRamp(int unit) {
    const float texels[16] = {0.0f, 0, 0, 1, 0.25f, 0, 0, 1, 0.5f, 0, 0, 1, 0.75f, 0, 0, 1};
    render::test::MakeTexture2D(GL_RGBA32F, 4, 1, GL_RGBA, GL_FLOAT, texels, unit);
}

TEST_F(LibraryProgramsGlTest, GuiWrapsInsideTheAtlasRectangleUnlessTheExtentIsTiny) {
    MakeRamp(0);
    const GLuint program = Link(16, {Effect::DIFFUSE_MAP, Effect::VERTEX_COLOUR}, GuiLayout());
    render::test::SetIdentityMatrix(program, "uProjectionMatrix");
    render::test::SetUniform1i(program, "uDiffuseMap", 0);
    // White reads the same in either channel order, so the red of a pixel is the ramp value
    // itself.
    const float white[4] = {1, 1, 1, 1};
    // The atlas rectangle is texels 1..2 (u 0.25 .. 0.75); u runs 0.25 .. 1.25
    // over four pixels, so pixel centres sit at 0.375, 0.625, 0.875, 1.125.
    struct Case {
        float extent;
        float expected[4];
    };
    // Wrapped: 0.375, 0.625, 0.375 (0.875 - 0.5), 0.625 -> texels 1, 2, 1, 2.
    // Clamped (extent below 6.1e-5): every u lands on the rectangle's start,
    // texel 1.
    const Case cases[] = {{0.5f, {0.25f, 0.5f, 0.25f, 0.5f}},
                          {0.00006f, {0.25f, 0.25f, 0.25f, 0.25f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extent);
        const render::test::RenderTargetForTest target(4, 1);
        render::test::DrawVertices(program, GuiLayout(),
                                   GuiQuad(white, 0.25f, 0, 1.25f, 1, 0.25f, 0, c.extent, 1),
                                   GL_TRIANGLE_STRIP);
        for (int x = 0; x < 4; ++x) EXPECT_NEAR(target.Pixel(x, 0)[0], c.expected[x], 1e-5f) << x;
    }
    // An untextured vertex reads white whatever the texture holds.
    const render::test::RenderTargetForTest target(2, 2);
    // Both ends of the quad have u = -70000, so interpolation keeps that value over the whole
    // target. The tint comes out reversed as (1, 1, 0.25, 0.5). A ramp texel could not give this,
    // as its red stops at 0.75 and its green and blue are 0.
    const float tint[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    render::test::DrawVertices(program, GuiLayout(),
                               GuiQuad(tint, -70000, 0, -70000, 1, 0, 0, 1, 1), GL_TRIANGLE_STRIP);
    ExpectPixel(target, 1, 1, {1.0f, 1.0f, 0.25f, 0.5f});
    gl.DeleteProgram(program);
}

TEST_F(LibraryProgramsGlTest, FlatColourAndTexturedQuads) {
    const render::VertexLayout flatLayout =
        LayoutOf({{"aVertexPosition2D", F2}, {"aVertexColour", F4}});
    // Program 17 reads its colour input whatever the request, so the effect has to be named here;
    // Link does not add it. Unlike program 16, it passes the colour on in its own order.
    const GLuint flat = Link(17, {Effect::VERTEX_COLOUR}, flatLayout);
    render::test::SetIdentityMatrix(flat, "uProjectionMatrix");
    {
        const render::test::RenderTargetForTest target(2, 2);
        render::test::DrawVertices(flat, flatLayout,
                                   {-1, -1, 0.2f, 0.4f, 0.6f, 0.8f, 1, -1, 0.2f, 0.4f, 0.6f, 0.8f,
                                    -1, 1,  0.2f, 0.4f, 0.6f, 0.8f, 1, 1,  0.2f, 0.4f, 0.6f, 0.8f},
                                   GL_TRIANGLE_STRIP);
        ExpectPixel(target, 0, 1, {0.2f, 0.4f, 0.6f, 0.8f});
    }
    MakeRamp(0);
    const render::VertexLayout texturedLayout =
        LayoutOf({{"aVertexPosition2D", F2}, {"aTextureUV", F2}});
    const GLuint textured = Link(19, {}, texturedLayout);
    render::test::SetIdentityMatrix(textured, "uProjectionMatrix");
    render::test::SetUniform1i(textured, "uColorTexture", 0);
    const render::test::RenderTargetForTest target(4, 1);
    // u runs from 0 to 1 over four pixels, so the centres sit at 0.125, 0.375, 0.625 and 0.875 and
    // hit texels 0 to 3 in turn.
    render::test::DrawVertices(textured, texturedLayout,
                               {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1},
                               GL_TRIANGLE_STRIP);
    for (int x = 0; x < 4; ++x) ExpectPixel(target, x, 0, {0.25f * static_cast<float>(x), 0, 0, 1});
    gl.DeleteProgram(flat);
    gl.DeleteProgram(textured);
}

const render::VertexLayout& ScreenLayout() {
    static const render::VertexLayout layout =
        LayoutOf({{"aVertexPosition", F3}, {"aTextureUV", F2}});
    return layout;
}

const std::vector<float>& ScreenQuad() {
    // Five floats per vertex in strip order: a position with z = 0, then the texture coordinate.
    static const std::vector<float> quad = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0,
                                            -1, 1,  0, 0, 1, 1, 1,  0, 1, 1};
    return quad;
}

// The packing of the occlusion buffer, as the shader writes it.
std::pair<float, float> PackDepth(float v) {
    // For 0.75, v * 255 is 191.25, so f is 0.25 and the first part is 191 / 255, about 0.74902.
    // For 0.25 the parts are 63 / 255 and 0.75. The first part plus f / 255 gives v back for v in
    // [0, 1); exactly 1 packs to (0, 0).
    const float f = v * 255.0f - std::floor(v * 255.0f);
    return {v - std::floor(v) - f / 255.0f, f};
}

TEST_F(LibraryProgramsGlTest, OcclusionDepthReductionsKeepTheFarthestDepth) {
    // 4 x 4 depths, one bigger value in the lower-left 2 x 2 block; the
    // output is 2 x 2, each pixel covering a 2 x 2 block.
    std::vector<float> depths(16, 0.25f);
    depths[0] = 0.75f;
    render::test::MakeTexture2D(GL_R32F, 4, 4, GL_RED, GL_FLOAT, depths.data(), 0);
    const float texel = 1.0f / 4.0f;
    {
        const GLuint program = Link(27, {}, ScreenLayout());
        render::test::SetUniform1i(program, "uDepthTexture", 0);
        render::test::SetUniform2f(program, "uTexelSize", texel, texel);
        const render::test::RenderTargetForTest target(2, 2);
        render::test::DrawVertices(program, ScreenLayout(), ScreenQuad(), GL_TRIANGLE_STRIP);
        // v is flipped: the lower-left texels land in the top-left pixel.
        ExpectPixel(target, 0, 1, {0.25f, 0, 0, 1});
        ExpectPixel(target, 1, 0, {0.75f, 0, 0, 1});
        ExpectPixel(target, 0, 0, {0.75f, 0, 0, 1});
        gl.DeleteProgram(program);
    }
    {
        const GLuint program = Link(28, {}, ScreenLayout());
        render::test::SetUniform1i(program, "uDepthTexture", 0);
        render::test::SetUniform2f(program, "uTexelSize", texel, texel);
        const render::test::RenderTargetForTest target(2, 2);
        render::test::DrawVertices(program, ScreenLayout(), ScreenQuad(), GL_TRIANGLE_STRIP);
        // Red and green hold the packed largest depth of a block, blue and alpha the packed
        // smallest: 0.75 and 0.25 where the odd value lies, 0.25 twice elsewhere. The tolerance is
        // wider than the default because packing multiplies a rounding error in the depth by 255.
        const auto [a0, a1] = PackDepth(0.75f);
        const auto [b0, b1] = PackDepth(0.25f);
        ExpectPixel(target, 0, 1, {a0, a1, b0, b1}, 1e-4f);
        ExpectPixel(target, 1, 1, {b0, b1, b0, b1}, 1e-4f);
        gl.DeleteProgram(program);
    }
}

TEST_F(LibraryProgramsGlTest, AmbientOcclusionIsWhereNoGeometryWasDrawn) {
    // Zero normals and depths stand for pixels without geometry, where both programs have to give
    // full white, meaning no occlusion.
    const std::vector<float> zeros(16, 0.0f);
    render::test::MakeTexture2D(GL_RGBA32F, 2, 2, GL_RGBA, GL_FLOAT, zeros.data(), 0);
    render::test::MakeTexture2D(GL_RGBA32F, 2, 2, GL_RGBA, GL_FLOAT, zeros.data(), 1);
    render::test::MakeTexture2D(GL_RGBA32F, 2, 2, GL_RGBA, GL_FLOAT, zeros.data(), 2);
    for (const int program : {21, 22}) {
        SCOPED_TRACE(ShaderProgramTable::ProgramName(program));
        // The textures stay on their units for both programs, but sampler uniforms belong to a
        // program, so they are set again after each link.
        const GLuint linked = Link(program, {}, ScreenLayout());
        render::test::SetIdentityMatrix(linked, "uProjectionMatrix");
        render::test::SetUniform1i(linked, "uNormalTexture", 0);
        render::test::SetUniform1i(linked, "uDepthTexture", 1);
        render::test::SetUniform1i(linked, "uNoiseTexture", 2);
        const render::test::RenderTargetForTest target(2, 2);
        render::test::DrawVertices(linked, ScreenLayout(), ScreenQuad(), GL_TRIANGLE_STRIP);
        ExpectPixel(target, 0, 0, {1, 1, 1, 1});
        ExpectPixel(target, 1, 1, {1, 1, 1, 1});
        gl.DeleteProgram(linked);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
