// The side panel's third tab in a game client over the sample world's
// cache: the server's login packets open the panels in the slot and show the
// tab; a page button shows its page; each page's script fills its rows from
// what the server sent: the hiscore lookup the button starts and its reply
// (or failure), the friends, the friend channel and the clan channel
// growing with its delta (also when they came with the login, before any
// interface pass), the trading post's slots and sorted list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gameserver/ClientPacketFields.h"
#include "gameserver/FakeGameServer.h"
#include "gameserver/SampleClans.h"
#include "gameserver/SampleHiscores.h"
#include "gameserver/SocialListRecords.h"
#include "localworld/SampleTradingPost.h"
#include "sampleworld/SampleScreenClient.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldPackets.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentListeners.h"

namespace mrth::test {
namespace {

using Ids = SampleWorldIds;
using Screen = SampleWorldIds::Screen;
using Panels = SampleWorldIds::Panels;

constexpr std::int32_t HiscoreLookupPacket = 95;
// Who the server's lists name as the player.
constexpr const char* PlayerName = "Local Player";

class SamplePanels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openLoggedIn());
        m_screen->cycle();
    }
    // The client open with the login's packets handled.
    void openLoggedIn() {
        std::string error;
        m_screen = SampleScreenClient::Open(1280, 720, error);
        ASSERT_NE(m_screen, nullptr) << error;
        ASSERT_TRUE(m_screen->handleLoginPackets());
    }
    SampleScreenClient& screen() { return *m_screen; }
    tarnwick::ComponentHandle panel(std::int32_t file) {
        return screen().client().getComponent(Panels::id(file));
    }
    std::string text(std::int32_t file) {
        const tarnwick::ComponentHandle component = panel(file);
        return component ? component->text : "(no file " + std::to_string(file) + ")";
    }
    void click(const tarnwick::ComponentHandle& component) {
        ASSERT_TRUE(component);
        const auto [x, y] = screen().centreOf(component);
        screen().click(x, y);
        screen().cycle();
    }
    // The tab, then the page's button.
    void openPage(std::int32_t page) {
        click(screen().component(Screen::FirstTab + Screen::TabCount - 1));
        click(panel(Panels::FirstButton + page));
    }
    void handle(const std::vector<ServerPacket>& packets) {
        for (const ServerPacket& packet : packets) ASSERT_TRUE(screen().handle(packet));
        screen().cycle();
    }
    // The server's answers to the lookups sent so far, for a player of name.
    std::vector<ServerPacket> hiscoreAnswers(const std::string& name) {
        std::vector<ServerPacket> replies;
        for (const PacketCapture::Packet& packet : screen().sent()) {
            for (ServerPacket& reply :
                 SampleHiscoreAnswer(name)({packet.type, packet.payload}, DecodedLoginBlock{}))
                replies.push_back(std::move(reply));
        }
        return replies;
    }

    std::unique_ptr<SampleScreenClient> m_screen;
};

TEST_F(SamplePanels, TheTabShowsThePanelsAndAButtonItsPage) {
    EXPECT_FALSE(screen().component(Screen::FirstTab + Screen::TabCount - 1)->hidden);
    ASSERT_TRUE(panel(Panels::Root)) << "the panels are open in the slot";
    openPage(2);
    EXPECT_FALSE(screen().component(Screen::PanelSlot)->hidden);
    EXPECT_TRUE(screen().component(Screen::InventoryPanel)->hidden);
    for (std::int32_t page = 0; page < Panels::PageCount; ++page) {
        EXPECT_EQ(panel(Panels::FirstPage + page)->hidden, page != 2) << page;
        EXPECT_EQ(panel(Panels::FirstMark + page)->hidden, page != 2) << page;
    }
}

// A new login shows the screen as the first did: the tab the last session
// chose and the page it showed are not kept.
TEST_F(SamplePanels, ANewLoginOpensTheScreenAsTheFirstShowedIt) {
    ASSERT_FALSE(screen().component(Screen::InventoryPanel)->hidden);
    ASSERT_TRUE(screen().component(Screen::PanelSlot)->hidden);
    openPage(2);
    ASSERT_TRUE(screen().component(Screen::InventoryPanel)->hidden);
    ASSERT_FALSE(screen().component(Screen::PanelSlot)->hidden);
    screen().client().onLoginCompleted();
    EXPECT_EQ(screen().client().rootInterface(), -1);
    ASSERT_TRUE(screen().handle(SampleWorldRootInterface()));
    ASSERT_TRUE(screen().handleLoginPackets());
    screen().cycle();
    EXPECT_FALSE(screen().component(Screen::InventoryPanel)->hidden);
    EXPECT_TRUE(screen().component(Screen::PanelSlot)->hidden);
    for (std::int32_t page = 0; page < Panels::PageCount; ++page)
        EXPECT_EQ(panel(Panels::FirstPage + page)->hidden, page != 0) << page;
}

TEST_F(SamplePanels, TheLookupButtonAsksForThePlayerAndThePageShowsTheRanks) {
    openPage(2);
    EXPECT_EQ(text(Panels::StateLine), "State 0");
    click(panel(Panels::LookupButton));
    std::vector<DecodedClientPacket> lookups;
    for (const PacketCapture::Packet& packet : screen().sent()) {
        if (packet.type == HiscoreLookupPacket)
            lookups.push_back(DecodeClientPacket(packet.type, packet.payload));
    }
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].number("table"), Panels::HiscoreTable);
    const std::string name = lookups[0].text("name");
    EXPECT_EQ(text(Panels::StateLine), "State 1");
    EXPECT_EQ(text(Panels::FirstRank), "-");

    // The server knows the player the client named (off the network, no one).
    handle(hiscoreAnswers(name));
    EXPECT_EQ(text(Panels::StateLine), "State 2");
    const HiscoreResultsRecord sample = SampleHiscoreResults(0);
    EXPECT_EQ(text(Panels::OverallLine), "Overall rank " + std::to_string(sample.overallRank));
    for (std::int32_t skill = 0; skill < Ids::Skill::Count; ++skill) {
        EXPECT_EQ(text(Panels::FirstRank + skill),
                  std::to_string(sample.skills[static_cast<std::size_t>(skill)].rank))
            << skill;
    }
}

TEST_F(SamplePanels, AnUnknownNameShowsTheServersText) {
    openPage(2);
    click(panel(Panels::LookupButton));
    handle(hiscoreAnswers("Nobody Here"));
    EXPECT_EQ(text(Panels::StateLine), "State 3");
    EXPECT_EQ(text(Panels::OverallLine), UnknownPlayerText);
    EXPECT_EQ(text(Panels::FirstRank), "-");
}

TEST_F(SamplePanels, TheFriendsPageListsTheFriendsTheChannelAndTheClanAsItGrows) {
    openPage(0);
    EXPECT_EQ(text(Panels::FirstFriendRow), "");
    EXPECT_EQ(text(Panels::ChannelTitle), "No channel");
    EXPECT_EQ(text(Panels::ClanTitle), "No clan");
    handle(SampleSocialLists(PlayerName, SampleSocialNames::FriendWorld));
    const std::string world = std::to_string(SampleSocialNames::FriendWorld);
    EXPECT_EQ(text(Panels::FirstFriendRow),
              std::string(SampleSocialNames::OnlineFriend) + "  world " + world);
    EXPECT_EQ(text(Panels::FirstFriendRow + 1),
              std::string(SampleSocialNames::OfflineFriend) + "  offline");
    EXPECT_EQ(text(Panels::FirstFriendRow + 2), "");
    // The channel's name in its display form.
    EXPECT_EQ(text(Panels::ChannelTitle),
              "Channel Millpond, kick " + std::to_string(SampleSocialNames::KickRank));
    EXPECT_EQ(text(Panels::FirstChannelRow), std::string(SampleSocialNames::OnlineFriend) + "  " +
                                                 world + "  rank " +
                                                 std::to_string(SampleSocialNames::OwnerRank));
    EXPECT_EQ(text(Panels::FirstChannelRow + 1).rfind(PlayerName, 0), 0u)
        << text(Panels::FirstChannelRow + 1);
    EXPECT_EQ(text(Panels::FirstChannelRow + 2), "");

    // The clan's channel and settings, then its delta: one member, then two.
    std::vector<ServerPacket> clan = SampleClanPackets();
    const std::vector<ServerPacket> deltas(clan.end() - 2, clan.end());
    clan.resize(clan.size() - 2);
    handle(clan);
    EXPECT_EQ(text(Panels::ClanTitle), "Clan Oakhollow, 1 here");
    EXPECT_EQ(text(Panels::FirstClanRow).rfind("Ann  ", 0), 0u) << text(Panels::FirstClanRow);
    EXPECT_EQ(text(Panels::FirstClanRow + 1), "");
    handle(deltas);
    EXPECT_EQ(text(Panels::ClanTitle), "Clan Oakhollow, 2 here");
    EXPECT_EQ(text(Panels::FirstClanRow + 1).rfind("Bram  ", 0), 0u)
        << text(Panels::FirstClanRow + 1);
    EXPECT_EQ(text(Panels::FirstClanRow + 2), "");
}

// The lists come in the same burst as the login's packets, before the
// client's first interface pass and long before the page is shown.
class SamplePanelsAtLogin : public SamplePanels {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openLoggedIn());
        for (const ServerPacket& packet :
             SampleSocialLists(PlayerName, SampleSocialNames::FriendWorld))
            ASSERT_TRUE(m_screen->handle(packet));
    }
};

TEST_F(SamplePanelsAtLogin, TheFriendsPageShowsListsThatCameBeforeItWithoutATimer) {
    ASSERT_TRUE(panel(Panels::FriendsPage));
    EXPECT_TRUE(panel(Panels::FriendsPage)->listener(tarnwick::Listener::OnTimer).empty());
    openPage(0);
    EXPECT_EQ(text(Panels::FirstFriendRow),
              std::string(SampleSocialNames::OnlineFriend) + "  world " +
                  std::to_string(SampleSocialNames::FriendWorld));
    EXPECT_EQ(text(Panels::ChannelTitle),
              "Channel Millpond, kick " + std::to_string(SampleSocialNames::KickRank));
}

TEST_F(SamplePanels, TheTradingPageShowsTheSlotsAndTheListByPrice) {
    openPage(1);
    EXPECT_EQ(text(Panels::FirstSlotRow), "empty");
    EXPECT_EQ(text(Panels::PriceLine), "Coins: price not known") << "no price list here";
    constexpr std::int64_t ServerTime = 1'700'000'000'000;
    handle(SampleTradingPostPackets(ServerTime));
    EXPECT_EQ(text(Panels::FirstSlotRow), "Buy Coins 1/3, 510");
    EXPECT_EQ(text(Panels::FirstSlotRow + 1), "Sell Bread 100/100, 30");
    // Cheapest first: 499, 515, 530, 540.
    const std::vector<std::string> sorted = {"Sorrel  305  1 x 499", "Hazel  318  1 x 515",
                                             "Bramble  302  3 x 530", "Rowan  301  2 x 540"};
    for (std::int32_t row = 0; row < Panels::ListRows; ++row)
        EXPECT_EQ(text(Panels::FirstListRow + row), sorted[static_cast<std::size_t>(row)]) << row;
}

}  // namespace
}  // namespace mrth::test
