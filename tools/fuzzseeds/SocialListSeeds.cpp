// Seeds of fuzz_social_lists: the lists a game server sends after a login,
// then renames, removals, a channel of 501 members in both versions, member
// changes and the channel left, each as records of type, 16-bit length and
// body from the fake game server's encoders; and the same with the last
// body cut short.
#include <string>
#include <vector>

#include "core/NameCodec.h"
#include "fuzzseeds/SeedSet.h"
#include "gameserver/InterfacePacketEncoder.h"
#include "gameserver/SocialListRecords.h"

namespace mrth::test {
namespace {

std::vector<std::uint8_t> socialStream(const std::vector<ServerPacket>& packets) {
    std::vector<std::uint8_t> out;
    for (const ServerPacket& packet : packets) AppendPacketRecord(out, packet);
    return out;
}

}  // namespace

SeedSet SocialListSeeds() {
    SeedSet seeds;
    const std::vector<ServerPacket> login = SampleSocialLists("Me", SampleSocialNames::FriendWorld);
    seeds.AddRaw(socialStream(login));

    FriendRecord renamed;
    renamed.renamed = true;
    renamed.name = "Rowan Ash";
    renamed.previousName = SampleSocialNames::OnlineFriend;
    FriendRecord away;
    away.name = SampleSocialNames::OfflineFriend;
    away.world = 302;
    away.flags = 3;
    away.worldText = "World 302";
    IgnoreRecord unignored;
    unignored.removal = true;
    unignored.name = SampleSocialNames::Ignored;
    IgnoreRecord ignored;
    ignored.flags = 1;
    ignored.name = "Sorrel";
    ignored.previousName = "Dock";
    FriendChannelRecord crowd;
    crowd.ownerName = "Me";
    crowd.channelName = NameCodec::encode("crowd");
    crowd.kickRank = -1;
    for (int i = 0; i < 501; ++i)
        crowd.members.push_back({"m" + std::to_string(i), 301 + i % 3, i % 8 - 1, "World"});
    FriendChannelRecord small = crowd;
    small.members.resize(3);
    FriendChannelRecord noList = crowd;
    noList.hasMemberList = false;
    std::vector<ServerPacket> changes = login;
    changes.push_back(serverpacket::friendList(EncodeFriendRecords({renamed, away})));
    changes.push_back(serverpacket::ignoreList(EncodeIgnoreRecords({unignored, ignored})));
    changes.push_back(serverpacket::friendChannel(2, EncodeFriendChannel(crowd, 2)));
    changes.push_back(serverpacket::friendChannelChange(EncodeChannelMemberChange({"m2", 303, -128, {}})));
    changes.push_back(serverpacket::friendChannelChange(EncodeChannelMemberChange({"Late", 301, 4, "World 301"})));
    changes.push_back(serverpacket::friendChannel(1, EncodeFriendChannel(small, 1)));
    changes.push_back(serverpacket::friendChannel(1, EncodeFriendChannel(noList, 1)));
    changes.push_back(serverpacket::friendChannel(2, {}));
    seeds.AddRaw(socialStream(changes));

    std::vector<std::uint8_t> cut = socialStream(changes);
    const std::vector<std::uint8_t> last = EncodeFriendRecords({renamed, away});
    // The last record says more bytes than the input holds.
    AppendPacketRecord(cut, {90, last});
    cut.resize(cut.size() - 3);
    seeds.AddRaw(std::move(cut));
    return seeds;
}

}  // namespace mrth::test
