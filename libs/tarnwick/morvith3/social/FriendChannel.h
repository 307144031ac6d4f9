#pragma once
// The friend channel the player is in, as the server keeps it: its owner,
// its name, the rank a kick needs and up to 500 members with their world
// and rank. Full updates (packets 15 and 103) replace it, one change per
// packet 89 keeps it current. The client holds one while the player is in
// a channel and sorts it at the tick after a change.
//
// Logic thread only.

#include <cstdint>
#include <string>

#include "tarnwick/morvith3/social/UserEntry.h"
#include "tarnwick/morvith3/social/UserList.h"

namespace mrth {
class ErrorStatus;
}

namespace mrth::tarnwick {

class Buffer;
class SocialListHost;

class FriendChannel final : public UserList<ChannelMember> {
public:
    static constexpr std::int32_t Capacity = 500;
    // Packet 15 carries version 2 (a smart member count), 103 version 1
    // (a byte count).
    static constexpr std::int32_t SmartCountVersion = 2;
    static constexpr std::int32_t ByteCountVersion = 1;
    // The rank of a member change that removes the member.
    static constexpr std::int32_t RemovalRank = -128;

    FriendChannel(SocialListHost& host, std::int32_t nameKind);

    // A full update from the position. With a member list the members are
    // replaced (the first record of a name wins, past 500 the rest are read
    // and skipped); without one only the names and the kick rank change.
    // An unknown version empties the members and is reported while error
    // reporting is on. A field past the end fails the status and stops the
    // update, the members read before it kept. False when not handled.
    [[nodiscard]] bool processFullUpdate(Buffer& body, std::int32_t version, ErrorStatus& status);
    // One member change from the position: a removal, or a member added
    // (while there is room) or renewed. False, changing nothing, when the
    // change runs past the end.
    [[nodiscard]] bool processUpdate(Buffer& body, ErrorStatus& status);
    // By the comparator chain, else by name.
    void sort();

    // The cached friend or ignore answer of every member is forgotten.
    void clearFriendFlags();
    void clearIgnoreFlags();
    bool isLocalPlayer(const ChannelMember& member) const;

    const std::string& ownerName() const { return m_ownerName; }
    const std::string& ownerDisplayName() const { return m_ownerDisplayName; }
    const std::string& channelName() const { return m_channelName; }
    const std::string& channelDisplayName() const { return m_channelDisplayName; }
    std::int32_t kickRank() const { return m_kickRank; }
    // The rank of the last member record that named the local player; 0
    // before any did.
    std::int32_t ownRank() const { return m_ownRank; }
    std::int32_t nameKind() const { return m_nameKind; }
    SocialListHost& host() const { return m_host; }

private:
    // A member record's values into a member the record added or renewed.
    void applyMember(ChannelMember& member, std::int32_t world, std::int32_t rank,
                     std::string worldText);

    SocialListHost& m_host;
    const std::int32_t m_nameKind;
    std::string m_ownerName;
    std::string m_ownerDisplayName;
    std::string m_channelName;
    std::string m_channelDisplayName;
    std::int32_t m_kickRank = 0;
    std::int32_t m_ownRank = 0;
    std::int32_t m_nextOrder = 1;
};

}  // namespace mrth::tarnwick
