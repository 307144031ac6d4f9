#pragma once
// Texture format codes 1 to 32 and vertex format codes 0 to 33: their GL
// values, sizes and bits per pixel. Codes outside the tables are no format.

#include <cstddef>
#include <cstdint>

namespace mrth::render {

constexpr std::uint32_t MaxTextureFormatCode = 32;
constexpr std::uint32_t MaxVertexFormatCode = 33;

// Values given to the GL upload calls; storageFormat is the sized format of
// immutable-storage calls (the internal format where the table has none).
struct TextureFormatInfo {
    std::uint32_t internalFormat = 0;
    std::uint32_t pixelFormat = 0;
    std::uint32_t pixelType = 0;
    std::uint32_t storageFormat = 0;
    std::uint32_t bitsPerPixel = 0;
    bool blockCompressed = false;  // 4x4-pixel blocks
};

// The row of a texture format code; all zero for no format.
const TextureFormatInfo& GetTextureFormatInfo(std::uint32_t formatCode);

// Bits per pixel of a texture format code; 0 for any other code.
std::uint32_t GetFormatBitsPerPixel(std::uint32_t formatCode);

bool IsBlockCompressedFormat(std::uint32_t formatCode);

// Bytes of one width x height image (one mip level, one layer) of a format.
// Block-compressed formats count whole 4x4 blocks: 8 bytes a block for the
// 4-bit formats, 16 for the 8-bit ones. 0 for no format.
std::size_t GetImageByteSize(std::uint32_t formatCode, std::uint32_t width, std::uint32_t height);

struct VertexFormatInfo {
    std::uint32_t bytes = 0;
    std::uint32_t glType = 0;
    std::uint32_t components = 0;
    const char* glslType = "";
};

// The row of a vertex format code; all zero for a code above 33.
const VertexFormatInfo& GetVertexFormatInfo(std::uint32_t formatCode);

}  // namespace mrth::render
