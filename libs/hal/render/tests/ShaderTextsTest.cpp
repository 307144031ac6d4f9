// The primitive and copy program tables: layouts, which programs a device
// gets, and the choice a texture copy makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hal/render/CopyShaderTexts.h"
#include "hal/render/DeviceCapabilities.h"
#include "hal/render/PrimShaderTexts.h"

namespace mrth::render {
namespace {

// Checks the primitive and copy program tables as plain data: capabilities and sources are filled
// in by hand and no device is created. The primitive tests compare vertex layouts with byte
// offsets and filter program indices through IsAvailable. The copy tests do the same for their own
// table, then hand CopySource values to CopyShaderTexts::Plan and read the plan it returns.
// Source() builds those values for both plan tests. The tests share no state, so their order does
// not matter.
TEST(PrimShaderTexts, LayoutsPackTheirAttributes) {
    // Names and offsets run in parallel: entry i of each belongs to attribute i, and the stride is
    // the byte at which the next vertex begins.
    struct Case {
        PrimLayout layout;
        std::vector<std::string> names;
        std::vector<std::uint32_t> offsets;
        std::uint32_t stride;
    };
    // Each offset is the sum of the sizes before it, without padding. aPos takes 12 bytes, a
    // texture coordinate 8 and aColour 16, so TextureColour has 0, 12, 20 and ends at 20 + 16 =
    // 36. FourTextures has 12 + 4 * 8 = 44 for the weights, 60 for the colour and a stride of 76.
    const Case cases[] = {
        {PrimLayout::Colour, {"aPos", "aColour"}, {0, 12}, 28},
        {PrimLayout::Texture, {"aPos", "aTexCoord"}, {0, 12}, 20},
        {PrimLayout::TextureColour, {"aPos", "aTexCoord", "aColour"}, {0, 12, 20}, 36},
        {PrimLayout::FourTextures,
         {"aPos", "aTexCoord0", "aTexCoord1", "aTexCoord2", "aTexCoord3", "aTexBlendWeights",
          "aColour"},
         {0, 12, 20, 28, 36, 44, 60},
         76},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.size());
        const VertexLayout& layout = PrimShaderTexts::Layout(c.layout);
        // Stops here on a mismatch, because the loop indexes the layout by the table's count.
        ASSERT_EQ(layout.Count(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(layout.Attribute(i).name, c.names[i]);
            EXPECT_EQ(layout.Attribute(i).stream, 0);
            EXPECT_FALSE(layout.Attribute(i).normalised);
            EXPECT_EQ(layout.Offset(i), c.offsets[i]);
        }
        EXPECT_EQ(layout.Stride(0), c.stride);
    }
    const VertexLayout& four = PrimShaderTexts::Layout(PrimLayout::FourTextures);
    // Attribute 4 is aTexCoord3, whose usage index counts from zero; 5 and 6 are the blend weights
    // and the colour.
    EXPECT_EQ(four.Attribute(4).usage, 5u);
    EXPECT_EQ(four.Attribute(4).usageIndex, 3);
    EXPECT_EQ(four.Attribute(5).usage, 14u);
    EXPECT_EQ(four.Attribute(6).usage, 10u);
}

TEST(PrimShaderTexts, DevicesWithoutFeaturesGetElevenPrograms) {
    // The four flags are cleared by hand, so the expected list does not hang on their defaults.
    DeviceCapabilities caps;
    caps.multisampleTextures = false;
    caps.imageLoadStore = false;
    caps.textureArrays = false;
    caps.textures3d = false;
    std::vector<std::int32_t> skipped;
    for (std::int32_t i = 0; i < PRIM_SHADER_COUNT; ++i) {
        if (!PrimShaderTexts::IsAvailable(i, caps)) skipped.push_back(i);
    }
    // Collecting the refused indices pins both sides: these need one of the four capabilities, and
    // every other index must be available without them.
    EXPECT_EQ(skipped, (std::vector<std::int32_t>{4, 6, 7, 8, 14, 16}));

    caps.multisampleTextures = caps.imageLoadStore = caps.textureArrays = caps.textures3d = true;
    for (std::int32_t i = 0; i < PRIM_SHADER_COUNT; ++i)
        EXPECT_TRUE(PrimShaderTexts::IsAvailable(i, caps));
    // One past the last index is refused even with the four capabilities on, so the range check
    // stands apart from them.
    EXPECT_FALSE(PrimShaderTexts::IsAvailable(PRIM_SHADER_COUNT, caps));

    EXPECT_STREQ(PrimShaderTexts::Name(PRIM_SHADER_COLOUR), "PRIM_SHADER_COLOUR");
    EXPECT_STREQ(PrimShaderTexts::Name(PRIM_SHADER_IMAGE3D), "PRIM_SHADER_IMAGE3D");
    // An index out of range gives an empty string, not null; EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(PrimShaderTexts::Name(-1), "");
    // asyncProgramCreation has not been touched yet, so the 0 expected here relies on its default
    // being off.
    EXPECT_EQ(PrimShaderTexts::CompileFlags(caps), 0);
    caps.asyncProgramCreation = true;
    EXPECT_EQ(PrimShaderTexts::CompileFlags(caps), CompileAsynchronously);
}

TEST(CopyShaderTexts, ProgramsFollowTheirCapabilities) {
    DeviceCapabilities caps;
    caps.multisampleTextures = false;
    // Strings rather than pointers, so that the comparison looks at the text of each name.
    std::vector<std::string> built;
    for (std::int32_t i = 0; i < CopyShaderCount; ++i) {
        if (CopyShaderTexts::IsAvailable(i, caps)) built.push_back(CopyShaderTexts::Name(i));
    }
    // Names appear in index order, so reordering the copy programs changes this list as well.
    EXPECT_EQ(built, (std::vector<std::string>{
                         "textureColourCopyShader", "textureColourDepthCopyShader",
                         "textureColourDepthDownsampleCopyShader", "textureDepthCopyShader",
                         "textureDepthDownsampleCopyShader"}));
    caps.multisampleTextures = true;
    EXPECT_TRUE(CopyShaderTexts::IsAvailable(TextureDepthDownsampleMSCopy, caps));
    EXPECT_STREQ(CopyShaderTexts::Name(TextureDepthDownsampleMSCopy),
                 "textureDepthDownsampleMSCopyShader");
    EXPECT_EQ(CopyShaderTexts::Layout().Count(), 1u);
    EXPECT_EQ(CopyShaderTexts::Layout().Stride(0), 8u);
    // At 8 bytes a vertex, 32 bytes are the four corners of the quad.
    EXPECT_EQ(sizeof(kCopyQuadVertices), 32u);
}

// Describes a source that exists and has a GL texture. Where a test wants no source it passes a
// default-made CopySource instead.
CopySource Source(std::uint32_t width, std::uint32_t height, std::int32_t samples) {
    CopySource source;
    source.present = true;
    source.hasGlTexture = true;
    source.width = width;
    source.height = height;
    source.samples = samples;
    return source;
}

// The size of the depth source against the target picks the downsampling form, while colour alone
// keeps its program at any size. A combined copy takes a multisampled program only when both
// sources are multisampled.
TEST(CopyShaderTexts, CopyChoosesItsProgram) {
    const CopySource none;
    const CopySource colour = Source(1024, 768, 1);
    const CopySource colourMs = Source(1024, 768, 4);
    const CopySource depth = Source(1024, 768, 1);
    const CopySource depthMs = Source(1024, 768, 4);
    // Holds the same values as depth; the name marks the rows whose target is smaller than the
    // source.
    const CopySource bigDepth = Source(1024, 768, 1);
    constexpr std::uint32_t Both = CopyColourBit | CopyDepthBit;
    // Width and height are the target's. The program is compared only in rows that draw.
    struct Case {
        const char* name;
        std::uint32_t flags;
        CopySource colour;
        CopySource depth;
        std::uint32_t width, height;
        bool draw;
        CopyShaderIndex program;
    };
    // One dimension is enough to downsample: 1023 against 1024 wide does it at equal height. With
    // the depth bit set but no depth source there is no size to compare, so the plain depth
    // program is expected even at 512x384.
    const Case cases[] = {
        {"colour", CopyColourBit, colour, none, 1024, 768, true, TextureColourCopy},
        {"colour multisampled", CopyColourBit, colourMs, none, 1024, 768, true,
         TextureColourMSCopy},
        {"colour into a smaller target", CopyColourBit, colour, none, 512, 384, true,
         TextureColourCopy},
        {"depth", CopyDepthBit, none, depth, 1024, 768, true, TextureDepthCopy},
        {"depth downsampled", CopyDepthBit, none, bigDepth, 512, 384, true,
         TextureDepthDownsampleCopy},
        {"depth narrower only", CopyDepthBit, none, bigDepth, 1023, 768, true,
         TextureDepthDownsampleCopy},
        {"depth multisampled", CopyDepthBit, none, depthMs, 1024, 768, true, TextureDepthMSCopy},
        {"depth multisampled downsampled", CopyDepthBit, none, depthMs, 512, 384, true,
         TextureDepthDownsampleMSCopy},
        {"depth bit, no depth source", CopyDepthBit, colour, none, 512, 384, true,
         TextureDepthCopy},
        {"both", Both, colour, depth, 1024, 768, true, TextureColourDepthCopy},
        {"both downsampled", Both, colour, bigDepth, 512, 384, true,
         TextureColourDepthDownsampleCopy},
        {"both multisampled", Both, colourMs, depthMs, 1024, 768, true, TextureColourDepthMSCopy},
        {"both multisampled downsampled", Both, colourMs, depthMs, 512, 384, true,
         TextureColourDepthDownsampleMSCopy},
        {"only colour multisampled", Both, colourMs, depth, 1024, 768, true,
         TextureColourDepthCopy},
        {"only depth multisampled", Both, colour, depthMs, 512, 384, true,
         TextureColourDepthDownsampleCopy},
        {"neither bit", 0x1, colour, depth, 512, 384, false, TextureColourCopy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the format code that decides the stencil clear, which the next test
        // varies.
        const TextureCopyPlan plan =
            CopyShaderTexts::Plan(c.flags, c.colour, c.depth, c.width, c.height, 0);
        EXPECT_EQ(plan.draw, c.draw);
        if (c.draw) {
            EXPECT_EQ(plan.program, c.program);
        }
    }
}

TEST(CopyShaderTexts, CopyBindsAndClearsWhatItDraws) {
    const CopySource depth = Source(1024, 768, 1);
    // Code 15 is not DepthStencilFormatCode, so the plan must leave stencil alone.
    TextureCopyPlan plan = CopyShaderTexts::Plan(CopyDepthBit, {}, depth, 512, 384, 15);
    EXPECT_TRUE(plan.bindDepth);
    EXPECT_FALSE(plan.bindColour);
    EXPECT_FALSE(plan.clearStencil);
    // The scale holds the source's size and its reciprocals, not those of the 512x384 target.
    EXPECT_EQ(plan.viewportLookupScale,
              (std::array<float, 4>{1024.0f, 768.0f, 1.0f / 1024, 1.0f / 768}));

    // The same copy with only the format code changed, so the stencil clear can come from nothing
    // else.
    plan = CopyShaderTexts::Plan(CopyDepthBit, {}, depth, 512, 384, DepthStencilFormatCode);
    EXPECT_TRUE(plan.clearStencil);

    // Without a GL texture nothing is bound, so nothing is cleared.
    CopySource unmade = depth;
    // The source still counts as present with its size; only its GL texture is missing.
    unmade.hasGlTexture = false;
    plan = CopyShaderTexts::Plan(CopyDepthBit | CopyColourBit, Source(8, 8, 1), unmade, 8, 8,
                                 DepthStencilFormatCode);
    // The flags alone decide that a draw happens; each binding then depends on its own source, so
    // colour is bound while depth is not.
    EXPECT_TRUE(plan.draw);
    EXPECT_FALSE(plan.bindDepth);
    EXPECT_FALSE(plan.clearStencil);
    EXPECT_TRUE(plan.bindColour);
}

}  // namespace
}  // namespace mrth::render
