#include "platform/SteamOverlayListener.h"

#include "platform/ShellServices.h"
#include "platform/WebAddress.h"

namespace mrth {

SteamOverlayListener::SteamOverlayListener(os::SteamApi& steam, os::Launcher& launcher)
    : m_steam(steam),
      m_launcher(launcher),
      m_registration(*this, &SteamOverlayListener::OnActivated) {
    m_steam.RegisterCallback(m_registration, os::SteamOverlayActivatedId);
}

void SteamOverlayListener::openOverlayPage(const std::string& url) {
    // The overlay's browser gets no more than the desktop's would.
    if (!IsWebAddress(url)) return;
    if (m_steam.IsOverlayEnabled()) {
        m_steam.ActivateGameOverlayToWebPage(url.c_str(), 0);
        m_pageRequested.store(true, std::memory_order_release);
        return;
    }
    static_cast<void>(OpenUrlInBrowser(url, m_launcher));
}

void SteamOverlayListener::OnActivated(const os::SteamOverlayActivated& param) {
    const bool shown = param.active != 0;
    m_pageRequested.store(false, std::memory_order_release);
    m_overlayShown.store(shown, std::memory_order_release);
    // Installed before the first callback run; an event before that has no
    // one to tell.
    if (m_callable) m_callable(shown);
}

}  // namespace mrth
