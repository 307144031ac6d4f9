// The triangle card against its committed golden image, pixel for pixel.
// After an intended change, rewrite the golden with
//   trianglecard libs/tarnwick/morvith3/scene/tests/golden/trianglecard.png
#include <gtest/gtest.h>

#include <string>

#include "tarnwick/morvith3/pix/Image.h"
#include "testsupport/FileBytes.h"
#include "trianglecard/TriangleCard.h"

namespace mrth::tarnwick {
namespace {

TEST(TriangleCard, EqualsTheGoldenImage) {
    const std::string path = std::string(MRTH_SOURCE_DIR) +
                             "/libs/tarnwick/morvith3/scene/tests/golden/trianglecard.png";
    const std::vector<std::uint8_t> file = mrth::test::ReadFileBytes(path);
    ASSERT_FALSE(file.empty()) << path;
    Image golden;
    ASSERT_TRUE(golden.decodePng(file));
    ASSERT_EQ(golden.m_width, static_cast<std::uint32_t>(mrth::test::TriangleCardWidth));
    ASSERT_EQ(golden.m_height, static_cast<std::uint32_t>(mrth::test::TriangleCardHeight));
    const std::vector<std::uint32_t> card = mrth::test::TriangleCardPixels();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < card.size(); ++i) {
        const std::uint8_t* const rgba = golden.m_pixels.data() + i * 4;
        const std::uint32_t expected = std::uint32_t{rgba[3]} << 24 | std::uint32_t{rgba[0]} << 16 |
                                       std::uint32_t{rgba[1]} << 8 | rgba[2];
        if (card[i] != expected && differing++ < 5) {
            ADD_FAILURE() << "pixel (" << i % mrth::test::TriangleCardWidth << ", "
                          << i / mrth::test::TriangleCardWidth << ") " << std::hex << card[i]
                          << " where the golden has " << expected;
        }
    }
    EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
