/*
 * Starts the platform, builds the listeners and tables that depend on it, and takes both down
 * again. The initialised flag decides whether callbacks are run and whether the destructor shuts
 * the platform down. The free functions work on the application's slot and accept an empty one.
 */
#include "platform/SteamBridge.h"

#include "platform/SteamSettings.h"

namespace mrth {

SteamBridge::SteamBridge(os::SteamApi& steam, std::uint32_t appId, os::Launcher& launcher)
    : m_steam(steam), m_launcher(launcher), m_appId(appId) {}

SteamBridge::~SteamBridge() {
    // A start that failed has nothing to shut down. The members then go in the reverse of the
    // order startSteam built them.
    if (isInitialised()) m_steam.Shutdown();
    m_stats.reset();
    m_presenceKeys.reset();
    m_languages.reset();
    m_ticket.reset();
    m_overlay.reset();
}

SteamBridgeSlot SteamBridge::CreateForHost() {
    return std::make_unique<SteamBridge>(HostSteam(), GetSteamSettings().appId);
}

bool SteamBridge::startSteam() {
    if (isInitialised()) return true;
    // A failed start leaves the flag false and the members null, so a later call tries again from
    // here.
    const bool started = m_steam.Init();
    m_initialised.store(started, std::memory_order_release);
    if (started) {
        m_overlay = std::make_unique<SteamOverlayListener>(m_steam, m_launcher);
        m_ticket = std::make_unique<SteamSessionTicket>(m_steam);
        m_languages = std::make_unique<SteamLanguageTable>(m_appId);
        m_presenceKeys = std::make_unique<SteamRichPresenceKeys>();
        m_steam.ClearRichPresence();
        static_cast<void>(
            m_steam.SetRichPresence(m_presenceKeys->Key(SteamRichPresenceKeys::PresenceId), "-"));
        // The listener is in place before the stats are requested, so the answer has somewhere to
        // go.
        m_stats = std::make_unique<SteamStatsListener>(m_steam);
        static_cast<void>(m_steam.RequestCurrentStats());
    }
    m_storedAppId = m_appId;
    return started;
}

void stopSteam(SteamBridgeSlot& slot) {
    slot.reset();
}

void runSteamCallbacks(const SteamBridgeSlot& slot) {
    if (slot && slot->isInitialised()) slot->steam().RunCallbacks();
}

void installOverlayHandler(const SteamBridgeSlot& slot, OverlayCallable& applicationCallable,
                           OverlayCallable handler) {
    if (!slot) return;
    slot->steam().SetOverlayNotificationPosition(0);
    if (applicationCallable) return;
    applicationCallable = std::move(handler);
    if (SteamOverlayListener* const overlay = slot->overlayListener()) {
        overlay->SetCallable(applicationCallable);
    }
}

}  // namespace mrth
