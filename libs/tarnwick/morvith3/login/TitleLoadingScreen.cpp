/*
 * Holds the title's loading screen and decides how long it lives. Loading assets in a start-up or
 * error state makes and builds a screen through the factory, or keeps the present one; other
 * states and unloading drop it. Frames are passed on to that screen and do nothing without one.
 */
#include "tarnwick/morvith3/login/TitleLoadingScreen.h"

#include "tarnwick/morvith3/login/TitleWidgetScreen.h"

#include <utility>

namespace mrth::tarnwick {

TitleLoadingScreen::TitleLoadingScreen()
    : TitleLoadingScreen([] { return std::make_unique<TitleWidgetScreen>(); }) {}

TitleLoadingScreen::TitleLoadingScreen(ScreenFactory factory) : m_factory(std::move(factory)) {}

void TitleLoadingScreen::assetsLoaded(std::int32_t gameState) {
    if (gameState >= FirstTitleState && gameState != ErrorState) {
        m_screen.reset();
        return;
    }
    if (!m_screen) {
        m_screen = m_factory();
        m_screen->build();
        m_errorShown = false;
    }
    // The flag belongs to the present screen: repeated loads in the error state do not restart the
    // label, but a newly made screen plays it again.
    if (gameState == ErrorState && !m_errorShown) {
        m_errorShown = true;
        m_screen->playLabel("Error");
    }
}

void TitleLoadingScreen::assetsUnloaded() {
    m_screen.reset();
}

void TitleLoadingScreen::drawFrame(PixToolkit& canvas, std::uint32_t percent,
                                   std::string_view message, std::int32_t titleLeft) {
    if (!m_screen) return;
    m_screen->update(percent);
    m_screen->setText(message);
    m_screen->draw(canvas, titleLeft, 0);
}

std::int32_t TitleLoadingScreen::titleLeft(const Rect& viewport, double canvasScale,
                                           std::int32_t canvasWidth) {
    std::int32_t left = (canvasWidth - TitleWidth) / 2;
    // Written as a negation so that NaN, like zero and negative scales, falls back to 1 before the
    // divisions.
    if (!(canvasScale > 0)) canvasScale = 1;
    const auto x0 = static_cast<std::int32_t>(viewport.x / canvasScale);
    const auto w0 = static_cast<std::int32_t>(viewport.width / canvasScale);
    if (left < x0) left = x0;
    if (left + TitleWidth < canvasWidth - w0) left = x0 + w0 - TitleWidth;
    return left < 0 ? 0 : left;
}

}  // namespace mrth::tarnwick
