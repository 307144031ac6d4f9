#pragma once
// The local stand-in for the game platform on a host without it. It has one
// local user, makes sign-in tickets of the bytes of a configured token (so a
// ticket's hex is the token's hex), keeps stats and achievements in a file of
// its own, and queues its callbacks until RunCallbacks, as the platform does:
// 163 after a ticket request, 1101 after RequestCurrentStats, 1102 and 1103
// after StoreStats. There is no overlay. A setting makes it absent: Init then
// fails, as it does where the platform is not running.
//
// Safe to call from any thread; callbacks run only inside RunCallbacks, on
// the calling thread, with no lock held.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/os/OsSteam.h"

namespace mrth::os {

struct SteamStandInSettings {
    // False: Init fails, as without a running platform.
    bool present = true;
    std::uint32_t appId = 0;
    // The local user's id.
    std::uint64_t userId = 0;
    // The bytes every sign-in ticket carries.
    std::string token;
    bool twoFactorEnabled = false;
    // Where stats and achievements are kept; empty: stores fail.
    std::string statsFilePath;

    bool operator==(const SteamStandInSettings&) const = default;
};

class SteamStandIn : public SteamApi {
public:
    // First line of the stats file; the format is line based:
    //   stat <name> <signed 32-bit decimal>
    //   achievement <name> <0|1>
    static constexpr const char* StatsFileHeader = "standin-stats 1";
    static constexpr std::size_t MaxStatsFileBytes = 1024 * 1024;
    // Printable ASCII without spaces, so a name fits the 1103 block.
    static constexpr std::size_t MaxNameBytes = SteamAchievementNameBytes - 1;

    explicit SteamStandIn(SteamStandInSettings settings);
    ~SteamStandIn() override;

    bool Init() override;
    void Shutdown() override;
    void RunCallbacks() override;

    std::uint32_t GetAuthSessionTicket(void* buffer, std::int32_t maxBytes,
                                       std::uint32_t* length) override;
    void CancelAuthTicket(std::uint32_t ticket) override;
    bool BIsTwoFactorEnabled() override;

    void ActivateGameOverlayToWebPage(const char* url, std::int32_t mode) override;
    void ClearRichPresence() override;
    bool SetRichPresence(const char* key, const char* value) override;

    void SetOverlayNotificationPosition(std::int32_t position) override;
    bool IsOverlayEnabled() override;

    bool RequestCurrentStats() override;
    bool GetAchievement(const char* name, bool* achieved) override;
    bool SetAchievement(const char* name) override;
    bool ClearAchievement(const char* name) override;
    bool GetStat(const char* name, std::int32_t* value) override;
    bool SetStat(const char* name, std::int32_t value) override;
    bool StoreStats() override;

    // What the stand-in shows of itself, for the program's tests.
    bool IsInitialised() const;
    std::size_t RegisteredCallbackCount() const;
    std::size_t QueuedCallbackCount() const;
    std::uint64_t RunCallbacksCount() const { return m_runs.load(std::memory_order_relaxed); }
    std::size_t OutstandingTicketCount() const;
    // Empty when the key is not set.
    std::string RichPresence(const std::string& key) const;
    std::int32_t OverlayNotificationPosition() const;
    // Why the stats file was refused; empty while it was not.
    std::string StatsError() const;

protected:
    void AddRegistration(SteamCallback& callback) override;
    void RemoveRegistration(SteamCallback& callback) override;

    // Queues a callback for the next RunCallbacks (for variants that model
    // more of the platform, such as an overlay).
    template <typename Param>
    void Post(std::int32_t id, const Param& param) {
        PostBytes(id, &param, sizeof(Param));
    }
    void PostBytes(std::int32_t id, const void* param, std::size_t bytes);

private:
    enum class StatsState { NotLoaded, Loaded, Refused };
    struct QueuedCallback {
        std::int32_t id = 0;
        std::vector<std::uint8_t> param;
    };

    // With m_lock held: the callback waits for the next RunCallbacks.
    void QueueBytesLocked(std::int32_t id, const void* param, std::size_t bytes);
    template <typename Param>
    void QueueLocked(std::int32_t id, const Param& param) {
        QueueBytesLocked(id, &param, sizeof(Param));
    }
    // With m_lock held.
    bool LoadStatsLocked();
    bool SaveStatsLocked();
    bool StatsReadyLocked(const char* name) const;

    const SteamStandInSettings m_settings;
    std::atomic<std::uint64_t> m_runs{0};

    mutable std::mutex m_lock;
    bool m_initialised = false;
    std::vector<SteamCallback*> m_registrations;
    std::vector<QueuedCallback> m_queue;
    std::uint32_t m_lastTicket = SteamInvalidTicket;
    std::set<std::uint32_t> m_outstandingTickets;
    std::map<std::string, std::string> m_richPresence;
    std::int32_t m_notificationPosition = 0;

    StatsState m_statsState = StatsState::NotLoaded;
    std::string m_statsError;
    std::map<std::string, std::int32_t> m_stats;
    std::map<std::string, bool> m_achievements;
    // Achievements set since the last store; each store reports them in 1103.
    std::set<std::string> m_newAchievements;
};

}  // namespace mrth::os
