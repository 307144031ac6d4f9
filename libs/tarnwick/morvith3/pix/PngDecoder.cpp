#include "tarnwick/morvith3/pix/PngDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <vector>

#include "heap/AllocatorStack.h"

namespace mrth::tarnwick {
namespace {

constexpr std::size_t RgbaBytes = 4;
// The longest chunk accepted, and the most libpng may allocate for one.
// The chunks kept are small (PLTE is at most 768 bytes; pixel data streams
// through a fixed buffer); skipped ones are read past, not stored, so long
// metadata of a valid image still fits.
constexpr png_alloc_size_t MaxChunkMemoryBytes = 8 * 1024 * 1024;
constexpr png_uint_32 MaxCachedChunks = 32;

// Ancillary chunks that libpng knows and would decode, but whose contents
// the client never reads: skipped unread, with the unknown ones. tRNS is
// the only one kept.
constexpr png_byte IgnoredChunks[] = {
    'b', 'K', 'G', 'D', '\0', 'c', 'H', 'R', 'M', '\0', 'e', 'X', 'I', 'f', '\0',
    'g', 'A', 'M', 'A', '\0', 'h', 'I', 'S', 'T', '\0', 'i', 'C', 'C', 'P', '\0',
    'i', 'T', 'X', 't', '\0', 'o', 'F', 'F', 's', '\0', 'p', 'C', 'A', 'L', '\0',
    'p', 'H', 'Y', 's', '\0', 's', 'B', 'I', 'T', '\0', 's', 'C', 'A', 'L', '\0',
    's', 'P', 'L', 'T', '\0', 's', 'R', 'G', 'B', '\0', 't', 'E', 'X', 't', '\0',
    't', 'I', 'M', 'E', '\0', 'z', 'T', 'X', 't', '\0',
};
constexpr int IgnoredChunkCount = static_cast<int>(sizeof(IgnoredChunks) / 5);

// Everything that must outlive a libpng error lives here, outside the frame
// that libpng jumps back to.
struct PngReader {
    std::span<const std::uint8_t> data;
    std::size_t position = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    if (count > reader->data.size() - reader->position) png_error(png, "PNG data ends early");
    std::memcpy(out, reader->data.data() + reader->position, count);
    reader->position += count;
}

// libpng's memory comes from the program's heap like everything else (so
// it is counted there); each request is bounded by the chunk limit above.
png_voidp AllocateForPng(png_structp, png_alloc_size_t size) {
    return AllocatorStack::Allocate(size, AllocatorStack::DefaultAlignment);
}
void FreeForPng(png_structp, png_voidp block) {
    AllocatorStack::Free(block);
}

// Downloaded images may be anything: no stderr noise per bad file.
void IgnoreWarning(png_structp, png_const_charp) {}
void JumpOnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// A libpng error jumps back to the setjmp below; no object with a destructor
// is made in this frame after it.
bool ReadImage(PngReader& reader, PngLimits limits, const PngPixelAllocator& allocate) {
    png_structp png = reader.png;
    png_infop info = reader.info;
    if (setjmp(png_jmpbuf(png)) != 0) return false;

    png_set_read_fn(png, &reader, ReadFromMemory);
    // Refused in the header check, before any size-dependent allocation.
    png_set_user_limits(png, limits.maxSide, limits.maxSide);
    // A chunk that claims more than it holds is an error, not a warning
    // after which libpng goes on to allocate what it claims.
    png_set_benign_errors(png, 0);
    png_set_chunk_malloc_max(png, MaxChunkMemoryBytes);
    png_set_chunk_cache_max(png, MaxCachedChunks);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, IgnoredChunks, IgnoredChunkCount);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (std::uint64_t{width} * height > limits.maxPixels) png_error(png, "PNG over its budget");
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool hasTransparencyChunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (bitDepth < 8) png_set_packing(png);
    if (hasTransparencyChunk) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTransparencyChunk) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * RgbaBytes;
    if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "PNG not converted to RGBA");

    std::uint8_t* const pixels = allocate(width, height);
    if (pixels == nullptr) return false;
    reader.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) reader.rows[y] = pixels + y * rowBytes;
    png_read_image(png, reader.rows.data());
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool DecodePngRgba(std::span<const std::uint8_t> bytes, PngLimits limits,
                   const PngPixelAllocator& allocate) {
    PngReader reader;
    reader.data = bytes;
    reader.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError,
                                          IgnoreWarning, nullptr, AllocateForPng, FreeForPng);
    if (reader.png == nullptr) return false;
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr) {
        png_destroy_read_struct(&reader.png, nullptr, nullptr);
        return false;
    }
    const bool decoded = ReadImage(reader, limits, allocate);
    png_destroy_read_struct(&reader.png, &reader.info, nullptr);
    return decoded;
}

}  // namespace mrth::tarnwick
