/*
 * Lets tests run the login screen without a client, a window or a network login. The fake host
 * answers each query from a public field and notes each request in a field or a list, so a test
 * sets fields, drives the screen through the fixture and reads the same fields back. Results do
 * not arrive by themselves: the clock, the sign-in state and the transaction result change only
 * when a test assigns them. The fixture builds the screen on top of the host and supplies the
 * sprite sizes from which button positions follow.
 */
#pragma once
// A login screen over a recording host, driven through its input listener
// as the client's input queue would: clicks as press and release of the
// left button, keys as press and release, then one tick.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/AppContext.h"
#include "platform/PlatformServices.h"
#include "platform/TextInputRequest.h"
#include "tarnwick/morvith3/login/LoginScreen.h"
#include "tarnwick/morvith3/login/LoginScreenHost.h"
#include "tarnwick/morvith3/login/WorldList.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"

namespace mrth::tarnwick::logintest {

// Platform services with a settable sign-in state that record the sign-ins
// they are asked to begin.
class FakeServices final : public PlatformServices {
public:
    explicit FakeServices(AppContext& owner) : PlatformServices(owner, "", "", "", "") {}
    bool isPlatformSignIn() const override { return steam; }
    void updateSignIn() override { ++polls; }
    std::int32_t getSignInState() const override { return signInState; }
    // Records the request and leaves signInState alone, so a test decides when and how the sign-in
    // ends.
    void beginSignIn(std::int32_t kind, std::int32_t value) override {
        begun.push_back({kind, value});
    }
    void resetSignInToken() override {
        ++resets;
        // The base class still does its own reset, so counting the calls does not replace the real
        // behaviour.
        PlatformServices::resetSignInToken();
    }

    // Steam is present by default; a test of the screen without it has to clear this or
    // hasServices.
    bool steam = true;
    std::int32_t signInState = 0;
    std::int32_t polls = 0;
    std::int32_t resets = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> begun;
};

// Stands in for the client behind the login screen. The members are public on purpose: they are
// both the inputs and the record of a test.
class FakeHost final : public LoginScreenHost {
public:
    // The context is built on the slot and the services on the context, which relies on the order
    // in which the members are declared.
    FakeHost() : context(slot), services(std::make_unique<FakeServices>(context)) {}

    std::int32_t gameState() const override { return currentGameState; }
    void setGameState(std::int32_t state) override {
        currentGameState = state;
        // Keeps the history as well as the latest value. A test that assigns currentGameState
        // directly leaves no entry here.
        gameStates.push_back(state);
    }
    std::int32_t clientCycle() const override { return cycle; }
    std::int64_t nowMs() const override { return now; }
    bool firstLanguage() const override { return english; }
    std::int32_t canvasWidth() const override { return width; }
    std::int32_t canvasHeight() const override { return height; }
    std::int32_t titleLeft() override { return left; }
    bool windowHasFocus() const override { return focused; }
    void fixTitleFrame() override { ++frameFixes; }
    bool middleButtonClicks() const override { return true; }
    std::int32_t preference(LoginPreference which) const override {
        // A preference that was never set reads as 0. A lookup with find is needed because
        // operator[] would insert and is not available on a const map.
        const auto found = preferences.find(which);
        return found != preferences.end() ? found->second : 0;
    }
    void setPreference(LoginPreference which, std::int32_t value) override {
        preferences[which] = value;
    }
    std::string cachedUserName() const override { return cachedName; }
    void setCachedUserName(const std::string& name) override { cachedName = name; }
    bool rememberUserName() const override { return remember; }
    void setRememberUserName(bool value) override { remember = value; }
    bool termsAccepted() const override { return termsOk; }
    void acceptTerms() override { termsOk = true; }
    // Leaving fullscreen shows up only as the preference turning 0, so a test checks it there.
    void leaveFullscreen() override { preferences[LoginPreference::Fullscreen] = 0; }
    std::int32_t worldId() const override { return world; }
    std::int32_t worldFlags() const override { return flags; }
    WorldList* worldList() override { return list; }
    bool pollWorldList() override {
        ++worldListPolls;
        // With a list set, the poll runs the real loader on listAddress and returns its answer.
        // Otherwise worldListReady alone decides.
        return list != nullptr ? list->load(listAddress) : worldListReady;
    }
    void setCredentials(LoginCredentialKind kind, const std::string& name,
                        const std::string& secret) override {
        // Stored as a plain number so that -1 can mean that no credentials were handed over yet.
        credentialKind = static_cast<std::int32_t>(kind);
        credentialName = name;
        credentialSecret = secret;
    }
    void setProviderSignIn(bool resume) override {
        // Shares credentialKind with setCredentials, so the later call wins. The stored name and
        // secret are left as they were.
        credentialKind = static_cast<std::int32_t>(LoginCredentialKind::ProviderSignIn);
        providerResume = resume;
    }
    void clearProviderAccount() override { ++providerClears; }
    void setProviderAccount(std::int32_t value) override { providerAccount = value; }
    void resetProviderSignIn() override { ++providerResets; }
    void chooseAuthenticatorKind(bool codeEntered) override {
        authenticatorChoices.push_back(codeEntered);
    }
    void setAuthenticatorCode(std::int32_t code, bool trust) override {
        authenticatorCode = code;
        trustDevice = trust;
    }
    void setBirthDays(std::int32_t days) override { birthDays = days; }
    bool birthEntryAllowed() const override { return birthEntry; }
    const std::string& accountDisplayName() const override { return displayName; }
    // Returns null when hasServices is off, but the object lives on, so a test may still set its
    // fields through services.
    PlatformServices* platformServices() override { return hasServices ? services.get() : nullptr; }
    bool steamActive() const override { return hasServices && services->steam; }
    TextInputRequest& openTextInput(std::int32_t kind) override {
        textInputs.push_back(kind);
        // The former request is cancelled before the new one is held, so the host has at most one
        // at a time. The returned reference is to an object the holder owns, and it must not be
        // used after that request is given up.
        request.cancel();
        request.hold(std::make_shared<TextInputRequest>(kind));
        return *request.get();
    }
    TextInputRequest* textInput() override { return request.get(); }
    PendingRequest<TextInputRequest>& pendingTextInput() override { return request; }
    // Counts the call and leaves the result at whatever the test has set, Busy at first.
    void applyPendingTransactions() override { ++applies; }
    TransactionsState pendingTransactionsState() override { return transactions; }
    // Goes into the same list as real addresses, so the order of everything opened can be checked
    // in one place.
    void openStorePage() override { opened.push_back("store"); }
    std::int32_t recoverAccount(const std::string& name) override {
        recovered.push_back(name);
        return recoveryResult;
    }
    void openUrl(const std::string& address) override { opened.push_back(address); }
    std::string pageAddress(LoginPage page) const override {
        if (unconfiguredPages.contains(page)) return {};
        // The address ends in the number of the page, so a test can tell from the text which page
        // was asked for.
        return "https://pages.test/" + std::to_string(static_cast<int>(page));
    }
    std::string websiteUrl(std::string_view path) const override {
        return "https://secure.test/" + std::string(path);
    }
    // Starting the song and changing its volume both land in songVolumes, in the order of the
    // calls.
    void playTitleSong(std::int32_t volume) override { songVolumes.push_back(volume); }
    void setTitleSongVolume(std::int32_t volume) override { songVolumes.push_back(volume); }
    void fadeOutTitleSong() override { ++fades; }

    // The slot, the context and the services must stay in this order: each is built from the one
    // before, and destruction runs the other way round.
    SteamBridgeSlot slot;
    AppContext context;
    std::unique_ptr<FakeServices> services;
    bool hasServices = true;
    std::int32_t currentGameState = LoginScreen::GameStateTitle;
    std::vector<std::int32_t> gameStates;
    std::int32_t cycle = 0;
    // Milliseconds that stand still until a test adds to them, which makes waits exact to the
    // millisecond.
    std::int64_t now = 1000;
    bool english = true;
    std::int32_t width = 765;
    std::int32_t height = 503;
    std::int32_t left = 0;
    bool focused = true;
    std::int32_t frameFixes = 0;
    // The only two preferences with a starting value; the others read as 0 until set.
    std::map<LoginPreference, std::int32_t> preferences{{LoginPreference::TitleVolume, 25},
                                                        {LoginPreference::DefaultWorldId, -1}};
    std::string cachedName;
    bool remember = false;
    bool termsOk = true;
    std::int32_t world = 1;
    std::int32_t flags = 0;
    bool worldListReady = false;
    std::int32_t worldListPolls = 0;
    // When set, the polls download it from listAddress.
    WorldList* list = nullptr;
    std::string listAddress;
    std::int32_t credentialKind = -1;
    std::string credentialName;
    std::string credentialSecret;
    bool providerResume = false;
    std::int32_t providerClears = 0;
    std::int32_t providerAccount = 0;
    std::int32_t providerResets = 0;
    std::vector<bool> authenticatorChoices;
    std::int32_t authenticatorCode = -1;
    bool trustDevice = false;
    std::int32_t birthDays = 0;
    bool birthEntry = true;
    std::string displayName;
    PendingRequest<TextInputRequest> request;
    std::vector<std::int32_t> textInputs;
    std::int32_t applies = 0;
    TransactionsState transactions = TransactionsState::Busy;
    std::int32_t recoveryResult = 0;
    std::vector<std::string> recovered;
    // Pages without an address.
    std::set<LoginPage> unconfiguredPages;
    std::vector<std::string> opened;
    std::vector<std::int32_t> songVolumes;
    std::int32_t fades = 0;
};

// Makes a sprite whose full size equals its own size, so no margin shifts the layout. All pixels
// are index 0, for example 200 * 40 = 8000 of them for the wide button.
inline std::shared_ptr<IndexedSprite> BlankSprite(std::int32_t width, std::int32_t height) {
    auto sprite = std::make_shared<IndexedSprite>();
    sprite->m_width = sprite->m_fullWidth = width;
    sprite->m_height = sprite->m_fullHeight = height;
    sprite->m_indices.assign(static_cast<std::size_t>(width * height), 0);
    return sprite;
}

class LoginScreenFixture : public ::testing::Test {
protected:
    // Only the sizes matter here: the screen can work out its buttons and the check box without
    // any artwork being loaded.
    LoginScreenFixture() : screen(host) {
        screen.images().wideButton = BlankSprite(200, 40);
        screen.images().box = BlankSprite(360, 200);
        screen.checkBoxWidth = 15;
        screen.checkBoxHeight = 15;
        screen.titleLeft = 0;
    }

    // A box 360 wide centred on the 765 wide canvas starts at (765 - 360) / 2 = 202, rounded down,
    // and its middle is 202 + 180 = 382. Changing the canvas or the box sprite means changing both
    // numbers.
    static constexpr std::int32_t X0 = 202;
    static constexpr std::int32_t CX = 382;
    static constexpr std::int32_t Y0 = LoginScreen::BoxTop;

    // Press and release are both delivered before the update, so the screen sees a whole click
    // within a single tick.
    void Click(std::int32_t x, std::int32_t y) {
        (void)screen.input().pointerPressed(0, 1, x, y, 0);
        (void)screen.input().pointerReleased(0, 1, x, y, 0);
        screen.update();
    }
    // Sends no typed character, so it suits keys such as Enter or Backspace; text goes through
    // Type.
    void Key(std::int32_t code) {
        (void)screen.input().keyPressed(code, 0);
        (void)screen.input().keyReleased(code, 0);
        screen.update();
    }
    // Unlike Click and Key this runs no tick. The cast keeps bytes above 127 from turning into
    // negative values on the way to the listener.
    void Type(std::string_view text) {
        for (const char c : text) {
            (void)screen.input().keyTyped(static_cast<std::uint8_t>(c), 0);
        }
    }
    void Tick() { screen.update(); }
    // The index is not checked; the tests use 0 to 2.
    std::string Line(std::size_t i) const { return screen.messageLines[i]; }

    // Declared before the screen, which is constructed with a reference to it and must be
    // destroyed first.
    FakeHost host;
    LoginScreen screen;
};

}  // namespace mrth::tarnwick::logintest
