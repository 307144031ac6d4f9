// Client packets: building, sealing and returning 10,000 small packets
// through the buffer pools, beside writing the same bytes into a fresh
// malloc block each time.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/IsaacRandom.h"
#include "tarnwick/morvith3/net/OutboundPacket.h"

namespace {

using mrth::tarnwick::Buffer;
using mrth::tarnwick::OutboundPacket;
using mrth::tarnwick::PacketBufferPools;

constexpr int Packets = 10000;
constexpr int WindowStatusType = 12;  // a fixed 5-byte body

std::unique_ptr<mrth::IsaacRandom> Cipher() {
    auto cipher = std::make_unique<mrth::IsaacRandom>();
    const std::array<std::uint32_t, 4> seed{1, 2, 3, 4};
    cipher->Init(seed);
    return cipher;
}

void BM_PacketsBuildSealReturn(benchmark::State& state) {
    PacketBufferPools pools;
    auto cipher = Cipher();
    for (auto _ : state) {
        for (int i = 0; i < Packets; ++i) {
            OutboundPacket packet(WindowStatusType, pools);
            packet.buffer().writeByte(i);
            packet.buffer().writeShort(765);
            packet.buffer().writeShort(503);
            if (!packet.seal(*cipher)) state.SkipWithError("refused");
            // Handed to the writer, sent, and back.
            Buffer sent(std::move(packet.buffer()));
            benchmark::DoNotOptimize(sent.data());
            releasePacketBuffer(sent, pools);
        }
    }
    state.SetItemsProcessed(state.iterations() * Packets);
}
BENCHMARK(BM_PacketsBuildSealReturn);

// The reference: the same six bytes written into a fresh block each time.
void BM_MallocWriteFree(benchmark::State& state) {
    auto cipher = Cipher();
    for (auto _ : state) {
        for (int i = 0; i < Packets; ++i) {
            auto* block = static_cast<std::uint8_t*>(std::malloc(PacketBufferPools::SmallCapacity));
            block[1] = static_cast<std::uint8_t>(i);
            block[2] = 765 >> 8;
            block[3] = 765 & 0xFF;
            block[4] = 503 >> 8;
            block[5] = 503 & 0xFF;
            block[0] = static_cast<std::uint8_t>(WindowStatusType + cipher->Next());
            benchmark::DoNotOptimize(block);
            std::free(block);
        }
    }
    state.SetItemsProcessed(state.iterations() * Packets);
}
BENCHMARK(BM_MallocWriteFree);

}  // namespace

BENCHMARK_MAIN();
