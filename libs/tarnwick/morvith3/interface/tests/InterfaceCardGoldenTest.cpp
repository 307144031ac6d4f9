// An interface frame at 765 x 503 drawn through the interface drawing walk
// (rectangles, text, sprites, lines, circles, an older layer with its
// scroll bar, a model and the debug overlay) against its golden image.
// After an intended change, rewrite it with
//   interfacecard libs/tarnwick/morvith3/interface/tests/golden/interface-card.png
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfacecard/InterfaceCard.h"
#include "pixtestcard/TestCard.h"
#include "testsupport/FileBytes.h"

namespace mrth::tarnwick {
namespace {

TEST(InterfaceCardGolden, TheFrameEqualsItsGolden) {
    const std::string path = std::string(MRTH_SOURCE_DIR) +
                             "/libs/tarnwick/morvith3/interface/tests/golden/interface-card.png";
    const std::vector<std::uint32_t> golden =
        mrth::test::PngArgb(mrth::test::ReadFileBytes(path), mrth::test::InterfaceCardWidth,
                            mrth::test::InterfaceCardHeight);
    const std::vector<std::uint32_t> card = mrth::test::InterfaceCardPixels();
    ASSERT_EQ(golden.size(), card.size()) << path;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < card.size(); ++i) {
        if (card[i] != golden[i] && differing++ < 5) {
            ADD_FAILURE() << "pixel (" << i % mrth::test::InterfaceCardWidth << ", "
                          << i / mrth::test::InterfaceCardWidth << ") " << std::hex << card[i]
                          << " where the golden has " << golden[i];
        }
    }
    EXPECT_EQ(differing, 0u);
    // Nothing in the card depends on what ran before it.
    EXPECT_EQ(mrth::test::InterfaceCardPixels(), card);
}

}  // namespace
}  // namespace mrth::tarnwick
