/*
 * Draws one login-screen state without a window and returns the pixels of its last frame.
 * CardArchives supplies sprites, title images and fonts from the built loading cache, CardHost
 * answers the screen's questions with fixed values, and EnterState brings the screen to the wanted
 * state. LoginCardPixels then advances the host's clock and cycle by hand before each draw. The
 * random generator is seeded before the screen exists, so the same state gives the same image on
 * each run.
 */
#include "logincard/LoginCard.h"

#include <algorithm>
#include <map>
#include <memory>

#include "cachebuilder/LoadingCache.h"
#include "cachebuilder/RecordingProvider.h"
#include "core/LcgRandom.h"
#include "platform/TextInputRequest.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/config/SpriteArchiveLoaders.h"
#include "tarnwick/morvith3/login/LoginScreen.h"
#include "tarnwick/morvith3/login/LoginScreenHost.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "toolkitrecorder/RecordingPixToolkit.h"

namespace mrth::test {
namespace {

using tarnwick::LoginScreen;

constexpr std::int32_t SpriteArchiveId = 8;
constexpr std::int32_t TitleArchiveId = 10;
constexpr std::int32_t FontArchiveId = 13;
// Together with the frame step and run length this gives 61 frames: offsets 0, 20, and so on up to
// 1200, with the clock at 2200 on the last. The cycle is raised before each draw, so it runs from
// 20 to 80. Changing one of these values moves the caret blink and the animation in the golden
// images.
constexpr std::int64_t ClockStart = 1000;
constexpr std::int64_t FrameMs = 20;
constexpr std::int64_t RunMs = 1200;
// Inside the caret's shown half of its blink on the last frame.
constexpr std::int32_t FirstCycle = 19;

// The loading cache's sprite, title and font archives, every group held
// locally so the first request delivers it.
class CardArchives {
public:
    CardArchives() {
        const SampleCache cache = BuildLoadingCache();
        for (const SampleArchive& source : cache.archives) {
            // The cache holds other archives too; leaving them out saves storing groups that the
            // card does not ask for.
            if (source.id != SpriteArchiveId && source.id != TitleArchiveId &&
                source.id != FontArchiveId) {
                continue;
            }
            auto archive = std::make_unique<tarnwick::Archive>(
                m_provider, source.id, tarnwick::ArchiveOptions{false, false, false, false});
            // The provider is told of the archive before its groups are stored and its index is
            // decoded.
            m_provider.attach(*archive);
            for (const auto& [group, container] : source.groups)
                m_provider.storeLocally(source.id, group, container);
            auto index = MakeBuffer(source.indexContainer);
            // An archive whose index does not decode is not kept, and archive() then gives null
            // for its id.
            if (archive->decodeIndex(*index)) m_archives[source.id] = std::move(archive);
        }
    }
    // The pointer is borrowed and lives as long as this object; null means the id was not loaded.
    tarnwick::Archive* archive(std::int32_t id) {
        const auto found = m_archives.find(id);
        return found != m_archives.end() ? found->second.get() : nullptr;
    }

private:
    // Declared before the archives because they are constructed with a reference to it: members
    // are destroyed in reverse order, so the archives go first.
    RecordingProvider m_provider;
    std::map<std::int32_t, std::unique_ptr<tarnwick::Archive>> m_archives;
};

// A title host on the card's clock: English, focused, no platform sign-in,
// terms not yet accepted, nothing opened or played.
class CardHost final : public tarnwick::LoginScreenHost {
public:
    // Kept in a field, not fixed, so the screen reads back a state it has set itself.
    std::int32_t gameState() const override { return m_gameState; }
    void setGameState(std::int32_t state) override { m_gameState = state; }
    std::int32_t clientCycle() const override { return cycle; }
    std::int64_t nowMs() const override { return now; }
    std::int32_t localYear() const override { return LoginCardYear; }
    bool firstLanguage() const override { return true; }
    std::int32_t canvasWidth() const override { return LoginCardWidth; }
    std::int32_t canvasHeight() const override { return LoginCardHeight; }
    std::int32_t titleLeft() override { return 0; }
    bool windowHasFocus() const override { return true; }
    // The card's canvas is the title's frame already.
    void fixTitleFrame() override {}
    bool middleButtonClicks() const override { return true; }
    // A preference with no entry reads as 0; only the title volume and the default world start
    // with a value.
    std::int32_t preference(tarnwick::LoginPreference which) const override {
        const auto found = m_preferences.find(which);
        return found != m_preferences.end() ? found->second : 0;
    }
    void setPreference(tarnwick::LoginPreference which, std::int32_t value) override {
        m_preferences[which] = value;
    }
    std::string cachedUserName() const override { return {}; }
    void setCachedUserName(const std::string&) override {}
    bool rememberUserName() const override { return m_remember; }
    void setRememberUserName(bool remember) override { m_remember = remember; }
    bool termsAccepted() const override { return false; }
    void acceptTerms() override {}
    void leaveFullscreen() override {}
    std::int32_t worldId() const override { return 1; }
    std::int32_t worldFlags() const override { return 0; }
    tarnwick::WorldList* worldList() override { return nullptr; }
    bool pollWorldList() override { return false; }
    void setCredentials(tarnwick::LoginCredentialKind, const std::string&,
                        const std::string&) override {}
    void setProviderSignIn(bool) override {}
    void clearProviderAccount() override {}
    void setProviderAccount(std::int32_t) override {}
    void resetProviderSignIn() override {}
    void chooseAuthenticatorKind(bool) override {}
    void setAuthenticatorCode(std::int32_t, bool) override {}
    void setBirthDays(std::int32_t) override {}
    bool birthEntryAllowed() const override { return true; }
    // Returned by reference, so the empty name needs a member behind it; a temporary would dangle.
    const std::string& accountDisplayName() const override { return m_displayName; }
    PlatformServices* platformServices() override { return nullptr; }
    bool steamActive() const override { return false; }
    TextInputRequest& openTextInput(std::int32_t kind) override {
        // An earlier request is cancelled before the new one takes its place, so the screen has
        // one open text input at a time. The returned reference points at the held request and is
        // good only while that one is held.
        m_request.cancel();
        m_request.hold(std::make_shared<TextInputRequest>(kind));
        return *m_request.get();
    }
    TextInputRequest* textInput() override { return m_request.get(); }
    PendingRequest<TextInputRequest>& pendingTextInput() override { return m_request; }
    void applyPendingTransactions() override {}
    tarnwick::TransactionsState pendingTransactionsState() override {
        return tarnwick::TransactionsState::Busy;
    }
    void openStorePage() override {}
    std::int32_t recoverAccount(const std::string&) override { return 0; }
    void openUrl(const std::string&) override {}
    std::string pageAddress(tarnwick::LoginPage) const override { return {}; }
    std::string websiteUrl(std::string_view) const override { return {}; }
    void playTitleSong(std::int32_t) override {}
    void setTitleSongVolume(std::int32_t) override {}
    void fadeOutTitleSong() override {}

    // Public, unlike the rest of the state, because the frame loop in LoginCardPixels writes both
    // values directly.
    std::int32_t cycle = FirstCycle;
    std::int64_t now = ClockStart;

private:
    std::int32_t m_gameState = LoginScreen::GameStateTitle;
    // Starting values; setPreference can overwrite them while the card runs.
    std::map<tarnwick::LoginPreference, std::int32_t> m_preferences{
        {tarnwick::LoginPreference::TitleVolume, 75},
        {tarnwick::LoginPreference::DefaultWorldId, 1}};
    bool m_remember = false;
    std::string m_displayName;
    PendingRequest<TextInputRequest> m_request;
};

// Puts the screen in the state as the running title would reach it.
void EnterState(LoginScreen& screen, std::int32_t state) {
    // Where the screen has a method that leads to a state, that method is called, so what it sets
    // up besides the state number is in the picture too.
    switch (state) {
        case LoginScreen::LoginFormState:
            // Name and password are filled in before the form is shown.
            screen.userName = "card.player@example.test";
            screen.password = "hunter22";
            screen.showLoginForm(false);
            break;
        case LoginScreen::TermsState:
            (void)screen.checkTerms(LoginScreen::SteamSignInAction);
            break;
        // Of the states that LoginCardPixels lets through, this leaves the start box, which needs
        // no more than the number.
        default:
            screen.state = state;
            break;
    }
}

}  // namespace

// Builds everything anew for each call, so one card cannot carry state into the next. An empty
// result stands for a failure, which LoginCardMain answers with its usage text.
std::vector<std::uint32_t> LoginCardPixels(std::int32_t state) {
    // Without this check the default branch of EnterState would put an arbitrary number into the
    // screen; state 5, for instance, returns here.
    if (std::find(std::begin(LoginCardStates), std::end(LoginCardStates), state) ==
        std::end(LoginCardStates)) {
        return {};
    }
    CardArchives archives;
    tarnwick::Archive* sprites = archives.archive(SpriteArchiveId);
    tarnwick::Archive* fonts = archives.archive(FontArchiveId);
    if (sprites == nullptr || fonts == nullptr) return {};
    const auto plain11 = tarnwick::loadFontByName(*sprites, *fonts, tarnwick::fontName(0));
    const auto plain12 = tarnwick::loadFontByName(*sprites, *fonts, tarnwick::fontName(1));
    const auto bold12 = tarnwick::loadFontByName(*sprites, *fonts, tarnwick::fontName(2));
    // Holds plain pointers in the order bold, plain 11, plain 12, which is not the order of
    // loading. The three owners above must outlive the frame loop.
    const tarnwick::LoginFonts loginFonts{bold12.get(), plain11.get(), plain12.get()};

    // Has to come before the screen is built and its assets load, as a random number drawn earlier
    // would change the flames.
    SetLcgSeed(LoginCardSeed);
    CardHost host;
    LoginScreen screen(host);
    // Assets are loaded in the start state, and EnterState moves on from there.
    screen.loadAssets(archives.archive(TitleArchiveId), sprites, true, LoginScreen::StartState);
    EnterState(screen, state);

    RecordingPixToolkit canvas(LoginCardWidth, LoginCardHeight);
    // The end is included: with < the 1200 ms frame would be missing and the cycle would stop at
    // 79. Earlier frames are drawn in full because the opening animation moves on from frame to
    // frame.
    for (std::int64_t t = 0; t <= RunMs; t += FrameMs) {
        host.now = ClockStart + t;
        ++host.cycle;
        // Drops the previous frame's recorded calls, which would otherwise pile up over 61 frames;
        // only the pixels are returned.
        canvas.clearCalls();
        screen.draw(canvas, loginFonts, 100, "");
    }
    const auto& raster = canvas.Raster();
    // Copied out, since the raster belongs to the canvas, which ends with this function.
    return std::vector<std::uint32_t>(raster.begin(), raster.end());
}

}  // namespace mrth::test
