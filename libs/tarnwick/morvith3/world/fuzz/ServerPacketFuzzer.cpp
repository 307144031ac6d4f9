// Server packets for a logged-in client through the dispatcher, over an
// in-process queue: records of type (one byte) and body length (two bytes,
// big-endian) then the body. Nothing may read past a body; after a refused
// or ending packet the client has left the game.
#include <cstring>

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ServerPacketSource.h"
#include "web/ErrorReporter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mrth::tarnwick;
    static mrth::ErrorReporter reporter;
    static InProcessPacketQueue queue;
    static Client& client = []() -> Client& {
        static Client made{reporter};
        made.setServerPacketSource(&queue);
        // Chat texts decode with a code of 8 bits a byte.
        Buffer lengths(256);
        for (int i = 0; i < 256; ++i) lengths.writeByte(8);
        lengths.setPosition(0);
        made.setHuffmanCodec(std::make_unique<HuffmanCodec>(lengths));
        return made;
    }();
    client.setGameState(Client::GameStateInGame);
    std::size_t at = 0;
    while (size - at >= 3) {
        const int type = data[at];
        const std::size_t length =
            std::min<std::size_t>(data[at + 1] << 8 | data[at + 2], size - at - 3);
        Buffer body(length);
        if (length > 0) std::memcpy(body.data(), data + at + 3, length);
        body.setPosition(0);
        queue.push(type, std::move(body));
        at += 3 + length;
    }
    for (int i = 0; i < Client::MaxPacketsPerCycle && client.gameState() == Client::GameStateInGame;
         ++i) {
        if (!client.processServerPacket()) break;
    }
    InboundPacket rest;
    while (queue.receive(rest)) rest.freeBody();
    return 0;
}
