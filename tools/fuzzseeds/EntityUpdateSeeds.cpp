// Seeds of fuzz_player_info and fuzz_npc_info (layouts in their sources):
// whole packets from the server-side encoders, written against the fuzz
// client's first player stream (the local player 3 at (50, 50) of a region
// based at (3200, 3200)).
#include <array>

#include "entityupdates/NpcInfoEncoder.h"
#include "entityupdates/PlayerInfoEncoder.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {
namespace {

using tarnwick::test::AppearanceRecord;
using tarnwick::test::HitsRecord;
using tarnwick::test::NpcAddition;
using tarnwick::test::NpcInfoEncoder;
using tarnwick::test::PlayerInfoEncoder;
using tarnwick::test::PlayerRecord;
using Kind = tarnwick::test::PlayerRecord::Kind;

// Makes info packets by running the server-side encoders through short scenes. Each player scene
// gets its encoder from loggedIn, because the packets continue from a login; one scene also
// encodes a packet just for the state it leaves behind. The NPC scenes start from new encoders and
// add their NPCs in a single packet. Small helpers fill the records, and the scenes then set what
// is special to them.
constexpr std::int32_t SeedLocalIndex = 3;

PlayerInfoEncoder loggedIn() {
    std::array<std::uint32_t, PlayerInfoEncoder::MaxPlayers> regions{};
    // Spreads the players over the values 0 to 4: indexes 0, 1, 2, 3 and 4 get 0, 2, 4, 1 and 3.
    for (std::size_t i = 0; i < regions.size(); ++i)
        regions[i] = static_cast<std::uint32_t>(i * 37 % 5);
    // encodeInit is run for the state it gives the encoder, and its bytes are dropped. The
    // position 3250 is the region base 3200 plus 50.
    PlayerInfoEncoder encoder;
    (void)encoder.encodeInit(SeedLocalIndex, 0, 3250, 3250, regions);
    return encoder;
}

// What the value means depends on the kind: it is a small number for Walk and several packed
// fields for JumpFar.
PlayerRecord playerRecord(Kind kind, std::uint32_t value) {
    PlayerRecord record;
    record.kind = kind;
    record.value = value;
    return record;
}

// Builds an added player with many update blocks filled at once, so a single record takes the
// decoder through all of them. Callers give absolute coordinates, such as (3251, 3252), close to
// the local player at (3250, 3250).
PlayerRecord fullAdd(std::int32_t x, std::int32_t y) {
    PlayerRecord record = playerRecord(Kind::Add, 0);
    record.x = x;
    record.y = y;
    record.update = true;
    AppearanceRecord look;
    look.name = "Seed";
    look.slots[4] = 0x123;
    look.sequences = {1, 2, 3, 4, 5, 6, 7};
    auto& blocks = record.blocks;
    blocks.spotAnim = tarnwick::test::SpotAnimRecord{4, 10, 2};
    blocks.appearance = look;
    blocks.forcedMove = tarnwick::test::ForcedMoveRecord{1, 1, 2, 2, 3, 9, 1024};
    blocks.hits = HitsRecord{{{1, 5, -1, -1, 0}, {2, 6, 3, 7, 1}, {-1, 0, -1, -1, 0}},
                             {{1, false, 10, 0, 20, 5}, {2, false, 0, 1, 8, 8}, {3, true}}};
    blocks.temporarySpeed = 2;
    blocks.chat = tarnwick::test::PlayerChatRecord{1, 2, 3, 0, {3, 0x41, 0x42, 0x43}};
    blocks.moveSpeed = 2;
    blocks.sequence = tarnwick::test::SequenceRecord{9, 1};
    blocks.colourOverride = tarnwick::test::ColourOverrideRecord{1, 20, 3, 4, 5, 6};
    blocks.faceDirection = 256;
    blocks.overheadText = "~Seeded";
    blocks.names = std::array<std::string, 3>{"a", "b", "c"};
    // The sum is 65541, which does not fit in 16 bits. The 5 is also the index PlayerInfoSeeds
    // adds this record under.
    blocks.interacting = 65536 + 5;
    return record;
}

// Type and facing follow from the index, so scenes need not choose them: index 10 gives type 3 and
// facing 2, index 20 gives type 6 and facing 4.
NpcAddition npcAdd(std::int32_t index, std::int32_t dx, std::int32_t dy) {
    NpcAddition add;
    add.index = index;
    add.typeId = index % 7;
    add.dx = dx;
    add.dy = dy;
    add.facing = index & 7;
    return add;
}

}  // namespace

SeedSet PlayerInfoSeeds() {
    SeedSet seeds;
    {
        PlayerInfoEncoder encoder = loggedIn();
        seeds.AddRaw(encoder.encode(
            {{5, fullAdd(3251, 3252)}, {SeedLocalIndex, playerRecord(Kind::Walk, 3)}}));
    }
    {
        PlayerInfoEncoder encoder = loggedIn();
        PlayerRecord add = playerRecord(Kind::Add, 0);
        add.x = 40;
        add.y = 41;
        add.regionChangeKind = Kind::RegionFar;
        // Packs three numbers, one to a byte, into 0x010203.
        add.regionChangeValue = 1u << 16 | 2u << 8 | 3u;
        seeds.AddRaw(encoder.encode({{SeedLocalIndex, playerRecord(Kind::Run, 9)},
                                     {7, add},
                                     {8, playerRecord(Kind::RegionStep, 0x1F)},
                                     {9, playerRecord(Kind::RegionPlane, 2)}}));
    }
    {
        PlayerInfoEncoder encoder = loggedIn();
        // This player is added first so that the encoder knows index 6 when the next packet
        // removes it. The packet that adds it is not kept as a seed.
        PlayerRecord add = playerRecord(Kind::Add, 0);
        add.x = 3255;
        add.y = 3255;
        (void)encoder.encode({{6, add}});
        PlayerRecord remove = playerRecord(Kind::Remove, 0);
        // The position given with the removal differs by one on both axes from (3255, 3255), where
        // the player was added.
        remove.readdX = 3256;
        remove.readdY = 3254;
        seeds.AddRaw(
            encoder.encode({{6, remove}, {SeedLocalIndex, playerRecord(Kind::JumpNear, 0x3E0)}}));
        // Comes from the same encoder, so it continues from the packet above. The value holds 1
        // from bit 28, 5 from bit 14 and 6 in the low bits.
        seeds.AddRaw(encoder.encode(
            {{SeedLocalIndex, playerRecord(Kind::JumpFar, 1u << 28 | 5u << 14 | 6u)}}));
    }
    return seeds;
}

SeedSet NpcInfoSeeds() {
    SeedSet seeds;
    {
        NpcInfoEncoder encoder;
        NpcAddition first = npcAdd(10, 1, -1);
        first.update = true;
        auto& blocks = first.blocks;
        blocks.sequence = tarnwick::test::SequenceRecord{3, 0};
        // The braces alone would leave pairs of zeros, so the loop sets all eight to -1 before the
        // first gets its icon. Its 100000 is too large for 16 bits.
        std::array<std::array<std::int32_t, 2>, 8> icons{};
        for (auto& icon : icons) icon = {-1, -1};
        icons[0] = {100000, 2};
        blocks.headIcons = icons;
        blocks.optionMask = 5;
        blocks.interacting = 12;
        blocks.movementSequences = std::map<std::int32_t, std::int32_t>{{0, 1}, {6, 2}, {14, 3}};
        blocks.spotAnim = tarnwick::test::SpotAnimRecord{2, 0, 5};
        blocks.hits = HitsRecord{{{1, 9, -1, -1, 0}}, {{1, false, 5, 0, 30, 0}}};
        blocks.colourOverride = tarnwick::test::ColourOverrideRecord{0, 5, 1, 1, 1, 1};
        blocks.combatLevel = 12;
        blocks.modelOverrideA =
            tarnwick::test::ModelOverrideRecord{false, std::vector<std::int32_t>{1, -1}, {}, {}};
        blocks.nameOverride = "Seed";
        blocks.say = "Hello";
        blocks.forcedMove = tarnwick::test::ForcedMoveRecord{1, 0, 2, 0, 1, 4, 512};
        blocks.transform = 4;
        blocks.faceCoord = tarnwick::test::FaceCoordRecord{6500, 6500, true};
        // Override A replaces models with a list, while B carries only the remove flag, so the two
        // forms of the record meet in one update.
        tarnwick::test::ModelOverrideRecord removed;
        removed.remove = true;
        blocks.modelOverrideB = removed;
        // Index 65534 is one below the 16-bit maximum; npcAdd gives it type 0 and facing 6.
        NpcAddition second = npcAdd(65535 - 1, -5, 7);
        second.teleport = true;
        second.extraId = 77;
        const auto bytes = encoder.encode({}, {first, second}, false);
        seeds.Add(0, bytes);
    }
    {
        NpcInfoEncoder encoder;
        // 127 and -128 are the ends of a signed byte. The first seed passes false as the last
        // argument and keeps its offsets between -5 and 7.
        seeds.Add(1, encoder.encode({}, {npcAdd(1, -100, 100), npcAdd(2, 127, -128)}, true));
    }
    {
        NpcInfoEncoder encoder;
        std::vector<std::uint8_t> input = encoder.encode({}, {npcAdd(20, 0, 0)}, true);
        // The packet's length goes in front, so the one-offs behind it can be told apart. It is a
        // single byte, so the packet has to stay within 255 bytes.
        input.insert(input.begin(), static_cast<std::uint8_t>(input.size()));
        // 12: delay, index 20, sequence; 16: spot, value, index 20; 22; 86.
        const std::vector<std::uint8_t> oneOffs{0, 251, 20,  0, 131, 0, 2, 0,   8,  0,
                                                1, 0,   0,   0, 148, 3, 0, 128, 20, 3,
                                                4, 0,   130, 0, 0,   1, 0, 0,   137};
        // The one-offs name NPC 20, which the packet before them adds, so the index has to change
        // in both places together.
        input.insert(input.end(), oneOffs.begin(), oneOffs.end());
        seeds.Add(2, input);
    }
    return seeds;
}

}  // namespace mrth::test
