/*
 * Checks how a vertex layout derives offsets, strides and a hash from a list of attributes, and
 * spot-checks the tables that describe texture and vertex formats. Most tests run a list of named
 * cases through one loop, with SCOPED_TRACE telling which case failed. Formats are given as bare
 * numeric codes, and texture and vertex codes are numbered separately: 33 has no texture format
 * but is a uvec4 for vertices. The expected values are written out by hand, so a change to a table
 * row must be matched here.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <vector>

#include "hal/render/Formats.h"
#include "hal/render/VertexLayout.h"

namespace mrth::render {
namespace {

// Leaves only the values the layout cases vary. Tests that need a normalised attribute or another
// usage call Make themselves.
VertexAttributeDesc Attribute(std::int32_t stream, const char* name, std::uint32_t format) {
    return VertexAttributeDesc::Make(stream, name, format, false, 0, 0);
}

TEST(VertexLayout, LaysOutStreamsAsListed) {
    struct Case {
        const char* name;
        std::vector<VertexAttributeDesc> attributes;
        std::vector<std::uint32_t> offsets;
        std::uint32_t stride0;
        // Counts runs of attributes with the same stream, not distinct streams: the order 0, 1, 0
        // gives 3.
        std::uint32_t streamCount;
    };
    // Offsets are packed without alignment: a vec3 of 12 bytes and one byte give a stride of 13,
    // not 16. When a stream comes back after another one, its layout starts over, so aNormal gets
    // offset 0 instead of 12 and stream 0 ends with a stride of 12 instead of 24.
    const Case cases[] = {
        {"one vec2 texture coordinate", {Attribute(0, "aTexCoord", 1)}, {0}, 8, 1},
        {"vec3 then a byte in stream 0",
         {Attribute(0, "aPosition", 2), Attribute(0, "aFlag", 5)},
         {0, 12},
         13,
         1},
        {"streams 0, 1, 0 restart stream 0",
         {Attribute(0, "aPosition", 2), Attribute(1, "aColour", 12), Attribute(0, "aNormal", 2)},
         {0, 0, 0},
         12,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VertexLayout layout;
        ASSERT_TRUE(layout.SetAttributes(c.attributes));
        ASSERT_EQ(layout.Count(), c.attributes.size());
        for (std::size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(layout.Offset(i), c.offsets[i]);
        EXPECT_EQ(layout.Stride(0), c.stride0);
        EXPECT_EQ(layout.StreamCount(), c.streamCount);
        EXPECT_EQ(layout.Attribute(0).name, c.attributes[0].name);
    }
}

TEST(VertexLayout, HashFollowsOffsetsStridesAndDescriptors) {
    // The vec3 puts aUv at offset 12, and its 8 bytes bring the stride to 20.
    const std::vector<VertexAttributeDesc> base = {Attribute(0, "aPosition", 2),
                                                   Attribute(0, "aUv", 1)};
    VertexLayout reference;
    ASSERT_TRUE(reference.SetAttributes(base));

    VertexLayout same;
    ASSERT_TRUE(same.SetAttributes(base));
    EXPECT_EQ(same.Hash(), reference.Hash());

    struct Variant {
        const char* name;
        std::vector<VertexAttributeDesc> attributes;
    };
    // Some variants move the numbers: a vec3 as second attribute raises the stride from 20 to 24.
    // The renamed, normalised and unused ones keep the same formats and streams, so they differ
    // from the reference only through the descriptors.
    const Variant variants[] = {
        // Same descriptors would give the same hashes, so each variant changes one thing.
        {"first attribute wider: offset and stride change",
         {Attribute(0, "aPosition", 3), Attribute(0, "aUv", 1)}},
        {"second attribute wider: stride changes",
         {Attribute(0, "aPosition", 2), Attribute(0, "aUv", 2)}},
        {"second attribute in its own stream",
         {Attribute(0, "aPosition", 2), Attribute(1, "aUv", 1)}},
        {"a renamed attribute", {Attribute(0, "aPosition", 2), Attribute(0, "aTexCoord", 1)}},
        {"normalised",
         {Attribute(0, "aPosition", 2), VertexAttributeDesc::Make(0, "aUv", 1, true, 0, 0)}},
        {"unused usage",
         {Attribute(0, "aPosition", 2),
          VertexAttributeDesc::Make(0, "aUv", 1, false, UnusedAttributeUsage, 0)}},
        {"one attribute fewer", {Attribute(0, "aPosition", 2)}},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        VertexLayout layout;
        ASSERT_TRUE(layout.SetAttributes(v.attributes));
        EXPECT_NE(layout.Hash(), reference.Hash());
    }

    // Reusing a layout for another list gives the same hash as a fresh one.
    VertexLayout reused;
    // Index 2 is the variant with two streams, so adding or moving variants above it changes what
    // this checks. Going back to one stream would give a different hash if anything of stream 1
    // were left behind.
    ASSERT_TRUE(reused.SetAttributes(variants[2].attributes));
    ASSERT_TRUE(reused.SetAttributes(base));
    EXPECT_EQ(reused.Hash(), reference.Hash());
    VertexLayout copy = reused;
    EXPECT_EQ(copy.Hash(), reference.Hash());
    EXPECT_EQ(copy.Offset(1), 12u);
}

TEST(VertexLayout, RefusesStreamsOutsideTheTable) {
    VertexLayout layout;
    // The first attribute is valid and the second is not. The count of 0 below shows that a
    // refused list leaves no attributes behind, not even those before the bad one.
    const std::vector<VertexAttributeDesc> bad = {Attribute(0, "a", 0), Attribute(8, "b", 0)};
    EXPECT_FALSE(layout.SetAttributes(bad));
    EXPECT_EQ(layout.Count(), 0u);
    const std::vector<VertexAttributeDesc> none;
    // An empty list is accepted, unlike a bad one, and gives a layout without streams.
    EXPECT_TRUE(layout.SetAttributes(none));
    EXPECT_EQ(layout.StreamCount(), 0u);
}

TEST(Formats, BitsPerPixel) {
    struct Case {
        std::uint32_t code;
        std::uint32_t bits;
    };
    // Codes 0, 33 and 1000 have no format and give 0 bits. Block formats give their average: code
    // 25 stores 16 pixels in 8 bytes, which is 4 bits each.
    const Case cases[] = {{0, 0},  {1, 128}, {6, 32},  {16, 24}, {22, 16}, {24, 8},
                          {25, 4}, {27, 8},  {30, 32}, {32, 8},  {33, 0},  {1000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GetFormatBitsPerPixel(c.code), c.bits);
    }
    EXPECT_EQ(GetTextureFormatInfo(30).pixelFormat, static_cast<std::uint32_t>(GL_BGRA));
    EXPECT_EQ(GetTextureFormatInfo(29).storageFormat, static_cast<std::uint32_t>(GL_RGB5_A1));
    EXPECT_EQ(GetTextureFormatInfo(33).internalFormat, 0u);
}

TEST(Formats, ImageSizesCountWholeBlocks) {
    struct Case {
        const char* name;
        std::uint32_t code;
        std::uint32_t width;
        std::uint32_t height;
        std::size_t bytes;
    };
    // Block formats round each side up to whole blocks of 4 pixels: 6x6 becomes 2 by 2 blocks of
    // 16 bytes, so 64, and 5x1 becomes 2 by 1, so 32. Multiplying pixels by bits would give only
    // 36 bytes for the 6x6 image. Uncompressed formats do count pixels: 3x3 at 4 bytes is 36.
    const Case cases[] = {
        {"2x2 DXT5: one block", 27, 2, 2, 16},
        {"6x6 DXT5: four blocks", 27, 6, 6, 64},
        {"8x8 DXT1", 25, 8, 8, 32},
        {"2x2 DXT1", 25, 2, 2, 8},
        {"5x1 ETC2", 31, 5, 1, 32},
        {"3x3 RGBA8", 7, 3, 3, 36},
        {"no format", 0, 4, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetImageByteSize(c.code, c.width, c.height), c.bytes);
    }
}

TEST(Formats, VertexFormatRows) {
    // Six bytes of GL_SHORT are three components of two bytes.
    EXPECT_EQ(GetVertexFormatInfo(15).bytes, 6u);
    EXPECT_EQ(GetVertexFormatInfo(15).glType, static_cast<std::uint32_t>(GL_SHORT));
    EXPECT_EQ(GetVertexFormatInfo(29).components, 16u);
    EXPECT_STREQ(GetVertexFormatInfo(33).glslType, "uvec4");
    // Code 34 has no row, and its size of 0 is what a caller sees for an unknown format.
    EXPECT_EQ(GetVertexFormatInfo(34).bytes, 0u);
}

}  // namespace
}  // namespace mrth::render
