// Any bytes as NPC packets for a logged-in client. The first byte chooses:
// 0 one packet 100, 1 one packet 101, 2 packet 101 then the one-off NPC and
// player packets (12, 13, 16, 22, 86) from the rest, each body taken at its
// fixed size. Nothing may read past a body, and the NPC list must name only
// filled slots; the NPCs are then stepped.
#include "tarnwick/morvith3/world/fuzz/EntityFuzzClient.h"

namespace {

using mrth::tarnwick::Buffer;
using mrth::tarnwick::Client;

// Body sizes of 12, 13, 16, 22 and 86.
constexpr std::size_t OneOffSizes[5] = {5, 8, 8, 0, 9};

void runOneOffs(Client& client, const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        const std::size_t kind = data[at++] % 5;
        const std::size_t length = std::min(OneOffSizes[kind], size - at);
        Buffer body = mrth::tarnwick::fuzz::bufferOf(data + at, length);
        at += length;
        switch (kind) {
            case 0:
                (void)client.readNpcSequence(body);
                break;
            case 1:
                (void)client.readPlayerSpotAnimation(body);
                break;
            case 2:
                (void)client.readNpcSpotAnimation(body);
                break;
            case 3:
                client.stopAllSequences();
                break;
            default:
                (void)client.readNpcHeadIconOverride(body);
                break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mrth::tarnwick;
    if (size == 0) return 0;
    Client& client = fuzz::entityFuzzClient();
    fuzz::resetEntityFuzzClient(client);
    const std::uint8_t mode = data[0] % 3;
    client.setCycleCount(client.cycleCount() + 1);
    if (mode < 2) {
        Buffer packet = fuzz::bufferOf(data + 1, size - 1);
        (void)client.readNpcInfo(packet, mode == 1);
    } else if (size >= 2) {
        // The packet is as long as its second byte says (or all that is left).
        const std::size_t length = std::min<std::size_t>(data[1], size - 2);
        Buffer packet = fuzz::bufferOf(data + 2, length);
        (void)client.readNpcInfo(packet, true);
        runOneOffs(client, data + 2 + length, size - 2 - length);
    }
    fuzz::checkAndStep(client);
    return 0;
}
