// The screenshot writer: what it writes decodes to the pixels it was given;
// what it cannot write leaves no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tarnwick/morvith3/pix/PngDecoder.h"
#include "tarnwick/morvith3/pix/PngWriter.h"

namespace mrth::tarnwick {
namespace {

namespace fs = std::filesystem;

// Gives each test a temporary folder that is removed with its contents afterwards. The process id
// in its name keeps test processes running at the same time out of each other's files.
class PngWriterTest : public ::testing::Test {
protected:
    PngWriterTest()
        : folder(fs::temp_directory_path() / ("png_writer_" + std::to_string(::getpid()))) {
        fs::create_directories(folder);
    }
    ~PngWriterTest() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(PngWriterTest, WrittenFileDecodesToTheOpaquePixels) {
    // Alpha is dropped: the canvas keeps junk there.
    const std::vector<std::uint32_t> pixels = {0x00FF0000, 0x8000FF00, 0xFF0000FF,
                                               0x12345678, 0xFFFFFFFF, 0x00000000};
    const std::string path = (folder / "shot.png").string();
    std::string error;
    ASSERT_TRUE(WritePngArgb(path, pixels, 3, 2, error)) << error;

    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ASSERT_TRUE(DecodePngRgba(bytes, PngLimitsFor(PngSource::CacheImage), [&](std::uint32_t w, std::uint32_t h) {
        width = w;
        height = h;
        // The buffer must outlive the callback, because the decoder fills it after getting the
        // pointer.
        rgba.resize(std::size_t{w} * h * 4);
        return rgba.data();
    }));
    ASSERT_EQ(width, 3u);
    ASSERT_EQ(height, 2u);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Packs the RGBA bytes back into the writer's ARGB order. The input 0x12345678 must return
        // as 0xFF345678, and 0 as opaque black.
        const std::uint32_t decoded = 0xFF000000u | std::uint32_t{rgba[i * 4]} << 16 |
                                      std::uint32_t{rgba[i * 4 + 1]} << 8 | rgba[i * 4 + 2];
        EXPECT_EQ(decoded, pixels[i] | 0xFF000000u) << i;
        EXPECT_EQ(rgba[i * 4 + 3], 255) << i;
    }
}

TEST_F(PngWriterTest, RefusalsLeaveNoFile) {
    const std::vector<std::uint32_t> pixels(6, 0xFF336699);
    struct Case {
        fs::path path;
        std::int32_t width;
        std::int32_t height;
    };
    // Six pixels are given. The first case needs eight; the second has no width; -3 times -2 is
    // again 6, so comparing the product with the count would not catch it. The last has a fitting
    // size but a folder that does not exist.
    const std::vector<Case> cases = {
        {folder / "short.png", 4, 2},
        {folder / "empty.png", 0, 6},
        {folder / "negative.png", -3, -2},
        {folder / "missing" / "a.png", 3, 2},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(WritePngArgb(c.path.string(), pixels, c.width, c.height, error)) << c.path;
        // A refusal must also say why, besides returning false.
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(fs::exists(c.path));
    }
}

}  // namespace
}  // namespace mrth::tarnwick
