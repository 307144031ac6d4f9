#pragma once
// The stats part of the Steam bridge: hears the user's stats arrive (1101)
// and the stores answered (1102, 1103).

#include <atomic>

#include "platform/SteamRegistration.h"
#include "platform/os/OsSteam.h"

namespace mrth {

class SteamStatsListener {
public:
    // Registers for callbacks 1101, 1102 and 1103 with steam, which outlives
    // the listener.
    explicit SteamStatsListener(os::SteamApi& steam);
    SteamStatsListener(const SteamStatsListener&) = delete;
    SteamStatsListener& operator=(const SteamStatsListener&) = delete;

    // Any thread.
    bool statsReceived() const { return m_statsReceived.load(std::memory_order_acquire); }

private:
    void OnStatsReceived(const os::SteamStatsReceived& param);
    void OnStatsStored(const os::SteamStatsStored& param);
    void OnAchievementStored(const os::SteamAchievementStored& param);

    std::atomic<bool> m_statsReceived{false};
    SteamRegistration<SteamStatsListener, os::SteamStatsReceived> m_received;
    SteamRegistration<SteamStatsListener, os::SteamStatsStored> m_stored;
    SteamRegistration<SteamStatsListener, os::SteamAchievementStored> m_achievementStored;
};

}  // namespace mrth
