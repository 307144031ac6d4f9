// 100-packet ticks of fixed-size server packets (camera, shakes, zone
// bases, destination, audio, hint arrows, pings, server ticks), and of
// value packets (variables, stats, inventories, timers, chat settings,
// private messages), through Client::processServerPacket from an
// in-process queue. Beside them, in the same run: the same fields read
// straight from Buffer, and a memcpy of the bodies, the floors of decoding
// and of touching the bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gameserver/InterfacePacketEncoder.h"
#include "gameserver/ServerPacketEncoder.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ServerPacketSource.h"
#include "web/ErrorReporter.h"

namespace {

using mrth::tarnwick::Buffer;
using mrth::tarnwick::Client;
using mrth::tarnwick::InProcessPacketQueue;
using mrth::test::ServerPacket;
namespace sp = mrth::test::serverpacket;

// Ticks queued at once outside the timing.
constexpr std::int32_t TicksPerBatch = 64;

std::vector<ServerPacket> repeatToTick(const std::vector<ServerPacket>& kinds) {
    std::vector<ServerPacket> mix;
    for (std::size_t i = 0; mix.size() < Client::MaxPacketsPerCycle; ++i)
        mix.push_back(kinds[i % kinds.size()]);
    return mix;
}

std::unique_ptr<mrth::tarnwick::HuffmanCodec> plainCodec() {
    const std::vector<std::uint8_t> lengths = sp::plainHuffmanLengths();
    Buffer file(lengths.size());
    file.appendBytes(lengths.data(), lengths.size());
    file.setPosition(0);
    return std::make_unique<mrth::tarnwick::HuffmanCodec>(file);
}

// Private messages carry distinct ids, so none is dropped as a repeat.
std::vector<ServerPacket> valueMix() {
    auto codec = plainCodec();
    std::vector<ServerPacket> kinds = {sp::varpByte(5, 3),
                                       sp::varpInt(6, 123456),
                                       sp::stat(3, 40, 40000),
                                       sp::partialInventory(-1, 93, {{2, 11, 7}, {5, 12, 300}}),
                                       sp::fullInventory(-1, 94, {{0, 12, 1}, {0, 13, 2}}),
                                       sp::value56(2500),
                                       sp::value27(-3),
                                       sp::countdown(10),
                                       sp::chatSettings(1, 2)};
    for (int i = 0; i < 3; ++i)
        kinds.push_back(sp::privateMessage(*codec, "Ash", 1, i, 0, "hello there friend"));
    return kinds;
}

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
    return repeatToTick(kinds);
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

void dispatchTicks(benchmark::State& state, const std::vector<ServerPacket>& mix,
                   bool distinctMessageIds) {
    static mrth::ErrorReporter reporter;
    Client client(reporter);
    InProcessPacketQueue queue;
    client.setServerPacketSource(&queue);
    client.setGameState(Client::GameStateInGame);
    client.setHuffmanCodec(plainCodec());
    std::int32_t messageId = 0;
    // The ticks' packets are queued a batch at a time outside the timing:
    // one pause per batch rather than one per tick, whose own cost would
    // stand beside a tick of a few microseconds.
    std::int32_t queuedTicks = 0;
    for (auto _ : state) {
        if (queuedTicks == 0) {
            state.PauseTiming();
            for (; queuedTicks < TicksPerBatch; ++queuedTicks) {
                for (const ServerPacket& packet : mix) {
                    Buffer body = bodyOf(packet.second);
                    // A fresh message id (the medium after the sender and short).
                    if (distinctMessageIds && packet.first == 45) {
                        body.setPosition(0);
                        (void)body.readString();
                        body.setPosition(body.position() + 2);
                        body.writeMedium(++messageId & 0xFFFFFF);
                        body.setPosition(0);
                    }
                    queue.push(packet.first, std::move(body));
                }
            }
            state.ResumeTiming();
        }
        // One tick: its packets, as many as a cycle takes.
        for (std::size_t i = 0; i < mix.size() && client.processServerPacket(); ++i) {
        }
        --queuedTicks;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mix.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(totalBytes(mix)));
}

void BM_DispatchTick(benchmark::State& state) {
    dispatchTicks(state, tickMix(), false);
}
BENCHMARK(BM_DispatchTick);

void BM_DispatchValueTick(benchmark::State& state) {
    dispatchTicks(state, repeatToTick(valueMix()), true);
}
BENCHMARK(BM_DispatchValueTick);

// The floor: every body's bytes read one by one from its Buffer.
void referenceBufferReads(benchmark::State& state, const std::vector<ServerPacket>& mix) {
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

void BM_ReferenceBufferReads(benchmark::State& state) {
    referenceBufferReads(state, tickMix());
}
BENCHMARK(BM_ReferenceBufferReads);

void BM_ReferenceValueBufferReads(benchmark::State& state) {
    referenceBufferReads(state, repeatToTick(valueMix()));
}
BENCHMARK(BM_ReferenceValueBufferReads);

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
