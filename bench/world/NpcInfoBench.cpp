// Server packet 100 in a busy area: 250 NPCs in view, every one walking or
// running a step, 200 of them with update blocks (100 a sequence and a
// hitsplat with a health bar, 50 an overhead line, 50 an interaction and a
// tile to face), through Client::readNpcInfo with definitions from empty
// archives (defaults). Two packets alternate (east, then back west) so every
// iteration starts from the same state. Beside it, in the same run, the
// reference: a plain loop reading the same bits and the same update blocks
// into flat records, keeping its own list of the NPCs in view.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EntityInfoRuns.h"
#include "FlatEntityRecords.h"
#include "entityupdates/NpcInfoEncoder.h"
#include "entityupdates/PlayerInfoEncoder.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/Client.h"

namespace {

using mrth::bench::bufferOf;
using mrth::bench::FlatHits;
using mrth::tarnwick::Buffer;
using mrth::tarnwick::Client;
using mrth::tarnwick::test::NpcAddition;
using mrth::tarnwick::test::NpcInfoEncoder;
using mrth::tarnwick::test::NpcMove;

// Times Client::readNpcInfo against a hand-written reader of the same packets. makeLoad places the
// local player, has the client read a packet that adds the NPCs, then encodes two movement packets
// with the same encoder, whose list has to match the client's. Those packets add and remove nobody
// and their steps cancel out, so they can be replayed in turn. The flat reader starts from a copy
// of the encoder's list and reads the bit-packed steps and additions, then the update blocks in
// the order they were flagged.
constexpr std::int32_t NpcsInView = 250;
constexpr std::int32_t Sequences = 100;  // with hits
constexpr std::int32_t Sayers = 50;
constexpr std::int32_t Facers = 50;

struct Load : mrth::bench::LoadedClient {
    std::vector<std::uint8_t> additions;
    mrth::bench::Packets packets;
    // The NPC indices in the order the packets step through them; the flat reader needs it because
    // a step carries no index.
    std::vector<std::int32_t> listed;
};

std::unique_ptr<Load> makeLoad() {
    auto load = std::make_unique<Load>();
    mrth::tarnwick::test::PlayerInfoEncoder players;
    load->placeLocalPlayer(players);
    Client& client = *load->client;

    NpcInfoEncoder encoder;
    std::vector<NpcAddition> adds;
    for (std::int32_t i = 0; i < NpcsInView; ++i) {
        NpcAddition add;
        // Spaced indices from 10 to 1753, none repeated. The offsets stay within -14..14, inside
        // the -16..15 that five bits hold: NPC 30 gets index 220, dx -13 and dy -13.
        add.index = 10 + i * 7;
        add.typeId = 1 + i % 40;
        add.dx = i % 29 - 14;
        add.dy = i / 29 - 14;
        add.facing = i % 8;
        adds.push_back(add);
    }
    load->additions = encoder.encode({}, adds, false);
    client.setCycleCount(1);
    Buffer first = bufferOf(load->additions);
    // A refused packet would leave nobody in view for the later ones to move, so the setup stops
    // here.
    if (!client.readNpcInfo(first, false)) std::abort();

    for (std::size_t direction = 0; direction < 2; ++direction) {
        std::map<std::int32_t, NpcMove> moves;
        for (std::int32_t i = 0; i < NpcsInView; ++i) {
            NpcMove move;
            // Every third NPC runs, 84 of the 250. A runner takes two steps east and then two back
            // west, so it too ends where it began.
            const bool run = i % 3 == 0;
            // East then west: direction codes 4 and 3.
            const std::int32_t step = direction == 0 ? 4 : 3;
            move.kind = run ? NpcMove::Kind::Run : NpcMove::Kind::Walk;
            move.direction = step;
            move.secondDirection = step;
            if (i < Sequences) {
                move.blocks.sequence = mrth::tarnwick::test::SequenceRecord{800 + i % 20, 0};
                move.blocks.hits = mrth::tarnwick::test::HitsRecord{{{1, i % 30, -1, -1, 0}},
                                                                    {{1, false, 20, 0, 30, 20}}};
            } else if (i < Sequences + Sayers) {
                move.blocks.say = "Halt! Who goes there?";
            } else if (i < Sequences + Sayers + Facers) {
                // Each faces the next NPC's index; % and * bind equally from the left, so NPC 150
                // gets 10 + 151 * 7 = 1067.
                move.blocks.interacting = 10 + (i + 1) % NpcsInView * 7;
                move.blocks.faceCoord = mrth::tarnwick::test::FaceCoordRecord{3251, 3249, false};
            }
            // Set exactly for the NPCs given blocks above; the last 50 only move.
            move.update = i < Sequences + Sayers + Facers;
            moves[10 + i * 7] = move;
        }
        load->packets[direction] = encoder.encode(moves, {}, false);
    }
    load->listed = encoder.listed();
    return load;
}

void BM_ReadNpcInfo(benchmark::State& state) {
    const auto load = makeLoad();
    Client& client = *load->client;
    mrth::bench::readAlternating(state, client, load->packets,
                                 [&](Buffer& packet) { return client.readNpcInfo(packet, false); });
    // Losing NPCs would make each read cheaper, so the count is checked before the time is
    // accepted.
    if (client.npcCount() != NpcsInView) state.SkipWithError("NPCs lost");
}
BENCHMARK(BM_ReadNpcInfo);

// The reference's records.
struct FlatNpcStep {
    std::int32_t index = 0;
    std::uint8_t kind = 0;  // 0 stays, 1 update only, 2 walk, 3 run or crawl, 4 removed
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    bool running = false;
};

struct FlatNpcAddition {
    std::int32_t index = 0;
    std::int32_t typeId = 0;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t extraId = 0;
    std::uint8_t facing = 0;
    bool teleport = false;
    bool update = false;
};

// Records are reused between packets without a reset, so a field belongs to the latest block only
// if its bit is set in mask.
struct FlatNpcBlocks {
    std::int32_t index = 0;
    std::int32_t mask = 0;
    std::int32_t sequence = -1;
    std::int32_t sequenceDelay = 0;
    // Eight slots of two values each, side by side: slot s is at 2s and 2s + 1.
    std::array<std::int32_t, 16> headIcons{};
    std::int32_t optionMask = 0;
    std::int32_t interacting = -1;
    std::int32_t spotAnim = -1;
    std::int32_t spotAnimWord = 0;
    FlatHits hits;
    std::array<std::int32_t, 6> colourOverride{};
    std::int32_t combatLevel = -1;
    std::string name;
    std::string say;
    std::array<std::int32_t, 7> forcedMove{};
    std::int32_t transform = -1;
    std::int32_t faceX = 0;
    std::int32_t faceY = 0;
    bool faceInstantly = false;
};

// Turns a five-bit value into a signed offset: 0..15 stay, 16..31 become -16..-1, so 18 gives -14.
std::int32_t signedDelta(std::uint32_t value) {
    const auto v = static_cast<std::int32_t>(value);
    return v > 15 ? v - 32 : v;
}

// Every block the decoder knows, in its order, but for the movement
// sequences and the two model overrides (they need the NPC type's list
// lengths); the benchmark's packets carry none of those.
bool readFlatNpcBlocks(Buffer& in, FlatNpcBlocks& out) {
    // The mask grows from one to three bytes: 0x8 announces the second, and 0x1000, a bit of that
    // second byte, the third. A sequence with hits needs only 0x11, so one byte holds it.
    std::int32_t mask = in.readUnsignedByte();
    if (mask & 0x8) mask += in.readUnsignedByte() << 8;
    if (mask & 0x1000) mask += in.readUnsignedByte() << 16;
    out.mask = mask;
    // These blocks cannot be stepped over without knowing their length, and every later field
    // would then be read from the wrong place, so the whole block is refused.
    if (mask & (0x10000 | 0x800 | 0x4000)) return false;
    // From here the tests follow the order of the fields in the packet, not the order of the bits;
    // swapping two of them would read one field's bytes as another's.
    if (mask & 0x10) {
        out.sequence = in.readUnsignedShortAdd128();
        out.sequenceDelay = in.readUnsignedByteNeg();
    }
    if (mask & 0x20000) {
        const std::int32_t flags = in.readUnsignedByte();
        // An absent slot takes no bytes and is stored as -1, -1. The second value is sent one
        // higher than it is stored, so a sent 0 also gives -1.
        for (std::size_t slot = 0; slot < 8; ++slot) {
            const bool present = (flags & (1 << slot)) != 0;
            out.headIcons[slot * 2] = present ? in.readSmartInt() : -1;
            out.headIcons[slot * 2 + 1] = present ? in.readUnsignedSmart() - 1 : -1;
        }
    }
    if (mask & 0x2000) out.optionMask = in.readUnsignedByteAdd128();
    if (mask & 0x4) {
        // Read in its own statement because the operands of + may be evaluated in either order,
        // while the low 16 bits come first in the packet.
        const std::int32_t low = in.readUnsignedShortLE();
        out.interacting = low + (in.readUnsignedByte128Minus() << 16);
    }
    if (mask & 0x20) {
        out.spotAnim = in.readUnsignedShortAdd128();
        out.spotAnimWord = in.readInt();
    }
    if (mask & 0x1) readFlatHits(in, true, out.hits);
    if (mask & 0x8000) {
        // A braced list is evaluated from left to right, so the reads keep the packet's order; the
        // forced move below relies on this too.
        out.colourOverride = {in.readUnsignedShortAdd128(), in.readUnsignedShort(),
                              in.readUnsignedByte(),        in.readUnsignedByteNeg(),
                              in.readUnsignedByteNeg(),     in.readUnsignedByte()};
    }
    if (mask & 0x200) out.combatLevel = in.readInt();
    if (mask & 0x100) out.name = in.readString();
    if (mask & 0x2) out.say = in.readString();
    if (mask & 0x400) {
        out.forcedMove = {in.readUnsignedByte128Minus(), in.readUnsignedByteNeg(),
                          in.readUnsignedByte(),         in.readUnsignedByte128Minus(),
                          in.readUnsignedShortLE(),      in.readUnsignedShortLE(),
                          in.readUnsignedShortLE()};
    }
    if (mask & 0x40) out.transform = in.readUnsignedShort();
    if (mask & 0x80) {
        out.faceX = in.readUnsignedShortLEAdd128();
        out.faceY = in.readUnsignedShortLEAdd128();
        out.faceInstantly = in.readUnsignedByte() != 0;
    }
    // Overrun is tested once, after all the reads, so the fields of a refused block may hold junk.
    return !in.hasOverrun();
}

// Reference: the same packet read into flat records.
void BM_ReadNpcInfoFlat(benchmark::State& state) {
    const auto load = makeLoad();
    // A copy, since the loop compacts and extends it while reading.
    std::vector<std::int32_t> listed = load->listed;
    // The step count is sent in eight bits, so it cannot exceed 255.
    std::vector<FlatNpcStep> steps(256);
    std::vector<FlatNpcAddition> additions;
    additions.reserve(256);
    std::vector<std::int32_t> updates;
    updates.reserve(512);
    std::vector<FlatNpcBlocks> blocks(512);
    std::size_t turn = 0;
    for (auto _ : state) {
        Buffer packet = bufferOf(load->packets[turn]);
        updates.clear();
        additions.clear();
        packet.beginBitAccess();
        const auto count = static_cast<std::size_t>(packet.readBits(8));
        // The count covers the front of the list; more steps than listed NPCs would have no index
        // to go with. Any NPCs past the count are dropped by the resize below.
        if (count > listed.size()) std::abort();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count; ++i) {
            FlatNpcStep& step = steps[i];
            step.index = listed[i];
            step.kind = 0;
            if (packet.readBits(1) != 0) {
                const std::uint32_t kind = packet.readBits(2);
                // Shifts the sent code up by one to leave 0 for NPCs that stay: 0, 1, 2 and 3
                // become 1, 2, 3 and 4.
                step.kind = static_cast<std::uint8_t>(kind == 3 ? 4 : kind + 1);
                if (kind == 0) {
                    // This code means an update by itself, so no flag bit follows it.
                    updates.push_back(step.index);
                } else if (kind != 3) {
                    // Only code 2 has the extra bit that tells a run from a single step; && keeps
                    // it from being read for a walk. A walk thus takes 7 bits in all and a run 11.
                    step.running = kind == 2 && packet.readBits(1) == 1;
                    step.first = static_cast<std::uint8_t>(packet.readBits(3));
                    if (step.running) step.second = static_cast<std::uint8_t>(packet.readBits(3));
                    if (packet.readBits(1) == 1) updates.push_back(step.index);
                }
            }
            // Keeps the remaining NPCs in order, in place; kept never passes i, so no entry is
            // overwritten before it is read.
            if (step.kind != 4) listed[kept++] = step.index;
        }
        listed.resize(kept);
        // An addition takes at least 46 bits, so fewer than 28 left cannot hold one. With longer
        // update blocks behind the list, the 0xFFFF index is what ends it.
        while (packet.bitsRemaining() >= 28) {
            const std::uint32_t index = packet.readBits(16);
            if (index == 0xFFFF) break;
            FlatNpcAddition& add = additions.emplace_back();
            add.index = static_cast<std::int32_t>(index);
            add.update = packet.readBits(1) == 1;
            add.typeId = static_cast<std::int32_t>(packet.readBits(14));
            // dy comes before dx in the packet, with the teleport and extra id bits between them.
            add.dy = signedDelta(packet.readBits(5));
            add.teleport = packet.readBits(1) == 1;
            add.extraId =
                packet.readBits(1) == 1 ? static_cast<std::int32_t>(packet.readBits(32)) : 0;
            add.dx = signedDelta(packet.readBits(5));
            add.facing = static_cast<std::uint8_t>(packet.readBits(3));
            // Newcomers go behind the NPCs kept, the order in which the next packet steps through
            // them.
            listed.push_back(add.index);
            if (add.update) updates.push_back(add.index);
        }
        packet.endBitAccess();
        // A block does not name its NPC, so the blocks are matched to updates by position: flagged
        // steps first, then flagged additions.
        for (std::size_t u = 0; u < updates.size(); ++u) {
            blocks[u].index = updates[u];
            if (!readFlatNpcBlocks(packet, blocks[u])) std::abort();
        }
        benchmark::DoNotOptimize(steps.data());
        benchmark::DoNotOptimize(blocks.data());
        turn ^= 1;
    }
    // Counts the first packet's size for every iteration; the two differ only in their direction
    // codes.
    mrth::bench::setPacketBytes(state, load->packets);
}
BENCHMARK(BM_ReadNpcInfoFlat);

}  // namespace

BENCHMARK_MAIN();
