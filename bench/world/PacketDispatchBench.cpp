// 100-packet ticks of fixed-size server packets (camera, shakes, zone
// bases, destination, audio, hint arrows, pings, server ticks) through
// Client::processServerPacket from an in-process queue. Beside it, in the
// same run: the same fields read straight from Buffer, and a memcpy of the
// bodies, the floors of decoding and of touching the bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gameserver/ServerPacketEncoder.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ServerPacketSource.h"
#include "web/ErrorReporter.h"

namespace {

using mrth::tarnwick::Buffer;
using mrth::tarnwick::Client;
using mrth::tarnwick::InProcessPacketQueue;
using mrth::test::ServerPacket;
namespace sp = mrth::test::serverpacket;

std::vector<ServerPacket> tickMix() {
    const std::vector<ServerPacket> kinds = {sp::cameraPosition({40, 41, 200, 3, 100}),
                                             sp::cameraTarget({44, 45, 100, 3, 100}),
                                             sp::cameraShake(1, 3, 8, 4),
                                             sp::zoneBase(5, 6),
                                             sp::destination(30, 31),
                                             sp::soundEffect(300, 1, 0),
                                             sp::song(20),
                                             sp::hintArrow(2, 3210, 3220, 30),
                                             sp::ping(11, 22),
                                             sp::serverTick(),
                                             sp::minimapState(0),
                                             sp::cameraMode(1)};
    std::vector<ServerPacket> mix;
    for (std::size_t i = 0; mix.size() < Client::MaxPacketsPerCycle; ++i)
        mix.push_back(kinds[i % kinds.size()]);
    return mix;
}

std::size_t totalBytes(const std::vector<ServerPacket>& mix) {
    std::size_t bytes = 0;
    for (const ServerPacket& packet : mix) bytes += packet.second.size();
    return bytes;
}

Buffer bodyOf(const std::vector<std::uint8_t>& bytes) {
    Buffer body(bytes.size());
    if (!bytes.empty()) std::memcpy(body.data(), bytes.data(), bytes.size());
    body.setPosition(0);
    return body;
}

void BM_DispatchTick(benchmark::State& state) {
    static mrth::ErrorReporter reporter;
    Client client(reporter);
    InProcessPacketQueue queue;
    client.setServerPacketSource(&queue);
    client.setGameState(Client::GameStateInGame);
    const std::vector<ServerPacket> mix = tickMix();
    for (auto _ : state) {
        state.PauseTiming();
        for (const ServerPacket& packet : mix) queue.push(packet.first, bodyOf(packet.second));
        state.ResumeTiming();
        for (int i = 0; i < Client::MaxPacketsPerCycle && client.processServerPacket(); ++i) {
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mix.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(totalBytes(mix)));
}
BENCHMARK(BM_DispatchTick);

// The floor: every body's bytes read one by one from its Buffer.
void BM_ReferenceBufferReads(benchmark::State& state) {
    const std::vector<ServerPacket> mix = tickMix();
    std::vector<Buffer> bodies;
    for (const ServerPacket& packet : mix) bodies.push_back(bodyOf(packet.second));
    for (auto _ : state) {
        int sum = 0;
        for (Buffer& body : bodies) {
            body.setPosition(0);
            while (body.remaining() > 0) sum += body.readUnsignedByte();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mix.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(totalBytes(mix)));
}
BENCHMARK(BM_ReferenceBufferReads);

void BM_ReferenceMemcpy(benchmark::State& state) {
    const std::vector<ServerPacket> mix = tickMix();
    std::vector<std::uint8_t> out(totalBytes(mix));
    for (auto _ : state) {
        std::size_t at = 0;
        for (const ServerPacket& packet : mix) {
            if (packet.second.empty()) continue;
            std::memcpy(out.data() + at, packet.second.data(), packet.second.size());
            at += packet.second.size();
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mix.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(totalBytes(mix)));
}
BENCHMARK(BM_ReferenceMemcpy);

}  // namespace

BENCHMARK_MAIN();
