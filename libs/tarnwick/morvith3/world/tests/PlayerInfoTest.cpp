// Server packet 36 from the encoder and from hand-written bit streams.
#include "tarnwick/morvith3/world/tests/PlayerInfoTestSupport.h"

namespace mrth::tarnwick {
namespace {

using entitytest::PlayerInfoFixture;
using entitytest::TriggerRecord;
using test::BitWriter;
using test::PlayerRecord;
using Kind = test::PlayerRecord::Kind;

// Each test starts from the fixture's logged-in client, which has just the local player added and
// region (1, 1) stored for index 2.
class PlayerInfoTest : public PlayerInfoFixture {
protected:
    // Adds player 4 at (3210, 3210) with an appearance of the given name.
    void addNamed(const std::string& name) {
        test::AppearanceRecord look;
        look.name = name;
        PlayerRecord record = add(3210, 3210);
        record.update = true;
        record.blocks.appearance = look;
        ASSERT_TRUE(send({{4, record}}));
    }
};

TEST_F(PlayerInfoTest, InitPlacesTheLocalPlayerAndTheRegions) {
    const auto local = client->localPlayer();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->m_pathX[0], LocalX);
    // Fine coordinates have 128 units to a tile, so the centre of tile 40 is (2 * 40 + 1) * 64 =
    // 5184.
    EXPECT_EQ(local->m_fineY, (2 * LocalY + 1) * 64);
    EXPECT_EQ(client->localPlayerCount(), 1);
    // Slots run from 1 to 2047 and each is in one of the two lists, so 2046 remain beside the
    // local player.
    EXPECT_EQ(client->externalPlayerCount(), 2046);
    // The init stream holds this region as 1 << 8 | 1, but the client keeps x shifted by 14,
    // giving 16385.
    EXPECT_EQ(client->playerRegion(2), 1 << 14 | 1);
    Buffer cut = packetOf({1, 2, 3});
    EXPECT_FALSE(client->initPlayerInfo(cut));
}

TEST_F(PlayerInfoTest, AddAtARegionAndTriggersAddedBeforeMoved) {
    ASSERT_TRUE(send({{2, add(5, 6)}, {3, add(3205, 3207)}}));
    // An add sends 13 bits of each coordinate, and the region stored for the slot supplies the
    // rest. Index 2 got region (1, 1) at init, so x 5 means world tile 8192 + 5, which less the
    // base of 3200 is 4997. Index 3 has region 0, so 3205 becomes 5.
    const auto far = client->getPlayer(2);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->m_pathX[0], 8192 + 5 - BaseX);
    EXPECT_EQ(far->m_pathY[0], 8192 + 6 - BaseY);
    EXPECT_EQ(client->getPlayer(3)->m_pathX[0], 5);
    EXPECT_EQ(client->localPlayerCount(), 3);
    // Trigger 41 fires for each local player, even the one with no record here, before the first
    // 49, which fires just for the two that were added.
    EXPECT_EQ(services->triggers, (std::vector<TriggerRecord>{{41, LocalIndex, -1, -1},
                                                              {41, 2, -1, -1},
                                                              {41, 3, -1, -1},
                                                              {49, 2, -1, -1},
                                                              {49, 3, -1, -1}}));
}

// The cases run in order on one player, so the position is checked as a difference from the last
// case and the plane as a running total.
TEST_F(PlayerInfoTest, LocalMovesWalkRunAndJump) {
    struct Case {
        Kind kind;
        std::uint32_t value;
        std::int32_t dx, dy, plane;
    };
    // A near jump holds the plane change from bit 10, dx in the five bits from bit 5 and dy in the
    // low five, both signed: 0x3E0 is a dx of 31, read as -1. A far jump has the plane change at
    // bit 28 and dx at bit 14. Plane changes add up, so the last two cases give 0 + 1 = 1 and then
    // 1 + 1 = 2.
    const Case cases[] = {
        {Kind::Walk, 4, 1, 0, 0},   // east
        {Kind::Walk, 5, -1, 1, 0},  // north-west
        {Kind::Run, 0, -2, -2, 0},
        {Kind::Run, 13, 0, 2, 0},
        {Kind::JumpNear, 0x3E0, -1, 0, 0},
        {Kind::JumpNear, 1u << 10 | 3u << 5 | 2u, 3, 2, 1},
        {Kind::JumpFar, 1u << 28 | 7u << 14 | 5u, 7, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.value));
        const auto player = client->localPlayer();
        const std::int32_t x = player->m_pathX[0];
        const std::int32_t y = player->m_pathY[0];
        ASSERT_TRUE(send({{LocalIndex, local(c.kind, c.value)}}));
        EXPECT_EQ(player->m_pathX[0], x + c.dx);
        EXPECT_EQ(player->m_pathY[0], y + c.dy);
        EXPECT_EQ(client->plane(), c.plane);
        EXPECT_EQ(player->m_pathSpeed[0], 1);  // the stored speed after login
    }
}

// A fine x of 1535 is one unit short of tile 12 (12 * 128 = 1536). From there a walk queues no
// path step: the path ends empty and the player stands at the centre of tile 51, at fine x (2 * 51
// + 1) * 64 = 6592.
TEST_F(PlayerInfoTest, LocalWalkNearTheEdgeTeleports) {
    const auto player = client->localPlayer();
    player->m_fineX = 1535;
    ASSERT_TRUE(send({{LocalIndex, local(Kind::Walk, 4)}}));
    EXPECT_EQ(player->m_pathLength, 0);
    EXPECT_EQ(player->m_pathX[0], LocalX + 1);
    EXPECT_EQ(player->m_fineX, (2 * (LocalX + 1) + 1) * 64);
}

// A removal is sent alone first, then with a new position in the same record, which removes the
// player and adds it again within one packet.
TEST_F(PlayerInfoTest, RemovalThenReAdd) {
    ASSERT_TRUE(send({{4, add(3210, 3210)}}));
    auto record = local(Kind::Remove, 0);
    ASSERT_TRUE(send({{4, record}}));
    EXPECT_EQ(client->getPlayer(4), nullptr);
    EXPECT_EQ(client->playerRegion(4), 0);  // (3210 >> 13) is 0
    EXPECT_EQ(services->triggers.back(), (TriggerRecord{42, 4, -1, -1}));
    record.readdX = 3211;
    record.readdY = 3212;
    ASSERT_TRUE(send({{4, add(3210, 3210)}}));
    // Cleared so that the first trigger seen below belongs to the next packet: 42 for its removal
    // at the front, 49 for its add at the back.
    services->triggers.clear();
    ASSERT_TRUE(send({{4, record}}));
    ASSERT_NE(client->getPlayer(4), nullptr);
    EXPECT_EQ(client->getPlayer(4)->m_pathX[0], 11);
    EXPECT_EQ(services->triggers.front(), (TriggerRecord{42, 4, -1, -1}));
    EXPECT_EQ(services->triggers.back(), (TriggerRecord{49, 4, -1, -1}));
}

TEST_F(PlayerInfoTest, SkipWidthsAndTheCarriedCounter) {
    // Pass 1: the local player is skipped with width 0 (itself only). Pass
    // 4: index 2 added, width 1 with 3 skips 3..6, index 7 added, the rest
    // skipped in one run.
    BitWriter bits;
    // A clear first bit starts a skip, and a two-bit width code follows. The codes 0, 1 and 3 used
    // here are followed by a count of 0, 5 and 11 bits.
    bits.writeBits(1, 0);
    bits.writeBits(2, 0);
    bits.align();
    // An add is a set bit, the two-bit code 0, a clear bit for no region change, 13 bits each of x
    // and y, and a clear bit for no update blocks.
    const auto writeAdd = [&bits](std::int32_t x) {
        bits.writeBits(1, 1);
        bits.writeBits(2, 0);
        bits.writeBits(1, 0);
        bits.writeBits(13, static_cast<std::uint32_t>(x));
        bits.writeBits(13, 3210);
        bits.writeBits(1, 0);
    };
    writeAdd(3201);
    bits.writeBits(1, 0);
    bits.writeBits(2, 1);
    bits.writeBits(5, 3);
    writeAdd(3207);
    bits.writeBits(1, 0);
    bits.writeBits(2, 3);
    // The count leaves out the index that reads it: index 8 skips itself and 2039 more, 9 to 2047.
    bits.writeBits(11, 2047 - 8);
    bits.align();
    Buffer packet = packetOf(bits.bytes());
    ASSERT_TRUE(client->readPlayerInfo(packet));
    EXPECT_NE(client->getPlayer(2), nullptr);
    EXPECT_NE(client->getPlayer(7), nullptr);
    for (std::int32_t index = 3; index <= 6; ++index) EXPECT_EQ(client->getPlayer(index), nullptr);

    // Everyone now has bit 0 set: pass 2 holds 1, 2 and 7, pass 3 the
    // rest. The local player's skip of 3 covers 2 and 7 and runs on into
    // pass 3, skipping index 3 there; index 4 reads its own record.
    BitWriter carried;
    carried.writeBits(1, 0);
    carried.writeBits(2, 1);
    carried.writeBits(5, 3);
    carried.align();
    carried.writeBits(1, 1);
    carried.writeBits(2, 0);
    carried.writeBits(1, 0);
    carried.writeBits(13, 3204);
    carried.writeBits(13, 3210);
    carried.writeBits(1, 0);
    carried.writeBits(1, 0);
    carried.writeBits(2, 3);
    // After index 3 is skipped and 4 is read, index 5 skips itself, then 6 and the 2040 indices
    // from 8 to 2047, so the count is 2041.
    carried.writeBits(11, 2041);
    carried.align();
    Buffer second = packetOf(carried.bytes());
    ASSERT_TRUE(client->readPlayerInfo(second));
    // If the count were dropped between the passes, index 3 would take the add meant for index 4.
    EXPECT_EQ(client->getPlayer(3), nullptr);
    ASSERT_NE(client->getPlayer(4), nullptr);
    EXPECT_EQ(client->getPlayer(4)->m_pathX[0], 4);
}

// Eleven blocks travel in one record, so a block read in the wrong order or with the wrong length
// spoils the values after it. The new player stands on local tile (10, 11).
TEST_F(PlayerInfoTest, UpdateBlocksInMaskOrder) {
    definitions.hitsplat(3, 70, -1);
    definitions.healthBar(2, 1, 1);
    client->setCycleCount(1000);
    test::AppearanceRecord look;
    look.name = "Aerin Vale";
    look.combatLevel = 88;
    look.sequences = {10, 11, 12, 13, 14, 15, 16};
    PlayerRecord record = add(3210, 3211);
    record.update = true;
    test::PlayerBlocks& blocks = record.blocks;
    blocks.spotAnim = test::SpotAnimRecord{17, 120, 5};
    blocks.appearance = look;
    blocks.forcedMove = test::ForcedMoveRecord{1, 2, -3, -4, 10, 20, 512};
    blocks.hits = test::HitsRecord{{{3, 25, -1, -1, 2}, {3, 7, 4, 8, 0}, {-1, 0, -1, -1, 1}},
                                   {{2, false, 40, 3, 30, 10}, {5, true}}};
    blocks.moveSpeed = 2;
    blocks.sequence = test::SequenceRecord{30, 4};
    blocks.colourOverride = test::ColourOverrideRecord{1, 50, 20, 5, 100, 60};
    blocks.faceDirection = 700;
    blocks.overheadText = "~Hello";
    blocks.names = std::array<std::string, 3>{"Sir", "the Bold", "(skill)"};
    blocks.interacting = 65536 + 4;
    ASSERT_TRUE(send({{4, record}}));
    const auto player = client->getPlayer(4);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->m_spotAnim, 17);
    EXPECT_EQ(player->m_spotAnimHeight, 120);
    EXPECT_EQ(player->m_spotAnimStartCycle, 1005);
    EXPECT_EQ(player->m_spotAnimFrame, -1);
    EXPECT_EQ(player->m_name.displayText(), "Aerin Vale");
    EXPECT_EQ(player->m_combatLevel, 88);
    EXPECT_EQ(player->m_walkAnim, 12);
    // Forced move offsets are relative to the player's tile: start x is 10 + 1 and end y is 11 -
    // 4. The end cycle is 1000 + 20.
    EXPECT_EQ(player->m_forceMoveStartX, 11);
    EXPECT_EQ(player->m_forceMoveEndY, 7);
    EXPECT_EQ(player->m_forceMoveEndCycle, 1020);
    EXPECT_EQ(player->m_forceMoveDirection, 512);
    EXPECT_EQ(player->m_pathLength, 1);
    EXPECT_EQ(player->m_hitsplatValue[0], 25);
    // The current cycle 1000, plus the hit's delay of 2, plus the 70 cycles from the definition of
    // hitsplat 3.
    EXPECT_EQ(player->m_hitsplatEndCycle[0], 1072);
    EXPECT_EQ(player->m_hitsplatType2[1], 4);
    EXPECT_EQ(player->m_hitsplatType[2], -1);
    ASSERT_EQ(player->m_healthBars.size(), 1u);
    EXPECT_EQ(player->m_healthBars.front()->updates()[0].startHealth, 30);
    EXPECT_EQ(player->m_healthBars.front()->updates()[0].endHealth, 10);
    EXPECT_EQ(client->playerMoveSpeed(4), 2);
    EXPECT_EQ(player->m_sequence, 30);
    EXPECT_EQ(player->m_sequenceDelay, 4);
    EXPECT_EQ(player->m_colourOverrideEndCycle, 1050);
    EXPECT_EQ(player->m_colourOverrideLightness, 100);
    EXPECT_EQ(player->m_colourOverrideAmount, 60);
    EXPECT_EQ(player->m_faceDirection, 700);
    // The leading tilde is cut off, and the text is also found in the chat history under type 2.
    EXPECT_EQ(player->m_overheadText, "Hello");
    EXPECT_EQ(player->m_overheadCycles, 150);
    const auto message = client->chatHistory().getMessage(2, 0);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->m_text, "Hello");
    // The sender is the name from the same record's appearance block, so that block has to be
    // applied before the overhead text.
    EXPECT_EQ(message->m_sender, "Aerin Vale");
    EXPECT_EQ(player->m_nameSuffix, "the Bold");
    EXPECT_EQ(player->m_interactingIndex, 65536 + 4);
}

// The same one-tile walk is sent with three temporary speeds: 127 places the player at once with
// no path step, 2 gives the step that speed, and with none the step gets the stored speed 1.
TEST_F(PlayerInfoTest, MaskWithSecondByteAndHeldSteps) {
    ASSERT_TRUE(send({{4, add(3210, 3210)}}));
    const auto player = client->getPlayer(4);
    struct Case {
        std::optional<std::int32_t> temporary;
        std::int32_t pathLength;
        std::int8_t speed;
    };
    const Case cases[] = {{127, 0, 0}, {2, 1, 2}, {std::nullopt, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pathLength);
        player->clearPath();
        auto record = local(Kind::Walk, 4);
        record.update = true;
        record.blocks.appearance = test::AppearanceRecord{};  // 0x40 | 0x2 in the first byte
        record.blocks.temporarySpeed = c.temporary;
        const std::int32_t x = player->m_pathX[0];
        ASSERT_TRUE(send({{4, record}}));
        EXPECT_EQ(player->m_pathX[0], x + 1);
        EXPECT_EQ(player->m_pathLength, c.pathLength);
        if (c.pathLength > 0) {
            EXPECT_EQ(player->m_pathSpeed[0], c.speed);
        }
    }
}

TEST_F(PlayerInfoTest, LocalPlayersNameBecomesTheReportsUserText) {
    reporter.SetBaseUrl("http://reports.test/");
    addNamed("Brannoc");
    EXPECT_EQ(reporter.BuildReportUrl("x", {}).find("u=Brannoc"), std::string::npos);
    PlayerRecord self = local(Kind::Stay, 0);
    self.update = true;
    test::AppearanceRecord look;
    look.name = "Selwyn";
    self.blocks.appearance = look;
    ASSERT_TRUE(send({{LocalIndex, self}}));
    EXPECT_NE(reporter.BuildReportUrl("x", {}).find("u=Selwyn"), std::string::npos);
    EXPECT_EQ(client->localPlayer()->m_name.displayText(), "Selwyn");
}

TEST_F(PlayerInfoTest, ChatIsShownOrSkippedByItsLength) {
    client->setHuffmanCodec(flatCodec());
    addNamed("Brannoc");
    const auto player = client->getPlayer(4);

    PlayerRecord chat = local(Kind::Stay, 0);
    chat.blocks.chat =
        test::PlayerChatRecord{2, 1, 2, 0, compress(*client->huffmanCodec(), "  hello <b>there. ")};
    chat.blocks.sequence = test::SequenceRecord{44, 0};
    ASSERT_TRUE(send({{4, chat}}));
    // The shown text is trimmed, its first letter is raised, and angle brackets become tags that
    // stand for them, so typed ones are not read as markup.
    EXPECT_EQ(player->m_overheadText, "Hello <lt>b<gt>there.");
    EXPECT_EQ(player->m_overheadColour, 2);
    const auto message = client->chatHistory().getMessage(1, 0);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->m_sender, "<img=1>Brannoc");
    EXPECT_EQ(message->m_senderName.displayText(), "Brannoc");
    EXPECT_EQ(player->m_sequence, 44);

    // Ignored with an ignorable rights entry: nothing shown, the block
    // after it still read.
    services->ignored.insert(player->m_name.getCanonical());
    const auto& history = client->chatHistory();
    const std::int32_t shown = history.getCount(1) + history.getCount(2);
    chat.blocks.chat->rights = 0;
    chat.blocks.chat->compressed = compress(*client->huffmanCodec(), "ignored words");
    // Changed from 44, so the final check passes only if this packet's sequence block was read.
    chat.blocks.sequence = test::SequenceRecord{-1, 0};
    ASSERT_TRUE(send({{4, chat}}));
    EXPECT_EQ(player->m_overheadText, "Hello <lt>b<gt>there.");
    EXPECT_EQ(history.getCount(1) + history.getCount(2), shown);
    EXPECT_EQ(player->m_sequence, -1);
}

TEST_F(PlayerInfoTest, InteractingIndicesNamingNoSlotAreNone) {
    ASSERT_TRUE(send({{4, add(3210, 3210)}}));
    // Player slots end at 2047, so 65536 + 3000 names none. Such values are stored as -1 and the
    // packet is still accepted.
    for (const std::int32_t value : {0xFFFFFE, 65536 + 3000, 0xFFFFFF}) {
        SCOPED_TRACE(value);
        auto record = local(Kind::Stay, 0);
        record.blocks.interacting = value;
        ASSERT_TRUE(send({{4, record}}));
        EXPECT_EQ(client->getPlayer(4)->m_interactingIndex, -1);
    }
}

TEST_F(PlayerInfoTest, NestedAddsAreRefused) {
    // Pass 1 skips the local player; pass 4's first record is an add whose
    // region change is itself an add.
    BitWriter bits;
    bits.writeBits(1, 0);
    bits.writeBits(2, 0);
    bits.align();
    bits.writeBits(1, 1);
    bits.writeBits(2, 0);
    bits.writeBits(1, 1);  // a region change follows...
    // Each turn writes three bits, so 64 turns make 24 more bytes and the packet does not simply
    // end at the first nested add.
    for (int depth = 0; depth < 64; ++depth) {
        bits.writeBits(2, 0);  // ...which is another add
        bits.writeBits(1, 1);
    }
    bits.align();
    Buffer packet = packetOf(bits.bytes());
    EXPECT_FALSE(client->readPlayerInfo(packet));
    EXPECT_EQ(client->getPlayer(2), nullptr);
    EXPECT_EQ(client->localPlayerCount(), 1);
    EXPECT_EQ(client->externalPlayerCount(), 2046);
}

// Cuts the packet at every length short of the full one. The read must fail, yet the two lists
// must still total 2047 and each listed local player must have an object.
TEST_F(PlayerInfoTest, EveryPrefixIsRefusedAndListsStayWhole) {
    test::AppearanceRecord look;
    look.name = "Cwen";
    PlayerRecord record = add(3210, 3211);
    record.update = true;
    record.blocks.appearance = look;
    record.blocks.overheadText = "hi";
    record.blocks.hits = test::HitsRecord{{{3, 25, -1, -1, 2}}, {}};
    std::map<std::int32_t, PlayerRecord> records{{5, record}, {LocalIndex, local(Kind::Walk, 1)}};
    // Encoding updates the encoder's picture of the players, so a copy does it and the fixture's
    // own encoder stays as the login left it.
    test::PlayerInfoEncoder copy = encoder;
    const std::vector<std::uint8_t> full = copy.encode(records);
    for (std::size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        // A refused packet may have been applied in part, so each length starts from a new client
        // and a new init.
        resetClient();
        SetUp();
        Buffer cut = packetOf({full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)});
        EXPECT_FALSE(client->readPlayerInfo(cut));
        EXPECT_EQ(client->localPlayerCount() + client->externalPlayerCount(), 2047);
        for (const std::int32_t index : client->localPlayerIndices())
            EXPECT_NE(client->getPlayer(index), nullptr);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
