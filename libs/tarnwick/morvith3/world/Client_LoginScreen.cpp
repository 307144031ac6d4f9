// The title and login screen in the game client: what it asks of the
// client, and the title services the loading stages and game states call.
#include <algorithm>

#include "core/Cp1252.h"
#include "platform/AppContext.h"
#include "platform/MainSurfaceState.h"
#include "platform/PlatformServices.h"
#include "tarnwick/morvith3/login/LoginScreen.h"
#include "tarnwick/morvith3/login/LoginScreenHost.h"
#include "tarnwick/morvith3/login/WebLogin.h"
#include "tarnwick/morvith3/login/WorldSelectHost.h"
#include "tarnwick/morvith3/login/WorldSelectImages.h"
#include "tarnwick/morvith3/login/WorldSelectScreen.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/RsaPublicKey.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GameServiceSettings.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/LoginCredentials.h"
#include "web/ClientPreferences.h"

namespace mrth::tarnwick {
namespace {

// The title's input listener sits after the console and the interfaces.
constexpr std::uint8_t TitleInputPriority = 2;
// Font ids of the title's fonts: plain 11, plain 12 and bold 12.
constexpr std::int32_t Plain11FontId = 0;
// The title's draw fetches these three ids from the font services again for each frame it draws,
// so the ids must stay in step with the LoginFonts member each one fills.
constexpr std::int32_t Plain12FontId = 1;
constexpr std::int32_t Bold12FontId = 2;
// Archive ids as Client::archive expects them. That call can return null, so users here either
// check the result or hand the pointer on as it is.
constexpr std::int32_t TitleArchiveId = 10;
constexpr std::int32_t SpriteArchiveId = 8;
constexpr std::int32_t MusicTrackArchiveId = 6;
constexpr const char* SecureServiceWord = "secure";
constexpr const char* RecoveryServiceWord = "services";
// Appended straight to the address from buildWebsiteUrl with no separator added here, so the base
// has to end where this path can begin.
constexpr const char* RecoveryServicePath = "m=accountappeal/login.ws";

// The login screen works in Cp1252 while the preferences and credentials hold UTF-8, so text
// crosses over here. The byte 0xE9, for example, becomes the two bytes 0xC3 0xA9. The conversion's
// result is dropped, and the caller gets whatever text was written.
std::string ToUtf8(const std::string& cp1252) {
    std::string utf8;
    (void)Cp1252ToUtf8(cp1252, utf8);
    return utf8;
}

}  // namespace

// Keeps no state besides the client reference, so every answer reflects the client at the moment
// of the call. The client creates it with itself as argument and must outlive it. Being nested in
// Client gives it access to the private members it reads.
class Client::LoginHost final : public LoginScreenHost {
public:
    explicit LoginHost(Client& client) : m_client(client) {}

    std::int32_t gameState() const override { return m_client.m_gameState; }
    void setGameState(std::int32_t state) override { m_client.setGameState(state); }
    std::int32_t clientCycle() const override { return m_client.m_cycleCount; }
    std::int64_t nowMs() const override { return static_cast<std::int64_t>(m_client.nowMs()); }
    // Dereferences the language without a check, so one must be set before the screen asks.
    bool firstLanguage() const override { return m_client.m_language->index == 0; }
    std::int32_t canvasWidth() const override { return m_client.m_viewWidth; }
    std::int32_t canvasHeight() const override { return m_client.m_viewHeight; }
    // Recomputes the offset before reading it, so the caller never gets a value left over from an
    // earlier layout. That update is why this getter is not const.
    std::int32_t titleLeft() override {
        m_client.updateTitleLeft();
        return m_client.m_titleLeft;
    }
    // The main thread publishes the focus; no window yet counts as focused.
    bool windowHasFocus() const override {
        return m_client.m_surfaceState == nullptr || m_client.m_surfaceState->HasFocus();
    }
    void fixTitleFrame() override { m_client.fixTitleFrame(); }
    // A middle press pans the view while mask-4 drags do; only otherwise
    // does it click.
    bool middleButtonClicks() const override { return !m_client.m_gestureFields.dragWithMask4; }

    // Flattens differently typed preferences into one integer: switches read as 1 or 0, while the
    // volume and the world id pass through unchanged. Without a preferences object the world id
    // reads as -1, so that it is not mistaken for world 0, and the rest read as 0.
    std::int32_t preference(LoginPreference which) const override {
        ClientPreferences* prefs = m_client.m_clientPreferences.get();
        if (prefs == nullptr) return which == LoginPreference::DefaultWorldId ? -1 : 0;
        switch (which) {
            case LoginPreference::MuteTitleScreen:
                return prefs->muteTitleScreen().value() ? 1 : 0;
            case LoginPreference::TitleVolume:
                return prefs->titleVolume().value();
            case LoginPreference::DefaultWorldId:
                return prefs->defaultWorldId().value();
            case LoginPreference::Fullscreen:
                return prefs->fullscreen().value() ? 1 : 0;
            case LoginPreference::HideUserName:
                return prefs->hideUserName().value() ? 1 : 0;
        }
        return 0;
    }
    // The reverse of preference(): any nonzero value turns a switch on, so writing 5 to a switch
    // stores true and reads back as 1. Without a preferences object the write is dropped, and
    // later reads keep giving the fallback values.
    void setPreference(LoginPreference which, std::int32_t value) override {
        ClientPreferences* prefs = m_client.m_clientPreferences.get();
        if (prefs == nullptr) return;
        switch (which) {
            case LoginPreference::MuteTitleScreen:
                (void)prefs->muteTitleScreen().set(value != 0, Notify::Yes);
                return;
            case LoginPreference::TitleVolume:
                (void)prefs->titleVolume().set(value, Notify::Yes);
                return;
            case LoginPreference::DefaultWorldId:
                (void)prefs->defaultWorldId().set(value, Notify::Yes);
                return;
            case LoginPreference::Fullscreen:
                (void)prefs->fullscreen().set(value != 0, Notify::Yes);
                return;
            case LoginPreference::HideUserName:
                (void)prefs->hideUserName().set(value != 0, Notify::Yes);
                return;
        }
    }
    // The stored name is UTF-8 and is turned back into the screen's Cp1252 here, undoing what
    // setCachedUserName does. Keep the two conversions paired, or names with accented letters will
    // not survive a round trip.
    std::string cachedUserName() const override {
        ClientPreferences* prefs = m_client.m_clientPreferences.get();
        if (prefs == nullptr) return {};
        std::string name;
        (void)Utf8ToCp1252(prefs->cachedUserName().value(), name);
        return name;
    }
    void setCachedUserName(const std::string& name) override {
        if (ClientPreferences* prefs = m_client.m_clientPreferences.get()) {
            (void)prefs->cachedUserName().set(ToUtf8(name), Notify::Yes);
        }
    }
    // This choice lives in the client's login input, not in the preferences, so setting it
    // notifies no preference listener.
    bool rememberUserName() const override { return m_client.m_loginInput.rememberName; }
    void setRememberUserName(bool remember) override {
        m_client.m_loginInput.rememberName = remember;
    }
    bool termsAccepted() const override { return m_client.isConfigValueAcknowledged(); }
    void acceptTerms() override { m_client.acknowledgeConfigValue(); }
    // The preference is cleared first, so that whatever the window mode update reads from the
    // preferences is already the new value.
    void leaveFullscreen() override {
        setPreference(LoginPreference::Fullscreen, 0);
        m_client.updateWindowMode();
    }

    std::int32_t worldId() const override { return m_client.m_worldId; }
    std::int32_t worldFlags() const override { return m_client.m_worldFlags; }
    // Points at the client's own list, so it is never null and the caller must not delete it.
    WorldList* worldList() override { return &m_client.m_worldList; }
    bool pollWorldList() override { return m_client.pollWorldList(); }

    // Converts once into the login input, then passes those same fields on, so both holders have
    // identical UTF-8 text. The assignments must come first, because setKind is given the fields
    // they fill. Without a credentials object only the login input is updated.
    void setCredentials(LoginCredentialKind kind, const std::string& name,
                        const std::string& password) override {
        m_client.m_loginInput.loginName = ToUtf8(name);
        m_client.m_loginInput.password = ToUtf8(password);
        if (m_client.m_loginCredentials) {
            (void)m_client.m_loginCredentials->setKind(static_cast<std::int32_t>(kind),
                                                       m_client.m_loginInput.loginName,
                                                       m_client.m_loginInput.password);
        }
    }
    // Like the other provider calls below, this does nothing while the client has no credentials
    // object.
    void setProviderSignIn(bool resume) override {
        if (m_client.m_loginCredentials) m_client.m_loginCredentials->setProviderKind(resume ? 1 : 0);
    }
    void clearProviderAccount() override {
        if (m_client.m_loginCredentials) m_client.m_loginCredentials->clearProvider();
    }
    void setProviderAccount(std::int32_t value) override {
        if (m_client.m_loginCredentials) m_client.m_loginCredentials->setLoginNameHash(value);
    }
    void resetProviderSignIn() override {
        if (m_client.m_loginCredentials) m_client.m_loginCredentials->resetProvider();
    }
    void chooseAuthenticatorKind(bool codeEntered) override {
        (void)m_client.chooseAuthenticatorKind(codeEntered);
    }
    void setAuthenticatorCode(std::int32_t code, bool trustDevice) override {
        m_client.m_loginInput.authenticatorCode = code;
        m_client.m_loginInput.trustDevice = trustDevice;
    }
    // Sets the flag along with the value, so that a day count of 0 can be told apart from no date
    // having been entered.
    void setBirthDays(std::int32_t days) override {
        m_client.m_loginInput.dateOfBirthEntered = true;
        m_client.m_loginInput.dateOfBirth = days;
    }
    // Whether a date may be entered is a separate flag from whether one has been, so setBirthDays
    // does not change this answer.
    bool birthEntryAllowed() const override { return m_client.m_loginInput.dateOfBirthRequested; }
    // A reference to the client's own string, not a copy, so a caller that keeps it sees later
    // changes.
    const std::string& accountDisplayName() const override { return m_client.m_sessionText; }

    PlatformServices* platformServices() override {
        return m_client.getAppContext()->getPlatformServices();
    }
    // True for whichever platform service reports a platform sign-in; no specific platform is
    // checked. Having no services counts as not active.
    bool steamActive() const override {
        const PlatformServices* services = m_client.getAppContext()->getPlatformServices();
        return services != nullptr && services->isPlatformSignIn();
    }
    TextInputRequest& openTextInput(std::int32_t kind) override {
        return m_client.getAppContext()->openTextInput(kind);
    }
    TextInputRequest* textInput() override { return m_client.getAppContext()->textInput(); }
    PendingRequest<TextInputRequest>& pendingTextInput() override {
        return m_client.getAppContext()->pendingTextInput();
    }
    // Neither platform here keeps pending transactions: applying fails.
    void applyPendingTransactions() override {}
    TransactionsState pendingTransactionsState() override { return TransactionsState::Failed; }
    void openStorePage() override {
        if (PlatformServices* services = platformServices()) (void)services->openMembershipPage(0, "");
    }
    // Both requests run to completion here, on the logic thread. They go
    // over https: the reply names the page the browser opens.
    std::int32_t recoverAccount(const std::string& name) override {
        const std::shared_ptr<const RsaPublicKey> key = GetLoginRsaKey();
        if (!key) return WebLogin::RequestFailed;  // nothing can be enciphered
        WebLogin::Setup setup;
        setup.serviceAddress =
            m_client.buildWebsiteUrl(RecoveryServiceWord, true) + RecoveryServicePath;
        // The setup takes a bare pointer, so the shared pointer above has to stay in scope until
        // both requests have returned.
        setup.key = key.get();
        // The buffer's size and the number of bytes copied out of it are the same constant. The
        // target array must hold at least that many bytes.
        Buffer machine(Client::MachineIdBytes);
        m_client.writeMachineIdentifier(machine);
        std::copy_n(machine.data(), Client::MachineIdBytes, setup.machineIdentifier.begin());
        setup.loginName = ToUtf8(name);
        // The setup is moved away here, so every field must be filled in before this line and none
        // read after it.
        const WebLogin login(std::move(setup));
        const std::uint64_t nonce = login.fetchLoginNonce();
        // A nonce of 0 means the first request failed, and the second is then not sent. Otherwise
        // the caller gets the second request's own result.
        return nonce == 0 ? WebLogin::RequestFailed : login.submitSocialLogin(nonce);
    }

    void openUrl(const std::string& address) override {
        (void)m_client.getAppContext()->openUrl(address, 1);
    }
    // The page's enum value is the index into the configured addresses, so the list's order must
    // match the enum's. With three addresses, values 0 to 2 return an entry and 3 returns an empty
    // string. A negative value becomes a very large index and is caught by the same test.
    std::string pageAddress(LoginPage page) const override {
        const GameServiceSettings settings = GetGameServiceSettings();
        const auto index = static_cast<std::size_t>(page);
        return index < settings.titlePageAddresses.size() ? settings.titlePageAddresses[index]
                                                          : std::string();
    }
    std::string websiteUrl(std::string_view path) const override {
        return m_client.buildWebsiteUrl(SecureServiceWord, true) + std::string(path);
    }

    // Without the music archive nothing starts and the volume is not kept, so the caller has to
    // ask again once the archive is there.
    void playTitleSong(std::int32_t volume) override {
        if (Archive* const music = m_client.archive(MusicTrackArchiveId))
            m_client.m_musicPlayer.PlayLoginMusic(*music, volume);
    }
    void setTitleSongVolume(std::int32_t volume) override { m_client.setMusicVolume(volume); }
    void fadeOutTitleSong() override { m_client.m_musicPlayer.FadeOutQuickly(); }

private:
    Client& m_client;
};

// The title services over the client's login screen.
class Client::TitleScreen final : public TitleScreenServices {
public:
    explicit TitleScreen(Client& client) : m_client(client) {}

    void loadTitleLogo(std::int32_t flags) override { screen().loadLogo(flags); }
    void setLoginWorldFlags(bool warningShown, bool defaultWorldChecked) override {
        screen().setWorldFlags(warningShown, defaultWorldChecked);
    }
    // Adds the listener under a fixed priority, which is also the only key unloadAssets uses to
    // remove it. Another listener given the same priority would be confused with this one. The
    // archives go in as title first, sprites second, and either pointer may be null.
    void loadAssets(bool full, std::int32_t mode) override {
        m_client.m_inputQueue.AddListener(&screen().input(), TitleInputPriority);
        screen().loadAssets(m_client.archive(TitleArchiveId), m_client.archive(SpriteArchiveId),
                            full, mode);
    }
    // The listener goes first, so that no input is delivered to the screen once its assets are
    // gone.
    void unloadAssets() override {
        m_client.m_inputQueue.RemoveListener(TitleInputPriority);
        screen().unloadAssets();
    }
    // Registers the listener itself, at the same priority as loadAssets, so unloadAssets removes
    // it whichever way the screen was entered.
    void resetForWorldHop() override {
        m_client.m_inputQueue.AddListener(&screen().input(), TitleInputPriority);
        screen().enterWorldHop();
    }
    void showNoticePage(std::int32_t kind) override { screen().showNoticePage(kind); }
    // The second argument is unnamed because it has no effect here.
    void resetToLogin(bool clear, bool) override { screen().resetToLogin(clear); }
    void update() override { screen().update(); }
    // Without a render context this returns before the redraw requests below, so a skipped draw
    // asks for no further frames.
    void draw() override {
        if (!m_client.m_renderContext) return;
        FontServices& fonts = *m_client.m_loadingSubsystems->fonts;
        // These handles must live until draw returns, since LoginFonts carries only the bare
        // pointers taken from them.
        const auto bold12 = fonts.font(Bold12FontId);
        const auto plain11 = fonts.font(Plain11FontId);
        const auto plain12 = fonts.font(Plain12FontId);
        LoginFonts loginFonts;
        loginFonts.bold12 = bold12.get();
        loginFonts.plain11 = plain11.get();
        loginFonts.plain12 = plain12.get();
        // The percentage is clamped at 0 before the unsigned cast; a value of -1 would otherwise
        // arrive as 4294967295.
        screen().draw(m_client.m_renderContext->GetPixToolkit(), loginFonts,
                      static_cast<std::uint32_t>(std::max(m_client.m_loadingPercent, 0)),
                      m_client.m_loadingText);
        // Every tick may change it (the flames rise a step, the caret
        // blinks, its state moves on); its opening runs with the time.
        FrameChanges& changes = m_client.m_frameChanges;
        changes.redrawNextCycle(m_client.m_cycleCount);
        if (screen().drawsWithTime()) changes.redrawEveryFrame();
    }

private:
    // Looks the screen up afresh on each call instead of storing it, so a newly created login
    // screen is used at once. The client must have one by then.
    LoginScreen& screen() { return *m_client.m_loginScreen; }

    Client& m_client;
};

// The order matters: each screen is built with a reference to its host, so the host comes first,
// and the title services come last because they work through the login screen. The loading
// subsystems must already exist, since installTitleScreen stores into them.
void Client::createLoginScreen() {
    m_loginHost = std::make_unique<LoginHost>(*this);
    m_loginScreen = std::make_unique<LoginScreen>(*m_loginHost);
    // The same variables serve as input and output, so the position is converted in place. Until
    // there is a render context it stays in window pixels.
    m_loginScreen->input().setCanvasMapper([this](std::int32_t& x, std::int32_t& y) {
        if (m_renderContext) m_renderContext->Viewport().WindowToCanvas(x, y, x, y);
    });
    m_worldSelectHost = makeWorldSelectHost();
    // The callback looks up the sprite archive each time it runs, so it may be called before the
    // archive is available; it then leaves the images as they are.
    m_worldSelect = std::make_unique<TitleWorldSelect>(
        worldList(), *m_worldSelectHost, [this](WorldSelectImages& images) {
            if (Archive* sprites = archive(SpriteArchiveId)) loadMissingWorldSelectImages(*sprites, images);
        });
    // The login screen gets a bare pointer while the client keeps ownership, so the world selector
    // must not be replaced without setting the pointer again.
    m_loginScreen->setWorldSelect(m_worldSelect.get());
    installTitleScreen();
}

// Assigning destroys any title services installed before, so pointers to the old object must not
// be kept.
void Client::installTitleScreen() {
    m_loadingSubsystems->titleScreen = std::make_unique<TitleScreen>(*this);
}

// Like the accessors below, this needs createLoginScreen to have run. The reference leads into the
// screen itself, so its lines change as the screen writes new messages.
const std::array<std::string, 3>& Client::loginMessage() const {
    return m_loginScreen->messageLines;
}

std::int32_t Client::loginScreenState() const {
    return m_loginScreen->state;
}

// Writes the field directly and runs none of the screen's own methods, so anything else the new
// state needs is up to the caller.
void Client::setLoginScreenState(std::int32_t state) {
    m_loginScreen->state = state;
}

std::int32_t Client::troubleHintLevel() const {
    return m_loginScreen->troubleLinkMode;
}

// Reports whether the assets are loaded, not which page or state the screen is in.
bool Client::isTitleScreenActive() const {
    return m_loginScreen->assetsLoaded;
}

// Returns a reference to the screen's own shared pointer; copy it to keep the flame alive beyond
// the screen.
const std::shared_ptr<TitleFlame>& Client::titleFlame() const {
    return m_loginScreen->flame();
}

}  // namespace mrth::tarnwick
