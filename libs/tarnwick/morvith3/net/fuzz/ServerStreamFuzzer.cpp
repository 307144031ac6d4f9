// What a game server sends, from the first reply byte on: the login
// response (with the proof-of-work answer sent back and the next response
// read, as the connection does) and then server packets framed until the
// bytes run out. The bytes come through a byte channel in place of the
// socket. Nothing may read past a buffer, whatever the server sends.
//
// Layout: byte 0 bit 0 asks for reply 64's session strings; the rest is the
// server's stream.
#include <array>
#include <cstdint>
#include <memory>

#include "core/IsaacRandom.h"
#include "scriptedpeer/MemoryByteChannel.h"
#include "tarnwick/morvith3/net/LoginRequest.h"
#include "tarnwick/morvith3/net/LoginResponseReader.h"
#include "tarnwick/morvith3/net/ProofOfWorkHandler.h"
#include "tarnwick/morvith3/net/ServerPacketFramer.h"

namespace {

using mrth::IsaacRandom;
using namespace mrth::tarnwick;

// The seeds the seed corpus was enciphered with (tools/fuzzseeds).
constexpr std::array<std::uint32_t, 4> StreamSeeds{0x46555A5A, 2, 3, 4};

// Answers at once: the search itself is not what is fuzzed here, and a hard
// challenge would stall the run. Refuses challenges the real handler
// refuses for their shape.
class QuickProofOfWork final : public ProofOfWorkHandler {
public:
    std::unique_ptr<Buffer> respond(Buffer& challenge) const override {
        (void)challenge.readUnsignedByte();
        const int difficulty = challenge.readUnsignedByte();
        (void)challenge.readString();
        if (challenge.hasOverrun() || difficulty > MaxDifficultyBits) return nullptr;
        auto reply = std::make_unique<Buffer>(ReplyCapacity);
        reply->writeLong(difficulty);
        return reply;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    mrth::test::MemoryByteChannel channel({data + 1, size - 1});
    IsaacRandom cipher;
    cipher.Init(StreamSeeds);
    const QuickProofOfWork proofOfWork;
    LoginResponseReader reader(channel, cipher, proofOfWork);
    LoginRequest request;
    request.sessionStringsWanted = (data[0] & 1) != 0;
    // Each response takes at least its reply byte, so this ends.
    while (reader.readLoginResponse(request) == LoginStep::ReadResponse) {
    }
    request.firstPacket.freeBody();
    for (;;) {
        int type = -1;
        Buffer body;
        SocketError error;
        if (ServerPacketFramer::readPacket(channel, cipher, type, body, error) !=
            ServerPacketFramer::Result::Packet) {
            break;
        }
        (void)body.readUnsignedByte();
    }
    return 0;
}
