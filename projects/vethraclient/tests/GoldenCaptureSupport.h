#pragma once
// A capture of the program's window against its golden within the GPU's
// tolerance (a few levels a channel); MRTH_UPDATE_GOLDEN=1 writes the
// golden instead.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pixtestcard/TestCard.h"
#include "rendertest/ImageDistance.h"
#include "rendertest/PngWriter.h"
#include "testsupport/GoldenFile.h"

namespace mrth::test {

// The capture's pixels as opaque ARGB words.
inline std::vector<std::uint32_t> OpaqueArgb(const RgbaImage& image) {
    std::vector<std::uint32_t> pixels(image.pixels.size() / 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint8_t* p = &image.pixels[i * 4];
        pixels[i] = 0xFF000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
    return pixels;
}

// path is from the source folder.
inline void ExpectGpuGolden(const RgbaImage& shown, const std::string& path) {
    const std::vector<std::uint32_t> pixels = OpaqueArgb(shown);
    const std::vector<std::uint8_t> png = ArgbPng(shown.width, shown.height, pixels);
    const std::string file = std::string(MRTH_SOURCE_DIR) + path;
    const std::string text = GoldenText(file, std::string(png.begin(), png.end()));
    ASSERT_FALSE(text.empty()) << file;
    const std::vector<std::uint32_t> golden =
        PngArgb(std::vector<std::uint8_t>(text.begin(), text.end()), shown.width, shown.height);
    ASSERT_EQ(golden.size(), pixels.size()) << file;
    for (const std::string& fault : GpuGoldenFaults(golden, shown))
        ADD_FAILURE() << file << ": " << fault;
}

}  // namespace mrth::test
