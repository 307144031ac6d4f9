// Running chosen menu entries: the packets they send (bytes as the server
// receives them), the destination, the active objects, target mode, the
// walk once its tile is resolved, and the toggle and select buttons; and
// scripts on the client's own VM reading the built menu and the world.
#include "ClientScriptTestSupport.h"
#include "cachebuilder/ScriptAssembler.h"
#include "entityupdates/NpcInfoEncoder.h"
#include "packetcapture/PacketCapture.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/scene/PickedTags.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/world/GroundItem.h"
#include "tarnwick/morvith3/world/PlayerAppearance.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/PointerEventServices.h"
#include "tarnwick/morvith3/world/ClientWorldMapServices.h"
#include "tarnwick/morvith3/world/tests/PlayerInfoTestSupport.h"

namespace mrth::tarnwick {
namespace {

using entitytest::PlayerInfoFixture;
using Bytes = std::vector<std::uint8_t>;
using Capture = mrth::test::PacketCapture;

// The indices and the location id need two bytes each, so the byte order of a packet shows in its
// payload: 300 is 0x012C, 0x0102 has two different halves, and 1530 is 0x05FA.
constexpr std::int32_t MenuNpcType = 21;
constexpr std::int32_t MenuNpcIndex = 300;
constexpr std::int32_t MenuPlayerIndex = 0x0102;
constexpr std::int32_t MenuLocation = 1530;

// Answers for the two modifier keys only; any other key reads as not held. The client owns the
// object, while the fixture flips the flags through its own pointer between actions.
class MenuKeys final : public PointerEventServices {
public:
    bool isKeyHeld(std::int32_t key) const override {
        return (key == CtrlKey && ctrl) || (key == ShiftKey && shift);
    }
    bool ctrl = false;
    bool shift = false;
};

// Gives the scene something to hold for the gate without loading a model. The tests hand the
// picked tag over themselves, so nothing has to be drawn or hit.
class StubRenderable final : public Renderable {
public:
    std::shared_ptr<Model> getModel() override { return nullptr; }
    bool isModel() const override { return false; }
    bool isModelData() const override { return false; }
    bool isDynamicObject() const override { return true; }
};

class ClientMenuActionTest : public PlayerInfoFixture {
protected:
    // Puts one NPC and one player on the same tile, east of the local player. The definitions must
    // be registered before the NPC packet is read, and the capture goes in after both actors
    // exist, so a test's packet list starts with its own actions.
    void SetUp() override {
        PlayerInfoFixture::SetUp();
        NpcType type;
        type.m_name = "Guard";
        type.m_category = 6;
        type.m_size = 1;
        definitions.npc(MenuNpcType, type);
        definitions.loc(MenuLocation, 1, 1);
        test::NpcAddition npc;
        npc.index = MenuNpcIndex;
        npc.typeId = MenuNpcType;
        npc.dx = 1;
        Buffer npcPacket = packetOf(npcEncoder.encode({}, {npc}, false));
        ASSERT_TRUE(client->readNpcInfo(npcPacket, false));
        ASSERT_TRUE(send({{MenuPlayerIndex, add(LocalX + 1, LocalY)}}));
        ASSERT_NE(client->getPlayer(MenuPlayerIndex), nullptr);
        auto capture = std::make_unique<Capture>();
        // The raw pointers are taken before the move. The client owns both services from then on,
        // so the pointers are good only while it keeps them.
        packets = capture.get();
        client->setStateServices(std::move(capture));
        auto keyServices = std::make_unique<MenuKeys>();
        keys = keyServices.get();
        client->setPointerEventServices(std::move(keyServices));
        client->createMiniMenu();
        varps().fill(0);
    }
    // The variable table is shared between tests, not owned by the client, so it is zeroed on both
    // sides of each one.
    void TearDown() override { varps().fill(0); }

    // What x and y mean depends on the opcode: a tile for scene entries, a canvas point for walks,
    // the child index and component id for component options, and two packed coordinates for
    // world-map elements. The defaults are tile (10, 20).
    void run(std::int32_t opcode, std::int32_t identifier, std::int32_t x = 10, std::int32_t y = 20,
             const MiniMenuTarget& target = {}, const ComponentHandle& component = {}) {
        client->executeMenuAction(x, y, opcode, identifier, target, component);
    }
    std::vector<Capture::Packet> sent() const { return packets->packets(); }
    // Coins (995) x 5 on tile (12, 22), offering their third ground option.
    std::shared_ptr<GroundItem> dropCoins(const std::array<std::string, 5>& groundActions) {
        // The definition goes straight into the object cache, so the lookup by id finds it without
        // any cache files. The returned pointer shares the item with the tile's list; to make the
        // item go away, a test must release both.
        auto coins = std::make_shared<ObjType>();
        coins->m_id = 995;
        coins->m_name = "Coins";
        coins->m_groundActions = groundActions;
        objTypeStore().cache().insert(std::move(coins), definitionKey(995));
        auto item = std::make_shared<GroundItem>();
        item->id = 995;
        item->quantity = 5;
        // Bit n stands for option n + 1, so only bit 2, the third option, is offered. A text in
        // another slot, such as "Count" in the fifth, stays out of the menu.
        item->optionMask = 0b00100;
        client->groundItems(0, 12, 22).push_back(item);
        return item;
    }
    // The scene entries of the tags picked under the pointer at (100, 80).
    void buildSceneEntries(std::initializer_list<SceneTagValue> tags) {
        // The picking point is relative to the game view, whose corner is (4, 4) here, so pointer
        // (100, 80) is picked at (96, 76). It must agree with the point given to addSceneEntries
        // below, or the entries are put off instead of added.
        PickedTags::begin(100 - 4, 80 - 4, true);
        for (const SceneTagValue tag : tags) PickedTags::add(tag);
        client->miniMenu()->setScenePressRequested(true);
        client->addSceneEntries(100, 80, 4, 4);
    }
    // A gate as the ground decoration of tile (10, 20), layer 3: its tag.
    static constexpr std::int32_t GateX = 10;
    static constexpr std::int32_t GateY = 20;
    static constexpr std::int32_t GateLayer = 3;
    // Caches the definition, puts the decoration into a fresh scene and returns the tag a test
    // then passes to buildSceneEntries. Tag and placement must name the same tile, layer and id,
    // because the location is looked up in the scene from what the tag says.
    SceneTagValue placeGate() {
        auto gate = std::make_shared<LocType>();
        gate->m_id = MenuLocation;
        gate->m_name = "Gate";
        gate->m_actions = {"Open", "Close", "Knock", "Climb", "Bash"};
        locTypeStore().cache().insert(gate, definitionKey(MenuLocation));
        const SceneTagValue tag =
            SceneObjectTag::makeLocation(GateX, GateY, 0, false, MenuLocation, GateLayer);
        auto scene = std::make_unique<Scene>(4, 104, 104, 25);
        ScenePlacement at;
        at.x = GateX;
        at.y = GateY;
        at.tag = tag;
        at.placement = 10;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so can't be used
        // in a function that returns the tag.
        EXPECT_TRUE(scene->addGroundDecoration(at, std::make_shared<StubRenderable>()));
        client->setScene(std::move(scene));
        client->setLocationPlacement(nullptr);
        return tag;
    }
    // Must match dropCoins: the same tile (12, 22), plane 0 and id 995.
    static constexpr SceneTagValue PileTag =
        SceneObjectTag::make(12, 22, 0, SceneObjectTag::GroundItems, false, 995);
    static constexpr SceneTagValue NpcTag =
        SceneObjectTag::make(LocalX + 1, LocalY, 0, SceneObjectTag::Npc, false, MenuNpcIndex);

    // One encoder serves the whole test, so a test that adds another NPC encodes it with the
    // instance that sent the first.
    test::NpcInfoEncoder npcEncoder;
    Capture* packets = nullptr;
    MenuKeys* keys = nullptr;
};

// Each case must send exactly one packet and move the destination to the clicked tile. The active
// objects are checked after the loop, which also shows that a later action on another kind of
// target leaves the earlier ones in place.
TEST_F(ClientMenuActionTest, SceneEntriesSendTheirBytes) {
    struct Case {
        std::int32_t opcode;
        std::int32_t identifier;
        bool ctrl;
        std::int32_t type;
        Bytes payload;
    };
    // NPC 300 goes high byte first. Player 0x0102 goes low byte first with 128 added: 0x02 becomes
    // 0x82, then 0x01. The last byte of both is ctrl negated, 0xFF or 0x00. The location starts
    // with 128 - ctrl, then id 0x05FA as 0x7A 0x05, then x 3082 as 0x0C 0x8A and y 3092 as 0x94
    // 0x0C: tile (10, 20) on a region base of 3072.
    const Case cases[] = {
        {12, MenuNpcIndex, true, 68, {0x01, 0x2C, 0xFF}},
        {2012, MenuNpcIndex, true, 68, {0x01, 0x2C, 0xFF}},  // lowered acts as the opcode
        {46, MenuPlayerIndex, true, 1, {0x82, 0x01, 0xFF}},
        {46, MenuPlayerIndex, false, 1, {0x82, 0x01, 0x00}},
        {3, MenuLocation, false, 78, {0x80, 0x7A, 0x05, 0x0C, 0x8A, 0x94, 0x0C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opcode);
        packets->clear();
        client->setRegionBase(BaseX, BaseY);
        keys->ctrl = c.ctrl;
        MiniMenuTarget target;
        // Each case gets the same location tag, though only opcode 3 needs it; NPCs and players
        // are found by the identifier.
        target.tag = static_cast<std::int64_t>(SceneObjectTag::make(10, 20, 0, 2, false, 1530));
        run(c.opcode, c.identifier, 10, 20, target);
        // Stops the test here if nothing was sent, since the next line indexes the list.
        ASSERT_EQ(sent().size(), 1u);
        EXPECT_EQ(sent()[0], (Capture::Packet{c.type, c.payload}));
        // The destination was set for the action.
        EXPECT_EQ(client->serverView().destinationX, 10);
        EXPECT_EQ(client->serverView().destinationY, 20);
    }
    EXPECT_EQ(client->scriptVM().activeNpc, MenuNpcIndex);
    EXPECT_EQ(client->scriptVM().activePlayer, MenuPlayerIndex);
    EXPECT_EQ(client->scriptVM().activeLoc.m_x, 10);
    EXPECT_EQ(client->scriptVM().activeLoc.m_y, 20);
}

// NPC 301 and player 7 don't exist, and 1006 is the cancel entry. None may send or set a
// destination, but all three must still end target mode, which is why it is entered again for
// each.
TEST_F(ClientMenuActionTest, EmptySlotsAndCancelSendNothing) {
    MiniMenu& menu = *client->miniMenu();
    for (const auto& [opcode, identifier] :
         std::vector<std::pair<std::int32_t, std::int32_t>>{{9, 301}, {44, 7}, {1006, -1}}) {
        menu.enterTargetMode(1, -1, 2, 995);
        // (33, 44) is a tile no other step uses, so a destination x of 33 could only come from
        // this action.
        run(opcode, identifier, 33, 44);
        EXPECT_TRUE(sent().empty()) << opcode;
        EXPECT_NE(client->serverView().destinationX, 33) << opcode;
        EXPECT_FALSE(menu.targetMode()) << opcode;
    }
    EXPECT_EQ(client->scriptVM().activeNpc, -1);
}

TEST_F(ClientMenuActionTest, UseOnNpcCarriesTheTargetSelection) {
    MiniMenu& menu = *client->miniMenu();
    // The component, child and item all differ, so two fields swapped in the packet would show. In
    // the payload the component 0x00030004 has its low half first, each half high byte first: 0x00
    // 0x04, then 0x00 0x03.
    menu.enterTargetMode(0x00030004, 5, 2, 995);
    run(8, MenuNpcIndex);
    ASSERT_EQ(sent().size(), 1u);
    // Child 5 LE, index 300 +128, item 995, 128 - ctrl, component IME.
    EXPECT_EQ(
        sent()[0],
        (Capture::Packet{48, {0x05, 0x00, 0x01, 0xAC, 0x03, 0xE3, 0x80, 0x00, 0x04, 0x00, 0x03}}));
    EXPECT_FALSE(menu.targetMode());
}

// A walk is sent in two steps: the action only records a pending walk for a canvas point, and the
// packet leaves when completePendingWalk supplies the tile. Between the two, nothing may have been
// sent.
TEST_F(ClientMenuActionTest, WalksSendOnceTheTileIsResolved) {
    struct Case {
        bool shift;
        bool ctrl;
        std::uint8_t mode;
    };
    // The last byte is 128 plus the mode: 0 without ctrl, 1 with ctrl, 2 with ctrl and shift.
    // Shift alone changes nothing.
    const Case cases[] = {
        {false, false, 0x80}, {true, false, 0x80}, {false, true, 0x81}, {true, true, 0x82}};
    for (const Case& c : cases) {
        packets->clear();
        keys->shift = c.shift;
        keys->ctrl = c.ctrl;
        run(MiniMenu::OpWalk, 0, 300, 200);
        EXPECT_TRUE(client->hasPendingWalk());
        EXPECT_TRUE(sent().empty());
        client->completePendingWalk(10, 20, 0);
        EXPECT_FALSE(client->hasPendingWalk());
        ASSERT_EQ(sent().size(), 1u);
        // The tile goes out in absolute coordinates, y before x: 0x0C14 is 3092, and 0x0C8A is
        // 3082 with 128 added to its low byte.
        EXPECT_EQ(sent()[0], (Capture::Packet{34, {0x0C, 0x14, 0x0C, 0x8A, c.mode}}));
        EXPECT_EQ(client->serverView().destinationX, 10);
    }
    // A custom tile entry outside the region runs nothing and sends nothing.
    packets->clear();
    run(MiniMenu::OpCustomTile, 77, 1, 1);
    // Tiles run from 0 to 103, so x 104 is the first one outside. The pending walk must still be
    // cleared, or it would stay waiting for a tile.
    client->completePendingWalk(104, 5, 0);
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(client->hasPendingWalk());
}

// The scene resolves the walk's tile from the point less the game view's
// corner; once sent, the kind-0 cross shows at the press with a pointer, at
// the tile's point (back on the canvas) with a touch.
TEST_F(ClientMenuActionTest, AWalkClicksFromTheGameViewCornerAndShowsItsCross) {
    struct Case {
        const char* name;
        bool touch;
        std::int32_t crossX;
        std::int32_t crossY;
    };
    // The press at (123, 45) and the action's point (300, 200) are kept apart, so the position of
    // the cross tells which of the two was used.
    const Case cases[] = {{"pointer", false, 123, 45}, {"touch", true, 300, 200}};
    client->setGameViewport(4, 6, 512, 334, false);
    // With a view at the canvas edge the subtraction tested below would change nothing, and the
    // check would pass without it.
    ASSERT_NE(client->gameView().viewY, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client->gestureFields().touchMode = c.touch;
        client->gestureHandler().init();
        client->gestureFields().pressX = 123;
        client->gestureFields().pressY = 45;
        MiniMenuTarget target;
        target.text = "<col=ffffff>Someone";
        client->executeMenuAction(300, 200, MiniMenu::OpWalk, 0, target, {});
        EXPECT_TRUE(Scene::isClickRequested());
        EXPECT_EQ(Scene::getClickX(), 300 - client->gameView().viewX);
        EXPECT_EQ(Scene::getClickY(), 200 - client->gameView().viewY);
        // Does by hand what the scene does when it finds the tile under the click, so no frame has
        // to be drawn.
        Scene::resolveClickedTile(10, 20, 0);
        ASSERT_TRUE(Scene::hasClickedTile());
        client->completePendingWalk(10, 20, 0);
        // The click state is static in Scene and would carry over into the next case and into
        // other tests.
        Scene::clearClickedTile();
        Scene::endClickRequest();
        const MiniMenu& menu = *client->miniMenu();
        EXPECT_EQ(menu.crossKind(), 0);
        EXPECT_EQ(menu.crossX(), c.crossX);
        EXPECT_EQ(menu.crossY(), c.crossY);
    }
}

// Notes each call instead of acting on it, with the opcode in the form it arrives in.
class RecordingWorldMap final : public ClientWorldMapServices {
public:
    explicit RecordingWorldMap(Client& client) : ClientWorldMapServices(client) {}
    void triggerElementOp(std::int32_t opcode, std::int32_t elementId, std::int32_t worldCoord,
                          std::int32_t displayCoord) override {
        calls.push_back({opcode, elementId, worldCoord, displayCoord});
    }
    std::vector<std::vector<std::int32_t>> calls;
};

// World-map element options go to the world map with the element and both
// packed coordinates, lowered or not; nothing reaches the server.
TEST_F(ClientMenuActionTest, WorldMapElementOptionsReachTheWorldMap) {
    auto map = std::make_unique<RecordingWorldMap>(*client);
    // Taken before the move, since the client's subsystems own the map afterwards.
    const RecordingWorldMap& recorded = *map;
    client->loadingSubsystems().worldMap = std::move(map);
    // Packed as 1 from bit 28 up, 3200 from bit 14 up and 3201 in the low bits. Shifts bind
    // tighter than |, so no brackets are needed.
    const std::int32_t world = 1 << 28 | 3200 << 14 | 3201;
    const std::int32_t display = 70 << 14 | 90;
    run(1008, 17, world, display);
    // Lowered entries carry 2000 more than their opcode, so 3012 must arrive as 1012. The element
    // is the identifier, and x and y hold the two coordinates.
    run(3012, 18, world, display);
    EXPECT_EQ(recorded.calls, (std::vector<std::vector<std::int32_t>>{
                                  {1008, 17, world, display}, {1012, 18, world, display}}));
    EXPECT_TRUE(sent().empty());
}

TEST_F(ClientMenuActionTest, ToggleAndSelectButtonsWriteOnlyTableVariables) {
    auto button = std::make_shared<Component>(0x00040001);
    // The script names variable 7, the one both buttons write. Opcode 28 flips it between 0 and 1,
    // while 29 stores the condition value, 3 here.
    button->valueScripts = {{5, 7, 0}};
    button->conditionValues = {3};
    run(28, 0, 0, button->id, {}, button);
    EXPECT_EQ(readVarp(7), 1);
    run(28, 0, 0, button->id, {}, button);
    EXPECT_EQ(readVarp(7), 0);
    run(29, 0, 0, button->id, {}, button);
    EXPECT_EQ(readVarp(7), 3);
    // Each press still sends its packet.
    ASSERT_EQ(sent().size(), 3u);
    // The payload is the component id 0x00040001, high byte first.
    EXPECT_EQ(sent()[0], (Capture::Packet{77, {0x00, 0x04, 0x00, 0x01}}));

    // An id beyond the table is left alone.
    button->valueScripts = {{5, VarpSlots + 5, 0}};
    // A copy of the whole table, so a write that landed in some other slot would be caught too.
    const VarpArray before = varps();
    run(28, 0, 0, button->id, {}, button);
    EXPECT_EQ(varps(), before);
}

TEST_F(ClientMenuActionTest, ComponentOptionsNeedTheirFlagBit) {
    auto component = std::make_shared<Component>(0x00060002);
    component->newFormat = true;
    component->childIndex = 3;
    // Option n needs bit n of the flags. With only bit 2 set, option 1 is refused without a packet
    // and option 2 goes through.
    component->flags = 1 << 2;
    MiniMenuTarget target;
    target.itemId = 0x0105;
    run(57, 1, 3, component->id, target, component);
    EXPECT_TRUE(sent().empty());
    run(57, 2, 3, component->id, target, component);
    ASSERT_EQ(sent().size(), 1u);
    // Component id, child index and item id, each high byte first. The child comes in as x and the
    // component id as y.
    EXPECT_EQ(sent()[0], (Capture::Packet{2, {0x00, 0x06, 0x00, 0x02, 0x00, 0x03, 0x01, 0x05}}));
}

// Other actions end target mode once they have run; opcode 25 starts it, so its selection must
// still be there afterwards. Choosing the target is local, and nothing is sent until it is used on
// something.
TEST_F(ClientMenuActionTest, EnteringTargetModeKeepsIt) {
    auto component = std::make_shared<Component>(0x00070001);
    component->newFormat = true;
    component->childIndex = 2;
    // Bit 12 of the flags comes out below as target mask 2, which is bit 1: the mask is read from
    // bit 11 upwards.
    component->flags = 1 << 12;
    component->targetVerb = "Cast";
    component->opBase = "Wind";
    MiniMenuTarget target;
    target.itemId = 44;
    run(25, 0, 2, component->id, target, component);
    MiniMenu& menu = *client->miniMenu();
    EXPECT_TRUE(menu.targetMode());
    EXPECT_EQ(menu.targetComponentId(), 0x00070001);
    EXPECT_EQ(menu.targetChildIndex(), 2);
    EXPECT_EQ(menu.targetMask(), 2);
    EXPECT_EQ(menu.targetItemId(), 44);
    EXPECT_EQ(menu.targetVerb(), "Cast");
    EXPECT_EQ(menu.targetName(), "<col=ffffff>Wind");
    EXPECT_TRUE(sent().empty());
}

// Lists the opcodes in stored order from entry 0, so a comparison checks the order as well as the
// choice of entries.
std::vector<std::int32_t> MenuOpcodes(const MiniMenu& menu) {
    std::vector<std::int32_t> list;
    for (std::int32_t i = 0; i < menu.entryCount(); ++i) list.push_back(menu.entry(i).opcode);
    return list;
}

TEST_F(ClientMenuActionTest, NpcEntriesFollowTheAttackMode) {
    NpcType type;
    type.m_name = "Guardian";
    type.m_combatLevel = 126;
    // Option n has opcode 8 + n, so "Talk-to" is 9 and "Attack" in the third slot is 11. Empty
    // texts add no entry, and 1003 is "Examine".
    type.m_actions = {"Talk-to", "", "Attack", "", ""};
    definitions.npc(MenuNpcType + 1, type);
    const std::shared_ptr<Npc> npc = client->getNpc(MenuNpcIndex);
    // Swaps the type on the live NPC, because the one from SetUp has neither options nor a combat
    // level.
    npc->m_type = getNpcType(MenuNpcType + 1);
    MiniMenu& menu = *client->miniMenu();
    struct Case {
        std::int32_t mode;
        std::int32_t own;
        std::vector<std::int32_t> opcodes;
    };
    // Mode 0 lowers "Attack" to 2011 only when the NPC's level is above the player's; at an equal
    // 126 it stays 11. Mode 1 lowers it even for a player of level 130, mode 2 leaves it in place
    // even for level 3, and mode 3 drops it.
    const Case cases[] = {
        {0, 3, {9, 2011, 1003}}, {0, 126, {9, 11, 1003}}, {1, 130, {9, 2011, 1003}},
        {2, 3, {9, 11, 1003}},   {3, 3, {9, 1003}},
    };
    for (const Case& c : cases) {
        client->localPlayer()->m_combatLevel = c.own;
        menu.setVarCode22Mode(c.mode);
        menu.reset();
        client->addNpcEntries(*npc, MenuNpcIndex, 10, 20);
        EXPECT_EQ(MenuOpcodes(menu), c.opcodes) << c.mode << " " << c.own;
    }
    client->localPlayer()->m_combatLevel = 3;
    menu.reset();
    client->addNpcEntries(*npc, MenuNpcIndex, 10, 20);
    EXPECT_EQ(menu.rowText(0), "Talk-to <col=ffff00>Guardian<col=ff0000>  (level-126)");
    EXPECT_EQ(menu.entry(0).identifier, MenuNpcIndex);
    EXPECT_EQ(menu.entry(0).param1, 10);
    // Hidden options and level 0.
    menu.setVarCode22Mode(0);
    // Bit 0 is clear, which hides "Talk-to". The level override of 0 takes the level out of the
    // row text, yet "Attack" is still lowered for a player of level 3.
    npc->m_optionMask = 0b11110;
    npc->m_combatLevelOverride = 0;
    menu.reset();
    client->addNpcEntries(*npc, MenuNpcIndex, 10, 20);
    EXPECT_EQ(MenuOpcodes(menu), (std::vector<std::int32_t>{2011, 1003}));
    EXPECT_EQ(menu.rowText(1), "Examine <col=ffff00>Guardian");
}

TEST_F(ClientMenuActionTest, PlayerEntriesFollowTheAttackModeAndNameTheWalk) {
    const std::shared_ptr<Player> player = client->getPlayer(MenuPlayerIndex);
    player->m_name = PlayerName("Ferrel");
    player->m_appearance = std::make_shared<PlayerAppearance>();
    const std::shared_ptr<Player> local = client->localPlayer();
    MiniMenu& menu = *client->miniMenu();
    // Option n has opcode 43 + n. The last argument marks the option as lowered, so "Follow" is
    // 2044 in every case whatever the attack mode. Entries are added from the higher option down,
    // which puts "Attack" first.
    menu.setPlayerOption(1, "Follow", true);
    menu.setPlayerOption(2, "Attack", false);
    struct Case {
        std::int32_t mode;
        std::int32_t own;
        std::int32_t ownTeam;
        std::int32_t team;
        bool clanMate;
        std::vector<std::int32_t> opcodes;
    };
    // Modes 0 to 3 work as for NPCs, and mode 4 lowers "Attack" for clan mates. Two players on
    // team 7 lower it even when the level would not. Team 0 means no team: with 0 on both sides
    // the level still decides.
    const Case cases[] = {
        {0, 3, 0, 0, false, {2045, 2044}},  // below the other's level
        {0, 9, 0, 0, false, {45, 2044}},   {1, 9, 0, 0, false, {2045, 2044}},
        {2, 3, 0, 0, false, {45, 2044}},   {3, 3, 0, 0, false, {2044}},
        {4, 9, 0, 0, true, {2045, 2044}},                                      // clan mate
        {4, 9, 0, 0, false, {45, 2044}},   {0, 9, 7, 7, false, {2045, 2044}},  // same team
        {4, 9, 7, 8, true, {45, 2044}},  // teams decide before the clan
    };
    player->m_combatLevel = 5;
    for (const Case& c : cases) {
        local->m_combatLevel = c.own;
        local->m_teamId = c.ownTeam;
        player->m_teamId = c.team;
        player->m_clanState = c.clanMate ? Player::SocialYes : Player::SocialNo;
        menu.setVarCode18Mode(c.mode);
        menu.reset();
        client->addPlayerEntries(*player, MenuPlayerIndex, 11, 20);
        EXPECT_EQ(MenuOpcodes(menu), c.opcodes) << c.mode << " " << c.own << " " << c.team;
    }
    // "Walk here" names the player; nothing for the local player.
    local->m_combatLevel = 3;
    menu.reset();
    MiniMenuTarget tile;
    tile.kind = MiniMenuTarget::Tile;
    // The walk entry must exist before the player's entries are added, because adding them appends
    // the player's name to its text.
    menu.add("Walk here", tile, MiniMenu::OpWalk, false, 0, 11, 20, 0);
    client->addPlayerEntries(*player, MenuPlayerIndex, 11, 20);
    client->addPlayerEntries(*local, LocalIndex, 11, 20);
    const std::string name =
        "<col=ffffff>" + player->m_name.displayText() + "<col=ffb000>  (level-5)";
    EXPECT_EQ(menu.rowText(0), "Walk here " + name);
    // The walk, "Attack" and "Follow". The mode and teams left by the last case keep "Attack" in
    // the menu, and the local player adds nothing to the count.
    EXPECT_EQ(menu.entryCount(), 3);
    // A skill level above zero takes the place of the combat level in the name.
    player->m_skillLevel = 40;
    EXPECT_EQ(Client::playerMenuName(*player, 3), player->m_name.displayText() + "  (skill-40)");
}

TEST_F(ClientMenuActionTest, SceneEntriesForPilesAndSharedTiles) {
    test::NpcAddition second;
    second.index = MenuNpcIndex + 1;
    second.typeId = MenuNpcType;
    second.dx = 1;
    Buffer npcPacket = packetOf(npcEncoder.encode({}, {second}, false));
    ASSERT_TRUE(client->readNpcInfo(npcPacket, false));
    (void)dropCoins({"", "", "", "", "Count"});
    MiniMenu& menu = *client->miniMenu();
    // The pile is picked twice, as happens when several of its models lie under the pointer, but
    // must be listed once. Only one NPC is picked; the other is found because it shares the tile.
    buildSceneEntries({PileTag, NpcTag, PileTag});
    EXPECT_FALSE(menu.scenePending());
    std::vector<std::pair<std::int32_t, std::int32_t>> entries;
    for (std::int32_t i = 0; i < menu.entryCount(); ++i)
        entries.emplace_back(menu.entry(i).opcode, menu.entry(i).identifier);
    // Examine entries first after the ordering: the pile, the other NPC on
    // the tile centre, then the picked one; the default is "Take".
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected{
        {1004, 995}, {1003, MenuNpcIndex + 1}, {1003, MenuNpcIndex}, {23, 0}, {20, 995}};
    EXPECT_EQ(entries, expected);
    // The third ground option has no text in this definition, so the row shows that the menu
    // supplies "Take" itself.
    EXPECT_EQ(menu.rowText(4), "Take <col=ff9040>Coins");
    EXPECT_EQ(menu.entry(4).target.itemQuantity, 5);
    // The walk entry keeps the canvas point rather than a tile, so its first parameter is the
    // pointer's x.
    EXPECT_EQ(menu.entry(3).param1, 100);

    // Picked for another point: the scene entries wait for the next cycle.
    menu.reset();
    menu.setScenePressRequested(true);
    client->addSceneEntries(50, 50, 4, 4);
    EXPECT_TRUE(menu.scenePending());
    EXPECT_EQ(menu.entryCount(), 1);  // the walk only
}

// A right press asks for the scene's entries at its own point: picked for
// another one, they wait for the next cycle.
TEST_F(ClientMenuActionTest, ARightPressWaitsForThePickingAtItsPoint) {
    input::TouchGestureHandler& gestures = client->gestureHandler();
    gestures.init();
    // The press must fall inside a tick and be followed by the interface steps, which turn it into
    // the request checked below.
    gestures.beginTick();
    ASSERT_TRUE(gestures.pointerPressed(0, 2, 100, 80, 1000));
    client->runInterfaceSteps();
    MiniMenu& menu = *client->miniMenu();
    EXPECT_TRUE(menu.scenePressRequested());

    PickedTags::begin(50 - 4, 50 - 4, true);
    PickedTags::add(NpcTag);
    client->addSceneEntries(100, 80, 4, 4);
    EXPECT_TRUE(menu.scenePending());
    // The request is used up once the entries are put off; from here the pending flag alone
    // carries it.
    EXPECT_FALSE(menu.scenePressRequested());
}

// A location the server placed offers only the options of its mask; one it
// did not place (or placed with another id) offers all five.
TEST_F(ClientMenuActionTest, LocationOptionsFollowTheServerMask) {
    const SceneTagValue tag = placeGate();

    struct Case {
        const char* name;
        std::int32_t changedId;  // -1: no change from the server
        std::int32_t mask;
        std::vector<std::string> options;  // in menu order, default last
    };
    // The case without a change has to come first: the changes made by the others stay in the
    // client for the rest of the test.
    const Case cases[] = {
        // Option 5 (opcode 1001) sorts with "Examine" below the others.
        {"built with the region", -1, 0, {"Bash", "Examine", "Climb", "Knock", "Close", "Open"}},
        {"placed with options 1 and 3", MenuLocation, 0b00101, {"Examine", "Knock", "Open"}},
        {"placed with none", MenuLocation, 0, {"Examine"}},
        {"another location placed there", MenuLocation + 1, 0,
         {"Bash", "Examine", "Climb", "Knock", "Close", "Open"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One entry per tile and layer: each case rewrites the last one's.
        if (c.changedId != -1) {
            client->addPendingLocationChange(0, GateX, GateY, GateLayer, c.changedId, 22, 0, c.mask,
                                             0, -1);
        }
        MiniMenu& menu = *client->miniMenu();
        menu.reset();
        buildSceneEntries({tag});
        std::vector<std::string> options;
        for (std::int32_t i = 0; i < menu.entryCount(); ++i) {
            // The walk entry comes with each build and is no option of the location, so it is left
            // out.
            if (menu.entry(i).opcode != MiniMenu::OpWalk) options.push_back(menu.entry(i).option);
        }
        EXPECT_EQ(options, c.options);
    }
}

// A chosen menu entry and a script reading that same entry find the location by different routes
// and must agree on tile, layer, rotation and definition.
TEST_F(ClientMenuActionTest, AMenuActionAndAScriptPickTheSameLocation) {
    const SceneTagValue tag = placeGate();
    MiniMenu& menu = *client->miniMenu();
    menu.reset();
    buildSceneEntries({tag});
    std::int32_t entry = -1;
    for (std::int32_t i = 0; i < menu.entryCount(); ++i) {
        if (menu.entry(i).target.kind == MiniMenuTarget::Location) entry = i;
    }
    ASSERT_GE(entry, 0);
    const MiniMenuTarget target = menu.entry(entry).target;

    run(MiniMenu::OpCustomLocation, MenuLocation, GateX, GateY, target);
    const LocRef byAction = client->scriptVM().activeLoc;
    // Cleared so that the script's result can't be what the action left behind.
    client->scriptVM().activeLoc = {};
    RunClientScript(*client, 902, "push_int " + std::to_string(entry) + "\nop 7454 0\nreturn");
    ASSERT_EQ(client->scriptVM().status.Code(), 0) << client->scriptVM().status.Message();
    const LocRef byScript = client->scriptVM().activeLoc;

    for (const LocRef* ref : {&byAction, &byScript}) {
        EXPECT_EQ(ref->m_plane, 0);
        EXPECT_EQ(ref->m_x, GateX);
        EXPECT_EQ(ref->m_y, GateY);
        EXPECT_EQ(ref->m_rotation, 0);
        EXPECT_EQ(ref->m_layer, GateLayer);
        ASSERT_NE(ref->m_type, nullptr);
        EXPECT_EQ(ref->m_type->m_id, MenuLocation);
    }
    // Compares the pointers: both routes must end at the one cached definition, not at equal
    // copies.
    EXPECT_EQ(byAction.m_type, byScript.m_type);
}

TEST_F(ClientMenuActionTest, ScriptsReadTheBuiltMenuAndTheWorld) {
    std::shared_ptr<GroundItem> item = dropCoins({"", "", "Take", "", ""});
    // The timer is stored as an absolute tick, and the script reads what is left of it: 30.
    item->firstTimer = client->serverView().serverTicks + 30;
    MiniMenu& menu = *client->miniMenu();
    buildSceneEntries({PileTag, NpcTag});
    // The entries are found by search, since sorting decides where each one ends up in the menu.
    std::int32_t npcEntry = -1;
    std::int32_t takeEntry = -1;
    for (std::int32_t i = 0; i < menu.entryCount(); ++i) {
        if (menu.entry(i).target.kind == MiniMenuTarget::Npc) npcEntry = i;
        if (menu.entry(i).option == "Take") takeEntry = i;
    }
    ASSERT_GE(npcEntry, 0);
    ASSERT_GE(takeEntry, 0);

    // The absolute tile with x from bit 14 up and y below it; the bits above stay zero for plane
    // 0.
    const std::int32_t tile = (12 + client->regionBaseX()) << 14 | (22 + client->regionBaseY());
    // Hides the fixture's run inside this test. Each call starts with an empty stack, so the
    // second result holds only its own two values.
    const auto run = [&](const std::string& text) {
        RunClientScript(*client, 901, text + "return");
        ASSERT_EQ(client->scriptVM().status.Code(), 0) << client->scriptVM().status.Message();
    };
    const auto pushed = [&] {
        const ScriptVM& vm = client->scriptVM();
        // Copies only the part in use; the storage behind the stack is larger than its current
        // size.
        return std::vector<std::int32_t>(vm.intStack.begin(),
                                         vm.intStack.begin() + vm.intStackSize);
    };
    const std::string n = "push_int " + std::to_string(npcEntry) + "\n";
    const std::string take = "push_int " + std::to_string(takeEntry) + "\n";
    const std::string at = "push_int " + std::to_string(tile) + "\n";
    run(n + "op 7453 0\nop 6750 0\nop 6753 0\n" + take +
        "op 7455 0\nop 6852 0\nop 6853 0\nop 6861 0\n" + at + "op 7120 0\npush_int 1\nop 7463 0\n");
    // In order: NPC found, its type, item found, its id, quantity, ticks left, and 1 for the pile
    // on the tile. The NPC's name goes to the string stack, and the last command pushes nothing
    // but switches the one-button mode on.
    EXPECT_EQ(pushed(), (std::vector<std::int32_t>{1, MenuNpcType, 1, 995, 5, 30, 1}));
    EXPECT_EQ(client->scriptVM().stringStack[0], "Guard");
    EXPECT_EQ(client->scriptVM().activeNpc, MenuNpcIndex);
    EXPECT_TRUE(client->oneButtonMode());

    // The item leaves its tile: the active item has gone with it.
    client->groundItems(0, 12, 22).clear();
    // The test holds an owner of its own besides the tile's list. Only when both are gone does the
    // script read -1 for the item, and 0 for the tile.
    item.reset();
    run("op 6852 0\n" + at + "op 7120 0\n");
    EXPECT_EQ(pushed(), (std::vector<std::int32_t>{-1, 0}));
    objTypeStore().cache().clear();
}

}  // namespace
}  // namespace mrth::tarnwick
