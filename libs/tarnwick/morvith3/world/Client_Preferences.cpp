// The game client as the preferences' host: what their change callbacks
// reach, and the long-press time of the gesture handler. Neighbours that do
// not exist yet answer that they are absent.
#include <cmath>

#include "platform/WindowPlacementRecord.h"
#include "tarnwick/morvith3/config/ItemIcons.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "web/GamePreferences.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t DefaultLongPressMs = 600;

}  // namespace

void Client::applyBrightness() {
    if (!m_clientPreferences) return;
    const float exponent = m_clientPreferences->brightnessExponent();
    if (exponent == m_brightnessExponent) return;
    m_brightnessExponent = exponent;
    m_loadingSubsystems->scene->setBrightness(exponent);
    // Icons were drawn with the old brightness.
    clearItemIcons();
}

void Client::updateMusicVolume() {
    if (!hasMusicPlayer() || !m_clientPreferences || !m_gamePreferences) return;
    const double volume = m_clientPreferences->masterVolume().value() * 0.01 *
                          (m_gamePreferences->midiVolume().value() * 255.0 / 100.0);
    setMusicVolume(static_cast<std::int32_t>(std::lround(volume)));
}

void Client::requestTopmost(bool topmost) {
    onWindowTopmostChanged(topmost);
}

void Client::requestFullscreen(bool fullscreen) {
    if (m_placementRecord != nullptr) m_placementRecord->SetFullscreen(fullscreen);
}

void Client::requestAntiAliasingLevel(std::int32_t level) {
    if (m_placementRecord != nullptr) m_placementRecord->SetAntiAliasingLevel(level);
}

bool Client::pendingFullscreen(bool& fullscreen) const {
    if (m_placementRecord == nullptr) return false;
    const WindowPlacementState state = m_placementRecord->Read();
    if ((state.requests & WindowPlacementRecord::RequestFullscreen) == 0) return false;
    fullscreen = state.fullscreenRequested;
    return true;
}

bool Client::isFullscreen() const {
    return m_placementRecord != nullptr && m_placementRecord->Read().fullscreen;
}

void Client::setFrameRateLimits(std::int32_t focused, std::int32_t unfocused) {
    if (m_frameRateSink) m_frameRateSink(focused, unfocused);
}

bool Client::hasMusicPlayer() const {
    return m_loadingSubsystems->audio->hasMusicPlayer();
}

void Client::setMusicVolume(std::int32_t volume) {
    m_loadingSubsystems->audio->setMusicVolume(volume);
}

std::int32_t Client::longPressTimeMs() {
    return m_gamePreferences ? m_gamePreferences->minimenuLongPressTime().value()
                             : DefaultLongPressMs;
}

}  // namespace mrth::tarnwick
