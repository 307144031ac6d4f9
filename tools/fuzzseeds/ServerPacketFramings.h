#pragma once
// Server packets of every framing (fixed, one- and two-byte lengths, a
// two-byte type header), shared by the server stream and reader seeds.

#include <cstdint>
#include <vector>

#include "core/IsaacRandom.h"
#include "scriptedpeer/ServerPacketEncoder.h"

namespace mrth::test {

inline void AppendEveryFraming(std::vector<std::uint8_t>& out, IsaacRandom& cipher) {
    using Bytes = std::vector<std::uint8_t>;
    (void)ServerPacketEncoder::appendPacket(out, 2, Bytes(14, 1), cipher);
    (void)ServerPacketEncoder::appendPacket(out, 20, Bytes(5, 2), cipher);
    (void)ServerPacketEncoder::appendPacket(out, 20, Bytes(), cipher);
    (void)ServerPacketEncoder::appendPacket(out, 0, Bytes(300, 3), cipher);
    (void)ServerPacketEncoder::appendPacket(out, 5, Bytes(6, 4), cipher,
                                            ServerPacketEncoder::TypeBytes::Two);
    (void)ServerPacketEncoder::appendPacket(out, 70, Bytes(9, 5), cipher);
}

}  // namespace mrth::test
