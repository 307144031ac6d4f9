#pragma once
// The player's friend list and ignore list: filled by the server's updates
// (packets 90 and 23, with 49 announcing the friend list), changed by the
// user through requests the server answers with those updates. A request
// the lists already refuse is answered by a chat notice instead, and a
// friend's log-in or log-out is told in the chat once it is 5 seconds old,
// unless it flipped back meanwhile.
//
// Logic thread only.

#include <cstdint>
#include <string>

#include "tarnwick/morvith3/social/FriendList.h"
#include "tarnwick/morvith3/social/IgnoreList.h"

namespace mrth {
class ErrorStatus;
}

namespace mrth::tarnwick {

class Buffer;
class ClientPacketSender;
class PlayerName;
class SocialListHost;

class FriendSystem {
public:
    static constexpr std::int32_t NotLoaded = 0;
    static constexpr std::int32_t Loading = 1;
    static constexpr std::int32_t Loaded = 2;
    // What a player who is not a member may keep.
    static constexpr std::int32_t FreeFriendLimit = 200;
    static constexpr std::int32_t FreeIgnoreLimit = 100;
    // Chat types: answers to requests, and log-in notices.
    static constexpr std::int32_t RequestNoticeType = 30;
    static constexpr std::int32_t LoginNoticeType = 5;
    // A notice waits until its change is more than this old.
    static constexpr std::int32_t LoginNoticeDelaySeconds = 5;

    enum class Send { No, Yes };

    // nameKind: the kind every name of the lists is built with.
    FriendSystem(SocialListHost& host, ClientPacketSender& sender, std::int32_t nameKind);
    FriendSystem(const FriendSystem&) = delete;
    FriendSystem& operator=(const FriendSystem&) = delete;

    std::int32_t nameKind() const { return m_nameKind; }
    SocialListHost& host() const { return m_host; }
    FriendList& friends() { return m_friends; }
    const FriendList& friends() const { return m_friends; }
    IgnoreList& ignores() { return m_ignores; }
    const IgnoreList& ignores() const { return m_ignores; }
    // NotLoaded, Loading or Loaded.
    std::int32_t friendListState() const { return m_friendListState; }

    // Packet 90: the friend records of length bytes; the list is then
    // loaded and the friend listeners run (also after a failed record,
    // for the records applied before it).
    void readFriendListUpdate(Buffer& body, std::uint64_t length, ErrorStatus& status);
    // Packet 49.
    void setFriendListLoading() { m_friendListState = Loading; }
    // Packet 23: the ignore records of length bytes, then the ignore
    // listeners run.
    void readIgnoreListUpdate(Buffer& body, std::uint64_t length, ErrorStatus& status);

    // The user's requests, texts as typed. The lists change only when the
    // server's update comes.
    void addFriend(const std::string& text);
    void addIgnore(const std::string& text);
    // The entry under the current name (not a former one) goes, with
    // client packet 28 (74 when send is Yes); the listeners run for any
    // text that is not empty.
    void removeFriend(const std::string& text);
    void removeIgnore(const std::string& text, Send send);
    // Client packet 6, unchecked.
    void setFriendRank(const std::string& text, std::int32_t rank);

    // The local player's own name (the empty key while there is none), or
    // a name or former name of the friend list.
    bool isFriend(const PlayerName& name) const;
    bool isFriendListFull() const;
    bool isIgnoreListFull() const;

    // At every log-in: not loaded, both lists empty. Waiting notices, the
    // sort orders and the change-order counter stay.
    void clear();
    // Once per logged-in tick: the notices old enough are told, in order.
    void processLoginNotifications();

private:
    void notice(const std::string& text);

    SocialListHost& m_host;
    ClientPacketSender& m_sender;
    const std::int32_t m_nameKind;
    FriendList m_friends;
    IgnoreList m_ignores;
    std::int32_t m_friendListState = NotLoaded;
};

}  // namespace mrth::tarnwick
