// The login screen's states driven by clicks and keys through its input
// listener: the gates, the login form, the authenticator, pending
// transactions, the Steam states and the common cancel rule.
#include "LoginScreenTestSupport.h"

#include "tarnwick/morvith3/login/LoginTexts.h"
#include "tarnwick/morvith3/login/TitleScreenInput.h"

namespace mrth::tarnwick::logintest {
namespace {

constexpr std::int32_t Enter = TitleScreenInput::KeyEnter;
constexpr std::int32_t Escape = TitleScreenInput::KeyEscape;
constexpr std::int32_t Tab = TitleScreenInput::KeyTab;

// The click lands on the first pixel of the button, X0 + 180 - 200 / 2 = X0 + 80, which ties it to
// the width of the blank sprite the fixture supplies.
class LoginScreenStates : public LoginScreenFixture {
protected:
    // The wide button of state 0: 200 wide centred on X0 + 180, top Y0 + 58.
    void ClickSignIn() { Click(X0 + 80, Y0 + 58); }
};

// One click has to survive two gates. The screen keeps the wanted action in pendingAction while
// the terms and then the world warning are shown, and carries it out once both are passed.
TEST_F(LoginScreenStates, SteamButtonPassesBothGates) {
    host.termsOk = false;
    host.flags = LoginScreen::PvpFlag | LoginScreen::HighRiskFlag;
    screen.state = LoginScreen::StartState;
    ClickSignIn();
    EXPECT_EQ(screen.state, LoginScreen::TermsState);
    EXPECT_EQ(screen.pendingAction, LoginScreen::SteamSignInAction);

    // Accept stores the version, then the world warning holds the action.
    Click(CX - 155, Y0 + 160);
    EXPECT_TRUE(host.termsOk);
    EXPECT_EQ(screen.state, LoginScreen::WorldWarningState);
    EXPECT_EQ(screen.warningTitle, "Warning!");
    EXPECT_EQ(Line(0), "This is a <col=ffff00>High Risk <col=ff0000>PvP<col=ffffff> world.");
    EXPECT_EQ(screen.pendingAction, LoginScreen::SteamSignInAction);

    Click(CX - 5, Y0 + 130);  // Continue, its corner
    EXPECT_TRUE(screen.worldWarningShown);
    EXPECT_EQ(screen.state, LoginScreen::ConnectingSteamState);
    // The held action is cleared once it runs, so a later pass through a gate has nothing left
    // over to repeat.
    EXPECT_EQ(screen.pendingAction, LoginScreen::NoAction);
    ASSERT_EQ(host.services->begun.size(), 1u);
    EXPECT_EQ(host.services->begun[0], std::make_pair(0, 10));
    EXPECT_EQ(Line(0), "Connecting to Steam...");
}

TEST_F(LoginScreenStates, DeclineAndEscapeLeaveTheTerms) {
    host.termsOk = false;
    ClickSignIn();
    Click(CX + 155, Y0 + 120);  // Decline, its far corner
    EXPECT_EQ(screen.state, LoginScreen::TermsRefusedState);
    EXPECT_EQ(screen.pendingAction, LoginScreen::NoAction);

    // With Steam running a reset goes back to the account check.
    Key(Escape);
    EXPECT_EQ(screen.state, LoginScreen::CheckingSteamState);

    // The state is set by hand because the reset ended in the account check, where the sign-in
    // button is not on offer.
    screen.state = LoginScreen::StartState;
    ClickSignIn();
    // Escape leads to the account check from other states too, so the test first makes sure that
    // the terms are really showing.
    ASSERT_EQ(screen.state, LoginScreen::TermsState);
    Key(Escape);
    EXPECT_EQ(screen.state, LoginScreen::CheckingSteamState);
    EXPECT_EQ(screen.pendingAction, LoginScreen::NoAction);
    screen.state = LoginScreen::StartState;
    Key(Enter);  // nothing held: Enter in state 0 does nothing
    EXPECT_EQ(screen.state, LoginScreen::StartState);
    ClickSignIn();
    // Enter takes the refusing side, so the terms cannot be accepted by a stray key press.
    Key(Enter);  // Enter declines
    EXPECT_EQ(screen.state, LoginScreen::TermsRefusedState);
}

// The fake host starts with the terms accepted, so the click goes straight to the world warning.
TEST_F(LoginScreenStates, WarningLinesByFlags) {
    struct Case {
        std::int32_t flags;
        std::string title;
        std::string first;
    };
    // Beta outranks the other two flags and shows no title. Without it, PvP and High Risk together
    // share one line, and each alone has its own.
    const Case cases[] = {
        {LoginScreen::BetaFlag | LoginScreen::PvpFlag | LoginScreen::HighRiskFlag, "",
         "This is a <col=00ffff>Beta<col=ffffff> world."},
        {LoginScreen::PvpFlag | LoginScreen::HighRiskFlag, "Warning!",
         "This is a <col=ffff00>High Risk <col=ff0000>PvP<col=ffffff> world."},
        {LoginScreen::PvpFlag, "Warning!", "This is a <col=ff0000>PvP<col=ffffff> world."},
        {LoginScreen::HighRiskFlag, "Warning!", "This is a <col=ffff00>High Risk<col=ffffff> world."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        host.flags = c.flags;
        // Cleared for each case so that no warning counts as already shown.
        screen.worldWarningShown = false;
        screen.state = LoginScreen::StartState;
        ClickSignIn();
        EXPECT_EQ(screen.state, LoginScreen::WorldWarningState);
        EXPECT_EQ(screen.warningTitle, c.title);
        EXPECT_EQ(Line(0), c.first);
    }
    // Flags without a warning pass at once.
    host.flags = 1;
    screen.state = LoginScreen::StartState;
    ClickSignIn();
    EXPECT_EQ(screen.state, LoginScreen::ConnectingSteamState);
}

TEST_F(LoginScreenStates, StartWithoutSteamShowsSteamMissing) {
    // Steam can be missing in two ways: the host has no platform services at all, or it has them
    // but they offer no Steam sign-in. Both must end in the same state.
    for (const bool services : {false, true}) {
        SCOPED_TRACE(services);
        host.hasServices = services;
        host.services->steam = false;
        screen.state = LoginScreen::StartState;
        Tick();
        EXPECT_EQ(screen.state, LoginScreen::SteamMissingState);
        // The first tick only has to change the state. The lines are read after a second one,
        // which runs in the new state.
        Tick();
        EXPECT_EQ(Line(0), "Steam must be running to continue.");
        EXPECT_EQ(Line(2), "then restart Vethra Valdrenn.");
    }
}

TEST_F(LoginScreenStates, LoginFormRefusesEmptyFieldsThenLogsIn) {
    screen.showLoginForm(true);
    ASSERT_EQ(screen.state, LoginScreen::LoginFormState);
    EXPECT_EQ(Line(1), "Enter your Vethra Valdrenn login details.");
    EXPECT_EQ(screen.focusedField, 0);

    Click(CX - 155, Y0 + 130);  // Login with nothing typed
    EXPECT_EQ(Line(1), "Please enter your username/email address.");
    EXPECT_EQ(screen.focusedField, 0);

    // The outer spaces and the tab must be gone once Login is clicked, while the space inside the
    // name stays.
    Type("  player one\t");
    // This is the same button as in the click above, 40 lower: its top and bottom edges both count
    // as inside.
    Click(CX - 155, Y0 + 170);
    EXPECT_EQ(screen.userName, "player one");
    EXPECT_EQ(Line(1), "Please enter your password.");
    EXPECT_EQ(screen.focusedField, 1);
    EXPECT_EQ(host.currentGameState, LoginScreen::GameStateTitle);

    Type("secret");
    // The test takes its own share of the request, so that it can still look at the object after
    // the title lets go of it.
    const std::shared_ptr<TextInputRequest> input = host.request.shared();
    ASSERT_TRUE(input);
    Key(Enter);
    EXPECT_EQ(Line(1), "Connecting to server...");
    EXPECT_EQ(host.currentGameState, LoginScreen::GameStateLoggingIn);
    EXPECT_EQ(host.credentialKind, 0);
    EXPECT_EQ(host.credentialName, "player one");
    EXPECT_EQ(host.credentialSecret, "secret");
    // The text input was given up: marked, and no longer held by the title.
    EXPECT_FALSE(host.request);
    EXPECT_EQ(input->state(), TextInputRequest::Closed);
    // A count of 1 means the test holds the last reference. A 2 would show that something still
    // kept the closed input alive.
    EXPECT_EQ(input.use_count(), 1);
}

TEST_F(LoginScreenStates, LoginFormFocusRowsExcludeTheirBottomEdge) {
    screen.showLoginForm(true);
    struct Case {
        std::int32_t y;
        std::int32_t focus;
    };
    // The focus column names the row that y belongs to or has just left. Y0 + 84 ends the name row
    // and Y0 + 85 is already in the password row.
    const Case cases[] = {
        {Y0 + 70, 0}, {Y0 + 83, 0}, {Y0 + 84, 0}, {Y0 + 85, 1}, {Y0 + 98, 1}, {Y0 + 99, 1}};
    // Each click starts from the other field, so a missed row shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        screen.focusField(1 - c.focus);
        Click(CX, c.y);
        // On an edge the click must change nothing. For Y0 + 84 the focus column is 0, so field 1
        // was focused beforehand and has to stay focused, which is 1 - 0.
        if (c.y == Y0 + 84 || c.y == Y0 + 99) {
            EXPECT_EQ(screen.focusedField, 1 - c.focus) << "bottom edge is outside the row";
        } else {
            EXPECT_EQ(screen.focusedField, c.focus);
        }
    }
    screen.focusField(0);
    Key(Tab);
    EXPECT_EQ(screen.focusedField, 1);
    Key(Enter);  // empty fields: messages only
    EXPECT_EQ(host.currentGameState, LoginScreen::GameStateTitle);
    // In the name field Enter moves on to the password instead of submitting, so the focus is put
    // back there first.
    screen.focusField(0);
    Key(Enter);
    EXPECT_EQ(screen.focusedField, 1);
}

TEST_F(LoginScreenStates, LoginFormCancelClearsEverything) {
    screen.showLoginForm(true);
    Type("name");
    // Turned off beforehand because a reset turns it on again; left on, the last check would prove
    // nothing.
    screen.trustDevice = false;
    // X0 + 335 equals CX + 155, the far corner of Cancel.
    Click(X0 + 335, Y0 + 170);
    EXPECT_EQ(screen.state, LoginScreen::CheckingSteamState);
    EXPECT_TRUE(screen.userName.empty());
    EXPECT_TRUE(screen.trustDevice);
}

TEST_F(LoginScreenStates, AuthenticatorNeedsSixDigits) {
    screen.state = LoginScreen::AuthenticatorState;
    Type("12345");
    Key(Enter);
    EXPECT_EQ(Line(1), "Please enter a 6-digit PIN.");
    EXPECT_EQ(host.currentGameState, LoginScreen::GameStateTitle);

    // The refused attempt kept its five digits, so the 6 completes the code and the 7 finds it
    // full.
    Type("67");  // the seventh digit is refused
    EXPECT_EQ(screen.authenticatorCode, "123456");
    Click(X0 + 175, Y0 + 170);
    EXPECT_EQ(host.authenticatorCode, 123456);
    // The text is emptied once the number has been handed to the host, so the code does not linger
    // on the screen.
    EXPECT_TRUE(screen.authenticatorCode.empty());
    EXPECT_EQ(host.currentGameState, LoginScreen::GameStateLoggingIn);
    // Calling back() on an empty vector is undefined, so this check has to stop the test.
    ASSERT_FALSE(host.authenticatorChoices.empty());
    EXPECT_TRUE(host.authenticatorChoices.back());
}

TEST_F(LoginScreenStates, AuthenticatorTrustBoxAndCancel) {
    screen.state = LoginScreen::AuthenticatorState;
    screen.trustDevice = true;
    Click(X0 + 171, Y0 + 92);
    EXPECT_FALSE(screen.trustDevice);
    Click(X0 + 146, Y0 + 192);
    EXPECT_EQ(host.opened.back(), "https://secure.test/m=totp-authenticator/disableTOTPRequest");
    // Without Steam a reset ends in the start state instead of the account check.
    host.services->steam = false;
    Key(Escape);
    EXPECT_EQ(screen.state, LoginScreen::StartState);
    EXPECT_EQ(host.providerClears, 1);
    // Leaving the form also reports a choice to the host, false this time because no code was
    // entered.
    EXPECT_FALSE(host.authenticatorChoices.back());
}

// The fake never finishes the work by itself: its result stays Busy until the test sets another,
// so each step of the screen can be held and looked at.
TEST_F(LoginScreenStates, PendingTransactions) {
    host.displayName = "Ann";
    screen.showPendingTransactions();
    EXPECT_EQ(Line(2), "Apply them to Ann?");
    Click(CX - 155, Y0 + 100);
    EXPECT_EQ(screen.state, LoginScreen::ApplyingState);
    EXPECT_EQ(host.applies, 1);
    EXPECT_EQ(Line(1), "Applying pending transactions...");
    Tick();
    EXPECT_EQ(screen.state, LoginScreen::ApplyingState);  // busy

    host.transactions = TransactionsState::Failed;
    Tick();
    EXPECT_EQ(screen.state, LoginScreen::RetryTransactionsState);
    EXPECT_EQ(Line(0), "Failed to apply transactions");
    EXPECT_EQ(Line(2), "Retry?");

    Click(CX - 5, Y0 + 140);  // Retry
    // Set only after the Retry click, whose own tick still sees Failed. The next tick then finds
    // the success.
    host.transactions = TransactionsState::Succeeded;
    Tick();
    EXPECT_EQ(screen.state, LoginScreen::AppliedState);
    EXPECT_EQ(Line(0), "Transactions applied successfully");
    Tick();
    // The clock has stood at 1000 since the state was entered, so this makes 2999, one millisecond
    // short of the 2000 wait. The step to 3000 below starts the login.
    host.now += 1999;
    Tick();
    EXPECT_EQ(host.currentGameState, LoginScreen::GameStateTitle);
    host.now += 1;
    Tick();
    EXPECT_EQ(host.currentGameState, LoginScreen::GameStateLoggingIn);
    EXPECT_EQ(host.credentialKind, 2);
    // Only setProviderSignIn turns this on in the fake, so it shows that the login resumed the
    // provider session and did not send a name and password.
    EXPECT_TRUE(host.providerResume);

    // With no display name the question falls back to a general wording instead of leaving a hole
    // in the sentence.
    host.displayName.clear();
    screen.showPendingTransactions();
    EXPECT_EQ(Line(2), "Apply them to current account?");
    Click(CX + 155, Y0 + 140);  // Later
    EXPECT_TRUE(host.providerResume);
}

TEST_F(LoginScreenStates, CheckingSteamAccount) {
    screen.state = LoginScreen::CheckingSteamState;
    Tick();
    // Exactly one sign-in may have begun, and the check also guards the index below.
    ASSERT_EQ(host.services->begun.size(), 1u);
    EXPECT_EQ(host.services->begun[0], std::make_pair(0, 10));
    host.services->signInState = 4;
    // The clock reads 1000 for the first entry and moves on 500 each time: no dots at 1000, three
    // at 2500 and none again at 3000, so the cycle lasts 2000 ms.
    const std::string dots[] = {"", ".", "..", "...", ""};
    for (const std::string& run : dots) {
        Tick();
        EXPECT_EQ(Line(1), run + "Checking Steam Account" + run);
        host.now += 500;
    }
    // During the account check 20 leads to the start state and logs nobody in. The same status in
    // the connecting state starts the login, as the next test shows.
    host.services->signInState = 20;
    Tick();
    EXPECT_EQ(screen.state, LoginScreen::StartState);
    screen.state = LoginScreen::CheckingSteamState;
    host.services->signInState = 21;
    Tick();
    EXPECT_EQ(screen.state, LoginScreen::SteamWelcomeState);
}

TEST_F(LoginScreenStates, ConnectingToSteam) {
    struct Case {
        std::int32_t status;
        bool focused;
        std::int32_t state;
        std::int32_t gameState;
    };
    // Status 3 appears twice to show that focus decides: without it the screen waits for the
    // window, with it the screen stays where it is.
    const Case cases[] = {
        {20, true, LoginScreen::MessageOkState, LoginScreen::GameStateLoggingIn},
        {22, true, LoginScreen::SteamWelcomeState, LoginScreen::GameStateTitle},
        {25, true, LoginScreen::TryAgainState, LoginScreen::GameStateTitle},
        {3, false, LoginScreen::WaitingForWindowState, LoginScreen::GameStateTitle},
        {3, true, LoginScreen::ConnectingSteamState, LoginScreen::GameStateTitle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        host.currentGameState = LoginScreen::GameStateTitle;
        // Put back to a value the host never receives here, so a kind left by an earlier case
        // cannot satisfy the check.
        host.credentialKind = -1;
        host.focused = c.focused;
        host.services->signInState = c.status;
        screen.state = LoginScreen::ConnectingSteamState;
        Tick();
        EXPECT_EQ(screen.state, c.state);
        EXPECT_EQ(host.currentGameState, c.gameState);
        if (c.status == 20) {
            EXPECT_EQ(host.credentialKind, 7);
            EXPECT_EQ(host.providerAccount, LoginScreen::SteamAccountValue);
        }
        if (c.status == 25) {
            EXPECT_EQ(Line(0), "Unable to connect to Steam.");
        }
    }
    // Focus comes back: the sign-in starts over.
    screen.state = LoginScreen::WaitingForWindowState;
    host.focused = true;
    // The count is compared with its value just before, so resets made during the cases above do
    // not matter.
    const std::int32_t resets = host.providerResets;
    Tick();
    EXPECT_EQ(host.providerResets, resets + 1);
    EXPECT_EQ(screen.state, LoginScreen::CheckingSteamState);
}

TEST_F(LoginScreenStates, SteamWelcomeAndWarning) {
    screen.state = LoginScreen::SteamWelcomeState;
    Click(X0 + 35, Y0 + 60);
    EXPECT_EQ(screen.steamChoice, 2);
    EXPECT_EQ(screen.state, LoginScreen::SteamWarningState);
    Click(X0 + 191, Y0 + 120);  // Cancel
    // Cancel goes back one page here, unlike the common rule tested below, which resets the whole
    // screen.
    EXPECT_EQ(screen.state, LoginScreen::SteamWelcomeState);
    // The far corner of the other choice, 285 across and 39 down from its first pixel.
    Click(X0 + 35 + 285, Y0 + 105 + 39);
    EXPECT_EQ(screen.steamChoice, 1);
    Click(X0 + 29, Y0 + 120);  // Continue
    EXPECT_EQ(screen.state, LoginScreen::ConnectingSteamState);
    // The first number follows the choice made on the welcome page, 1 here, where the plain
    // sign-in button passes 0.
    EXPECT_EQ(host.services->begun.back(), std::make_pair(1, 10));
}

TEST_F(LoginScreenStates, CommonCancelRule) {
    struct Case {
        std::int32_t state;
        std::int32_t x;
        std::int32_t y;
        bool resets;
    };
    // The cases sit in pairs on either side of an edge: CX + 155 still hits and CX + 156 does not,
    // Y0 + 130 hits and Y0 + 129 does not. MessageBackState accepts a click even at x 0, so there
    // the row decides.
    const Case cases[] = {
        {LoginScreen::WorldWarningState, CX + 5, Y0 + 130, true},
        {LoginScreen::WorldWarningState, CX + 155, Y0 + 170, true},
        {LoginScreen::WorldWarningState, CX + 156, Y0 + 170, false},
        {LoginScreen::WorldWarningState, CX + 5, Y0 + 129, false},
        {LoginScreen::MessageBackState, 0, Y0 + 170, true},
        {LoginScreen::MessageBackState, 0, Y0 + 171, false},
        {LoginScreen::TermsRefusedState, CX - 75, Y0 + 130, true},
        {LoginScreen::TermsRefusedState, CX - 76, Y0 + 130, false},
        {LoginScreen::MessageOkState, X0 + 255, Y0 + 120, true},
        {LoginScreen::MessageOkState, X0 + 255, Y0 + 161, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
        screen.state = c.state;
        // The lines are filled first, so that a reset, which empties them, can be told from a
        // click that missed.
        screen.setMessage("a", "b", "c");
        Click(c.x, c.y);
        EXPECT_EQ(screen.state, c.resets ? LoginScreen::CheckingSteamState : c.state);
        EXPECT_EQ(Line(0), c.resets ? "" : "a");
    }
}

TEST_F(LoginScreenStates, InvalidCredentialsAndRecovery) {
    screen.state = LoginScreen::InvalidCredentialsState;
    Click(X0 + 105, Y0 + 135);
    EXPECT_EQ(screen.state, LoginScreen::RecoveryState);
    EXPECT_EQ(Line(0), "Please enter your Vethra Valdrenn username");
    // A name of spaces alone counts as empty, so the host is never asked.
    Type("  ");
    Key(Enter);
    EXPECT_TRUE(host.recovered.empty());
    // The field now holds two spaces and ann, yet the host must receive just ann.
    Type("ann");
    struct Case {
        std::int32_t result;
        std::string second;
        std::int32_t state;
    };
    // The failures keep the form open, so the same click works for the next case. Result 2 leaves
    // the form and therefore has to come last.
    const Case cases[] = {
        {3, "Error connecting to server.", LoginScreen::RecoveryState},
        {4, "to connect to is offline at the moment.", LoginScreen::RecoveryState},
        {5, "log you in to this part of the website.", LoginScreen::RecoveryState},
        {7, "created more recently, please use your", LoginScreen::RecoveryState},
        {2, "Page has opened in the browser.", LoginScreen::MessageBackState},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        host.recoveryResult = c.result;
        Click(X0 + 25, Y0 + 130);
        EXPECT_EQ(host.recovered.back(), "ann");
        EXPECT_EQ(Line(1), c.second);
        EXPECT_EQ(screen.state, c.state);
    }
}

TEST_F(LoginScreenStates, NoticePagesOpenTheirPage) {
    struct Case {
        std::int32_t kind;
        std::string page;
        std::string first;
    };
    // The fake host builds the two kinds of address differently, so the table also shows which way
    // each page is looked up: kinds 0 and 1 by website path, kind 2 by its page number.
    const Case cases[] = {
        {0, "https://secure.test/m=offence-appeal/account-history", "Your account has been involved"},
        {1, "https://secure.test/m=accountappeal/passwordrecovery",
         "Your account has been locked due to"},
        {2, "https://pages.test/2", "The unpaid balance on your account needs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        screen.showNoticePage(c.kind);
        EXPECT_EQ(screen.state, LoginScreen::AccountLockedState);
        EXPECT_EQ(Line(0), c.first);
        Click(X0 + 105, Y0 + 85);
        EXPECT_EQ(host.opened.back(), c.page);
        // Opening the page also leaves the notice, so a second click at the same spot does not
        // meet the same button again.
        EXPECT_EQ(screen.state, LoginScreen::MessageBackState);
    }
}

}  // namespace
}  // namespace mrth::tarnwick::logintest
