/*
 * Registers three Steam callbacks and boils the stats answer down to one atomic flag, which
 * statsReceived() reads from any thread; the two store answers are heard and dropped.
 */
#include "platform/SteamStatsListener.h"

namespace mrth {

SteamStatsListener::SteamStatsListener(os::SteamApi& steam)
    : m_received(*this, &SteamStatsListener::OnStatsReceived),
      m_stored(*this, &SteamStatsListener::OnStatsStored),
      m_achievementStored(*this, &SteamStatsListener::OnAchievementStored) {
    steam.RegisterCallback(m_received, os::SteamStatsReceivedId);
    steam.RegisterCallback(m_stored, os::SteamStatsStoredId);
    steam.RegisterCallback(m_achievementStored, os::SteamAchievementStoredId);
}

void SteamStatsListener::OnStatsReceived(const os::SteamStatsReceived& param) {
    // Each answer overwrites the flag, so a later failed one turns it false again. The release
    // store pairs with the acquire load in statsReceived().
    m_statsReceived.store(param.result == os::SteamResultOk, std::memory_order_release);
}

// The stores need no answer here: the script operations read the values
// back directly.
void SteamStatsListener::OnStatsStored(const os::SteamStatsStored&) {}

void SteamStatsListener::OnAchievementStored(const os::SteamAchievementStored&) {}

}  // namespace mrth
