#pragma once
// The one object through which the program starts and stops the game
// platform, receives its callbacks, and keeps the platform state other parts
// read: the overlay's state, the sign-in ticket and whether the user's stats
// have arrived. The application owns it in its bridge slot; the host
// services, the sign-in code and the script operations reach it there.
//
// Main thread, except the reads of the ticket state and text and of the
// overlay and stats flags, which any thread may make.

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/SteamLanguageTable.h"
#include "platform/SteamOverlayListener.h"
#include "platform/SteamRichPresenceKeys.h"
#include "platform/SteamSessionTicket.h"
#include "platform/SteamStatsListener.h"
#include "platform/os/OsLauncher.h"
#include "platform/os/OsSteam.h"

namespace mrth {

class SteamBridge;

// The application's slot: empty, or the bridge.
using SteamBridgeSlot = std::unique_ptr<SteamBridge>;

class SteamBridge {
public:
    // steam and launcher outlive the bridge. appId is the product's id on
    // the platform (a setting).
    SteamBridge(os::SteamApi& steam, std::uint32_t appId,
                os::Launcher& launcher = os::SpawnLauncher());
    // As stopSteam: shuts the platform down when started, then destroys the
    // members, each giving up its callbacks.
    ~SteamBridge();
    SteamBridge(const SteamBridge&) = delete;
    SteamBridge& operator=(const SteamBridge&) = delete;

    // A bridge over the process's platform (HostSteam) with the app id of
    // the platform settings.
    static SteamBridgeSlot CreateForHost();

    // Starts the platform once and builds the members; false when the
    // platform cannot start (the application's init then fails). A second
    // call after a start answers true at once.
    [[nodiscard]] bool startSteam();

    bool isInitialised() const { return m_initialised.load(std::memory_order_acquire); }
    // The app id, written at the end of every start attempt.
    std::uint32_t appId() const { return m_storedAppId; }
    os::SteamApi& steam() const { return m_steam; }
    os::Launcher& launcher() const { return m_launcher; }

    // Null until a start has succeeded.
    SteamOverlayListener* overlayListener() const { return m_overlay.get(); }
    SteamSessionTicket* sessionTicket() const { return m_ticket.get(); }
    SteamLanguageTable* languageTable() const { return m_languages.get(); }
    SteamRichPresenceKeys* richPresenceKeys() const { return m_presenceKeys.get(); }
    SteamStatsListener* statsListener() const { return m_stats.get(); }

private:
    os::SteamApi& m_steam;
    os::Launcher& m_launcher;
    const std::uint32_t m_appId;
    std::uint32_t m_storedAppId = 0;
    std::atomic<bool> m_initialised{false};
    std::unique_ptr<SteamOverlayListener> m_overlay;
    std::unique_ptr<SteamSessionTicket> m_ticket;
    std::unique_ptr<SteamLanguageTable> m_languages;
    std::unique_ptr<SteamRichPresenceKeys> m_presenceKeys;
    std::unique_ptr<SteamStatsListener> m_stats;
};

// Shuts the platform down (when started) and frees the bridge; the slot is
// empty afterwards. Nothing when it already is.
void stopSteam(SteamBridgeSlot& slot);

// The body of the application's fixed step: runs the platform's callbacks
// when the slot holds a started bridge, else nothing.
void runSteamCallbacks(const SteamBridgeSlot& slot);

// Puts the overlay's notifications in the top left corner and, unless the
// application's own callable is already set, sets it to handler and hands it
// to the overlay listener. Nothing without a bridge.
void installOverlayHandler(const SteamBridgeSlot& slot, OverlayCallable& applicationCallable,
                           OverlayCallable handler);

}  // namespace mrth
