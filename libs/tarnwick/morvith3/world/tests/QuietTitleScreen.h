#pragma once
// Title services that count the title images and do nothing else: the base
// that the recording title fakes override.

#include "tarnwick/morvith3/world/TitleScreenServices.h"

namespace mrth::tarnwick::worldtest {

class QuietTitleScreen : public TitleScreenServices {
public:
    void loadTitleLogo(std::int32_t) override {}
    void setLoginWorldFlags(bool, bool) override {}
    void loadAssets(bool, std::int32_t) override {}
    void unloadAssets() override {}
    void resetForWorldHop() override {}
    void showNoticePage(std::int32_t) override {}
    void resetToLogin(bool, bool) override {}
    void update() override {}
    void draw() override {}
};

}  // namespace mrth::tarnwick::worldtest
