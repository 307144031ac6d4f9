/*
 * Loads and releases the title's images and moves the sign-in between screen states until the host
 * receives a login. loadAssets picks the opening state, through resetToLogin for a fresh start,
 * and keeps the sprite archive that loadLogo reads until unloadAssets drops it. A chosen action
 * passes two gates in runPendingAction, terms first and then the world warning; a gate that stops
 * it parks the action in pendingAction and shows its own state. Past the gates, the action opens
 * the login form or starts a Steam sign-in. connect and submitPassword set the credentials on the
 * host first and change the game state last.
 */
#include "tarnwick/morvith3/login/LoginScreen.h"

#include <algorithm>
#include <cstdio>

#include "platform/PlatformServices.h"
#include "platform/TextInputRequest.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/login/LoginTexts.h"
#include "tarnwick/morvith3/login/TitleFlame.h"
#include "tarnwick/morvith3/login/WorldSelectView.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/PngSprite.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {
namespace {

// Platform text-input kinds.

constexpr std::int32_t LogoRazodudFlag = 0x20000000;
// The logo flags are tested in order, so an earlier one wins: worldFlags of 0x40000100 has both
// this bit and the speedrunning bit and gets the seasonal logo.
constexpr std::int32_t LogoSeasonalFlag = 0x40000000;
constexpr std::int32_t LogoSpeedrunningFlag = 0x100;

// Returns null on a missing group, a missing file, data that is not Ready or an empty pointer.
// loadAssets then has no background, so its early return does not apply and a later call tries
// again.
std::shared_ptr<Sprite> LoadBackground(Archive& archive) {
    const std::int32_t group = archive.getGroupId("titlewide.png");
    if (group < 0) return nullptr;
    const std::int32_t file = archive.getFileId(group, "");
    if (file < 0) return nullptr;
    std::shared_ptr<Buffer> data;
    if (archive.getFile(data, group, file, nullptr, true) != CacheResult::Ready || !data) {
        return nullptr;
    }
    // The view starts at the buffer's read position, not its first byte, and borrows the memory;
    // data has to stay alive until the decode returns.
    const auto bytes = std::span<const std::uint8_t>(data->data() + data->position(),
                                                     static_cast<std::size_t>(data->remaining()));
    return decodePngSprite(bytes, PngSource::CacheImage);
}

}  // namespace

// The host is kept by reference and must outlive the screen. m_input receives a screen whose later
// members, the images among them, are not constructed yet, so its constructor must not use them.
LoginScreen::LoginScreen(LoginScreenHost& host) : m_host(host), m_input(*this) {}

LoginScreen::~LoginScreen() = default;

// Without a background the canvas alone decides. A full height of 0 falls back to the stored pixel
// height. With a background 503 high, a canvas of 600 gives 503 and a canvas of 400 gives 400.
std::int32_t LoginScreen::bottom() const {
    const std::int32_t canvas = m_host.canvasHeight();
    if (!m_images.background) return canvas;
    return std::min(canvas, m_images.background->m_fullHeight > 0
                                ? m_images.background->m_fullHeight
                                : m_images.background->m_height);
}

void LoginScreen::loadAssets(Archive* titleArchive, Archive* spriteArchive,
                             bool clearCredentials, std::int32_t requestedState) {
    // Runs before the early returns below, so a request for the authenticator takes effect even
    // when the images are already loaded or the game state stops the load.
    if (requestedState == AuthenticatorState) {
        (void)m_host.openTextInput(AuthenticatorTextInput);
        state = AuthenticatorState;
    }
    // A repeated call does nothing once a background is present. autoRelogin forces the full path,
    // because enterWorldHop sets assetsLoaded without loading anything.
    if (assetsLoaded && !autoRelogin && m_images.background) return;
    m_host.fixTitleFrame();
    autoRelogin = false;
    m_input.reset();

    const std::int32_t gameState = m_host.gameState();
    m_loadingScreen.assetsLoaded(gameState);
    // Leaves assetsLoaded as it was, so a load refused this early can be asked for again.
    if (gameState < GameStateLoading || gameState == TitleLoadingScreen::ErrorState) return;

    // The start state goes through resetToLogin because initialState may replace it: with Steam
    // active the screen opens in state 25, not 0. Other requested states keep their message lines
    // and open text input.
    if (requestedState == StartState) {
        resetToLogin(clearCredentials);
    } else {
        state = requestedState;
    }

    // Must be set before loadLogo below, which reads this member and returns at once when it is
    // null.
    m_spriteArchive = spriteArchive;
    if (titleArchive != nullptr && !m_images.background) {
        m_images.background = LoadBackground(*titleArchive);
        // The mirrored copy is made only together with a new background, so the two match.
        if (m_images.background) m_images.mirroredBackground = m_images.background->mirroredCopy();
    }
    if (spriteArchive != nullptr) {
        Archive& sprites = *spriteArchive;
        loadLogo(m_host.worldFlags());
        m_images.box = loadIndexedSpriteByName(sprites, "titlebox");
        m_images.button = loadIndexedSpriteByName(sprites, "titlebutton");
        m_images.largeButton = loadIndexedSpriteByName(sprites, "titlebutton_large");
        m_images.playNowText = loadIndexedSpriteByName(sprites, "play_now_text");
        m_images.wideButton = loadIndexedSpriteByName(sprites, "titlebutton_wide42,1");
        m_images.loginIcons = loadIndexedSpriteArrayByName(sprites, "login_icons");
        m_images.mute = loadIndexedSpriteArrayByName(sprites, "title_mute");
        m_images.radio[0] = loadIndexedSpriteByName(sprites, "options_radio_buttons,0");
        m_images.radio[1] = loadIndexedSpriteByName(sprites, "options_radio_buttons,2");
        m_images.radio[2] = loadIndexedSpriteByName(sprites, "options_radio_buttons,4");
        m_images.radio[3] = loadIndexedSpriteByName(sprites, "options_radio_buttons,6");
        IndexedSpriteArray flames = loadIndexedSpriteArrayByName(sprites, "vesks");
        // An empty flame array leaves the present m_flame in place, including one given through
        // setFlame.
        if (!flames.empty()) {
            m_flame = std::make_shared<TitleFlame>(std::move(flames));
            m_flame->init();
        }
    }
    if (m_images.radio[0]) {
        checkBoxWidth = m_images.radio[0]->m_fullWidth;
        checkBoxHeight = m_images.radio[0]->m_fullHeight;
    }

    defaultWorldChecked =
        m_host.worldId() == m_host.preference(LoginPreference::DefaultWorldId);
    fullscreenChecked = m_host.preference(LoginPreference::Fullscreen) != 0;
    if (clearCredentials) {
        userName.clear();
        password.clear();
        birthDigits.fill({});
        birthCursor = 0;
    }
    // The code is dropped even when clearCredentials is false, and the host is reset with it so
    // that the two agree on code and trust.
    authenticatorCode.clear();
    m_host.setAuthenticatorCode(0, true);
    trustDevice = true;
    if (m_worldSelect != nullptr && m_worldSelect->isOpen()) m_worldSelect->close();

    const bool muted = m_host.preference(LoginPreference::MuteTitleScreen) != 0;
    const std::int32_t volume = m_host.preference(LoginPreference::TitleVolume);
    // Muting still starts the song, at volume 0.
    m_host.playTitleSong(muted ? 0 : volume);

    assetsLoaded = true;
    titleLeft = m_host.titleLeft();
}

// Can be called again when the world changes. A name that fails to load leaves the previous logo
// standing, since m_images.logo is replaced only by a sprite that was found.
void LoginScreen::loadLogo(std::int32_t worldFlags) {
    if (m_spriteArchive == nullptr) return;
    const char* name = "logo_vethra";
    if ((worldFlags & LogoRazodudFlag) != 0) {
        name = "rora_razodud_ized";
    } else if ((worldFlags & LogoSeasonalFlag) != 0) {
        name = "logo_seasonal_mode";
    } else if ((worldFlags & LogoSpeedrunningFlag) != 0) {
        name = "logo_speedrunning";
    }
    if (auto logo = loadIndexedSpriteByName(*m_spriteArchive, name)) m_images.logo = std::move(logo);
}

void LoginScreen::unloadAssets() {
    // The wide button, the icons and the pressed boxes stay until the next
    // load replaces them.
    m_backdrop.reset();
    m_images.background.reset();
    m_images.mirroredBackground.reset();
    m_images.logo.reset();
    m_images.box.reset();
    m_images.button.reset();
    m_images.largeButton.reset();
    m_images.playNowText.reset();
    m_images.mute.clear();
    m_images.radio[0].reset();
    m_images.radio[1].reset();
    m_images.slider.clear();
    m_images.sliderLoaded = false;
    m_images.worldButton.reset();
    if (m_worldSelect != nullptr) m_worldSelect->releaseImages();
    m_loadingScreen.assetsUnloaded();
    // Calls the flame's own reset; the shared pointer is kept, so flame() still returns the
    // object.
    if (m_flame) m_flame->reset();
    // Has to be read before autoRelogin is cleared below: during an automatic sign-in the song
    // plays on.
    if (!autoRelogin) m_host.fadeOutTitleSong();
    assetsLoaded = false;
    autoRelogin = false;
    pendingAction = NoAction;
    worldWarningShown = false;
    revealStart = -1;
    revealEnd = -1;
    m_spriteArchive = nullptr;
    m_input.reset();
}

// Passing false keeps the name and password, which the replayed sign-in needs. autoRelogin also
// makes the next loadAssets do a full load despite assetsLoaded.
void LoginScreen::enterWorldHop() {
    autoRelogin = true;
    assetsLoaded = true;
    resetToLogin(false);
}

void LoginScreen::setWorldFlags(bool warningShown, bool defaultChecked) {
    worldWarningShown = warningShown;
    defaultWorldChecked = defaultChecked;
}

void LoginScreen::setMessage(std::string_view line1, std::string_view line2,
                             std::string_view line3) {
    // The new strings are built before the old ones are replaced, so a caller may pass views into
    // the present messageLines.
    messageLines = {std::string(line1), std::string(line2), std::string(line3)};
}

void LoginScreen::setMessage(const std::array<std::string_view, 3>& lines) {
    setMessage(lines[0], lines[1], lines[2]);
}

// The open text input is cancelled whether or not clear is set. pendingAction and loginMethod are
// left alone.
void LoginScreen::resetToLogin(bool clear) {
    state = initialState();
    setMessage("", "", "");
    m_host.pendingTextInput().cancel();
    if (clear) {
        userName.clear();
        password.clear();
        authenticatorCode.clear();
        birthDigits.fill({});
        birthCursor = 0;
    }
}

// Not a plain query: without Steam it also clears the host's provider account.
std::int32_t LoginScreen::initialState() {
    if (m_host.steamActive()) return CheckingSteamState;
    m_host.clearProviderAccount();
    return StartState;
}

// An open request of the login kind is reused untouched, so its text is not overwritten; only a
// new one is filled from userName.
void LoginScreen::openLoginTextInput() {
    TextInputRequest* request = m_host.textInput();
    if (request == nullptr || request->kind() != LoginTextInput) {
        request = &m_host.openTextInput(LoginTextInput);
        request->setTextInputText(userName);
    }
}

void LoginScreen::showLoginForm(bool clearPassword) {
    loginMethod = MethodPassword;
    setMessage(logintext::LoginForm);
    state = LoginFormState;
    if (clearPassword) password.clear();
    // A name already typed wins over the cached one and leaves the remember setting alone.
    // Otherwise the setting follows the cache: on if it held a name, off if not.
    if (userName.empty()) {
        userName = m_host.cachedUserName();
        m_host.setRememberUserName(!userName.empty());
    }
    (void)m_host.openTextInput(LoginTextInput);
    // Field 1 gets the focus when a remembered name is already filled in, otherwise field 0.
    focusField(m_host.rememberUserName() && !userName.empty() ? 1 : 0);
}

void LoginScreen::showRecovery() {
    setMessage(logintext::RecoveryPrompt);
    state = RecoveryState;
    TextInputRequest& request = m_host.openTextInput(RecoveryTextInput);
    request.setTextInputText(userName);
}

// The game state goes last, after the choices the login depends on. From the world-hop state 45 it
// becomes 50; from others, 20.
void LoginScreen::connect(bool resume) {
    setMessage(logintext::Connecting);
    m_host.setProviderSignIn(resume);
    m_host.chooseAuthenticatorKind(false);
    m_host.setGameState(m_host.gameState() == GameStateWorldHop ? GameStateWorldTransfer
                                                                : GameStateLoggingIn);
}

void LoginScreen::submitPassword() {
    // No platform here hands out a login token: the password goes as typed.
    state = LoginFormState;
    m_host.setCredentials(LoginCredentialKind::Password, userName, password);
    m_host.chooseAuthenticatorKind(false);
    m_host.setGameState(m_host.gameState() == GameStateWorldHop ? GameStateWorldTransfer
                                                                : GameStateLoggingIn);
}

// On refusal the action is stored, so runPendingAction can take it up once the terms are accepted.
bool LoginScreen::checkTerms(std::int32_t action) {
    if (m_host.termsAccepted()) return true;
    pendingAction = action;
    state = TermsState;
    return false;
}

// Does not set worldWarningShown itself. The caller must set it before running the stored action
// again, or the same warning returns.
bool LoginScreen::showWorldWarning(std::int32_t action) {
    const std::int32_t flags = m_host.worldFlags();
    if (worldWarningShown || (flags & (BetaFlag | PvpFlag | HighRiskFlag)) == 0) return true;
    warningTitle = std::string(logintext::WarningTitle);
    const bool pvp = (flags & PvpFlag) != 0;
    const bool highRisk = (flags & HighRiskFlag) != 0;
    // Beta outranks the other flags and shows no title: 0x2000004 gives the beta text, while 0x404
    // has both the PvP and high-risk bits and gets the combined one.
    if ((flags & BetaFlag) != 0) {
        warningTitle.clear();
        setMessage(logintext::BetaWarning);
    } else if (pvp && highRisk) {
        setMessage(logintext::HighRiskPvpWarning);
    } else if (pvp) {
        setMessage(logintext::PvpWarning);
    } else {
        setMessage(logintext::HighRiskWarning);
    }
    pendingAction = action;
    state = WorldWarningState;
    return false;
}

void LoginScreen::runPendingAction() {
    if (!checkTerms(pendingAction)) return;
    // The action is copied before the member is cleared, because showWorldWarning stores it again
    // if it has to stop.
    const std::int32_t action = pendingAction;
    pendingAction = NoAction;
    if (!showWorldWarning(action)) return;
    if (action == SteamSignInAction) {
        startSteamSignIn(0);
    } else {
        // Actions other than SteamSignInAction, NoAction included, end at the form with the
        // password kept.
        showLoginForm(false);
    }
}

void LoginScreen::startSteamSignIn(std::int32_t choice) {
    loginMethod = MethodSteam;
    state = ConnectingSteamState;
    setMessage(logintext::ConnectingToSteam);
    // The previous provider sign-in is reset before the new one begins, so the order of these two
    // calls matters.
    m_host.resetProviderSignIn();
    if (PlatformServices* services = m_host.platformServices()) {
        services->beginSignIn(choice, SteamTimeoutSeconds);
    }
}

void LoginScreen::showNoticePage(std::int32_t kind) {
    recoverKind = kind;
    switch (kind) {
        case 0:
            setMessage(logintext::AccountOffence);
            break;
        case 1:
            setMessage(logintext::AccountLocked);
            break;
        case 2:
            setMessage(logintext::UnpaidBalance);
            break;
        default:
            // An unknown kind is still recorded in recoverKind, but the message and state stay as
            // they were.
            return;
    }
    state = AccountLockedState;
}

void LoginScreen::showPendingTransactions() {
    state = PendingTransactionsState;
    const std::string& name = m_host.accountDisplayName();
    std::string third;
    if (name.empty()) {
        third = std::string(logintext::PendingTransactionsForCurrent);
    } else {
        // A display name of Hero7 gives "Apply them to Hero7?". setMessage copies the text, so the
        // local string may end with this method.
        third = "Apply them to " + name + "?";
    }
    setMessage(logintext::PendingTransactionsLine1, "", third);
}

}  // namespace mrth::tarnwick
