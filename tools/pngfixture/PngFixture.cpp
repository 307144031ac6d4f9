/*
 * Encodes test images with libpng into memory instead of a file, and patches the size in a header
 * that is already encoded. BuildPng turns a plan into row pointers and a palette held in one
 * writer struct, and libpng's write callback appends its output to that struct's byte vector.
 * Errors inside libpng jump back into Write, which reports them as false, so the caller gets
 * either the finished file or an empty vector.
 */
#include "pngfixture/PngFixture.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>

namespace mrth::test {
namespace {

struct Writer {
    const PngPlan* plan = nullptr;
    std::vector<std::uint8_t> out;
    std::vector<png_color> palette;
    std::vector<png_bytep> rows;
};

void Append(png_structp png, png_bytep data, png_size_t count) {
    auto* writer = static_cast<Writer*>(png_get_io_ptr(png));
    writer->out.insert(writer->out.end(), data, data + count);
}
void Flush(png_structp) {}

bool Write(png_structp png, png_infop info, Writer& writer) {
    // libpng reports an error by jumping back to this point, which skips the code in between. The
    // writer belongs to BuildPng, outside the jump, so its vectors are still freed in the normal
    // way.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    const PngPlan& plan = *writer.plan;
    png_set_write_fn(png, &writer, Append, Flush);
    png_set_IHDR(png, info, plan.width, plan.height, plan.bitDepth, plan.colourType,
                 plan.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!writer.palette.empty()) {
        png_set_PLTE(png, info, writer.palette.data(), static_cast<int>(writer.palette.size()));
    }
    if (!plan.paletteAlpha.empty()) {
        png_set_tRNS(png, info, plan.paletteAlpha.data(),
                     static_cast<int>(plan.paletteAlpha.size()), nullptr);
    }
    png_write_info(png, info);
    png_write_image(png, writer.rows.data());
    png_write_end(png, nullptr);
    return true;
}

void PutU32(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

}  // namespace

std::vector<std::uint8_t> BuildPng(const PngPlan& plan) {
    // The height is tested first because a remainder by zero is undefined.
    if (plan.height == 0 || plan.rows.size() % plan.height != 0) return {};
    Writer writer;
    writer.plan = &plan;
    for (const auto& colour : plan.palette)
        writer.palette.push_back({colour[0], colour[1], colour[2]});
    const std::size_t rowBytes = plan.rows.size() / plan.height;
    auto* base = const_cast<std::uint8_t*>(plan.rows.data());  // libpng's API is not const
    for (std::uint32_t y = 0; y < plan.height; ++y) writer.rows.push_back(base + y * rowBytes);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool written = info != nullptr && Write(png, info, writer);
    // Reached after success and failure alike. libpng accepts null pointers here, so a failed
    // creation needs no branch of its own.
    png_destroy_write_struct(&png, &info);
    return written ? writer.out : std::vector<std::uint8_t>();
}

std::vector<std::uint8_t> BuildRgbaPng(std::uint32_t width, std::uint32_t height,
                                       const std::vector<std::uint8_t>& rgba) {
    PngPlan plan;
    plan.width = width;
    plan.height = height;
    plan.rows = rgba;
    return BuildPng(plan);
}

std::vector<std::uint8_t> WithHeaderSize(std::vector<std::uint8_t> png, std::uint32_t width,
                                         std::uint32_t height) {
    // Signature (8), then the IHDR chunk: length (4), "IHDR", 13 data bytes, CRC.
    constexpr std::size_t TypeAt = 12;
    constexpr std::size_t DataAt = 16;
    constexpr std::size_t CrcAt = DataAt + 13;
    if (png.size() < CrcAt + 4) return png;
    PutU32(&png[DataAt], width);
    PutU32(&png[DataAt + 4], height);
    // A PNG chunk's CRC covers its type and data but not its length field: 4 + 13 = 17 bytes from
    // offset 12, ending just before the CRC at 29. It has to be taken after both sizes are
    // written.
    const uLong crc = crc32(crc32(0, nullptr, 0), &png[TypeAt], 4 + 13);
    PutU32(&png[CrcAt], static_cast<std::uint32_t>(crc));
    return png;
}

}  // namespace mrth::test
