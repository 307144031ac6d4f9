// One title tick: the platform's sign-in poll, the world-select screen,
// the bottom bar and the login-screen states.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "platform/PlatformServices.h"
#include "platform/TextInputRequest.h"
#include "tarnwick/morvith3/login/LoginScreen.h"
#include "tarnwick/morvith3/login/LoginTexts.h"
#include "tarnwick/morvith3/login/SignInResult.h"
#include "tarnwick/morvith3/login/WorldList.h"
#include "tarnwick/morvith3/login/WorldSelectView.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"

namespace mrth::tarnwick {
namespace {

using Key = TitleScreenInput::Key;

// The check in updateSteamStates treats 20 as signed in and higher values as needing the welcome
// screen. ConnectingSteamState splits the higher values further: 22 leads to the welcome screen,
// while 21 or 23 ends in "Try again".
constexpr std::int32_t SignedIn = 20;
constexpr std::int32_t AccountNotLinked = 22;
constexpr std::int32_t WaitingForOverlay = 3;
constexpr std::int64_t AppliedWaitMs = 2000;
// The dots change twice a second and run through four steps, so one round of 0, 1, 2 and 3 dots
// lasts two seconds.
constexpr std::int64_t DotStepMs = 500;
// Measured from a link's y in both directions; the height of its rectangle is not used.
constexpr std::int32_t LinkRowReach = 30;
constexpr std::int32_t VolumeStep = 25;

// Both edges included.
bool Within(std::int32_t x, std::int32_t y, std::int32_t x1, std::int32_t x2, std::int32_t y1,
            std::int32_t y2) {
    return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

// Within counts both edges, so a rectangle of width 0 would still match points on its left edge.
// The width test keeps a link without a width from being clicked.
bool WithinRect(std::int32_t x, std::int32_t y, const Rect& rect) {
    return rect.width > 0 && Within(x, y, rect.x, rect.x + rect.width, rect.y, rect.y + rect.height);
}

// The right and bottom edges excluded.
bool WithinOpen(std::int32_t x, std::int32_t y, std::int32_t left, std::int32_t top,
                std::int32_t width, std::int32_t height) {
    // With left 10 and width 5 this accepts x from 10 to 14, so two areas that touch share no
    // pixel, and an area of size 0 matches nothing.
    return x >= left && x < left + width && y >= top && y < top + height;
}

// A text of nothing but spaces and tabs comes back empty, which lets the callers test for missing
// input with empty(). Blanks inside the text stay.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The date box under an offset from the first box's left edge: each box
// with the gap after it; past the last box, the first.
std::int32_t BirthBoxAt(std::int32_t offset) {
    // Each box is 30 wide, and the wider gaps of 20 follow the second and fourth box. Offset 90
    // fails against 35 and 85, then passes against 120, which gives box 2. A click in a gap counts
    // for the box on its left.
    std::int32_t left = 0;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(LoginScreen::BirthBoxes); ++i) {
        const std::int32_t gap = (i == 1 || i == 3) ? 20 : 5;
        if (offset < left + 30 + gap) return i;
        left += 30 + gap;
    }
    return 0;
}

}  // namespace

LoginScreen::TickPlace LoginScreen::tickPlace(const TitleScreenInput::Taken& in) const {
    // The order must match the structured bindings in updateState, updateLoginForm and
    // updateDateOfBirth, which unpack this as x0, cx, y0, click, x, y. Swapping two integers here
    // would still compile and would move the click areas.
    return {boxLeft(), centreX(), BoxTop, in.clicked, in.x, in.y};
}

void LoginScreen::update() {
    // Polled before anything reads the sign-in status, and also on ticks where the world-select
    // screen is open or the game is loading.
    if (PlatformServices* services = m_host.platformServices()) services->updateSignIn();
    titleLeft = m_host.titleLeft();

    // An open world-select screen gets the input of the tick to itself. The return keeps the same
    // click or key from also reaching the bottom bar or a login state behind it.
    if (m_worldSelect != nullptr && m_worldSelect->isOpen()) {
        const TitleScreenInput::Taken in = m_input.take();
        WorldSelectInput select;
        // During an automatic re-login the click is dropped here, while Escape and the arrow keys
        // are still passed on.
        if (in.clicked && !autoRelogin) select.click = WorldSelectInput::Click{in.x, in.y};
        select.escape = in.keys[Key::Escape];
        select.left = in.keys[Key::Left];
        select.right = in.keys[Key::Right];
        select.titleLeft = titleLeft;
        select.width = m_host.canvasWidth();
        select.height = m_host.canvasHeight();
        m_worldSelect->tick(select);
        return;
    }

    TitleScreenInput::Taken in = m_input.take();
    // What the user pressed is discarded during an automatic re-login, so the states go forward
    // through their own autoRelogin branches. Screens that need an answer call leaveAutoRelogin
    // first, after which input counts again.
    if (autoRelogin) in = TitleScreenInput::Taken{};
    // These flags mark a box pressed in this tick. They are cleared before the handlers run, and
    // handleBottomBar and updateLoginForm set them again.
    defaultWorldPressed = false;
    fullscreenPressed = false;
    rememberPressed = false;
    hidePressed = false;

    const std::int32_t gameState = m_host.gameState();
    if (gameState == GameStateLoading) {
        // While the game loads, just the mute button and the volume slider react. The result is
        // not needed because the tick ends here anyway.
        if (in.clicked) (void)handleBottomBar(in.x, in.y, true);
        return;
    }
    // In other game states, such as logging in, the state machine below stands still. That is why
    // the submit methods can hand over by setting the game state.
    const bool titleState = gameState == GameStateTitle || gameState == GameStateAuthenticator ||
                            gameState == GameStateWorldHop;
    if (titleState && m_host.firstLanguage()) {
        // A true result means the world or mute button used up the click. For the check boxes,
        // slider and links the result is false, and the login state sees the same click too.
        if (in.clicked && handleBottomBar(in.x, in.y, false)) return;
        retryWorldSelect();
    }
    if (!titleState) return;
    // updateSteamStates answers true for the states it owns, even when it did nothing, so each
    // state is run by one of the two methods.
    if (!updateSteamStates(in)) updateState(in);
}

// With soundOnly set, the world button, check boxes and page links are skipped and the result is
// true. Otherwise true is returned just for the world and mute buttons.
bool LoginScreen::handleBottomBar(std::int32_t x, std::int32_t y, bool soundOnly) {
    const std::int32_t b = bottom();
    const std::int32_t left = titleLeft;
    const std::int32_t cx = centreX();
    if (!soundOnly) {
        if (Within(x, y, left + 20, left + 120, b - 55, b - 20)) {
            // A click tries at once, also while a failed download waits; its
            // poll starts the download.
            if (WorldList* list = m_host.worldList()) list->retryNow();
            // Set before the poll, so that a list which is not ready yet leaves the request
            // standing and retryWorldSelect picks it up on later ticks.
            m_worldListRequested = true;
            if (m_host.pollWorldList()) openRequestedWorldSelect();
            return true;
        }
        if (WithinOpen(x, y, cx - 270, b - 82, checkBoxWidth, checkBoxHeight)) {
            defaultWorldChecked = !defaultWorldChecked;
            defaultWorldPressed = true;
            // Ticking the box stores the current world as the default. Unticking it stores -1, but
            // just when the stored default is this same world.
            const std::int32_t world = m_host.worldId();
            if (defaultWorldChecked) {
                m_host.setPreference(LoginPreference::DefaultWorldId, world);
            } else if (m_host.preference(LoginPreference::DefaultWorldId) == world) {
                // Another world's default stays.
                m_host.setPreference(LoginPreference::DefaultWorldId, -1);
            }
        } else if (WithinOpen(x, y, cx - 270, b - 107, checkBoxWidth, checkBoxHeight)) {
            fullscreenChecked = !fullscreenChecked;
            fullscreenPressed = true;
            m_host.setPreference(LoginPreference::Fullscreen, fullscreenChecked ? 1 : 0);
        }
    }
    // Read once before the tests, so both the mute button and the slider's first step invert the
    // value that held when the click came in.
    const std::int32_t muted = m_host.preference(LoginPreference::MuteTitleScreen);
    if (Within(x, y, left + 710, left + 745, b - 55, b - 20)) {
        m_host.setPreference(LoginPreference::MuteTitleScreen, muted != 0 ? 0 : 1);
        return true;
    }
    // The first rectangle flips the mute setting; the others unmute and set the volume to their
    // index times 25, so index 2 gives 50. The break lets the lower index win where two rectangles
    // share an edge.
    for (std::size_t i = 0; i < sliderRects.size(); ++i) {
        if (!Within(x, y, sliderRects[i].x, sliderRects[i].x + sliderRects[i].width,
                    sliderRects[i].y, sliderRects[i].y + sliderRects[i].height)) {
            continue;
        }
        if (i == 0) {
            m_host.setPreference(LoginPreference::MuteTitleScreen, muted != 0 ? 0 : 1);
        } else {
            m_host.setPreference(LoginPreference::MuteTitleScreen, 0);
            m_host.setPreference(LoginPreference::TitleVolume,
                                 VolumeStep * static_cast<std::int32_t>(i));
        }
        break;
    }
    if (soundOnly) return true;
    const std::array<std::pair<const Rect*, LoginPage>, 3> links{
        {{&linkRects[0], LoginPage::Terms},
         {&linkRects[1], LoginPage::Privacy},
         {&licenceLinkRect, LoginPage::Licence}}};
    for (const auto& [rect, page] : links) {
        // A link whose y is 480 reacts from 450 to 510. The width test skips links without a
        // width, whose single edge column would otherwise match.
        if (rect->width > 0 && std::abs(y - rect->y) <= LinkRowReach && x >= rect->x &&
            x <= rect->x + rect->width) {
            openPage(page);
        }
    }
    return false;
}

// Carries on a press of the world button from an earlier tick until the list is there, and does
// nothing when no press is waiting.
void LoginScreen::retryWorldSelect() {
    if (!m_worldListRequested) return;
    // While the list downloads each tick polls it again. Once nothing
    // downloads any more a list has been decoded, by this poll or another.
    const WorldList* list = m_host.worldList();
    // A missing list counts as loading, so the poll below is made for it too. When a list is there
    // and no longer loading, the screen opens without another poll.
    const bool loading = list == nullptr || list->isLoading();
    if (loading && !m_host.pollWorldList()) return;
    openRequestedWorldSelect();
}

// The request is dropped before opening, so one press opens the screen once and later ticks do not
// open it again after it was closed.
void LoginScreen::openRequestedWorldSelect() {
    // Without a screen the button only loaded the list.
    m_worldListRequested = false;
    if (m_worldSelect != nullptr) m_worldSelect->open();
}

// A failed download that waits for its next try still counts as loading, so retryPending tells "No
// world list" from "Loading...". With no list, or with one at rest, the line invites a click.
std::string_view LoginScreen::worldButtonLine() const {
    const WorldList* list = m_host.worldList();
    if (list == nullptr || !list->isLoading()) return logintext::ClickToSwitch;
    return list->retryPending() ? logintext::NoWorldList : logintext::Loading;
}

// A page without an address is skipped without notice; updateLoginForm tests the support address
// itself so that it can show a text instead.
void LoginScreen::openPage(LoginPage page) {
    const std::string address = m_host.pageAddress(page);
    if (!address.empty()) m_host.openUrl(address);
}

void LoginScreen::openWebsitePath(std::string_view path) {
    m_host.openUrl(m_host.websiteUrl(path));
}

void LoginScreen::leaveAutoRelogin() {
    // Back to the title, which reloads and ends the re-login; the screen
    // the user has to answer stays.
    const std::int32_t kept = state;
    // Copied, not referenced: the change of game state below may replace the lines, and they are
    // put back afterwards together with the state.
    const std::array<std::string, 3> lines = messageLines;
    m_host.setGameState(GameStateTitle);
    autoRelogin = false;
    state = kept;
    messageLines = lines;
}

// Handles the four Steam screens that come before the ordinary login states. The result says
// whether the state was one of them, not whether something happened.
bool LoginScreen::updateSteamStates(const TitleScreenInput::Taken& in) {
    const std::int32_t x0 = boxLeft();
    PlatformServices* services = m_host.platformServices();
    switch (state) {
        case CheckingSteamState: {
            if (services == nullptr) {
                state = SteamMissingState;
                return true;
            }
            const std::int32_t status = services->getSignInState();
            // Status 0 means that no sign-in has been started, so one is begun and the clock for
            // the dots starts with it. Later ticks see another status and do not begin it again.
            if (status == 0) {
                services->beginSignIn(0, SteamTimeoutSeconds);
                steamCheckStartMs = m_host.nowMs();
            } else if (status == SignedIn) {
                state = StartState;
            } else if (status > SignedIn) {
                state = SteamWelcomeState;
            } else {
                // A negative start means the clock is unset, as when this state finds a sign-in
                // already under way. It starts now, so the elapsed time begins at 0.
                if (steamCheckStartMs < 0) steamCheckStartMs = m_host.nowMs();
                // After 1700 ms the division gives 3, so three dots stand on each side of the
                // text; at 2000 ms it gives 4, and the remainder brings it back to none.
                const auto dots = static_cast<std::size_t>(
                    ((m_host.nowMs() - steamCheckStartMs) / DotStepMs) % 4);
                const std::string run(dots, '.');
                setMessage("", run + std::string(logintext::CheckingSteamAccount) + run, "");
            }
            return true;
        }
        case SteamWelcomeState:
            // The choice needs a click, and clicks are discarded during a re-login. Leaving it
            // here keeps this screen up, and the next tick accepts input.
            if (autoRelogin) {
                leaveAutoRelogin();
                return true;
            }
            if (!in.clicked) return true;
            if (WithinOpen(in.x, in.y, x0 + 35, BoxTop + 60, 286, 40)) {
                // The choice is just remembered here. The sign-in starts with it after the user
                // has confirmed the warning, and going back allows another choice.
                steamChoice = 2;
                state = SteamWarningState;
            } else if (WithinOpen(in.x, in.y, x0 + 35, BoxTop + 105, 286, 40)) {
                steamChoice = 1;
                state = SteamWarningState;
            }
            return true;
        case SteamWarningState:
            if (!in.clicked) return true;
            if (WithinOpen(in.x, in.y, x0 + 29, BoxTop + 120, 147, 41)) {
                startSteamSignIn(steamChoice);
            } else if (WithinOpen(in.x, in.y, x0 + 191, BoxTop + 120, 147, 41)) {
                state = SteamWelcomeState;
            }
            return true;
        case SteamMissingState:
            // The message is set before a re-login is left, because leaveAutoRelogin carries the
            // current lines over to the title.
            setMessage(logintext::SteamMissing);
            if (autoRelogin) leaveAutoRelogin();
            return true;
        default:
            return false;
    }
}

// Runs the states that updateSteamStates does not own. Most return from their case; those that
// break leave the cancel button to the shared test after the switch, which acts when cancelBottom
// is not 0.
void LoginScreen::updateState(const TitleScreenInput::Taken& in) {
    const auto [x0, cx, y0, click, x, y] = tickPlace(in);
    const bool enter = in.keys[Key::Enter];
    const bool escape = in.keys[Key::Escape];
    PlatformServices* services = m_host.platformServices();
    // The click a state passes on to the common cancel rule, with its W.
    std::int32_t cancelBottom = 0;

    switch (state) {
        case StartState: {
            // Leaving fullscreen does not end the tick, so the sign-in tests below still run.
            if (escape && m_host.preference(LoginPreference::Fullscreen) != 0) {
                m_host.leaveFullscreen();
                fullscreenChecked = false;
            }
            if (services == nullptr || !services->isPlatformSignIn()) {
                state = SteamMissingState;
                setMessage(logintext::SteamMissing);
                return;
            }
            // A Steam user is signed in again directly. Other users go through the login form,
            // whose handler submits by itself while autoRelogin is set.
            if (autoRelogin) {
                if (loginMethod == MethodSteam) {
                    startSteamSignIn(0);
                } else {
                    showLoginForm(false);
                }
                return;
            }
            const IndexedSprite* wide = m_images.wideButton.get();
            const std::int32_t width = wide != nullptr ? wide->m_fullWidth : 0;
            const std::int32_t height = wide != nullptr ? wide->m_fullHeight : 0;
            // Centres the button at 180 from the box's left edge. With a width of 147, half is 73
            // in integer division, so the button starts at 107.
            const std::int32_t left = x0 + 180 - width / 2;
            if (click && Within(x, y, left, left + width, y0 + 58, y0 + 58 + height)) {
                // The terms come first and the world warning second; when either returns false the
                // sign-in does not start here. Both are told the action, and their screens call
                // runPendingAction after the user agrees.
                if (checkTerms(SteamSignInAction) && showWorldWarning(SteamSignInAction)) {
                    startSteamSignIn(0);
                }
            }
            return;
        }
        case WorldWarningState:
            if (enter || (click && Within(x, y, cx - 155, cx - 5, y0 + 130, y0 + 170))) {
                // Noted before the pending action runs, so that the action already finds the
                // warning marked as shown.
                worldWarningShown = true;
                runPendingAction();
                return;
            }
            if (escape) {
                resetToLogin(false);
                return;
            }
            // Just x is tested here. The shared rule then accepts y from 40 above this value up to
            // it, here y0 + 130 to y0 + 170.
            if (click && x >= cx + 5 && x <= cx + 155) cancelBottom = y0 + 170;
            break;
        case LoginFormState:
            updateLoginForm(in);
            return;
        case InvalidCredentialsState:
            if (click && WithinRect(x, y, linkRects[2])) {
                openPage(LoginPage::Launcher);
            } else if (enter || escape ||
                       (click && Within(x, y, x0 + 105, x0 + 255, y0 + 85, y0 + 125))) {
                showLoginForm(false);
            } else if (click && Within(x, y, x0 + 105, x0 + 255, y0 + 135, y0 + 175)) {
                showRecovery();
            }
            return;
        case AuthenticatorState:
            if (enter || (click && Within(x, y, x0 + 25, x0 + 175, y0 + 130, y0 + 170))) {
                submitAuthenticator();
            } else if (escape || (click && Within(x, y, x0 + 185, x0 + 335, y0 + 130, y0 + 170))) {
                // The authenticator choice is taken back before returning to the login, mirroring
                // submitAuthenticator, which passes true.
                m_host.chooseAuthenticatorKind(false);
                resetToLogin(true);
            } else if (click && Within(x, y, x0 + 50, x0 + 170, y0 + 92, y0 + 125)) {
                m_host.openTextInput(AuthenticatorTextInput).showTextInput(0);
            } else if (click && Within(x, y, x0 + 171, x0 + 310, y0 + 92, y0 + 125)) {
                // Changes the flag alone; submitAuthenticator sends it along with the code.
                trustDevice = !trustDevice;
            } else if (click && Within(x, y, x0 + 146, x0 + 214, y0 + 180, y0 + 192)) {
                openWebsitePath(logintext::DisableAuthenticatorPath);
            }
            return;
        case RecoveryState:
            if (enter || (click && Within(x, y, x0 + 25, x0 + 175, y0 + 130, y0 + 170))) {
                submitRecovery();
            } else if (escape || (click && Within(x, y, x0 + 185, x0 + 335, y0 + 130, y0 + 170))) {
                showLoginForm(true);
            } else if (click && Within(x, y, x0 + 40, x0 + 320, y0 + 89, y0 + 129)) {
                m_host.openTextInput(RecoveryTextInput).showTextInput(0);
            } else if (click && (WithinRect(x, y, troubleRects[1]) ||
                                 Within(x, y, x0 + 80, x0 + 280, y0 + 170, y0 + 200))) {
                openWebsitePath(logintext::CantLogInPath);
            }
            return;
        case MessageBackState:
            if (enter || escape) {
                resetToLogin(false);
                return;
            }
            // No x is tested for this screen, so a click between y0 + 130 and y0 + 170 goes back
            // wherever it lies in that row.
            if (click) cancelBottom = y0 + 170;
            break;
        case DateOfBirthState:
        case DateOfBirthNotSetState:
            updateDateOfBirth(in);
            return;
        case TermsMessageState:
            if (autoRelogin) {
                leaveAutoRelogin();
            } else if (click && Within(x, y, x0 + 25, x0 + 175, y0 + 130, y0 + 170)) {
                openPage(LoginPage::Terms);
                // The text is set and the state changed together, so the next tick waits in
                // MessageBackState for the user to return.
                setMessage(logintext::PageOpened);
                state = MessageBackState;
            } else if (click && Within(x, y, x0 + 185, x0 + 335, y0 + 130, y0 + 170)) {
                resetToLogin(true);
            }
            return;
        case TryAgainState:
            if (autoRelogin) {
                leaveAutoRelogin();
            } else if (enter || escape ||
                       (click && Within(x, y, x0 + 105, x0 + 255, y0 + 120, y0 + 160))) {
                // The provider's sign-in is reset before the screen, so the next attempt does not
                // meet the status that led here.
                m_host.resetProviderSignIn();
                resetToLogin(false);
            }
            return;
        case TermsState:
            if (click && WithinRect(x, y, termsRects[0])) {
                openPage(LoginPage::Terms);
            } else if (click && WithinRect(x, y, termsRects[1])) {
                openPage(LoginPage::Privacy);
            } else if (click && WithinRect(x, y, termsRects[2])) {
                openPage(LoginPage::Licence);
            } else if (click && Within(x, y, cx - 155, cx - 5, y0 + 120, y0 + 160)) {
                // Acceptance is stored before the waiting action goes on, since that action had to
                // pass the terms check.
                m_host.acceptTerms();
                runPendingAction();
            } else if (enter || (click && Within(x, y, cx + 5, cx + 155, y0 + 120, y0 + 160))) {
                // Enter refuses the terms, as the right-hand button does; accepting takes a click.
                // The waiting action is dropped so that a later step cannot resume it.
                pendingAction = NoAction;
                state = TermsRefusedState;
            } else if (escape) {
                pendingAction = NoAction;
                resetToLogin(false);
            }
            return;
        case TermsRefusedState:
            if (escape) {
                resetToLogin(false);
                return;
            }
            if (click && x >= cx - 75 && x <= cx + 75) cancelBottom = y0 + 170;
            break;
        case AccountLockedState:
            updateNotice(in);
            return;
        case PendingTransactionsState:
        case RetryTransactionsState:
            // The first offer and the retry after a failure share these buttons: the left one
            // applies the transactions, the right one logs in without applying them.
            if (click && Within(x, y, cx - 155, cx - 5, y0 + 100, y0 + 140)) {
                m_host.applyPendingTransactions();
                setMessage(logintext::Applying);
                state = ApplyingState;
                appliedSinceMs = -1;
            } else if (click && Within(x, y, cx + 5, cx + 155, y0 + 100, y0 + 140)) {
                connect(true);
            } else if (escape) {
                state = initialState();
            }
            return;
        case ApplyingState:
            // Asked again on each tick. While the work is busy nothing changes; success leads to
            // the timed message and failure to the retry screen.
            switch (m_host.pendingTransactionsState()) {
                case TransactionsState::Busy:
                    return;
                case TransactionsState::Succeeded:
                    setMessage(logintext::Applied);
                    state = AppliedState;
                    appliedSinceMs = -1;
                    return;
                case TransactionsState::Failed:
                    setMessage(logintext::ApplyFailed);
                    state = RetryTransactionsState;
                    return;
            }
            return;
        case AppliedState:
            // The value -1 set on entry means not started. The first tick here stores the time,
            // say 10000, and the login goes on at the first tick from 12000.
            if (appliedSinceMs < 0) appliedSinceMs = m_host.nowMs();
            if (m_host.nowMs() - appliedSinceMs >= AppliedWaitMs) connect(true);
            return;
        case SubmittingState:
            // A normal login just waits here; a re-login has no user to press a button, so the
            // password is submitted from here.
            if (autoRelogin) submitPassword();
            return;
        case UpdateRequiredState:
            if (enter || (click && Within(x, y, x0 + 105, x0 + 255, y0 + 110, y0 + 150))) {
                setMessage(logintext::OpeningStore);
                m_host.openStorePage();
            }
            return;
        case MessageOkState:
            if (enter) {
                resetToLogin(false);
                return;
            }
            if (click && x >= x0 + 105 && x <= x0 + 255) cancelBottom = y0 + 160;
            break;
        case ConnectingSteamState: {
            // Without platform services the status is 0, which matches no branch below, so the
            // state stays as it is.
            const std::int32_t status = services != nullptr ? services->getSignInState() : 0;
            if (status == SignedIn) {
                setMessage(logintext::Connecting);
                state = MessageOkState;
                m_host.setCredentials(LoginCredentialKind::ProviderToken, userName, "");
                // The platform's key store keeps nothing here, so the value
                // lives in the credentials alone.
                m_host.setProviderAccount(SteamAccountValue);
                m_host.chooseAuthenticatorKind(false);
                // The argument is worked out before the call, so it still sees the old game state:
                // a login begun from a world hop continues as a transfer, others as a plain login.
                m_host.setGameState(m_host.gameState() == GameStateWorldHop
                                        ? GameStateWorldTransfer
                                        : GameStateLoggingIn);
            } else if (status == AccountNotLinked) {
                // This test must stay ahead of the one for values above 19, which would otherwise
                // take 22 as a failure.
                state = SteamWelcomeState;
            } else if (status > 19) {
                setMessage(logintext::SteamFailed);
                state = TryAgainState;
            } else if (status == WaitingForOverlay && !m_host.windowHasFocus()) {
                // The overlay counts as open just when the window has also lost its focus; with
                // the focus still here the state keeps polling.
                state = WaitingForWindowState;
            }
            return;
        }
        case WaitingForWindowState:
            if (m_host.windowHasFocus()) {
                // Focus has returned without a finished sign-in, so the old attempt is reset and
                // the user starts again from the login.
                m_host.resetProviderSignIn();
                resetToLogin(false);
            }
            return;
        default:
            return;
    }
    // The common cancel rule: x is not tested again.
    if (cancelBottom != 0 && y >= cancelBottom - 40 && y <= cancelBottom) resetToLogin(false);
}

void LoginScreen::updateLoginForm(const TitleScreenInput::Taken& in) {
    // A re-login submits the stored details at once, without the checks for an empty name or
    // password in submitLoginForm.
    if (autoRelogin) {
        submitPassword();
        return;
    }
    const auto [x0, cx, y0, click, x, y] = tickPlace(in);
    const std::int32_t halfBox = (m_images.box ? m_images.box->m_fullWidth : 360) / 2;

    // The name row covers y0 + 70 to y0 + 83 and the password row y0 + 85 to y0 + 98; the pixel
    // row between them belongs to neither. If the box image is not loaded, a width of 360 is
    // assumed.
    if (click && std::abs(x - cx) <= halfBox && y >= y0 + 70 && y < y0 + 84) {
        focusField(0);
    } else if (click && std::abs(x - cx) <= halfBox && y >= y0 + 85 && y < y0 + 99) {
        focusField(1);
    } else if (click && WithinRect(x, y, troubleRects[0])) {
        if (troubleLinkMode == 2) {
            // In mode 2 the link leads to the support page. Without an address for it a text asks
            // the player to visit the page, so the click is still answered.
            if (m_host.pageAddress(LoginPage::Support).empty()) {
                setMessage(logintext::VisitSupportPage);
                state = MessageBackState;
            } else {
                openPage(LoginPage::Support);
            }
        } else {
            showRecovery();
        }
        return;
    }
    if ((click && Within(x, y, cx - 155, cx - 5, y0 + 130, y0 + 170)) ||
        (in.keys[Key::Enter] && focusedField == 1)) {
        submitLoginForm();
        return;
    }
    // Enter submits from the password field, while in the name field it just moves on to the
    // password. The test for field 1 comes first and returns, so one press does not do both.
    if (in.keys[Key::Enter] && focusedField == 0) {
        focusField(1);
        return;
    }
    if (in.keys[Key::Tab]) focusField(focusedField == 0 ? 1 : 0);
    if (in.keys[Key::Escape] || (click && Within(x, y, x0 + 185, x0 + 335, y0 + 130, y0 + 170))) {
        resetToLogin(true);
        trustDevice = true;
        return;
    }
    if (click && WithinOpen(x, y, cx - 117, y0 + 106, checkBoxWidth, checkBoxHeight)) {
        rememberPressed = true;
        const bool remember = !m_host.rememberUserName();
        m_host.setRememberUserName(remember);
        // Switching the option off also erases the name stored so far, instead of leaving it until
        // the next login.
        if (!remember) m_host.setCachedUserName("");
    } else if (click && WithinOpen(x, y, cx + 24, y0 + 106, checkBoxWidth, checkBoxHeight)) {
        hidePressed = true;
        const bool hide = m_host.preference(LoginPreference::HideUserName) == 0;
        m_host.setPreference(LoginPreference::HideUserName, hide ? 1 : 0);
        if (!hide) {
            // The name has to go from three places: this field, the stored copy and an open text
            // request. It is cleared before refocusAfterHide, whose choice depends on it.
            userName.clear();
            m_host.setCachedUserName("");
            if (TextInputRequest* request = m_host.textInput()) request->setTextInputText("");
            refocusAfterHide();
        }
    }
}

void LoginScreen::refocusAfterHide() {
    // The password field is chosen when a remembered name is already filled in; otherwise the name
    // has to be typed first.
    focusField(m_host.rememberUserName() && !userName.empty() ? 1 : 0);
}

void LoginScreen::submitLoginForm() {
    // The trimmed name replaces the typed one. The password is not trimmed, since blanks may
    // belong to it.
    userName = Trimmed(userName);
    if (userName.empty()) {
        setMessage(logintext::EmptyName);
        focusField(0);
        return;
    }
    if (password.empty()) {
        setMessage(logintext::EmptyPassword);
        focusField(1);
        return;
    }
    // Text entry is ended after both fields have passed, so a rejected form leaves it running for
    // the correction.
    m_host.pendingTextInput().cancel();
    setMessage(logintext::Connecting);
    submitPassword();
}

void LoginScreen::submitAuthenticator() {
    const std::string code = Trimmed(authenticatorCode);
    if (code.size() != AuthenticatorDigits) {
        setMessage(logintext::ShortAuthenticatorCode);
        return;
    }
    // The code is sent as a number, so 012345 goes out as 12345. The length was checked on the
    // trimmed text, where the leading zero still counted.
    m_host.setAuthenticatorCode(std::stoi(code), trustDevice);
    // Emptied once it has been handed over, so that a return to this screen starts with a blank
    // field.
    authenticatorCode.clear();
    setMessage(logintext::Connecting);
    m_host.chooseAuthenticatorKind(true);
    m_host.setGameState(GameStateLoggingIn);
}

void LoginScreen::submitRecovery() {
    userName = Trimmed(userName);
    if (userName.empty()) {
        setMessage(logintext::RecoveryPrompt);
        return;
    }
    // Code 2 alone leaves the recovery screen. The listed errors change the message and stay, so
    // the user can correct the name and submit again; codes not listed change nothing.
    switch (m_host.recoverAccount(userName)) {
        case 2:
            setMessage(logintext::PageOpened);
            state = MessageBackState;
            return;
        case 3:
        case 6:
            setMessage(logintext::RecoveryServerError);
            return;
        case 4:
            setMessage(logintext::RecoveryWebsiteOffline);
            return;
        case 5:
            setMessage(logintext::RecoveryWebsiteError);
            return;
        case 7:
            setMessage(logintext::RecoveryInvalidLogin);
            return;
        default:
            return;
    }
}

void LoginScreen::updateDateOfBirth(const TitleScreenInput::Taken& in) {
    const auto [x0, cx, y0, click, x, y] = tickPlace(in);
    // Boxes are offered in just one of the two states, and when the host allows it. Otherwise the
    // same button places lead to the website or back to the login form.
    const bool entry = state == DateOfBirthState && m_host.birthEntryAllowed();
    if (!entry) {
        if (click && Within(x, y, x0 + 25, x0 + 175, y0 + 130, y0 + 170)) {
            openWebsitePath(logintext::SetDateOfBirthPath);
            setMessage(logintext::PageOpened);
            state = MessageBackState;
        } else if (click && Within(x, y, x0 + 185, x0 + 335, y0 + 130, y0 + 170)) {
            showLoginForm(true);
        }
        return;
    }
    const auto last = static_cast<std::int32_t>(BirthBoxes) - 1;
    if (in.digit != TitleScreenInput::NoDigit) {
        birthDigits[static_cast<std::size_t>(birthCursor)] =
            std::string(1, static_cast<char>('0' + in.digit));
        // The cursor stops at the last box, so a further digit overwrites that box instead of
        // writing past the array.
        birthCursor = std::min(birthCursor + 1, last);
    }
    if (in.keys[Key::Backspace]) {
        // The cursor normally stands on the empty box after the last digit, so Backspace steps
        // back first: with boxes 0 to 2 filled and the cursor on 3, box 2 is cleared. A filled box
        // is cleared in place, and at box 0 the cursor stays.
        if (birthDigits[static_cast<std::size_t>(birthCursor)].empty() && birthCursor > 0) {
            --birthCursor;
        }
        birthDigits[static_cast<std::size_t>(birthCursor)].clear();
    }
    if (click && Within(x, y, cx - 150, cx + 155, y0 + 60, y0 + 100)) {
        birthCursor = BirthBoxAt(x - (cx - 150));
        m_host.openTextInput(BirthTextInput).showTextInput(0);
    } else if (in.keys[Key::Enter] ||
               (click && Within(x, y, x0 + 25, x0 + 175, y0 + 130, y0 + 170))) {
        // A date that fails the check ends the tick before anything is stored, and the digits stay
        // for correction.
        if (!validateBirthDate()) return;
        birthSubmitted = true;
        m_host.setBirthDays(birthDays);
        PlatformServices* services = m_host.platformServices();
        // Without platform services the result reads as a failure.
        if (SignInResult(services).code() != SignInCodeReady) {
            // A missing services pointer also ends here, because its result does not read as
            // ready. The next branch can therefore use services without a null test.
            setMessage(logintext::Connecting);
            m_host.setGameState(GameStateLoggingIn);
        } else if (loginMethod == MethodSteam && services->isPlatformSignIn()) {
            startSteamSignIn(0);
        } else {
            connect(false);
        }
    } else if (click && Within(x, y, x0 + 185, x0 + 335, y0 + 130, y0 + 170)) {
        // Going back wipes the digits and the cursor, so a half-typed date does not return with
        // the screen.
        birthDigits.fill({});
        birthCursor = 0;
        showLoginForm(true);
    }
}

void LoginScreen::updateNotice(const TitleScreenInput::Taken& in) {
    const std::int32_t x0 = boxLeft();
    const std::int32_t y0 = BoxTop;
    // Kinds outside 0 to 2 have no page to offer, so the screen is left without waiting for a
    // click. After this test the last branch below can stand for kind 2.
    if (recoverKind < 0 || recoverKind > 2) {
        resetToLogin(false);
        return;
    }
    if (!in.clicked) return;
    if (Within(in.x, in.y, x0 + 105, x0 + 255, y0 + 85, y0 + 125)) {
        if (recoverKind == 0) {
            openWebsitePath(logintext::OffenceAppealPath);
        } else if (recoverKind == 1) {
            openWebsitePath(logintext::PasswordRecoveryPath);
        } else {
            openPage(LoginPage::UnpaidBalance);
        }
        setMessage(logintext::PageOpened);
        state = MessageBackState;
    } else if (Within(in.x, in.y, x0 + 105, x0 + 255, y0 + 135, y0 + 175)) {
        showLoginForm(false);
    }
}

}  // namespace mrth::tarnwick
