/*
 * Packs ARGB pixels into RGB bytes and writes them as a PNG file through libpng. WritePngArgb
 * checks the size, builds the rows, opens the file and hands both to writeRows, which makes the
 * libpng calls. A libpng error reaches onPngError, which leaves its text in the shared
 * PngWriteState and jumps back into writeRows for the cleanup. WritePngArgb then closes the file
 * and, after a failure, passes the text on and deletes the path.
 */
#include "tarnwick/morvith3/pix/PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace mrth::tarnwick {
namespace {

// Owned by WritePngArgb, so the text outlives the write struct that writeRows destroys.
struct PngWriteState {
    std::string message;
};

void onPngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngWriteState*>(png_get_error_ptr(png));
    if (state != nullptr) state->message = message != nullptr ? message : "libpng error";
    // libpng does not allow an error handler to return; the jump lands at the setjmp in writeRows.
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// libpng's part, kept apart so that nothing with a destructor lives across
// its long jump.
bool writeRows(std::FILE* file, const std::vector<png_bytep>& rows, std::int32_t width,
               std::int32_t height, PngWriteState& state) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onPngError, onPngWarning);
    if (png == nullptr) {
        state.message = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 at first and non-zero after a jump, so this one branch frees the structs for
    // a missing info struct and for an error in a later call.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        if (state.message.empty()) state.message = "out of memory";
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePngArgb(const std::string& path, std::span<const std::uint32_t> pixels,
                  std::int32_t width, std::int32_t height, std::string& error) {
    // The signs are tested first, because a negative side cast to size_t would turn into a huge
    // one.
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        error = "the pixels do not match the size";
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> rgb(rowBytes * static_cast<std::size_t>(height));
    // The top byte is dropped: 0xFF102030 becomes the bytes 10, 20, 30.
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t argb = pixels[i];
        rgb[i * 3] = static_cast<std::uint8_t>(argb >> 16);
        rgb[i * 3 + 1] = static_cast<std::uint8_t>(argb >> 8);
        rgb[i * 3 + 2] = static_cast<std::uint8_t>(argb);
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = rgb.data() + y * rowBytes;

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    PngWriteState state;
    bool written = writeRows(file, rows, width, height, state);
    // Closing flushes buffered bytes, so it can fail after libpng has succeeded. It runs in both
    // cases, and an earlier libpng message is kept.
    if (std::fclose(file) != 0 && written) {
        written = false;
        state.message = "cannot finish " + path;
    }
    if (!written) {
        error = state.message;
        std::remove(path.c_str());
    }
    return written;
}

}  // namespace mrth::tarnwick
