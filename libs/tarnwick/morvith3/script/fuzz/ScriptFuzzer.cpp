// Hostile script files through the decoder, and every file it accepts
// through the interpreter (run as script 1 with a few arguments; gosub finds
// only itself; the maths, text, object, chat, database and client groups,
// string lists in a fresh store of four, a fresh in-memory loot tracker, a
// fresh hiscore lookup whose packets are dropped and that has no website, a
// fresh friend list, ignore list and joined channel of the social code with
// two entries each, clan settings and channels and an offer list of two
// entries each, the component ops over a small fresh interface, the
// world-object and menu-entry ops over a small world, the minimap ops over
// a fresh fixture minimap of the fixture region, the world-map ops over a
// fresh world map of the builder's two areas, and the highlight ops over a
// fresh highlight store on a fake client; a small budget). Every read,
// stack, local, array, jump and component argument is checked: a failure
// is an answer, never an access outside the script, the VM or a
// component.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ErrorStatus.h"
#include "core/SharedArray.h"
#include "minimapcard/MinimapFixture.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentEventSink.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/interface/TextField.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/net/ClientPacketSink.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/script/ClientScript.h"
#include "highlightfiles/FakeHighlightHost.h"
#include "tarnwick/morvith3/script/FriendListScriptServices.h"
#include "tarnwick/morvith3/script/HighlightOps.h"
#include "tarnwick/morvith3/script/LootTrackerDb.h"
#include "tarnwick/morvith3/script/NullScriptHost.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptOpGroups.h"
#include "tarnwick/morvith3/script/ScriptOps5100.h"
#include "tarnwick/morvith3/script/ScriptOps7200.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/script/ScriptWorldOps.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"
#include "tarnwick/morvith3/worldmap/MinimapOps.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"
#include "tarnwick/morvith3/worldmap/WorldMapOps.h"
#include "tarnwick/morvith3/social/ClientHiscoreLookup.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "tarnwick/morvith3/social/SocialListHost.h"
#include "tarnwick/morvith3/social/SocialModels.h"
#include "web/HttpRequest.h"
#include "web/PersistentClientVars.h"
#include "worldmapinfo/WorldMapRig.h"
#include "worldmapinfo/WorldMapViewFixture.h"

namespace {

using namespace mrth::tarnwick;

// Interface 1: a layer root (0x10000), a text field (0x10001) and a web
// message component (0x10002) under it; slot-table entry 0 holds a layer.
class FuzzComponents final : public ScriptComponentServices, public ComponentEventSink {
public:
    void rebuild() {
        byId.clear();
        for (std::int32_t file = 0; file < 3; ++file) {
            auto c = std::make_shared<Component>(0x10000 + file);
            c->type = file == 0   ? Component::TypeLayer
                      : file == 1 ? Component::TypeTextField
                                  : Component::TypeSpecial;
            c->parentId = file == 0 ? -1 : 0x10000;
            if (file == 1) createTextField(*c);
            byId[c->id] = c;
        }
        slot = std::make_shared<Component>(0);
    }
    const ComponentHandle& find(std::int32_t id) {
        const auto found = byId.find(id);
        return found == byId.end() ? emptyComponentHandle() : found->second;
    }

    const ComponentHandle& slotRoot(std::int32_t index) override {
        return index == 0 ? slot : emptyComponentHandle();
    }
    ComponentHandle getComponentParent(const ComponentHandle& c) override {
        return c->detached ? slotRoot(c->parentId) : find(c->parentId);
    }
    ComponentEventSink* eventSink() override { return this; }
    // Images of a message never leave the process: each request has failed.
    WebImageFetcher webImageFetcher() override {
        return [](const std::string&) {
            auto request = std::make_unique<HttpRequest>();
            request->m_state.store(HttpRequest::Failed);
            return request;
        };
    }
    void queueListener(const ComponentHandle&, const ListenerList&) override {}
    void invalidateComponent(const Component&) override {}

    std::map<std::int32_t, ComponentHandle> byId;
    ComponentHandle slot;
};

// NPC slot 1, player slot 2 (local), one ground item on local tile (3, 4)
// of level 0, and a menu with a walk, an NPC, a ground-item and a component
// entry; rebuilt each run.
class FuzzWorld final : public ScriptWorldServices {
public:
    FuzzWorld() : menu(menuHost, nullptr, {}, 0) {}
    void rebuild(const ComponentHandle& component) {
        item = std::make_shared<ScriptGroundItem>(ScriptGroundItem{7, 3, 10, 20, 1, false});
        menu.reset();
        for (std::int32_t list = 0; list < MiniMenu::CustomListCount; ++list) {
            for (const MiniMenuCustomEntry& entry : std::vector(menu.customEntries(list)))
                menu.removeCustomEntry(entry.key, list);
        }
        MiniMenuTarget target;
        target.kind = MiniMenuTarget::Tile;
        menu.add("Walk here", target, MiniMenu::OpWalk, false, 0, 0, 0, 0);
        target.kind = MiniMenuTarget::Npc;
        target.tag = 1 << 20 | 5;
        menu.add("Talk-to", target, MiniMenu::OpCustomNpc, false, 0, 0, 0, 0);
        target.kind = MiniMenuTarget::GroundItem;
        target.tag = 4 << 7 | 3;
        target.itemId = 7;
        target.itemQuantity = 3;
        menu.add("Take", target, MiniMenu::OpCustomGroundItem, false, 0, 0, 0, 0);
        target = {};
        target.kind = MiniMenuTarget::ComponentKind;
        target.component = component;
        target.componentState = 2;
        menu.add("Press", target, 24, false, 0, -1, 0x10000, 0);
    }
    MiniMenu* miniMenu() override { return &menu; }
    bool hasActor(ActorKind kind, std::int32_t slot) const override {
        return slot == (kind == ActorKind::Npc ? 1 : 2);
    }
    std::int32_t localPlayerIndex() const override { return 2; }
    std::int32_t pathLength(ActorKind, std::int32_t) const override { return 1; }
    bool pathStep(ActorKind, std::int32_t, std::int32_t, std::int32_t& x,
                  std::int32_t& y) const override {
        x = 3;
        y = 4;
        return true;
    }
    std::int32_t groundItemCount(std::int32_t level, std::int32_t x,
                                 std::int32_t y) const override {
        return level == 0 && x == 3 && y == 4 ? 1 : 0;
    }
    GroundItemRef groundItemAt(std::int32_t level, std::int32_t x, std::int32_t y,
                               std::int32_t index) const override {
        return index == 0 && groundItemCount(level, x, y) == 1 ? GroundItemRef(item)
                                                               : GroundItemRef();
    }
    GroundItemRef findGroundItem(std::int32_t level, std::int32_t x, std::int32_t y,
                                 std::int32_t id, std::int32_t quantity) const override {
        if (id != item->id || (quantity != -1 && quantity != item->quantity)) return {};
        return groundItemAt(level, x, y, 0);
    }
    bool readGroundItem(const GroundItemRef& ref, ScriptGroundItem& out) const override {
        const auto held = std::static_pointer_cast<const ScriptGroundItem>(ref.lock());
        if (!held) return false;
        out = *held;
        return true;
    }

    std::shared_ptr<ScriptGroundItem> item;
    MiniMenuHost menuHost;
    MiniMenu menu;
};

// The social code's own friend list, ignore list and channel, loaded and
// joined with two entries each (the local player and an offline friend):
// the ops read, change and sort them as in the client. The requests'
// packets are dropped.
class FuzzFriendLists final : public SocialListHost {
public:
    const PlayerName& getLocalPlayerName() const override { return m_local; }
    std::int32_t currentWorld() const override { return 3; }
    bool isMember() const override { return false; }
    void addNotice(std::int32_t, const std::string&) override {}
    void onFriendListChanged() override {}
    void onIgnoreListChanged() override {}
    void markSocialListUpdated() override {}
    std::uint64_t monotonicMs() const override { return 4000000; }
    bool errorReportingEnabled() const override { return false; }
    void reportError(const std::string&) override {}

    // Fresh each run: the ops remove entries and chain comparators.
    void rebuild(ClientPacketSender& sender) {
        models.friendSystem = std::make_unique<FriendSystem>(*this, sender, 0);
        FriendSystem& friends = *models.friendSystem;
        Buffer none;
        mrth::ErrorStatus status;
        friends.readFriendListUpdate(none, 0, status);
        models.friendChannel = std::make_unique<FriendChannel>(*this, 0);
        for (const auto& [name, world] : {std::pair{"Me", 3}, std::pair{"Bob", 0}}) {
            FriendEntry* const entry = friends.friends().addName(PlayerName(name));
            entry->world = world;
            entry->rank = world;
            friends.ignores().addUser(PlayerName(name), PlayerName("Old " + std::string(name)));
            ChannelMember* const member = models.friendChannel->addName(PlayerName(name));
            member->world = world;
            member->rank = world - 1;
        }
    }
    SocialModels models;

private:
    PlayerName m_local{"Me"};
};

// Listened and slot-1 clan settings and channels of two members, offer
// slots 0 and 5 and an offer list of two entries; a read outside them is
// an access the sanitizers report.
class FuzzClans final : public ScriptClanServices {
public:
    FuzzClans() {
        auto settings = std::make_shared<ClanSettings>();
        settings->name = "Clan";
        settings->members = {{"Me", 127, -1, 7, true}, {"Bob", 125, 0x55, 0, false}};
        settings->bannedNames = {"Spam"};
        settings->variables[3] = {ClanSettings::Variable::Type::Int, 9, {}};
        settings->updateOwner();
        auto channel = std::make_shared<ClanChannel>();
        channel->name = "Chat";
        channel->members = {{PlayerName("Me"), -1, 3}, {PlayerName("bob"), 2, 0}};
        models.listenedClanSettings = settings;
        models.clanSettingsSlots[1] = settings;
        models.listenedClanChannel = channel;
        models.clanChannelSlots[1] = channel;
    }
    std::shared_ptr<const ClanSettings> listenedClanSettings() const override {
        return models.listenedClanSettings;
    }
    std::shared_ptr<const ClanSettings> clanSettings(std::int32_t slot) const override {
        return models.clanSettings(slot);
    }
    std::shared_ptr<const ClanChannel> listenedClanChannel() const override {
        return models.listenedClanChannel;
    }
    std::shared_ptr<const ClanChannel> clanChannel(std::int32_t slot) const override {
        return models.clanChannel(slot);
    }
    SocialModels models;
};

class FuzzTradingPost final : public ScriptTradingPostServices {
public:
    const StockMarketOffer* offer(std::int32_t slot) const override {
        const auto& held = models.offers.at(static_cast<std::size_t>(slot));
        return held ? &*held : nullptr;
    }
    StockMarketOfferList* offerList() override { return models.offerList.get(); }
    std::int64_t monotonicMilliseconds() const override { return 4000000; }
    // Fresh each run: the sorts reorder it.
    void rebuild() {
        models.offers[0] = StockMarketOffer{5, 1, 995, 120, 10, 4, 480};
        models.offers[5] = StockMarketOffer{};
        models.offerList = std::make_unique<StockMarketOfferList>();
        models.offerList->entries = {{7, 1000, {2, 0, 560, 30, 2, 0, 0}, "Ann", "a"},
                                     {0, -5, {2, 0, 560, 10, 9, 0, 0}, "bob", "b"}};
    }
    SocialModels models;
};

// The hiscore lookup's packets are built whole, then dropped.
class DroppedPackets final : public ClientPacketSink {
public:
    bool sendClientPacket(OutboundPacket&) override { return true; }
};

// The minimap ops over the fixture minimap, loaded once and put back to its
// defaults for each input (its image is rendered again only when an input
// changed the scale); the world-map ops over a world map made anew for each
// input over the builder's world (its main area loaded, its overview drawn).
class FuzzMaps final : public ScriptAttachmentServices {
public:
    FuzzMaps() {
        mrth::test::BuildMinimapFixtureScene(scene, host);
        mrth::test::LoadMinimapFixture(minimap);
        minimap.render(0, &scene);
    }
    void rebuild() {
        worldMap = std::make_unique<WorldMap>(worldMapHost);
        mrth::test::InitWorldMapOverRig(*worldMap, rig);
        for (int tick = 0; tick < 4; ++tick) (void)worldMap->getLoadingProgress();
        worldMap->drawOverview(0, 0, 8, 8, overview);
        minimap.setZoom(&scene, Minimap::DefaultScale, 0);
        minimap.setRenderedLevel(0);
        minimap.setState(0);
        minimap.setWheelZoom(true);
        minimap.setIconMinScale(Minimap::DefaultIconMinScale);
        minimap.setShowIgnoredPlayers(true);
        minimap.initDots(mrth::test::MinimapFixtureFont());
    }
    bool minimapOp(ScriptVM& vm, std::int32_t opcode, ScriptOpResult& result) override {
        result = MinimapOps::execute(vm, minimap, opcode);
        return true;
    }
    bool worldMapOp(ScriptVM& vm, std::int32_t opcode, ScriptOpResult& result) override {
        result = WorldMapOps::execute(vm, *worldMap, opcode);
        return true;
    }

    Scene scene{4, 104, 104, Scene::MinDrawDistance};
    mrth::test::FixtureMinimapHost host;
    Minimap minimap{host};
    mrth::test::WorldMapRig rig;
    mrth::test::FixtureWorldMapHost worldMapHost;
    std::unique_ptr<WorldMap> worldMap;
    mrth::SharedArray<std::uint32_t> overviewPixels = mrth::SharedArray<std::uint32_t>::Make(64);
    SoftwarePixToolkit overview{overviewPixels, 8, 8};
};

// The highlight ops over a fresh store for each input, on a fake client
// with an NPC, a player, a ground item and two locations; the store has no
// folder, so nothing is saved.
class FuzzHighlights {
public:
    FuzzHighlights() {
        client.addNpc(7, 50, 9);
        client.players = {{"Ann", {}}};
        (void)client.addItem(0, 10, 10, 995);
        client.placeLocation(0, 20, 20, 0, 1000);
        client.placeLocation(0, 20, 20, 2, 1000);
    }
    void rebuild() {
        store = std::make_unique<HighlightStore>(client);
        store->setRegion(3200, 3200);
    }

    mrth::test::FakeHighlightHost client;
    std::unique_ptr<HighlightStore> store;
};

class FuzzHost final : public NullScriptHost {
public:
    bool highlightOp(ScriptVM& vm, std::int32_t opcode, ScriptOpResult& result) override {
        result = HighlightOps::execute(vm, *highlights.store, opcode);
        return true;
    }
    ScriptAttachmentServices& attachmentServices() override { return maps; }
    ScriptFriendServices& friendServices() override { return friendOps; }
    ScriptClanServices& clanServices() override { return clans; }
    ScriptTradingPostServices& tradingPostServices() override { return trading; }
    const ComponentHandle& getComponentChild(std::int32_t id, std::int32_t child) override {
        const ComponentHandle& c = components.find(id);
        return c && child != -1 ? c->getChild(child) : c;
    }
    ScriptComponentServices& componentServices() override { return components; }
    PersistentClientVars* clientVars() override { return vars.get(); }
    LootTrackerDb* lootTracker() override { return &loot; }
    HiscoreLookup* hiscoreLookup() override { return &hiscores; }
    ScriptWorldServices& worldServices() override { return world; }
    // Empty stores each run. The lists are never saved: the folder does not
    // exist and no clock reaches a save.
    void freshStores() {
        ClientVarDefinitions definitions;
        definitions.listPersistent.assign(4, true);
        vars = std::make_unique<PersistentClientVars>(definitions, 0,
                                                      mrth::FilePath("/nonexistent/fuzz-script"),
                                                      [] { return std::int64_t{0}; });
        (void)loot.open(":memory:");
        hiscores.cancel();
        hiscores.reset();
        hiscores.setRoute(HiscoreLookup::ServerRoute);
        friends.rebuild(sender);
    }
    FuzzComponents components;
    FuzzWorld world;
    FuzzClans clans;
    FuzzTradingPost trading;
    FuzzMaps maps;
    std::unique_ptr<PersistentClientVars> vars;
    LootTrackerDb loot;
    DroppedPackets packets;
    ClientPacketSender sender{packets};
    // No website: a website lookup fails without leaving the process.
    ClientHiscoreLookup hiscores{sender, nullptr};
    FuzzFriendLists friends;
    FriendListScriptServices friendOps{friends.models, sender};
    FuzzHighlights highlights;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    std::shared_ptr<ClientScript> script = ClientScript::decode({data, size}, error);
    if (!script) return 0;
    static ScriptLoader loader;
    static FuzzHost host;
    static ScriptVM vm(loader, host);
    static const bool s_installed = [] {
        installMathsTextChatAndDatabaseOps(vm);
        installClientAndGameStateOps(vm);
        ScriptOps7200::install(vm);
        ScriptOps5100::installWindowAndViewGroups(vm);
        ScriptWorldOps::install(vm);
        return true;
    }();
    (void)s_installed;
    host.components.rebuild();
    host.freshStores();
    host.trading.rebuild();
    host.maps.rebuild();
    host.highlights.rebuild();
    host.world.rebuild(host.components.find(0x10000));
    vm.activeComponents = {host.components.find(0x10000), host.components.find(0x10001)};
    // As script 1, so that gosub 1 recurses; with more arguments than most
    // scripts have locals.
    script->key = 1;
    loader.cache().put(1, std::move(script));
    ScriptEvent event;
    event.args = {ScriptValue(1), ScriptValue(ScriptEvent::MouseX), ScriptValue(std::string("s")),
                  ScriptValue(-1), ScriptValue(std::string(ScriptEvent::OpBasePlaceholder))};
    vm.runScriptEventWithBudget(event, 20000);
    return 0;
}
