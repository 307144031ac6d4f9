// Seeds of fuzz_server_packets: the fake game server's sample packets and
// the player's social lists, each alone and all in one stream, as records
// of type, 16-bit length and body.
#include "fuzzseeds/SeedSet.h"
#include "gameserver/InterfacePacketEncoder.h"
#include "gameserver/ServerPacketEncoder.h"
#include "gameserver/SocialListRecords.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"

namespace mrth::test {
SeedSet ServerPacketSeeds() {
    SeedSet seeds;
    std::vector<std::uint8_t> stream;
    for (const ServerPacket& packet : serverpacket::sampleSet()) {
        std::vector<std::uint8_t> one;
        AppendPacketRecord(one, packet);
        seeds.AddRaw(one);
        AppendPacketRecord(stream, packet);
    }
    const std::vector<std::uint8_t> lengths = serverpacket::plainHuffmanLengths();
    tarnwick::Buffer file(lengths.size());
    file.appendBytes(lengths.data(), lengths.size());
    file.setPosition(0);
    tarnwick::HuffmanCodec codec(file);
    for (const ServerPacket& packet : serverpacket::interfaceSampleSet(codec)) {
        std::vector<std::uint8_t> one;
        AppendPacketRecord(one, packet);
        seeds.AddRaw(one);
        AppendPacketRecord(stream, packet);
    }
    // The social lists name the player: they come apart from the sample set.
    std::vector<ServerPacket> social = SampleSocialLists("Sample Player", SampleSocialNames::FriendWorld);
    social.push_back(serverpacket::friendChannelChange(
        EncodeChannelMemberChange({"Sample Player", 302, 3, "World 302"})));
    social.push_back(serverpacket::friendChannel(2, {}));
    for (const ServerPacket& packet : social) {
        std::vector<std::uint8_t> one;
        AppendPacketRecord(one, packet);
        seeds.AddRaw(one);
        AppendPacketRecord(stream, packet);
    }
    seeds.AddRaw(stream);
    std::vector<std::uint8_t> ending;
    AppendPacketRecord(ending, serverpacket::worldTransfer("w1.vethra.test", 1, 0));
    AppendPacketRecord(ending, serverpacket::logout(1));
    seeds.AddRaw(ending);
    return seeds;
}

}  // namespace mrth::test
