// The hiscore ops on the client's own VM: a script starts a lookup through
// the game server (client packet 95 in the capture), the server's reply
// (packet 107 from the fake game server's encoders) fills the client's
// lookup, and the script reads it back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ClientScriptRun.h"
#include "InterfaceTestClient.h"
#include "ServerPacketTestSupport.h"
#include "gameserver/HiscoreResultsRecord.h"

namespace mrth::tarnwick::worldtest {
namespace {

namespace sp = mrth::test::serverpacket;
using mrth::test::PacketCapture;
using Ints = std::vector<std::int32_t>;

constexpr std::int32_t HiscoreScript = 960;

class ClientHiscoreTest : public testing::Test {
protected:
    ClientHiscoreTest() : test(EncodedInterfaces({{0, {Layer()}}})) {}

    Ints run(const std::string& text) { return RunClientScript(client(), text, HiscoreScript); }
    std::string lastString() { return LastScriptString(client()); }
    Client& client() { return test.client; }

    InterfaceTestClient test;
};

TEST_F(ClientHiscoreTest, AServerLookupSendsPacket95AndReadsTheReply) {
    EXPECT_EQ(run("push_int 2\npush_string \"Zed\"\nop 7800 0\nop 7809 0"), Ints{1});
    const std::vector<PacketCapture::Packet>& packets = test.packets->packets();
    ASSERT_EQ(packets.size(), 1u);
    // Lookup number 1, table 2 sent as 3, the name: 3 + 3 bytes after the
    // length byte.
    EXPECT_EQ(packets[0], (PacketCapture::Packet{95, {1, 3, 'Z', 'e', 'd', 0}}));

    mrth::test::HiscoreResultsRecord record;
    record.skills = {{0, 12, 99}};
    record.overallRank = 7;
    record.overallValue = 13034431000;
    const std::vector<std::uint8_t> results = mrth::test::EncodeHiscoreResults(record);
    ASSERT_TRUE(HandlePacket(client(), sp::hiscoreReply(2, 0, results)));  // not this lookup's
    EXPECT_EQ(run("op 7809 0"), Ints{1});
    ASSERT_TRUE(HandlePacket(client(), sp::hiscoreReply(1, 0, results)));
    EXPECT_EQ(run("op 7809 0\npush_int 0\nop 7803 0\npush_int 0\nop 7805 0\nop 7807 0\nop 7808 0"),
              (Ints{2, 12, 99, 7, 13, 34431000}));

    // The next lookup carries number 2; its failure text keeps the tables.
    EXPECT_EQ(run("push_int 0\npush_string \"Zed\"\nop 7800 0\nop 7809 0"), Ints{1});
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[1].payload, (std::vector<std::uint8_t>{2, 0, 'Z', 'e', 'd', 0}));
    ASSERT_TRUE(HandlePacket(client(), sp::hiscoreReply(2, 1, {}, "No such player")));
    EXPECT_EQ(run("op 7809 0\nop 7811 0\npush_int 0\nop 7803 0"), (Ints{3, 12}));
    EXPECT_EQ(lastString(), "No such player");
    // A late copy of that reply finds no lookup waiting.
    ASSERT_TRUE(HandlePacket(client(), sp::hiscoreReply(2, 0, results)));
    EXPECT_EQ(run("op 7809 0"), Ints{3});
}

TEST_F(ClientHiscoreTest, EachOutcomeOfTheReplyAsTheDispatcherHandsItOn) {
    mrth::test::HiscoreResultsRecord record;
    record.skills = {{0, 12, 99}};
    record.overallRank = 7;
    record.overallValue = 5;
    const std::vector<std::uint8_t> results = mrth::test::EncodeHiscoreResults(record);
    struct Case {
        const char* name;
        std::int32_t outcome;
        const char* text;
        Ints read;  // state, skill 0's rank, then the message
        const char* message;
    };
    const Case cases[] = {
        {"a failure text keeps the tables", 1, "No such player", {3, 12}, "No such player"},
        {"even one that reads like the unknown outcome's", 1, "Unknown server response", {3, 12},
         "Unknown server response"},
        {"any other outcome empties them", 7, "", {3, -1}, "Unknown server response"},
    };
    std::int32_t number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run("push_int 0\npush_string \"Zed\"\nop 7800 0\nop 7809 0"), Ints{1});
        ASSERT_TRUE(HandlePacket(client(), sp::hiscoreReply(++number, 0, results)));
        ASSERT_EQ(run("op 7809 0"), Ints{2});
        ASSERT_EQ(run("push_int 0\npush_string \"Zed\"\nop 7800 0\nop 7809 0"), Ints{1});
        // A late reply to the previous request leaves the new one waiting.
        ASSERT_TRUE(HandlePacket(client(), sp::hiscoreReply(number, 0, results)));
        ASSERT_EQ(run("op 7809 0"), Ints{1});
        ASSERT_TRUE(HandlePacket(client(), sp::hiscoreReply(++number, c.outcome, {}, c.text)));
        EXPECT_EQ(run("op 7809 0\npush_int 0\nop 7803 0\nop 7811 0"), c.read);
        EXPECT_EQ(lastString(), c.message);
    }
}

TEST_F(ClientHiscoreTest, TheRequestNumberWrapsAsAByte) {
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(run("push_int 1\npush_string \"Zed\"\nop 7800 0\nop 7809 0"), Ints{1});
    const std::vector<PacketCapture::Packet>& packets = test.packets->packets();
    ASSERT_EQ(packets.size(), 256u);
    EXPECT_EQ(packets[254].payload[0], 255);
    EXPECT_EQ(packets[255].payload[0], 0);
    EXPECT_EQ(packets[255].payload[1], 1);  // table 1 is code 1
    ASSERT_TRUE(HandlePacket(client(), sp::hiscoreReply(0, 1, {}, "wrapped")));
    EXPECT_EQ(run("op 7809 0"), Ints{3});
}

TEST_F(ClientHiscoreTest, AnUnknownTableSendsNothing) {
    EXPECT_EQ(run("push_int 10\npush_string \"Zed\"\nop 7800 0\nop 7809 0"), Ints{0});
    EXPECT_TRUE(test.packets->packets().empty());
}

// A reply cannot come over a connection that is gone: the waiting lookup
// fails rather than staying busy until the next start.
TEST_F(ClientHiscoreTest, AServerLookupWaitingAtADisconnectFails) {
    EXPECT_EQ(run("push_int 0\npush_string \"Zed\"\nop 7800 0\nop 7809 0"), Ints{1});
    client().disconnect();
    EXPECT_EQ(run("op 7809 0\nop 7811 0"), Ints{3});
    EXPECT_EQ(lastString(), "No response received");
    // Its number is no longer awaited.
    mrth::test::HiscoreResultsRecord record;
    record.overallRank = 7;
    record.overallValue = 1;
    ASSERT_TRUE(
        HandlePacket(client(), sp::hiscoreReply(1, 0, mrth::test::EncodeHiscoreResults(record))));
    EXPECT_EQ(run("op 7809 0\nop 7807 0"), (Ints{3, -1}));
}

}  // namespace
}  // namespace mrth::tarnwick::worldtest
