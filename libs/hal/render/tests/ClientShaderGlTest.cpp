// The client store's programs on llvmpipe: they link, the interface shaders
// fix alpha and filter as they should, and the triangle vertex stage places
// its outputs as its formulas say.
#include <vector>

#include "hal/render/ClientShaderStore.h"
#include "hal/render/VertexAttributeDesc.h"
#include "hal/render/tests/ShaderProgramGlTest.h"

namespace mrth::render {
namespace {

// The values go straight to CreateShaderSource as file numbers, so their order must agree with the
// store's. SCOPED_TRACE prints them as numbers too.
enum ClientFile { QuadFs, QuadVs, TriangleFs, TriangleVs, UiFs, UiBilinearFs, UiLanczos2Fs };

VertexLayout MakeLayout(std::initializer_list<VertexAttributeDesc> attributes) {
    VertexLayout layout;
    // EXPECT is used because ASSERT returns without a value and will not compile in a function
    // that returns one. A rejected layout is therefore reported but still handed back.
    EXPECT_TRUE(layout.SetAttributes(attributes.begin(), attributes.size()));
    return layout;
}

const VertexLayout& QuadLayout() {
    // Built on first use, inside a running test, and kept until the program ends, so the returned
    // reference stays valid.
    static const VertexLayout layout =
        MakeLayout({VertexAttributeDesc::Make(0, "aPosition", 1, false, 0, 0)});
    return layout;
}

const VertexLayout& TriangleLayout() {
    // The third argument is one less than the number of floats the attribute takes in the vertex
    // data: 3 goes with four floats, 1 with two. A vertex is thus 4 + 2 + 2 = 8 floats, and the
    // data in the last test must keep this order.
    static const VertexLayout layout = MakeLayout({
        VertexAttributeDesc::Make(0, "aPosition_Atlas", 3, false, 0, 0),
        VertexAttributeDesc::Make(0, "aColour", 1, false, 10, 0),
        VertexAttributeDesc::Make(0, "aTextureUV", 1, false, 5, 0),
    });
    return layout;
}

// Corners of the unit square in strip order: the first three form one triangle, the last three the
// other.
const std::vector<float> Quad = {0, 0, 1, 0, 0, 1, 1, 1};

class ClientShaderGlTest : public ShaderProgramGlTest {
protected:
    // Returns a program the caller must delete, or 0 after recording a failure with the link log.
    // The feedback names have to be passed in here because GL fixes the captured outputs at link
    // time.
    GLuint LinkPair(ClientFile vertex, ClientFile fragment, const VertexLayout& layout,
                    const std::vector<const char*>& feedback = {}) {
        std::string log;
        const GLuint program = test::LinkProgram(ClientShaderStore::CreateShaderSource(vertex),
                                                 ClientShaderStore::CreateShaderSource(fragment),
                                                 layout, log, feedback);
        EXPECT_NE(program, 0u) << log;
        return program;
    }
};

TEST_F(ClientShaderGlTest, TheRendererPairsLink) {
    for (const ClientFile fragment : {QuadFs, UiFs, UiBilinearFs, UiLanczos2Fs}) {
        SCOPED_TRACE(fragment);
        // Deleting program 0 is ignored by GL, so a pair that fails to link does not stop the
        // remaining ones from being tried.
        gl.DeleteProgram(LinkPair(QuadVs, fragment, QuadLayout()));
    }
    gl.DeleteProgram(LinkPair(TriangleVs, TriangleFs, TriangleLayout()));
}

TEST_F(ClientShaderGlTest, InterfaceAlphaIsFixedUpForEmptyTexels) {
    // One texel per case: colour with zero alpha becomes opaque, a wholly zero texel stays empty,
    // and an alpha that is already set passes unchanged.
    const float texels[] = {0.5f, 0.5f, 0.5f, 0.0f,  //
                            0.0f, 0.0f, 0.0f, 0.0f,  //
                            0.2f, 0.2f, 0.2f, 0.5f};
    test::MakeTexture2D(GL_RGBA32F, 3, 1, GL_RGBA, GL_FLOAT, texels, 0);
    const GLuint program = LinkPair(QuadVs, UiFs, QuadLayout());
    test::SetUniform1i(program, "uUITexture", 0);
    // The target has the texture's size, so each pixel lands on one texel centre and the exact
    // comparison below can hold.
    const test::RenderTargetForTest target(3, 1);
    test::DrawVertices(program, QuadLayout(), Quad, GL_TRIANGLE_STRIP);
    ExpectNoGlError();
    const std::vector<std::vector<float>> expected = {
        {0.5f, 0.5f, 0.5f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.2f, 0.2f, 0.2f, 0.5f}};
    for (int x = 0; x < 3; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(target.Pixel(x, 0), expected[static_cast<std::size_t>(x)]);
    }
}

TEST_F(ClientShaderGlTest, FiltersKeepAConstantTexture) {
    constexpr int Size = 8;
    // On a constant texture a filter returns its input only if its weights sum to one, at the
    // borders too. Weights summing to 0.98 would turn 0.3 into 0.294, far outside the 1e-4
    // tolerance.
    const std::vector<float> constant = [] {
        std::vector<float> texels;
        for (int i = 0; i < Size * Size; ++i) texels.insert(texels.end(), {0.3f, 0.6f, 0.9f, 0.7f});
        return texels;
    }();
    test::MakeTexture2D(GL_RGBA32F, Size, Size, GL_RGBA, GL_FLOAT, constant.data(), 0);
    // The factors are 21 / 8 = 2.625 across and 19 / 8 = 2.375 down, so samples fall at many
    // different fractions of a texel.
    const test::RenderTargetForTest target(21, 19);  // scaled up by an uneven factor
    for (const ClientFile filter : {UiBilinearFs, UiLanczos2Fs}) {
        SCOPED_TRACE(filter);
        const GLuint program = LinkPair(QuadVs, filter, QuadLayout());
        test::SetUniform1i(program, "uUITexture", 0);
        test::SetUniform2f(program, "uUITextureSize", Size, Size);
        // Must remain the reciprocal of uUITextureSize, since the shader receives the two
        // separately.
        test::SetUniform2f(program, "uInvUITextureSize", 1.0f / Size, 1.0f / Size);
        target.Bind();
        test::DrawVertices(program, QuadLayout(), Quad, GL_TRIANGLE_STRIP);
        ExpectNoGlError();
        for (int y = 0; y < target.Height(); ++y) {
            for (int x = 0; x < target.Width(); ++x) {
                const std::vector<float> pixel = target.Pixel(x, y);
                const float want[4] = {0.3f, 0.6f, 0.9f, 0.7f};
                // ASSERT ends the test at the first bad channel; a broken filter could otherwise
                // report 21 * 19 * 4 = 1596 failures.
                for (int c = 0; c < 4; ++c)
                    ASSERT_NEAR(pixel[c], want[c], 1e-4f) << x << "," << y << " " << c;
            }
        }
        gl.DeleteProgram(program);
    }
}

TEST_F(ClientShaderGlTest, TriangleVertexStagePlacesItsOutputs) {
    // gl_Position and vAtlasSlot of each vertex, captured before rasterising.
    const GLuint program =
        LinkPair(TriangleVs, TriangleFs, TriangleLayout(), {"gl_Position", "vAtlasSlot"});
    // LinkPair only records a failed link, so the test has to stop here itself before using the
    // program.
    ASSERT_NE(program, 0u);
    test::SetUniform2f(program, "uInvViewportSize", 1.0f / 64, 1.0f / 32);
    test::SetUniform2f(program, "uOriginShift", 0.0f, 0.0f);
    // x, y, depth, atlas slot; palette coordinate and alpha; texture coordinate.
    const std::vector<float> vertices = {
        32, 16, 128, 513, 0, 1, 0, 0,  //
        0,  0,  256, 0,   0, 1, 0, 0,  //
    };
    // Four floats of gl_Position followed by two of vAtlasSlot, interleaved per vertex: the first
    // vertex fills out[0] to out[5], the second out[6] to out[11].
    constexpr int Floats = 6;
    GLuint captured = 0;
    gl.GenBuffers(1, &captured);
    // Binding to index 0 also binds the buffer to the general target, which BufferData and
    // GetBufferSubData then use. Storage of 2 * 6 * 4 = 48 bytes must exist before the capture
    // begins.
    gl.BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, captured);
    gl.BufferData(GL_TRANSFORM_FEEDBACK_BUFFER, 2 * Floats * sizeof(float), nullptr,
                  GL_STATIC_READ);
    {
        const test::VerticesForTest input(TriangleLayout(), vertices);
        // The program must be current before the capture begins and may not change until it ends.
        // Drawing points records each vertex once and in order, and the draw mode has to match the
        // one given to glBeginTransformFeedback. Discarding rasterisation leaves any bound target
        // untouched.
        gl.UseProgram(program);
        gl.Enable(GL_RASTERIZER_DISCARD);
        glBeginTransformFeedback(GL_POINTS);
        input.Draw(GL_POINTS);
        glEndTransformFeedback();
        gl.Disable(GL_RASTERIZER_DISCARD);
    }
    float out[2 * Floats] = {};
    gl.GetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, sizeof(out), out);
    ExpectNoGlError();
    // Depth 128: x, y scaled by the inverse viewport (y negated), z 0, w 128;
    // slot 513 is column 1 of row 2.
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    // 16 / 32 = 0.5, then negated. The value is not divided by w, as capture happens before the
    // perspective divide.
    EXPECT_FLOAT_EQ(out[1], -0.5f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
    EXPECT_FLOAT_EQ(out[3], 128.0f);
    // 513 = 2 * 256 + 1, so a row holds 256 slots.
    EXPECT_FLOAT_EQ(out[4], 1.0f);
    EXPECT_FLOAT_EQ(out[5], 2.0f);
    // Depth 256: z 0.5, w 256.
    EXPECT_FLOAT_EQ(out[Floats + 2], 0.5f);
    EXPECT_FLOAT_EQ(out[Floats + 3], 256.0f);
    EXPECT_FLOAT_EQ(out[Floats + 4], 0.0f);
    EXPECT_FLOAT_EQ(out[Floats + 5], 0.0f);
    gl.DeleteBuffers(1, &captured);
    gl.DeleteProgram(program);
}

}  // namespace
}  // namespace mrth::render
