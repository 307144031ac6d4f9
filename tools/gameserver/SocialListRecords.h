#pragma once
// The social lists' server packets as whole, valid bodies: friend records
// (packet 90), ignore records (23), a full friend channel (15 in version 2,
// 103 in version 1) and one channel-member change (89). Tests cut or alter
// the bytes for the malformed cases. Texts are UTF-8 and go out in code
// page 1252.

#include <cstdint>
#include <string>
#include <vector>

#include "gameserver/ServerPacketEncoder.h"

namespace mrth::test {

struct FriendRecord {
    // The record may carry the friend's former name.
    bool renamed = false;
    std::string name;
    std::string previousName;
    int world = 0;  // 0: offline, and the three world fields are left out
    int rank = 0;
    int flags = 0;  // bit 0, bit 1
    std::string worldText;
    int worldTag = 0;
    std::int32_t worldValue = 0;
    std::string extraText;
};

struct IgnoreRecord {
    // A removal carries only the name.
    bool removal = false;
    int flags = 0;  // of an added or renamed entry; not 0 allows a rename
    std::string name;
    std::string previousName;
    std::string extraText;
};

struct ChannelMemberRecord {
    std::string name;
    int world = 0;
    int rank = 0;  // -128..127; -128 in a change removes the member
    std::string worldText;
};

struct FriendChannelRecord {
    std::string ownerName;
    std::int64_t channelName = 0;  // base-37
    int kickRank = 0;
    // False: the update carries no member list (the members stay).
    bool hasMemberList = true;
    std::vector<ChannelMemberRecord> members;
};

std::vector<std::uint8_t> EncodeFriendRecords(const std::vector<FriendRecord>& records);
std::vector<std::uint8_t> EncodeIgnoreRecords(const std::vector<IgnoreRecord>& records);
// Version 2 counts in a smart value (members + 1, at most 32766 members),
// version 1 in a byte (at most 254, 255 for no list); empty when the
// members do not fit the count.
std::vector<std::uint8_t> EncodeFriendChannel(const FriendChannelRecord& channel, int version);
// A removal (rank -128) carries no world text.
std::vector<std::uint8_t> EncodeChannelMemberChange(const ChannelMemberRecord& change);

// The lists a game server tells a player after the login: the friend list
// is coming (49), one friend online on friendWorld and one offline (90), one
// ignored name (23), and the online friend's channel with the player and
// that friend in it (15).
struct SampleSocialNames {
    static constexpr const char* OnlineFriend = "Rowan";
    static constexpr const char* OfflineFriend = "Hazel";
    static constexpr const char* Ignored = "Thistle";
    static constexpr const char* Channel = "millpond";
    static constexpr int KickRank = 2;
    static constexpr int OwnerRank = 7;
    static constexpr int PlayerRank = 1;
    // The first world of the sample world list.
    static constexpr int FriendWorld = 301;
};
std::vector<ServerPacket> SampleSocialLists(const std::string& playerName, int friendWorld);

}  // namespace mrth::test
