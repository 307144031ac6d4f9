#pragma once
// Driving one server packet through the client's handlers, and the plain
// Huffman code (8 bits a byte) the fake game server's chat packets use.

#include <memory>

#include "gameserver/InterfacePacketEncoder.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/world/Client.h"

namespace mrth::tarnwick::worldtest {

// True when the body was read without overrunning it.
inline bool HandlePacket(Client& client, const mrth::test::ServerPacket& packet) {
    Buffer body(packet.second.size());
    if (!packet.second.empty()) body.appendBytes(packet.second.data(), packet.second.size());
    body.setPosition(0);
    (void)client.handleServerPacket(packet.first, body);
    return !body.hasOverrun();
}

inline std::unique_ptr<HuffmanCodec> PlainHuffmanCodec() {
    const std::vector<std::uint8_t> lengths = mrth::test::serverpacket::plainHuffmanLengths();
    Buffer file(lengths.size());
    file.appendBytes(lengths.data(), lengths.size());
    file.setPosition(0);
    return std::make_unique<HuffmanCodec>(file);
}

}  // namespace mrth::tarnwick::worldtest
