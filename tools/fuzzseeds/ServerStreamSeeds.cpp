// Seeds of fuzz_server_stream (layout in ServerStreamFuzzer.cpp): each login
// reply as the scripted peer writes it, the logged-in ones followed by
// packets of every framing, enciphered with the target's stream.
#include <array>

#include "core/IsaacRandom.h"
#include "fuzzseeds/SeedSet.h"
#include "fuzzseeds/ServerPacketFramings.h"
#include "scriptedpeer/LoginReplyEncoder.h"
#include "scriptedpeer/ServerPacketEncoder.h"

namespace mrth::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::array<std::uint32_t, 4> StreamSeeds{0x46555A5A, 2, 3, 4};
constexpr std::uint8_t PlainSelector = 0;
constexpr std::uint8_t SessionStringsSelector = 1;

// Each case takes a fresh generator at the start of the stream. The encoders draw from it as they
// write, so a cipher shared between cases would make one seed's bytes depend on the seeds built
// before it.
IsaacRandom StreamCipher() {
    IsaacRandom cipher;
    cipher.Init(StreamSeeds);
    return cipher;
}

// Packets of each framing and one more, then a type outside the table.
void AppendPackets(Bytes& out, IsaacRandom& cipher) {
    AppendEveryFraming(out, cipher);
    (void)ServerPacketEncoder::appendPacket(out, 71, Bytes(18, 6), cipher);
    // The type stands last, and nothing is appended behind it, so every packet of a known type
    // comes before it.
    ServerPacketEncoder::appendType(out, 0x110, cipher);
}

}  // namespace

SeedSet ServerStreamSeeds() {
    SeedSet seeds;
    {
        IsaacRandom cipher = StreamCipher();
        LoginReplyFields fields;
        fields.trustTokenFlag = true;
        fields.trustToken = 77;
        fields.localPlayerIndex = 5;
        fields.userId = 123;
        fields.firstPacketType = 20;
        fields.firstPacketBody = {1, 2, 3};
        // The reply and the packets after it share one cipher, in the order they are written:
        // AppendPackets goes on where loggedIn left the stream. Swapping the two calls, or taking
        // a new cipher between them, would encipher the packets with the wrong values.
        Bytes bytes = LoginReplyEncoder::loggedIn(fields, cipher);
        AppendPackets(bytes, cipher);
        seeds.Add(PlainSelector, bytes);
    }
    {
        IsaacRandom cipher = StreamCipher();
        // This reply takes no cipher, so the packets begin at the stream's first value.
        Bytes bytes = LoginReplyEncoder::reconnected(Bytes{4, 5, 6});
        AppendPackets(bytes, cipher);
        seeds.Add(PlainSelector, bytes);
    }
    {
        IsaacRandom cipher = StreamCipher();
        const std::array<std::string, 4> strings{"one", "two", "three", "four"};
        seeds.Add(SessionStringsSelector,
                  LoginReplyEncoder::sessionData(strings, "session", 9, cipher));
    }
    {
        IsaacRandom cipher = StreamCipher();
        // The challenge is written without the cipher; the logged-in reply joined behind it is the
        // first to draw from the stream.
        Bytes bytes = LoginReplyEncoder::proofOfWork(0, 3, 4, "challenge");
        const Bytes loggedIn = LoginReplyEncoder::loggedIn(LoginReplyFields{}, cipher);
        bytes.insert(bytes.end(), loggedIn.begin(), loggedIn.end());
        AppendPackets(bytes, cipher);
        seeds.Add(PlainSelector, bytes);
    }
    seeds.Add(PlainSelector, LoginReplyEncoder::refused({"a", "b", "c"}));
    seeds.Add(PlainSelector, LoginReplyEncoder::wait(2));
    seeds.Add(PlainSelector, LoginReplyEncoder::dateOfBirth(1));
    // Braces make this a single byte of value 23, a reply code with no fields; Bytes(23) would be
    // 23 zero bytes.
    seeds.Add(PlainSelector, Bytes{23});
    seeds.Add(PlainSelector, Bytes{66});
    return seeds;
}

}  // namespace mrth::test
