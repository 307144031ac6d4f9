// The copy and storage programs on llvmpipe: all link, the depth copies keep
// what they should, the storage programs write their packings.
#include <cstring>
#include <vector>

#include "hal/render/CopyShaderTexts.h"
#include "hal/render/tests/ShaderProgramGlTest.h"

namespace mrth::render {
namespace {

using CopyShaderGlTest = ShaderProgramGlTest;

// Builds the copy programs from their generated texts, draws each over a full quad and compares
// the result with values worked out on the CPU. The depth test lets CopyShaderTexts::Plan choose
// the program from the source and target sizes, then reads the depth target back. The storage test
// draws into a target the size of its texture and reads the shader storage buffer instead. Both
// bind their texture to the unit that the sampler uniform is then set to, 1 for depth and 0 for
// colour.
std::vector<float> CopyQuad() {
    return std::vector<float>(kCopyQuadVertices.begin(), kCopyQuadVertices.end());
}

TEST_F(CopyShaderGlTest, EveryProgramLinks) {
    const DeviceCapabilities& caps = m_device->Caps();
    for (std::int32_t i = 0; i < CopyShaderCount; ++i) {
        SCOPED_TRACE(CopyShaderTexts::Name(i));
        // Every copy program must be available on this driver, so none is skipped here.
        ASSERT_TRUE(CopyShaderTexts::IsAvailable(i, caps));
        gl.DeleteProgram(Link(CopyShaderTexts::Build(i, m_dialect), CopyShaderTexts::Layout()));
    }
    // The storage programs need storage buffers, so a driver without them stops the test here
    // rather than in the links below.
    ASSERT_TRUE(caps.storageBuffers);
    for (std::int32_t i = 0; i < StorageCopyCount; ++i) {
        SCOPED_TRACE(i);
        gl.DeleteProgram(
            Link(CopyShaderTexts::BuildStorage(i, m_dialect), CopyShaderTexts::Layout()));
    }
}

// Depths with no order between neighbours, so each 2 x 2 block has its
// maximum anywhere.
float PatternDepth(int x, int y) {
    // The unsigned products wrap without undefined behaviour. The remainder keeps the depth in [0,
    // 1), below the 1.0 the target is cleared to: (1, 0) gives 73856093 % 65521 = 13926, a depth
    // of about 0.2125.
    const unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
    return static_cast<float>(h % 65521u) / 65521.0f;
}

TEST_F(CopyShaderGlTest, DepthCopiesKeepTheFarthestOfEachBlock) {
    constexpr int Width = 1024, Height = 768;
    std::vector<float> depths(Width * Height);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x)
            depths[static_cast<std::size_t>(y * Width + x)] = PatternDepth(x, y);
    }
    test::MakeTexture2D(GL_DEPTH_COMPONENT32F, Width, Height, GL_DEPTH_COMPONENT, GL_FLOAT,
                        depths.data(), 1);
    CopySource source;
    source.present = source.hasGlTexture = true;
    source.width = Width;
    source.height = Height;

    struct Case {
        int width, height;
        CopyShaderIndex program;
        int block;
    };
    // Halving 1024 x 768 must select the downsampling program, where each pixel stands for a 2 x 2
    // block. The full-size case must select the plain copy, with a block of one texel.
    for (const Case c : {Case{512, 384, TextureDepthDownsampleCopy, 2},
                         Case{Width, Height, TextureDepthCopy, 1}}) {
        SCOPED_TRACE(c.width);
        const TextureCopyPlan plan =
            CopyShaderTexts::Plan(CopyDepthBit, {}, source, static_cast<std::uint32_t>(c.width),
                                  static_cast<std::uint32_t>(c.height), 15);
        ASSERT_TRUE(plan.draw && plan.bindDepth);
        ASSERT_EQ(plan.program, c.program);
        const GLuint program =
            Link(CopyShaderTexts::Build(plan.program, m_dialect), CopyShaderTexts::Layout());
        test::SetUniform1i(program, "uDepthTexture", 1);
        // Texture gather needs no scale, so the uniform may be gone.
        const GLint scale = gl.GetUniformLocation(program, "uViewportLookupScale");
        if (scale != -1) gl.Uniform4fv(scale, 1, plan.viewportLookupScale.data());

        const test::RenderTargetForTest target(c.width, c.height, GL_DEPTH_COMPONENT32F);
        ASSERT_TRUE(target.Complete());
        gl.ClearDepth(1.0);
        gl.Clear(GL_DEPTH_BUFFER_BIT);
        // GL writes depth only while the depth test is enabled, so it is turned on and set to pass
        // always; the shader's depth then replaces the cleared 1.0 whatever its value.
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_ALWAYS);
        test::DrawVertices(program, CopyShaderTexts::Layout(), CopyQuad(), GL_TRIANGLE_STRIP);
        gl.Disable(GL_DEPTH_TEST);
        ExpectNoGlError();

        const std::vector<float> copied = target.Depths();
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // Depths are not negative, so the maximum can start at 0. With a block of 2,
                // target pixel (3, 2) takes the largest of texels 6 and 7 in rows 4 and 5.
                float expected = 0.0f;
                for (int j = 0; j < c.block; ++j) {
                    for (int i = 0; i < c.block; ++i) {
                        expected =
                            std::max(expected, PatternDepth(x * c.block + i, y * c.block + j));
                    }
                }
                const float got = copied[static_cast<std::size_t>(y * c.width + x)];
                // The comparison is exact because source and target both hold 32-bit floats and
                // the maximum is one of the stored values, not a mean. Only the first five
                // mismatches are printed, but all are counted.
                if (got != expected && ++wrong <= 5)
                    ADD_FAILURE() << x << "," << y << ": " << got << " != " << expected;
            }
        }
        EXPECT_EQ(wrong, 0);
        gl.DeleteProgram(program);
    }
}

TEST_F(CopyShaderGlTest, StorageProgramsWriteTheirPackings) {
    constexpr int Width = 4, Height = 2, Texels = Width * Height;
    std::vector<std::uint8_t> rgba(Texels * 4);
    // As 29 is odd, the 32 bytes are all different modulo 256, so a swapped channel or a shifted
    // texel shows. The first texel is 7, 36, 65, 94.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 29 + 7);
    test::MakeTexture2D(GL_RGBA8, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data(), 0);
    const auto channel = [&](int texel, int c) {
        return rgba[static_cast<std::size_t>(texel * 4 + c)];
    };

    GLuint buffer = 0;
    gl.GenBuffers(1, &buffer);
    // The same size as the texture, so the quad produces one fragment for each texel.
    const test::RenderTargetForTest target(Width, Height);
    for (std::int32_t index = 0; index < StorageCopyCount; ++index) {
        SCOPED_TRACE(index);
        // Sixteen bytes a texel is room for the largest packing, four floats. Uploading zeros on
        // each pass also removes what the previous program wrote.
        const std::vector<std::uint8_t> zero(Texels * 16, 0);
        gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
        gl.BufferData(GL_SHADER_STORAGE_BUFFER, static_cast<GLsizeiptr>(zero.size()), zero.data(),
                      GL_DYNAMIC_COPY);
        gl.BindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffer);
        const GLuint program =
            Link(CopyShaderTexts::BuildStorage(index, m_dialect), CopyShaderTexts::Layout());
        test::SetUniform1i(program, "sTexture", 0);
        target.Bind();
        test::DrawVertices(program, CopyShaderTexts::Layout(), CopyQuad(), GL_TRIANGLE_STRIP);
        // Shader writes to a storage buffer are not ordered with later buffer reads by themselves;
        // this barrier makes them visible to GetBufferSubData.
        gl.MemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
        std::vector<std::uint8_t> written(zero.size());
        gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
        gl.GetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, static_cast<GLsizeiptr>(written.size()),
                            written.data());
        ExpectNoGlError();

        for (int t = 0; t < Texels; ++t) {
            SCOPED_TRACE(t);
            if (index == StorageCopyRed || index == StorageCopyTexel) {
                // The red packing holds one float per texel, 4 bytes apart, and the texel packing
                // four floats, 16 bytes apart.
                const int floats = index == StorageCopyRed ? 1 : 4;
                float values[4] = {};
                std::memcpy(values, &written[static_cast<std::size_t>(t * floats * 4)],
                            static_cast<std::size_t>(floats * 4));
                for (int c = 0; c < floats; ++c)
                    EXPECT_FLOAT_EQ(values[c], channel(t, c) / 255.0f) << c;
            } else {
                std::uint32_t value = 0;
                std::memcpy(&value, &written[static_cast<std::size_t>(t * 4)], 4);
                // Widened to 32 bits without sign before the shifts, as an alpha of 128 or more
                // shifted by 24 would overflow an int.
                const std::uint32_t r = channel(t, 0), g = channel(t, 1), b = channel(t, 2),
                                    a = channel(t, 3);
                // For the first texel the ABGR packing gives 0x5E412407 and the other one
                // 0x5E072441; only red and blue change places.
                EXPECT_EQ(value, index == StorageCopyAbgr ? (a << 24 | b << 16 | g << 8 | r)
                                                          : (a << 24 | r << 16 | g << 8 | b));
            }
        }
        gl.DeleteProgram(program);
    }
    gl.DeleteBuffers(1, &buffer);
}

}  // namespace
}  // namespace mrth::render
