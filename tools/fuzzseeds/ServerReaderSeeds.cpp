// Seeds of fuzz_server_reader: what the server sends after its logged-in
// reply, enciphered with its stream as it stands then: packets of every
// framing (fixed, one- and two-byte lengths, a two-byte type header), a
// long run of them, nothing, a packet cut short and a type outside the
// table.
#include "fuzzseeds/SeedSet.h"
#include "fuzzseeds/ServerPacketFramings.h"
#include "scriptedpeer/ServerPacketEncoder.h"
#include "tarnwick/morvith3/net/fuzz/ServerReaderLogin.h"

namespace mrth::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

}  // namespace

SeedSet ServerReaderSeeds() {
    SeedSet seeds;
    {
        IsaacRandom cipher = serverreader::StreamAfterLogin();
        Bytes bytes;
        AppendEveryFraming(bytes, cipher);
        seeds.AddRaw(bytes);
    }
    {
        IsaacRandom cipher = serverreader::StreamAfterLogin();
        Bytes bytes;
        for (int i = 0; i < 40; ++i) AppendEveryFraming(bytes, cipher);
        seeds.AddRaw(bytes);
    }
    seeds.AddRaw({});
    {
        IsaacRandom cipher = serverreader::StreamAfterLogin();
        Bytes bytes;
        AppendEveryFraming(bytes, cipher);
        (void)ServerPacketEncoder::appendPacket(bytes, 0, Bytes(300, 7), cipher);
        bytes.resize(bytes.size() - 100);
        seeds.AddRaw(bytes);
    }
    {
        IsaacRandom cipher = serverreader::StreamAfterLogin();
        Bytes bytes;
        AppendEveryFraming(bytes, cipher);
        ServerPacketEncoder::appendType(bytes, 0x110, cipher);
        bytes.push_back(0);
        seeds.AddRaw(bytes);
    }
    return seeds;
}

}  // namespace mrth::test
