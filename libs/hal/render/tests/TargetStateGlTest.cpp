// The state cache with render targets bound: framebuffer binds, stencil
// clears by depth format, copies between targets and to the back buffer,
// and a pass's target step.
#include <gtest/gtest.h>

#include <memory>

#include "hal/render/RenderPassState.h"
#include "hal/render/RenderTarget.h"
#include "hal/render/ShaderProgram.h"
#include "hal/render/Texture.h"
#include "hal/render/TextureCopyShaders.h"
#include "hal/render/tests/GlDrawHelpers.h"
#include "hal/render/tests/GlStateFixture.h"
#include "hal/render/tests/TestFormats.h"
#include "rendertest/GlCallCounter.h"

namespace mrth::render {
namespace {

using testformat::Depth24;
using testformat::Depth24Stencil8;
using testformat::Rgba8;
// Drives the state cache against real render targets and checks both the GL calls it makes and the
// pixels that result. MakeStateTarget supplies targets with colour and depth, and ClearToColour
// paints whichever framebuffer is bound. GlCallCounter objects are made just before the calls of
// interest, so setup stays out of their counts. Blit copies from the currently bound target into
// the one passed to it, so the source has to be bound first, and the destination has to be bound
// afterwards to be read.
constexpr std::uint32_t TargetSize = 16;

// Makes a square target with one colour texture and a depth texture of the given format. A failed
// setup is recorded as a test failure, but the target is still returned.
std::shared_ptr<RenderTarget> MakeStateTarget(std::uint32_t depthFormat,
                                              std::uint32_t size = TargetSize) {
    TextureDesc colour;
    colour.width = size;
    colour.height = static_cast<std::int32_t>(size);
    colour.format = Rgba8;
    // Starts from the colour description so that both attachments share one size, and only the
    // format differs.
    TextureDesc depth = colour;
    depth.format = depthFormat;
    auto target = RenderTarget::Create();
    EXPECT_TRUE(
        target->InitWithTextures("state", GL_TEXTURE_2D, &colour, 1, depth, RenderTargetQuiet));
    return target;
}

// Goes straight to GL and clears whatever framebuffer is bound, so callers bind their target
// through the cache first.
void ClearToColour(float r, float g, float b) {
    gl.ClearColor(r, g, b, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
}

using TargetState = GlStateTest;

TEST_F(TargetState, SameTargetTwiceBindsOnceAndMarksItUsed) {
    const auto target = MakeStateTarget(Depth24Stencil8);
    // Starts from the back buffer, so that the first bind below is a real change and has to reach
    // GL.
    State().BindRenderTarget(nullptr);
    mrth::test::GlCallCounter counter;
    State().BindRenderTarget(target.get());
    State().BindRenderTarget(target.get());
    EXPECT_EQ(counter.Calls(GlEntry::BindFramebuffer), 1u);
    EXPECT_EQ(State().BoundTarget(), target.get());
    EXPECT_EQ(State().BoundFramebuffer(), target->FramebufferName());
    EXPECT_TRUE(RenderTarget::IsInUsedSet(target.get()));
    State().BindRenderTarget(nullptr);
    EXPECT_EQ(State().BoundTarget(), nullptr);
    // One bind for the target and one for the return to the back buffer; the repeated bind added
    // none.
    EXPECT_EQ(counter.Calls(GlEntry::BindFramebuffer), 2u);
}

TEST_F(TargetState, StencilClearsOnlyWhereTheDepthFormatHoldsStencil) {
    const auto withStencil = MakeStateTarget(Depth24Stencil8);
    State().BindRenderTarget(withStencil.get());
    // Clears to 0 first, so the 0x33 read back can only come from the second clear.
    State().ClearDepthStencil(1.0f, 0, ClearStencilFlag);
    State().ClearDepthStencil(1.0f, 0x33, ClearStencilFlag);
    GLubyte stencil = 0;
    gl.ReadPixels(2, 2, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    EXPECT_EQ(stencil, 0x33);

    const auto depthOnly = MakeStateTarget(Depth24);
    State().BindRenderTarget(depthOnly.get());
    // Counts from after the bind, so only what ClearDepthStencil sends is seen.
    mrth::test::GlCallCounter counter;
    State().ClearDepthStencil(1.0f, 0x33, ClearStencilFlag);
    EXPECT_EQ(counter.Calls(GlEntry::ClearStencil), 0u);
    EXPECT_EQ(counter.Calls(GlEntry::Clear), 0u);
    // Depth still clears there.
    State().ClearDepthStencil(0.5f, 0x33, ClearDepthFlag | ClearStencilFlag);
    EXPECT_EQ(counter.Calls(GlEntry::ClearStencil), 0u);
    // The stencil bit is dropped and the depth bit kept, which leaves a single Clear.
    EXPECT_EQ(counter.Calls(GlEntry::Clear), 1u);
    GLfloat depth = 0.0f;
    gl.ReadPixels(2, 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.5f, 1e-3f);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    State().BindRenderTarget(nullptr);
}

TEST_F(TargetState, CopiesBetweenTargetsAndToTheBackBuffer) {
    const auto source = MakeStateTarget(Depth24Stencil8);
    const auto destination = MakeStateTarget(Depth24Stencil8);
    // The destination starts blue and the source red, so red in the destination proves that the
    // copy ran.
    State().BindRenderTarget(destination.get());
    ClearToColour(0.0f, 0.0f, 1.0f);
    State().BindRenderTarget(source.get());
    ClearToColour(1.0f, 0.0f, 0.0f);

    // Same size, same samples: an image copy.
    {
        mrth::test::GlCallCounter counter;
        EXPECT_TRUE(State().Blit(destination.get(), BlitColour, 0, 0));
        EXPECT_EQ(counter.Calls(GlEntry::CopyImageSubData), 1u);
        EXPECT_EQ(counter.Calls(GlEntry::BlitFramebuffer), 0u);
    }
    State().BindRenderTarget(destination.get());
    EXPECT_EQ(drawtest::ReadPixel(3, 3), (std::array<GLubyte, 4>{255, 0, 0, 255}));

    // The back buffer has no textures: a framebuffer blit at an offset.
    State().BindRenderTarget(nullptr);
    // Green in the back buffer marks the pixels that the offset blit must leave alone.
    ClearToColour(0.0f, 1.0f, 0.0f);
    State().BindRenderTarget(source.get());
    {
        mrth::test::GlCallCounter counter;
        // The 16x16 source lands at 8,8 and covers 8 to 23 on each axis: pixel 10,10 turns red and
        // pixel 4,4 stays green.
        EXPECT_TRUE(State().Blit(nullptr, BlitColour, 8, 8));
        EXPECT_EQ(counter.Calls(GlEntry::BlitFramebuffer), 1u);
        EXPECT_EQ(counter.Calls(GlEntry::CopyImageSubData), 0u);
    }
    EXPECT_EQ(State().BoundTarget(), source.get());  // still the source
    State().BindRenderTarget(nullptr);
    EXPECT_EQ(drawtest::ReadPixel(10, 10), (std::array<GLubyte, 4>{255, 0, 0, 255}));
    EXPECT_EQ(drawtest::ReadPixel(4, 4), (std::array<GLubyte, 4>{0, 255, 0, 255}));

    // A depth copy between sizes that differ has neither path: the copy
    // programs draw it.
    const auto larger = MakeStateTarget(Depth24Stencil8, 2 * TargetSize);
    State().BindRenderTarget(source.get());
    EXPECT_TRUE(State().Blit(larger.get(), BlitDepth, 0, 0));
    // The target is 32 wide against 16, larger rather than smaller, so the plain depth program is
    // chosen and not the downsampling one.
    EXPECT_EQ(State().BoundProgram(), State().CopyShaders()->Program(TextureDepthCopy).GlName());
    State().BindRenderTarget(nullptr);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TargetState, PassTakesViewportsFromItsTargetUnlessItHasSome) {
    // A size of 8 differs from the helper's default of 16, so the width checked below must come
    // from this very target.
    const auto target = MakeStateTarget(Depth24, 8);
    RenderPassState pass;
    pass.SetRenderTarget(target.get());
    ASSERT_EQ(pass.viewports.size(), 1u);
    EXPECT_EQ(pass.viewports[0].width, 8);
    EXPECT_EQ(pass.renderTarget, target.get());

    RenderPassState backBuffer;
    // Null means the back buffer, whose viewport comes from the window's size.
    backBuffer.SetRenderTarget(nullptr);
    ASSERT_EQ(backBuffer.viewports.size(), 1u);
    EXPECT_EQ(backBuffer.viewports[0].width, WindowSize);

    RenderPassState chosen;
    // A viewport added before the target is kept: the width stays 2 and no second viewport of
    // width 8 appears.
    chosen.AddViewport(1, 1, 2, 2);
    chosen.SetRenderTarget(target.get());
    ASSERT_EQ(chosen.viewports.size(), 1u);
    EXPECT_EQ(chosen.viewports[0].width, 2);
}

}  // namespace
}  // namespace mrth::render
