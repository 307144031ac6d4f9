// Server packet 36 at full load: 255 players in view walking or running
// (2047 indices over the four passes, the rest skipped), with 100
// appearance blocks, 50 chat blocks and hitsplats and health bars, through
// Client::readPlayerInfo with definitions from empty archives (defaults).
// Two packets alternate (east, then back west) so every iteration starts
// from the same state. Beside it, in the same run, the reference: the same
// bit fields read by Buffer::readBits, then the same update blocks read
// into flat records (appearances parsed, chats decoded by the same codec).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EntityInfoRuns.h"
#include "FlatEntityRecords.h"
#include "entityupdates/PlayerInfoEncoder.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/world/Client.h"

namespace {

using mrth::bench::bufferOf;
using mrth::tarnwick::Buffer;
using mrth::tarnwick::Client;
using mrth::tarnwick::HuffmanCodec;
using mrth::tarnwick::test::PlayerInfoEncoder;
using mrth::tarnwick::test::PlayerRecord;
using Kind = PlayerRecord::Kind;

// The players split by index into three groups: 1 to 100 carry an appearance and hits, 101 to 150
// carry chat, and 151 to 255 only move.
constexpr std::int32_t LocalPlayers = 255;
constexpr std::int32_t Appearances = 100;
constexpr std::int32_t Chats = 50;

struct Load : mrth::bench::LoadedClient {
    mrth::bench::Packets packets;
    // Bit widths of each packet's fields in reading order, kept so the reference can replay the
    // bit stream without the client's decoding logic. A width of 0 is a break between stretches of
    // bit access, not a field.
    std::array<std::vector<std::uint8_t>, 2> widths;
    std::int32_t updateCount = 0;  // players with update blocks in each packet
    // Not owned: the client holds the codec, so this pointer is good only while that client lives
    // and keeps it.
    HuffmanCodec* codec = nullptr;
};

// Encodes into a 128-byte scratch buffer and returns just the bytes up to the write position, so
// longer chat texts need a larger buffer here.
std::vector<std::uint8_t> compressed(HuffmanCodec& codec, const char* text) {
    Buffer out(128);
    out.setPosition(0);
    codec.encode(out, text);
    return {out.data(), out.data() + out.position()};
}

// Builds a client that has already read the adding packet, then encodes the two moving packets in
// the order they will be read. The same encoder makes all of them, so its picture of the players
// advances along with the client's.
std::unique_ptr<Load> makeLoad() {
    auto load = std::make_unique<Load>();
    PlayerInfoEncoder encoder;
    load->placeLocalPlayer(encoder);
    Client& client = *load->client;
    auto codec = std::make_unique<HuffmanCodec>();
    std::array<std::uint8_t, 256> lengths;
    // 256 codes of 8 bits each fill the code space exactly (256 / 2^8 = 1), so every byte value
    // can be encoded.
    lengths.fill(8);
    (void)codec->build(lengths);
    // Both the reference and the raw pointer are taken before the move below. Moving the
    // unique_ptr hands over ownership but leaves the codec at the same address, so they stay
    // usable.
    HuffmanCodec& chatCodec = *codec;
    load->codec = codec.get();
    client.setHuffmanCodec(std::move(codec));

    // Players 2..255 come into view with an appearance each.
    std::map<std::int32_t, PlayerRecord> adds;
    for (std::int32_t index = 2; index <= LocalPlayers; ++index) {
        PlayerRecord add;
        add.kind = Kind::Add;
        // Spreads the players over rows of 60 tiles, the rows 8 apart. Index 2 stands at (3222,
        // 3220) and index 255 at (3235, 3252), since 255 / 60 is 4 and 255 % 60 is 15.
        add.x = 3220 + index % 60;
        add.y = 3220 + index / 60 * 8;
        add.update = true;
        mrth::tarnwick::test::AppearanceRecord look;
        look.name = "Walker " + std::to_string(index);
        add.blocks.appearance = look;
        adds[index] = add;
    }
    // The client has to read this packet before the timed ones, which move these players and do
    // not add them.
    Buffer first = bufferOf(encoder.encode(adds));
    (void)client.readPlayerInfo(first);

    for (std::size_t direction = 0; direction < 2; ++direction) {
        std::map<std::int32_t, PlayerRecord> moves;
        // Starts at 1, unlike the adds, so the local player moves too.
        for (std::int32_t index = 1; index <= LocalPlayers; ++index) {
            PlayerRecord move;
            // Even indices run and odd ones walk: 127 runners and 128 walkers.
            const bool run = index % 2 == 0;
            move.kind = run ? Kind::Run : Kind::Walk;
            // East then west: walk codes 4 and 3, run codes 8 and 7.
            move.value = run ? (direction == 0 ? 8 : 7) : (direction == 0 ? 4 : 3);
            move.update = index <= Appearances + Chats;
            if (index <= Appearances) {
                mrth::tarnwick::test::AppearanceRecord look;
                look.name = "Walker " + std::to_string(index);
                // From 0x101 to 0x164. The high byte must not be zero, as a zero first byte stands
                // for an empty slot and has no second byte.
                look.slots[4] = 0x100 + index;
                move.blocks.appearance = look;
                move.blocks.hits = mrth::tarnwick::test::HitsRecord{{{1, index % 30, -1, -1, 0}},
                                                                    {{1, false, 20, 0, 30, 20}}};
            } else if (index <= Appearances + Chats) {
                move.blocks.chat = mrth::tarnwick::test::PlayerChatRecord{
                    1, 0, 0, 0, compressed(chatCodec, "a few words of chat")};
            }
            // Counted for one direction only, as both packets update the same 150 players. The
            // reference sizes its records by this count.
            if (direction == 0 && move.update) ++load->updateCount;
            moves[index] = move;
        }
        load->packets[direction] = encoder.encode(moves);
        // Must follow the encode call directly, because the widths describe the last packet
        // encoded.
        load->widths[direction] = encoder.lastFieldWidths();
    }
    return load;
}

void BM_ReadPlayerInfo(benchmark::State& state) {
    // The setup stays outside the timed loop, and each call of the benchmark builds a new client,
    // so no run inherits player state from another.
    const auto load = makeLoad();
    Client& client = *load->client;
    mrth::bench::readAlternating(state, client, load->packets,
                                 [&](Buffer& packet) { return client.readPlayerInfo(packet); });
}
BENCHMARK(BM_ReadPlayerInfo);

// The reference's records.
struct FlatAppearance {
    std::int32_t bodyType = 0;
    std::int32_t headIcons[2] = {};
    std::array<std::int32_t, 12> slots{};
    std::int32_t transform = -1;
    std::array<std::int32_t, 5> colours{};
    std::array<std::int32_t, 7> sequences{};
    std::string name;
    std::int32_t combatLevel = 0;
    std::int32_t skillLevel = 0;
    bool hidden = false;
    std::int32_t overrideWord = 0;
    // Entries 0 to 2 hold the first list and 3 to 5 the second, each as its index byte followed by
    // two values.
    std::array<std::array<std::int32_t, 6>, 12>
        overrides{};  // flags, two lists of index byte and two values
    std::string prefix;
    std::string suffix;
    std::string levelSuffix;
    std::int32_t extra = 0;
};

// One player's update, reused from packet to packet. Only the fields whose mask bit is set are
// written, so the mask tells which of them belong to the latest packet.
struct FlatPlayerBlocks {
    std::int32_t mask = 0;
    std::int32_t spotAnim = -1;
    std::int32_t spotAnimWord = 0;
    FlatAppearance appearance;
    std::array<std::int32_t, 7> forcedMove{};
    mrth::bench::FlatHits hits;
    std::int32_t temporarySpeed = -1;
    std::int32_t chatEffects = 0;
    std::int32_t chatRights = 0;
    std::int32_t chatAutoChat = 0;
    std::string chat;
    std::int32_t moveSpeed = -1;
    std::int32_t sequence = -1;
    std::int32_t sequenceDelay = 0;
    std::array<std::int32_t, 6> colourOverride{};
    std::int32_t faceDirection = -1;
    std::string overhead;
    std::string names[3];
    std::int32_t interacting = -1;
};

// An item override list: a byte of two list indices (15: none), a short each.
void readFlatOverrideList(Buffer& in, std::int32_t* out) {
    // Each half of the byte is an index of its own. For 0xF3 the low half is 3, so a short is read
    // into out[1]; the high half is 15, so out[2] becomes -1 and no bytes are taken for it.
    const std::int32_t indices = in.readUnsignedByte();
    out[0] = indices;
    out[1] = (indices & 0xF) != 15 ? in.readUnsignedShort() : -1;
    out[2] = (indices >> 4) != 15 ? in.readUnsignedShort() : -1;
}

void readFlatAppearance(Buffer& in, FlatAppearance& out) {
    out.bodyType = in.readUnsignedByte();
    out.headIcons[0] = in.readUnsignedByte();
    out.headIcons[1] = in.readUnsignedByte();
    out.transform = -1;
    for (std::size_t slot = 0; slot < out.slots.size(); ++slot) {
        const std::int32_t high = in.readUnsignedByte();
        // An empty slot takes one byte, a filled one two: the bytes 1 and 5 give 0x105. Reading a
        // second byte after a zero would shift every later field.
        out.slots[slot] = high == 0 ? 0 : high << 8 | in.readUnsignedByte();
        // 0xFFFF in the first slot replaces the whole slot list with one transform id, so the loop
        // ends and the next bytes are the colours.
        if (slot == 0 && out.slots[0] == 0xFFFF) {
            out.transform = in.readUnsignedShort();
            break;
        }
    }
    for (std::int32_t& colour : out.colours) colour = in.readUnsignedByte();
    for (std::int32_t& sequence : out.sequences) sequence = in.readUnsignedShort();
    out.name = in.readString();
    out.combatLevel = in.readUnsignedByte();
    out.skillLevel = in.readUnsignedShort();
    out.hidden = in.readUnsignedByte() == 1;
    out.overrideWord = in.readUnsignedShort();
    for (std::size_t slot = 0; slot < out.overrides.size(); ++slot) {
        // Slots map to bits from the top down: slot 0 is bit 12 (0x1000) and slot 11 is bit 1. A
        // slot with a clear bit has no bytes in the block.
        if ((out.overrideWord & (1 << (12 - slot))) == 0) continue;
        std::array<std::int32_t, 6>& item = out.overrides[slot];
        const std::int32_t flags = in.readUnsignedByte();
        if (flags & 1) readFlatOverrideList(in, item.data());
        if (flags & 2) readFlatOverrideList(in, item.data() + 3);
    }
    out.prefix = in.readString();
    out.suffix = in.readString();
    out.levelSuffix = in.readString();
    out.extra = in.readUnsignedByte();
}

// Every player block in the decoder's order: appearances copied out of the
// packet and parsed, chats reversed out of it and decoded.
bool readFlatPlayerBlocks(Buffer& in, HuffmanCodec& codec, Buffer& scratch, FlatPlayerBlocks& out) {
    // Bit 0x2 says that a second mask byte follows. The bytes 0x42 and 0x20 make 0x2042, which
    // selects the 0x2000 and 0x40 blocks. The blocks come in the order of the tests below, not in
    // the order of their bits, so the tests must not be rearranged.
    std::int32_t mask = in.readUnsignedByte();
    if (mask & 0x2) mask |= in.readUnsignedByte() << 8;
    out.mask = mask;
    if (mask & 0x2000) {
        out.spotAnim = in.readUnsignedShortAdd128();
        out.spotAnimWord = in.readIntLE();
    }
    if (mask & 0x40) {
        const std::int32_t length = in.readUnsignedByte();
        // Checked before copying, so a bad length ends the read. The length is a single byte, at
        // most 255, which fits the caller's 256-byte scratch buffer.
        if (static_cast<std::uint64_t>(length) > in.remaining()) return false;
        for (std::int32_t i = 0; i < length; ++i) {
            scratch.data()[i] = static_cast<std::uint8_t>(in.readUnsignedByteAdd128());
        }
        // The scratch buffer is shared by all appearances and chats, so its position and length
        // are set anew for each one.
        scratch.setPosition(0);
        scratch.setDataLength(static_cast<std::uint64_t>(length));
        readFlatAppearance(scratch, out.appearance);
    }
    if (mask & 0x1000) {
        // A braced list is evaluated from left to right, so these reads follow the wire order. As
        // function arguments they would have no such guarantee.
        out.forcedMove = {in.readUnsignedByteAdd128(), in.readUnsignedByteAdd128(),
                          in.readUnsignedByteAdd128(), in.readUnsignedByteNeg(),
                          in.readUnsignedShort(),      in.readUnsignedShortLEAdd128(),
                          in.readUnsignedShortLE()};
    }
    if (mask & 0x4) mrth::bench::readFlatHits(in, false, out.hits);
    if (mask & 0x100) out.temporarySpeed = in.readUnsignedByte128Minus();
    if (mask & 0x1) {
        out.chatEffects = in.readUnsignedShortAdd128();
        out.chatRights = in.readUnsignedByte128Minus();
        out.chatAutoChat = in.readUnsignedByte();
        const std::int32_t length = in.readUnsignedByteNeg();
        if (static_cast<std::uint64_t>(length) > in.remaining()) return false;
        const std::uint8_t* text = in.data() + in.position();
        for (std::int32_t i = 0; i < length; ++i) {
            // Undoes both the reversal and the added 128. Wire bytes b0, b1, b2 become b2, b1, b0,
            // each plus 128 modulo 256, so 0x90 turns into 0x10.
            scratch.data()[i] = static_cast<std::uint8_t>(text[length - 1 - i] + 128);
        }
        // The text was read through a raw pointer, which does not move the packet's position, so
        // it is stepped over here.
        in.setPosition(in.position() + static_cast<std::uint64_t>(length));
        scratch.setPosition(0);
        scratch.setDataLength(static_cast<std::uint64_t>(length));
        if (!codec.decode(scratch, out.chat)) return false;
    }
    if (mask & 0x4000) out.moveSpeed = in.readUnsignedByteAdd128();
    if (mask & 0x10) {
        out.sequence = in.readUnsignedShort();
        out.sequenceDelay = in.readUnsignedByteNeg();
    }
    if (mask & 0x800) {
        out.colourOverride = {in.readUnsignedShort(),      in.readUnsignedShortLE(),
                              in.readUnsignedByteAdd128(), in.readUnsignedByte(),
                              in.readUnsignedByteNeg(),    in.readUnsignedByte128Minus()};
    }
    if (mask & 0x80) out.faceDirection = in.readUnsignedShortAdd128();
    if (mask & 0x20) out.overhead = in.readString();
    if (mask & 0x400) {
        for (std::string& name : out.names) name = in.readString();
    }
    if (mask & 0x8) {
        const std::int32_t low = in.readUnsignedShortLE();
        // The short gives the low 16 bits and the byte the bits above them: 5 and 1 make 65541.
        out.interacting = low + (in.readUnsignedByteNeg() << 16);
    }
    // Most reads above are not checked one by one; this single test at the end covers them.
    return !in.hasOverrun();
}

// Reference: the same fields of the bit stream read, then the same update
// blocks read into flat records.
void BM_ReadPlayerInfoFlat(benchmark::State& state) {
    const auto load = makeLoad();
    // One record for each updated player, filled in packet order, so the number of records decides
    // how many blocks are read.
    std::vector<FlatPlayerBlocks> blocks(static_cast<std::size_t>(load->updateCount));
    Buffer scratch(256);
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
        for (FlatPlayerBlocks& block : blocks) {
            // A failed read aborts the program, since timings of a half-read packet would mean
            // nothing.
            if (!readFlatPlayerBlocks(packet, *load->codec, scratch, block)) std::abort();
        }
        // Leftover bytes mean that the widths or the block layout no longer match the encoder, so
        // a change to the packet format has to be made here as well.
        if (packet.remaining() != 0) std::abort();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(blocks.data());
        turn ^= 1;
    }
    mrth::bench::setPacketBytes(state, load->packets);
}
BENCHMARK(BM_ReadPlayerInfoFlat);

}  // namespace

BENCHMARK_MAIN();
