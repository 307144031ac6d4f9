// Chat messages, social lists and trading-post packets, the social code a
// recording fake.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>

#include "InterfaceTestClient.h"
#include "ServerPacketTestSupport.h"
#include "gameserver/ClanRecords.h"
#include "gameserver/SampleClans.h"
#include "gameserver/SocialListRecords.h"
#include "tarnwick/morvith3/social/PlayerName.h"
#include "tarnwick/morvith3/social/SocialModels.h"
#include "tarnwick/morvith3/world/EntityServices.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/ServerValueState.h"
#include "tarnwick/morvith3/world/SocialServices.h"

namespace mrth::tarnwick {
namespace {

namespace sp = mrth::test::serverpacket;
using SocialLog = std::vector<std::string>;

// Ignores one fixed name, so a test picks by sender whether the ignore rule applies to a message.
class IgnoringServices final : public EntityServices {
public:
    bool isIgnored(const PlayerName& name) override { return name.equals(PlayerName("Ignored")); }
};

// Writes one line per recorded call into a log it does not own, so comparing the whole log checks
// which calls the client made, with what slot or length, and in what order.
class RecordingSocial final : public SocialServices {
public:
    explicit RecordingSocial(SocialLog& log) : m_log(log) {}
    // The body is left unread; what counts is the length the client passes on.
    void readFriendListUpdate(Buffer&, std::int32_t length) override {
        m_log.push_back("friends " + std::to_string(length));
    }
    void setFriendListLoading() override { m_log.push_back("friends loading"); }
    void readIgnoreListUpdate(Buffer&, std::int32_t length) override {
        m_log.push_back("ignores " + std::to_string(length));
    }
    bool updateFriendChannel(Buffer&, std::int32_t version, bool leave) override {
        m_log.push_back("channel " + std::to_string(version) + (leave ? " leave" : ""));
        return true;
    }
    void processFriendChannelUpdate(Buffer& body) override {
        // Reading a byte shows that the body is handed over at the start of its payload.
        m_log.push_back("channel change " + std::to_string(body.readUnsignedByte()));
    }
    // A null body is the client's way to say that the slot is now empty; the settings call below
    // follows the same rule.
    void setClanChannel(std::int32_t slot, Buffer* body) override {
        m_log.push_back("clan " + std::to_string(slot) + (body ? " set" : " empty"));
    }
    void applyClanChannelDelta(std::int32_t slot, Buffer&) override {
        m_log.push_back("clan delta " + std::to_string(slot));
    }
    void setClanSettings(std::int32_t slot, Buffer* body) override {
        m_log.push_back("settings " + std::to_string(slot) + (body ? " set" : " empty"));
    }
    void applyClanSettingsDelta(std::int32_t slot, Buffer&) override {
        m_log.push_back("settings delta " + std::to_string(slot));
    }
    bool clanChannelName(std::int32_t slot, std::string& name) override {
        // Just slot 0 and the separate slot have a channel. For the others the client gets false
        // and is expected to drop the message.
        if (slot != 0 && slot != SeparateClanSlot) return false;
        name = slot == 0 ? "Clan" : "Guest clan";
        return true;
    }
    // The lookup the client is taken to wait for: a reply with another number must be dropped.
    std::int32_t hiscoreLookupNumber() override { return 3; }
    void cancelHiscoreTimeout() override { m_log.push_back("hiscore cancel"); }
    void readHiscoreResults(Buffer&) override { m_log.push_back("hiscore results"); }
    void unknownHiscoreReply() override { m_log.push_back("hiscore unknown"); }
    void failHiscoreLookup(const std::string& text) override {
        m_log.push_back("hiscore fail " + text);
    }
    void replaceOfferList(Buffer* body, std::int64_t serverTime) override {
        // Logs the bytes still unread, which shows that the server time was taken off before the
        // list was passed on.
        m_log.push_back(body ? "offers " + std::to_string(body->capacity() - body->position()) +
                                   " at " + std::to_string(serverTime)
                             : "offers none");
    }
    bool readOffer(std::int32_t slot, Buffer& body) override {
        // The body still starts at the status byte, although the client has to look at it first to
        // tell status 0 from the rest. A decoder therefore reads it again.
        const std::int32_t status = body.readUnsignedByte();
        m_log.push_back("offer " + std::to_string(slot) + " " + std::to_string(status));
        // Status 9 plays a record that fails to decode, after which the client must clear the
        // slot.
        return status != 9;
    }
    void setEmptyOffer(std::int32_t slot) override {
        m_log.push_back("offer empty " + std::to_string(slot));
    }
    void clearOffer(std::int32_t slot) override {
        m_log.push_back("offer cleared " + std::to_string(slot));
    }

private:
    SocialLog& m_log;
};

class ChatPackets : public ::testing::Test {
protected:
    ChatPackets() : test(worldtest::EncodedInterfaces({{0, {worldtest::Layer()}}})) {
        auto services = std::make_unique<IgnoringServices>();
        entities = services.get();
        client().setEntityServices(std::move(services));
        // The recorder keeps a reference to the fixture's log, so the tests can read and clear it
        // after the client has taken ownership of the recorder.
        client().setSocialServices(std::make_unique<RecordingSocial>(social));
        client().setHuffmanCodec(worldtest::PlainHuffmanCodec());
        // The client owns the first codec, so the tests keep a second one from the same source to
        // encode the texts they send.
        codec = worldtest::PlainHuffmanCodec();
    }
    bool handle(const mrth::test::ServerPacket& packet) {
        return worldtest::HandlePacket(client(), packet);
    }
    Client& client() { return test.client; }
    // Messages shown, of every type.
    std::int32_t shown() {
        // The dump ends each message with a newline, so counting newlines counts messages,
        // provided that no text holds one itself.
        const std::string text = client().chatHistory().dumpText();
        return static_cast<std::int32_t>(std::count(text.begin(), text.end(), '\n'));
    }
    // The newest message of the type.
    std::string last(std::int32_t type) {
        const auto message = client().chatHistory().getMessage(type, 0);
        if (message == nullptr) return "none";
        // Joined as type, sender, text and channel. A missing part leaves its bars in place, so
        // system text reads as "46||guest|Guests".
        return std::to_string(message->m_type) + "|" + message->m_sender + "|" + message->m_text +
               "|" + message->m_channel;
    }

    worldtest::InterfaceTestClient test;
    IgnoringServices* entities = nullptr;
    SocialLog social;
    std::unique_ptr<HuffmanCodec> codec;
};

TEST_F(ChatPackets, PrivateMessagesRanksRepeatsAndIgnores) {
    // After the name come the two parts of the message id and the sender's rank. The text gets a
    // capital first letter, and its angle brackets are escaped so that typed markup is shown as
    // text instead of being applied.
    ASSERT_TRUE(handle(sp::privateMessage(*codec, "Ash", 1, 100, 0, "hello <b>there")));
    EXPECT_EQ(last(3), "3|Ash|Hello <lt>b<gt>there|");
    // The same id again is a repeat.
    ASSERT_TRUE(handle(sp::privateMessage(*codec, "Ash", 1, 100, 0, "again")));
    // A repeat is still a valid packet: it is accepted and read, just not shown.
    EXPECT_EQ(shown(), 1);
    // A staff rank gives type 7 and its icon.
    ASSERT_TRUE(handle(sp::privateMessage(*codec, "Mod", 1, 101, 2, "hi")));
    // The icon number is one less than the rank: rank 2 gives image 1 here, and rank 3 gives image
    // 2 in the clan messages.
    EXPECT_EQ(last(7), "7|<img=1>Mod|Hi|");
    // Rank 2 does not lift the ignore rule for private messages, unlike channel messages with the
    // same rank.
    ASSERT_TRUE(handle(sp::privateMessage(*codec, "Ignored", 1, 102, 2, "hi")));
    // With this value set, even a sender who is not ignored gets no private message through, so
    // the count stays at 2 after both packets.
    client().gameView().specialArea = 1;
    ASSERT_TRUE(handle(sp::privateMessage(*codec, "Ash", 1, 103, 0, "hi")));
    EXPECT_EQ(shown(), 2);
    // A text cut short refuses the packet.
    auto cut = sp::privateMessage(*codec, "Ash", 1, 104, 0, "a longer text");
    // The body loses its last three bytes, so the encoded text ends before its stated length is
    // reached.
    cut.second.resize(cut.second.size() - 3);
    EXPECT_FALSE(handle(cut));
    // The echo of a message the player sent is shown as type 6, although specialArea is still 1.
    ASSERT_TRUE(handle(sp::privateEcho(*codec, "Birch", "see you")));
    EXPECT_EQ(last(6), "6|Birch|See you|");
}

TEST_F(ChatPackets, TheHundredAndFirstIdOverwritesTheOldest) {
    // The ids (2, 0) to (2, 100) go once round a ring of 100 slots: the last one lands in slot 0,
    // while slot 1 still holds (2, 1).
    for (int i = 0; i < 101; ++i)
        ASSERT_TRUE(handle(sp::privateMessage(*codec, "Ash", 2, i, 0, "m")));
    const RecentMessageIds& ids = client().serverValues().recentMessages;
    EXPECT_EQ(ids.slot(0), RecentMessageIds::makeId(2, 100));
    EXPECT_EQ(ids.slot(1), RecentMessageIds::makeId(2, 1));
    // Id 0 left the ring: shown again, its id recorded at the next slot;
    // id 100 is still a repeat.
    ASSERT_TRUE(handle(sp::privateMessage(*codec, "Ash", 2, 0, 0, "again")));
    EXPECT_EQ(last(3), "3|Ash|Again|");
    EXPECT_EQ(ids.slot(1), RecentMessageIds::makeId(2, 0));
    ASSERT_TRUE(handle(sp::privateMessage(*codec, "Ash", 2, 100, 0, "repeat")));
    // Had the repeat been shown, its text "Repeat" would be the newest here.
    EXPECT_EQ(last(3), "3|Ash|Again|");
}

TEST_F(ChatPackets, ChannelAndClanMessages) {
    // An ignored sender is shown when the rank is not ignorable.
    ASSERT_TRUE(handle(sp::channelMessage(*codec, "Ignored", 0x1234, 1, 1, 2, "in channel")));
    // The search ends at the bar before the channel, so the channel's name is left unchecked.
    EXPECT_NE(last(9).find("<img=1>Ignored|In channel|"), std::string::npos);
    const std::int32_t before = shown();
    ASSERT_TRUE(handle(sp::channelMessage(*codec, "Ignored", 0x1234, 1, 2, 0, "dropped")));
    // The same sender with rank 0 is dropped, while the packet itself is accepted.
    EXPECT_EQ(shown(), before);

    // Clan: no sentence case; bit 7 addresses the separate slot and type 44.
    ASSERT_TRUE(handle(sp::clanMessage(*codec, 0, "Elm", 1, 3, 3, "lower <i>")));
    // Slot 0 gives type 41, and the channel name is the one the social services report for that
    // slot.
    EXPECT_EQ(last(41), "41|<img=2>Elm|lower <lt>i<gt>|Clan");
    ASSERT_TRUE(handle(sp::clanMessage(*codec, 0x80, "Ignored", 1, 4, 2, "guest")));
    EXPECT_EQ(last(44), "44|<img=1>Ignored|guest|Guest clan");
    // Slot 1 has no channel name and the next sender is ignored at rank 0. Both packets are
    // accepted, and the newest type 41 message stays the earlier one.
    ASSERT_TRUE(handle(sp::clanMessage(*codec, 1, "Elm", 1, 5, 0, "no channel")));
    ASSERT_TRUE(handle(sp::clanMessage(*codec, 0, "Ignored", 1, 6, 0, "ignored")));
    EXPECT_EQ(last(41), "41|<img=2>Elm|lower <lt>i<gt>|Clan");

    // System text is not quoted.
    ASSERT_TRUE(handle(sp::clanSystemMessage(*codec, 0x81, 1, 7, "<col=ff0000>joined")));
    // 0x81 reaches the separate slot just as 0x80 does: with bit 7 set, the low bit does not pick
    // slot 1, which has no channel here.
    EXPECT_EQ(last(46), "46||<col=ff0000>joined|Guest clan");
    ASSERT_TRUE(handle(sp::clanSystemMessage(*codec, 2, 1, 8, "no channel")));
    EXPECT_EQ(last(43), "none");
}

TEST_F(ChatPackets, GameMessagesAndDroppedText) {
    ASSERT_TRUE(handle(sp::gameMessage(0, std::nullopt, "Welcome.")));
    EXPECT_EQ(last(0), "0||Welcome.|");
    ASSERT_TRUE(handle(sp::gameMessage(200, std::string("Dogwood"), "trade")));
    EXPECT_EQ(last(200), "200|Dogwood|trade|");
    // A game message that names a sender goes through the ignore rule too.
    ASSERT_TRUE(handle(sp::gameMessage(4, std::string("Ignored"), "dropped")));
    EXPECT_EQ(last(4), "none");
    ASSERT_TRUE(handle(sp::droppedText("unused")));
    // The welcome and the trade request are the two; the dropped text is read and goes nowhere.
    EXPECT_EQ(shown(), 2);
}

TEST_F(ChatPackets, SocialListsAndStamps) {
    // The stamps checked at the end take this interface cycle, so 4 shows that the packets
    // recorded when they arrived.
    client().setInterfaceCycle(4);
    ASSERT_TRUE(handle(sp::friendListLoading()));
    ASSERT_TRUE(handle(sp::friendList({1, 2, 3})));
    ASSERT_TRUE(handle(sp::ignoreList({1})));
    // Kind 2 with an empty body reaches the services as a leave, kind 1 as an update.
    ASSERT_TRUE(handle(sp::friendChannel(2, {})));
    ASSERT_TRUE(handle(sp::friendChannel(1, {5})));
    ASSERT_TRUE(handle(sp::friendChannelChange({9})));
    // Types 62 and 3 carry a clan channel and its delta, 44 and 63 the clan settings and their
    // delta. A full packet without a record empties its slot.
    ASSERT_TRUE(handle(sp::clanPacket(62, 0x80, {})));  // one byte: empties the slot
    ASSERT_TRUE(handle(sp::clanPacket(62, 2, {1})));
    // Slot number 7 comes out as slot 4, the same separate slot that 0x80 addresses.
    ASSERT_TRUE(handle(sp::clanPacket(3, 7, {1})));
    ASSERT_TRUE(handle(sp::clanPacket(44, 1, {})));
    ASSERT_TRUE(handle(sp::clanPacket(63, 3, {1})));
    EXPECT_EQ(social, (SocialLog{"friends loading", "friends 3", "ignores 1", "channel 2 leave",
                                 "channel 1", "channel change 9", "clan 4 empty", "clan 2 set",
                                 "clan delta 4", "settings 1 empty", "settings delta 3"}));
    const ServerValueState& values = client().serverValues();
    EXPECT_EQ(values.friendListStamp, 4);
    EXPECT_EQ(values.friendChannelStamp, 4);
    EXPECT_TRUE(values.friendChannelChanged);
    EXPECT_EQ(values.clanChannelStamp, 4);
    EXPECT_EQ(values.clanStamp, 4);
    EXPECT_TRUE(values.clanChanged);
}

// The client's own social services and entity answers: the sample lists
// fill the friend system and the channel, chat from the ignored name is
// not shown, a channel member's chat carries its rank, and leaving the
// channel then joining again starts a fresh one.
TEST_F(ChatPackets, TheClientsListsFromTheirPackets) {
    // Null takes out the fakes, so the client answers from its own models. This has to come before
    // the sample packets, which the recorder would otherwise swallow without filling a list.
    client().setSocialServices(nullptr);
    client().setEntityServices(nullptr);
    using Names = mrth::test::SampleSocialNames;
    for (const mrth::test::ServerPacket& packet : mrth::test::SampleSocialLists("Player", 301))
        ASSERT_TRUE(handle(packet));
    const FriendSystem& friends = client().friendSystem();
    EXPECT_EQ(friends.friendListState(), FriendSystem::Loaded);
    EXPECT_EQ(friends.friends().count(), 2);
    EXPECT_TRUE(friends.ignores().contains(PlayerName(Names::Ignored)));
    ASSERT_NE(client().friendChannel(), nullptr);
    EXPECT_EQ(client().friendChannel()->count(), 2);

    ASSERT_TRUE(handle(sp::gameMessage(4, std::string(Names::Ignored), "not shown")));
    ASSERT_TRUE(handle(sp::privateMessage(*codec, Names::Ignored, 1, 40, 0, "nor this")));
    // Both packets were accepted, so game and private messages each consult the ignore list that
    // the packets filled.
    EXPECT_EQ(shown(), 0);
    ASSERT_TRUE(handle(sp::gameMessage(4, std::string(Names::OnlineFriend), "trade")));
    const auto message = client().chatHistory().getMessage(4, 0);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->m_senderChannelRank, Names::OwnerRank);

    // A change needs a channel; leaving drops it, a new one counts from 1.
    ASSERT_TRUE(handle(sp::friendChannel(2, {})));
    EXPECT_EQ(client().friendChannel(), nullptr);
    // Without a channel the change is read and accepted, but it must not create one.
    ASSERT_TRUE(handle(sp::friendChannelChange(
        mrth::test::EncodeChannelMemberChange({"Late", 301, 0, "World 301"}))));
    EXPECT_EQ(client().friendChannel(), nullptr);
    mrth::test::FriendChannelRecord channel;
    channel.ownerName = "Late";
    channel.members = {{"Late", 301, 0, "World 301"}};
    ASSERT_TRUE(handle(sp::friendChannel(1, mrth::test::EncodeFriendChannel(channel, 1))));
    ASSERT_NE(client().friendChannel(), nullptr);
    EXPECT_EQ(client().friendChannel()->entry(0)->order, 1);
}

TEST_F(ChatPackets, HiscoreRepliesAndTradingPost) {
    ASSERT_TRUE(handle(sp::hiscoreReply(2, 0, {1})));  // not the current lookup
    ASSERT_TRUE(handle(sp::hiscoreReply(3, 0, {1})));
    ASSERT_TRUE(handle(sp::hiscoreReply(3, 1, {}, "No such player")));
    ASSERT_TRUE(handle(sp::hiscoreReply(3, 2, {})));
    // The reply numbered 2 leaves no trace, not even a cancelled timeout. The others cancel the
    // timeout first and then act on their code: 0 gives results, 1 a failure with its text, and 2
    // an unknown reply.
    EXPECT_EQ(social, (SocialLog{"hiscore cancel", "hiscore results", "hiscore cancel",
                                 "hiscore fail No such player", "hiscore cancel",
                                 "hiscore unknown"}));
    social.clear();

    ASSERT_TRUE(handle(sp::offerList(std::int64_t{1000}, {1, 2})));
    ASSERT_TRUE(handle(sp::offerList(std::nullopt, {})));
    // Status 0 skips 18 bytes; a failing decoder empties the slot; slot 8 is outside.
    ASSERT_TRUE(handle(sp::offerSlot(2, 0, {})));
    ASSERT_TRUE(handle(sp::offerSlot(3, 5, {})));
    ASSERT_TRUE(handle(sp::offerSlot(4, 9, {})));
    ASSERT_TRUE(handle(sp::offerSlot(8, 5, {})));
    ASSERT_TRUE(handle(sp::offerSlot(8, 0, {})));
    // Slot 2 has status 0 and so bypasses the decoder. Slot 4 is decoded first and cleared when
    // that fails. The two packets for slot 8 are accepted but leave no line.
    EXPECT_EQ(social, (SocialLog{"offers 2 at 1000", "offers none", "offer empty 2", "offer 3 5",
                                 "offer 4 9", "offer cleared 4"}));
    // Slot 2 with status 0, but one byte after it where 18 are to be skipped: the body is too
    // short, so the packet is refused.
    EXPECT_FALSE(handle({68, {2, 0, 1}}));
}

// The client's own social services: the packets empty and name the clan
// and offer slots of its social models, which the script ops read.
TEST_F(ChatPackets, ClanAndOfferSlotsOfTheClientsModels) {
    client().setSocialServices(nullptr);
    SocialModels& models = client().socialModels();
    // The models are filled by hand first, so that naming, emptying and refusing can be seen
    // before the sample packets replace what is here.
    models.clanChannelSlots[0] = std::make_shared<ClanChannel>();
    models.clanChannelSlots[0]->name = "Oak";
    models.listenedClanChannel = std::make_shared<ClanChannel>();
    models.listenedClanChannel->name = "Guests";
    models.listenedClanSettings = std::make_shared<ClanSettings>();
    models.clanSettingsSlots[1] = std::make_shared<ClanSettings>();

    ASSERT_TRUE(handle(sp::clanMessage(*codec, 0, "Elm", 1, 3, 0, "in oak")));
    EXPECT_EQ(last(41), "41|Elm|in oak|Oak");
    ASSERT_TRUE(handle(sp::clanSystemMessage(*codec, 0x80, 1, 4, "guest")));
    EXPECT_EQ(last(46), "46||guest|Guests");
    // A one-byte body empties the slot: its messages go nowhere after it.
    ASSERT_TRUE(handle(sp::clanPacket(62, 0, {})));
    EXPECT_EQ(models.clanChannelSlots[0], nullptr);
    ASSERT_TRUE(handle(sp::clanMessage(*codec, 0, "Elm", 1, 5, 0, "gone")));
    EXPECT_EQ(last(41), "41|Elm|in oak|Oak");
    // A record that runs out is refused: the slot keeps what it held.
    const std::shared_ptr<ClanChannel> guests = models.listenedClanChannel;
    EXPECT_FALSE(handle(sp::clanPacket(62, 0x80, {1, 2})));
    EXPECT_EQ(models.listenedClanChannel, guests);
    EXPECT_FALSE(handle(sp::clanPacket(44, 1, {6, 2, 0})));
    EXPECT_NE(models.clanSettingsSlots[1], nullptr);

    // The sample clan's channels and settings fill their slots; its deltas
    // add a member to each channel.
    for (const mrth::test::ServerPacket& packet : mrth::test::SampleClanPackets())
        ASSERT_TRUE(handle(packet));
    for (const std::shared_ptr<ClanChannel>& channel :
         {models.listenedClanChannel, models.clanChannelSlots[1]}) {
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->name, "Oakhollow");
        // Ann comes from the full channel and Bram from the delta, so two members show that both
        // packets were applied.
        ASSERT_EQ(channel->getMemberCount(), 2);
        EXPECT_EQ(channel->members[0].name.displayText(), "Ann");
        EXPECT_EQ(channel->members[0].rank, -1);
        EXPECT_EQ(channel->members[1].name.displayText(), "Bram");
        EXPECT_EQ(channel->updateNumber, 2);
    }
    // The two slots hold equal contents in separate objects, so a delta for one leaves the other
    // alone.
    EXPECT_NE(models.listenedClanChannel, models.clanChannelSlots[1]);
    // The same delta again is out of turn; no slot 3 channel to change.
    const std::vector<std::uint8_t> delta =
        mrth::test::EncodeClanChannelDelta(mrth::test::SampleClanChannelDelta());
    ASSERT_TRUE(handle(sp::clanPacket(3, 0x80, delta)));
    ASSERT_TRUE(handle(sp::clanPacket(3, 3, delta)));
    EXPECT_EQ(models.listenedClanChannel->getMemberCount(), 2);
    EXPECT_EQ(models.clanChannelSlots[3], nullptr);
    // Deltas change the settings object in place, so the checks below can read their effect
    // through the pointer taken here.
    const std::shared_ptr<ClanSettings> settings = models.listenedClanSettings;
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->name, "Oakhollow");
    ASSERT_EQ(settings->memberCount(), 1);
    EXPECT_EQ(settings->ownerIndex, 0);
    // A settings delta applies whatever its number; one cut short does not.
    mrth::test::ClanSettingsEntry ban;
    // An entry of type 3 adds its text to the banned names.
    ban.type = 3;
    ban.text = "Spam";
    // The delta carries number 40, which is neither held against it nor taken over: updateNumber
    // reads 2 below.
    std::vector<std::uint8_t> banDelta = mrth::test::EncodeClanSettingsDelta({0, 40, {ban}});
    ASSERT_TRUE(handle(sp::clanPacket(63, 0x80, banDelta)));
    banDelta.pop_back();
    EXPECT_FALSE(handle(sp::clanPacket(63, 0x80, banDelta)));
    // The name is there once: the delta that lost its last byte was refused without adding a
    // second one.
    EXPECT_EQ(settings->bannedNames, (std::vector<std::string>{"Spam"}));
    EXPECT_EQ(settings->updateNumber, 2);
    ASSERT_TRUE(handle(sp::clanPacket(44, 0x80, {})));
    EXPECT_EQ(models.listenedClanSettings, nullptr);
    ASSERT_TRUE(handle(sp::clanPacket(44, 1, {})));
    EXPECT_EQ(models.clanSettingsSlots[1], nullptr);

    StockMarketOffer held;
    held.status = 3;
    held.item = 995;
    models.offers[2] = held;
    ASSERT_TRUE(handle(sp::offerSlot(2, 0, {})));
    ASSERT_TRUE(models.offers[2].has_value());
    // An emptied slot is not an absent one: it holds an offer with status 0, type 1 and item 0 in
    // place of the old status 3 and item 995.
    EXPECT_EQ(std::make_tuple(models.offers[2]->status, models.offers[2]->type,
                              models.offers[2]->item),
              std::make_tuple(0, 1, 0));
    // No list present: the stored list goes.
    models.offerList = std::make_unique<StockMarketOfferList>();
    ASSERT_TRUE(handle(sp::offerList(std::nullopt, {})));
    EXPECT_EQ(models.offerList, nullptr);
}

// A player is a clan mate when a joined channel of list slot 0, 1 or 3 has
// his name (A-Z folded); the answer is kept until the clan lists change,
// which a full channel signals too.
TEST_F(ChatPackets, ClanMatesComeFromTheJoinedChannels) {
    client().setSocialServices(nullptr);
    SocialModels& models = client().socialModels();
    for (const mrth::test::ServerPacket& packet : mrth::test::SampleClanPackets())
        ASSERT_TRUE(handle(packet));
    EXPECT_TRUE(client().serverValues().clanChanged);
    Player ann;
    ann.m_name = PlayerName("ANN");
    Player stranger;
    stranger.m_name = PlayerName("Cedric");
    EXPECT_TRUE(ann.isClanMate(models));
    EXPECT_FALSE(stranger.isClanMate(models));
    // A no is kept as well as a yes, so a stranger is not looked up again on each question.
    EXPECT_EQ(stranger.m_clanState, Player::SocialNo);

    // In slot 2, or only in the listened slot, the members are not mates.
    models.clanChannelSlots[2] = models.clanChannelSlots[1];
    models.clanChannelSlots[1].reset();
    // The channel has moved from slot 1 to slot 2, yet the answer is still the kept yes. After the
    // cache is cleared the slots are searched again and the answer turns to no.
    EXPECT_TRUE(ann.isClanMate(models));
    ann.clearClanCache();
    EXPECT_FALSE(ann.isClanMate(models));
    models.clanChannelSlots[3] = models.clanChannelSlots[2];
    ann.clearClanCache();
    EXPECT_TRUE(ann.isClanMate(models));

    // Lowered by hand so that the next packet has to raise it. Emptying a slot must signal a
    // change just as filling one does, or kept answers would outlive the membership they came
    // from.
    client().serverValues().clanChanged = false;
    ASSERT_TRUE(handle(sp::clanPacket(62, 0, {})));
    EXPECT_TRUE(client().serverValues().clanChanged);
}

}  // namespace
}  // namespace mrth::tarnwick
