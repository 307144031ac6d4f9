// Seeds of fuzz_server_packets: the fake game server's sample packets, each
// alone and all in one stream, as records of type, 16-bit length and body.
#include "fuzzseeds/SeedSet.h"
#include "gameserver/InterfacePacketEncoder.h"
#include "gameserver/ServerPacketEncoder.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"

namespace mrth::test {
namespace {

void appendRecord(std::vector<std::uint8_t>& out, const ServerPacket& packet) {
    out.push_back(static_cast<std::uint8_t>(packet.first));
    out.push_back(static_cast<std::uint8_t>(packet.second.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(packet.second.size()));
    out.insert(out.end(), packet.second.begin(), packet.second.end());
}

}  // namespace

SeedSet ServerPacketSeeds() {
    SeedSet seeds;
    std::vector<std::uint8_t> stream;
    for (const ServerPacket& packet : serverpacket::sampleSet()) {
        std::vector<std::uint8_t> one;
        appendRecord(one, packet);
        seeds.AddRaw(one);
        appendRecord(stream, packet);
    }
    const std::vector<std::uint8_t> lengths = serverpacket::plainHuffmanLengths();
    tarnwick::Buffer file(lengths.size());
    file.appendBytes(lengths.data(), lengths.size());
    file.setPosition(0);
    tarnwick::HuffmanCodec codec(file);
    for (const ServerPacket& packet : serverpacket::interfaceSampleSet(codec)) {
        std::vector<std::uint8_t> one;
        appendRecord(one, packet);
        seeds.AddRaw(one);
        appendRecord(stream, packet);
    }
    seeds.AddRaw(stream);
    std::vector<std::uint8_t> ending;
    appendRecord(ending, serverpacket::worldTransfer("w1.vethra.test", 1, 0));
    appendRecord(ending, serverpacket::logout(1));
    seeds.AddRaw(ending);
    return seeds;
}

}  // namespace mrth::test
