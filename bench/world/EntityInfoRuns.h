#pragma once
// What the entity-info benchmarks share around their reads: a client with
// its local player placed, packets copied into buffers, and the timed run
// over two packets that alternate.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "entityupdates/PlayerInfoEncoder.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/Client.h"
#include "web/ErrorReporter.h"

namespace mrth::bench {

using Packets = std::array<std::vector<std::uint8_t>, 2>;

inline tarnwick::Buffer bufferOf(const std::vector<std::uint8_t>& bytes) {
    tarnwick::Buffer buffer(bytes.size());
    std::memcpy(buffer.data(), bytes.data(), bytes.size());
    buffer.setPosition(0);
    return buffer;
}

// A client in region (3200, 3200) with local player 1 at (3250, 3250),
// introduced by `encoder` (which goes on to encode the later packets).
struct LoadedClient {
    ErrorReporter reporter;
    std::unique_ptr<tarnwick::Client> client;

    void placeLocalPlayer(tarnwick::test::PlayerInfoEncoder& encoder) {
        client = std::make_unique<tarnwick::Client>(reporter);
        client->setRegionBase(3200, 3200);
        client->setLocalPlayerIndex(1);
        tarnwick::Buffer init = bufferOf(encoder.encodeInit(1, 0, 3250, 3250, {}));
        (void)client->initPlayerInfo(init);
    }
};

inline void setPacketBytes(benchmark::State& state, const Packets& packets) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(packets[0].size()));
}

// The two packets read by `read(packet)` in turn, a client cycle each.
template <typename Read>
void readAlternating(benchmark::State& state, tarnwick::Client& client, const Packets& packets,
                     Read read) {
    std::size_t turn = 0;
    std::int32_t cycle = 1;
    for (auto _ : state) {
        client.setCycleCount(++cycle);
        tarnwick::Buffer packet = bufferOf(packets[turn]);
        if (!read(packet)) state.SkipWithError("refused");
        turn ^= 1;
    }
    setPacketBytes(state, packets);
}

}  // namespace mrth::bench
