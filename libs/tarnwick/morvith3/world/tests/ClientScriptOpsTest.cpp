// The chat, item-search and text ops on the client's own script VM: chat
// packets as the fake game server decodes them, the chat history, the
// search text, the time-stamp mode and the console hook.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ClientScriptTestSupport.h"
#include "ServicesTestSupport.h"
#include "ServerPacketTestSupport.h"
#include "WorldTestSupport.h"
#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/ObjTypeRecord.h"
#include "cachebuilder/ScriptAssembler.h"
#include "core/Clock.h"
#include "core/HslColour.h"
#include "gameserver/ClientPacketFields.h"
#include "gameserver/InterfacePacketEncoder.h"
#include "gameserver/SocialListRecords.h"
#include "platform/SteamBridge.h"
#include "platform/os/OsSteamStandIn.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "tarnwick/morvith3/social/SocialModels.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ConsoleServices.h"
#include "tarnwick/morvith3/world/EntityServices.h"
#include "tarnwick/morvith3/world/GameStateServices.h"
#include "testsupport/FakeClock.h"
#include "testsupport/FileBytes.h"
#include "testsupport/TempDir.h"
#include "web/ErrorReporter.h"

namespace mrth::tarnwick {
namespace {

// Each test gets a new client whose outgoing packets and console lines are captured instead of
// leaving it. A test runs script text, then compares what stayed on the integer and string stacks
// with what reached the captures.
class ClientScriptOpsTest : public ::testing::Test {
protected:
    // Setup uses EXPECT because googletest's ASSERT macros return from the function, which a
    // constructor does not allow. A failed step is therefore reported, but the test body still
    // runs.
    ClientScriptOpsTest() {
        EXPECT_TRUE(client.parseStartupArguments(worldtest::StartList({})));
        client.setConsole(std::make_unique<mrth::test::RecordingServicesConsole>(console));
        auto capture = std::make_unique<mrth::test::CapturedPackets>();
        // The raw pointer has to be taken before the move, since the client owns the capture
        // afterwards. It stays valid only while the client keeps these state services, so a test
        // must not install others and go on using packets.
        packets = capture.get();
        client.setStateServices(std::move(capture));
        auto codec = std::make_unique<HuffmanCodec>();
        // Only a, b and c get a code, and length 0 leaves a byte without one. The lengths fill the
        // code space exactly, 1/2 + 1/4 + 1/4 = 1. Chat text that is to be encoded in these tests
        // must therefore use these three letters only.
        std::vector<std::uint8_t> lengths(256, 0);
        lengths['a'] = 1;
        lengths['b'] = 2;
        lengths['c'] = 2;
        EXPECT_TRUE(codec->build(lengths));
        client.setHuffmanCodec(std::move(codec));
    }

    // Runs text as a script event on the client's VM.
    void run(const std::string& text) { RunClientScript(client, 900, text + "\nreturn"); }
    std::vector<std::int32_t> ints() { return ClientScriptInts(client); }
    // The stack's storage can be longer than its used part, so only the first stringStackSize
    // entries are copied. They come out in push order, the oldest first.
    std::vector<std::string> strings() {
        const ScriptVM& vm = client.scriptVM();
        return {vm.stringStack.begin(), vm.stringStack.begin() + vm.stringStackSize};
    }

    // The reporter must stay declared above the client, which is constructed with a reference to
    // it. Members are built in declaration order and destroyed in reverse.
    ErrorReporter reporter;
    Client client{reporter};
    mrth::test::CapturedPackets* packets = nullptr;
    std::vector<std::string> console;
};

TEST_F(ClientScriptOpsTest, FilterModesReportAndPrivateMessageReachTheServer) {
    // The first op takes all three pushed modes, and the next three ops push the current ones
    // back. The 7 is out of range and comes back as 1, so 1, 7, 2 is read as 1, 1, 2 and is sent
    // that way too.
    run(R"(push_int 1
push_int 7
push_int 2
op 5001 0
op 5000 0
op 5005 0
op 5016 0
push_string "Cheater"
push_int 4
push_int 1
op 5002 0
push_string "bob"
push_string "abcab"
op 5009 0)");
    EXPECT_EQ(client.scriptVM().status.Code(), 0);
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{1, 1, 2}));
    // This must be an ASSERT, because the entries are indexed below. The three packets stand in
    // the order in which the script ran its sending ops; the ops that only read send nothing.
    ASSERT_EQ(packets->packets.size(), 3u);
    const auto& modes = packets->packets[0];
    EXPECT_EQ(modes.type, 8);
    EXPECT_EQ(modes.error, "");
    EXPECT_EQ(modes.number("public"), 1);
    EXPECT_EQ(modes.number("private"), 1);
    EXPECT_EQ(modes.number("trade"), 2);
    const auto& report = packets->packets[1];
    EXPECT_EQ(report.type, 14);
    EXPECT_EQ(report.text("name"), "Cheater");
    // The script pushed 4 and the packet carries 3: this number travels one lower, while the
    // second one, 1, is sent as it is.
    EXPECT_EQ(report.number("first"), 3);
    EXPECT_EQ(report.number("second"), 1);
    const auto& message = packets->packets[2];
    EXPECT_EQ(message.type, 87);
    EXPECT_EQ(message.error, "");
    EXPECT_EQ(message.text("recipient"), "bob");
    const std::string coded = message.text("text");
    Buffer body(coded.size());
    body.appendBytes(reinterpret_cast<const std::uint8_t*>(coded.data()), coded.size());
    // Appending leaves the position behind the last byte and decoding reads from the position, so
    // it has to go back to the start first.
    body.setPosition(0);
    std::string decoded;
    ASSERT_TRUE(client.huffmanCodec()->decode(body, decoded));
    EXPECT_EQ(decoded, "abcab");
}

TEST_F(ClientScriptOpsTest, HistoryCountsViewsAndNeighbours) {
    for (int i = 0; i < 150; ++i) client.addMessage(2, "Ann", "line " + std::to_string(i));
    client.addChannelMessage(9, "Bo", "hey", "chan");
    const ChatHistory& history = client.chatHistory();
    const std::int32_t newest = history.getMessage(9, 0)->id();
    const std::int32_t secondNewest = history.getMessage(2, 0)->id();
    const std::int32_t oldestKept = history.getMessage(2, 99)->id();
    const std::string ids = "push_int " + std::to_string(newest) + "\nop 5018 0\npush_int " +
                            std::to_string(secondNewest) + "\nop 5018 0\npush_int " +
                            std::to_string(oldestKept) + "\nop 5019 0\npush_int -7\nop 5018 0\n";
    run("push_int 2\nop 5017 0\npush_int 3\nop 5017 0\n" + ids);
    // In order: type 2 holds 100 messages and type 3 none. The newest message has no newer
    // neighbour. The newer neighbour of the last type 2 message is the type 9 one, so neighbours
    // are found across types. The oldest kept message has no older one, and the unknown id -7 also
    // gives -1.
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{100, 0, -1, newest, -1, -1}));

    const ChatMessage& latest = *history.getMessage(9, 0);
    run("push_int 9\npush_int 0\nop 5003 0\npush_int " + std::to_string(newest) +
        "\nop 5031 0\npush_int 2\npush_int 100\nop 5003 0\npush_int 4\npush_int 0\nop 5030 0");
    // The groups are 3, 4, 3 and 4 integers long. A lookup by type and index starts with the
    // message id, a lookup by id starts with the type, here 9. A missing message still pushes its
    // full group, -1 and then zeros, so the stack depth a script sees does not depend on a hit.
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{newest, latest.m_cycle, 0, 9, latest.m_cycle, 0, 0,
                                                 -1, 0, 0, -1, 0, 0, 0}));
    // The strings come in groups of 3, 4, 3 and 4 as well, 14 in all. The fourth string of the
    // second group is the stamp, which is empty here, and both missing messages push empty strings
    // only.
    std::vector<std::string> expected{"Bo", "chan", "hey", "Bo", "chan", "hey"};
    expected.resize(14);  // the stamp, then the two neutral views
    EXPECT_EQ(strings(), expected);
}

TEST_F(ClientScriptOpsTest, SearchTextStampModeConsoleAndErrorTest) {
    // The search text is stored trimmed, trailing tab included, and in lower case. Mode 5 is above
    // the range and is stored as 2, which both the reading op and the client's getter then return.
    run(R"(push_string "  Hello World	"
op 5021 0
op 5022 0
push_int 5
op 5024 0
op 5025 0
push_string "drop me"
op 5023 0
push_string "include /etc/passwd"
op 5020 0
op 5015 0)");
    EXPECT_EQ(client.scriptVM().status.Code(), 0);
    EXPECT_EQ(strings(), (std::vector<std::string>{"hello world", ""}));
    EXPECT_EQ(ints(), std::vector<std::int32_t>{2});
    EXPECT_EQ(client.getChatTimestampMode(), 2);
    EXPECT_EQ(console, std::vector<std::string>{"1 include /etc/passwd"});

    // This one word is caught before the console and fails the script. The push_int behind it
    // shows that execution stops at the op: no integer is left, and the console still has only its
    // earlier line.
    run("push_string \"errortest\"\nop 5020 0\npush_int 1");
    EXPECT_EQ(client.scriptVM().status.Code(), 1);
    EXPECT_EQ(client.scriptVM().status.Message(), "errorTest");
    EXPECT_TRUE(ints().empty());
    EXPECT_EQ(console.size(), 1u);

    // An unknown font measures nothing.
    run("push_string \"abc\"\npush_int 100\npush_int -1\nop 4108 0");
    EXPECT_EQ(ints(), std::vector<std::int32_t>{0});
}

TEST_F(ClientScriptOpsTest, ItemSearchThroughTheClient) {
    std::vector<mrth::test::ConfigFile> files;
    const char* names[] = {"Pike", "Carp", "Silver pike", "Pike noted"};
    for (std::int32_t i = 0; i < 4; ++i) {
        // Item 2 is the only one of the four marked untradeable, and item 3 is a noted form of
        // item 0. These two make the difference between the searches below.
        mrth::test::ObjTypeRecord record;
        record.name = names[i];
        record.tradeable = i != 2;
        if (i == 3) {
            record.notedId = 0;
            record.notedTemplateId = 1;
        }
        files.push_back({10, i, mrth::test::EncodeObjType(record)});
    }
    // These 256 items share the word "Bar", so that one search finds too many.
    for (std::int32_t i = 4; i < 260; ++i) {
        mrth::test::ObjTypeRecord record;
        record.name = "Bar " + std::to_string(i);
        files.push_back({10, i, mrth::test::EncodeObjType(record)});
    }
    mrth::test::InMemoryConfigArchive config(files);
    // The item context is global and points into the local archive. It has to be reset at the end
    // of the test, before the archive is destroyed, or later tests would read freed memory.
    setObjTypeContext(&config.archive(), nullptr, true);
    run(R"(push_string "PIKE"
push_int 0
op 4210 0
op 4211 0
op 4211 0
op 4211 0
op 4212 0
op 4211 0
push_string "pike"
push_int 1
op 4210 0
push_string "bar"
push_int 0
op 4210 0
op 4211 0)");
    // "PIKE" finds items 0 and 2 regardless of case and skips the noted item 3. The results come
    // one by one, then -1, and after the reset start again at 0. With the flag set to 1 the
    // untradeable item 2 drops out, leaving one. "bar" matches too many items: the search itself
    // gives -1 and there is no result to fetch.
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{2, 0, 2, -1, 0, 1, -1, -1}));
    setObjTypeContext(nullptr, nullptr, true);
}

// The server's lists as packets 90 and 23 bring them: Ann a friend (on
// another world), Cy ignored.
void ReceiveSocialLists(Client& client) {
    // The lists go in through the client's packet handler, so they are decoded as they would be in
    // play.
    mrth::test::FriendRecord ann;
    ann.name = "Ann";
    ann.world = 7;
    mrth::test::IgnoreRecord cy;
    cy.name = "Cy";
    namespace sp = mrth::test::serverpacket;
    EXPECT_TRUE(worldtest::HandlePacket(client, sp::friendList(mrth::test::EncodeFriendRecords({ann}))));
    EXPECT_TRUE(worldtest::HandlePacket(client, sp::ignoreList(mrth::test::EncodeIgnoreRecords({cy}))));
}

TEST_F(ClientScriptOpsTest, FriendRequestsAreCheckedThenSent) {
    ReceiveSocialLists(client);
    struct RequestCase {
        int op;
        std::string name;
        std::string notice;  // empty: the request is sent
        std::int32_t packet;
    };
    // A packet of -1 means that nothing may be sent; an empty name ends with neither notice nor
    // packet. Names match regardless of case, but a space counts, so "c y" is not Cy. Asking for
    // Dee as a friend does not block ignoring Dee next. The cases share one client, so the
    // removals of Ann and Cy stay behind the cases that need them listed.
    const std::vector<RequestCase> cases = {
        {3605, "Dee", "", 82},
        {3605, "ANN", "ANN is already on your friend list", -1},
        {3605, "Cy", "Please remove Cy from your ignore list first", -1},
        {3605, "", "", -1},
        {3607, "Dee", "", 71},
        {3607, "c y", "", 71},
        {3607, "Cy", "Cy is already on your ignore list", -1},
        {3607, "Ann", "Please remove Ann from your friend list first", -1},
        {3606, "Ann", "", 28},
        {3608, "Cy", "", 74},
        {3606, "", "", -1},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.op) + " " + c.name);
        packets->packets.clear();
        // Packets and history are emptied for each case, so a notice or packet found afterwards
        // belongs to it. The friend and ignore lists are not reset here.
        client.clearChatHistory();
        run("push_string \"" + c.name + "\"\nop " + std::to_string(c.op) + " 0");
        EXPECT_EQ(client.scriptVM().status.Code(), 0);
        const auto message = client.chatHistory().getMessage(30, 0);
        EXPECT_EQ(message != nullptr ? message->m_text : "", c.notice);
        if (c.packet < 0) {
            EXPECT_TRUE(packets->packets.empty());
            continue;
        }
        ASSERT_EQ(packets->packets.size(), 1u);
        EXPECT_EQ(packets->packets[0].type, c.packet);
        EXPECT_EQ(packets->packets[0].text("name"), c.name);
    }

    // The icons are the rank table's; without a local player the name
    // with the empty key is the player's own.
    ReceiveSocialLists(client);
    run(R"(push_string "<img=1>ann"
op 3609 0
push_string "<img=4>ann"
op 3609 0
push_string "<img=52>Cy"
op 3623 0
push_string "!!"
op 3609 0)");
    // The icon tag is taken off before the name is looked up, again regardless of case. The same
    // name "ann" is found with icon 1 but not with icon 4, so the icon decides too.
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{1, 0, 1, 1}));
}

// A client given the application's started platform bridge writes the
// stats scripts set into the stand-in's file.
TEST(ClientPlatformStatsOps, ScriptsStoreStatsThroughTheClientsBridge) {
    mrth::test::TempDir dir;
    const std::string file = dir / "steam_stats.txt";
    os::SteamStandInSettings settings;
    settings.appId = 4711;
    settings.userId = 1;
    settings.statsFilePath = file;
    os::SteamStandIn steam(settings);
    SteamBridgeSlot slot = std::make_unique<SteamBridge>(steam, 4711);
    ASSERT_TRUE(slot->startSteam());

    ErrorReporter reporter;
    Client client(reporter);
    client.setSteamBridgeSlot(&slot);
    RunClientScript(client, 901, R"(push_string "big_catch"
push_int 1
push_int 0
op 3700 0
push_string "kills"
push_int 9
push_int 1
op 3701 0
return)");
    EXPECT_EQ(client.scriptVM().status.Code(), 0);
    EXPECT_EQ(ClientScriptInts(client), (std::vector<std::int32_t>{1, 1}));
    // The file is read while client and bridge still exist, so the values must have been written
    // by the script's ops and not by a shutdown.
    const std::string stored = mrth::test::ReadFileText(file);
    EXPECT_NE(stored.find("achievement big_catch 1\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("stat kills 9\n"), std::string::npos) << stored;
}

// The highlight ops run on the client's own store, which saves its saved
// slots when the client goes.
TEST(ClientHighlightOps, ScriptsHighlightThroughTheClientsStoreSavedWhenItGoes) {
    mrth::test::TempDir user;
    ErrorReporter reporter;
    {
        // The inner scope destroys the client, which is what writes the file, before it is read
        // below. The temporary folder is declared outside so that it is still there.
        Client client(reporter);
        client.highlightStore().useUserFolder(FilePath(user.Path()));
        RunClientScript(client, 902, R"(push_int 1
push_int 16711680
push_int 2
push_int 0
push_int 66
op 7035 0
push_int 52481163
push_int 1
push_int 0
op 7036 0
push_int 52481163
push_int 1
push_int 0
op 7038 0
return)");
        EXPECT_EQ(client.scriptVM().status.Code(), 0) << client.scriptVM().status.Message();
        EXPECT_EQ(ClientScriptInts(client), std::vector<std::int32_t>{1});
        // The script passes the colour as RGB, 16711680 being 0xFF0000, and the store keeps it
        // converted to HSL.
        EXPECT_EQ(client.highlightStore().getStyle(1, HighlightKind::Tile)->colour,
                  RgbToHsl(0xFF0000));
    }
    // 52481163 is plane 0, x 3203, y 3211: square (50, 50).
    EXPECT_EQ(mrth::test::ReadFileText(user / "Highlights/50_50.thl"), "1\n{\n    0,3,11\n}\n");
}

// The clan and trading-post ops read the client's own models: its listened
// channel and settings, a slotted channel, an offer slot and the offer
// list (aged by the process clock), and send the member packets through
// its sender. There is no price table, so every price is missing.
TEST_F(ClientScriptOpsTest, ClanAndTradingPostOpsReadTheClientsModels) {
    SocialModels& models = client.socialModels();
    auto settings = std::make_shared<ClanSettings>();
    settings->name = "Guard";
    settings->members = {{"Ann", 1, 0, 0, false}, {"Bo", 9, 0, 0, false}};
    // The owner is worked out from the member list, so this call has to follow the filling of the
    // members.
    settings->updateOwner();
    models.listenedClanSettings = settings;
    auto channel = std::make_shared<ClanChannel>();
    channel->name = "Chat";
    channel->members = {{PlayerName("Ann"), -1, 5}};
    models.listenedClanChannel = channel;
    // The same channel object is both the listened one and the one in slot 1. Only the slot number
    // in a packet tells which of the two an op addressed.
    models.clanChannelSlots[1] = channel;
    models.offers[2] = StockMarketOffer{2, 0, 995, 120, 10, 4, 480};
    models.offerList = std::make_unique<StockMarketOfferList>();
    models.offerList->timeOffsetMilliseconds = 1000;
    models.offerList->entries = {{7, 61000, {2, 0, 560, 30, 2, 0, 0}, "Cy", "x"}};
    // The age is 125000 - 1000 - 61000 = 63000 ms: the list's offset is taken off the process
    // clock before the offer's own time.
    mrth::test::FakeClock clock(125000 * NanosecondsPerMillisecond);  // the offer is 63 s old
    const ScopedProcessClock scoped(clock);

    run(R"(op 3800 0
op 3802 0
op 3815 0
op 3850 0
push_int 0
op 3859 0
push_int 0
push_int 1
op 3819 0
push_int 0
push_int 1
push_int 1
op 3821 0
push_int 2
op 3904 0
push_int 1
push_int 1
op 3916 0
op 3919 0
push_int 0
op 3923 0
push_int 995
op 3932 0)");
    EXPECT_EQ(client.scriptVM().status.Code(), 0) << client.scriptVM().status.Message();
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{1, 1, 1, 995, 1, 0, -1}));
    // 63 seconds are 0 hours, 1 minute and 3 seconds, written without leading zeros as "0:1:3".
    EXPECT_EQ(strings(), (std::vector<std::string>{"Guard", "0:1:3"}));
    EXPECT_TRUE(models.myWorldFirst);
    ASSERT_EQ(packets->packets.size(), 3u);
    const std::int64_t types[] = {27, 88, 89};
    // The listened channel has no slot of its own and is sent as 255, while the two ops given a
    // slot send that slot, 1.
    const std::int64_t slots[] = {255, 1, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(packets->packets[i].type, types[i]);
        EXPECT_EQ(packets->packets[i].error, "");
        EXPECT_EQ(packets->packets[i].number("slot"), slots[i]);
        EXPECT_EQ(packets->packets[i].text("name"), "Ann");
    }
}

}  // namespace
}  // namespace mrth::tarnwick
