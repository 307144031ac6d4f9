#pragma once
// When the title shows the loading screen, and what drives it each frame:
// the screen exists while the title's assets are loaded in a start-up
// state (below 5) or the error state, plays "Error" once per screen in the
// error state, and is dropped otherwise. The login screen calls these from
// its asset loading and its frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/Rect.h"
#include "tarnwick/morvith3/interface/WidgetScreen.h"

namespace mrth::tarnwick {

class PixToolkit;

class TitleLoadingScreen {
public:
    static constexpr std::int32_t ErrorState = 1000;
    static constexpr std::int32_t FirstTitleState = 5;
    // The title area's width in canvas pixels.
    static constexpr std::int32_t TitleWidth = 765;

    using ScreenFactory = std::function<std::unique_ptr<WidgetScreen>()>;
    // Makes TitleWidgetScreens on the process frame clock.
    TitleLoadingScreen();
    explicit TitleLoadingScreen(ScreenFactory factory);

    // The title's assets were loaded in this game state.
    void assetsLoaded(std::int32_t gameState);
    void assetsUnloaded();
    // One title frame: update with the percent, take the message, draw at
    // (titleLeft, 0). Nothing without a screen.
    void drawFrame(PixToolkit& canvas, std::uint32_t percent, std::string_view message,
                   std::int32_t titleLeft);

    [[nodiscard]] WidgetScreen* screen() const { return m_screen.get(); }

    // The left edge of the title area: centred on the canvas, kept inside
    // the game viewport (window pixels) seen at the canvas scale, never
    // negative.
    [[nodiscard]] static std::int32_t titleLeft(const Rect& viewport, double canvasScale,
                                                std::int32_t canvasWidth);

private:
    ScreenFactory m_factory;
    std::unique_ptr<WidgetScreen> m_screen;
    bool m_errorShown = false;
};

}  // namespace mrth::tarnwick
