// Region packets for a logged-in client: the first byte chooses packet 0
// (even) or 1 (odd), the body follows. A packet taken starts the load,
// which builds at once (no maps archive: every square is absent). Nothing
// may read past the body; a refused packet changes no slot list.
#include <cstring>

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ServerPacketSource.h"
#include "web/ErrorReporter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mrth::tarnwick;
    if (size < 1) return 0;
    static mrth::ErrorReporter reporter;
    static InProcessPacketQueue queue;
    static Client& client = []() -> Client& {
        static Client made{reporter};
        made.setServerPacketSource(&queue);
        return made;
    }();
    client.setGameState(Client::GameStateInGame);
    Buffer body(size - 1);
    if (size > 1) std::memcpy(body.data(), data + 1, size - 1);
    body.setPosition(0);
    const std::size_t slotsBefore = client.region().slotCount();
    if (!client.rebuildRegion((data[0] & 1) != 0, body)) {
        if (client.region().slotCount() != slotsBefore) __builtin_trap();
        return 0;
    }
    if (client.gameState() == Client::GameStateLoadingRegion) client.updateRegionLoading();
    return 0;
}
