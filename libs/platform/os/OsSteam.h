#pragma once
// The game platform's programming interface as this client uses it: start and
// stop, callbacks delivered only inside RunCallbacks, and the user, friends,
// utilities and user-stats operations the Steam bridge and its callers make.
// Our own interface; on this host it is answered by a local stand-in
// (OsSteamStandIn.h).

#include <cstddef>
#include <cstdint>

namespace mrth::os {

// Result codes of callback parameter blocks.
constexpr std::int32_t SteamResultOk = 1;
constexpr std::int32_t SteamResultFail = 2;

// Callback ids and their parameter blocks.
constexpr std::int32_t SteamTicketResponseId = 163;
constexpr std::int32_t SteamOverlayActivatedId = 331;
constexpr std::int32_t SteamStatsReceivedId = 1101;
constexpr std::int32_t SteamStatsStoredId = 1102;
constexpr std::int32_t SteamAchievementStoredId = 1103;

constexpr std::uint32_t SteamInvalidTicket = 0;
constexpr std::size_t SteamAchievementNameBytes = 128;

struct SteamTicketResponse {
    std::uint32_t ticket = SteamInvalidTicket;
    std::int32_t result = SteamResultFail;
};
struct SteamOverlayActivated {
    std::uint8_t active = 0;
};
struct SteamStatsReceived {
    std::uint64_t gameId = 0;
    std::int32_t result = SteamResultFail;
    std::uint64_t userId = 0;
};
struct SteamStatsStored {
    std::uint64_t gameId = 0;
    std::int32_t result = SteamResultFail;
};
struct SteamAchievementStored {
    std::uint64_t gameId = 0;
    bool groupAchievement = false;
    char name[SteamAchievementNameBytes] = {};
    std::uint32_t currentProgress = 0;
    std::uint32_t maxProgress = 0;
};
static_assert(sizeof(SteamTicketResponse) == 8);
static_assert(sizeof(SteamOverlayActivated) == 1);
static_assert(sizeof(SteamStatsReceived) == 24);
static_assert(sizeof(SteamStatsStored) == 16);
static_assert(sizeof(SteamAchievementStored) == 152);

class SteamApi;

// One callback registration. Registering sets bit 0 of the flags; the
// destructor unregisters a registration that is still registered.
class SteamCallback {
public:
    static constexpr std::uint8_t RegisteredFlag = 0x01;

    SteamCallback() = default;
    virtual ~SteamCallback();
    SteamCallback(const SteamCallback&) = delete;
    SteamCallback& operator=(const SteamCallback&) = delete;

    // The call-result form forwards to the plain one.
    virtual void Run(const void* param, bool ioFailure, std::uint64_t call);
    // param points at ParamBytes() bytes of the callback's parameter block.
    virtual void Run(const void* param) = 0;
    virtual std::size_t ParamBytes() const = 0;

    bool IsRegistered() const { return (m_flags & RegisteredFlag) != 0; }
    std::int32_t CallbackId() const { return m_callbackId; }

private:
    friend class SteamApi;
    std::uint8_t m_flags = 0;
    std::int32_t m_callbackId = 0;
    SteamApi* m_registeredWith = nullptr;
};

class SteamApi {
public:
    virtual ~SteamApi() = default;

    // True once the platform is reachable for this user.
    [[nodiscard]] virtual bool Init() = 0;
    virtual void Shutdown() = 0;
    // Delivers the queued callbacks to their registrations on the calling
    // thread (the main thread).
    virtual void RunCallbacks() = 0;

    // Main thread. Registering an already registered callback moves it.
    void RegisterCallback(SteamCallback& callback, std::int32_t id);
    void UnregisterCallback(SteamCallback& callback);

    // User. A ticket is written to buffer (at most maxBytes, its size in
    // length); its answer arrives as callback 163. SteamInvalidTicket when
    // none can be made.
    virtual std::uint32_t GetAuthSessionTicket(void* buffer, std::int32_t maxBytes,
                                               std::uint32_t* length) = 0;
    virtual void CancelAuthTicket(std::uint32_t ticket) = 0;
    virtual bool BIsTwoFactorEnabled() = 0;

    // Friends. mode 0 is the overlay's default page mode.
    virtual void ActivateGameOverlayToWebPage(const char* url, std::int32_t mode) = 0;
    virtual void ClearRichPresence() = 0;
    virtual bool SetRichPresence(const char* key, const char* value) = 0;

    // Utilities. Position 0 is the top left corner.
    virtual void SetOverlayNotificationPosition(std::int32_t position) = 0;
    virtual bool IsOverlayEnabled() = 0;

    // User stats. Their answers arrive as callbacks 1101 (request), 1102 and
    // 1103 (store).
    virtual bool RequestCurrentStats() = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    virtual bool GetStat(const char* name, std::int32_t* value) = 0;
    virtual bool SetStat(const char* name, std::int32_t value) = 0;
    virtual bool StoreStats() = 0;

protected:
    // The registration table of the implementation.
    virtual void AddRegistration(SteamCallback& callback) = 0;
    virtual void RemoveRegistration(SteamCallback& callback) = 0;
    // Marks a registration unregistered without calling back (an
    // implementation going away while registrations remain).
    static void Detach(SteamCallback& callback);
};

}  // namespace mrth::os
