#pragma once
// What the loading stages and the game states call of the title screen:
// its images, its logo, its assets, its tick and its drawing. The client's
// own implementation drives its LoginScreen (Client_LoginScreen.cpp);
// tests put recording fakes in its place.

#include <cstdint>

#include "tarnwick/morvith3/login/TitleAssets.h"

namespace mrth::tarnwick {

class Archive;

class TitleScreenServices {
public:
    virtual ~TitleScreenServices() = default;

    // The ready and total counts of the title screen's images in the binary
    // and sprite archives; asking requests the missing ones.
    virtual void loadTitleImages(Archive& binary, Archive& sprites, std::int32_t& ready,
                                 std::int32_t& total) {
        ready = TitleAssets::countReady(binary, sprites);
        total = TitleAssets::countTotal(sprites);
    }
    // A world was selected: the title logo for its flags (LoginScreen's
    // logo reload), and the login screen's worldWarningShown and
    // defaultWorldChecked.
    virtual void loadTitleLogo(std::int32_t flags) = 0;
    virtual void setLoginWorldFlags(bool warningShown, bool defaultWorldChecked) = 0;

    // LoginScreen::loadAssets (clearing the credentials, requested state 0
    // or 4) and unloadAssets.
    virtual void loadAssets(bool clearCredentials, std::int32_t requestedState) = 0;
    virtual void unloadAssets() = 0;
    // Entering the world-hop wait: the login replays without drawing.
    virtual void resetForWorldHop() = 0;
    // The login screen's notice page 0, 1 or 2.
    virtual void showNoticePage(std::int32_t kind) = 0;
    // Back to a login-entry state (clearing the fields, cancelling).
    virtual void resetToLogin(bool clear, bool cancel) = 0;
    // LoginScreen::update and LoginScreen::draw, once per tick and frame.
    virtual void update() = 0;
    virtual void draw() = 0;
};

}  // namespace mrth::tarnwick
