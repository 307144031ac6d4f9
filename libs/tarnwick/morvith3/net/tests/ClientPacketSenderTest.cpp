// The bodies of the client packets the player's actions send, byte for byte,
// read back from the wire by the client size table as a server frames them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PacketTestUtil.h"
#include "cachebuilder/HuffmanLengths.h"
#include "gameserver/ClientPacketFields.h"
#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/net/ClientPacketSink.h"
#include "tarnwick/morvith3/net/ClientPacketSizes.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/net/OutboundPacket.h"

namespace mrth::tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One packet as recovered from the wire: the type with the keystream taken off, and the body
// without its length bytes.
struct WirePacket {
    int type = -1;
    Bytes body;
};

// Seals every packet with a zero-seeded stream and keeps the wire bytes.
class WireSink final : public ClientPacketSink {
public:
    // Sealing draws on the one cipher this sink keeps, so packets must be split in the order they
    // were sent. The buffer's position marks the end of the sealed packet. A packet that cannot be
    // sealed adds nothing to the wire.
    bool sendClientPacket(OutboundPacket& packet) override {
        if (!packet.seal(*m_cipher)) return false;
        const Buffer& b = packet.buffer();
        m_wire.insert(m_wire.end(), b.data(), b.data() + b.position());
        return true;
    }

    // Splits the wire as the server does: the type from the twin stream,
    // the length from the table. Fails the test on any disagreement.
    std::vector<WirePacket> Split() const {
        // A new twin starts from the same zero seed as the sink's cipher, so each call decodes the
        // wire from its first byte and can be repeated.
        auto twin = test::ZeroSeededCipher();
        std::vector<WirePacket> out;
        std::size_t at = 0;
        while (at < m_wire.size()) {
            WirePacket p;
            // The cast makes the subtraction wrap modulo 256: type 78 sent with key byte 200 is 22
            // on the wire, and 22 - 200 = -178 comes back to 78.
            p.type = static_cast<std::uint8_t>(m_wire[at++] - twin->Next());
            // The table gives either a fixed body size or a mark saying that one or two length
            // bytes follow the type.
            const int size = clientPacketSize(p.type);
            std::size_t length = 0;
            if (size == VariableByte) {
                length = m_wire.at(at++);
            } else if (size == VariableShort) {
                // The two-byte length is high byte first, so 0x01 0x2C means 300. at() throws if
                // the wire ends inside the length, which fails the test.
                length = static_cast<std::size_t>(m_wire.at(at) << 8 | m_wire.at(at + 1));
                at += 2;
            } else {
                length = static_cast<std::size_t>(size);
            }
            EXPECT_LE(at + length, m_wire.size()) << "type " << p.type;
            // EXPECT_LE records the failure but does not stop, so the loop must end here before it
            // forms iterators past the end of the wire.
            if (at + length > m_wire.size()) break;
            p.body.assign(m_wire.begin() + static_cast<std::ptrdiff_t>(at),
                          m_wire.begin() + static_cast<std::ptrdiff_t>(at + length));
            at += length;
            out.push_back(std::move(p));
        }
        return out;
    }
    std::size_t WireBytes() const { return m_wire.size(); }

private:
    // One stream for the life of the sink. A key byte drawn on one side only would garble the type
    // of the packets after it.
    std::unique_ptr<IsaacRandom> m_cipher = test::ZeroSeededCipher();
    Bytes m_wire;
};

// The multi-byte fields are filled with distinct bytes, so a golden body shows which field was
// written where and in which byte order. In 0x21222324, for example, 0x24 can only be the lowest
// byte of componentId.
MenuAction Action(int opcode) {
    MenuAction a;
    a.opcode = opcode;
    a.id = 0x0102;
    a.worldX = 0x0304;
    a.worldY = 0x0506;
    // With 1 the modifier's encodings can be told apart: 0x01 is plain, 0x81 has 128 added, 0x7F
    // is 128 minus it and 0xFF is its negative.
    a.modifier = 1;
    a.selectionA = 0x0708;
    a.selectionB = 0x090A;
    a.selectionComponent = 0x0B0C0D0E;
    a.targetComponent = 0x11121314;
    a.targetChild = 0x1516;
    a.targetObject = 0x1718;
    a.componentId = 0x21222324;
    a.childIndex = 0x2526;
    a.npcTypeId = 0x2728;
    return a;
}

// One expected packet: the call that sends it, and the type and body that must come off the wire.
// The body excludes the type and the length bytes, which Split has already removed.
struct Golden {
    const char* name;
    std::function<bool(ClientPacketSender&)> send;
    int type;
    Bytes body;
};

// The clan senders accept a member who is present and has rank -1, and this one meets both
// conditions.
const ClanMemberRef GuestMember{true, -1, "ab"};
const Bytes AbName{0x61, 0x62, 0x00};

// The rows are meant to be sent once, in order, on a new sender. The hiscore row depends on it: it
// expects the lookup to return 1 and the body to begin with 1, which holds only for a sender's
// first lookup.
std::vector<Golden> GoldenRows() {
    auto menu = [](int opcode) {
        // The opcode is captured by value because the row's function is called long after menu has
        // returned.
        return [opcode](ClientPacketSender& s) { return s.menuAction(Action(opcode)); };
    };
    // To read a menu body, take location 1: 0x81 is the modifier plus 128, 0x82 0x01 is id 0x0102
    // low byte first with 128 added to that byte, 0x03 0x04 is x high byte first, and 0x06 0x05 is
    // y low byte first. Four-byte values come in four orders, and 0x21222324 in the continue row
    // goes out as 22 21 24 23. Opcode 2003 gives the same packet as 3.
    std::vector<Golden> rows = {
        {"item on location", menu(1), 3,
         {0x07, 0x08, 0x7F, 0x05, 0x86, 0x03, 0x04, 0x0E, 0x0D, 0x0C, 0x0B, 0x09, 0x8A, 0x82, 0x01}},
        {"target on location", menu(2), 7,
         {0xFF, 0x17, 0x18, 0x13, 0x14, 0x11, 0x12, 0x03, 0x04, 0x01, 0x02, 0x05, 0x86, 0x15, 0x16}},
        {"location 1", menu(3), 78, {0x81, 0x82, 0x01, 0x03, 0x04, 0x06, 0x05}},
        {"location 1 deprioritised", menu(2003), 78, {0x81, 0x82, 0x01, 0x03, 0x04, 0x06, 0x05}},
        {"location 2", menu(4), 43, {0x05, 0x06, 0x03, 0x84, 0x02, 0x01, 0x7F}},
        {"location 3", menu(5), 40, {0x86, 0x05, 0x82, 0x01, 0x04, 0x03, 0x7F}},
        {"location 4", menu(6), 32, {0x01, 0x02, 0x84, 0x03, 0x05, 0x86, 0x01}},
        {"location 5", menu(1001), 42, {0x82, 0x01, 0x81, 0x05, 0x06, 0x03, 0x04}},
        {"item on NPC", menu(7), 76,
         {0x0A, 0x09, 0x88, 0x07, 0xFF, 0x01, 0x02, 0x0E, 0x0D, 0x0C, 0x0B}},
        {"target on NPC", menu(8), 48,
         {0x16, 0x15, 0x01, 0x82, 0x17, 0x18, 0x7F, 0x13, 0x14, 0x11, 0x12}},
        {"NPC 1", menu(9), 86, {0x01, 0x02, 0xFF}},
        {"NPC 2", menu(10), 20, {0x7F, 0x02, 0x01}},
        {"NPC 3", menu(11), 80, {0x81, 0x01, 0x02}},
        {"NPC 4", menu(12), 68, {0x01, 0x02, 0xFF}},
        {"NPC 5", menu(13), 92, {0x01, 0x02, 0x7F}},
        {"NPC examine", menu(1003), 91, {0xA8, 0x27}},
        {"item on player", menu(14), 90,
         {0x7F, 0x07, 0x88, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A, 0x09, 0x82, 0x01}},
        {"target on player", menu(15), 69,
         {0x7F, 0x96, 0x15, 0x18, 0x17, 0x12, 0x11, 0x14, 0x13, 0x82, 0x01}},
        {"item on ground item", menu(16), 38,
         {0x0C, 0x0B, 0x0E, 0x0D, 0xFF, 0x04, 0x03, 0x86, 0x05, 0x07, 0x88, 0x8A, 0x09, 0x02, 0x01}},
        {"target on ground item", menu(17), 44,
         {0x04, 0x03, 0x11, 0x12, 0x13, 0x14, 0x16, 0x15, 0x18, 0x17, 0x82, 0x01, 0x05, 0x06, 0x7F}},
        {"ground item 1", menu(18), 18, {0x03, 0x84, 0x05, 0x06, 0x81, 0x01, 0x82}},
        {"ground item 2", menu(19), 22, {0x82, 0x01, 0x05, 0x86, 0x04, 0x03, 0x01}},
        {"ground item 3", menu(20), 67, {0x05, 0x86, 0xFF, 0x01, 0x82, 0x03, 0x84}},
        {"ground item 4", menu(21), 11, {0x03, 0x84, 0x02, 0x01, 0x86, 0x05, 0x01}},
        {"ground item 5", menu(22), 70, {0x81, 0x05, 0x06, 0x04, 0x03, 0x01, 0x82}},
        {"object examine", menu(1002), 84, {0x02, 0x01}},
        {"ground item examine", menu(1004), 26, {0x82, 0x01, 0x05, 0x06, 0x04, 0x03}},
        {"player 1", menu(44), 13, {0x01, 0x02, 0x7F}},
        {"player 2", menu(45), 45, {0xFF, 0x01, 0x02}},
        {"player 3", menu(46), 1, {0x82, 0x01, 0xFF}},
        {"player 4", menu(47), 31, {0x82, 0x01, 0xFF}},
        {"player 5", menu(48), 35, {0x81, 0x01, 0x02}},
        {"player 6", menu(49), 30, {0x01, 0x01, 0x82}},
        {"player 7", menu(50), 73, {0x01, 0x02, 0x01}},
        {"player 8", menu(51), 49, {0x01, 0x82, 0x01}},
        {"button", menu(24), 77, {0x21, 0x22, 0x23, 0x24}},
        {"toggle button", menu(28), 77, {0x21, 0x22, 0x23, 0x24}},
        {"select button", menu(29), 77, {0x21, 0x22, 0x23, 0x24}},
        {"close interfaces", menu(26), 5, {}},
        {"continue", menu(30), 10, {0x25, 0x26, 0x22, 0x21, 0x24, 0x23}},
        {"target on component", menu(58), 57,
         {0x17, 0x18, 0x01, 0x82, 0x96, 0x15, 0x25, 0x26, 0x24, 0x23, 0x22, 0x21, 0x12, 0x11, 0x14,
          0x13}},
        {"player 1 by name", [](ClientPacketSender& s) { return s.playerOptionByName(1, 0x0102); },
         13, {0x01, 0x02, 0x80}},
        {"player 4 by name", [](ClientPacketSender& s) { return s.playerOptionByName(4, 0x0102); },
         31, {0x82, 0x01, 0x00}},
        {"player 6 by name", [](ClientPacketSender& s) { return s.playerOptionByName(6, 0x0102); },
         30, {0x00, 0x01, 0x82}},
        {"player 7 by name", [](ClientPacketSender& s) { return s.playerOptionByName(7, 0x0102); },
         73, {0x01, 0x02, 0x00}},
        {"rank", [](ClientPacketSender& s) { return s.friendRankChange(1, "ab"); }, 6,
         {0x7F, 0x61, 0x62, 0x00}},
        {"chat settings", [](ClientPacketSender& s) { return s.chatSettings(1, 2, 3); }, 8,
         {0x01, 0x02, 0x03}},
        {"number", [](ClientPacketSender& s) { return s.numberInput("258"); }, 9,
         {0x00, 0x00, 0x01, 0x02}},
        {"negative number", [](ClientPacketSender& s) { return s.numberInput("-2"); }, 9,
         {0xFF, 0xFF, 0xFF, 0xFE}},
        {"report", [](ClientPacketSender& s) { return s.playerReport("ab", 3, 4); }, 14,
         {0x61, 0x62, 0x00, 0x02, 0x04}},
        {"clan channel member",
         [](ClientPacketSender& s) { return s.clanChannelMember(2, 0x0102, GuestMember); }, 27,
         {0x02, 0x01, 0x02, 0x61, 0x62, 0x00}},
        {"remove friend", [](ClientPacketSender& s) { return s.removeFriend("ab"); }, 28, AbName},
        {"friend channel name", [](ClientPacketSender& s) { return s.friendChannelName("ab"); },
         33, AbName},
        {"minimap",
         [](ClientPacketSender& s) {
             // The five bytes of the list are split on the wire: 0xA1 to 0xA4 go after 0x0910, and
             // 0xA5 closes the body after 0x1112 and 0x1314.
             return s.minimapClick(0x0304, 0x0506, 1, 7, 8, 0x0910, 0x1112, 0x1314,
                                   {0xA1, 0xA2, 0xA3, 0xA4, 0xA5});
         },
         37,
         {0x05, 0x86, 0x03, 0x04, 0x81, 0x07, 0x08, 0x09, 0x10, 0xA1, 0xA2, 0xA3, 0xA4, 0x11, 0x12,
          0x13, 0x14, 0xA5}},
        {"console", [](ClientPacketSender& s) { return s.consoleText("ab"); }, 41, AbName},
        {"join channel", [](ClientPacketSender& s) { return s.friendChannelJoin("ab"); }, 47,
         AbName},
        {"leave channel", [](ClientPacketSender& s) { return s.friendChannelJoin(""); }, 47, {}},
        {"item drag",
         [](ClientPacketSender& s) {
             // The arguments do not go out in the order given: the fourth leads and the second
             // comes last. Their bytes all differ, so two swapped arguments would show.
             return s.itemDrag(0x0B0C0D0E, 0x0102, 0x0304, 0x11121314, 0x0506, 0x0708);
         },
         53,
         {0x14, 0x13, 0x12, 0x11, 0x03, 0x84, 0x0E, 0x0D, 0x0C, 0x0B, 0x86, 0x05, 0x88, 0x07, 0x02,
          0x01}},
        {"script text", [](ClientPacketSender& s) { return s.scriptText("ab"); }, 54, AbName},
        {"world map", [](ClientPacketSender& s) { return s.worldMapView(0x01020304); }, 59,
         {0x04, 0x03, 0x02, 0x01}},
        {"script value", [](ClientPacketSender& s) { return s.scriptValue(0x0102); }, 61,
         {0x01, 0x02}},
        {"add ignore", [](ClientPacketSender& s) { return s.addIgnore("ab"); }, 71, AbName},
        {"camera key", [](ClientPacketSender& s) { return s.cameraKeyHeld(); }, 72, {}},
        {"remove ignore", [](ClientPacketSender& s) { return s.removeIgnore("ab"); }, 74, AbName},
        {"tile position",
         [](ClientPacketSender& s) { return s.tilePosition(0x0304, 0x0506, 1, 0x11121314); }, 79,
         {0x03, 0x04, 0x7F, 0x12, 0x11, 0x14, 0x13, 0x05, 0x86}},
        {"script text 2", [](ClientPacketSender& s) { return s.scriptTextAlt("ab"); }, 81, AbName},
        {"add friend", [](ClientPacketSender& s) { return s.addFriend("ab"); }, 82, AbName},
        {"two texts", [](ClientPacketSender& s) { return s.scriptTexts(1, "ab", "cd"); }, 85,
         {0x7F, 0x63, 0x64, 0x00, 0x61, 0x62, 0x00}},
        {"clan member", [](ClientPacketSender& s) { return s.clanMember(2, 0x0102, GuestMember); },
         88, {0x02, 0x01, 0x02, 0x61, 0x62, 0x00}},
        {"clan settings member",
         [](ClientPacketSender& s) { return s.clanSettingsMember(2, 0x0102, 3, "ab"); }, 89,
         {0x02, 0x01, 0x02, 0x03, 0x61, 0x62, 0x00}},
        {"link",
         [](ClientPacketSender& s) {
             // The three numbers use three byte orders. The second goes first with its halves
             // exchanged (07 08 05 06), then the first in plain order (01 02 03 04), and after the
             // next argument the third, with the bytes of each half exchanged (0A 09 0C 0B).
             return s.linkClick({0x01020304, 0x05060708, 0x090A0B0C}, 0x11121314, 0x21222324,
                                0x0102);
         },
         94,
         {0x07, 0x08, 0x05, 0x06, 0x01, 0x02, 0x03, 0x04, 0x11, 0x12, 0x13, 0x14, 0x0A, 0x09, 0x0C,
          0x0B, 0x22, 0x21, 0x24, 0x23, 0x01, 0x02}},
        {"hiscore", [](ClientPacketSender& s) { return s.hiscoreLookup(2, "ab") == 1; }, 95,
         {0x01, 0x03, 0x61, 0x62, 0x00}},
    };
    // Indexed by option - 1. The types follow no sequence, so they have to be listed: option 1 is
    // type 58 and option 10 is type 52.
    static constexpr std::array<int, 10> OptionTypes{58, 2, 75, 50, 60, 23, 17, 21, 24, 52};
    // The ten options share one body layout, with the values high byte first, so the packet type
    // alone tells them apart.
    for (int option = 1; option <= 10; ++option) {
        rows.push_back({"component option",
                        [option](ClientPacketSender& s) {
                            return s.componentOption(option, 0x21222324, 0x2526, 0x1718);
                        },
                        OptionTypes[static_cast<std::size_t>(option - 1)],
                        {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x17, 0x18}});
    }
    return rows;
}

class ClientPacketSenderTest : public ::testing::Test {
protected:
    // The pools and the sink are declared before the sender that is built on them, so they exist
    // first and are destroyed after it. The fixture is new for each test, which restarts the
    // cipher stream and the hiscore counter.
    PacketBufferPools m_pools;
    WireSink m_sink;
    ClientPacketSender m_sender{m_sink, m_pools};
};

// Every sender once on one stream: the table frames each packet, its type
// and body match the golden row, and fixed sizes match the body.
TEST_F(ClientPacketSenderTest, EverySenderFramesItsGoldenBody) {
    const std::vector<Golden> rows = GoldenRows();
    // The rows all go out before the wire is split, so a packet framed wrongly also disturbs the
    // rows that follow it.
    for (const Golden& row : rows) EXPECT_TRUE(row.send(m_sender)) << row.name;
    const std::vector<WirePacket> wire = m_sink.Split();
    // This must be an ASSERT, because the loop below indexes wire by row number.
    ASSERT_EQ(wire.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(wire[i].type, rows[i].type);
        EXPECT_EQ(wire[i].body, rows[i].body);
        const int size = clientPacketSize(rows[i].type);
        // Variable-length types are marked by negative table values, so only fixed sizes are
        // compared with the golden body.
        if (size >= 0) {
            EXPECT_EQ(static_cast<int>(rows[i].body.size()), size);
        }
        // The fake server reads every body by its layout, to the last byte.
        const mrth::test::DecodedClientPacket decoded =
            mrth::test::DecodeClientPacket(wire[i].type, wire[i].body);
        EXPECT_EQ(decoded.error, "");
    }
}

TEST_F(ClientPacketSenderTest, WorkedMenuExamples) {
    MenuAction npc;
    npc.opcode = 12;
    npc.id = 300;
    npc.modifier = 1;
    MenuAction player;
    player.opcode = 46;
    player.id = 0x0102;
    player.modifier = 1;
    MenuAction location;
    location.opcode = 3;
    // 1530 is 0x05FA. The low byte goes first with 128 added, and 0xFA + 0x80 wraps to 0x7A, hence
    // 0x7A 0x05 after the modifier byte. The modifier is not set here and defaults to 0, which
    // goes out as 0x80.
    location.id = 1530;
    // 3210 is 0x0C8A and is sent high byte first, while y, 3220 or 0x0C94, is sent low byte first
    // as 0x94 0x0C.
    location.worldX = 3200 + 10;
    location.worldY = 3200 + 20;
    ASSERT_TRUE(m_sender.menuAction(npc));
    ASSERT_TRUE(m_sender.menuAction(player));
    ASSERT_TRUE(m_sender.menuAction(location));
    const std::vector<WirePacket> wire = m_sink.Split();
    ASSERT_EQ(wire.size(), 3u);
    EXPECT_EQ(wire[0].type, 68);
    // 300 is 0x012C, high byte first, and 0xFF is the modifier 1 negated.
    EXPECT_EQ(wire[0].body, (Bytes{0x01, 0x2C, 0xFF}));
    EXPECT_EQ(wire[1].type, 1);
    EXPECT_EQ(wire[1].body, (Bytes{0x82, 0x01, 0xFF}));
    EXPECT_EQ(wire[2].type, 78);
    EXPECT_EQ(wire[2].body, (Bytes{0x80, 0x7A, 0x05, 0x0C, 0x8A, 0x94, 0x0C}));
    const mrth::test::DecodedClientPacket decoded =
        mrth::test::DecodeClientPacket(78, wire[2].body);
    EXPECT_EQ(decoded.number("id"), 1530);
    EXPECT_EQ(decoded.number("x"), 3210);
    EXPECT_EQ(decoded.number("y"), 3220);
    // The decoder takes the 128 off again, so the wire byte 0x80 reads as 0.
    EXPECT_EQ(decoded.number("mod"), 0);
    EXPECT_EQ(mrth::test::DecodeClientPacket(68, wire[0].body).number("mod"), 1);
}

TEST_F(ClientPacketSenderTest, EntriesThatSendNothing) {
    // Action fills in the other fields, so the missing NPC type is what stops this packet.
    MenuAction unresolved = Action(1003);
    unresolved.npcTypeId = -1;  // multi-NPC resolved to none
    EXPECT_FALSE(m_sender.menuAction(unresolved));
    EXPECT_FALSE(m_sender.menuAction(Action(25)));    // target pick: no packet
    EXPECT_FALSE(m_sender.menuAction(Action(2025)));  // nor deprioritised
    // Options run from 1 to 10, and 0 and 11 are the nearest values on either side.
    EXPECT_FALSE(m_sender.componentOption(0, 1, 2, 3));
    EXPECT_FALSE(m_sender.componentOption(11, 1, 2, 3));
    EXPECT_FALSE(m_sender.playerOptionByName(2, 1));
    // The whole text must be a number that fits in 32 bits, so trailing letters, an empty text and
    // 99999999999 are refused instead of being cut short.
    EXPECT_FALSE(m_sender.numberInput("12x"));
    EXPECT_FALSE(m_sender.numberInput(""));
    EXPECT_FALSE(m_sender.numberInput("99999999999"));
    // Clan senders need a member at the index whose rank is -1.
    EXPECT_FALSE(m_sender.clanChannelMember(0, 1, ClanMemberRef{false, -1, "ab"}));
    // The member is present this time, but rank 0 is not the -1 required. In the line before, the
    // rank was right and the member was absent.
    EXPECT_FALSE(m_sender.clanMember(0, 1, ClanMemberRef{true, 0, "ab"}));
    // The return values alone would not show a packet that was sent by mistake, so the wire is
    // checked too.
    EXPECT_EQ(m_sink.WireBytes(), 0u);
}

TEST_F(ClientPacketSenderTest, TwoTextsRefuseAbove500Bytes) {
    const std::string limit(500, 'a');
    const std::string over(501, 'a');
    // Each text is held to the limit on its own: the long one is tried in both places beside a
    // short one.
    EXPECT_FALSE(m_sender.scriptTexts(1, over, "b"));
    EXPECT_FALSE(m_sender.scriptTexts(1, "b", over));
    EXPECT_EQ(m_sink.WireBytes(), 0u);
    ASSERT_TRUE(m_sender.scriptTexts(1, limit, limit));
    const std::vector<WirePacket> wire = m_sink.Split();
    ASSERT_EQ(wire.size(), 1u);
    // One byte for the first argument and two texts of 500 with their terminators make 1003 bytes,
    // so this packet needs the two-byte length.
    EXPECT_EQ(wire[0].body.size(), 1u + 501u + 501u);
}

// A one-byte length cannot frame more than 255 bytes: such a body is logged
// and not sent, so the packets after it still frame.
TEST_F(ClientPacketSenderTest, OverlongByteLengthBodyIsLoggedNotSent) {
    // The recorder has to exist before the refused send so that it can catch the message.
    test::ScopedLogRecorder log;
    EXPECT_FALSE(m_sender.scriptText(std::string(300, 'x')));
    EXPECT_TRUE(log.Holds("Client packet 54 not sent"));
    // 255 characters and the terminator make 256 bytes, one more than the length byte can hold.
    EXPECT_FALSE(m_sender.consoleText(std::string(255, 'x')));
    EXPECT_EQ(m_sink.WireBytes(), 0u);
    // The largest text that fits: 254 characters and the terminator make 255.
    ASSERT_TRUE(m_sender.scriptText(std::string(254, 'x')));
    // Decoding this type correctly shows that the refused packets did not put the two cipher
    // streams out of step.
    ASSERT_TRUE(m_sender.scriptTextAlt("after"));
    const std::vector<WirePacket> wire = m_sink.Split();
    ASSERT_EQ(wire.size(), 2u);
    EXPECT_EQ(wire[0].body.size(), 255u);
    EXPECT_EQ(wire[0].body.back(), 0);
    EXPECT_EQ(wire[1].type, 81);
}

TEST_F(ClientPacketSenderTest, HiscoreTablesAndCounterWrap) {
    for (int kind = 0; kind < 4; ++kind) m_sender.hiscoreLookup(kind, "a");
    // The first loop made 4 calls and this one makes 252, so the counter has been advanced 256
    // times when it ends.
    for (int i = 4; i < 256; ++i) m_sender.hiscoreLookup(0, "a");
    // The return value is the counter as sent in the body's first byte. The 255th call sends 255,
    // the 256th wraps to 0 and the 257th sends 1, at wire indices 254 to 256.
    EXPECT_EQ(m_sender.hiscoreLookup(0, "a"), 1);  // 256 + 1 wraps to 1
    const std::vector<WirePacket> wire = m_sink.Split();
    ASSERT_EQ(wire.size(), 257u);
    // Kinds 0 to 3 do not map straight to table numbers: 2 is skipped, so kind 2 sends 3 and kind
    // 3 sends 4.
    const std::array<int, 4> tables{0, 1, 3, 4};
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(wire[k].body[1], tables[k]);
    EXPECT_EQ(wire[254].body[0], 255);
    EXPECT_EQ(wire[255].body[0], 0);
    EXPECT_EQ(wire[256].body[0], 1);
}

TEST_F(ClientPacketSenderTest, PrivateMessageCarriesAHuffmanBody) {
    HuffmanCodec codec;
    // The codec has to be built from code lengths before it can encode; the unbuilt one at the end
    // of the test makes the send fail.
    ASSERT_TRUE(codec.build(mrth::test::SampleHuffmanLengths()));
    ASSERT_TRUE(m_sender.privateMessage(codec, "ab", "hello there"));
    const std::vector<WirePacket> wire = m_sink.Split();
    ASSERT_EQ(wire.size(), 1u);
    EXPECT_EQ(wire[0].type, 87);
    Buffer body(wire[0].body.size());
    body.appendBytes(wire[0].body.data(), wire[0].body.size());
    // appendBytes leaves the position after the copied bytes, so it must go back to the start
    // before reading.
    body.setPosition(0);
    // Reading the name first leaves the position just after its terminator, where the encoded text
    // begins for decode.
    std::string recipient = body.readString();
    std::string text;
    ASSERT_TRUE(codec.decode(body, text));
    EXPECT_EQ(recipient, "ab");
    EXPECT_EQ(text, "hello there");
    HuffmanCodec unloaded;
    EXPECT_FALSE(m_sender.privateMessage(unloaded, "ab", "x"));
}

}  // namespace
}  // namespace mrth::tarnwick
