// Server packet 36 at full load: 255 players in view walking or running
// (2047 indices over the four passes, the rest skipped), with 100
// appearance blocks, 50 chat blocks and hitsplats and health bars, through
// Client::readPlayerInfo with definitions from empty archives (defaults).
// Two packets alternate (east, then back west) so every iteration starts
// from the same state. Beside it, in the same run, the reference: the same
// bit fields read by Buffer::readBits alone, the floor of the bit stream.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "entityupdates/PlayerInfoEncoder.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/world/Client.h"
#include "web/ErrorReporter.h"

namespace {

using mrth::tarnwick::Buffer;
using mrth::tarnwick::Client;
using mrth::tarnwick::HuffmanCodec;
using mrth::tarnwick::test::PlayerInfoEncoder;
using mrth::tarnwick::test::PlayerRecord;
using Kind = PlayerRecord::Kind;

constexpr std::int32_t LocalPlayers = 255;
constexpr std::int32_t Appearances = 100;
constexpr std::int32_t Chats = 50;

Buffer bufferOf(const std::vector<std::uint8_t>& bytes) {
    Buffer buffer(bytes.size());
    std::memcpy(buffer.data(), bytes.data(), bytes.size());
    buffer.setPosition(0);
    return buffer;
}

struct Load {
    mrth::ErrorReporter reporter;
    std::unique_ptr<Client> client;
    std::array<std::vector<std::uint8_t>, 2> packets;
    std::array<std::vector<std::uint8_t>, 2> widths;
};

std::vector<std::uint8_t> compressed(HuffmanCodec& codec, const char* text) {
    Buffer out(128);
    out.setPosition(0);
    codec.encode(out, text);
    return {out.data(), out.data() + out.position()};
}

std::unique_ptr<Load> makeLoad() {
    auto load = std::make_unique<Load>();
    load->client = std::make_unique<Client>(load->reporter);
    Client& client = *load->client;
    client.setRegionBase(3200, 3200);
    client.setLocalPlayerIndex(1);
    auto codec = std::make_unique<HuffmanCodec>();
    std::array<std::uint8_t, 256> lengths;
    lengths.fill(8);
    (void)codec->build(lengths);
    HuffmanCodec& chatCodec = *codec;
    client.setHuffmanCodec(std::move(codec));

    PlayerInfoEncoder encoder;
    Buffer init = bufferOf(encoder.encodeInit(1, 0, 3250, 3250, {}));
    (void)client.initPlayerInfo(init);
    // Players 2..255 come into view with an appearance each.
    std::map<std::int32_t, PlayerRecord> adds;
    for (std::int32_t index = 2; index <= LocalPlayers; ++index) {
        PlayerRecord add;
        add.kind = Kind::Add;
        add.x = 3220 + index % 60;
        add.y = 3220 + index / 60 * 8;
        add.update = true;
        mrth::tarnwick::test::AppearanceRecord look;
        look.name = "Walker " + std::to_string(index);
        add.blocks.appearance = look;
        adds[index] = add;
    }
    Buffer first = bufferOf(encoder.encode(adds));
    (void)client.readPlayerInfo(first);

    for (std::size_t direction = 0; direction < 2; ++direction) {
        std::map<std::int32_t, PlayerRecord> moves;
        for (std::int32_t index = 1; index <= LocalPlayers; ++index) {
            PlayerRecord move;
            const bool run = index % 2 == 0;
            move.kind = run ? Kind::Run : Kind::Walk;
            // East then west: walk codes 4 and 3, run codes 8 and 7.
            move.value = run ? (direction == 0 ? 8 : 7) : (direction == 0 ? 4 : 3);
            move.update = index <= Appearances + Chats;
            if (index <= Appearances) {
                mrth::tarnwick::test::AppearanceRecord look;
                look.name = "Walker " + std::to_string(index);
                look.slots[4] = 0x100 + index;
                move.blocks.appearance = look;
                move.blocks.hits = mrth::tarnwick::test::HitsRecord{{{1, index % 30, -1, -1, 0}},
                                                                    {{1, false, 20, 0, 30, 20}}};
            } else if (index <= Appearances + Chats) {
                move.blocks.chat = mrth::tarnwick::test::PlayerChatRecord{
                    1, 0, 0, 0, compressed(chatCodec, "a few words of chat")};
            }
            moves[index] = move;
        }
        load->packets[direction] = encoder.encode(moves);
        load->widths[direction] = encoder.lastFieldWidths();
    }
    return load;
}

void BM_ReadPlayerInfo(benchmark::State& state) {
    const auto load = makeLoad();
    std::size_t turn = 0;
    std::int32_t cycle = 1;
    for (auto _ : state) {
        load->client->setCycleCount(++cycle);
        Buffer packet = bufferOf(load->packets[turn]);
        benchmark::DoNotOptimize(load->client->readPlayerInfo(packet));
        turn ^= 1;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(load->packets[0].size()));
}
BENCHMARK(BM_ReadPlayerInfo);

// Reference: the same fields of the bit stream, read and summed.
void BM_ReadBitsAlone(benchmark::State& state) {
    const auto load = makeLoad();
    std::size_t turn = 0;
    for (auto _ : state) {
        Buffer packet = bufferOf(load->packets[turn]);
        std::uint32_t sum = 0;
        packet.beginBitAccess();
        for (const std::uint8_t width : load->widths[turn]) {
            if (width == 0) {
                packet.endBitAccess();
                packet.beginBitAccess();
            } else {
                sum += packet.readBits(width);
            }
        }
        packet.endBitAccess();
        benchmark::DoNotOptimize(sum);
        turn ^= 1;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(load->packets[0].size()));
}
BENCHMARK(BM_ReadBitsAlone);

}  // namespace

BENCHMARK_MAIN();
