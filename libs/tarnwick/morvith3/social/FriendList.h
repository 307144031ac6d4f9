#pragma once
// The friend list the server keeps, as the client mirrors it: up to 400
// friends filled by the friend records of server packet 90, each with its
// world (0 offline) and a change order renewed whenever the world changes,
// and the queue of log-in and log-out notices waiting for their delay.
//
// Logic thread only.

#include <cstdint>
#include <deque>

#include "tarnwick/morvith3/social/PlayerName.h"
#include "tarnwick/morvith3/social/UserEntry.h"
#include "tarnwick/morvith3/social/UserList.h"

namespace mrth {
class ErrorStatus;
}

namespace mrth::tarnwick {

class Buffer;
class SocialListHost;

// A friend's change of state, shown once it is old enough.
struct LoginNotification {
    PlayerName name;
    // Whole seconds of the monotonic clock when queued.
    std::int32_t time = 0;
    // Above 0 logged in, 0 logged out.
    std::int32_t world = 0;
    // The opposite change came before the notice was shown.
    bool cancelled = false;
};

class FriendList final : public UserList<FriendEntry> {
public:
    static constexpr std::int32_t Capacity = 400;

    FriendList(const SocialListHost& host, std::int32_t nameKind);

    // Friend records from the position while it is below length, then the
    // list is sorted. A record with an empty name fails the status with
    // "Name is invalid", one that runs past the end of the body fails it as
    // cut short; either stops the update unsorted, the records before it
    // kept. False when the status failed.
    [[nodiscard]] bool readUpdate(Buffer& body, std::uint64_t length, ErrorStatus& status);
    // By the comparator chain, else by defaultCompare.
    void sort();

    // The order of friends with no chain: on the client's world first, then
    // online, then flag1 set, then flag0 set, then by change order (ascending
    // online, descending offline). -1, 0 or 1.
    static std::int32_t defaultCompare(const FriendEntry& a, const FriendEntry& b,
                                       std::int32_t currentWorld);

    std::int32_t nameKind() const { return m_nameKind; }
    std::deque<LoginNotification>& notifications() { return m_notifications; }
    const std::deque<LoginNotification>& notifications() const { return m_notifications; }

private:
    // The existing friend changed worlds: an opposite notice still waiting
    // is cancelled, else a new one is queued.
    void noteWorldChange(const PlayerName& name, std::int32_t world);

    const SocialListHost& m_host;
    const std::int32_t m_nameKind;
    std::int32_t m_nextOrder = 1;
    std::deque<LoginNotification> m_notifications;
};

// Terminal: the friend list's default order.
class CompareDefaultFriend final : public SortComparator<FriendEntry> {
public:
    CompareDefaultFriend(const SocialListHost& host, bool ascending);
    static SortComparatorPtr<FriendEntry> make(const SocialListHost& host, bool ascending) {
        return std::make_unique<CompareDefaultFriend>(host, ascending);
    }

private:
    bool decide(const FriendEntry& a, const FriendEntry& b, std::int32_t& result) const override;

    const SocialListHost& m_host;
};

}  // namespace mrth::tarnwick
