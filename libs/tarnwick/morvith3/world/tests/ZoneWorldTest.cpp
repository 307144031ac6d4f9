// Zone updates, location changes, ground-item piles and the projectile and
// spot-animation lists applied by the client over a recording world, the
// packets built by the server-side encoders.
#include <gtest/gtest.h>

#include <cmath>

#include "ClientScriptTestSupport.h"
#include "EntityTestSupport.h"
#include "gameserver/ServerPacketEncoder.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/world/ConsoleServices.h"
#include "tarnwick/morvith3/world/Projectile.h"
#include "tarnwick/morvith3/world/SpotAnimation.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "zoneupdates/RecordingWorld.h"
#include "zoneupdates/ZoneUpdateEncoder.h"

namespace mrth::tarnwick {
namespace {

using entitytest::EntityFixture;
using RecordedTrigger = test::RecordingWorldChanges::Trigger;
namespace sp = mrth::test::serverpacket;

// Feeds encoded packets to the client's packet handler and checks the state they leave behind. A
// helper splits an update's tile into zone base and offset, sends the base and then the update.
// Item, sound, projectile and location-animation updates take effect in that call, while additions
// and removals of locations are queued and reach the recording world when
// updatePendingLocationChanges runs, so those tests call it once per simulated tick. Several tests
// skip the packets and call the client or build objects directly, and some install null services
// so that the client's own hooks run.
constexpr std::int32_t Coins = 995;
constexpr std::int32_t Sword = 1200;
constexpr std::int32_t Shield = 1300;
constexpr std::int32_t Wall = 40;
constexpr std::int32_t Table = 41;   // 3 x 1 game object
constexpr std::int32_t Statue = 42;  // 1 x 1 game object

// Both recorders belong to the client; the fixture keeps raw pointers to read what they saw. Once
// a test passes null to setWorldChangeServices it must leave hooks alone, since the recorder has
// been replaced.
class ZoneWorld : public EntityFixture {
protected:
    ZoneWorld() {
        // The raw pointer has to be taken before the move, which leaves the local unique_ptr
        // empty.
        auto placement = std::make_unique<test::RecordingPlacement>();
        world = placement.get();
        client->setLocationPlacement(std::move(placement));
        auto changes = std::make_unique<test::RecordingWorldChanges>();
        hooks = changes.get();
        client->setWorldChangeServices(std::move(changes));
        // The arguments after the id are the value of one piece and the category. Pile order
        // depends on the first, and the item triggers report the second, such as 7 for coins.
        definitions.obj(Coins, 1, 7);
        definitions.obj(Sword, 2000, 8);
        definitions.obj(Shield, 50, 9);
        definitions.loc(Wall, 1, 1);
        definitions.loc(Table, 3, 1);
        definitions.loc(Statue, 1, 1);
        // The terrain grids are reached through free functions and not through the client, so
        // heights and flags written by one test would still be there for the next without this
        // reset.
        resetTerrainGrids();
    }

    // Succeeds only if the client accepts the packet and the body was not read past its end, so a
    // truncated body counts as a failure even where the handler itself returns true.
    bool handle(std::int32_t type, const std::vector<std::uint8_t>& bytes) {
        Buffer body = packetOf(bytes);
        const bool handled = client->handleServerPacket(type, body);
        return handled && !body.hasOverrun();
    }
    bool handle(const test::EncodedPacket& packet) { return handle(packet.type, packet.body); }
    bool handle(const mrth::test::ServerPacket& packet) {
        return handle(packet.first, packet.second);
    }
    // One update at its tile, sent in the tile's zone.
    bool apply(ZoneUpdate update) {
        // Clearing the low three bits gives the corner of the 8 x 8 zone: x = 43 becomes 40 with
        // offset 3, and x = 103 becomes 96 with offset 7.
        const std::int32_t baseX = update.x & ~7;
        const std::int32_t baseY = update.y & ~7;
        // The base goes first because the update's position is relative to it. EXPECT is used
        // since ASSERT needs a function returning void.
        EXPECT_TRUE(handle(test::ZoneUpdateEncoder::encodeZoneBase(baseX, baseY)));
        return handle(test::ZoneUpdateEncoder::encodeSingle(update, baseX, baseY));
    }
    // Timers, flags and the option mask keep their defaults here; a test that depends on them sets
    // them on the returned copy.
    static ZoneUpdate item(std::int32_t x, std::int32_t y, std::int32_t id, std::int32_t quantity) {
        ZoneUpdate update;
        update.kind = ZoneUpdate::GroundItemAdded;
        update.x = x;
        update.y = y;
        update.id = id;
        update.quantity = quantity;
        return update;
    }
    // For LocationAnimation the id is the sequence to play, not a location. The mask 31 sets the
    // five low bits, and tests that need another value overwrite it.
    static ZoneUpdate location(std::int32_t kind, std::int32_t x, std::int32_t y, std::int32_t id,
                               std::int32_t shape, std::int32_t rotation) {
        ZoneUpdate update;
        update.kind = kind;
        update.x = x;
        update.y = y;
        update.id = id;
        update.shape = shape;
        update.rotation = rotation;
        update.optionMask = 31;
        return update;
    }
    // Keeps the client's list order on plane 0, so a comparison with the result checks the sorting
    // as well as the contents.
    std::vector<std::int32_t> ids(std::int32_t x, std::int32_t y) {
        std::vector<std::int32_t> out;
        for (const auto& entry : client->groundItems(0, x, y)) out.push_back(entry->id);
        return out;
    }
    // Counts by trigger number alone, whatever id and category were recorded with it.
    std::size_t triggerCount(std::int32_t trigger) const {
        return static_cast<std::size_t>(
            std::count_if(hooks->triggers.begin(), hooks->triggers.end(),
                          [&](const RecordedTrigger& t) { return t.trigger == trigger; }));
    }

    test::RecordingPlacement* world = nullptr;
    test::RecordingWorldChanges* hooks = nullptr;
};

// Ground items and piles.

TEST_F(ZoneWorld, AddedItemKeepsItsTimersFromTheServerTickAndRunsItsTrigger) {
    // The packet's timers are relative and the client stores them as absolute ticks: after seven
    // ticks, 100 becomes 107 and 300 becomes 307.
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(handle(sp::serverTick()));
    ZoneUpdate update = item(20, 21, Coins, 1000);
    update.firstTimer = 100;
    update.secondTimer = 300;
    update.kindByte = 2;
    update.flag = true;
    update.optionMask = 5;
    ASSERT_TRUE(apply(update));
    const auto& list = client->groundItems(0, 20, 21);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->firstTimer, 107);
    EXPECT_EQ(list[0]->secondTimer, 307);
    EXPECT_EQ(list[0]->kind, 2);
    EXPECT_TRUE(list[0]->flag);
    EXPECT_EQ(list[0]->optionMask, 5);
    // The pile first, then the item's own trigger with its category.
    ASSERT_EQ(hooks->triggers.size(), 2u);
    // 45 is the pile's trigger and carries no item, hence -1 for both id and category; 39 belongs
    // to the added item.
    EXPECT_EQ(hooks->triggers[0], (RecordedTrigger{45, -1, -1}));
    EXPECT_EQ(hooks->triggers[1], (RecordedTrigger{39, Coins, 7}));
    // Updates use tiles relative to the loaded region, while scripts see absolute ones, so the
    // region's base is added before packing.
    EXPECT_EQ(hooks->activeCoord, Coord(0, BaseX + 20, BaseY + 21).packed());
}

// The client's own hooks: an item's trigger script reads the item it was
// run for, which reads as gone once the tile no longer holds it.
TEST_F(ZoneWorld, GroundItemTriggerScriptsReadTheirItem) {
    client->setWorldChangeServices(nullptr);
    // Caches one small script under the key the client looks up for this trigger on coins. The
    // script leaves the item's id, quantity and tile on the int stack, where ClientScriptInts
    // reads them.
    const auto triggerScript = [&](std::int32_t trigger) {
        std::string error;
        std::shared_ptr<ClientScript> script = ClientScript::decode(
            mrth::test::AssembleScriptOrDie("op 6852 0\nop 6853 0\nop 6851 0\nreturn"), error);
        // Inside the lambda a failed ASSERT leaves the lambda only, not the test around it.
        ASSERT_TRUE(script) << error;
        // The trigger sits in the low byte and the item id above it: trigger 39 with id 995 gives
        // 39 + 254720 = 254759.
        const std::int64_t key = ClientScript::keyOfTriggerKey(trigger + Coins * 256);
        // The key must be written before the put, because the move there empties the script
        // pointer.
        script->key = key;
        client->scriptLoader().cache().put(key, std::move(script));
    };
    triggerScript(WorldChangeServices::TriggerGroundItemAdded);
    triggerScript(WorldChangeServices::TriggerGroundItemQuantity);
    triggerScript(WorldChangeServices::TriggerGroundItemRemoved);
    const std::int32_t tile = Coord(0, BaseX + 20, BaseY + 21).packed();

    ASSERT_TRUE(apply(item(20, 21, Coins, 1000)));
    EXPECT_EQ(ClientScriptInts(*client), (std::vector<std::int32_t>{Coins, 1000, tile}));
    ZoneUpdate changed;
    changed.kind = ZoneUpdate::GroundItemQuantity;
    changed.x = 20;
    changed.y = 21;
    changed.id = Coins;
    // The old quantity picks the stack and the new one replaces it. The script then reads 40, so
    // it runs after the change has been made.
    changed.oldQuantity = 1000;
    changed.quantity = 40;
    ASSERT_TRUE(apply(changed));
    EXPECT_EQ(ClientScriptInts(*client), (std::vector<std::int32_t>{Coins, 40, tile}));
    // A removal must name the stack's present quantity, now 40 and no longer 1000. Its script
    // still reads id and quantity, so the item has to stay readable until that trigger has run.
    ZoneUpdate taken = item(20, 21, Coins, 40);
    taken.kind = ZoneUpdate::GroundItemRemoved;
    ASSERT_TRUE(apply(taken));
    EXPECT_EQ(ClientScriptInts(*client), (std::vector<std::int32_t>{Coins, 40, tile}));
    // Run on its own after the removal, the same reads find no item and give -1.
    RunClientScript(*client, 9200, "op 6852 0\nop 6853 0\nreturn");
    EXPECT_EQ(ClientScriptInts(*client), (std::vector<std::int32_t>{-1, -1}));
}

// The client's entity hooks: the destination trigger (47) reads the local player
// and the destination tile through the VM.
TEST_F(ZoneWorld, DestinationTriggerScriptReadsTheLocalPlayerAndTile) {
    client->setEntityServices(nullptr);
    std::string error;
    std::shared_ptr<ClientScript> script = ClientScript::decode(
        mrth::test::AssembleScriptOrDie("op 6904 0\nop 6950 0\nreturn"), error);
    ASSERT_TRUE(script) << error;
    // The same key formula with -1 in place of an id: 47 + (-1 * 256) = -209, a script not tied to
    // a particular id.
    const std::int64_t key = ClientScript::keyOfTriggerKey(47 - 256);
    script->key = key;
    client->scriptLoader().cache().put(key, std::move(script));

    client->setDestination(12, 13);
    EXPECT_EQ(ClientScriptInts(*client),
              (std::vector<std::int32_t>{LocalIndex, Coord(0, BaseX + 12, BaseY + 13).packed()}));
}

// The list is sorted by rising value, unit value times quantity, and the top is its last entry.
// Middle and bottom are filled only by ids that differ from those already shown, so either may be
// null.
TEST_F(ZoneWorld, PileShowsTheMostValuableOnTopAndTwoOtherIds) {
    ASSERT_TRUE(apply(item(30, 30, Sword, 1)));
    const auto& single = hooks->piles.at({30, 30});
    EXPECT_EQ(single.top->id, Sword);
    EXPECT_FALSE(single.middle);
    EXPECT_FALSE(single.bottom);

    // 1000 coins at 1 lie under one sword at 2000.
    ASSERT_TRUE(apply(item(31, 30, Coins, 1000)));
    ASSERT_TRUE(apply(item(31, 30, Sword, 1)));
    const auto& two = hooks->piles.at({31, 30});
    EXPECT_EQ(two.top->id, Sword);
    ASSERT_TRUE(two.middle);
    EXPECT_EQ(two.middle->id, Coins);

    // Three stacks of one id show one item.
    for (int quantity : {3, 9, 5}) ASSERT_TRUE(apply(item(32, 30, Coins, quantity)));
    const auto& same = hooks->piles.at({32, 30});
    EXPECT_EQ(same.top->quantity, 9);
    EXPECT_FALSE(same.middle);
    EXPECT_FALSE(same.bottom);

    // Three ids: bottom is the first from the front unlike top and middle.
    ASSERT_TRUE(apply(item(33, 30, Shield, 1)));
    ASSERT_TRUE(apply(item(33, 30, Coins, 10)));
    ASSERT_TRUE(apply(item(33, 30, Sword, 1)));
    const auto& three = hooks->piles.at({33, 30});
    EXPECT_EQ(three.top->id, Sword);
    EXPECT_EQ(three.middle->id, Coins);
    EXPECT_EQ(three.bottom->id, Shield);
    EXPECT_EQ(ids(33, 30), (std::vector<std::int32_t>{Coins, Shield, Sword}));
}

// 100 coins at 1 and 2 shields at 50 are both worth 100. The sort must keep equal entries in order
// of arrival, or the top item would depend on the sorting algorithm.
TEST_F(ZoneWorld, EqualValuesKeepTheirOrderAndTheLaterIsOnTop) {
    ASSERT_TRUE(apply(item(40, 40, Coins, 100)));
    ASSERT_TRUE(apply(item(40, 40, Shield, 2)));
    const auto& list = client->groundItems(0, 40, 40);
    EXPECT_EQ(list[0]->id, Coins);
    EXPECT_EQ(hooks->piles.at({40, 40}).top->id, Shield);
}

TEST_F(ZoneWorld, ValuesCompareInSixtyFourBits) {
    // 2000 x 1073742 passes 32 bits; wrapped, it would sort below the coins.
    ASSERT_TRUE(apply(item(41, 40, Sword, 1073742)));
    ASSERT_TRUE(apply(item(41, 40, Coins, 0x7FFFFFFF)));
    EXPECT_EQ(hooks->piles.at({41, 40}).top->id, Sword);
    EXPECT_EQ(hooks->piles.at({41, 40}).middle->id, Coins);
}

// A removal that finds nothing still refreshes the pile, so trigger 45 runs without the item
// trigger 40.
TEST_F(ZoneWorld, RemovalMatchesIdAndQuantityAndAlwaysRefreshes) {
    ASSERT_TRUE(apply(item(50, 50, Coins, 10)));
    // Drops the triggers of the addition, so the counts below cover the removals alone.
    hooks->triggers.clear();

    ZoneUpdate removal = item(50, 50, Coins, 11);
    removal.kind = ZoneUpdate::GroundItemRemoved;
    ASSERT_TRUE(apply(removal));
    EXPECT_EQ(ids(50, 50).size(), 1u);
    EXPECT_EQ(hooks->triggers, (std::vector<RecordedTrigger>{{45, -1, -1}}));

    removal.quantity = 10;
    // 995 | 0x8000 is 33763 on the wire; the client has to mask the bit off before it compares
    // ids, or the stack would stay.
    removal.id = Coins | 0x8000;  // the high bit is not part of the id
    ASSERT_TRUE(apply(removal));
    EXPECT_TRUE(ids(50, 50).empty());
    EXPECT_FALSE(hooks->piles.contains({50, 50}));
    // With the last item gone the pile itself is taken away instead of being shown empty.
    EXPECT_EQ(hooks->pilesRemoved, 1);
    ASSERT_EQ(hooks->triggers.size(), 3u);
    // Index 0 is still the refresh of the failed removal. Here the item's trigger comes before the
    // pile's, the reverse of an addition.
    EXPECT_EQ(hooks->triggers[1], (RecordedTrigger{40, Coins, 7}));
    EXPECT_EQ(hooks->triggers[2], (RecordedTrigger{45, -1, -1}));
}

TEST_F(ZoneWorld, QuantityAndOptionMaskChangeTheFirstMatch) {
    ASSERT_TRUE(apply(item(60, 60, Coins, 10)));
    ASSERT_TRUE(apply(item(60, 60, Coins, 20)));
    ZoneUpdate quantity = item(60, 60, Coins, 500);
    quantity.kind = ZoneUpdate::GroundItemQuantity;
    // Old quantity 20 skips the stack of 10 at index 0 and selects index 1, which becomes 500 and
    // remains last in value order.
    quantity.oldQuantity = 20;
    ASSERT_TRUE(apply(quantity));
    EXPECT_EQ(client->groundItems(0, 60, 60)[1]->quantity, 500);
    EXPECT_EQ(triggerCount(46), 1u);

    // No stack has quantity 0, yet the first one gets the mask: this update goes by id alone.
    ZoneUpdate mask = item(60, 60, Coins, 0);
    mask.kind = ZoneUpdate::GroundItemOptionMask;
    mask.optionMask = 3;
    // Taken before the update to show that a new mask runs no trigger, not even the pile's 45.
    const std::size_t before = hooks->triggers.size();
    ASSERT_TRUE(apply(mask));
    EXPECT_EQ(client->groundItems(0, 60, 60)[0]->optionMask, 3);
    EXPECT_EQ(hooks->triggers.size(), before);
}

TEST_F(ZoneWorld, PositionBytesReachTheLastTileAndIgnoreBitSeven) {
    std::vector<std::uint8_t> body =
        test::ZoneUpdateEncoder::encodeBody(item(103, 103, Coins, 1), 96, 96);
    // The body is sent by hand here instead of through apply, so the zone base must be set first.
    // It stays in force for both packets below.
    ASSERT_TRUE(handle(sp::zoneBase(96, 96)));
    // The position is the last byte, sent negated: 0x7F is (103, 103), 0x80
    // is (96, 96).
    body.back() = static_cast<std::uint8_t>(-0x7F);
    ASSERT_TRUE(handle(ZoneUpdate::SinglePackets[ZoneUpdate::GroundItemAdded], body));
    EXPECT_EQ(ids(103, 103).size(), 1u);
    body.back() = static_cast<std::uint8_t>(-0x80);
    ASSERT_TRUE(handle(ZoneUpdate::SinglePackets[ZoneUpdate::GroundItemAdded], body));
    EXPECT_EQ(ids(96, 96).size(), 1u);
}

// Clearing from (8, 16) covers x 8 to 15 and y 16 to 23, so the item at (16, 16) is the nearest
// one that must survive.
TEST_F(ZoneWorld, ZoneClearEmptiesItemsAndEndsChangesInsideTheRegionOnly) {
    ASSERT_TRUE(apply(item(8, 16, Coins, 1)));
    ASSERT_TRUE(apply(item(16, 16, Coins, 1)));
    world->stand(0, 9, 17, Wall, 0, 0);
    // The arguments after the tile are layer, new id, shape, rotation, option mask, start delay
    // and end delay. An end delay of -1 means the change has no end; the clear turns it into 0,
    // which makes it due.
    client->addPendingLocationChange(0, 9, 17, 0, -1, 0, 0, 31, 0, -1);
    ASSERT_TRUE(handle(sp::zoneClear(8, 16)));
    EXPECT_TRUE(ids(8, 16).empty());
    EXPECT_EQ(ids(16, 16).size(), 1u);
    ASSERT_EQ(client->pendingLocationChanges().size(), 1u);
    EXPECT_EQ(client->pendingLocationChanges()[0].endDelay, 0);

    // A base near the byte's end touches nothing past the lists.
    ASSERT_TRUE(apply(item(100, 100, Coins, 1)));
    ASSERT_TRUE(handle(sp::zoneClear(200, 200)));
    // The zone would run to 107 while the lists end at 103, so the loop must stop at the region's
    // edge and still empty tile (100, 100).
    ASSERT_TRUE(handle(sp::zoneClear(100, 100)));
    EXPECT_TRUE(ids(100, 100).empty());
}

// Location changes.

TEST_F(ZoneWorld, RemovedWallGoesNextTickAndAgainAfterARebuild) {
    // Sets up a standing wall without writing to the log, so the log shows what the client does
    // and nothing else.
    world->stand(0, 10, 10, Wall, 0, 1);
    ASSERT_TRUE(apply(location(ZoneUpdate::LocationRemoved, 10, 10, 0, 0, 1)));
    ASSERT_EQ(client->pendingLocationChanges().size(), 1u);
    const PendingLocationChange& change = client->pendingLocationChanges()[0];
    // The packet carries id 0; the previous location is read from the world when the change is
    // queued. That copy is what a later return or comparison uses.
    EXPECT_EQ(change.previousId, Wall);
    EXPECT_EQ(change.previousRotation, 1);
    EXPECT_TRUE(world->log.empty());

    client->updatePendingLocationChanges();
    EXPECT_EQ(world->log, (std::vector<std::string>{"remove 0 10 10 0"}));
    // The entry outlives its application because the tile now differs from the previous location.
    // Dropping it would bring the wall back for good after a rebuild.
    EXPECT_EQ(client->pendingLocationChanges().size(), 1u);
    EXPECT_EQ(triggerCount(38), 1u);

    // A rebuild places the wall again; the kept entry takes it away again.
    world->stand(0, 10, 10, Wall, 0, 1);
    // Makes the kept entry due again; the update after it then removes the wall a second time,
    // hence two log lines.
    client->resetPendingLocationChanges();
    client->updatePendingLocationChanges();
    EXPECT_EQ(world->log.size(), 2u);
    EXPECT_FALSE(world->standing.contains({0, 10, 10, 0}));
}

// Nothing stood here and nothing is to stand here, so the change has no effect to remember: the
// entry goes without a remove call or a log line.
TEST_F(ZoneWorld, RemovalOnAnEmptyTileIsDeletedAtOnce) {
    ASSERT_TRUE(apply(location(ZoneUpdate::LocationRemoved, 12, 12, 0, 0, 0)));
    client->updatePendingLocationChanges();
    EXPECT_TRUE(client->pendingLocationChanges().empty());
    EXPECT_TRUE(world->log.empty());
}

TEST_F(ZoneWorld, MissingModelIsRetriedEveryTick) {
    // While the model is not ready the entry must stay due and the world untouched; two updates
    // pass before the third can place the statue.
    world->notReady.insert(Statue);
    ASSERT_TRUE(apply(location(ZoneUpdate::LocationAdded, 14, 14, Statue, 10, 0)));
    client->updatePendingLocationChanges();
    client->updatePendingLocationChanges();
    EXPECT_TRUE(world->log.empty());
    world->notReady.clear();
    client->updatePendingLocationChanges();
    EXPECT_EQ(world->log, (std::vector<std::string>{
                              "place 0 14 14 2 id 42 shape 10 rotation 0 height 0 sequence -1"}));
    // A new location differs from the empty tile: the entry stays.
    EXPECT_EQ(client->pendingLocationChanges().size(), 1u);
    // A start delay of -1 marks the entry as applied, which keeps later updates from placing it
    // again.
    EXPECT_EQ(client->pendingLocationChanges()[0].startDelay, -1);
    EXPECT_EQ(triggerCount(37), 1u);
    EXPECT_EQ(hooks->iconsAdded, 1);
}

TEST_F(ZoneWorld, ChangesOnTheOuterRingNeverApply) {
    // 0 and 103 are the first and last columns of the region. Their changes are queued like others
    // but are never carried out, and the entries remain.
    for (std::int32_t x : {0, 103}) {
        world->stand(0, x, 20, Wall, 0, 0);
        ASSERT_TRUE(apply(location(ZoneUpdate::LocationRemoved, x, 20, 0, 0, 0)));
    }
    for (int i = 0; i < 3; ++i) client->updatePendingLocationChanges();
    EXPECT_TRUE(world->log.empty());
    EXPECT_EQ(client->pendingLocationChanges().size(), 2u);
}

TEST_F(ZoneWorld, TwoUpdatesShareAnEntryAndKeepThePrevious) {
    world->stand(0, 22, 22, Statue, 10, 2);
    ASSERT_TRUE(apply(location(ZoneUpdate::LocationAdded, 22, 22, Table, 10, 1)));
    // Emptying the world shows that the second update does not read the previous location again;
    // if it did, previousId would no longer be the statue.
    world->standing.clear();
    // Shape 11 shares layer 2 with shape 10, so this update finds the existing entry and
    // overwrites its new id, shape and mask, leaving the previous values alone.
    ZoneUpdate second = location(ZoneUpdate::LocationAdded, 22, 22, Wall + 100, 11, 3);
    second.optionMask = 4;
    ASSERT_TRUE(apply(second));
    PendingLocationChange change;
    ASSERT_TRUE(client->findPendingLocationChange(0, 22, 22, 2, change));
    EXPECT_EQ(client->pendingLocationChanges().size(), 1u);
    EXPECT_EQ(change.previousId, Statue);
    EXPECT_EQ(change.previousShape, 10);
    EXPECT_EQ(change.previousRotation, 2);
    EXPECT_EQ(change.newId, Wall + 100);
    EXPECT_EQ(change.newShape, 11);
    EXPECT_EQ(change.optionMask, 4);
}

TEST_F(ZoneWorld, TimedChangeReturnsThePreviousLocation) {
    world->stand(0, 30, 30, Statue, 10, 0);
    // Start delay 1 and end delay 3: the first update places the table and the end delay counts 3,
    // 2, 1, 0 over three updates. At 0 the statue returns and the entry is deleted, as the tile is
    // back to its previous state.
    client->addPendingLocationChange(0, 30, 30, 2, Table, 10, 0, 31, 1, 3);
    client->updatePendingLocationChanges();  // placed
    client->updatePendingLocationChanges();
    EXPECT_EQ(world->standing.at({0, 30, 30, 2}).id, Table);
    client->updatePendingLocationChanges();  // end delay 1 -> 0: back
    EXPECT_EQ(world->standing.at({0, 30, 30, 2}).id, Statue);
    EXPECT_TRUE(client->pendingLocationChanges().empty());
}

TEST_F(ZoneWorld, WideObjectAtTheEdgeLeavesSceneAndCollisionMap) {
    // Removing a location must change two separate records, the scene and this plane's collision
    // map, so the test fills both by hand.
    CollisionMap& map = client->collisionMaps()[0];
    map.reset();
    // Inside the map's border for this test: clear words at the edge.
    for (std::int32_t x = 100; x < 104; ++x) map.removeFlag(x, 40, ~0u);
    const std::uint32_t before = map.flagAt(102, 40);
    // Three tiles wide from x = 101, the table covers 101, 102 and 103, which is the last column.
    map.addObject(101, 40, 3, 1, true);
    // Guards the later checks: had addObject changed nothing, they would pass without any removal.
    ASSERT_NE(map.flagAt(102, 40), before);
    world->stand(0, 101, 40, Table, 10, 0);
    client->addPendingLocationChange(0, 101, 40, 2, Statue, 10, 0, 31, 0, -1);
    client->updatePendingLocationChanges();
    EXPECT_FALSE(world->standing.contains({0, 101, 40, 2}));
    EXPECT_EQ(map.flagAt(101, 40), before);
    EXPECT_EQ(map.flagAt(102, 40), before);
    // The new location is not placed.
    EXPECT_EQ(world->log, (std::vector<std::string>{"remove 0 101 40 2"}));
}

TEST_F(ZoneWorld, LocationAnimationsReplaceTheRenderablesOfTheShape) {
    world->stand(0, 50, 51, Wall, 2, 3);
    // Corner shape 2 has two renderables. With rotation 3, A gets 3 + 4 = 7 and B gets (3 + 1) & 3
    // = 0; id 40 is the wall found on the tile. The animation applies at once, with no pending
    // entry.
    ASSERT_TRUE(apply(location(ZoneUpdate::LocationAnimation, 50, 51, 700, 2, 3)));
    EXPECT_EQ(world->log, (std::vector<std::string>{
                              "animate 0 50 51 0 A id 40 shape 2 rotation 7 sequence 700",
                              "animate 0 50 51 0 B id 40 shape 2 rotation 0 sequence 700"}));
    world->log.clear();
    world->stand(0, 52, 51, Statue, 8, 1);
    // Shape 8 is also drawn in two parts, both as shape 4: with rotation 1, A gets 1 + 4 = 5 and B
    // gets ((1 + 2) & 3) + 4 = 7.
    ASSERT_TRUE(handle(sp::locationAnimation(52, 51, 8, 1, 701)));
    EXPECT_EQ(world->log, (std::vector<std::string>{
                              "animate 0 52 51 1 A id 42 shape 4 rotation 5 sequence 701",
                              "animate 0 52 51 1 B id 42 shape 4 rotation 7 sequence 701"}));
    // x = 103 is ignored, by the zone update and by packet 34.
    world->log.clear();
    world->stand(0, 103, 51, Wall, 0, 0);
    ASSERT_TRUE(apply(location(ZoneUpdate::LocationAnimation, 103, 51, 700, 0, 0)));
    ASSERT_TRUE(handle(sp::locationAnimation(103, 51, 0, 0, 700)));
    EXPECT_TRUE(world->log.empty());
}

TEST_F(ZoneWorld, BatchOfTwoRemovalsAndAnUnknownKindRefused) {
    world->stand(0, 65, 66, Wall, 0, 0);
    world->stand(0, 67, 68, Wall, 1, 0);
    // Both removals share the one zone base, with offsets (1, 2) and (3, 4). The second is read
    // correctly only if the first consumes exactly its own bytes.
    const auto batch = test::ZoneUpdateEncoder::encodeBatch(
        64, 64,
        {location(ZoneUpdate::LocationRemoved, 65, 66, 0, 0, 0),
         location(ZoneUpdate::LocationRemoved, 67, 68, 0, 1, 0)});
    ASSERT_TRUE(handle(batch));
    client->updatePendingLocationChanges();
    EXPECT_TRUE(world->standing.empty());

    std::vector<std::uint8_t> bad = batch.body;
    // The leading two bytes stay in place so that the bad sub-kind is the first one read. Its
    // length is unknown, so the rest of the batch cannot be parsed and the whole packet must fail.
    bad.insert(bad.begin() + 2, 11);  // no such sub-kind before the first body
    EXPECT_FALSE(handle(ZoneUpdate::BatchPacket, bad));
}

// Sounds, players, projectiles and spot animations.

TEST_F(ZoneWorld, AreaSoundOnlyWithinReachAndWithLoops) {
    auto player = client->createPlayer(LocalIndex);
    // The sound's distance is measured from the local player's first path tile, here (40, 40).
    player->m_pathX[0] = 40;
    player->m_pathY[0] = 40;
    ZoneUpdate sound;
    sound.kind = ZoneUpdate::AreaSound;
    sound.id = 300;
    sound.radius = 2;
    sound.loopCount = 1;
    sound.delay = 4;
    sound.x = 43;  // radius + 1 away
    sound.y = 40;
    ASSERT_TRUE(apply(sound));
    ASSERT_EQ(hooks->sounds.size(), 1u);
    // Tile x, tile y and radius are packed into one number, in bits 16 and up, 8 and up, and the
    // low byte.
    EXPECT_EQ(hooks->sounds[0].position, 43 << 16 | 40 << 8 | 2);
    // Radius 2 reaches up to 3 tiles, so 43 is heard and 44 is not. The next one at 41 is near
    // enough but has loop count 0 and is skipped too, leaving the count at 1.
    sound.x = 44;
    ASSERT_TRUE(apply(sound));
    sound.x = 41;
    sound.loopCount = 0;
    ASSERT_TRUE(apply(sound));
    EXPECT_EQ(hooks->sounds.size(), 1u);

    // The client's own hooks put it in its sound-effect queue, which takes
    // 50.
    client->setWorldChangeServices(nullptr);
    sound.loopCount = 1;
    // Ids 0 to 49 fill the queue and the sound with id 50 is dropped; an entry that replaced an
    // older one would change the id at index 49.
    for (std::int32_t i = 0; i < 51; ++i) {
        sound.id = i;
        ASSERT_TRUE(apply(sound));
    }
    const SoundEffectQueue& queue = client->soundEffectQueue();
    ASSERT_EQ(queue.count(), SoundEffectQueue::Capacity);
    EXPECT_EQ(queue.id(49), 49);
    EXPECT_EQ(queue.loops(0), 1);
    EXPECT_EQ(queue.delay(0), 4);
    EXPECT_EQ(queue.position(0), 41 << 16 | 40 << 8 | 2);
}

TEST_F(ZoneWorld, ProjectileFromTheZoneUpdateAndPacket71) {
    ZoneUpdate launched;
    launched.kind = ZoneUpdate::ProjectileLaunched;
    launched.x = 20;
    launched.y = 20;
    launched.dx = 5;
    launched.dy = -3;
    launched.id = 77;
    launched.startHeight = 40;
    launched.endHeight = 20;
    launched.startOffset = 10;
    launched.endOffset = 40;
    launched.slope = 16;
    launched.startDistance = 64;
    launched.target = -1;
    // Cycle offsets in the packet are relative to this count: 500 + 10 = 510 for the start and 500
    // + 40 = 540 for the end.
    client->setCycleCount(500);
    ASSERT_TRUE(apply(launched));
    ASSERT_EQ(client->projectiles().size(), 1u);
    const Projectile& first = *client->projectiles()[0];
    // A tile is 128 units wide and the flight starts at its centre, 20 * 128 + 64 = 2624. The
    // start height is stored negated.
    EXPECT_EQ(first.m_startX, 20 * 128 + 64);
    EXPECT_EQ(first.m_startHeight, -40);
    EXPECT_EQ(first.m_startCycle, 510);
    EXPECT_EQ(first.m_endCycle, 540);
    EXPECT_EQ(first.m_targetIndex, -1);

    // End tile outside the region, or no spot animation: nothing.
    launched.dx = 100;
    ASSERT_TRUE(apply(launched));
    launched.dx = 5;
    launched.id = 0xFFFF;
    ASSERT_TRUE(apply(launched));
    EXPECT_EQ(client->projectiles().size(), 1u);

    mrth::test::serverpacket::ProjectileFields fields;
    fields.x = 30;
    fields.y = 31;
    fields.dx = -2;
    fields.dy = 4;
    fields.spotAnimation = 78;
    fields.startHeight = 80;
    fields.endHeight = 12;
    fields.startDelay = 1;
    fields.endDelay = 21;
    fields.slope = 10;
    fields.startDistance = 32;
    fields.target = 5;
    ASSERT_TRUE(handle(sp::projectile(fields)));
    ASSERT_EQ(client->projectiles().size(), 2u);
    const Projectile& second = *client->projectiles()[1];
    EXPECT_EQ(second.m_spotAnimId, 78);
    EXPECT_EQ(second.m_startX, 30 * 128 + 64);
    EXPECT_EQ(second.m_startY, 31 * 128 + 64);
    EXPECT_EQ(second.m_startHeight, -80);
    // Unlike the start height, the end height keeps its sign.
    EXPECT_EQ(second.m_endHeight, 12);
    EXPECT_EQ(second.m_startCycle, 501);
    EXPECT_EQ(second.m_endCycle, 521);
    EXPECT_EQ(second.m_slope, 10);
    EXPECT_EQ(second.m_startDistance, 32);
    EXPECT_EQ(second.m_targetIndex, 5);
    // The start tile is valid but the end tile is 1 - 2 = -1, so packet 71 gets the same range
    // check as the zone update.
    fields.x = 1;
    fields.dx = -2;
    ASSERT_TRUE(handle(sp::projectile(fields)));
    EXPECT_EQ(client->projectiles().size(), 2u);
}

// A positive target is an NPC index plus one and a negative one a player index plus one, so 1
// means NPC 0 and -0x7FFFFF means player 0x7FFFFE. Both lookups must cope with a missing entity.
TEST_F(ZoneWorld, ProjectileWalkAimsChecksTargetsAndDropsEndedOnes) {
    client->setCycleCount(100);
    auto npc = std::make_shared<Projectile>(1, 0, 1000, 1000, 0, 100, 110, 16, 0, 1, 0);
    auto farPlayer =
        std::make_shared<Projectile>(1, 0, 1000, 1000, 0, 100, 110, 16, 0, -0x7FFFFF, 0);
    // Ends at cycle 99, before the current 100, so it is the one dropped from the list. The one
    // starting at 105 is kept but neither moves nor is added to the scene, which leaves two added
    // entities.
    auto ended = std::make_shared<Projectile>(1, 0, 1000, 1000, 0, 90, 99, 16, 0, 0, 0);
    auto later = std::make_shared<Projectile>(1, 0, 1000, 1000, 0, 105, 110, 16, 0, 0, 0);
    for (const auto& projectile : {npc, farPlayer, later}) {
        projectile->setDestination(2000, 2000, 0, 100);
    }
    client->projectiles() = {npc, farPlayer, ended, later};
    client->updateProjectileList(2);
    EXPECT_EQ(client->projectiles().size(), 3u);
    // No NPC in slot 0 and a player index past the table: both fly on.
    EXPECT_TRUE(npc->m_moving);
    EXPECT_TRUE(farPlayer->m_moving);
    EXPECT_TRUE(std::isfinite(farPlayer->m_x));
    EXPECT_FALSE(later->m_moving);
    EXPECT_EQ(hooks->entitiesAdded, 2);
}

TEST_F(ZoneWorld, SpotAnimationsFromPacket21AndTheZoneUpdate) {
    client->setCycleCount(200);
    // The arguments are tile, spot animation, height and delay: 200 + 3 = 203 for the start cycle,
    // and height 30 is stored as -30.
    ASSERT_TRUE(handle(sp::tileSpotAnimation(44, 45, 5, 30, 3)));
    ASSERT_EQ(client->spotAnimations().size(), 1u);
    const SpotAnimation& first = *client->spotAnimations()[0];
    EXPECT_EQ(first.m_x, 44 * 128 + 64);
    EXPECT_EQ(first.m_y, 45 * 128 + 64);
    EXPECT_EQ(first.m_height, -30);
    EXPECT_EQ(first.m_startCycle, 203);

    ZoneUpdate spot;
    spot.kind = ZoneUpdate::TileSpotAnimation;
    spot.x = 10;
    spot.y = 11;
    spot.id = 6;
    spot.height = 8;
    spot.delay = 0;
    ASSERT_TRUE(apply(spot));
    ASSERT_EQ(client->spotAnimations().size(), 2u);

    // No sequence: finished at once and gone at the next walk, unseen.
    client->updateWorldEntities();
    EXPECT_TRUE(client->spotAnimations().empty());
    EXPECT_EQ(hooks->entitiesAdded, 0);
}

TEST_F(ZoneWorld, SpotAnimationOnAnotherPlaneIsRemovedUnseen) {
    SeqType looping = entitytest::FakeDefinitions::frames(4, 2);
    // The animation needs a real sequence here; without one it would finish at once, and the test
    // could not tell that from removal because of the plane.
    definitions.sequence(60, looping);
    definitions.spotAnim(9, 60);
    client->setCycleCount(10);
    // The two differ only in the second argument, the plane. The client is on plane 0, so the
    // first is removed and the second is the one entity added.
    client->spotAnimations().push_back(std::make_shared<SpotAnimation>(9, 1, 0, 0, 0, 0, 10));
    client->spotAnimations().push_back(std::make_shared<SpotAnimation>(9, 0, 0, 0, 0, 0, 10));
    client->updateSpotAnimationList(1);
    ASSERT_EQ(client->spotAnimations().size(), 1u);
    EXPECT_EQ(hooks->entitiesAdded, 1);
    // Frames drawn with no tick since the last step by nothing.
    const std::int32_t frameCycle = client->spotAnimations()[0]->m_frameCycle;
    client->updateWorldEntities();
    client->updateWorldEntities();
    EXPECT_EQ(client->spotAnimations()[0]->m_frameCycle, frameCycle);
}

TEST_F(ZoneWorld, PlayerTakesTheFormOfALocationForAWhile) {
    // A lit model in the cache for the statue's shape 10, rotation 1 (no
    // shape list: the key is id * 1024 + rotation).
    locModels().m_lit.insert(std::make_shared<const Model>(), definitionKey(Statue * 1024 + 1));
    client->setCycleCount(300);
    auto player = client->createPlayer(7);
    ZoneUpdate form;
    form.kind = ZoneUpdate::PlayerLocationForm;
    form.x = 20;
    form.y = 21;
    form.playerIndex = 7;
    form.locationId = Statue;
    form.shape = 10;
    form.rotation = 1;
    form.start = 5;
    form.end = 20;
    form.extentXA = -1;
    form.extentXB = 2;
    form.extentYA = 3;
    form.extentYB = -2;
    ASSERT_TRUE(apply(form));
    PendingLocationChange change;
    ASSERT_TRUE(client->findPendingLocationChange(0, 20, 21, 2, change));
    // While the player wears the form, the location on the tile is hidden by a timed change to -1.
    // Its delays are the packet's plus one: 5 becomes 6 and 20 becomes 21.
    EXPECT_EQ(change.newId, -1);
    EXPECT_EQ(change.optionMask, 31);
    EXPECT_EQ(change.startDelay, 6);
    EXPECT_EQ(change.endDelay, 21);
    EXPECT_EQ(player->m_locModelStartCycle, 305);
    EXPECT_EQ(player->m_locModelEndCycle, 320);
    EXPECT_TRUE(player->m_locModel);
    // The centre of a 1 x 1 location at tile 20, in fine units: 41 * 64 = 2624, the same as 20 *
    // 128 + 64.
    EXPECT_EQ(player->m_locModelX, (1 + 2 * 20) * 64);
    EXPECT_EQ(player->m_locModelY, (1 + 2 * 21) * 64);
    // Extents are offsets from the tile and may come in either order: x gives 20 - 1 = 19 and 20 +
    // 2 = 22, and y sorts 3 and -2 into 21 - 2 = 19 and 21 + 3 = 24.
    EXPECT_EQ(player->m_locMinX, 19);
    EXPECT_EQ(player->m_locMaxX, 22);
    EXPECT_EQ(player->m_locMinY, 19);
    EXPECT_EQ(player->m_locMaxY, 24);

    // An index past the player table names nobody.
    form.playerIndex = 4000;
    // A different tile, so the entry made above cannot be mistaken for a new one. Without a player
    // the location must not be hidden either.
    form.x = 30;
    ASSERT_TRUE(apply(form));
    EXPECT_FALSE(client->findPendingLocationChange(0, 30, 21, 2, change));
    locModels().m_lit.clear();
}

TEST_F(ZoneWorld, ShortTilePacketsAreRefused) {
    mrth::test::serverpacket::ProjectileFields flight;
    flight.x = 10;
    flight.y = 10;
    flight.spotAnimation = 5;
    for (auto packet : {sp::tileSpotAnimation(10, 10, 5, 0, 0), sp::projectile(flight),
                        sp::locationAnimation(10, 10, 0, 0, 700)}) {
        SCOPED_TRACE(packet.first);
        // One missing byte must fail the packet before anything is built from it, which the two
        // empty lists confirm after the loop.
        packet.second.pop_back();
        EXPECT_FALSE(handle(packet));
    }
    EXPECT_TRUE(client->projectiles().empty());
    EXPECT_TRUE(client->spotAnimations().empty());
}

TEST_F(ZoneWorld, ProjectileFollowsAPlayerTarget) {
    client->setCycleCount(100);
    auto player = client->createPlayer(7);
    player->m_fineX = 30 * 128 + 64;
    player->m_fineY = 10 * 128 + 64;
    auto projectile =
        std::make_shared<Projectile>(1, 0, 10 * 128 + 64, 10 * 128 + 64, 0, 100, 110, 16, 0, -8, 0);
    // Aims first at tile (10, 20), straight along +y, so any velocity along x can come only from
    // the update turning to the player at (30, 10).
    projectile->setDestination(10 * 128 + 64, 20 * 128 + 64, 0, 100);
    client->projectiles() = {projectile};
    client->updateProjectileList(1);
    // Re-aimed along +x toward the player, not +y toward the first point.
    EXPECT_GT(projectile->m_velocityX, 0.0);
    EXPECT_DOUBLE_EQ(projectile->m_velocityY, 0.0);
}

TEST_F(ZoneWorld, HeightAtAFinePositionIsBilinearAndTakesTheBridgePlane) {
    tileHeights().set(0, 10, 10, -100);
    tileHeights().set(0, 11, 10, -200);
    tileHeights().set(0, 10, 11, -300);
    tileHeights().set(0, 11, 11, -400);
    EXPECT_EQ(getTileHeightAt(10 * 128, 10 * 128, 0), -100);
    // Halfway between two corners: (-100 - 200) / 2 = -150. In the middle of the tile the four
    // corners average to -250.
    EXPECT_EQ(getTileHeightAt(10 * 128 + 64, 10 * 128, 0), -150);
    EXPECT_EQ(getTileHeightAt(10 * 128 + 64, 10 * 128 + 64, 0), -250);
    EXPECT_EQ(getTileHeightAt(-1, 0, 0), 0);
    // 104 * 128 is the first position past the region; like a negative one it gives 0 instead of
    // reading outside the grid.
    EXPECT_EQ(getTileHeightAt(104 * 128, 0, 0), 0);
    tileHeights().set(1, 10, 10, -900);
    // The flag is set on plane 1, and a query for plane 0 then reads plane 1's heights. One corner
    // is enough, as the position has no fraction on either axis.
    tileFlags().set(1, 10, 10, TileBridge);
    EXPECT_EQ(getTileHeightAt(10 * 128, 10 * 128, 0), -900);
}

// Chat of type 99 also goes to the console.
class RecordingConsole final : public ConsoleServices {
public:
    // The client takes ownership of the console, so the lines go to a vector owned by the test,
    // which must live as long as anything is printed.
    explicit RecordingConsole(std::vector<std::string>& lines) : m_lines(lines) {}
    void print(std::int32_t level, const std::string& text) override {
        m_lines.push_back(std::to_string(level) + " " + text);
    }

private:
    std::vector<std::string>& m_lines;
};

TEST_F(ZoneWorld, ChatOfType99IsPrintedOnTheConsole) {
    std::vector<std::string> lines;
    client->setConsole(std::make_unique<RecordingConsole>(lines));
    client->addMessage(99, "", "console line");
    // The console gets level 2 and the bare text, without sender or channel name. Type 98 stays
    // off the console, while all three messages are counted in the chat history.
    client->addChannelMessage(99, "Aerin", "channel line", "Guild");
    client->addMessage(98, "", "chat only");
    EXPECT_EQ(lines, (std::vector<std::string>{"2 console line", "2 channel line"}));
    EXPECT_EQ(client->chatHistory().getCount(98), 1);
    EXPECT_EQ(client->chatHistory().getCount(99), 2);
}

}  // namespace
}  // namespace mrth::tarnwick
