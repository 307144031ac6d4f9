#pragma once
// The overlay part of the Steam bridge: hears the overlay open and close
// (callback 331), passes that on to the application's overlay handler, and
// opens web pages in the overlay when there is one, else in the browser.

#include <atomic>
#include <functional>
#include <string>

#include "platform/SteamRegistration.h"
#include "platform/os/OsLauncher.h"
#include "platform/os/OsSteam.h"

namespace mrth {

// Told whether the overlay is now shown; main thread.
using OverlayCallable = std::function<void(bool shown)>;

class SteamOverlayListener {
public:
    // Registers for callback 331 with steam; both outlive the listener.
    SteamOverlayListener(os::SteamApi& steam, os::Launcher& launcher);
    SteamOverlayListener(const SteamOverlayListener&) = delete;
    SteamOverlayListener& operator=(const SteamOverlayListener&) = delete;

    // Main thread.
    void SetCallable(OverlayCallable callable) { m_callable = std::move(callable); }
    bool HasCallable() const { return static_cast<bool>(m_callable); }

    // In the overlay (marking the page requested) when it is enabled, else in
    // the browser. Only http and https addresses are opened.
    void openOverlayPage(const std::string& url);

    // Any thread.
    bool pageRequested() const { return m_pageRequested.load(std::memory_order_acquire); }
    bool overlayShown() const { return m_overlayShown.load(std::memory_order_acquire); }

private:
    void OnActivated(const os::SteamOverlayActivated& param);

    os::SteamApi& m_steam;
    os::Launcher& m_launcher;
    OverlayCallable m_callable;
    std::atomic<bool> m_pageRequested{false};
    std::atomic<bool> m_overlayShown{false};
    SteamRegistration<SteamOverlayListener, os::SteamOverlayActivated> m_registration;
};

}  // namespace mrth
