#pragma once
// Where the logged-in cycle takes server packets from: the game connection,
// or an in-process queue (tests, fuzzing, benchmarks).

#include <deque>
#include <utility>

#include "tarnwick/morvith3/net/InboundPacket.h"

namespace mrth::tarnwick {

class ServerPacketSource {
public:
    virtual ~ServerPacketSource() = default;
    // The next packet, false when none is queued.
    virtual bool receive(InboundPacket& packet) = 0;
    // False once the connection has ended.
    virtual bool isConnected() const = 0;
};

// Packets queued in memory; connected until closed.
class InProcessPacketQueue final : public ServerPacketSource {
public:
    void push(int type, Buffer&& body) { m_packets.emplace_back(type, std::move(body)); }
    bool receive(InboundPacket& packet) override {
        if (m_packets.empty()) return false;
        packet.moveBuffer(m_packets.front().type(), m_packets.front().body());
        m_packets.pop_front();
        return true;
    }
    bool isConnected() const override { return m_connected; }
    void close() { m_connected = false; }
    std::size_t size() const { return m_packets.size(); }

private:
    std::deque<InboundPacket> m_packets;
    bool m_connected = true;
};

}  // namespace mrth::tarnwick
