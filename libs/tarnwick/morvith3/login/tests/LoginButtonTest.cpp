/*
 * Gives a button a non-zero state and a translucent colour, then checks that reset() overwrites
 * both.
 */
#include <gtest/gtest.h>

#include "tarnwick/morvith3/login/LoginButton.h"

namespace mrth::tarnwick {
namespace {

TEST(LoginButton, ResetClearsTheStateAndMakesItOpaqueBlack) {
    LoginButton button;
    button.state = 3;
    button.colour = 0x80FFFFFF;
    button.reset();
    EXPECT_EQ(button.state, 0);
    EXPECT_EQ(button.colour, 0xFF000000u);
}

}  // namespace
}  // namespace mrth::tarnwick
