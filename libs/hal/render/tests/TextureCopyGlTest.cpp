// The texture copy programs of the main context on llvmpipe: made when the
// context is set up, chosen and drawn by Copy and by Blit's third path,
// read back, and freed with the context's GPU objects.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "hal/render/GlDispatch.h"
#include "hal/render/RenderTarget.h"
#include "hal/render/ShaderProgram.h"
#include "hal/render/Texture.h"
#include "hal/render/TextureCopyShaders.h"
#include "hal/render/VertexArrayCache.h"
#include "hal/render/tests/GlTestWindow.h"
#include "hal/render/tests/TestFormats.h"

namespace mrth::render {
namespace {

using testformat::Depth24;
using testformat::Depth24Stencil8;
using testformat::Rgba8;

// Runs the texture copy programs against real depth and colour textures and reads the results
// back. CopyDesc describes a texture; the fixture builds depth-only targets from it, fills them
// with known values, copies, and reads single pixels. Copies start either through the cache's
// Blit, which takes the bound target as its source, or through TextureCopyShaders::Copy, which is
// handed its textures and returns the program it used. The last tests release the GPU objects,
// after which the cache has no copy programs to offer.
TextureDesc CopyDesc(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                     std::uint32_t samples = 1) {
    TextureDesc desc;
    desc.width = width;
    desc.height = static_cast<std::int32_t>(height);
    desc.format = format;
    desc.samples = samples;
    return desc;
}

// Brings up a main context whose state cache holds the copy programs. The helpers that read or
// fill bind their target through that cache and leave it bound.
class TextureCopyGlTest : public GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        ASSERT_TRUE(m_device->CreateMainContext(Params()));
        // Copies() dereferences this pointer, so a missing set of programs must end the test here.
        ASSERT_NE(Cache().CopyShaders(), nullptr);
    }

    GlStateCache& Cache() { return Main().Gl(); }
    TextureCopyShaders& Copies() { return *Cache().CopyShaders(); }

    // Makes a target with no colour textures at all, only depth in the given format, so the depth
    // reads see nothing but the copy's work.
    std::shared_ptr<RenderTarget> DepthTarget(std::uint32_t format, std::uint32_t width,
                                              std::uint32_t height) {
        auto target = RenderTarget::Create();
        const bool made =
            target->InitWithTextures("copy test", GL_TEXTURE_2D, nullptr, 0,
                                     CopyDesc(format, width, height), RenderTargetQuiet);
        EXPECT_TRUE(made);
        return target;
    }

    // Clears the target's depth (and stencil) through the cache.
    void Fill(RenderTarget& target, float depth, std::int32_t stencil) {
        Cache().BindRenderTarget(&target);
        // GL clears obey the write masks, so both are opened first; a mask left closed by an
        // earlier draw would keep the old values.
        gl.DepthMask(GL_TRUE);
        gl.StencilMask(0xFF);
        gl.ClearDepth(depth);
        gl.ClearStencil(stencil);
        gl.Clear(GL_DEPTH_BUFFER_BIT | (target.HasStencil() ? GL_STENCIL_BUFFER_BIT : 0));
        // The cache's records no longer match what GL has.
        Cache().ResetState(false);
    }

    // Reads one pixel of depth. The starting -1 lies outside the 0 to 1 range, so a read that
    // wrote nothing cannot pass for a depth.
    float DepthAt(RenderTarget& target, int x, int y) {
        Cache().BindRenderTarget(&target);
        float depth = -1.0f;
        gl.ReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        return depth;
    }

    // The stencil twin of DepthAt, for targets that have stencil: without it the read is a GL
    // error and the result stays -1.
    GLint StencilAt(RenderTarget& target, int x, int y) {
        Cache().BindRenderTarget(&target);
        GLint stencil = -1;
        gl.ReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_INT, &stencil);
        return stencil;
    }

    // Copies the source's depth over the whole of the target, without a colour source, and returns
    // the index of the program drawn. The target's own depth texture supplies both the size and
    // the viewport.
    std::int32_t CopyDepth(RenderTarget& source, RenderTarget& target, std::uint32_t flags) {
        Texture* const depth = source.GetDepthStencilTexture();
        Texture* const targetDepth = target.GetDepthStencilTexture();
        const Viewport viewport{0,
                                0,
                                static_cast<std::int32_t>(targetDepth->Width()),
                                static_cast<std::int32_t>(targetDepth->Height()),
                                0.0f,
                                1.0f};
        // The size passed here is the target's; the copy compares it with the source's to choose
        // between plain and downsampling programs.
        return Copies().Copy(Cache(), nullptr, depth, &target, flags, targetDepth->Width(),
                             targetDepth->Height(), &viewport, 1);
    }
};

TEST_F(TextureCopyGlTest, SetUpBuildsEveryProgramAndTheQuad) {
    for (std::int32_t index = 0; index < CopyShaderCount; ++index) {
        SCOPED_TRACE(CopyShaderTexts::Name(index));
        EXPECT_EQ(Copies().Program(index).Name(), CopyShaderTexts::Name(index));
        EXPECT_NE(Copies().Program(index).GlName(), 0u);
        EXPECT_EQ(Copies().Program(index).Flags(), GuardUniformCache);
    }
    EXPECT_NE(Copies().QuadBuffer().name, 0u);
    EXPECT_EQ(Copies().QuadBuffer().kind, DynamicBufferKind);
    EXPECT_EQ(Copies().QuadBuffer().size, 32u);
    StorageCopyShaders* const storage = Cache().StorageCopies();
    // The loop below goes through this pointer, so null stops the test.
    ASSERT_NE(storage, nullptr);
    for (std::int32_t index = 0; index < StorageCopyCount; ++index) {
        EXPECT_NE(storage->Program(index).GlName(), 0u) << index;
    }
}

TEST_F(TextureCopyGlTest, BlitDownsamplesDepthThroughTheCopyPrograms) {
    const auto source = DepthTarget(Depth24, 1024, 768);
    const auto target = DepthTarget(Depth24, 512, 384);
    // Source and target get different depths, so 0.25 in the target afterwards can only have been
    // copied.
    Fill(*source, 0.25f, 0);
    Fill(*target, 0.75f, 0);
    Cache().BindRenderTarget(source.get());
    // Only the difference is checked, so copies made earlier do not matter.
    const std::uint64_t copies = Cache().CopyCount();
    ASSERT_TRUE(Cache().Blit(target.get(), BlitDepth, 0, 0));
    EXPECT_EQ(Cache().CopyCount(), copies + 1);
    // 512x384 is smaller than the 1024x768 source, which selects the downsampling program.
    ShaderProgram& program = Copies().Program(TextureDepthDownsampleCopy);
    EXPECT_EQ(Cache().BoundProgram(), program.GlName());
    EXPECT_EQ(Cache().BoundTarget(), source.get());  // the bound target comes back
    const GLint scale = gl.GetUniformLocation(program.GlName(), "uViewportLookupScale");
    if (scale != -1) {  // texture gather needs no scale, so the uniform may be gone
        float value[4] = {};
        glGetUniformfv(program.GlName(), scale, value);
        EXPECT_FLOAT_EQ(value[0], 1024.0f);
        EXPECT_FLOAT_EQ(value[1], 768.0f);
        EXPECT_FLOAT_EQ(value[2], 1.0f / 1024.0f);
        EXPECT_FLOAT_EQ(value[3], 1.0f / 768.0f);
    }
    EXPECT_NEAR(DepthAt(*target, 0, 0), 0.25f, 1e-5f);
    // The first and last pixels together show that the quad reached both ends of the target.
    EXPECT_NEAR(DepthAt(*target, 511, 383), 0.25f, 1e-5f);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureCopyGlTest, SameSizeDepthCopyAndTheStencilClear) {
    const auto source = DepthTarget(Depth24, 1024, 768);
    Fill(*source, 0.5f, 0);
    struct Case {
        std::uint32_t format;
        GLint stencilAfter;
    };
    // With Depth24Stencil8 the copy must also clear stencil to 0. The -1 for Depth24 means that
    // there is no stencil to read.
    for (const Case c : {Case{Depth24Stencil8, 0}, Case{Depth24, -1}}) {
        SCOPED_TRACE(c.format);
        const auto target = DepthTarget(c.format, 1024, 768);
        // Starts stencil at 7, so a 0 afterwards shows that the copy cleared it.
        Fill(*target, 0.9f, 7);
        EXPECT_EQ(CopyDepth(*source, *target, CopyDepthBit), TextureDepthCopy);
        EXPECT_NEAR(DepthAt(*target, 100, 100), 0.5f, 1e-5f);
        // Skips the read for Depth24: asking for stencil without a stencil buffer raises a GL
        // error, which the check at the end would report.
        if (c.stencilAfter >= 0) {
            EXPECT_EQ(StencilAt(*target, 100, 100), c.stencilAfter);
        }
    }
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureCopyGlTest, ChoiceByFlagsAndSamples) {
    const auto source = DepthTarget(Depth24, 64, 64);
    const auto target = DepthTarget(Depth24, 64, 64);
    Texture colourMs;
    ASSERT_TRUE(colourMs.Create2D(CopyDesc(Rgba8, 64, 64, 4)));
    Texture colour;
    ASSERT_TRUE(colour.Create2D(CopyDesc(Rgba8, 64, 64)));
    const Viewport viewport{0, 0, 64, 64, 0.0f, 1.0f};
    Texture* const depth = source->GetDepthStencilTexture();
    const std::uint64_t draws = Cache().DrawCount();
    // Without the colour or depth bit nothing is drawn, and the draw count must stay where it was.
    EXPECT_EQ(Copies().Copy(Cache(), &colour, depth, target.get(), 0, 64, 64, &viewport, 1),
              NoCopyDrawn);
    EXPECT_EQ(Cache().DrawCount(), draws);
    // Only the colour source multisampled: the single-sample programs.
    EXPECT_EQ(Copies().Copy(Cache(), &colourMs, depth, target.get(), CopyColourBit | CopyDepthBit,
                            64, 64, &viewport, 1),
              TextureColourDepthCopy);
    // Multisampling counts again once colour is the only source.
    EXPECT_EQ(Copies().Copy(Cache(), &colourMs, nullptr, target.get(), CopyColourBit, 64, 64,
                            &viewport, 1),
              TextureColourMSCopy);
    EXPECT_EQ(
        Copies().Copy(Cache(), &colour, nullptr, target.get(), CopyColourBit, 64, 64, &viewport, 1),
        TextureColourCopy);
    // Three of the four calls drew, each with a single draw.
    EXPECT_EQ(Cache().DrawCount(), draws + 3);
    colour.Release();
    colourMs.Release();
}

// The quads go through VertexBuffer::Destroy: the vertex-array cache hears
// of each, so no vertex array made for a copy outlives its quad.
TEST_F(TextureCopyGlTest, ReleasingTheQuadsTellsTheVertexArrayCache) {
    // Makes the vertex array cache that is asked for next; it has to exist before the release for
    // the quads to be reported to it.
    m_device->InitGlobalCaches(GlobalCacheCounts{});
    VertexArrayCache* const vertexArrays = m_device->VertexArrays();
    ASSERT_NE(vertexArrays, nullptr);
    const std::size_t before = vertexArrays->DestroyedVertexBufferCount();
    // The depth and colour copies own one quad, and a second is expected where the device has
    // storage buffers.
    const std::size_t quads = m_device->Caps().storageBuffers ? 2 : 1;
    Cache().ReleaseGpuObjects();
    EXPECT_EQ(vertexArrays->DestroyedVertexBufferCount(), before + quads);
}

TEST_F(TextureCopyGlTest, ReleaseGpuObjectsFreesThePrograms) {
    // The names are saved first, because the program objects cannot be reached through the cache
    // after the release.
    std::vector<GLuint> programs;
    for (std::int32_t index = 0; index < CopyShaderCount; ++index) {
        programs.push_back(Copies().Program(index).GlName());
    }
    const GLuint quad = Copies().QuadBuffer().name;
    ASSERT_NE(Cache().StorageCopies(), nullptr);
    Cache().ReleaseGpuObjects();
    EXPECT_EQ(Cache().CopyShaders(), nullptr);
    // GL keeps a deleted program alive while it is current, and IsProgram would still be true, so
    // the release must not leave one of these in use.
    for (const GLuint program : programs) EXPECT_FALSE(gl.IsProgram(program)) << program;
    EXPECT_FALSE(gl.IsBuffer(quad));
}

}  // namespace
}  // namespace mrth::render
