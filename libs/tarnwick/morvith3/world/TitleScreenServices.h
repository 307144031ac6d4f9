#pragma once
// What the loading stages and the game states call of the title screen:
// its images, its logo, its assets, its tick and its drawing.
//
// The title images are counted for real; the other bodies are the seam
// until the title-screen library exists: no logo, and a screen that loads,
// updates and draws nothing.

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
    virtual void loadTitleLogo(std::int32_t) {}
    virtual void setLoginWorldFlags(bool, bool) {}

    // LoginScreen::loadAssets (full, mode 0 or 4) and unloadAssets.
    virtual void loadAssets(bool, std::int32_t) {}
    virtual void unloadAssets() {}
    // Entering the world-hop wait: login state 1, assets present, back to
    // the login entry keeping the typed name and password.
    virtual void resetForWorldHop() {}
    // The login screen's notice page 0, 1 or 2.
    virtual void showNoticePage(std::int32_t) {}
    // Back to a login-entry state (clearing the fields, cancelling).
    virtual void resetToLogin(bool, bool) {}
    // LoginScreen::update and LoginScreen::draw, once per tick and frame.
    virtual void update() {}
    virtual void draw() {}
};

}  // namespace mrth::tarnwick
