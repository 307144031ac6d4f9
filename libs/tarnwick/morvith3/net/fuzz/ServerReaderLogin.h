#pragma once
// The login fuzz_server_reader's peer plays before it sends the input, and
// the server stream the input's packet types are enciphered with: shared
// with the seed builder (tools/fuzzseeds), so that its seeds frame as the
// reader reads them.
#include <array>
#include <cstdint>
#include <vector>

#include "core/IsaacRandom.h"
#include "scriptedpeer/LoginReplyEncoder.h"

namespace mrth::test::serverreader {

constexpr std::array<std::uint32_t, 4> LoginSeeds{0x52454144, 0x45520001, 0x00020003, 0x00040005};
constexpr std::uint32_t SeedOffset = 977;
constexpr std::uint64_t ServerKey = 0x0123456789ABCDEFull;

inline std::vector<std::uint8_t> LoginBlock() {
    return {'r', 'e', 'a', 'd', 'e', 'r', ' ', 'l', 'o', 'g', 'i', 'n'};
}

// Reply 2 with a first packet of an empty fixed body.
inline LoginReplyFields LoginReply() {
    LoginReplyFields fields;
    fields.localPlayerIndex = 1;
    fields.firstPacketType = 11;
    return fields;
}

// The server's stream after its seeding and the reply.
inline IsaacRandom StreamAfterLogin() {
    std::array<std::uint32_t, 4> seeds = LoginSeeds;
    for (std::uint32_t& seed : seeds) seed += SeedOffset;
    IsaacRandom cipher;
    cipher.Init(seeds);
    static_cast<void>(LoginReplyEncoder::loggedIn(LoginReply(), cipher));
    return cipher;
}

}  // namespace mrth::test::serverreader
