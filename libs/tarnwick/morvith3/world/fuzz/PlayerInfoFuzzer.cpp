// Any bytes as the body of server packet 36 for a logged-in client: the
// reader must refuse what does not fit, never read past the body, and leave
// lists that name only filled slots; the players are then stepped.
#include "tarnwick/morvith3/world/fuzz/EntityFuzzClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mrth::tarnwick;
    Client& client = fuzz::entityFuzzClient();
    fuzz::resetEntityFuzzClient(client);
    Buffer packet = fuzz::bufferOf(data, size);
    (void)client.readPlayerInfo(packet);
    if (client.localPlayerCount() + client.externalPlayerCount() != Client::MaxPlayers - 1)
        __builtin_trap();
    fuzz::checkAndStep(client);
    return 0;
}
