// Render targets and their pool on llvmpipe: attachments as GL reports
// them, quiet failures, the probe's rows, the used set and eviction.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>
#include <vector>

#include "hal/render/Formats.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/RenderTarget.h"
#include "hal/render/RenderTargetPool.h"
#include "hal/render/Texture.h"
#include "hal/render/tests/GlTestWindow.h"
#include "hal/render/tests/TestFormats.h"
#include "rendertest/GlCallCounter.h"

namespace mrth::render {
namespace {

using testformat::Depth24;
using testformat::Depth24Stencil8;
using testformat::Dxt1;
using testformat::Rgba8;

// Describes a square texture for the helpers and tests below. A format of 0 passes straight
// through, and callers use it to say that there is no depth texture.
TextureDesc TargetTextureDesc(std::uint32_t format, std::uint32_t size = 4,
                              std::uint32_t samples = 1) {
    TextureDesc desc;
    desc.width = size;
    desc.height = static_cast<std::int32_t>(size);
    desc.format = format;
    desc.samples = samples;
    return desc;
}

// Builds a single-sample 4x4 target whose textures it creates and owns. A colour or depth format
// of 0 leaves that part out, so (0, Depth24) gives a depth-only target. A failed init returns null
// and releases the half-made target on the way out. The quiet default matters: with flags 0, a
// failure stops the process instead of returning.
std::shared_ptr<RenderTarget> MakePoolTarget(std::uint32_t colourFormat, std::uint32_t depthFormat,
                                             std::uint32_t flags = RenderTargetQuiet) {
    auto target = RenderTarget::Create();
    const TextureDesc colour = TargetTextureDesc(colourFormat);
    // The descriptor pointer is passed even without colour; the count of 0 is what says that there
    // are no colour textures.
    const bool made =
        target->InitWithTextures("test", GL_TEXTURE_2D, &colour, colourFormat != 0 ? 1 : 0,
                                 TargetTextureDesc(depthFormat), flags);
    return made ? target : nullptr;
}

class RenderTargetTest : public GlDeviceTest {
protected:
    // The context has to exist before the capabilities are copied, because the copy must hold the
    // values found for this context.
    void SetUp() override {
        GlDeviceTest::SetUp();
        ASSERT_TRUE(m_device->CreateMainContext(Params()));
        m_dispatch.emplace();
        m_saved = m_device->Caps();
    }
    void TearDown() override {
        // Puts the capabilities back before the base class tears down, so a test may change them
        // freely.
        m_device->MutableCaps() = m_saved;
        GlDeviceTest::TearDown();
    }

    GlStateCache& Cache() { return Main().Gl(); }

    // Asks GL itself what sits at an attachment point, rather than trusting the target's own
    // bookkeeping. The query reads the bound framebuffer, so the target is bound through the
    // cache, which keeps cache and driver in step. It leaves no target bound afterwards, whatever
    // was bound before.
    GLint Attachment(RenderTarget& target, GLenum point, GLenum what) {
        Cache().BindRenderTarget(&target);
        // GL_NONE and an empty name are both 0, so a query that writes nothing stays at -1 and
        // can't pass for an empty point.
        GLint value = -1;
        gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, what, &value);
        Cache().BindRenderTarget(nullptr);
        return value;
    }

    std::optional<test::ScopedGlDispatch> m_dispatch;
    DeviceCapabilities m_saved;
};

TEST_F(RenderTargetTest, DepthOnlyTargetsDrawAndReadNothing) {
    const auto target = MakePoolTarget(0, Depth24);
    ASSERT_NE(target, nullptr);
    EXPECT_FALSE(target->HasColourTargets());
    EXPECT_TRUE(target->HasDepthStencil());
    // Draw and read buffers are state of the framebuffer object, so the target must be bound while
    // they are queried.
    Cache().BindRenderTarget(target.get());
    GLint draw = -1;
    GLint read = -1;
    gl.GetIntegerv(GL_DRAW_BUFFER, &draw);
    gl.GetIntegerv(GL_READ_BUFFER, &read);
    EXPECT_EQ(draw, GL_NONE);
    EXPECT_EQ(read, GL_NONE);
    EXPECT_EQ(gl.CheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    Cache().BindRenderTarget(nullptr);
}

TEST_F(RenderTargetTest, StencilIsAttachedOnlyForTheCombinedFormat) {
    struct Case {
        std::uint32_t depthFormat;
        bool stencil;
    };
    // Both depth formats must fill the depth point, but only the combined one may also fill the
    // stencil point.
    for (const Case c : {Case{Depth24Stencil8, true}, Case{Depth24, false}}) {
        SCOPED_TRACE(c.depthFormat);
        const auto target = MakePoolTarget(Rgba8, c.depthFormat);
        ASSERT_NE(target, nullptr);
        const GLint depthName =
            Attachment(*target, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME);
        // The type is asked for, not the name, because GL answers GL_NONE for an empty point,
        // which makes the Depth24 case a valid query.
        const GLint stencilType =
            Attachment(*target, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE);
        EXPECT_EQ(static_cast<std::uint32_t>(depthName),
                  target->GetDepthStencilTexture()->GlName());
        EXPECT_EQ(stencilType, c.stencil ? GL_TEXTURE : GL_NONE);
        EXPECT_EQ(target->HasStencil(), c.stencil);
    }
}

// Clears the target to opaque red and reads the texture back, which shows that the framebuffer
// writes into the very texture the target hands out.
TEST_F(RenderTargetTest, ColourTexturesReceiveDraws) {
    const auto target = MakePoolTarget(Rgba8, Depth24Stencil8);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->ColourTextures().size(), 1u);
    Cache().BindRenderTarget(target.get());
    gl.ClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    Cache().BindRenderTarget(nullptr);
    // A 4x4 texture has 16 texels of 4 bytes, 64 bytes in all. Index 0 is the first red byte, 1
    // the first green, and 63 the alpha of the last texel.
    std::vector<std::uint8_t> pixels(16 * 4);
    Cache().BindTexture(GL_TEXTURE_2D, target->ColourTextures()[0]->GlName(), 0);
    gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    Cache().BindTexture(GL_TEXTURE_2D, 0, 0);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[63], 255);
}

// Captures the framebuffer names made, then forwards.
struct FramebufferNames {
    static inline decltype(GlDispatch::GenFramebuffers) forward = nullptr;
    static inline std::vector<GLuint> made;
    static void GLAPIENTRY Gen(GLsizei count, GLuint* names) {
        // The real call runs first, since it fills the names that are then recorded.
        forward(count, names);
        made.insert(made.end(), names, names + count);
    }
};

TEST_F(RenderTargetTest, QuietUnrenderableFormatLeavesNothingBehind) {
    // The real entry is saved before the replacement goes in; the other way round, Gen would
    // forward to itself without end.
    FramebufferNames::forward = gl.GenFramebuffers;
    FramebufferNames::made.clear();
    gl.GenFramebuffers = &FramebufferNames::Gen;
    auto target = RenderTarget::Create();
    const TextureDesc colour = TargetTextureDesc(Dxt1);
    EXPECT_FALSE(target->InitWithTextures("dxt", GL_TEXTURE_2D, &colour, 1, TextureDesc{},
                                          RenderTargetQuiet));
    // One recorded name shows that the init got as far as making a framebuffer before it failed,
    // so the checks below concern cleanup and not an early return.
    ASSERT_EQ(FramebufferNames::made.size(), 1u);
    EXPECT_EQ(gl.IsFramebuffer(FramebufferNames::made[0]), GL_FALSE);
    EXPECT_EQ(target->FramebufferName(), 0u);
    EXPECT_FALSE(target->HasColourTargets());
    // The cache and the driver are asked separately. If they disagreed, a later bind could be
    // skipped as already done.
    EXPECT_EQ(Cache().BoundFramebuffer(), 0u);
    GLint bound = -1;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(RenderTargetTest, MultisampleTexturesAttachAtLevelZero) {
    auto target = RenderTarget::Create();
    const TextureDesc colour = TargetTextureDesc(Rgba8, 8, 4);
    ASSERT_TRUE(target->InitWithTextures("ms", GL_TEXTURE_2D_MULTISAMPLE, &colour, 1,
                                         TargetTextureDesc(Depth24Stencil8, 8, 4),
                                         RenderTargetQuiet));
    Texture* const texture = target->ColourTextures()[0];
    EXPECT_EQ(texture->Target(), static_cast<std::uint32_t>(GL_TEXTURE_2D_MULTISAMPLE));
    Cache().BindRenderTarget(target.get());
    // Multisample textures have no mip levels, and GL rejects any level but 0 for them. The
    // requested 3 must therefore be replaced before the call, which the clean error state and the
    // reported level confirm.
    texture->AttachToFramebuffer(0, 3, 0, GL_TEXTURE_CUBE_MAP_POSITIVE_X);  // level 3 asked
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint level = -1;
    gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                           GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &level);
    EXPECT_EQ(level, 0);
    Cache().BindRenderTarget(nullptr);
}

// Repeats by hand what the device claims to have probed: for each format it attaches a 1x1 texture
// to a fresh framebuffer and compares GL's verdict with the stored capability. A mismatch in
// either direction fails.
TEST_F(RenderTargetTest, ProbeRowsMatchADirectCompletenessCheck) {
    EXPECT_TRUE(m_device->RenderTargetsTested());
    const DeviceCapabilities& caps = m_device->Caps();
    struct Row {
        std::uint32_t format;
        bool held;
    };
    const Row rows[] = {{1, caps.rgba32fRenderable},    {3, caps.rgba16fRenderable},
                        {6, caps.r11g11b10fRenderable}, {24, caps.r8Renderable},
                        {15, caps.depth24Renderable},   {14, caps.packedDepthStencil},
                        {12, caps.depth32Renderable}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        const TextureFormatInfo& info = GetTextureFormatInfo(row.format);
        GLuint texture = 0;
        GLuint framebuffer = 0;
        // These calls go past the state cache, so each round must end with texture and framebuffer
        // bindings back at 0.
        gl.GenTextures(1, &texture);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        // Immutable storage with a single level makes the texture complete without uploading data.
        gl.TexStorage2D(GL_TEXTURE_2D, 1, info.storageFormat, 1, 1);
        gl.GenFramebuffers(1, &framebuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        const bool depth = Texture::IsDepthFormat(row.format);
        // With no colour attachment, a draw or read buffer that still names one can make the
        // framebuffer incomplete for a reason unrelated to the depth format.
        if (depth) {
            gl.DrawBuffer(GL_NONE);
            gl.ReadBuffer(GL_NONE);
        }
        // Depth formats go to the depth point alone; a combined format gets no stencil attachment
        // here.
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, depth ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0,
                                GL_TEXTURE_2D, texture, 0);
        const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.DeleteFramebuffers(1, &framebuffer);
        gl.BindTexture(GL_TEXTURE_2D, 0);
        gl.DeleteTextures(1, &texture);
        EXPECT_EQ(row.held, complete);
    }
}

// Walks one target through a chain of attachment changes, so each step depends on the state left
// by the one before. After most steps GL is asked what is really attached.
TEST_F(RenderTargetTest, AttachmentChangesAndTheirReadiness) {
    auto target = RenderTarget::Create();
    target->InitEmpty();
    ASSERT_NE(target->FramebufferName(), 0u);
    Texture colour;
    ASSERT_TRUE(colour.Create2D(TargetTextureDesc(Rgba8)));
    Texture pending;  // no GL name yet

    {
        test::GlCallCounter counter;
        EXPECT_TRUE(target->SetColourTarget(&colour));
        EXPECT_EQ(counter.Calls(GlEntry::FramebufferTexture2D), 1u);
        counter.Reset();
        EXPECT_TRUE(target->SetColourTarget(&colour));  // the same list: nothing
        // The total is checked, not just the attach calls, so an unchanged list may not even cost
        // a bind.
        EXPECT_EQ(counter.Total(), 0u);
    }
    EXPECT_EQ(static_cast<std::uint32_t>(
                  Attachment(*target, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME)),
              colour.GlName());
    EXPECT_TRUE(target->IsReady());

    // Not ready: the lists change, nothing is attached until the next change.
    EXPECT_TRUE(target->SetColourTarget(&pending));
    EXPECT_FALSE(target->IsReady());
    EXPECT_EQ(static_cast<std::uint32_t>(
                  Attachment(*target, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME)),
              colour.GlName());
    ASSERT_TRUE(pending.Create2D(TargetTextureDesc(Rgba8)));
    // Nothing was called on the target since the texture gained its name, so readiness is worked
    // out from the textures when asked, not stored at the time of the change.
    EXPECT_TRUE(target->IsReady());
    // Setting the pending texture again would count as the same list and attach nothing. Going
    // through the other texture forces a real change, and the second call then attaches it.
    EXPECT_TRUE(target->SetColourTarget(&colour));
    EXPECT_TRUE(target->SetColourTarget(&pending));
    EXPECT_EQ(static_cast<std::uint32_t>(
                  Attachment(*target, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME)),
              pending.GlName());

    // No colour target: nothing stays attached.
    EXPECT_TRUE(target->SetColourTarget(nullptr));
    EXPECT_FALSE(target->HasColourTargets());
    EXPECT_EQ(Attachment(*target, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
              GL_NONE);

    // Depth: a depth-only texture after a depth-stencil one leaves no stencil.
    Texture depthStencil;
    Texture depth;
    ASSERT_TRUE(depthStencil.Create2D(TargetTextureDesc(Depth24Stencil8)));
    ASSERT_TRUE(depth.Create2D(TargetTextureDesc(Depth24)));
    EXPECT_TRUE(target->SetDepthAttachment(&depthStencil));
    EXPECT_EQ(Attachment(*target, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
              GL_TEXTURE);
    // The old texture filled both the depth and stencil points. Replacing depth alone would leave
    // the old stencil attached.
    EXPECT_TRUE(target->SetDepthAttachment(&depth));
    EXPECT_EQ(Attachment(*target, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
              GL_NONE);
    EXPECT_FALSE(target->HasStencil());
    // GL holds an error until it is read, so this check looks back over the sequence above.
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderTargetTest, UsedSetAndDestruction) {
    auto target = MakePoolTarget(Rgba8, 0);
    auto hidden = MakePoolTarget(Rgba8, 0, RenderTargetQuiet | RenderTargetNeverUsed);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(hidden, nullptr);
    Cache().BindRenderTarget(target.get());
    // Binding a second target takes the first off the binding but not out of the set, which
    // records use during the frame rather than the current binding.
    Cache().BindRenderTarget(hidden.get());
    EXPECT_TRUE(RenderTarget::IsInUsedSet(target.get()));
    EXPECT_FALSE(RenderTarget::IsInUsedSet(hidden.get()));

    // Destroying the bound target unbinds it first.
    const std::uint32_t name = hidden->FramebufferName();
    hidden->Destroy();
    EXPECT_EQ(Cache().BoundFramebuffer(), 0u);
    EXPECT_EQ(gl.IsFramebuffer(name), GL_FALSE);

    // The frame's end visits and empties the set.
    RenderTarget::EndFrameForUsedTargets();
    EXPECT_EQ(RenderTarget::UsedSetSize(), 0u);

    Cache().BindRenderTarget(target.get());
    // The target must be in the set again here, or its absence after destruction would prove
    // nothing.
    EXPECT_TRUE(RenderTarget::IsInUsedSet(target.get()));
    // The self reference is weak: the last holder's release destroys it.
    const std::weak_ptr<RenderTarget> watch = target;
    // Kept as a key for the lookup after the object is gone; the test doesn't dereference it.
    RenderTarget* const raw = target.get();
    Cache().BindRenderTarget(nullptr);
    target.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(RenderTarget::IsInUsedSet(raw));
}

TEST_F(RenderTargetTest, InvalidateDiscardsAttachmentsOrTextures) {
    if (!m_device->Caps().framebufferInvalidation || !m_device->Caps().textureInvalidation) {
        GTEST_SKIP() << "no invalidation on this driver";
    }
    const auto target = MakePoolTarget(Rgba8, Depth24Stencil8);
    ASSERT_NE(target, nullptr);
    test::GlCallCounter counter;
    Cache().BindRenderTarget(target.get());
    target->Invalidate();  // bound: colour, depth and stencil points
    EXPECT_EQ(counter.Calls(GlEntry::InvalidateFramebuffer), 3u);
    EXPECT_EQ(counter.Calls(GlEntry::InvalidateTexImage), 0u);
    Cache().BindRenderTarget(nullptr);
    counter.Reset();
    // Two textures are owned, one colour and one combined depth-stencil. The combined one counts
    // once here, though it filled two attachment points in the bound case.
    target->EndFrame();  // not bound: the owned textures, one level each
    EXPECT_EQ(counter.Calls(GlEntry::InvalidateFramebuffer), 0u);
    EXPECT_EQ(counter.Calls(GlEntry::InvalidateTexImage), 2u);
}

// Stands in for glGenTextures and hands out 0, which is no texture name, so texture creation fails
// on demand.
void GLAPIENTRY NoTextureNames(GLsizei count, GLuint* names) {
    for (GLsizei i = 0; i < count; ++i) names[i] = 0;
}

using RenderTargetDeathTest = RenderTargetTest;

// Each statement runs in a child process and must end it with SIGSEGV after printing the given
// text. The last word of that text is the label MakePoolTarget passes to the init.
TEST_F(RenderTargetDeathTest, FailuresWithoutTheQuietFlagStopTheProgram) {
    // The threadsafe style starts the test binary afresh for the child instead of only forking,
    // which matters when a driver runs threads of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT((void)MakePoolTarget(Dxt1, 0, 0), testing::KilledBySignal(SIGSEGV),
                "RT Create test");
    // The replaced entry lives in the child process only, so the next case starts with the
    // parent's table unchanged.
    EXPECT_EXIT(
        {
            gl.GenTextures = &NoTextureNames;
            (void)MakePoolTarget(Rgba8, 0, 0);
        },
        testing::KilledBySignal(SIGSEGV), "RT Colour test");
    // With colour format 0 no colour texture is asked for, so the failure is reached at the depth
    // texture.
    EXPECT_EXIT(
        {
            gl.GenTextures = &NoTextureNames;
            (void)MakePoolTarget(0, Depth24, 0);
        },
        testing::KilledBySignal(SIGSEGV), "RT Depth test");
}

// Pools.

RenderTargetRequest Request(const char* name, std::uint32_t size = 4) {
    RenderTargetRequest request;
    request.name = name;
    request.width = size;
    request.height = size;
    request.colourFormat = Rgba8;
    request.depthFormat = Depth24;
    return request;
}

TEST_F(RenderTargetTest, PoolHandsOutIdleMatchingTargets) {
    RenderTargetPool pool("pool", 4);
    auto first = pool.Acquire(Request("scene"));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->Flags() & RenderTargetPooled, 0u);
    EXPECT_TRUE(first->HasDepthStencil());
    // Used to compare identity after the reference is released. The pool keeps the target alive,
    // so the address can't be reused by another one.
    RenderTarget* const firstRaw = first.get();

    // Held: a second request of the same kind gets a target of its own.
    auto second = pool.Acquire(Request("scene"));
    EXPECT_NE(second.get(), firstRaw);
    EXPECT_EQ(pool.Size(), 2u);

    first.reset();
    // Each result is a temporary released at the end of its statement. The first target is
    // therefore idle again for the next two lines, and only the name or size can rule it out.
    EXPECT_EQ(pool.Acquire(Request("scene")).get(), firstRaw);     // idle and equal
    EXPECT_NE(pool.Acquire(Request("other")).get(), firstRaw);     // another name
    EXPECT_NE(pool.Acquire(Request("scene", 8)).get(), firstRaw);  // another size
    // Two targets from before, one for the other name and one for the other size; the reuse added
    // none.
    EXPECT_EQ(pool.Size(), 4u);

    // A quiet request that cannot be made adds nothing.
    RenderTargetRequest bad = Request("bad");
    bad.colourFormat = Dxt1;
    bad.flags = RenderTargetQuiet;
    EXPECT_EQ(pool.Acquire(bad), nullptr);
    EXPECT_EQ(pool.Size(), 4u);
}

TEST_F(RenderTargetTest, PoolEvictsAfterConsecutiveIdleFrames) {
    RenderTargetPool pool("pool", 2);
    // The returned reference is dropped at once, so the target starts out idle with the pool as
    // its holder.
    ASSERT_NE(pool.Acquire(Request("a")), nullptr);
    for (int frame = 0; frame < 100; ++frame) pool.OnFrameEnd();
    EXPECT_EQ(pool.Size(), 1u);  // -1: never by age

    pool.SetMaxIdleFrames(3);
    // A weak reference doesn't hold the target, so it is idle again as soon as this statement
    // ends.
    std::weak_ptr<RenderTarget> watch = pool.Acquire(Request("a"));  // idle count starts again
    for (int frame = 0; frame < 3; ++frame) pool.OnFrameEnd();
    EXPECT_EQ(pool.Size(), 1u);
    {
        // Used again: counting starts over.
        const auto held = pool.Acquire(Request("a"));
        EXPECT_EQ(held, watch.lock());
        pool.OnFrameEnd();
        pool.OnFrameEnd();
    }
    for (int frame = 0; frame < 3; ++frame) pool.OnFrameEnd();
    EXPECT_EQ(pool.Size(), 1u);
    pool.OnFrameEnd();  // the fourth end after three idle frames
    EXPECT_EQ(pool.Size(), 0u);
    EXPECT_TRUE(watch.expired());
}

TEST_F(RenderTargetTest, PoolNeverEvictsATargetHeldElsewhere) {
    RenderTargetPool pool("pool", 2);
    // With a limit of 0 an idle target has no frames to spare, so the reference held below is what
    // keeps this one in the pool.
    pool.SetMaxIdleFrames(0);
    const auto held = pool.Acquire(Request("a"));
    for (int frame = 0; frame < 10; ++frame) pool.OnFrameEnd();
    pool.Evict(true);
    EXPECT_EQ(pool.Size(), 1u);
    // A live framebuffer name shows that the target was not destroyed while still being listed.
    EXPECT_NE(held->FramebufferName(), 0u);
}

TEST_F(RenderTargetTest, PoolDestructionEvictsIdleAndDropsUsedTargets) {
    std::shared_ptr<RenderTarget> used;
    std::weak_ptr<RenderTarget> idle;
    {
        RenderTargetPool pool("pool", 2);
        // The pool hooks itself into the device's frame end when constructed and must unhook when
        // destroyed, or the device would call into a dead pool.
        EXPECT_EQ(m_device->FrameEndHookCount(), 1u);
        used = pool.Acquire(Request("used"));
        idle = pool.Acquire(Request("idle"));
        // No reference is held here, so the pool alone keeps this target alive until the scope
        // ends.
        EXPECT_FALSE(idle.expired());
    }
    EXPECT_EQ(m_device->FrameEndHookCount(), 0u);
    EXPECT_TRUE(idle.expired());
    ASSERT_NE(used, nullptr);
    // The surviving target no longer belongs to a pool, so the flag is cleared while its
    // framebuffer stays usable for the remaining holder.
    EXPECT_EQ(used->Flags() & RenderTargetPooled, 0u);
    EXPECT_NE(used->FramebufferName(), 0u);
}

}  // namespace
}  // namespace mrth::render
