// The triangle card against its committed golden image, pixel for pixel.
// After an intended change, rewrite the golden with
//   trianglecard libs/tarnwick/morvith3/scene/tests/golden/trianglecard.png
#include <gtest/gtest.h>

#include <string>

#include "pixtestcard/TestCard.h"
#include "testsupport/FileBytes.h"
#include "trianglecard/TriangleCard.h"

namespace mrth::tarnwick {
namespace {

TEST(TriangleCard, EqualsTheGoldenImage) {
    const std::string path = std::string(MRTH_SOURCE_DIR) +
                             "/libs/tarnwick/morvith3/scene/tests/golden/trianglecard.png";
    const std::vector<std::uint32_t> card = mrth::test::TriangleCardPixels();
    const std::vector<std::uint32_t> golden =
        mrth::test::PngArgb(mrth::test::ReadFileBytes(path), mrth::test::TriangleCardWidth,
                            mrth::test::TriangleCardHeight);
    // Stops the test here on a size mismatch, because the loop below indexes the golden by the
    // card's length and would read past a shorter one.
    ASSERT_EQ(golden.size(), card.size()) << path;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < card.size(); ++i) {
        // The increment sits behind the comparison, so every differing pixel is counted, but only
        // the first five are printed.
        if (card[i] != golden[i] && differing++ < 5) {
            // Pixels are stored row by row, so the remainder gives x and the quotient y. std::hex
            // comes after both, leaving the coordinates decimal.
            ADD_FAILURE() << "pixel (" << i % mrth::test::TriangleCardWidth << ", "
                          << i / mrth::test::TriangleCardWidth << ") " << std::hex << card[i]
                          << " where the golden has " << golden[i];
        }
    }
    EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
