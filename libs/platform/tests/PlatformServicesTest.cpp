/*
 * Drives the platform services through an AppContext, with either a started SteamBridge or nothing
 * in the slot, which decides the implementation that createPlatformServices installs. The fixture
 * serves the Steam cases, while other tests build their own contexts. Fakes make the effects
 * visible: the sign-in steps count attempts made, updated and destroyed, and the launcher and
 * overlay lists show where a page was opened. The token runs through most of the tests, since it
 * decides the sign-in state and whether the membership page opens.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/AppContext.h"
#include "platform/DefaultPlatformServices.h"
#include "platform/SteamPlatformServices.h"
#include "platform/tests/FakeSignInSteps.h"
#include "platform/tests/FakeSteam.h"

namespace mrth {
namespace {

using test::FakeSignInSteps;
using test::FakeSteam;
using test::RecordingLauncher;

using test::PresentSteamSettings;

// A context over a started stand-in, with its Steam services.
class SteamServicesTest : public ::testing::Test {
protected:
    // The bridge has to be in the slot and started before the services are created. The last
    // assertion confirms that the Steam variant was chosen; a fatal failure here keeps the test
    // body from running against the other one.
    void SetUp() override {
        m_slot = std::make_unique<SteamBridge>(m_steam, 4711, m_launcher);
        ASSERT_TRUE(m_slot->startSteam());
        m_context.createPlatformServices("https://auth.example.test/", "second",
                                         "https://store.example.test/",
                                         "https://www.example.test/");
        ASSERT_TRUE(m_context.getPlatformServices()->isPlatformSignIn());
    }
    PlatformServices& Services() { return *m_context.getPlatformServices(); }

    FakeSteam m_steam{PresentSteamSettings()};
    RecordingLauncher m_launcher;
    SteamBridgeSlot m_slot;
    AppContext m_context{m_slot, {}, m_launcher};
};

TEST_F(SteamServicesTest, SignInStateFollowsTheAttemptAndTheToken) {
    // Without the sign-in steps no attempt starts: the services stay idle.
    Services().beginSignIn(0, 10);
    EXPECT_EQ(Services().getSignInState(), 0);
    Services().updateSignIn();

    // Constructing the fake is enough for the services to find it; nothing is handed to them here.
    // From now on beginSignIn makes an attempt and passes its kind and limit through.
    FakeSignInSteps steps;
    Services().beginSignIn(2, 10);
    EXPECT_EQ(steps.counts.made, 1);
    EXPECT_EQ(steps.counts.lastKind, 2);
    EXPECT_EQ(steps.counts.lastLimit, 10);
    // While no token is set, the state is whatever the running attempt reports.
    steps.counts.nextState = 4;
    EXPECT_EQ(Services().getSignInState(), 4);
    Services().updateSignIn();
    Services().updateSignIn();
    EXPECT_EQ(steps.counts.updates, 2);

    // A new attempt replaces the running one.
    Services().beginSignIn(0, 10);
    EXPECT_EQ(steps.counts.made, 2);
    EXPECT_EQ(steps.counts.destroyed, 1);

    // A ready token outranks the attempt: the state turns to token ready although the fake's
    // nextState is still 4.
    Services().setSignInToken(Services().makeTokenResult("auth-code", SignInCodeReady));
    EXPECT_EQ(Services().getSignInState(), SignInStateTokenReady);
    EXPECT_EQ(Services().getSignInToken().token, "auth-code");

    // After the reset both attempts have been destroyed, and state, token text and code are back
    // at their idle values.
    Services().resetSignInToken();
    EXPECT_EQ(steps.counts.destroyed, 2);
    EXPECT_EQ(Services().getSignInState(), 0);
    EXPECT_EQ(Services().getSignInToken().token, "");
    EXPECT_EQ(Services().getSignInToken().code, SignInCodeNone);
}

TEST_F(SteamServicesTest, TwoFactorIsAskedOnlyDuringAnAttempt) {
    os::SteamStandInSettings settings = PresentSteamSettings();
    settings.twoFactorEnabled = true;
    FakeSteam twoFactor(settings);
    SteamBridgeSlot slot = std::make_unique<SteamBridge>(twoFactor, 4711);
    ASSERT_TRUE(slot->startSteam());
    AppContext context(slot);
    context.createPlatformServices("a", "b", "c", "d");
    PlatformServices& services = *context.getPlatformServices();

    EXPECT_FALSE(services.isTwoFactorEnabled());  // no attempt
    // The steps must exist before beginSignIn, or no attempt would start and the next answer would
    // stay false.
    FakeSignInSteps steps;
    services.beginSignIn(0, 10);
    EXPECT_TRUE(services.isTwoFactorEnabled());
    EXPECT_FALSE(Services().isTwoFactorEnabled());  // the user without it
}

TEST_F(SteamServicesTest, MembershipPageNeedsAReadyTokenAndUsesItUp) {
    EXPECT_FALSE(Services().openMembershipPage(0, ""));
    // Having token text is not enough: with the waiting code the page is refused and nothing is
    // launched.
    Services().setSignInToken(Services().makeTokenResult("otl", SignInCodeWaiting));
    EXPECT_FALSE(Services().openMembershipPage(0, ""));
    EXPECT_TRUE(m_launcher.launches.empty());

    struct Case {
        const char* name;
        const char* path;
        bool overlay;
        const char* url;
    };
    // An empty path selects the default membership page, and any other path is appended to the
    // store address as given. Both get the same query, which ends in the token text.
    const Case cases[] = {
        {"default page in the browser", "", false,
         "https://store.example.test/store/valdrenn/membership?steamMode=vethra&otlToken=otl"},
        {"given page in the overlay", "store/other", true,
         "https://store.example.test/store/other?steamMode=vethra&otlToken=otl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorders and the token are set up afresh for each case, because the fixture is
        // shared by the whole loop and a successful open uses up the token.
        m_launcher.launches.clear();
        m_steam.overlayPages.clear();
        m_steam.overlayEnabled = c.overlay;
        Services().setSignInToken(Services().makeTokenResult("otl", SignInCodeReady));
        EXPECT_TRUE(Services().openMembershipPage(7, c.path));
        // With the overlay enabled the page goes there and no program is launched. Otherwise there
        // is exactly one launch, with the address as a single argument.
        if (c.overlay) {
            EXPECT_EQ(m_steam.overlayPages, std::vector<std::string>{c.url});
            EXPECT_TRUE(m_launcher.launches.empty());
        } else {
            ASSERT_EQ(m_launcher.launches.size(), 1u);
            EXPECT_EQ(m_launcher.launches[0], (std::vector<std::string>{"xdg-open", c.url}));
        }
        EXPECT_EQ(Services().getSignInToken().code, SignInCodeNone);
        EXPECT_EQ(Services().getSignInToken().token, "");
        // The same call fails the second time, since the first one cleared the token.
        EXPECT_FALSE(Services().openMembershipPage(7, c.path));
    }
}

// The Steam services launch nothing for this call; the default ones open the browser, as the next
// test shows.
TEST_F(SteamServicesTest, AccountCreationPageIsTheDefaultPlatformsOnly) {
    Services().openAccountCreationPage();
    EXPECT_TRUE(m_launcher.launches.empty());
}

TEST(DefaultPlatformServices, OpensTheAccountPageAndStepsTheWebSignIn) {
    // The slot stays empty, which gives the default services.
    SteamBridgeSlot slot;
    RecordingLauncher launcher;
    AppContext context(slot, {}, launcher);
    context.createPlatformServices("a", "b", "https://store.example.test/",
                                   "https://www.example.test/");
    PlatformServices& services = *context.getPlatformServices();

    services.openAccountCreationPage();
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(
        launcher.launches[0],
        (std::vector<std::string>{
            "xdg-open",
            "https://www.example.test/m=account-creation/g=tarnwick/create_account_funnel.ws"}));
    EXPECT_FALSE(services.openMembershipPage(0, ""));

    services.updateSignIn();  // no steps installed: nothing
    FakeSignInSteps steps;
    services.updateSignIn();
    // The update above and this call together amount to one web step and no attempt object: here
    // the sign-in advances through updateSignIn, and beginSignIn adds nothing to the counts.
    services.beginSignIn(0, 10);
    EXPECT_EQ(steps.counts.webSteps, 1);
    EXPECT_EQ(steps.counts.made, 0);
    EXPECT_EQ(services.getSignInState(), SignInStateTokenReady);

    services.setSignInToken(services.makeTokenResult("t", SignInCodeReady));
    services.resetSignInToken();
    EXPECT_EQ(services.getSignInToken().code, SignInCodeNone);
}

TEST(PlatformServices, ConstantSlotsAnswerAlikeOnBothPlatforms) {
    FakeSteam steam(PresentSteamSettings());
    SteamBridgeSlot started = std::make_unique<SteamBridge>(steam, 4711);
    ASSERT_TRUE(started->startSteam());
    SteamBridgeSlot none;
    // Both slots are declared before the contexts that refer to them, so they outlive them.
    AppContext steamContext(started);
    AppContext defaultContext(none);
    steamContext.createPlatformServices("a", "b", "c", "d");
    defaultContext.createPlatformServices("a", "b", "c", "d");
    for (AppContext* context : {&steamContext, &defaultContext}) {
        PlatformServices& services = *context->getPlatformServices();
        // The loop body is the same for both platforms, so the trace is what tells which one
        // failed.
        SCOPED_TRACE(services.isPlatformSignIn() ? "steam" : "default");
        EXPECT_FALSE(services.hasStoredItem("k"));
        EXPECT_FALSE(context->hasStoredItem("k"));
        context->forgetStoredItem("k");
        EXPECT_FALSE(services.requestSignInToken(0));
        EXPECT_FALSE(services.scriptValuesReady());
        EXPECT_EQ(services.reserved29(), (std::array<std::uint8_t, 2>{}));
        EXPECT_EQ(services.scriptValueA(), 0);
        EXPECT_EQ(services.scriptOp3164(0), "");
        EXPECT_FALSE(services.reserved41());
        EXPECT_EQ(services.scriptText3168_8(0, 0), "");
        EXPECT_FALSE(services.reserved54());
        EXPECT_EQ(services.scriptOp3162(0), 0);
        EXPECT_EQ(services.scriptOp3175(), 1);
        // makeTokenResult only packs the text and code it is given. Storing them takes a separate
        // setSignInToken call.
        const SignInTokenResult made = services.makeTokenResult("x", 1404);
        EXPECT_EQ(made.token, "x");
        EXPECT_EQ(made.code, 1404);
        EXPECT_EQ(services.getSignInToken().code, SignInCodeNone);  // unchanged
    }
}

}  // namespace
}  // namespace mrth
