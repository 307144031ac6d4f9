#include "tarnwick/morvith3/pix/PngDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <vector>

#include "tarnwick/morvith3/pix/PngLimits.h"

namespace mrth::tarnwick {
namespace {

constexpr std::size_t RgbaBytes = 4;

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

// Downloaded images may be anything: no stderr noise per bad file.
void IgnoreWarning(png_structp, png_const_charp) {}
void JumpOnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// A libpng error jumps back to the setjmp below; no object with a destructor
// is made in this frame after it.
bool ReadImage(PngReader& reader, const PngPixelAllocator& allocate) {
    png_structp png = reader.png;
    png_infop info = reader.info;
    if (setjmp(png_jmpbuf(png)) != 0) return false;

    png_set_read_fn(png, &reader, ReadFromMemory);
    // Refused in the header check, before any size-dependent allocation.
    const PngLimits limits = CurrentPngLimits();
    png_set_user_limits(png, limits.maxWidth, limits.maxHeight);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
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

bool DecodePngRgba(std::span<const std::uint8_t> bytes, const PngPixelAllocator& allocate) {
    PngReader reader;
    reader.data = bytes;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
    if (reader.png == nullptr) return false;
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr) {
        png_destroy_read_struct(&reader.png, nullptr, nullptr);
        return false;
    }
    const bool decoded = ReadImage(reader, allocate);
    png_destroy_read_struct(&reader.png, &reader.info, nullptr);
    return decoded;
}

}  // namespace mrth::tarnwick
