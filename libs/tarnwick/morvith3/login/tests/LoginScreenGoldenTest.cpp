// The login screen in states 0, 2 and 12 over the loading cache's title
// images and fonts, on a set clock and flame seed, against its golden
// images. After an intended change, rewrite them with
//   logincard 0 libs/tarnwick/morvith3/login/tests/golden/login-state-0.png
//   logincard 2 libs/tarnwick/morvith3/login/tests/golden/login-state-2.png
//   logincard 12 libs/tarnwick/morvith3/login/tests/golden/login-state-12.png
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logincard/LoginCard.h"
#include "pixtestcard/TestCard.h"
#include "testsupport/FileBytes.h"

namespace mrth::tarnwick {
namespace {

TEST(LoginCardGolden, StatesEqualTheirGoldens) {
    for (const std::int32_t state : test::LoginCardStates) {
        const std::string file = "login-state-" + std::to_string(state) + ".png";
        SCOPED_TRACE(file);
        const std::string path =
            std::string(MRTH_SOURCE_DIR) + "/libs/tarnwick/morvith3/login/tests/golden/" + file;
        const std::vector<std::uint32_t> golden = test::PngArgb(
            test::ReadFileBytes(path), test::LoginCardWidth, test::LoginCardHeight);
        const std::vector<std::uint32_t> card = test::LoginCardPixels(state);
        ASSERT_EQ(golden.size(), card.size()) << path;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < card.size(); ++i) {
            if (card[i] != golden[i] && differing++ < 5) {
                ADD_FAILURE() << "pixel (" << i % test::LoginCardWidth << ", "
                              << i / test::LoginCardWidth << ") " << std::hex << card[i]
                              << " where the golden has " << golden[i];
            }
        }
        EXPECT_EQ(differing, 0u);
    }
}

// The same state drawn twice gives the same frame: nothing in the card
// depends on what ran before it.
TEST(LoginCardGolden, RunsAreRepeatable) {
    EXPECT_EQ(test::LoginCardPixels(2), test::LoginCardPixels(2));
    EXPECT_TRUE(test::LoginCardPixels(5).empty());
}

}  // namespace
}  // namespace mrth::tarnwick
