// The highlight store over a fake client: which slot a key shows, the order
// of the kinds that can style one thing, the scans that fill a new entry,
// the hooks of things entering the scene, instanced regions and groups.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "highlightfiles/FakeHighlightHost.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "tarnwick/morvith3/social/HighlightStyle.h"

namespace mrth::tarnwick {
namespace {

// The region's south-west corner in world tiles. The host's records use offsets from it, 0 to 103,
// while the store's keys use world coordinates; at() converts from the first to the second.
constexpr std::int32_t Base = 3200;
// With the width 2 and alpha 100 that show() passes, each of these flags draws something, so a
// slot styled this way counts as visible.
constexpr std::uint16_t Shows =
    HighlightStyle::OutlineModel | HighlightStyle::OutlineTile | HighlightStyle::FillTile;

// Tests put things into the fake host, change keys and slot styles in the store, and read the
// result back from the host's records. Each slot gets its own colour, so one number tells which
// slot and which kind won.
class HighlightStoreTest : public ::testing::Test {
protected:
    HighlightStoreTest() { store.setRegion(Base, Base); }
    // The type caches are reached through free functions and outlive the fixture; without clearing
    // them, one test's definitions would be visible to the next.
    ~HighlightStoreTest() override {
        locTypeStore().cache().clear();
        objTypeStore().cache().clear();
    }

    static std::int32_t at(std::int32_t plane, std::int32_t x, std::int32_t y) {
        return HighlightStore::packCoord(plane, Base + x, Base + y);
    }
    // A visible style whose colour names it.
    void show(HighlightKind kind, std::int32_t slot, std::uint16_t colour,
              std::uint16_t flags = Shows) {
        ASSERT_TRUE(store.setSlotStyle(kind, slot, colour, 2, 100, flags));
    }
    // Puts the definition straight into the cache, where getLocType() finds it. The option becomes
    // the first action, which matters to groups because they compare the options as well as the
    // name.
    static void defineLoc(std::int32_t id, const std::string& name,
                          const std::string& option = "Open") {
        auto type = std::make_shared<LocType>();
        type->m_id = id;
        type->m_name = name;
        type->m_actions[0] = option;
        locTypeStore().cache().insert(std::move(type), definitionKey(id));
    }
    static void defineObj(std::int32_t id, const std::string& name) {
        auto type = std::make_shared<ObjType>();
        type->m_id = id;
        type->m_name = name;
        objTypeStore().cache().insert(std::move(type), definitionKey(id));
    }
    // Works for any layer despite its name: here 0 is the wall, 1 its decoration, 2 the game
    // object and 3 the ground decoration. A place without a location reads as 0, just like one
    // that is not highlighted.
    std::uint16_t wallColour(std::int32_t x, std::int32_t y, std::int32_t layer = 0) const {
        return host.locationRecord(0, x, y, layer).value_or(SceneHighlight{}).colour;
    }

    test::FakeHighlightHost host;
    HighlightStore store{host};
};

// A tile can be in several slots at once, and the lowest slot that draws something gives its
// colour. Adding, removing and restyling each have to choose again.
TEST_F(HighlightStoreTest, AKeyShowsItsLowestVisibleSlot) {
    show(HighlightKind::Tile, 3, 300);
    show(HighlightKind::Tile, 5, 500);
    store.addTileHighlight(at(0, 10, 10), 5, false);
    EXPECT_EQ(host.tileRecord(0, 10, 10).colour, 500);
    store.addTileHighlight(at(0, 10, 10), 3, false);
    EXPECT_EQ(host.tileRecord(0, 10, 10).colour, 300);
    // Slot 5 was kept as a key while slot 3 covered it, so removing 3 brings its colour back
    // without another add.
    store.removeTileHighlight(at(0, 10, 10), 3, false);
    EXPECT_EQ(host.tileRecord(0, 10, 10).colour, 500);

    // Width 0 and alpha 0 draw nothing: the key falls to its next slot, then
    // to none.
    store.addTileHighlight(at(0, 10, 10), 3, false);
    ASSERT_TRUE(store.setSlotStyle(HighlightKind::Tile, 3, 300, 0, 0, Shows));
    EXPECT_EQ(host.tileRecord(0, 10, 10).colour, 500);
    ASSERT_TRUE(store.setSlotStyle(HighlightKind::Tile, 5, 500, 0, 0, Shows));
    EXPECT_FALSE(HighlightStyle::marksTile(host.tileRecord(0, 10, 10)));
    EXPECT_EQ(host.tileRecord(0, 10, 10).colour, 0);

    // Visibility needs a flag with its width or alpha.
    struct Case {
        std::uint16_t width;
        std::uint8_t alpha;
        std::uint16_t flags;
        bool visible;
    };
    // An outline needs a width and a fill needs an alpha; the wrong one of the two leaves the slot
    // invisible. Saved alone draws nothing, whatever the width and alpha.
    const Case cases[] = {
        {2, 0, HighlightStyle::OutlineModel, true},  {0, 9, HighlightStyle::FillModel, true},
        {2, 0, HighlightStyle::OutlineTile, true},   {0, 9, HighlightStyle::FillTile, true},
        {0, 9, HighlightStyle::OutlineModel, false}, {2, 0, HighlightStyle::FillTile, false},
        {2, 9, HighlightStyle::Saved, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ASSERT_TRUE(store.setSlotStyle(HighlightKind::Npc, 7, 1, c.width, c.alpha, c.flags));
        // The mask names slots 7 and 9. Slot 9 has no style in this test, so an invisible slot 7
        // leaves nothing to fall back on and the answer is -1.
        EXPECT_EQ(store.effectiveSlot(1u << 7 | 1u << 9, HighlightKind::Npc), c.visible ? 7 : -1);
    }
}

TEST_F(HighlightStoreTest, SlotsOutsideTheTableAreRefusedEverywhere) {
    // 32 is the first value past the table and -1 the one before it. A key's slots are handled as
    // bits of a 32-bit mask, so neither may ever reach a shift.
    for (const std::int32_t slot : {32, -1, 1000}) {
        SCOPED_TRACE(slot);
        EXPECT_FALSE(store.setSlotStyle(HighlightKind::Tile, slot, 1, 2, 100, Shows));
        EXPECT_EQ(store.getStyle(slot, HighlightKind::Tile), nullptr);
        store.addNpcInstanceHighlight(7, 0, slot);
        store.setNpcHighlight(7, slot);
        store.addLocAtHighlight(7, at(0, 1, 1), slot, false);
        store.setLocHighlight(7, slot);
        store.addObjAtHighlight(7, at(0, 1, 1), slot, false);
        store.setObjHighlight(7, slot);
        store.setPlayerHighlight("Ann", slot);
        store.addTileHighlight(at(0, 1, 1), slot, false);
        store.setGroupHighlight(HighlightGroup::parse("2|Guard"), slot);
        // The count is taken over every kind after all the adds, so a key created before its slot
        // was checked would show here. clearSlot has to accept the bad slot without effect too.
        for (std::int32_t kind = 0; kind < HighlightKindCount; ++kind) {
            EXPECT_EQ(store.keyCount(static_cast<HighlightKind>(kind)), 0u) << kind;
            store.clearSlot(static_cast<HighlightKind>(kind), slot);
        }
        EXPECT_FALSE(store.hasNpcInstanceHighlight(7, 0, slot));
        EXPECT_FALSE(store.hasNpcHighlight(7, slot));
        EXPECT_FALSE(store.hasTileHighlight(at(0, 1, 1), slot, false));
        EXPECT_FALSE(store.hasPlayerHighlight("Ann", slot));
    }
}

// The slots run against the rank on purpose: the group has slot 0 and the LocAt key slot 31. If
// slots were compared across kinds, the group would win each time.
TEST_F(HighlightStoreTest, LocAtOutranksLocOutranksGroupWhateverTheSlots) {
    defineLoc(1000, "Door");
    defineLoc(1001, "Window");
    // Three locations share one tile: id 1000 as wall and as game object, id 1001 as wall
    // decoration. A LocAt key names both tile and id, so it has to reach the first two and leave
    // the third alone.
    host.placeLocation(0, 20, 20, 0, 1000);
    host.placeLocation(0, 20, 20, 2, 1000);
    host.placeLocation(0, 20, 20, 1, 1001);
    show(HighlightKind::Group, 0, 80);
    show(HighlightKind::Loc, 1, 30);
    show(HighlightKind::LocAt, 31, 20);

    const HighlightGroup door = HighlightGroup::fromLocType(*getLocType(1000));
    store.setGroupHighlight(door, 0);
    EXPECT_EQ(wallColour(20, 20), 80);
    store.setLocHighlight(1000, 1);
    EXPECT_EQ(wallColour(20, 20), 30);
    store.addLocAtHighlight(1000, at(0, 20, 20), 31, false);
    // The wall and the game object of the id take the record; the other
    // id's decoration on the tile does not.
    EXPECT_EQ(wallColour(20, 20, 0), 20);
    EXPECT_EQ(wallColour(20, 20, 2), 20);
    EXPECT_EQ(wallColour(20, 20, 1), 0);

    // Takes the keys away from the strongest kind down; after each step the next weaker one has to
    // show again, until the record is empty.
    store.removeLocAtHighlight(1000, at(0, 20, 20), 31, false);
    EXPECT_EQ(wallColour(20, 20), 30);
    store.removeLocHighlight(1000, 1);
    EXPECT_EQ(wallColour(20, 20), 80);
    store.removeGroupHighlight(door, 0);
    EXPECT_EQ(host.locationRecord(0, 20, 20, 0)->flags, 0);

    // A location placed later where nothing is highlighted keeps its record.
    host.placeLocation(0, 30, 30, 3, 1000);
    auto ground = host.scene()->getGroundDecoration(0, 30, 30);
    ground->highlight.colour = 9;
    // No key covers this location any more, so the hook must return without writing. Clearing the
    // record here would wipe the 9 set just above.
    store.applyToGroundDecoration(ground, 1000, 0, 30, 30);
    EXPECT_EQ(ground->highlight.colour, 9);
}

TEST_F(HighlightStoreTest, NpcInstanceOutranksNpcOutranksGroup) {
    host.addNpc(7, 50, 9, "Guard");
    show(HighlightKind::Group, 0, 80);
    show(HighlightKind::Npc, 2, 30);
    show(HighlightKind::NpcInstance, 5, 10);
    // The low half of an instance key holds the NPC type above 16 bits of slot index: 50 * 65536 +
    // 7 = 3276807. The spawn tag, 9 here, is passed separately as the high half.
    const std::uint32_t low = 50 * 65536 + 7;

    store.setGroupHighlight(HighlightGroup::fromNpc("Guard", nullptr), 0);
    EXPECT_EQ(host.npcAt(7).highlight.colour, 80);
    store.setNpcHighlight(50, 2);
    EXPECT_EQ(host.npcAt(7).highlight.colour, 30);
    store.addNpcInstanceHighlight(low, 9, 5);
    EXPECT_EQ(host.npcAt(7).highlight.colour, 10);
    // A new colour of the slot shown reaches the NPC's copy.
    show(HighlightKind::NpcInstance, 5, 11);
    EXPECT_EQ(host.npcAt(7).highlight.colour, 11);
    store.removeNpcInstanceHighlight(low, 9, 5);
    EXPECT_EQ(host.npcAt(7).highlight.colour, 30);
    // Clearing a slot drops its keys as well as their display: the group colour returns and the
    // Npc key is gone.
    store.clearSlot(HighlightKind::Npc, 2);
    EXPECT_EQ(host.npcAt(7).highlight.colour, 80);
    EXPECT_FALSE(store.hasNpcHighlight(50, 2));
}

// NPC slots are reused, so the spawn tag tells one occupant from the next. A key is stale when an
// NPC of the same type but with another tag stands in its slot.
TEST_F(HighlightStoreTest, AStaleSpawnTagErasesTheKey) {
    show(HighlightKind::NpcInstance, 0, 10);
    host.addNpc(7, 50, 9);
    const std::uint32_t low = 50 * 65536 + 7;
    store.addNpcInstanceHighlight(low, 9, 0);
    ASSERT_TRUE(store.hasNpcInstanceHighlight(low, 9, 0));

    // Another NPC of the type in the slot: a refresh finds the key stale.
    host.addNpc(7, 50, 10);
    // The whole key is the tag in the upper 32 bits and type with index in the lower ones. The
    // shift binds tighter than the bar, so no further brackets are needed.
    store.refreshNpc(std::uint64_t{9} << 32 | low);
    EXPECT_FALSE(store.hasNpcInstanceHighlight(low, 9, 0));

    // The hook of a new NPC erases the key of the slot's former occupant and
    // keeps the new one's and another type's (made while the slot is empty).
    host.removeNpc(7);
    store.addNpcInstanceHighlight(low, 9, 0);
    // With slot 7 empty there is nothing to compare against, so all three keys are accepted,
    // whatever their tags and types.
    store.addNpcInstanceHighlight(low, 11, 0);
    store.addNpcInstanceHighlight(51 * 65536 + 7, 9, 0);
    host.addNpc(7, 50, 11);
    // The new occupant has type 50 and tag 11. That makes tag 9 of the same type stale, while the
    // key of type 51 proves nothing about this NPC and stays.
    store.applyToNpc(7);
    EXPECT_FALSE(store.hasNpcInstanceHighlight(low, 9, 0));
    EXPECT_TRUE(store.hasNpcInstanceHighlight(low, 11, 0));
    EXPECT_TRUE(store.hasNpcInstanceHighlight(51 * 65536 + 7, 9, 0));
    EXPECT_EQ(host.npcAt(7).highlight.colour, 10);
}

TEST_F(HighlightStoreTest, ItemsOfAPileCarryTheirStylesPriority) {
    show(HighlightKind::ObjAt, 3, 33);
    show(HighlightKind::Obj, 0, 50);
    auto coins = host.addItem(0, 12, 12, 995);
    auto bread = host.addItem(0, 12, 12, 2309);
    store.addObjAtHighlight(995, at(0, 12, 12), 3, false);
    store.setObjHighlight(2309, 0);
    ASSERT_TRUE(coins->style && bread->style);
    // Lower numbers go first in a pile. An ObjAt key carries its slot number, 3, and an Obj key 32
    // plus its slot, 32 + 0 = 32, so any ObjAt slot comes before any Obj slot.
    EXPECT_EQ(coins->style->priority, 3);
    EXPECT_EQ(bread->style->priority, 32);
    EXPECT_EQ(coins->style->colour, 33);
    // Each refresh asked the pile of the tile to be rebuilt, once.
    EXPECT_EQ(host.pileUpdates,
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{12, 12}, {12, 12}}));

    // A new item of a highlighted id takes its style at the hook.
    auto more = std::make_shared<int>(0);
    // The hook hands back the style, and it also files the item under its id so that later style
    // changes reach it. The entry then holds two items, the bread and this one.
    const HighlightStyle* style = store.applyToGroundItem(more, 2309, 0, 40, 40);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->colour, 50);
    EXPECT_EQ(store.findEntry(HighlightKind::Obj, 2309)->layers[4].size(), 2u);
    // A gone item drops out of the entry at the next refresh.
    more.reset();
    // Restyling the slot walks the entry, and that walk drops items that no longer exist. The
    // entry does not keep an item alive, or the reset above would have had no effect.
    show(HighlightKind::Obj, 0, 51);
    EXPECT_EQ(store.findEntry(HighlightKind::Obj, 2309)->layers[4].size(), 1u);
    EXPECT_EQ(bread->style->colour, 51);
}

// The region is 104 tiles wide, but the scan that fills a new entry stops at offset 102. A
// location at offset 103 is picked up only through the hook that runs when it is placed.
TEST_F(HighlightStoreTest, TheScanLeavesTheRegionsLastRowAndColumn) {
    for (const auto& [x, y] : {std::pair{102, 102}, {103, 5}, {5, 103}})
        host.placeLocation(0, x, y, 0, 77);
    show(HighlightKind::Loc, 0, 40);
    store.setLocHighlight(77, 0);
    EXPECT_EQ(wallColour(102, 102), 40);
    EXPECT_EQ(wallColour(103, 5), 0);
    EXPECT_EQ(wallColour(5, 103), 0);
    EXPECT_EQ(store.findEntry(HighlightKind::Loc, 77)->layers[0].size(), 1u);

    // The hook of an interactable location placed there styles it.
    store.applyToWall(host.scene()->getWallObject(0, 103, 5), 77, 0, 103, 5);
    EXPECT_EQ(wallColour(103, 5), 40);
    EXPECT_EQ(store.findEntry(HighlightKind::Loc, 77)->layers[0].size(), 2u);
}

TEST_F(HighlightStoreTest, AnNpcTypeWithNoneInViewCollectsLaterArrivals) {
    show(HighlightKind::Npc, 0, 60);
    store.setNpcHighlight(60, 0);
    // The entry is kept although no NPC of the type is in view; the arrival hook needs it to have
    // somewhere to put the NPC.
    ASSERT_NE(store.findEntry(HighlightKind::Npc, 60), nullptr);
    EXPECT_TRUE(store.findEntry(HighlightKind::Npc, 60)->npcs.empty());

    host.addNpc(3, 60, 1);
    store.applyToNpc(3);
    EXPECT_EQ(host.npcAt(3).highlight.colour, 60);
    // What is stored is a reference made of type and slot index, not the NPC itself. Each walk can
    // thus check whether that NPC is still there.
    EXPECT_EQ(store.findEntry(HighlightKind::Npc, 60)->npcs,
              std::vector<std::uint32_t>{HighlightEntry::npcRef(60, 3)});
    show(HighlightKind::Npc, 0, 61);
    EXPECT_EQ(host.npcAt(3).highlight.colour, 61);

    // An NPC gone from its slot leaves the entry when the entry is walked.
    host.removeNpc(3);
    show(HighlightKind::Npc, 0, 62);
    EXPECT_TRUE(store.findEntry(HighlightKind::Npc, 60)->npcs.empty());
}

TEST_F(HighlightStoreTest, AWildcardGroupMarksTheNpcsPresentOnly) {
    host.addNpc(1, 10, 0, "Guard captain  (level-20)");
    host.addNpc(2, 11, 0, "Guard");
    host.addNpc(3, 12, 0, "Farmer");
    show(HighlightKind::Group, 4, 90);
    HighlightGroup pattern;
    pattern.kind = HighlightGroup::KindNpc;
    pattern.name = "Guard*";
    // Every option has to match too, and an empty option in a pattern matches only an empty one,
    // so all of them are set to the wildcard.
    pattern.options.fill("*");
    store.setGroupHighlight(pattern, 4);
    EXPECT_EQ(host.npcAt(1).highlight.colour, 90);
    EXPECT_EQ(host.npcAt(2).highlight.colour, 90);
    EXPECT_EQ(host.npcAt(3).highlight.colour, 0);

    // A later arrival joins only a group equal to its own.
    host.addNpc(4, 13, 0, "Guard sergeant");
    store.applyToNpc(4);
    EXPECT_EQ(host.npcAt(4).highlight.colour, 0);
    // An exact group for the name, in the same slot as the pattern. The next arrival with that
    // name has an equal group and takes the colour, which the pattern alone did not give its
    // predecessor.
    store.setGroupHighlight(HighlightGroup::fromNpc("Guard sergeant", nullptr), 4);
    host.addNpc(5, 13, 0, "Guard sergeant");
    store.applyToNpc(5);
    EXPECT_EQ(host.npcAt(5).highlight.colour, 90);
}

TEST_F(HighlightStoreTest, LocationAndItemGroupsAreMatchedOncePerId) {
    defineLoc(500, "Oak tree", "Chop down");
    defineLoc(501, "Oak chair", "Sit");
    defineObj(995, "Coins");
    for (std::int32_t x = 0; x < 4; ++x) host.placeLocation(0, x, 0, 2, 500);
    host.placeLocation(0, 9, 9, 2, 501);
    auto coins = host.addItem(0, 7, 7, 995);
    show(HighlightKind::Group, 0, 70);

    // Both names fit Oak*, but the option has to match as well, so the chair with Sit stays plain.
    // All four trees share one definition, and each placed copy has to be collected.
    store.setGroupHighlight(HighlightGroup::parse("3|Oak*|Chop down"), 0);
    for (std::int32_t x = 0; x < 4; ++x) EXPECT_EQ(wallColour(x, 0, 2), 70) << x;
    EXPECT_EQ(wallColour(9, 9, 2), 0);
    // The entry numbers its layers differently from the host: game objects placed at host layer 2
    // are collected in layers[3], and ground items in layers[4].
    EXPECT_EQ(store.findGroupEntry(HighlightGroup::parse("3|Oak*|Chop down"))->layers[3].size(),
              4u);

    // Take is the third option of the group. defineObj() sets a name only, so the match relies on
    // an item type offering Take at that place by default.
    store.setGroupHighlight(HighlightGroup::parse("4|Coins|||Take"), 0);
    ASSERT_TRUE(coins->style);
    EXPECT_EQ(coins->style->colour, 70);
    // Items styled through a group get 255, behind every Obj slot, whose numbers end at 32 + 31 =
    // 63.
    EXPECT_EQ(coins->style->priority, 255);
    // A group of another kind collects nothing.
    store.setGroupHighlight(HighlightGroup::parse("5|*"), 0);
    const HighlightEntry* other = store.findGroupEntry(HighlightGroup::parse("5|*"));
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->npcs.empty() && other->layers[3].empty() && other->layers[4].empty());
}

TEST_F(HighlightStoreTest, PlayersOfTheNameTakeTheStyle) {
    // Two entries carry the same name and one differs in case. The key must mark both equal names
    // and leave the third.
    host.players = {{"Ann", {}}, {"ann", {}}, {"Ann", {}}};
    show(HighlightKind::Player, 6, 66);
    store.setPlayerHighlight("Ann", 6);
    EXPECT_EQ(host.players[0].highlight.colour, 66);
    EXPECT_EQ(host.players[1].highlight.colour, 0);
    EXPECT_EQ(host.players[2].highlight.colour, 66);
    EXPECT_TRUE(store.hasPlayerHighlight("Ann", 6));
    EXPECT_FALSE(store.hasPlayerHighlight("ann", 6));
    // Takes the colour off the players at once and removes the name, since slot 6 was the only one
    // it was in.
    store.clearSlot(HighlightKind::Player, 6);
    EXPECT_EQ(host.players[0].highlight.colour, 0);
    EXPECT_EQ(store.keyCount(HighlightKind::Player), 0u);
}

TEST_F(HighlightStoreTest, OnABridgeARefreshMarksThePlaneBelowTheHookItsOwn) {
    // On a bridge tile the two ways of drawing differ: the refresh after an add for plane 1 writes
    // the record on plane 0, while the hook writes to the plane it is given.
    host.bridges = {{10, 10}};
    show(HighlightKind::Tile, 0, 12);
    store.addTileHighlight(at(1, 10, 10), 0, false);
    EXPECT_EQ(host.tileRecord(0, 10, 10).colour, 12);
    EXPECT_EQ(host.tileRecord(1, 10, 10).colour, 0);
    store.applyToTile(1, 10, 10);
    EXPECT_EQ(host.tileRecord(1, 10, 10).colour, 12);
    // The hook writes nothing where no tile is highlighted.
    host.scene()->setTileHighlight(0, 11, 11, SceneHighlight{5, 1, 0, Shows});
    // No key covers this tile, so the record written just above has to stay; the hook does not
    // clear what it has nothing for.
    store.applyToTile(0, 11, 11);
    EXPECT_EQ(host.tileRecord(0, 11, 11).colour, 5);
}

// Instanced regions: the template zone (400, 400) copied twice.
class InstancedHighlightTest : public HighlightStoreTest {
protected:
    static constexpr std::int32_t InstanceBase = 6400;
    static constexpr std::int32_t TemplateZone = 400;

    // Describes the instance to the host first and calls setRegion() last, so that the store meets
    // the finished zones. A zone is 8 tiles wide: copy 2, 3 starts at offset 16, 24 and copy 5, 6
    // at offset 40, 48.
    void enter(std::int32_t firstRotation, std::int32_t secondRotation) {
        host.instanced = true;
        host.baseX = InstanceBase;
        host.baseY = InstanceBase;
        host.clearZones();
        host.setZone(0, 2, 3, {TemplateZone, TemplateZone, 0, firstRotation});
        host.setZone(0, 5, 6, {TemplateZone, TemplateZone, 0, secondRotation});
        store.setRegion(InstanceBase, InstanceBase);
    }
    static std::int32_t templateTile(std::int32_t ox, std::int32_t oy) {
        // 400 * 8 = 3200, so the template zone lies at world tile 3200, 3200, well away from the
        // instance's own coordinates at 6400.
        return HighlightStore::packCoord(0, TemplateZone * 8 + ox, TemplateZone * 8 + oy);
    }
    // Where offset (1, 2) of the zone lands in a copy turned r times.
    static std::pair<std::int32_t, std::int32_t> turned(std::int32_t r) {
        // One turn takes x, y to y, 7 - x within the 8 by 8 zone: 1, 2 becomes 2, 6, then 6, 5,
        // then 5, 1, and a fourth turn is back at the start.
        const std::pair<std::int32_t, std::int32_t> offsets[] = {{1, 2}, {2, 6}, {6, 5}, {5, 1}};
        return offsets[r];
    }
};

TEST_F(InstancedHighlightTest, ATemplateTileShowsInEveryCopyTurnedWithIt) {
    show(HighlightKind::Tile, 0, 44);
    // The second copy is turned once more than the first, so each rotation is tried in both places
    // and a mix-up of the two would show. For r = 0 the tiles are 17, 26 and 42, 54.
    for (std::int32_t r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        enter(r, (r + 1) & 3);
        store.addTileHighlight(templateTile(1, 2), 0, false);
        const auto [ax, ay] = turned(r);
        const auto [bx, by] = turned((r + 1) & 3);
        EXPECT_EQ(host.tileRecord(0, 16 + ax, 24 + ay).colour, 44);
        EXPECT_EQ(host.tileRecord(0, 40 + bx, 48 + by).colour, 44);
        store.removeTileHighlight(templateTile(1, 2), 0, false);
        EXPECT_EQ(host.tileRecord(0, 16 + ax, 24 + ay).colour, 0);
        EXPECT_EQ(host.tileRecord(0, 40 + bx, 48 + by).colour, 0);

        // A highlight given at a copy's tile with the template flag is kept
        // under the template: both copies show it.
        const std::int32_t copyTile =
            HighlightStore::packCoord(0, InstanceBase + 16 + ax, InstanceBase + 24 + ay);
        // The last argument asks for the template tile behind the given one. The rotation has to
        // be undone for that, so the same template key must come out for each r.
        store.addTileHighlight(copyTile, 0, true);
        EXPECT_TRUE(store.hasTileHighlight(templateTile(1, 2), 0, false));
        EXPECT_EQ(host.tileRecord(0, 40 + bx, 48 + by).colour, 44);
        store.removeTileHighlight(copyTile, 0, true);
        // A count of 0 also shows that no second key was left under the copy's own coordinates.
        EXPECT_EQ(store.keyCount(HighlightKind::Tile), 0u);
    }
}

TEST_F(InstancedHighlightTest, TheBulkReapplySkipsSlotsFlaggedNotTo) {
    enter(0, 1);
    show(HighlightKind::Tile, 0, 44);
    // The flag leaves normal drawing alone: the add below still shows the tile. It only keeps the
    // slot out of reapplyInstanced().
    show(HighlightKind::Tile, 1, 55, Shows | HighlightStyle::NoBulkReapply);
    store.addTileHighlight(templateTile(0, 0), 0, false);
    store.addTileHighlight(templateTile(3, 3), 1, false);
    // The refresh of the add showed both; a new build has lost them.
    EXPECT_EQ(host.tileRecord(0, 19, 27).colour, 55);
    // Empties the whole plane of the scene, as a rebuilt one would be. Any colour found afterwards
    // must come from the reapply, since the keys in the store were not touched.
    for (std::int32_t x = 0; x < 104; ++x)
        for (std::int32_t y = 0; y < 104; ++y) host.scene()->setTileHighlight(0, x, y, {});
    store.reapplyInstanced();
    EXPECT_EQ(host.tileRecord(0, 16, 24).colour, 44);
    EXPECT_EQ(host.tileRecord(0, 19, 27).colour, 0);
}

TEST_F(InstancedHighlightTest, AStyleChangeReachesTheCopiesAtTheNextFlush) {
    show(HighlightKind::Tile, 0, 44);
    enter(0, 2);
    store.addTileHighlight(templateTile(1, 2), 0, false);
    EXPECT_FALSE(store.hasDeferredRefresh());
    // Adding a key refreshed both copies at once, but restyling a slot in an instance only notes
    // that a refresh is due. The old colour stays visible until the flush.
    show(HighlightKind::Tile, 0, 45);
    // Deferred: the template squares are re-applied once, at the flush.
    EXPECT_TRUE(store.hasDeferredRefresh());
    EXPECT_EQ(host.tileRecord(0, 17, 26).colour, 44);
    store.flushDeferredRefresh();
    EXPECT_FALSE(store.hasDeferredRefresh());
    EXPECT_EQ(host.tileRecord(0, 17, 26).colour, 45);
    // The second copy is turned twice, so offset 1, 2 lands on 6, 5 and the tile is 40 + 6, 48 +
    // 5.
    EXPECT_EQ(host.tileRecord(0, 46, 53).colour, 45);

    // A test of the kind runs the pending refresh first.
    show(HighlightKind::Tile, 0, 46);
    EXPECT_TRUE(store.hasTileHighlight(templateTile(1, 2), 0, false));
    EXPECT_FALSE(store.hasDeferredRefresh());
    EXPECT_EQ(host.tileRecord(0, 17, 26).colour, 46);
}

TEST_F(InstancedHighlightTest, LeavingTheInstanceEmptiesTheInstanceMaps) {
    enter(0, 0);
    show(HighlightKind::Tile, 0, 44);
    // Offset 70, 70 is in zone 8, 8, which is no copy of the template, and the template argument
    // is false. The keys are therefore held under the instance's own coordinates.
    const std::int32_t own = HighlightStore::packCoord(0, InstanceBase + 70, InstanceBase + 70);
    store.addTileHighlight(own, 0, false);
    store.addLocAtHighlight(5, own, 0, false);
    store.addTileHighlight(templateTile(1, 1), 0, false);
    EXPECT_EQ(host.tileRecord(0, 70, 70).colour, 44);
    host.instanced = false;
    host.baseX = Base;
    host.baseY = Base;
    // The host has to report the normal region before this call. Keys of the instance's own tiles
    // are then dropped, because those coordinates mean nothing outside it; the template key names
    // a real map tile and stays.
    store.setRegion(Base, Base);
    EXPECT_FALSE(store.hasTileHighlight(own, 0, false));
    EXPECT_FALSE(store.hasLocAtHighlight(5, own, 0, false));
    EXPECT_TRUE(store.hasTileHighlight(templateTile(1, 1), 0, false));
}

TEST(HighlightStyle, ARecordMarksItsTileWithATileOutlineOrATileFill) {
    using H = HighlightStyle;
    struct Case {
        const char* name;
        SceneHighlight record;  // colour, width, alpha, flags
        bool marks;
        std::int32_t fillAlpha;
    };
    const Case cases[] = {
        {"tile outline", {1, 2, 0, H::OutlineTile}, true, 0},
        {"tile outline without width", {1, 0, 9, H::OutlineTile}, false, 0},
        {"tile fill", {1, 0, 9, H::FillTile}, true, 9},
        {"tile fill without alpha", {1, 2, 0, H::FillTile}, false, 0},
        // The alpha is its low 8 bits.
        {"tile fill of alpha 0x100", {1, 0, 0x100, H::FillTile}, false, 0},
        {"tile fill of alpha 0x1FF", {1, 0, 0x1FF, H::FillTile}, true, 0xFF},
        // The model's own outline and fill mark no tile.
        {"model only", {1, 2, 9, H::OutlineModel | H::FillModel}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two functions have to agree: a record with a fill alpha above 0 marks its tile, and
        // one without can still mark it by an outline with a width.
        EXPECT_EQ(H::marksTile(c.record), c.marks);
        EXPECT_EQ(H::tileFillAlpha(c.record), c.fillAlpha);
    }
}

TEST(HighlightGroup, ParsesItsFileText) {
    struct Case {
        const char* text;
        std::int32_t kind;
        const char* name;
        std::vector<std::string> options;
    };
    // A name counts only when a separator follows it, so 2|Guard has none and 2|Guard| does. The
    // tenth option takes the rest of the line, separators included, and a kind that is not
    // accepted yields a wholly empty group.
    const Case cases[] = {
        {"2|Guard", 2, "", {}},
        {"2|Guard|", 2, "Guard", {}},
        {"3|Door|Open|Close", 3, "Door", {"Open", "Close"}},
        {"4|n|1|2|3|4|5|6|7|8|9|10|11",
         4,
         "n",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10|11"}},
        {"8", 8, "", {}},
        {"9|x|y", 0, "", {}},
        {"0|x|y", 0, "", {}},
        {"", 0, "", {}},
        {"a|b|c", 0, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const HighlightGroup group = HighlightGroup::parse(c.text);
        EXPECT_EQ(group.kind, c.kind);
        EXPECT_EQ(group.name, c.name);
        // Checks all ten options, so one that the text leaves out must be empty and not merely
        // missing from the comparison.
        for (std::size_t i = 0; i < HighlightGroup::OptionCount; ++i)
            EXPECT_EQ(group.options[i], i < c.options.size() ? c.options[i] : "") << i;
    }
}

TEST(HighlightGroup, EntityTextsAreFilteredAndRoundTrip) {
    // These four characters mean something in the file text or in patterns. Replacing them keeps
    // an entity's own text from splitting a record or acting as a wildcard.
    EXPECT_EQ(HighlightGroup::filterText("a|b#c*d%e_f"), "a_b_c_d_e_f");
    auto type = std::make_shared<LocType>();
    type->m_name = "Pipe|stand";
    type->m_actions = {"Use*", "", "Look #1", "", "Tap%"};
    const HighlightGroup group = HighlightGroup::fromLocType(*type);
    // The five actions fill the first five options, the empty ones keep their place, and the other
    // five are written as empty fields. Fixed positions are what let parse() rebuild an equal
    // group below.
    EXPECT_EQ(group.format(), "3|Pipe_stand|Use_||Look _1||Tap_|||||");
    EXPECT_EQ(HighlightGroup::parse(group.format()), group);
    EXPECT_EQ(HighlightGroup::parse(group.format()).hash(), group.hash());
    EXPECT_EQ(HighlightGroup::fromObjType(nullptr), HighlightGroup{});
    EXPECT_TRUE(HighlightGroup{}.isEmpty());
    // A kind alone is enough to make a group count as not empty, even without a name or options.
    EXPECT_FALSE(HighlightGroup::parse("2|").isEmpty());
}

TEST(HighlightGroup, MatchesByKindNameAndEveryOption) {
    const HighlightGroup guard = HighlightGroup::parse("2|Guard  (level-21)|Talk-to|Attack");
    struct Case {
        const char* pattern;
        bool matches;
    };
    // Each # stands for one digit, so level-21 needs two of them, and % stands for one character,
    // the d of Guard. * takes any run of text, even none, which is why it fits the eight options
    // the guard leaves empty.
    const Case cases[] = {
        {"2|Guard*|*|*|*|*|*|*|*|*|*|*", true},
        {"2|Guard  (level-##)|Talk-to|Attack", true},
        {"2|Guard  (level-#)|Talk-to|Attack", false},
        {"2|Guar%  (level-21)|Talk-to|Attack", true},
        {"2|Guard*|Talk-to", false},  // option 2 is empty in the pattern
        {"3|Guard*|*|*", false},      // another kind
        {"2|guard*|*|*", false},      // case-sensitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The pattern comes first and the entity's group second. Wildcards are read in the first
        // argument, so swapping them would compare something else.
        EXPECT_EQ(HighlightGroup::matches(HighlightGroup::parse(c.pattern), guard), c.matches);
    }
    // Kind 0 matches any kind: only a made group can carry it.
    HighlightGroup any;
    // Built by hand because parse() gives an empty group for a text of kind 0, name and options
    // included.
    any.name = "*";
    any.options.fill("*");
    EXPECT_TRUE(HighlightGroup::matches(any, guard));
}

}  // namespace
}  // namespace mrth::tarnwick
