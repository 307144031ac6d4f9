// The login's reading of the platform services' sign-in result, row by row
// against what the services hold, and its reset.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "platform/AppContext.h"
#include "platform/PlatformServices.h"
#include "platform/SteamBridge.h"
#include "platform/tests/FakeSteam.h"
#include "tarnwick/morvith3/login/SignInResult.h"

namespace mrth::tarnwick {
namespace {

// The default platform services (no Steam bridge), holding what a row sets.
class SignInResultTest : public ::testing::Test {
protected:
    void SetUp() override { m_context.createPlatformServices("", "", "", ""); }
    PlatformServices& services() { return *m_context.getPlatformServices(); }

    SteamBridgeSlot m_slot;
    mrth::test::RecordingLauncher m_launcher;
    AppContext m_context{m_slot, {}, m_launcher};
};

TEST_F(SignInResultTest, CodeAndStateOfEachResult) {
    struct Case {
        const char* text;
        std::int32_t code;
        std::int32_t state;
    };
    const Case cases[] = {
        {"token", SignInCodeReady, SignInResult::TokenHeld},
        {"token", 1401, SignInResult::TokenHeld},  // a text is a token, whatever the code
        {"", SignInCodeWaiting, SignInResult::StillWaiting},
        {"", 1402, SignInResult::DistinctFailure},
        {"", SignInCodeReady, SignInResult::Failed},  // ready but no text
        {"", SignInCodeNone, SignInResult::Failed},
        {"", 1401, SignInResult::Failed},
        {"", 1407, SignInResult::Failed},
        {"", -1, SignInResult::Failed},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        services().setSignInToken({cases[i].text, cases[i].code});
        const SignInResult result(&services());
        EXPECT_EQ(result.code(), cases[i].code);
        EXPECT_EQ(result.state(), cases[i].state);
    }
}

TEST_F(SignInResultTest, WithoutPlatformServicesEveryReadingFails) {
    SignInResult result(nullptr);
    EXPECT_EQ(result.code(), SignInResult::NoServicesCode);
    EXPECT_EQ(result.state(), SignInResult::Failed);
    result.reset(0);  // nothing to reset
    EXPECT_EQ(result.code(), SignInResult::NoServicesCode);
}

TEST_F(SignInResultTest, ResetSetsTheCodeAndEmptiesTheText) {
    services().setSignInToken({"token", SignInCodeReady});
    SignInResult result(&services());
    result.reset(1401);
    EXPECT_EQ(services().getSignInToken().code, 1401);
    EXPECT_TRUE(services().getSignInToken().token.empty());
    EXPECT_EQ(result.state(), SignInResult::Failed);
}

}  // namespace
}  // namespace mrth::tarnwick
