#pragma once
// Signing in through the title as a player does, for the program trials:
// the logic thread publishes the title's state and where its widgets are
// on the window; the test thread clicks and types there with SDL events.

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/tests/SdlTestEvents.h"
#include "tarnwick/morvith3/login/LoginScreen.h"
#include "tarnwick/morvith3/pix/CanvasViewport.h"
#include "tarnwick/morvith3/world/Client.h"
#include "web/ClientPreferences.h"
#include "web/GamePreferences.h"
#include "vethraclient/tests/ProgramTrialSupport.h"

namespace mrth::test {

// The title's widgets the road clicks.
enum TitleTarget : std::size_t {
    SteamButton,      // state 0: "Sign in with Steam"
    AcceptButton,     // state 12
    WarningContinue,  // state 1
    TryAgainButton,   // state 3
    NameRow,          // state 2
    PasswordRow,
    LoginButton,
    TitleTargetCount
};

// The window pixel whose canvas pixel is first at or past the target, on
// each axis (the mapping scales and shifts each axis on its own).
inline int WindowCoordinate(const tarnwick::CanvasViewport& viewport, std::int32_t target,
                            bool xAxis) {
    for (int w = 0; w < 8192; ++w) {
        std::int32_t cx = 0;
        std::int32_t cy = 0;
        viewport.WindowToCanvas(xAxis ? w : 0, xAxis ? 0 : w, cx, cy);
        if ((xAxis ? cx : cy) >= target) return w;
    }
    return -1;
}

// What the logic thread last saw of the title.
struct TitleView {
    std::int32_t gameState = -1;
    std::int32_t loginState = -1;
    // How often the title has handed a login on (game state 20 entered):
    // a refusal can bring the title back before the test thread looks.
    std::int32_t loginAttempts = 0;
    // The title's images are in, so its widgets have their sizes.
    bool ready = false;
    std::array<std::pair<int, int>, TitleTargetCount> window{};
    std::string lines;  // the message lines, for a failure's message
    // The login form: the focused field (0 name, 1 password) and how many
    // bytes each field holds.
    std::int32_t focusedField = 0;
    std::size_t nameBytes = 0;
    std::size_t passwordBytes = 0;
};

// On the logic thread, before the client's tick: the title's song, the game
// music and the area sounds off, so that a recording holds the effects
// alone with silence between them.
inline void OnlyEffectsSound(tarnwick::Client& client) {
    if (tarnwick::ClientPreferences* const preferences = client.clientPreferences())
        (void)preferences->muteTitleScreen().set(true, tarnwick::Notify::Yes);
    if (tarnwick::GamePreferences* const game = client.gamePreferences()) {
        (void)game->midiVolume().set(0, tarnwick::Notify::Yes);
        (void)game->ambientVolume().set(0, tarnwick::Notify::Yes);
    }
}

// On the logic thread, after the client's tick.
inline void ObserveTitle(tarnwick::Client& client, TitleView& view) {
    const std::int32_t gameState = client.gameState();
    if (gameState == tarnwick::Client::GameStateLoggingIn && view.gameState != gameState) {
        ++view.loginAttempts;
    }
    view.gameState = gameState;
    tarnwick::LoginScreen& title = client.loginScreen();
    view.loginState = title.state;
    const tarnwick::IndexedSprite* const wide = title.images().wideButton.get();
    view.ready = view.gameState == tarnwick::Client::GameStateTitleScreen && wide != nullptr;
    view.focusedField = title.focusedField;
    view.nameBytes = title.userName.size();
    view.passwordBytes = title.password.size();
    view.lines =
        title.messageLines[0] + " | " + title.messageLines[1] + " | " + title.messageLines[2];
    const std::int32_t x0 = title.boxLeft();
    const std::int32_t cx = title.centreX();
    const std::int32_t y0 = tarnwick::LoginScreen::BoxTop;
    const std::int32_t wideHeight = wide != nullptr ? wide->m_fullHeight : 0;
    const std::array<std::pair<std::int32_t, std::int32_t>, TitleTargetCount> canvas{{
        {x0 + 180, y0 + 58 + wideHeight / 2},
        {cx - 80, y0 + 140},
        {cx - 80, y0 + 150},
        {x0 + 180, y0 + 105},
        {cx, y0 + 77},
        {cx, y0 + 92},
        {cx - 80, y0 + 150},
    }};
    const tarnwick::CanvasViewport& viewport = client.canvasViewport();
    for (std::size_t i = 0; i < canvas.size(); ++i) {
        view.window[i] = {WindowCoordinate(viewport, canvas[i].first, true),
                          WindowCoordinate(viewport, canvas[i].second, false)};
    }
}

// Drives the title from the test thread.
class TitleRoad {
public:
    using Post = std::function<void(SDL_Event)>;
    using View = std::function<TitleView()>;

    TitleRoad(Post post, View view) : m_post(std::move(post)), m_view(std::move(view)) {}

    // Waits until the title shows the login-screen state.
    bool WaitForState(std::int32_t state) const {
        return WaitUntil(Patience, [&] {
            const TitleView view = m_view();
            return view.ready && view.loginState == state;
        });
    }

    void Click(TitleTarget target) const {
        const auto [x, y] = m_view().window[target];
        m_post(MotionEvent(0, x, y));
        Pause();
        m_post(ButtonEvent(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, x, y));
        Pause();
        m_post(ButtonEvent(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, x, y));
        Pause();
    }

    void Type(const std::string& text) const {
        m_post(TextEvent(0, text.c_str()));
        Pause();
    }

    // From the first screen: "Sign in with Steam", "Accept" on the terms
    // and "Continue" on a world warning as they show. True once the title
    // has handed the login on (game state 20 entered).
    bool SignInWithSteam() const {
        if (!WaitForState(tarnwick::LoginScreen::StartState)) return false;
        const std::int32_t attempts = m_view().loginAttempts;
        ClickAndWaitToLeave(SteamButton, tarnwick::LoginScreen::StartState);
        return WaitFor([&](const TitleView& view) {
            if (view.loginAttempts > attempts) return true;
            if (!view.ready) return false;
            if (view.loginState == tarnwick::LoginScreen::TermsState) {
                ClickAndWaitToLeave(AcceptButton, view.loginState);
            } else if (view.loginState == tarnwick::LoginScreen::WorldWarningState) {
                ClickAndWaitToLeave(WarningContinue, view.loginState);
            }
            return false;
        });
    }

    // On the login form: the name typed, the password row clicked, the
    // password typed and "Login" clicked (ASCII texts). Each step waits
    // until a tick has taken the last: typed characters go to the field
    // focused when they arrive, while a click moves the focus at the next
    // tick. False when a step is never taken.
    bool LogInWithPassword(const std::string& name, const std::string& password) const {
        Click(NameRow);
        if (!WaitFor([](const TitleView& view) { return view.focusedField == 0; })) return false;
        Type(name);
        if (!WaitFor([&](const TitleView& view) { return view.nameBytes == name.size(); })) {
            return false;
        }
        Click(PasswordRow);
        if (!WaitFor([](const TitleView& view) { return view.focusedField == 1; })) return false;
        Type(password);
        if (!WaitFor(
                [&](const TitleView& view) { return view.passwordBytes == password.size(); })) {
            return false;
        }
        Click(LoginButton);
        return true;
    }

private:
    static constexpr auto Patience = std::chrono::seconds(60);

    bool WaitFor(const std::function<bool(const TitleView&)>& done) const {
        return WaitUntil(Patience, [&] { return done(m_view()); });
    }

    // Clicks once, then gives the logic thread time to take the click
    // before anything is clicked again: a click queued twice could land on
    // the next screen.
    void ClickAndWaitToLeave(TitleTarget target, std::int32_t state) const {
        Click(target);
        (void)WaitUntil(std::chrono::seconds(10), [&] {
            const TitleView view = m_view();
            return !view.ready || view.loginState != state;
        });
    }

    static void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }

    Post m_post;
    View m_view;
};

}  // namespace mrth::test
