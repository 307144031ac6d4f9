// The state cache on a real context: redundant sets cost no GL calls, the
// standard presets read back from GL as their tables say, and a full reset
// leaves GL at its defaults.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "hal/render/GpuBuffer.h"
#include "hal/render/PipelineBinding.h"
#include "hal/render/StandardStates.h"
#include "hal/render/tests/GlDrawHelpers.h"
#include "hal/render/tests/GlStateFixture.h"
#include "rendertest/GlCallCounter.h"

namespace mrth::render {
namespace {

// The program is bound but not drawn with in these tests, so it only has to compile and link.
constexpr const char* PlainVertex = R"(#version 330 core
layout(location = 0) in vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); })";
constexpr const char* PlainFragment = R"(#version 330 core
out vec4 colour;
void main() { colour = vec4(1.0); })";

TEST_F(GlStateTest, RedundantSetsIssueNoCalls) {
    ShaderProgram program("plain");
    drawtest::BuildProgram(program, PlainVertex, PlainFragment);
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    GpuBuffer uniforms;
    drawtest::FillBuffer(uniforms, std::vector<float>(16, 0.0f), GL_UNIFORM_BUFFER);
    const StandardStates& presets = *GetStandardStates();
    // Preset 8 has a non-zero polygon offset, so applying it issues the PolygonOffset call that
    // its case counts.
    RasterState offset = presets.raster[8];
    const Viewport viewport{2, 3, 40, 50, 0.0f, 1.0f};

    struct Case {
        const char* name;
        std::function<void()> set;
        GlEntry entry;  // the call counted over both sets
        std::uint64_t calls;
    };
    // The lambdas capture by reference, so the texture, program and viewport must outlive the
    // table. The back buffer is already bound when its case runs, hence no call even for the first
    // set.
    const Case cases[] = {
        {"same texture on the same unit", [&] { State().BindTexture(GL_TEXTURE_2D, texture, 3); },
         GlEntry::BindTexture, 1},
        {"identical depth-stencil record",
         [&] { State().ApplyDepthStencilIfChanged(presets.depthStencil[4]); }, GlEntry::DepthMask,
         1},
        {"identical raster record", [&] { State().ApplyRasterIfChanged(offset); },
         GlEntry::PolygonOffset, 1},
        {"identical blend record", [&] { State().ApplyBlendIfChanged(presets.blend[7]); },
         GlEntry::BlendFuncSeparate, 1},
        {"same program", [&] { State().UseProgram(&program); }, GlEntry::UseProgram, 1},
        {"back buffer again", [&] { State().BindRenderTarget(nullptr); }, GlEntry::BindFramebuffer,
         0},
        {"same viewport", [&] { State().SetViewports(&viewport, 1); }, GlEntry::Viewport, 1},
        {"same scissor", [&] { State().SetScissor(true, 1, 2, 3, 4); }, GlEntry::Scissor, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh counter for each case, so calls made by earlier cases or by the setup don't
        // enter the totals.
        mrth::test::GlCallCounter counter;
        c.set();
        // Comparing totals catches a call of another kind in the second set, which the count of
        // the one named entry would miss.
        const std::uint64_t afterFirst = counter.Total();
        c.set();
        EXPECT_EQ(counter.Calls(c.entry), c.calls);
        EXPECT_EQ(counter.Total(), afterFirst) << "the second set issued GL calls";
    }

    // Uniform-buffer rebinds are filtered only where the device caches them.
    for (const bool caches : {true, false}) {
        SCOPED_TRACE(caches ? "cached bindings" : "uncached bindings");
        m_device->MutableCaps().onExceptIntelFirst = caches;
        // Clears slot 2 before counting starts. Otherwise the buffer could still be recorded there
        // from an earlier bind, and the first of the two binds might be filtered too.
        State().BindUniformBuffer(2, nullptr);
        mrth::test::GlCallCounter counter;
        State().BindUniformBuffer(2, &uniforms);
        State().BindUniformBuffer(2, &uniforms);
        // With caching the second bind is dropped, leaving one call; without it both reach GL.
        EXPECT_EQ(counter.Calls(GlEntry::BindBufferBase), caches ? 1u : 2u);
    }
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Unbound first, since GL only marks a program for deletion while it is current.
    State().UseProgram(nullptr);
    drawtest::DeleteProgram(program);
    drawtest::DropBuffer(uniforms);
    gl.DeleteTextures(1, &texture);
}

TEST_F(GlStateTest, PolygonOffsetFollowsTheOffsets) {
    const StandardStates& presets = *GetStandardStates();
    State().ApplyRaster(presets.raster[8]);
    EXPECT_TRUE(Enabled(GL_POLYGON_OFFSET_FILL));
    GLfloat factor = 0.0f;
    gl.GetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    // An exact comparison works because -3.25 has an exact binary representation.
    EXPECT_EQ(factor, -3.25f);
    RasterState zero = presets.raster[8];
    zero.polygonOffsetFactor = 0.0f;
    zero.polygonOffsetUnits = 0.0f;
    // Only the two offsets differ from the record applied before. That must count as a change, and
    // with both at zero the offset is switched off, not just set to zero.
    State().ApplyRasterIfChanged(zero);
    EXPECT_FALSE(Enabled(GL_POLYGON_OFFSET_FILL));
}

// Expected values written out independently of the preset tables.
struct DepthRow {
    bool test;
    bool clamp;
    bool write;
    GLenum function;
};
// Rows are matched to the presets by index, so their order matters: row 1, for instance, is the
// only one that expects depth clamping.
constexpr DepthRow DepthRows[] = {
    {true, false, true, GL_LESS},    {true, true, true, GL_LESS},
    {true, false, true, GL_GREATER}, {true, false, true, GL_ALWAYS},
    {true, false, false, GL_LESS},   {false, false, true, GL_LESS},
    {false, false, false, GL_LESS},  {true, false, false, GL_LEQUAL},
};

struct RasterRow {
    GLenum mode;
    GLenum cull;  // 0: culling off
    bool multisample;
    // Also stands for the enable flag: a factor other than zero means that polygon offset is
    // expected to be on.
    float offsetFactor;
};
// In preset order. Only the last row, preset 8, has an offset.
constexpr RasterRow RasterRows[] = {
    {GL_FILL, GL_FRONT, true, 0.0f},   {GL_LINE, GL_FRONT, true, 0.0f},
    {GL_FILL, GL_BACK, true, 0.0f},    {GL_FILL, 0, true, 0.0f},
    {GL_FILL, 0, false, 0.0f},         {GL_FILL, GL_FRONT, false, 0.0f},
    {GL_FILL, GL_BACK, false, 0.0f},   {GL_FILL, GL_FRONT_AND_BACK, false, 0.0f},
    {GL_FILL, GL_FRONT, true, -3.25f},
};

struct BlendRow {
    bool blend;
    // Compared with GL where blend is true, and with the preset's own fields where it is false.
    GLenum colourSource, colourDestination, alphaSource, alphaDestination;
    bool red, green, blue, alpha;
    bool alphaToCoverage;
};
constexpr GLenum One = GL_ONE;
constexpr GLenum Zero = GL_ZERO;
constexpr GLenum SrcA = GL_SRC_ALPHA;
constexpr GLenum InvSrcA = GL_ONE_MINUS_SRC_ALPHA;
// In preset order. Rows 11 to 14 each write a single channel, from red to alpha, and row 9 writes
// none.
constexpr BlendRow BlendRows[] = {
    {false, One, Zero, One, Zero, true, true, true, true, false},
    {false, One, Zero, One, Zero, true, true, true, true, true},
    {true, SrcA, InvSrcA, One, InvSrcA, true, true, true, true, false},
    {true, SrcA, InvSrcA, One, InvSrcA, true, true, true, true, true},
    {true, One, One, One, One, true, true, true, true, false},
    {true, One, InvSrcA, One, InvSrcA, true, true, true, true, false},
    {true, SrcA, InvSrcA, One, InvSrcA, true, true, true, true, false},
    {true, GL_DST_COLOR, Zero, GL_DST_ALPHA, Zero, true, false, false, false, false},
    {true, One, InvSrcA, One, Zero, true, false, false, false, false},
    {false, One, Zero, One, Zero, false, false, false, false, false},
    {false, One, Zero, One, Zero, true, true, true, false, false},
    {false, One, One, One, One, true, false, false, false, false},
    {false, One, One, One, One, false, true, false, false, false},
    {false, One, One, One, One, false, false, true, false, false},
    {false, One, One, One, One, false, false, false, true, false},
};

TEST_F(GlStateTest, EveryPresetReadsBackFromGlAsTabled) {
    const StandardStates& presets = *GetStandardStates();
    // The sizes are asserted, not just expected, because the loops below index the presets by row
    // and would run past the end of a shorter preset table.
    ASSERT_EQ(presets.depthStencil.size(), std::size(DepthRows));
    ASSERT_EQ(presets.raster.size(), std::size(RasterRows));
    ASSERT_EQ(presets.blend.size(), std::size(BlendRows));
    // Row 1 expects clamping to be on, which can only read back from a device that supports it.
    ASSERT_TRUE(m_device->Caps().depthClamp);

    for (std::size_t i = 0; i < std::size(DepthRows); ++i) {
        SCOPED_TRACE("depth-stencil preset " + std::to_string(i));
        const DepthRow& row = DepthRows[i];
        State().ApplyDepthStencil(presets.depthStencil[i]);
        EXPECT_EQ(Enabled(GL_DEPTH_TEST), row.test);
        EXPECT_EQ(Enabled(GL_DEPTH_CLAMP), row.clamp);
        GLboolean write = GL_FALSE;
        gl.GetBooleanv(GL_DEPTH_WRITEMASK, &write);
        EXPECT_EQ(write == GL_TRUE, row.write);
        EXPECT_EQ(Integer(GL_DEPTH_FUNC), static_cast<GLint>(row.function));
        // None of the depth-stencil presets uses the stencil test.
        EXPECT_FALSE(Enabled(GL_STENCIL_TEST));
    }

    for (std::size_t i = 0; i < std::size(RasterRows); ++i) {
        SCOPED_TRACE("raster preset " + std::to_string(i));
        const RasterRow& row = RasterRows[i];
        State().ApplyRaster(presets.raster[i]);
        // Room for two values, as GL may return the front and back modes separately; a single
        // integer could be overrun.
        GLint mode[2] = {};
        gl.GetIntegerv(GL_POLYGON_MODE, mode);
        EXPECT_EQ(mode[0], static_cast<GLint>(row.mode));
        EXPECT_EQ(Enabled(GL_CULL_FACE), row.cull != 0);
        // With culling off the face has no effect and the table has no value for it, so it is
        // compared only when culling is on.
        if (row.cull != 0) {
            EXPECT_EQ(Integer(GL_CULL_FACE_MODE), static_cast<GLint>(row.cull));
        }
        EXPECT_EQ(Enabled(GL_MULTISAMPLE), row.multisample);
        EXPECT_EQ(Enabled(GL_POLYGON_OFFSET_FILL), row.offsetFactor != 0.0f);
        EXPECT_FALSE(Enabled(GL_RASTERIZER_DISCARD));
        GLfloat width = 0.0f;
        gl.GetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_EQ(width, 1.0f);
    }

    for (std::size_t i = 0; i < std::size(BlendRows); ++i) {
        SCOPED_TRACE("blend preset " + std::to_string(i));
        const BlendRow& row = BlendRows[i];
        State().ApplyBlend(presets.blend[i]);
        EXPECT_EQ(Enabled(GL_BLEND), row.blend);
        EXPECT_EQ(Enabled(GL_SAMPLE_ALPHA_TO_COVERAGE), row.alphaToCoverage);
        // GL is asked for the factors only while blending is on. After preset 8 it would still
        // hold GL_ONE_MINUS_SRC_ALPHA as the colour destination, although preset 9 records
        // GL_ZERO.
        if (row.blend) {
            EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), static_cast<GLint>(row.colourSource));
            EXPECT_EQ(Integer(GL_BLEND_DST_RGB), static_cast<GLint>(row.colourDestination));
            EXPECT_EQ(Integer(GL_BLEND_SRC_ALPHA), static_cast<GLint>(row.alphaSource));
            EXPECT_EQ(Integer(GL_BLEND_DST_ALPHA), static_cast<GLint>(row.alphaDestination));
            EXPECT_EQ(Integer(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
            EXPECT_EQ(Integer(GL_BLEND_EQUATION_ALPHA), GL_FUNC_ADD);
        } else {
            // The factors of a disabled blend are kept as records, not sent.
            const BlendState& preset = presets.blend[i];
            EXPECT_EQ(preset.colourSource, row.colourSource);
            EXPECT_EQ(preset.colourDestination, row.colourDestination);
            EXPECT_EQ(preset.alphaSource, row.alphaSource);
            EXPECT_EQ(preset.alphaDestination, row.alphaDestination);
        }
        GLboolean mask[4] = {};
        // Checked for enabled and disabled blends alike, because the colour mask acts on writes
        // whether or not blending is on.
        gl.GetBooleanv(GL_COLOR_WRITEMASK, mask);
        EXPECT_EQ(mask[0] == GL_TRUE, row.red);
        EXPECT_EQ(mask[1] == GL_TRUE, row.green);
        EXPECT_EQ(mask[2] == GL_TRUE, row.blue);
        EXPECT_EQ(mask[3] == GL_TRUE, row.alpha);
    }
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlStateTest, StencilFacesAreSetFromTheirOwnFields) {
    DepthStencilState state;
    state.stencilTest = 1;
    state.stencilReference = 3;
    // Front and back get different functions and operations, so swapped faces, or one face applied
    // to both, would show in the values read back.
    state.front.function = GL_EQUAL;
    state.front.pass = GL_INCR;
    state.back.function = GL_NOTEQUAL;
    state.back.pass = GL_DECR;
    State().ApplyDepthStencil(state);
    EXPECT_TRUE(Enabled(GL_STENCIL_TEST));
    // GL reports the front face under the plain names and the back face under the BACK ones.
    EXPECT_EQ(Integer(GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_EQ(Integer(GL_STENCIL_PASS_DEPTH_PASS), GL_INCR);
    EXPECT_EQ(Integer(GL_STENCIL_BACK_FUNC), GL_NOTEQUAL);
    EXPECT_EQ(Integer(GL_STENCIL_BACK_PASS_DEPTH_PASS), GL_DECR);
    // The record has one reference value for both faces; this query reads it from the front.
    EXPECT_EQ(Integer(GL_STENCIL_REF), 3);
}

TEST_F(GlStateTest, FullResetLeavesGlAtItsDefaults) {
    ShaderProgram program("plain");
    drawtest::BuildProgram(program, PlainVertex, PlainFragment);
    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    State().UseProgram(&program);
    // Bound directly, behind the cache's back. The reset therefore can't rely on its own record of
    // the framebuffer and has to send the bind.
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    State().ActivateUnit(5);
    // Both alignments are set away from the 1 expected after the reset, so a reset that left them
    // alone would be noticed.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 8);
    State().SetScissor(true, 0, 0, 4, 4);
    gl.Enable(GL_DITHER);

    State().ResetState(true);
    EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    // The baseline is the cache's own: GL itself starts with an alignment of 4 and with dithering
    // on, while the reset leaves 1 and off.
    EXPECT_EQ(Integer(GL_PACK_ALIGNMENT), 1);
    EXPECT_EQ(Integer(GL_UNPACK_ALIGNMENT), 1);
    EXPECT_FALSE(Enabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(Enabled(GL_DITHER));
    // The vertex array returns to the cache's own object, not to 0, since a core profile context
    // can't draw without one.
    EXPECT_EQ(Integer(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(State().OwnVertexArray()));
    GLint viewport[4] = {};
    gl.GetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], WindowSize);
    EXPECT_EQ(viewport[3], WindowSize);
    // The cache agrees, so the next binds are not skipped.
    EXPECT_EQ(State().BoundProgram(), 0u);
    EXPECT_EQ(State().BoundFramebuffer(), 0u);
    EXPECT_EQ(State().ActiveUnit(), 0u);
    EXPECT_NE(State().OwnVertexArray(), 0u);

    // Deleted only after the reset has unbound it, when neither GL nor the cache refers to it as
    // current.
    gl.DeleteFramebuffers(1, &framebuffer);
    drawtest::DeleteProgram(program);
}

TEST_F(GlStateTest, StencilClearOnTheBackBufferWithStencilBits) {
    GLint stencilBits = 0;
    gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL,
                                           GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &stencilBits);
    // Eight bits are needed for 0x5A to be stored whole; with fewer, the value read back would be
    // cut short.
    ASSERT_EQ(stencilBits, 8);
    // Sets a known 0 first, so the 0x5A read below must come from the second clear and not from
    // older contents.
    State().ClearDepthStencil(1.0f, 0, ClearStencilFlag);
    State().ClearDepthStencil(1.0f, 0x5A, ClearStencilFlag);
    GLubyte stencil = 0;
    gl.ReadPixels(3, 3, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    EXPECT_EQ(stencil, 0x5A);

    // Depth only: the stencil stays.
    State().ClearDepthStencil(0.25f, 0x11, ClearDepthFlag);
    gl.ReadPixels(3, 3, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    EXPECT_EQ(stencil, 0x5A);
    GLfloat depth = 0.0f;
    gl.ReadPixels(3, 3, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    // The tolerance allows for the depth buffer's rounding. Even a 16-bit buffer has steps of
    // about 0.000015, well inside it.
    EXPECT_NEAR(depth, 0.25f, 1e-3f);
}

TEST_F(GlStateTest, DrawsAreCounted) {
    // An empty draw still counts as a draw but adds no triangles.
    State().DrawArrays(GL_TRIANGLES, 0, 0);
    State().DrawArrays(GL_TRIANGLES, 0, 6);
    State().DrawArrays(GL_LINES, 0, 4);
    // The driver's threads are idle before the process ends: the leak
    // check at exit stops every thread, and one still drawing can crash it.
    gl.Finish();
    EXPECT_EQ(State().DrawCount(), 3u);
    // Six vertices make two triangles, and the four line vertices make two lines, kept in a
    // separate count.
    EXPECT_EQ(State().TriangleCount(), 2u);
    EXPECT_EQ(State().LineCount(), 2u);
}

}  // namespace
}  // namespace mrth::render
