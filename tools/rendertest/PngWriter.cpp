/*
 * Turns an RGBA picture in memory into a PNG file through libpng. WritePng checks the picture,
 * opens the file and builds one pointer per row into the caller's pixels; WriteRows then runs the
 * libpng calls on them. A libpng failure jumps back into WriteRows with its message already in the
 * caller's error string.
 */
#include "rendertest/PngWriter.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace mrth::test {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void OnPngError(png_structp png, png_const_charp message) {
    // This is the string given to png_create_write_struct, so the text reaches WritePng's caller.
    // The jump is needed because a libpng error handler must not return.
    auto* const error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message != nullptr ? message : "libpng error";
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Only plain locals here: libpng reports errors by longjmp.
bool WriteRows(std::FILE* file, png_bytepp rows, png_uint_32 width, png_uint_32 height,
               std::string* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, &OnPngError,
                                              &OnPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        *error = "libpng could not start";
        return false;
    }
    // setjmp gives 0 the first time; an error in a later png_ call comes back here with 1, and the
    // structs are freed before the false return.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(const std::string& path, const RgbaImage& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) *
                                   static_cast<std::size_t>(image.height) * 4) {
        error = "the picture's size does not match its pixels";
        return false;
    }
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (file == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        // The rows are not copied. libpng's row type lacks const, but writing only reads them.
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(image.At(0, y));
    }
    return WriteRows(file.get(), rows.data(), static_cast<png_uint_32>(image.width),
                     static_cast<png_uint_32>(image.height), &error);
}

}  // namespace mrth::test
