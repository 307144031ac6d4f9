/*
 * Copies each packet's type and body bytes, from the start to the body's current position.
 */
#include "packetcapture/PacketCapture.h"

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::test {

void PacketCapture::sendPacket(std::int32_t type, const tarnwick::Buffer& body) {
    Packet& packet = m_packets.emplace_back();
    packet.type = type;
    // A null body leaves the payload empty.
    if (body.data() != nullptr) packet.payload.assign(body.data(), body.data() + body.position());
}

}  // namespace mrth::test
