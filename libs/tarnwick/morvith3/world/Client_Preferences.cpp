// The game client as the preferences' host: what their change callbacks
// reach, and the long-press time of the gesture handler. While a neighbour
// is not made (the frame record, the scene), the calls that need it do
// nothing or answer that it is absent.
#include "tarnwick/morvith3/config/ItemIcons.h"
#include "tarnwick/morvith3/gpu/GpuFrameRecord.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/scene/Scene.h"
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
    SoftwareRenderContext& context = renderContext();
    if (exponent == context.GetBrightness()) return;
    markFrameChanged();
    // The presenter's palette, then the rasteriser's and the textures'.
    context.SetBrightness(exponent);
    m_loadingSubsystems->scene->setBrightness(exponent);
    // Icons were drawn with the old brightness.
    clearItemIcons();
}

void Client::requestTopmost(bool topmost) {
    onWindowTopmostChanged(topmost);
}

void Client::requestFullscreen(bool fullscreen) {
    if (GpuFrameRecord* const record = recordingRecord())
        record->requests.setFullscreen(fullscreen);
}

void Client::requestAntiAliasingLevel(std::int32_t level) {
    // The level is the sample count's exponent.
    if (GpuFrameRecord* const record = recordingRecord()) record->requests.setSampleExponent(level);
}

bool Client::pendingFullscreen(bool& fullscreen) const {
    const GpuFrameRecord* const record = recordingRecord();
    if (record == nullptr || (record->requests.flags & WindowRequests::Fullscreen) == 0)
        return false;
    fullscreen = record->requests.fullscreen != 0;
    return true;
}

bool Client::isFullscreen() const {
    const GpuFrameRecord* const record = recordingRecord();
    return record != nullptr && record->window.fullscreen != 0;
}

void Client::setFrameRateLimits(std::int32_t focused, std::int32_t unfocused) {
    if (m_frameRateSink) m_frameRateSink(focused, unfocused);
}

bool Client::hasMusicPlayer() const {
    return m_musicPlayer.HasSynth();
}

void Client::setMusicVolume(std::int32_t volume) {
    m_musicPlayer.SetMusicVolume(volume);
}

std::int32_t Client::longPressTimeMs() {
    return m_gamePreferences ? m_gamePreferences->minimenuLongPressTime().value()
                             : DefaultLongPressMs;
}

}  // namespace mrth::tarnwick
