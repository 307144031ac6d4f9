/*
 * Builds the bodies of the friend, ignore and channel packets from plain records. The encoders add
 * up an upper bound for the size, write into one Buffer of that size and return only the bytes
 * written, so fields left out need no exact count. SampleSocialLists fills a few records, runs
 * them through these encoders and wraps the results as packets.
 */
#include "gameserver/SocialListRecords.h"

#include <initializer_list>
#include <string>

#include "core/NameCodec.h"
#include "gameserver/InterfacePacketEncoder.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::test {
namespace {

using tarnwick::Buffer;

constexpr int RemovalFlags = 4;
constexpr int RemovalRank = -128;

// The texts' bytes, and room for every number field of the records.
std::uint64_t room(std::initializer_list<const std::string*> texts, std::uint64_t numbers) {
    std::uint64_t bytes = numbers;
    for (const std::string* text : texts) bytes += Buffer::stringBytes(*text);
    return bytes;
}

std::vector<std::uint8_t> bytesOf(const Buffer& body) {
    return {body.data(), body.data() + body.position()};
}

}  // namespace

std::vector<std::uint8_t> EncodeFriendRecords(const std::vector<FriendRecord>& records) {
    std::uint64_t size = 0;
    // The 10 is one byte each for renamed, rank, flags and world tag, two for the world and four
    // for the world value. An offline friend uses only 5 of them.
    for (const FriendRecord& r : records)
        size += room({&r.name, &r.previousName, &r.worldText, &r.extraText}, 10);
    Buffer body(size);
    for (const FriendRecord& r : records) {
        body.writeByte(r.renamed ? 1 : 0);
        body.writeString(r.name);
        body.writeString(r.previousName);
        body.writeShort(r.world);
        body.writeByte(r.rank);
        body.writeByte(r.flags);
        // World 0 decides the record's shape, not just a value: a reader that has seen 0 goes
        // straight on to the extra text.
        if (r.world != 0) {
            body.writeString(r.worldText);
            body.writeByte(r.worldTag);
            body.writeInt(r.worldValue);
        }
        body.writeString(r.extraText);
    }
    return bytesOf(body);
}

std::vector<std::uint8_t> EncodeIgnoreRecords(const std::vector<IgnoreRecord>& records) {
    std::uint64_t size = 0;
    for (const IgnoreRecord& r : records) size += room({&r.name, &r.previousName, &r.extraText}, 1);
    Buffer body(size);
    for (const IgnoreRecord& r : records) {
        // A removal is marked by the flags value 4 alone, and the record's own flags are ignored.
        body.writeByte(r.removal ? RemovalFlags : r.flags);
        body.writeString(r.name);
        if (r.removal) continue;
        body.writeString(r.previousName);
        body.writeString(r.extraText);
    }
    return bytesOf(body);
}

std::vector<std::uint8_t> EncodeFriendChannel(const FriendChannelRecord& channel, int version) {
    const std::size_t members = channel.members.size();
    // Must come before the count is written. In version 2, 32766 members give 32767 + 0x8000 =
    // 65535, the most two bytes hold; in version 1, 255 is taken by the missing list.
    if (channel.hasMemberList && members > (version == 1 ? 254u : 32766u)) return {};
    // Eight bytes for the channel name, one for the kick rank and up to two for the count.
    std::uint64_t size = room({&channel.ownerName}, 8 + 1 + 2);
    for (const ChannelMemberRecord& m : channel.members) size += room({&m.name, &m.worldText}, 3);
    Buffer body(size);
    body.writeString(channel.ownerName);
    body.writeLong(channel.channelName);
    body.writeByte(channel.kickRank);
    const int count = channel.hasMemberList ? static_cast<int>(members) : -1;
    if (version == 1) {
        body.writeByte(count < 0 ? 255 : count);
    } else if (count + 1 < 128) {
        // Adding 1 keeps 0 for no list, so an empty list is sent as 1. 126 members give 127, the
        // last one-byte value; 127 members give 128 + 0x8000 = 0x8080 in two bytes.
        body.writeByte(count + 1);
    } else {
        body.writeShort(count + 1 + 0x8000);
    }
    if (channel.hasMemberList) {
        for (const ChannelMemberRecord& m : channel.members) {
            body.writeString(m.name);
            body.writeShort(m.world);
            body.writeByte(m.rank);
            body.writeString(m.worldText);
        }
    }
    return bytesOf(body);
}

std::vector<std::uint8_t> EncodeChannelMemberChange(const ChannelMemberRecord& change) {
    Buffer body(room({&change.name, &change.worldText}, 3));
    body.writeString(change.name);
    body.writeShort(change.world);
    body.writeByte(change.rank);
    // Only a change treats this rank as a removal; the full channel writes the world text for
    // every member.
    if (change.rank != RemovalRank) body.writeString(change.worldText);
    return bytesOf(body);
}

// friendWorld must not be 0, or the online friend is encoded as offline. The version given to the
// encoder has to match the one given to friendChannel, since it sets the form of the count.
std::vector<ServerPacket> SampleSocialLists(const std::string& playerName, int friendWorld) {
    using Names = SampleSocialNames;
    const std::string worldText = "World " + std::to_string(friendWorld);
    FriendRecord online;
    online.name = Names::OnlineFriend;
    online.world = friendWorld;
    online.rank = 1;
    online.worldText = worldText;
    FriendRecord offline;
    offline.name = Names::OfflineFriend;
    IgnoreRecord ignored;
    ignored.name = Names::Ignored;
    FriendChannelRecord channel;
    channel.ownerName = Names::OnlineFriend;
    channel.channelName = NameCodec::encode(Names::Channel);
    channel.kickRank = Names::KickRank;
    channel.members = {{Names::OnlineFriend, friendWorld, Names::OwnerRank, worldText},
                       {playerName, friendWorld, Names::PlayerRank, worldText}};
    return {serverpacket::friendListLoading(),
            serverpacket::friendList(EncodeFriendRecords({online, offline})),
            serverpacket::ignoreList(EncodeIgnoreRecords({ignored})),
            serverpacket::friendChannel(2, EncodeFriendChannel(channel, 2))};
}

}  // namespace mrth::test
