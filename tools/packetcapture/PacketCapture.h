#pragma once
// Stands in for the server connection of the game client in tests: every
// client packet sent is kept, in order, as its type and payload. The other
// game-state steps do nothing.

#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/world/GameStateServices.h"

namespace mrth::test {

class PacketCapture final : public tarnwick::GameStateServices {
public:
    struct Packet {
        std::int32_t type = 0;
        std::vector<std::uint8_t> payload;
        friend bool operator==(const Packet&, const Packet&) = default;
    };

    void sendPacket(std::int32_t type, const tarnwick::Buffer& body) override;

    const std::vector<Packet>& packets() const { return m_packets; }
    void clear() { m_packets.clear(); }

private:
    std::vector<Packet> m_packets;
};

}  // namespace mrth::test
