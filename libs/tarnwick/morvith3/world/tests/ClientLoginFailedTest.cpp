// Every refusal row, the check of the provider's token after one, the
// provider token steps of a login, the previews a login lets go and the
// authenticator choice.
#include <set>
#include <string>
#include <vector>

#include "LoginTestSupport.h"
#include "QuietTitleScreen.h"
#include "tarnwick/morvith3/world/ItemPreviewQueue.h"
#include "web/TotpTrustStore.h"

namespace mrth::tarnwick::logintest {
namespace {

using Lines = std::array<std::string, 3>;

class ClientLoginFailed : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        client.loadingSubsystems().titleScreen = std::make_unique<NoticeTitle>(log);
        context = std::make_unique<AppContext>(slot);
        provider = std::make_unique<TestProvider>(*context);
    }
    void TearDown() override {
        client.setLoginCredentials(nullptr);
        LoginTest::TearDown();
    }
    // Credentials over the test provider.
    LoginCredentials& useProvider() {
        auto credentials = std::make_unique<LoginCredentials>(provider.get());
        LoginCredentials& raw = *credentials;
        client.setLoginCredentials(std::move(credentials));
        return raw;
    }

    class NoticeTitle final : public worldtest::QuietTitleScreen {
    public:
        explicit NoticeTitle(CallLog& log) : m_log(log) {}
        void showNoticePage(std::int32_t page) override {
            m_log.push_back("notice " + std::to_string(page));
        }
        void resetToLogin(bool, bool) override { m_log.push_back("reset to login"); }

    private:
        CallLog& m_log;
    };

    SteamBridgeSlot slot;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<TestProvider> provider;
};

TEST_F(ClientLoginFailed, ShowsEachRow) {
    struct Case {
        std::int32_t code;
        Lines lines;  // "kept" in line 1: the lines stay as they were
        std::int32_t screenState;
        std::int32_t gameState;
        std::int32_t trouble;
        const char* action;
    };
    const Lines kept{"kept", "kept", "kept"};
    const Case cases[] = {
        {-3,
         {"Connection timed out.", "Please try using a different world.", ""},
         0,
         10,
         0,
         nullptr},
        {-2, {"", "Error connecting to server.", ""}, 0, 10, 0, nullptr},
        {-1,
         {"No response from server.", "Please try using a different world.", ""},
         0,
         10,
         0,
         nullptr},
        {3, kept, 3, 10, 1, nullptr},
        {4, kept, 14, 10, 0, "notice 0"},
        {5,
         {"Either your account is still logged in, or the last",
          "world you were using has become unavailable.", "Please try again later."},
         0,
         10,
         2,
         nullptr},
        {6,
         {"Vethra Valdrenn has been updated!", "Please restart the app.", ""},
         0,
         10,
         0,
         nullptr},
        {68,
         {"Vethra Valdrenn has been updated!", "Please restart the app.", ""},
         0,
         10,
         0,
         nullptr},
        {7, {"This world is full.", "Please use a different world.", ""}, 0, 10, 0, nullptr},
        {8, {"Unable to connect.", "Login server offline.", ""}, 0, 10, 0, nullptr},
        {9,
         {"Login limit exceeded.", "Too many connections from your address.", ""},
         0,
         10,
         0,
         nullptr},
        {10, {"Unable to connect.", "Bad session id.", ""}, 0, 10, 0, nullptr},
        {11,
         {"We suspect someone knows your password.", "Press 'change your password' on front page.",
          ""},
         0,
         10,
         0,
         nullptr},
        {12,
         {"You need a members account to login to this world.",
          "Please subscribe, or use a different world.", ""},
         0,
         10,
         0,
         nullptr},
        {13,
         {"Could not complete login.", "Please try using a different world.", ""},
         0,
         10,
         0,
         nullptr},
        {14,
         {"The server is being updated.", "Please wait 1 minute and try again.", ""},
         0,
         10,
         0,
         nullptr},
        {16,
         {"Too many login attempts.", "Please wait a few minutes before trying again.", ""},
         0,
         10,
         0,
         nullptr},
        {17,
         {"To access this free world, log into a", "members world and move your character",
          "to a non-members area."},
         0,
         10,
         0,
         nullptr},
        {18, kept, 14, 10, 0, "notice 1"},
        {19,
         {"This world is running a closed Beta.", "Sorry invited players only.",
          "Please use a different world."},
         0,
         10,
         0,
         nullptr},
        {20,
         {"Invalid loginserver requested.", "Please try using a different world.", ""},
         0,
         10,
         0,
         nullptr},
        {22,
         {"You were disconnected from the server.", "Please try again.", ""},
         0,
         10,
         0,
         nullptr},
        {23,
         {"No reply from loginserver.", "Please wait 1 minute and try again.", ""},
         0,
         10,
         0,
         nullptr},
        {24,
         {"Error loading your profile.", "Please contact customer support.", ""},
         0,
         10,
         0,
         nullptr},
        {25,
         {"Unexpected loginserver response.", "Please try using a different world.", ""},
         0,
         10,
         0,
         nullptr},
        {26,
         {"This device's address has been blocked", "as it was used to break our rules.", ""},
         0,
         10,
         0,
         nullptr},
        {27, {"", "Service unavailable.", ""}, 0, 10, 0, nullptr},
        {31,
         {"Your account must have a displayname set", "in order to play the game.  Please set it",
          "via the website, or the main game."},
         0,
         10,
         0,
         nullptr},
        {32, kept, 14, 10, 0, "notice 2"},
        {37,
         {"Your account is currently inaccessible.", "Please try again in a few minutes.", ""},
         0,
         10,
         0,
         nullptr},
        {38,
         {"You need to vote to play!",
          std::string("Vote at ") + GameServiceSettings::DefaultVoteAddress,
          "and then come back here!"},
         0,
         10,
         0,
         nullptr},
        {55,
         {"Sorry, but your account is not eligible to play.",
          "For more information, please take a look at", "our terms and conditions."},
         8,
         10,
         0,
         nullptr},
        {56,
         {"Enter the 6-digit code generated by your", "authenticator app.", ""},
         0,
         11,
         0,
         nullptr},
        {57, {"The code you entered was incorrect.", "Please try again.", ""}, 0, 11, 0, nullptr},
        {61, {"", "Please enter your date of birth (DD/MM/YYYY)", ""}, 7, 10, 0, nullptr},
        {62, {"Login attempt timed out.", "Please try again.", ""}, 9, 10, 0, nullptr},
        {63, {"You were signed out.", "Please sign in again.", ""}, 9, 10, 0, nullptr},
        {65, {"Failed to login.", "Please try again.", ""}, 9, 10, 0, nullptr},
        {67, {"Failed to login.", "Please try again.", ""}, 9, 10, 0, nullptr},
        {71,
         {"There was a problem updating your DOB.", "Please try again later. If the problem ",
          "persists, please contact Morvith Support."},
         7,
         10,
         0,
         nullptr},
        {72, kept, 33, 10, 0, nullptr},
        {73,
         {"Your date of birth information is waiting", "to be reviewed by our staff.",
          "It will be processed shortly."},
         6,
         10,
         0,
         nullptr},
        {99,
         {"Unexpected server response", "Please try using a different world.", ""},
         0,
         10,
         0,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        enter(Client::GameStateLoggingIn);
        client.setLoginMessage("kept", "kept", "kept");
        client.setLoginScreenState(0);
        client.onLoginFailed(c.code);
        EXPECT_EQ(client.loginMessage(), c.lines);
        EXPECT_EQ(client.loginScreenState(), c.screenState);
        EXPECT_EQ(client.gameState(), c.gameState);
        if (c.trouble != 0) {
            EXPECT_EQ(client.troubleHintLevel(), c.trouble);
        }
        if (c.action != nullptr) {
            EXPECT_TRUE(logged(c.action));
        }
        EXPECT_FALSE(logged("reset to login"));
    }
}

// Platform services that keep sign-in items, by key.
class StoringServices final : public PlatformServices {
public:
    explicit StoringServices(AppContext& owner) : PlatformServices(owner, "", "", "", "") {}
    bool isPlatformSignIn() const override { return false; }
    void updateSignIn() override {}
    std::int32_t getSignInState() const override { return SignInStateTokenReady; }
    bool hasStoredItem(const std::string& key) override { return items.contains(key); }
    void forgetStoredItem(const std::string& key) override {
        forgotten.push_back(key);
        items.erase(key);
    }

    std::set<std::string> items;
    std::vector<std::string> forgotten;
};

// Refused credentials (reply 3) have the platform forget the sign-in item it
// keeps under the credential storage key; no other row touches it.
TEST_F(ClientLoginFailed, RefusedCredentialsForgetTheStoredSignIn) {
    const std::shared_ptr<AppContext> appContext = client.getAppContext();
    auto services = std::make_unique<StoringServices>(*appContext);
    StoringServices& platform = *services;
    appContext->setPlatformServices(std::move(services));
    platform.items = {Client::CredentialStorageKey, "other"};

    client.onLoginFailed(5);
    EXPECT_TRUE(platform.forgotten.empty());
    client.onLoginFailed(3);
    EXPECT_EQ(platform.forgotten, std::vector<std::string>{Client::CredentialStorageKey});
    EXPECT_EQ(platform.items, std::set<std::string>{"other"});
    // Nothing kept under the key: nothing to forget.
    client.onLoginFailed(3);
    EXPECT_EQ(platform.forgotten.size(), 1u);
    appContext->setPlatformServices(nullptr);
}

TEST_F(ClientLoginFailed, AProviderTokenChecksTheLines) {
    LoginCredentials& credentials = useProvider();
    provider->setToken("token", SignInCodeReady);
    client.onLoginFailed(7);
    EXPECT_EQ(client.loginScreenState(), 9);
    EXPECT_FALSE(logged("reset to login"));

    // No lines at all: back to the login entry, the credentials cleared.
    credentials.setKind(LoginCredentials::KindPassword, "name", "pw");
    client.setLoginMessage("", "", "");
    client.setLoginScreenState(0);
    provider->setToken("token", SignInCodeReady);
    client.onLoginFailed(72);
    EXPECT_EQ(client.loginScreenState(), 33);
    EXPECT_TRUE(logged("reset to login"));
    EXPECT_EQ(credentials.kind(), LoginCredentials::KindNone);
    EXPECT_EQ(credentials.getLoginNameHash(), 0);
}

TEST_F(ClientLoginFailed, WithoutAProviderTokenTheCheckDoesNothing) {
    client.setLoginMessage("", "", "");
    client.onLoginFailed(72);
    EXPECT_EQ(client.loginScreenState(), 33);
    EXPECT_FALSE(logged("reset to login"));
}

TEST_F(ClientLoginFailed, TheProviderTokenStepsHoldTheRequest) {
    LoginCredentials& credentials = useProvider();
    credentials.setProviderKind(3);
    enter(Client::GameStateLoggingIn);
    client.tick();
    EXPECT_EQ(provider->requests, 1);
    ASSERT_NE(client.pendingLoginRequest(), nullptr);
    EXPECT_EQ(client.pendingLoginRequest()->step, LoginStep::AwaitingToken);

    provider->setToken("", SignInCodeWaiting);
    for (int i = 0; i < 3; ++i) client.tick();
    ASSERT_NE(client.pendingLoginRequest(), nullptr);
    EXPECT_EQ(client.pendingLoginRequest()->step, LoginStep::AwaitingToken);
    EXPECT_EQ(client.serverConnection().getState(), ServerConnection::Idle);

    provider->setToken("", 1401);
    client.tick();
    EXPECT_EQ(client.loginMessage()[0], "You were signed out.");
    EXPECT_EQ(client.pendingLoginRequest(), nullptr);
    EXPECT_EQ(client.gameState(), Client::GameStateTitleScreen);

    credentials.setProviderKind(3);
    enter(Client::GameStateLoggingIn);
    client.tick();
    provider->setToken("", 1407);
    client.tick();
    EXPECT_EQ(client.loginScreenState(), 16);
    EXPECT_EQ(client.loginMessage(),
              (Lines{"You have pending transactions", "", "Apply them to current account?"}));
    EXPECT_EQ(client.gameState(), Client::GameStateTitleScreen);

    // No provider at all: failed to log in.
    client.setLoginCredentials(std::make_unique<LoginCredentials>(nullptr));
    client.loginCredentials()->setProviderKind(3);
    enter(Client::GameStateLoggingIn);
    client.tick();
    EXPECT_EQ(client.loginMessage()[0], "Failed to login.");
}

// A preview pushed after the last world went is let go before the next
// session's request is built.
TEST_F(ClientLoginFailed, ALoginStartsWithNoPreviewPending) {
    useProvider().setProviderKind(3);
    const auto preview = std::make_shared<const int>(7);
    ItemPreviewQueue::push({preview, 1});
    ASSERT_TRUE(hasPendingEntries());
    enter(Client::GameStateLoggingIn);
    client.tick();
    ASSERT_NE(client.pendingLoginRequest(), nullptr);
    EXPECT_FALSE(hasPendingEntries());
    EXPECT_EQ(preview.use_count(), 1);
}

TEST_F(ClientLoginFailed, ChoosesTheAuthenticatorKind) {
    LoginCredentials& credentials = useProvider();
    client.loginInput().trustDevice = true;
    EXPECT_EQ(client.chooseAuthenticatorKind(true), 1);
    client.loginInput().trustDevice = false;
    EXPECT_EQ(client.chooseAuthenticatorKind(true), 3);
    EXPECT_EQ(client.chooseAuthenticatorKind(false), 2);  // no hash
    const std::int32_t hash = credentials.setKind(LoginCredentials::KindPassword, "name", "pw");
    EXPECT_EQ(client.chooseAuthenticatorKind(false), 2);  // no token stored
    client.totpTrustStore()->set(hash, 5);
    EXPECT_EQ(client.chooseAuthenticatorKind(false), 0);
    // Entering the reconnect state chooses without a code.
    client.setGameState(Client::GameStateReconnecting);
    EXPECT_EQ(client.authenticatorKind(), 0);
    // Code 56 asks for a code.
    client.onLoginFailed(56);
    EXPECT_EQ(client.authenticatorKind(), 3);
    EXPECT_EQ(client.gameState(), Client::GameStateAuthenticator);
}

TEST_F(ClientLoginFailed, LogoutKindsShowWhy) {
    client.onLogout(1);
    EXPECT_EQ(client.loginScreenState(), 24);
    EXPECT_EQ(client.loginMessage(), (Lines{"", "You were disconnected from the server.", ""}));
    EXPECT_EQ(client.gameState(), Client::GameStateTitleScreen);
    client.onLogout(2);
    EXPECT_EQ(client.loginMessage()[0], "The game servers are currently being updated.");
    client.setLoginMessage("a", "b", "c");
    client.onLogout(3);
    EXPECT_EQ(client.loginMessage(), (Lines{"a", "b", "c"}));
}

}  // namespace
}  // namespace mrth::tarnwick::logintest
