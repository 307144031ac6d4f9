// The toolkit's test card and sprite card against their committed golden
// images, pixel for pixel. After an intended change, rewrite the goldens with
//   pixtestcard libs/tarnwick/morvith3/pix/tests/golden/testcard.png
//   pixtestcard --sprites libs/tarnwick/morvith3/pix/tests/golden/spritecard.png
//   pixtestcard --text libs/tarnwick/morvith3/pix/tests/golden/textcard.png
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pixtestcard/SpriteCard.h"
#include "pixtestcard/TestCard.h"
#include "pixtestcard/TextCard.h"
#include "tarnwick/morvith3/pix/Image.h"
#include "testsupport/FileBytes.h"

namespace mrth::tarnwick {
namespace {

// Compares a row-major card with the golden image of that name; width and height must be the
// card's own, since width also turns an index into coordinates.
void ExpectGolden(const char* name, std::int32_t width, std::int32_t height,
                  const std::vector<std::uint32_t>& card) {
    const std::string path =
        std::string(MRTH_SOURCE_DIR) + "/libs/tarnwick/morvith3/pix/tests/golden/" + name;
    const std::vector<std::uint32_t> golden =
        mrth::test::PngArgb(mrth::test::ReadFileBytes(path), width, height);
    // The loop indexes both arrays by the card's size, so a mismatch has to end the helper here,
    // before golden is read past its end.
    ASSERT_EQ(golden.size(), card.size()) << path;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < card.size(); ++i) {
        // The count goes up only for differing pixels, and the first five are reported. With 8
        // differences there are five messages, and the check after the loop still shows 8.
        if (card[i] != golden[i] && differing++ < 5) {
            // The coordinates are streamed before std::hex, so they print in decimal and only the
            // two colours in hexadecimal.
            ADD_FAILURE() << "pixel (" << i % static_cast<std::size_t>(width) << ", "
                          << i / static_cast<std::size_t>(width) << ") " << std::hex << card[i]
                          << " where the golden has " << golden[i];
        }
    }
    EXPECT_EQ(differing, 0u);
}

// Each card has its own test, so a mismatch in one does not stop the others from being compared.
TEST(PixTestCard, EqualsTheGoldenImage) {
    ExpectGolden("testcard.png", mrth::test::TestCardWidth, mrth::test::TestCardHeight,
                 mrth::test::TestCardPixels());
}

TEST(PixSpriteCard, EqualsTheGoldenImage) {
    ExpectGolden("spritecard.png", mrth::test::SpriteCardWidth, mrth::test::SpriteCardHeight,
                 mrth::test::SpriteCardPixels());
}

TEST(PixTextCard, EqualsTheGoldenImage) {
    ExpectGolden("textcard.png", mrth::test::TextCardWidth, mrth::test::TextCardHeight,
                 mrth::test::TextCardPixels());
}

}  // namespace
}  // namespace mrth::tarnwick
