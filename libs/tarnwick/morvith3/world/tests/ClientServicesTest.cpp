// The client's settings carried by player variables and its small services,
// with recording seams for the menu, minimap, console and scene.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "ServicesTestSupport.h"
#include "WorldTestSupport.h"
#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/ObjTypeRecord.h"
#include "gameserver/ClientPacketFields.h"
#include "platform/FileLocations.h"
#include "platform/FilePath.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/config/VarPlayerType.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/world/ClientServices.h"
#include "tarnwick/morvith3/world/ConsoleServices.h"
#include "tarnwick/morvith3/world/GameStateServices.h"
#include "tarnwick/morvith3/world/tests/PlayerInfoTestSupport.h"
#include "testsupport/TempDir.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"
#include "web/ClientPreferences.h"
#include "web/GamePreferences.h"

namespace mrth::tarnwick {
namespace {

using ServicesKind = test::PlayerRecord::Kind;

class RecordingClientServices final : public ClientServices {
public:
    bool isFrameSetPending(std::int32_t id) override { return pending.contains(id); }
    void setClipboardText(const std::string& text) override { clipboard.push_back(text); }
    void postHapticFeedback(std::int32_t kind) override { haptics.push_back(kind); }

    // Ids reported as still loading. A test replaces the whole set between two steps to let some
    // of them finish.
    std::set<std::int32_t> pending;
    std::vector<std::string> clipboard;
    std::vector<std::int32_t> haptics;
};

using mrth::test::CapturedPackets;
using mrth::test::RecordingServicesConsole;

// A client with its start-up preferences and recording seams.
class ServicesFixture : public ::testing::Test {
protected:
    ServicesFixture() {
        EXPECT_TRUE(client.parseStartupArguments(worldtest::StartList({})));
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty. From
        // then on the client owns the recorder, and the pointer is only for reading what was
        // recorded. The packet capture below is handed over the same way.
        auto recording = std::make_unique<RecordingClientServices>();
        services = recording.get();
        client.setClientServices(std::move(recording));
        client.setConsole(std::make_unique<RecordingServicesConsole>(console));
        auto capture = std::make_unique<CapturedPackets>();
        packets = capture.get();
        client.setStateServices(std::move(capture));
    }

    // Declared before the client, which is constructed from it: members are built in declaration
    // order and destroyed in reverse, so the reporter is there for the client's whole life.
    ErrorReporter reporter;
    Client client{reporter};
    RecordingClientServices* services = nullptr;
    CapturedPackets* packets = nullptr;
    std::vector<std::string> console;
};

// --- Player-variable client codes ---

class VarpCodeTest : public ServicesFixture {
protected:
    // Varp id n has client code n (0..22).
    VarpCodeTest() : m_config(files()) { setVarPlayerTypeArchive(&m_config.archive()); }
    // The type archive and the varps are reached through free functions, not through the client,
    // so what a test leaves there would be seen by the next one. The destructor body runs before
    // m_config is destroyed, so the archive is unregistered while it still exists.
    ~VarpCodeTest() override {
        setVarPlayerTypeArchive(nullptr);
        varps().fill(0);
    }

    // The file id and the code inside the file are the same number. That lets apply() use one
    // argument both as the varp to write and as the code whose effect is wanted.
    static std::vector<mrth::test::ConfigFile> files() {
        std::vector<mrth::test::ConfigFile> list;
        for (std::uint8_t code = 0; code <= 22; ++code) list.push_back({16, code, {5, 0, code, 0}});
        return list;
    }
    // The value must be written first: applyVarpClientCode gets only the id, so the value can
    // reach it only through the varp. Writing alone has no effect on the client, which
    // EveryChangeRefreshesEvenWithoutACode checks with varp 2.
    void apply(std::int32_t code, std::int32_t value) {
        writeVarp(code, value);
        client.applyVarpClientCode(code);
    }

    mrth::test::InMemoryConfigArchive m_config;
};

TEST_F(VarpCodeTest, BrightnessAndVolumesFollowTheirLevels) {
    struct Case {
        std::int32_t code;
        std::int32_t value;
        std::int32_t expected;
    };
    // Brightness (code 1) gives 20 for each level from 1 to 4, and the values outside that range
    // tried here, 0 and -5, give 80 like level 4. The volumes run the other way: level 0 is full
    // and each step takes off 25, so level 1 is 100 - 25 = 75, level 3 is 25 and level 4 is
    // silent.
    const Case cases[] = {
        {1, 0, 80},  {1, 1, 20}, {1, 2, 40}, {1, 3, 60}, {1, 4, 80},  {1, -5, 80},
        {3, 0, 100}, {3, 1, 75}, {3, 4, 0},  {4, 2, 50}, {10, 3, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " = " + std::to_string(c.value));
        apply(c.code, c.value);
        // Each code has its own preference to read back. The last branch stands for code 10, the
        // one code in the table not named before it.
        const std::int32_t stored = c.code == 1   ? client.clientPreferences()->brightness().value()
                                    : c.code == 3 ? client.gamePreferences()->midiVolume().value()
                                    : c.code == 4
                                        ? client.gamePreferences()->waveVolume().value()
                                        : client.gamePreferences()->ambientVolume().value();
        EXPECT_EQ(stored, c.expected);
    }
    // A level outside 0..4 leaves the volume as it was.
    apply(3, 1);
    // The level before was 1, so the volume is 75. Had 7 been clamped to 4 the result would be 0,
    // and had it been taken as level 0 it would be 100; either would show.
    apply(3, 7);
    EXPECT_EQ(client.gamePreferences()->midiVolume().value(), 75);
    // No volume is set up for this one: the 50 is still there from the row that applied level 2 to
    // code 4.
    apply(4, -1);
    EXPECT_EQ(client.gamePreferences()->waveVolume().value(), 50);
}

TEST_F(VarpCodeTest, ClientSettingsAndMenuModes) {
    apply(5, 1);
    EXPECT_TRUE(client.oneButtonMode());
    // Only the value 1 turns the mode on here; 2 is not zero and still turns it off.
    apply(5, 2);
    EXPECT_FALSE(client.oneButtonMode());
    apply(6, 9);
    EXPECT_EQ(client.entityOverlayMode(), 9);
    // Just the low 16 bits are kept, so 0x12345 becomes 0x2345.
    apply(17, 0x12345);
    EXPECT_EQ(client.componentMenuMode(), 0x2345);
    // The attack modes of codes 18 and 22 are read back from the menu, so it has to be made before
    // those codes are applied.
    client.createMiniMenu();
    MiniMenu& menu = *client.miniMenu();
    apply(18, 4);
    EXPECT_EQ(menu.attackModePlayer(), 4);
    // One past the last accepted value. Players accept 4 and NPCs stop at 3, and a value beyond
    // falls back to 0 instead of leaving the earlier mode in place, unlike the volumes. Each
    // refused value follows an accepted one, so the fall to 0 is visible.
    apply(18, 5);
    EXPECT_EQ(menu.attackModePlayer(), 0);
    apply(22, 3);
    EXPECT_EQ(menu.attackModeNpc(), 3);
    apply(22, 4);
    EXPECT_EQ(menu.attackModeNpc(), 0);
    apply(22, -1);
    EXPECT_EQ(menu.attackModeNpc(), 0);
    // 2049 is 2048 + 1 and gives player index 1. The -1 below is kept as it is, although its low
    // eleven bits alone would give 2047.
    apply(19, 2049);
    EXPECT_EQ(client.getFollowedPlayerIndex(), 1);
    apply(19, -1);
    EXPECT_EQ(client.getFollowedPlayerIndex(), -1);
}

TEST_F(VarpCodeTest, EveryChangeRefreshesEvenWithoutACode) {
    const std::int32_t brightness = client.clientPreferences()->brightness().value();
    // An area sound of its own while varp 2 is 0 (target -1); none once the
    // varp names a transform without a definition.
    auto bell = std::make_shared<LocType>();
    bell->m_ambientSoundId = 7;
    bell->m_transforms.m_varp = 2;
    // The varp's value picks the entry: 0 picks -1, so the location keeps its own sound 7, and 1
    // picks 3999, which has no definition and so no sound.
    bell->m_transforms.m_ids = {-1, 3999, -1};
    client.addAreaSound(0, 10, 10, bell, 0);
    ASSERT_EQ(client.areaSounds().emitters().size(), 1U);
    EXPECT_EQ(client.areaSounds().emitters()[0].soundId, 7);
    // This refreshes the sounds too, but varp 2 is still 0, so the emitter comes out with the same
    // sound.
    apply(0, 3);
    EXPECT_EQ(client.areaSounds().emitters()[0].soundId, 7);
    // Writing the varp does not reach the emitter by itself. Sound 7 stays until the next
    // applyVarpClientCode, whichever id that is called with.
    writeVarp(2, 1);
    EXPECT_EQ(client.areaSounds().emitters()[0].soundId, 7);
    // Ids without a definition file still refresh.
    client.applyVarpClientCode(3999);
    // The refresh came from a call about varp 3999, yet it picked up the new value of varp 2. A
    // refresh therefore looks at the emitters' own varps, not just at the one that was named.
    EXPECT_EQ(client.areaSounds().emitters()[0].soundId, -1);
    EXPECT_EQ(client.clientPreferences()->brightness().value(), brightness);
    client.clearAreaSounds();
    EXPECT_TRUE(client.areaSounds().emitters().empty());
}

// --- Item search ---

class ItemSearchTest : public ServicesFixture {
protected:
    // An item's id is its position in the list, so the expected results in these tests can be read
    // as indices into the vector given here.
    void use(const std::vector<mrth::test::ObjTypeRecord>& items) {
        std::vector<mrth::test::ConfigFile> files;
        for (std::size_t i = 0; i < items.size(); ++i) {
            files.push_back(
                {10, static_cast<std::int32_t>(i), mrth::test::EncodeObjType(items[i])});
        }
        // The assignment frees the archive of an earlier use(), so the item context must be
        // pointed at the new one before the next lookup.
        m_config = std::make_unique<mrth::test::InMemoryConfigArchive>(files);
        setObjTypeContext(&m_config->archive(), nullptr, true);
    }
    // The item context is shared by the whole process and refers to the archive in m_config. It is
    // cleared here, before that member is destroyed.
    ~ItemSearchTest() override { setObjTypeContext(nullptr, nullptr, true); }
    static mrth::test::ObjTypeRecord item(std::string name, bool tradeable = true) {
        mrth::test::ObjTypeRecord record;
        record.name = std::move(name);
        record.tradeable = tradeable;
        return record;
    }

    std::unique_ptr<mrth::test::InMemoryConfigArchive> m_config;
};

TEST_F(ItemSearchTest, MatchesFilterAndSortByName) {
    // Its name contains the search word as well, so only its being a noted item can keep id 4 out
    // of the results below.
    mrth::test::ObjTypeRecord noted = item("Pike noted");
    noted.notedId = 0;
    noted.notedTemplateId = 1;
    use({item("Pike"), item("Carp"), item("Silver PIKE"), item("Big pike", false), noted,
         item("Trout")});
    client.searchItemNames("PiKe", false);
    // Matching ignores case and finds the word anywhere in the name. The order is by name, not by
    // id: "Big pike" is 3, "Pike" is 0 and "Silver PIKE" is 2.
    EXPECT_EQ(client.itemSearchResults(), (std::vector<std::uint16_t>{3, 0, 2}));
    EXPECT_EQ(client.itemSearchCount(), 3);
    EXPECT_EQ(client.itemSearchCursor(), 0);

    // With true, items that cannot be traded are left out, which drops id 3, the one made with
    // tradeable set to false.
    client.searchItemNames("pike", true);
    EXPECT_EQ(client.itemSearchResults(), (std::vector<std::uint16_t>{0, 2}));

    // An empty text matches each name: six items less the noted one leaves five.
    client.searchItemNames("", false);
    EXPECT_EQ(client.itemSearchCount(), 5);
    // No match gives a count of 0. That differs from the -1 of a search given up for too many
    // matches, though the result list is empty in both cases.
    client.searchItemNames("salmon", false);
    EXPECT_EQ(client.itemSearchCount(), 0);
    EXPECT_TRUE(client.itemSearchResults().empty());
}

TEST_F(ItemSearchTest, MoreThan250MatchesAbandonTheSearch) {
    std::vector<mrth::test::ObjTypeRecord> items;
    // One more than the limit. The names all contain "Bar", so the empty text here and "bar"
    // further down select the same items.
    for (int i = 0; i < 251; ++i) items.push_back(item("Bar " + std::to_string(i)));
    use(items);
    client.searchItemNames("", false);
    EXPECT_EQ(client.itemSearchCount(), -1);
    EXPECT_TRUE(client.itemSearchResults().empty());
    // Exactly 250 is still a list.
    items.pop_back();
    // A new archive must also replace the names kept from the first search. With the old 251 names
    // still in use, the search for "bar" would be abandoned again and give -1.
    use(items);
    client.searchItemNames("bar", false);
    EXPECT_EQ(client.itemSearchCount(), 250);
    EXPECT_EQ(client.itemSearchResults().size(), 250u);
}

// The names are kept between searches; a world of the other kind reads
// members' items under another name, and the next search sees it.
TEST_F(ItemSearchTest, ANewMembersFlagIsSeenByTheNextSearch) {
    mrth::test::ObjTypeRecord members = item("Dragon pike");
    members.members = true;
    use({item("Pike"), members});
    client.searchItemNames("pike", false);
    // "Dragon pike" sorts before "Pike", so id 1 comes first while the item still has its own
    // name.
    EXPECT_EQ(client.itemSearchResults(), (std::vector<std::uint16_t>{1, 0}));
    setMembersWorld(false);
    // Same text and same archive as before, with only the flag changed. Names kept without regard
    // to the flag would give {1, 0} again.
    client.searchItemNames("pike", false);
    EXPECT_EQ(client.itemSearchResults(), (std::vector<std::uint16_t>{0}));
    client.searchItemNames("members-only", false);
    EXPECT_EQ(client.itemSearchResults(), (std::vector<std::uint16_t>{1}));
    client.searchItemNames("members-only", true);  // no longer tradeable
    EXPECT_EQ(client.itemSearchCount(), 0);
    // Puts the shared flag back for the tests that follow, and also checks the other direction:
    // the item is found under its own name again.
    setMembersWorld(true);
    client.searchItemNames("dragon", false);
    EXPECT_EQ(client.itemSearchResults(), (std::vector<std::uint16_t>{1}));
}

// --- Players by name and the scene ---

class PlayerServicesTest : public entitytest::PlayerInfoFixture {
protected:
    void SetUp() override {
        PlayerInfoFixture::SetUp();
        auto recording = std::make_unique<RecordingClientServices>();
        services = recording.get();
        client->setClientServices(std::move(recording));
        auto capture = std::make_unique<CapturedPackets>();
        packets = capture.get();
        client->setStateServices(std::move(capture));
        test::PlayerRecord self = local(ServicesKind::Stay, 0);
        self.update = true;
        self.blocks.appearance = look("Ysolde");
        // Indices 4 and 9 have names that differ only in case, so a search that ignores case has
        // two candidates. The local player has a name too, which lets a test ask for the player
        // himself.
        ASSERT_TRUE(send({{LocalIndex, self},
                          {4, named(3210, "Brannoc")},
                          {9, named(3212, "brannoc")},
                          {7, named(3214, "Idris")}}));
    }
    static test::AppearanceRecord look(std::string name) {
        test::AppearanceRecord record;
        record.name = std::move(name);
        return record;
    }
    // Players differ in x, so each stands on a tile of his own. The scene test depends on that,
    // since a tile centre is taken by one player in a frame.
    static test::PlayerRecord named(std::int32_t x, std::string name) {
        test::PlayerRecord record = add(x, 3210);
        record.update = true;
        record.blocks.appearance = look(std::move(name));
        return record;
    }

    RecordingClientServices* services = nullptr;
    CapturedPackets* packets = nullptr;
};

TEST_F(PlayerServicesTest, OptionsByNameSendTheirPackets) {
    struct Case {
        std::int32_t option;
        int type;
    };
    // Each option number has its own packet type. The name is given in capitals, so the lookup has
    // to ignore case to find index 4.
    for (const Case c : {Case{1, 13}, Case{4, 31}, Case{6, 30}, Case{7, 73}}) {
        SCOPED_TRACE(c.option);
        packets->packets.clear();
        client->playerOptionByName(c.option, "BRANNOC");
        // Must stop the test when it fails, as the next line reads the first element.
        ASSERT_EQ(packets->packets.size(), 1u);
        const mrth::test::DecodedClientPacket& packet = packets->packets[0];
        EXPECT_EQ(packet.type, c.type);
        EXPECT_EQ(packet.error, "");
        // The first in list order wins over the later namesake.
        EXPECT_EQ(packet.number("id"), 4);
        EXPECT_EQ(packet.number("mod"), 0);
    }
    packets->packets.clear();
    // Idris exists, so nothing is missing to report, but option 2 has no packet. The result is
    // neither a packet nor a message in chat.
    client->playerOptionByName(2, "Idris");
    EXPECT_TRUE(packets->packets.empty());
    EXPECT_EQ(client->chatHistory().getCount(4), 0);
}

TEST_F(PlayerServicesTest, OnlyTheLocalPlayerOrNobodyIsNotFound) {
    // The local player is in the player list and still counts as not found, just as an unknown or
    // an empty name does.
    for (const std::string name : {"Ysolde", "Nobody at all", ""}) {
        client->playerOptionByName(1, name);
    }
    EXPECT_TRUE(packets->packets.empty());
    ASSERT_EQ(client->chatHistory().getCount(4), 3);
    // Messages are counted from the newest, so with three of them index 2 is the first one added,
    // the one for Ysolde.
    const auto message = client->chatHistory().getMessage(4, 2);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->m_displayText, "Unable to find Ysolde");
    EXPECT_EQ(message->m_sender, "");
}

TEST_F(PlayerServicesTest, SocialMarksReachPlayersChatAndChannel) {
    const auto brannoc = client->getPlayer(4);
    // Each mark gets a known value other than SocialUnknown, so a reset is visible, and so is a
    // mark that a call should have left alone.
    brannoc->m_friendState = Player::SocialYes;
    brannoc->m_friendChannelState = Player::SocialNo;
    brannoc->m_clanState = Player::SocialYes;
    const FriendSystem& friends = client->friendSystem();
    client->socialModels().friendChannel =
        std::make_unique<FriendChannel>(friends.host(), friends.nameKind());
    ChannelMember& member = *client->friendChannel()->addName(PlayerName("Brannoc"));
    // Both flags are non-zero and differ, so each reset to 0 can be told apart.
    member.friendFlag = 1;
    member.ignoreFlag = 2;
    // Forgets only what depends on the friend list: the player's friend mark and the channel
    // member's friend flag. The friend-channel mark and the ignore flag keep their values until
    // their own calls below.
    client->onFriendListChanged();
    EXPECT_EQ(brannoc->m_friendState, Player::SocialUnknown);
    EXPECT_EQ(brannoc->m_friendChannelState, Player::SocialNo);
    EXPECT_EQ(member.friendFlag, 0);
    EXPECT_EQ(member.ignoreFlag, 2);
    client->onIgnoreListChanged();
    EXPECT_EQ(member.ignoreFlag, 0);
    client->clearPlayerFriendChannelFlags();
    EXPECT_EQ(brannoc->m_friendChannelState, Player::SocialUnknown);
    EXPECT_EQ(brannoc->m_clanState, Player::SocialYes);
    client->clearPlayerClanFlags();
    EXPECT_EQ(brannoc->m_clanState, Player::SocialUnknown);

    // Each mark is made at another cycle, 41, 42 and 43, so a stamp that took its value from the
    // wrong call would show a different number.
    client->setInterfaceCycle(41);
    client->markSocialListUpdated();
    EXPECT_EQ(client->friendListStamp(), 41);
    // A change of the friend list moves its own stamp and does not report the channel as changed.
    EXPECT_FALSE(client->friendChannelChanged());
    client->setInterfaceCycle(42);
    client->markFriendChannelUpdated();
    EXPECT_EQ(client->friendChannelStamp(), 42);
    EXPECT_TRUE(client->friendChannelChanged());
    client->setInterfaceCycle(43);
    client->markClanUpdated();
    EXPECT_EQ(client->clanStamp(), 43);
    EXPECT_TRUE(client->clanChanged());
}

TEST_F(PlayerServicesTest, SceneGetsEveryoneButTheLocalAndFollowedPlayers) {
    // A player added to the scene takes the cycle as its last added one.
    const auto added = [&] {
        std::vector<std::int32_t> indices;
        for (const std::int32_t index : {LocalIndex, 4, 7, 9}) {
            // The stamp has to equal the present cycle, so one left from an earlier pass does not
            // count. For this reason the test moves on to another cycle before it adds the players
            // again.
            if (client->getPlayer(index)->m_sceneCycle == client->cycleCount())
                indices.push_back(index);
        }
        return indices;
    };
    client->setCycleCount(77);
    client->addPlayersToScene();
    EXPECT_EQ(added(), (std::vector<std::int32_t>{4, 7, 9}));
    // A new frame: the tile centres are free again.
    client->setCycleCount(78);
    ++client->gameView().frameCounter;
    // Varp 19 carries the followed player.
    mrth::test::InMemoryConfigArchive config({{16, 19, {5, 0, 19, 0}}});
    setVarPlayerTypeArchive(&config.archive());
    writeVarp(19, 9);
    client->applyVarpClientCode(19);
    // The archive is local to this test, so it is unregistered before it goes out of scope, and
    // the varp is cleared for later tests. The client has already taken over index 9 and keeps
    // following that player: zeroing the varp without applying its code changes nothing there.
    setVarPlayerTypeArchive(nullptr);
    writeVarp(19, 0);
    client->addPlayersToScene();
    EXPECT_EQ(added(), (std::vector<std::int32_t>{4, 7}));
}

// --- Chat, icons, fonts, haptics, minimap, frame sets, worlds ---

TEST_F(ServicesFixture, ConsoleTypeAlsoPrintsAndChatCopiesLines) {
    client.addMessage(0, "", "Welcome.");
    // Of the three messages only this type also goes to the console. All three are stored in the
    // chat, so the copy contains them.
    client.addMessage('c', "", "ran a command");
    client.addChannelMessage(9, "Ysolde", "hi all", "Guild");
    EXPECT_EQ(console, (std::vector<std::string>{"2 ran a command"}));
    client.copyChatToClipboard();
    ASSERT_EQ(services->clipboard.size(), 1u);
    // Lines run from oldest to newest and each ends with a newline. A sender is put before the
    // text with a colon, a message without one has the text alone, and the channel name "Guild" is
    // not copied.
    EXPECT_EQ(services->clipboard[0], "Welcome.\nran a command\nYsolde:hi all\n");
    // The gesture client's copy is the same action.
    client.copyToClipboard();
    EXPECT_EQ(services->clipboard.size(), 2u);
}

TEST_F(ServicesFixture, CtrlCCopiesTheChatFromRightsTwoOn) {
    constexpr std::int32_t Control = 82;
    constexpr std::int32_t KeyC = 66;
    client.addMessage(0, "", "Welcome.");
    for (const std::int32_t rights : {0, 1, 2, 3}) {
        // Both keys are released within each round, so a Control held over from one level cannot
        // count for the next. Levels 0 and 1 copy nothing, 2 and 3 copy once each, which makes the
        // two entries expected below.
        client.gestureFields().accountLevel = rights;
        client.gestureHandler().keyPressed(Control, 0);
        client.gestureHandler().keyPressed(KeyC, 0);
        client.gestureHandler().keyReleased(KeyC, 0);
        client.gestureHandler().keyReleased(Control, 0);
    }
    EXPECT_EQ(services->clipboard, (std::vector<std::string>{"Welcome.\n", "Welcome.\n"}));
}

// Only a tag at the very start is removed, and only one: of two in a row the second stays. The
// number matters as well, as <img=5> is left in place while 0, 2 and 52 are removed.
TEST(ClientRankIcons, LeadingRankIconsAreStripped) {
    EXPECT_EQ(Client::stripRankIcon("<img=2>Brannoc"), "Brannoc");
    EXPECT_EQ(Client::stripRankIcon("<img=52>Idris"), "Idris");
    EXPECT_EQ(Client::stripRankIcon("<img=0><img=1>Ysolde"), "<img=1>Ysolde");
    EXPECT_EQ(Client::stripRankIcon("<img=5>Brannoc"), "<img=5>Brannoc");
    EXPECT_EQ(Client::stripRankIcon("Brannoc<img=2>"), "Brannoc<img=2>");
    EXPECT_EQ(Client::stripRankIcon(""), "");
}

TEST_F(ServicesFixture, FontsAreKeptOnlyOnceTheirFileIsReady) {
    // Filled with a single value, so the advance of any glyph comes out as 6 wherever it is read
    // from.
    std::vector<std::uint8_t> metrics(Font::ShortMetricsBytes, 6);
    mrth::test::InMemoryArchive fonts({{3, 0, metrics}, {4, 0, {1, 2, 3}}}, Client::FontArchive,
                                      {});
    client.useFontArchive(&fonts.archive());
    const auto standard = std::make_shared<const Font>();
    client.setStandardFont(Client::StandardFontKind, standard);

    // While the file is held back, getFont gives the standard font and must not remember that
    // answer. If it did, the call after the release would still return the standard one.
    fonts.hold(3);
    EXPECT_EQ(client.getFont(3), standard);
    fonts.release(3);
    const auto font = client.getFont(3);
    ASSERT_TRUE(font);
    EXPECT_NE(font, standard);
    EXPECT_EQ(font->glyphAdvance('a'), 6);
    // The same object again: once a font has been built it is kept, not decoded for each call.
    EXPECT_EQ(client.getFont(3), font);
    // A file cut short and a missing one give the standard font.
    EXPECT_EQ(client.getFont(4), standard);
    EXPECT_EQ(client.getFont(9), standard);
    // The archive is a local and the client is a member of the fixture, which lives longer, so the
    // client has to let go of it first.
    client.useFontArchive(nullptr);
}

TEST_F(ServicesFixture, HapticKindsFourToSixAreRaisedToTheStrength) {
    // With strength 2, the kinds 4, 5 and 6 all come out as 6. The others in the list pass through
    // unchanged, whether below or above that range.
    ASSERT_TRUE(client.clientPreferences()->hapticFeedbackStrength().set(2, Notify::No));
    for (const std::int32_t kind : {1, 4, 5, 6, 7, 9}) client.requestHapticFeedback(kind);
    EXPECT_EQ(services->haptics, (std::vector<std::int32_t>{1, 6, 6, 6, 7, 9}));
}

TEST_F(ServicesFixture, TheMinimapFlagIsTheWalkDestinationAndClearingItRendersAgain) {
    // setDestination takes only x and y, so the flag's plane has to come from the client's own
    // plane.
    client.setPlane(2);
    client.setDestination(17, 23);
    const Coord flag = client.getMinimapFlagCoord();
    EXPECT_EQ(flag.plane, 2);
    EXPECT_EQ(flag.x, 17);
    EXPECT_EQ(flag.y, 23);
    // Set to a real level first, so that the -1 found after clearing shows a reset and not a
    // starting value.
    client.minimap().setRenderedLevel(2);
    client.clearMinimapFlag();
    EXPECT_EQ(client.minimap().renderedLevel(), -1);
}

TEST_F(ServicesFixture, OnlyPendingFrameSetsAreQueuedAndDropsKeepOrder) {
    entitytest::FakeDefinitions definitions;
    for (std::int32_t id = 1; id <= 5; ++id) {
        SeqType sequence = entitytest::FakeDefinitions::frames(2, 3);
        // The upper 16 bits of a frame id name its frame set, so sequence 3 belongs to set 30 and
        // sequence 5 to set 50.
        sequence.m_frameIds[0] = (id * 10) << 16;
        definitions.sequence(id, std::move(sequence));
    }
    definitions.sequence(6, SeqType{});
    // Set 30 is left out, so sequence 3 is the one with frames that must not be queued. Sequence 6
    // has none of the ids set above and adds nothing either.
    services->pending = {10, 20, 40, 50};
    for (std::int32_t id = 1; id <= 6; ++id) client.queuePendingFrameSet(id);
    EXPECT_EQ(client.pendingFrameSets(), (std::vector<std::int32_t>{10, 20, 40, 50}));
    // Sets 10 and 40 have finished. Dropping them from the front and the middle must leave the
    // other two in their old order.
    services->pending = {20, 50};
    client.dropReadyFrameSets();
    EXPECT_EQ(client.pendingFrameSets(), (std::vector<std::int32_t>{20, 50}));
}

TEST(ClientServicesDefaults, FrameSetIsPendingWhileItsGroupIsComing) {
    ClientServices services;
    // Without any archive set there is nothing to wait for, so the answer is no.
    EXPECT_FALSE(services.isFrameSetPending(3));
    mrth::test::InMemoryArchive frames({{3, 0, {1, 2, 3}}, {4, 0, {4}}}, 0, {});
    setSeqTypeArchives(nullptr, &frames.archive(), nullptr);
    frames.hold(3);
    EXPECT_TRUE(services.isFrameSetPending(3));
    EXPECT_FALSE(services.isFrameSetPending(4));
    frames.release(3);
    EXPECT_FALSE(services.isFrameSetPending(3));
    // An id that no group has must count as not pending. Otherwise it would stay in the client's
    // queue for good, as dropReadyFrameSets removes only sets that are no longer pending.
    EXPECT_FALSE(services.isFrameSetPending(-1));
    EXPECT_FALSE(services.isFrameSetPending(9));
    // The archives are shared by the process and this one is local to the test, so it is
    // unregistered before it is destroyed.
    setSeqTypeArchives(nullptr, nullptr, nullptr);
}

TEST_F(ServicesFixture, WorldsSortCurrentFirstThenById) {
    client.setWorldId(7);
    // With true, world 7, the current one, comes before 3 despite its larger id, and other pairs
    // go by id. With false the current world has no privilege.
    EXPECT_TRUE(client.compareWorldsCurrentFirst(true, 7, 3));
    EXPECT_FALSE(client.compareWorldsCurrentFirst(true, 3, 7));
    EXPECT_TRUE(client.compareWorldsCurrentFirst(true, 3, 5));
    EXPECT_FALSE(client.compareWorldsCurrentFirst(false, 7, 3));
    EXPECT_TRUE(client.compareWorldsCurrentFirst(false, 3, 7));
    // A world does not come before itself, as a sort's comparison must be strict.
    EXPECT_FALSE(client.compareWorldsCurrentFirst(false, 3, 3));
}

TEST_F(ServicesFixture, CameraAnglesStopThePitchRate) {
    client.setCameraAngles(300, 1024);
    EXPECT_EQ(client.cameraPitch(), 300);
    EXPECT_EQ(client.cameraYaw(), 1024);
    EXPECT_EQ(client.cameraPitchRate(), 0);
}

// --- Logs ---

class LogFolderTest : public ::testing::Test {
protected:
    // Entry i is 10 - i hours old, except for entry2 at 50 hours. The oldest is thus neither the
    // first nor the last by name, and entry0, at 10 hours, comes next. Calling this again with a
    // larger count rewrites the entries already there.
    void makeEntries(int count) {
        std::filesystem::create_directories(logs());
        const auto now = std::filesystem::file_time_type::clock::now();
        for (int i = 0; i < count; ++i) {
            const std::string path = logs() + "/entry" + std::to_string(i) + ".txt";
            // The content is the entry's number, which identifies a file after it has been
            // renamed. The temporary stream closes at the end of this statement, so no late write
            // can replace the time set below.
            std::ofstream(path) << i;
            // entry2 is the oldest.
            const int ageHours = i == 2 ? 50 : 10 - i;
            std::filesystem::last_write_time(path, now - std::chrono::hours(ageHours));
        }
    }
    // Two folders deep in the temporary directory, so that a call on a folder not yet there has to
    // make the parent as well.
    std::string logs() const { return m_dir.Path() + "/product/logs"; }
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(logs()))
            found.insert(entry.path().filename().string());
        return found;
    }

    mrth::test::TempDir m_dir;
};

TEST_F(LogFolderTest, FourEntriesStayAndFiveRenameTheOldestInside) {
    makeEntries(4);
    EXPECT_TRUE(Client::recycleLogFolder(FilePath(logs()), "new.txt"));
    EXPECT_EQ(names().size(), 4u);
    // Below five entries nothing is renamed, so the new name must not appear.
    EXPECT_FALSE(names().contains("new.txt"));

    makeEntries(5);
    // The folder keeps five entries: entry2, the oldest, becomes new.txt, and no file is added.
    EXPECT_TRUE(Client::recycleLogFolder(FilePath(logs()), "new.txt"));
    const std::set<std::string> expected{"entry0.txt", "entry1.txt", "entry3.txt", "entry4.txt",
                                         "new.txt"};
    EXPECT_EQ(names(), expected);
    // The old content is still inside, which shows that the file was renamed and not deleted and
    // replaced by an empty one.
    std::ifstream moved(logs() + "/new.txt");
    std::string content;
    moved >> content;
    EXPECT_EQ(content, "2");
}

TEST_F(LogFolderTest, MissingFolderIsMadeAndAnUncreatableOneSkipped) {
    EXPECT_TRUE(Client::recycleLogFolder(FilePath(logs()), "new.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(logs()));
    struct stat info {};
    ASSERT_EQ(stat(logs().c_str(), &info), 0);
    // The new folder is open to its owner only, with no rights for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A file where a parent folder should be.
    std::ofstream(m_dir.Path() + "/blocker") << "x";
    // A regular file cannot hold a folder, so creation fails, and that is reported as false.
    EXPECT_FALSE(Client::recycleLogFolder(FilePath(m_dir.Path() + "/blocker/logs"), "new.txt"));
}

TEST_F(LogFolderTest, StartMakesLogsInTheProductFolder) {
    ErrorReporter reporter;
    Client client(reporter);
    client.createLogFolder();
    // The expected path is put together here from the product folder, not from m_dir, since
    // createLogFolder takes no path.
    FilePath folder = GetProductDataFolder();
    folder.Append("logs");
    EXPECT_TRUE(std::filesystem::is_directory(std::string(folder.View())));
}

}  // namespace
}  // namespace mrth::tarnwick
