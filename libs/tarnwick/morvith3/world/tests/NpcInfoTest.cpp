// Server packets 100 and 101 from the encoder, and the one-off NPC and
// player packets.
#include "entityupdates/NpcInfoEncoder.h"
#include "tarnwick/morvith3/world/tests/PlayerInfoTestSupport.h"

namespace mrth::tarnwick {
namespace {

using entitytest::PlayerInfoFixture;
using entitytest::TriggerRecord;
using test::NpcAddition;
using test::NpcMove;
using MoveKind = test::NpcMove::Kind;

// Feeds NPC packets to a client and checks the NPC list, the fields of its actors and the triggers
// that were fired. In most tests sendNpcs advances the cycle, encodes moves and additions with the
// fixture's encoder, and hands the packet to readNpcInfo. The encoder lives as long as the test,
// so later packets build on the list made by earlier ones and must be sent in step with the
// client. Where exact bits or damaged input matter, tests write the stream by hand or encode with
// a copy of the encoder.
constexpr std::int32_t GuardType = 12;

class NpcInfoTest : public PlayerInfoFixture {
protected:
    // The base fixture is set up first, then the guard type is registered. Its sequences all have
    // different numbers, so an animation taken from the wrong field shows up, and its category 4
    // comes back as the last value of the trigger records.
    void SetUp() override {
        PlayerInfoFixture::SetUp();
        NpcType guard;
        guard.m_name = "Guard";
        guard.m_category = 4;
        guard.m_standSequence = 100;
        guard.m_turnSequences = {101, 102};
        guard.m_walkSequences = {103, 104, 105, 106};
        guard.m_recolourFrom = {1, 2};
        guard.m_recolourTo = {3, 4};
        guard.m_size = 1;
        definitions.npc(GuardType, guard);
    }
    // Moves are keyed by NPC index, not by place in the list. The optional keep is the number of
    // list entries the packet retains; those beyond it are dropped from the end.
    bool sendNpcs(const std::map<std::int32_t, NpcMove>& moves,
                  const std::vector<NpcAddition>& additions, bool large = false,
                  std::optional<std::size_t> keep = std::nullopt) {
        // Each packet comes in a later cycle, as in the game.
        client->setCycleCount(client->cycleCount() + 1);
        Buffer packet = packetOf(npcEncoder.encode(moves, additions, large, keep));
        return client->readNpcInfo(packet, large);
    }
    static NpcMove moveOf(MoveKind kind) {
        NpcMove move;
        move.kind = kind;
        return move;
    }
    static NpcAddition addition(std::int32_t index, std::int32_t dx, std::int32_t dy) {
        NpcAddition add;
        add.index = index;
        add.typeId = GuardType;
        add.dx = dx;
        add.dy = dy;
        // Facing 1 is the direction that the additions test expects as orientation 1024.
        add.facing = 1;
        return add;
    }

    test::NpcInfoEncoder npcEncoder;
};

TEST_F(NpcInfoTest, AdditionsAreRelativeToTheLocalPlayer) {
    NpcAddition south = addition(10, 0, -1);
    // -16 is the lowest offset that a signed five-bit field can hold, so this is the southern
    // limit of a normal packet.
    NpcAddition farSouth = addition(11, 2, -16);
    farSouth.extraId = 0x12345678;
    ASSERT_TRUE(sendNpcs({}, {south, farSouth}));
    const auto npc = client->getNpc(10);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->m_pathX[0], LocalX);
    EXPECT_EQ(npc->m_pathY[0], LocalY - 1);
    EXPECT_EQ(npc->m_orientation, 1024);
    EXPECT_EQ(npc->m_standAnim, 100);
    EXPECT_EQ(npc->m_extraId, 0);
    EXPECT_EQ(client->getNpc(11)->m_pathY[0], LocalY - 16);
    EXPECT_EQ(client->getNpc(11)->m_extraId, 0x12345678);
    EXPECT_EQ(client->npcCount(), 2);
    // A new NPC fires 35 and then 50, and the first NPC's pair is complete before the second's
    // begins. The records hold trigger, index, type and category.
    EXPECT_EQ(services->triggers, (std::vector<TriggerRecord>{{35, 10, GuardType, 4},
                                                              {50, 10, GuardType, 4},
                                                              {35, 11, GuardType, 4},
                                                              {50, 11, GuardType, 4}}));
    // Large packets: 8-bit deltas.
    ASSERT_TRUE(sendNpcs({}, {addition(12, -100, 90)}, true));
    EXPECT_EQ(client->getNpc(12)->m_pathX[0], LocalX - 100);
    EXPECT_EQ(client->getNpc(12)->m_pathLength, 0);  // more than 8 tiles: placed
}

TEST_F(NpcInfoTest, DeltaFieldsAreSignedByWidth) {
    // dy 31 is -1 and 16 is -16 in five bits.
    test::BitWriter bits;
    // Zero NPCs are carried over from the list, so the additions start straight after this byte.
    bits.writeBits(8, 0);
    // The sign comes from the top bit of the field: 31 - 32 = -1 and 16 - 32 = -16. Writing the
    // bits by hand keeps the check independent of the encoder's own handling of signs.
    for (const std::uint32_t dy : {31u, 16u}) {
        bits.writeBits(16, dy);  // the index doubles as the case
        bits.writeBits(1, 0);
        bits.writeBits(14, GuardType);
        bits.writeBits(5, dy);
        bits.writeBits(1, 0);
        bits.writeBits(1, 0);
        bits.writeBits(5, 0);
        bits.writeBits(3, 0);
    }
    // Index 0xFFFF ends the additions and is therefore not usable as an NPC index. The stream is
    // then 116 bits long, and align fills it up to 15 bytes.
    bits.writeBits(16, 0xFFFF);
    bits.align();
    Buffer packet = packetOf(bits.bytes());
    ASSERT_TRUE(client->readNpcInfo(packet, false));
    EXPECT_EQ(client->getNpc(31)->m_pathY[0], LocalY - 1);
    EXPECT_EQ(client->getNpc(16)->m_pathY[0], LocalY - 16);
}

TEST_F(NpcInfoTest, FewerThanTwentyEightBitsLeftAddNothing) {
    test::BitWriter bits;
    bits.writeBits(8, 0);
    bits.writeBits(16, 7);  // 24 bits in all: not an addition
    Buffer packet = packetOf(bits.bytes());
    // The packet is accepted, not refused: after the count just 16 bits remain, so reading stops
    // before the index 7 is taken as an NPC.
    ASSERT_TRUE(client->readNpcInfo(packet, false));
    EXPECT_EQ(client->getNpc(7), nullptr);
    EXPECT_EQ(client->npcCount(), 0);
}

TEST_F(NpcInfoTest, MovementRemovalAndReAdd) {
    ASSERT_TRUE(sendNpcs({}, {addition(10, 0, 0), addition(11, 1, 1), addition(12, 2, 2)}));
    services->triggers.clear();
    // A run holds two steps. Directions 4 and 6 together move the NPC by +1 in x and -1 in y, and
    // entry 0 of the path is the newest position.
    NpcMove run{MoveKind::Run, 4, 6, false, {}};
    // Direction 1 adds one to y, taking NPC 11 from LocalY + 1 to LocalY + 2. The flag after the
    // directions announces update blocks, here the spoken text.
    NpcMove crawl{MoveKind::Crawl, 1, 0, true, {}};
    crawl.blocks.say = "Halt!";
    ASSERT_TRUE(sendNpcs({{10, run}, {11, crawl}}, {}));
    const auto runner = client->getNpc(10);
    EXPECT_EQ(runner->m_pathLength, 2);
    EXPECT_EQ(runner->m_pathSpeed[0], Actor::SpeedRun);
    EXPECT_EQ(runner->m_pathX[0], LocalX + 1);
    EXPECT_EQ(runner->m_pathY[0], LocalY - 1);
    const auto crawler = client->getNpc(11);
    EXPECT_EQ(crawler->m_pathLength, 1);
    EXPECT_EQ(crawler->m_pathSpeed[0], Actor::SpeedSlow);
    EXPECT_EQ(crawler->m_pathY[0], LocalY + 2);
    EXPECT_EQ(crawler->m_overheadText, "Halt!");
    EXPECT_EQ(services->triggers.size(), 2u);

    // Kind 3 then a re-add in the same packet keeps the NPC, without 35.
    services->triggers.clear();
    const auto kept = client->getNpc(12);
    ASSERT_TRUE(sendNpcs({{12, moveOf(MoveKind::Remove)}}, {addition(12, 3, 3)}));
    // The same object must come back, so state held by the NPC survives being removed and added
    // within one packet. Trigger 50 still fires, since it was placed anew.
    EXPECT_EQ(client->getNpc(12), kept);
    EXPECT_EQ(services->triggers, (std::vector<TriggerRecord>{{50, 12, GuardType, 4}}));

    // Dropped from the end and by kind 3: removed with trigger 36.
    services->triggers.clear();
    // The list is 10, 11, 12. Keeping two entries drops 12 from the end, and 10 goes by its
    // removal record, so both ways out are tested in one packet and 11 alone remains.
    ASSERT_TRUE(sendNpcs({{10, moveOf(MoveKind::Remove)}}, {}, false, 2));
    EXPECT_EQ(client->getNpc(10), nullptr);
    EXPECT_EQ(client->getNpc(12), nullptr);
    EXPECT_NE(client->getNpc(11), nullptr);
    EXPECT_EQ(client->npcCount(), 1);
    EXPECT_EQ(services->triggers.size(), 2u);
    EXPECT_EQ(services->triggers[0].trigger, 36);
}

TEST_F(NpcInfoTest, UpdateBlocksInMaskOrder) {
    // sendNpcs adds one before it reads, so the blocks are applied in cycle 501 and the end cycles
    // below count from there.
    client->setCycleCount(500);
    // Hitsplat type 2 is shown for 30 cycles; with the hit's delay of 0 it ends at 501 + 30 = 531.
    definitions.hitsplat(2, 30, -1);
    NpcAddition add = addition(20, 1, 1);
    add.update = true;
    test::NpcBlocks& blocks = add.blocks;
    blocks.sequence = test::SequenceRecord{-1, 0};
    std::array<std::array<std::int32_t, 2>, 8> icons{};
    // A pair of -1 marks an empty slot. Two slots are then filled, one with group 70000, which
    // would not fit in sixteen bits.
    for (auto& icon : icons) icon = {-1, -1};
    icons[1] = {70000, 3};
    icons[4] = {12, 0};
    blocks.headIcons = icons;
    blocks.optionMask = 7;
    // Also above the sixteen-bit range, so a reader that dropped the high part would store 3.
    blocks.interacting = 65536 + 3;
    blocks.movementSequences = std::map<std::int32_t, std::int32_t>{{0, 300}, {14, 314}};
    blocks.spotAnim = test::SpotAnimRecord{9, 80, 0};
    blocks.hits = test::HitsRecord{{{2, 14, -1, -1, 0}}, {}};
    blocks.colourOverride = test::ColourOverrideRecord{0, 10, 1, 2, 3, 4};
    blocks.combatLevel = 99;
    blocks.modelOverrideA = test::ModelOverrideRecord{
        false, std::vector<std::int32_t>{5, -1}, std::vector<std::uint16_t>{8, 9}, std::nullopt};
    blocks.nameOverride = "Gatekeeper";
    blocks.faceCoord = test::FaceCoordRecord{BaseX + 60, BaseY + 40, true};
    // A removal record carries no models and must leave the second override null, while the first
    // keeps its lists, including the -1 among its model ids.
    test::ModelOverrideRecord removed;
    removed.remove = true;
    blocks.modelOverrideB = removed;
    ASSERT_TRUE(sendNpcs({}, {add}));
    const auto npc = client->getNpc(20);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->getHeadIconGroups()[1], 70000);
    EXPECT_EQ(npc->getHeadIconIndices()[1], 3);
    EXPECT_EQ(npc->getHeadIconGroups()[0], -1);
    EXPECT_EQ(npc->m_optionMask, 7);
    EXPECT_EQ(npc->m_interactingIndex, 65536 + 3);
    // Flags 0x4001: turn-left and stand from the stream, the rest from the type.
    EXPECT_EQ(npc->m_turnLeftAnim, 300);
    EXPECT_EQ(npc->m_standAnim, 314);
    EXPECT_EQ(npc->m_turnRightAnim, 102);
    EXPECT_EQ(npc->m_walkBackAnim, 104);
    EXPECT_EQ(npc->m_spotAnim, 9);
    EXPECT_EQ(npc->m_spotAnimFrame, 0);
    EXPECT_EQ(npc->m_hitsplatEndCycle[0], 531);  // the packet came in cycle 501
    // The colour override lasts from 0 to 10 cycles after arrival: 501 + 10 = 511.
    EXPECT_EQ(npc->m_colourOverrideEndCycle, 511);
    EXPECT_EQ(npc->m_colourOverrideAmount, 4);
    EXPECT_EQ(npc->m_combatLevelOverride, 99);
    ASSERT_NE(npc->m_modelOverride0, nullptr);
    EXPECT_EQ(npc->m_modelOverride0->m_modelIds, (std::vector<std::int32_t>{5, -1}));
    EXPECT_EQ(npc->m_modelOverride0->m_recolourTo, (std::vector<std::uint16_t>{8, 9}));
    EXPECT_EQ(npc->m_modelOverride1, nullptr);
    EXPECT_EQ(npc->getName(), "Gatekeeper");
    EXPECT_EQ(npc->m_faceCoord, Coord(0, BaseX + 60, BaseY + 40));
    EXPECT_TRUE(npc->m_faceInstantly);
}

TEST_F(NpcInfoTest, ThreeMaskBytesAndFaceCoordinateByBuild) {
    ASSERT_TRUE(sendNpcs({}, {addition(20, 0, 0)}));
    NpcMove update = moveOf(MoveKind::Update);
    // Both blocks are present but empty. That is enough to set their mask bits, and it keeps the
    // payload out of the way of the bytes checked here.
    update.blocks.movementSequences = std::map<std::int32_t, std::int32_t>{};
    update.blocks.hits = test::HitsRecord{};
    const auto bytes = [&] {
        // Encoding changes the encoder's idea of the list, so the bytes are looked at through a
        // copy and the real encoder stays in step for the send that follows.
        test::NpcInfoEncoder probe = npcEncoder;
        return probe.encode({{20, update}}, {}, false);
    }();
    // 8 bits count, 1 + 2 bits, 16 bits end marker: 27 bits, 4 bytes; then the mask.
    ASSERT_GE(bytes.size(), 7u);
    // Two blocks give four set bits, because the mask also has to announce its second and its
    // third byte.
    EXPECT_EQ(bytes[4], 0x09);  // 0x01 | 0x08
    EXPECT_EQ(bytes[5], 0x10);  // 0x1000 >> 8
    EXPECT_EQ(bytes[6], 0x01);  // 0x10000 >> 16
    ASSERT_TRUE(sendNpcs({{20, update}}, {}));

    // From here the coordinate is read in half tiles and turned into a direction at once:
    // m_faceCoord stays at its default and m_faceDirection is set instead. The + 1 in x is the
    // middle of the one-tile NPC, so the target differs in y alone.
    client->setGameBuild(211);
    NpcMove face = moveOf(MoveKind::Update);
    face.blocks.faceCoord =
        test::FaceCoordRecord{2 * (BaseX + LocalX) + 1, 2 * (BaseY + LocalY) + 3, false};
    ASSERT_TRUE(sendNpcs({{20, face}}, {}));
    const auto npc = client->getNpc(20);
    EXPECT_EQ(npc->m_faceCoord, Coord());
    EXPECT_EQ(npc->m_faceDirection, 1024);  // half a tile north: faces north
}

TEST_F(NpcInfoTest, RefusedPackets) {
    // An addition with no local player.
    client->removePlayer(LocalIndex);
    EXPECT_FALSE(sendNpcs({}, {addition(5, 0, 0)}));
    EXPECT_EQ(client->getNpc(5), nullptr);
    EXPECT_EQ(client->npcCount(), 0);
}

// A cut in the bits can leave a stream that reads as a shorter valid one
// (the additions end where fewer than 28 bits are left), so a prefix is
// either refused or read as such; never read past, never a broken list.
TEST_F(NpcInfoTest, EveryPrefixKeepsTheListWhole) {
    ASSERT_TRUE(sendNpcs({}, {addition(10, 0, 0), addition(11, 1, 1)}));
    NpcMove walk{MoveKind::Walk, 2, 0, true, {}};
    walk.blocks.say = "Move along";
    walk.blocks.modelOverrideB = test::ModelOverrideRecord{
        false, std::vector<std::int32_t>{1, 2, 3}, std::nullopt, std::nullopt};
    NpcAddition add = addition(30, -3, 2);
    add.update = true;
    add.blocks.nameOverride = "Porter";
    test::NpcInfoEncoder probe = npcEncoder;
    const auto full = probe.encode({{11, walk}}, {add}, false);
    // The client is not reset between lengths, so each prefix meets the list that the shorter ones
    // left behind. The walk and the addition both carry blocks, which puts cuts in the bit part as
    // well as in the block part.
    for (std::size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        Buffer cut = packetOf({full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)});
        client->setCycleCount(client->cycleCount() + 1);
        (void)client->readNpcInfo(cut, false);
        // The rule that must hold after any prefix, whether accepted or refused: each index in the
        // list leads to an existing NPC.
        for (std::int32_t i = 0; i < client->npcCount(); ++i) {
            EXPECT_NE(client->getNpc(client->getNpcIndex(i)), nullptr);
        }
    }
}

TEST_F(NpcInfoTest, OneOffPackets) {
    SeqType seq;
    // One frame of three cycles makes 77 a playable sequence; it is registered before the packet
    // that starts it.
    seq.m_frameIds = {0};
    seq.m_frameLengths = {3};
    definitions.sequence(77, seq);
    ASSERT_TRUE(sendNpcs({}, {addition(10, 0, 0)}));
    client->setCycleCount(40);
    const auto npc = client->getNpc(10);

    test::BlockWriter sequence;
    // The order and byte form of the fields have to mirror the reader: delay, NPC index, sequence.
    // The packets below each have their own order and forms, so these calls cannot be shared.
    sequence.out().writeByteNeg(6);
    sequence.out().writeShortLE(10);
    sequence.out().writeShortLEAdd128(77);
    Buffer p12 = packetOf(sequence.take());
    ASSERT_TRUE(client->readNpcSequence(p12));
    EXPECT_EQ(npc->m_sequence, 77);
    EXPECT_EQ(npc->m_sequenceDelay, 6);

    test::BlockWriter playerSpot;
    playerSpot.out().writeShortAdd128(LocalIndex);
    // 0xFFFF is read as -1, which means no spot animation.
    playerSpot.out().writeShort(0xFFFF);
    // The upper half is the height, 5, and the lower half the delay, 2. Received in cycle 40, it
    // starts in cycle 42, and frame -1 says that it has not begun.
    playerSpot.out().writeIntLE(5 << 16 | 2);
    Buffer p13 = packetOf(playerSpot.take());
    ASSERT_TRUE(client->readPlayerSpotAnimation(p13));
    EXPECT_EQ(client->localPlayer()->m_spotAnim, -1);
    EXPECT_EQ(client->localPlayer()->m_spotAnimStartCycle, 42);
    EXPECT_EQ(client->localPlayer()->m_spotAnimFrame, -1);

    test::BlockWriter npcSpot;
    npcSpot.out().writeShort(8);
    // Height 3 with a delay of 0, so the frame is 0 at once.
    npcSpot.out().writeIntME(3 << 16);
    npcSpot.out().writeShortAdd128(10);
    Buffer p16 = packetOf(npcSpot.take());
    ASSERT_TRUE(client->readNpcSpotAnimation(p16));
    EXPECT_EQ(npc->m_spotAnim, 8);
    EXPECT_EQ(npc->m_spotAnimHeight, 3);
    EXPECT_EQ(npc->m_spotAnimFrame, 0);

    test::BlockWriter icon;
    icon.out().writeShortAdd128(10);
    icon.out().writeByteAdd128(3);
    icon.out().writeIntIME(123456);
    icon.out().writeShortAdd128(9);
    Buffer p86 = packetOf(icon.take());
    ASSERT_TRUE(client->readNpcHeadIconOverride(p86));
    EXPECT_EQ(npc->getHeadIconGroups()[3], 123456);
    EXPECT_EQ(npc->getHeadIconIndices()[3], 9);

    // The NPC still plays 77 from the first packet; giving the player the same sequence lets one
    // call show that both are stopped.
    client->localPlayer()->m_sequence = 77;
    client->stopAllSequences();
    EXPECT_EQ(npc->m_sequence, -1);
    EXPECT_EQ(client->localPlayer()->m_sequence, -1);

    // Two bytes where the sequence packet needs five. The next body has seven where the spot
    // animation needs eight, so being one byte short is refused as well.
    Buffer shortBody = packetOf({1, 2});
    EXPECT_FALSE(client->readNpcSequence(shortBody));
    Buffer shortSpot = packetOf({1, 2, 3, 4, 5, 6, 7});
    EXPECT_FALSE(client->readNpcSpotAnimation(shortSpot));
}

}  // namespace
}  // namespace mrth::tarnwick
