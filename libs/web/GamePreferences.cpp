/*
 * Registers the script ids of the game preferences and connects value changes to the host.
 */
#include "web/GamePreferences.h"

#include <atomic>

#include "web/ClientPreferences.h"
#include "web/PreferenceHost.h"

namespace mrth::tarnwick {

namespace {

std::atomic<bool> g_hapticsFlag{false};

}  // namespace

bool GamePreferences::hapticsFlag() {
    return g_hapticsFlag.load(std::memory_order_relaxed);
}

GamePreferences::GamePreferences(bool mobileMode) {
    PreferenceBinding* const bindings[] = {
        &m_removeRoofId,        &m_midiVolumeId,        &m_waveVolumeId,         &m_ambientVolumeId,
        &m_chatTimestampModeId, &m_cameraSensitivityId, &m_drawMinimenuHeaderId,
    };
    for (PreferenceBinding* binding : bindings) registerBinding(*binding);
    // The member initializers have already read the flag when this runs. If the first set is built
    // with mobileMode true, its haptic switches default to false and those of a second set to
    // true.
    g_hapticsFlag.store(mobileMode, std::memory_order_relaxed);
}

void GamePreferences::bindCallbacks(PreferenceHost& host) {
    // The callbacks keep a reference to host, so they must not fire after it is gone.
    m_midiVolume.setCallback([&host](const std::int32_t&) { host.onMusicVolumeChanged(); });
    m_drawMinimenuHeader.setCallback([&host](const bool& header) {
        if (host.hasMiniMenu()) host.setMenuStyle(header ? 1 : 0);
    });
    // Comes after both setCallback calls, so the host also receives the starting values.
    forEach([](Preference& item) { item.notify(); });
}

PreferenceBinding* FindPreferenceBinding(const ClientPreferences& client,
                                         const GamePreferences& game, std::int32_t id) {
    if (PreferenceBinding* binding = client.findBinding(id)) return binding;
    return game.findBinding(id);
}

}  // namespace mrth::tarnwick
