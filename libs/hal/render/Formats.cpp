/*
 * Looks up texture and vertex format codes in two constant tables where the code is the row's
 * index. The other texture functions all go through GetTextureFormatInfo, so its range check
 * covers them too, and GetImageByteSize builds on the two smaller getters. An unknown code yields
 * an all-zero row rather than an error, so its image size is 0. The rows are constants, so
 * returned references stay valid for the whole run.
 */
#include "hal/render/Formats.h"

#include <GL/glew.h>

namespace mrth::render {
namespace {

// Row order is the code numbering: inserting or removing a row shifts every later code, and a
// table one row short still compiles, with zeros in its last row. Row 0 is empty, so code 0 reads
// as no format. Rows 29 and 30 have the unsized GL_RGBA as internal format and so name a separate
// sized storage format, GL_RGB5_A1 and GL_RGBA8.
constexpr TextureFormatInfo TextureFormats[MaxTextureFormatCode + 1] = {
    {},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT, GL_RGBA32F, 128},
    {GL_RGB32F, GL_RGB, GL_FLOAT, GL_RGB32F, 96},
    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, GL_RGBA16F, 64},
    {GL_RGB16F, GL_RGB, GL_HALF_FLOAT, GL_RGB16F, 48},
    {GL_RG32F, GL_RG, GL_FLOAT, GL_RG32F, 64},
    {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, GL_R11F_G11F_B10F, 32},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA8, 32},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_SRGB8_ALPHA8, 32},
    {GL_RG16F, GL_RG, GL_HALF_FLOAT, GL_RG16F, 32},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, GL_DEPTH_COMPONENT32F, 32},
    {GL_R32F, GL_RED, GL_FLOAT, GL_R32F, 32},
    {GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_DEPTH_COMPONENT32, 32},
    {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, GL_R32UI, 32},
    {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, GL_DEPTH24_STENCIL8, 32},
    {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_DEPTH_COMPONENT24, 32},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, GL_RGB8, 24},
    {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE, GL_SRGB8, 24},
    {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, GL_RGB565, 16},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, GL_RGBA4, 16},
    {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, GL_RG8, 16},
    {GL_R16F, GL_RED, GL_HALF_FLOAT, GL_R16F, 16},
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, GL_DEPTH_COMPONENT16, 16},
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_R8, 8},
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_R8, 8},
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_RGB, GL_UNSIGNED_BYTE, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
     4, true},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, GL_RGB, GL_UNSIGNED_BYTE,
     GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 4, true},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA, GL_UNSIGNED_BYTE, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
     8, true},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_RGBA, GL_UNSIGNED_BYTE,
     GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 8, true},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, GL_RGB5_A1, 16},
    {GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, GL_RGBA8, 32},
    {GL_COMPRESSED_RGBA8_ETC2_EAC, GL_RGBA, GL_UNSIGNED_BYTE, GL_COMPRESSED_RGBA8_ETC2_EAC, 8,
     true},
    {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, GL_RGBA, GL_UNSIGNED_BYTE,
     GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 8, true},
};

// Unlike in the texture table, code 0 is a real format here, a single float. The byte count is the
// components times the size of the GL type: code 28, a mat3, has 9 floats in 36 bytes. The GL type
// does not settle the shader type: codes 4 and 30 both hold one GL_UNSIGNED_INT, but read as float
// and as uint.
constexpr VertexFormatInfo VertexFormats[MaxVertexFormatCode + 1] = {
    {4, GL_FLOAT, 1, "float"},         {8, GL_FLOAT, 2, "vec2"},
    {12, GL_FLOAT, 3, "vec3"},         {16, GL_FLOAT, 4, "vec4"},
    {4, GL_UNSIGNED_INT, 1, "float"},  {1, GL_BYTE, 1, "float"},
    {2, GL_BYTE, 2, "vec2"},           {3, GL_BYTE, 3, "vec3"},
    {4, GL_BYTE, 4, "vec4"},           {1, GL_UNSIGNED_BYTE, 1, "float"},
    {2, GL_UNSIGNED_BYTE, 2, "vec2"},  {3, GL_UNSIGNED_BYTE, 3, "vec3"},
    {4, GL_UNSIGNED_BYTE, 4, "vec4"},  {2, GL_SHORT, 1, "float"},
    {4, GL_SHORT, 2, "vec2"},          {6, GL_SHORT, 3, "vec3"},
    {8, GL_SHORT, 4, "vec4"},          {2, GL_UNSIGNED_SHORT, 1, "float"},
    {4, GL_UNSIGNED_SHORT, 2, "vec2"}, {6, GL_UNSIGNED_SHORT, 3, "vec3"},
    {8, GL_UNSIGNED_SHORT, 4, "vec4"}, {4, GL_UNSIGNED_BYTE, 4, "vec4"},
    {4, GL_SHORT, 2, "vec2"},          {8, GL_SHORT, 4, "vec4"},
    {4, GL_UNSIGNED_SHORT, 2, "vec2"}, {8, GL_UNSIGNED_SHORT, 4, "vec4"},
    {4, GL_HALF_FLOAT, 2, "vec2"},     {8, GL_HALF_FLOAT, 4, "vec4"},
    {36, GL_FLOAT, 9, "mat3"},         {64, GL_FLOAT, 16, "mat4"},
    {4, GL_UNSIGNED_INT, 1, "uint"},   {8, GL_UNSIGNED_INT, 2, "uvec2"},
    {12, GL_UNSIGNED_INT, 3, "uvec3"}, {16, GL_UNSIGNED_INT, 4, "uvec4"},
};

// Static rows, so that a reference returned for an unknown code refers to something lasting.
constexpr TextureFormatInfo NoTextureFormat{};
constexpr VertexFormatInfo NoVertexFormat{};
constexpr std::uint32_t BlockPixels = 4;

}  // namespace

const TextureFormatInfo& GetTextureFormatInfo(std::uint32_t formatCode) {
    return formatCode <= MaxTextureFormatCode ? TextureFormats[formatCode] : NoTextureFormat;
}

std::uint32_t GetFormatBitsPerPixel(std::uint32_t formatCode) {
    return GetTextureFormatInfo(formatCode).bitsPerPixel;
}

bool IsBlockCompressedFormat(std::uint32_t formatCode) {
    return GetTextureFormatInfo(formatCode).blockCompressed;
}

std::size_t GetImageByteSize(std::uint32_t formatCode, std::uint32_t width, std::uint32_t height) {
    const std::uint32_t bits = GetFormatBitsPerPixel(formatCode);
    if (IsBlockCompressedFormat(formatCode)) {
        // Whole blocks: a 6x6 image needs 2x2 blocks, not 6x6 pixels' worth.
        const std::size_t blocksWide = (std::size_t{width} + BlockPixels - 1) / BlockPixels;
        const std::size_t blocksHigh = (std::size_t{height} + BlockPixels - 1) / BlockPixels;
        // Multiplies before dividing, since 4 bits / 8 alone would be 0: 4 * 4 * 4 / 8 gives 8
        // bytes. A 6x6 image of code 25 thus takes 2 * 2 * 8 = 32 bytes.
        const std::size_t blockBytes = BlockPixels * BlockPixels * bits / 8;
        return blocksWide * blocksHigh * blockBytes;
    }
    // Each uncompressed row has a multiple of 8 bits, so the division is exact.
    return std::size_t{width} * (bits / 8) * height;
}

const VertexFormatInfo& GetVertexFormatInfo(std::uint32_t formatCode) {
    return formatCode <= MaxVertexFormatCode ? VertexFormats[formatCode] : NoVertexFormat;
}

}  // namespace mrth::render
