// Actors: path steps and teleports, run-path filling, sequences,
// hitsplats, health bars and attachments.
#include "cachebuilder/ScriptAssembler.h"
#include "routetest/RouteTestMaps.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/world/AttachedInterfaceHost.h"
#include "tarnwick/morvith3/world/tests/EntityTestSupport.h"

namespace mrth::tarnwick {
namespace {

using entitytest::EntityFixture;
using entitytest::FakeDefinitions;

// Adds nothing to EntityFixture. The tests reach its client, definitions and services, and
// register the definitions they need before an actor uses them.
class ActorTest : public EntityFixture {};

TEST_F(ActorTest, TenthStepPushesOutTheOldest) {
    Player player;
    player.teleport(50, 50);
    // Each new step goes in at index 0 and moves the older ones up. After steps to 51..60 index i
    // holds 60 - i, and the length stops at 9, so 51 is no longer among the waiting steps.
    for (std::int32_t i = 1; i <= 10; ++i)
        player.addPathStep(50 + i, 50, Actor::SpeedWalk, nullptr);
    EXPECT_EQ(player.m_pathLength, 9);
    EXPECT_EQ(player.m_pathX[0], 60);
    EXPECT_EQ(player.m_pathX[8], 52);  // the first step fell off
}

TEST_F(ActorTest, PlayerStepsOutsideTheRegionTeleport) {
    struct Case {
        std::int32_t fromX, fromY, toX, toY;
        bool teleports;
    };
    // The region's tiles run from 0 to 103 on both axes. A start or an end outside them teleports,
    // which leaves no steps. The last case steps onto its own tile inside the region and still
    // counts as a step.
    const Case cases[] = {
        {50, 5, 51, 5, false},    {103, 5, 104, 5, true},  // to (104, 5)
        {-1, 5, 0, 5, true},                               // from outside
        {50, 104, 50, 103, true}, {0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toX);
        Player player;
        // The start is written straight into entry 0, the tile the next step is measured from, so
        // that it can lie outside the region without another call taking part.
        player.m_pathX[0] = c.fromX;
        player.m_pathY[0] = c.fromY;
        player.addPathStep(c.toX, c.toY, Actor::SpeedWalk, nullptr);
        EXPECT_EQ(player.m_pathLength, c.teleports ? 0 : 1);
        EXPECT_EQ(player.m_pathX[0], c.toX);
        if (c.teleports) {
            // A tile is 128 fine units wide and the actor stands at its centre: tile 104 gives (2
            // * 104 + 1) * 64 = 13376.
            EXPECT_EQ(player.m_fineX, (2 * c.toX + 1) * 64);
        }
    }
}

TEST_F(ActorTest, NpcStepsOfEightTilesWalkNineTeleport) {
    Npc npc(7);
    npc.addPathStep(10, 10, true);
    // From (10, 10) to (18, 2) is 8 tiles on each axis, the furthest that still walks. The next
    // step, from x 18 to 27, is 9 on one axis alone, and that is enough to teleport and drop the
    // waiting step.
    npc.addPathStep(18, 2, false);
    EXPECT_EQ(npc.m_pathLength, 1);
    npc.addPathStep(27, 2, false);
    EXPECT_EQ(npc.m_pathLength, 0);
    EXPECT_EQ(npc.m_fineX, (2 * 27 + 1) * 64);
    // The direction is applied to entry 0, which the teleport left at (27, 2), so the step ends at
    // (26, 3).
    npc.addPathStepInDirection(0, Actor::SpeedRun);  // (-1, +1)
    EXPECT_EQ(npc.m_pathX[0], 26);
    EXPECT_EQ(npc.m_pathY[0], 3);
    EXPECT_EQ(npc.m_pathSpeed[0], Actor::SpeedRun);
}

TEST_F(ActorTest, RunStepsFillTheRouteInsideTheMargin) {
    // The route is searched on the collision map of plane 0, which has to be open first for a way
    // from (10, 10) to (15, 12) to be found.
    mrth::test::makeOpenMap(client->collisionMaps()[0]);
    Player player;
    player.teleport(10, 10);
    player.addPathStep(15, 12, Actor::SpeedRun, client.get());
    // The route's turning points before the end at speed 2, then the end.
    ASSERT_GE(player.m_pathLength, 2);
    EXPECT_EQ(player.m_pathX[0], 15);
    EXPECT_EQ(player.m_pathY[0], 12);
    // The filled-in tiles must carry the run speed as well as the end, or the player would change
    // pace on the way.
    for (std::int32_t i = 0; i < player.m_pathLength; ++i) {
        EXPECT_EQ(player.m_pathSpeed[static_cast<std::size_t>(i)], Actor::SpeedRun);
    }

    // Outside size <= x < 104 - size nothing is filled in.
    Player edge;
    // With size 1 the margin is 1 <= x < 103. Here the start at x 0 breaks it, though the end is
    // well inside, so the step is stored alone.
    edge.teleport(0, 10);
    edge.addPathStep(5, 14, Actor::SpeedRun, client.get());
    EXPECT_EQ(edge.m_pathLength, 1);
    Player farEdge;
    // Here the start at 98 is inside the margin and the end at 103 is not, so both ends of the
    // step are tested. 103 is still in the region, which is why the step is kept and does not
    // teleport.
    farEdge.teleport(98, 10);
    farEdge.addPathStep(103, 14, Actor::SpeedRun, client.get());
    EXPECT_EQ(farEdge.m_pathLength, 1);
}

TEST_F(ActorTest, SetSequenceFollowsRestartModesAndPriority) {
    for (const std::int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        SeqType seq = FakeDefinitions::frames(3, 2);
        seq.m_replayMode = mode;
        definitions.sequence(10, seq);
        Npc npc(1);
        npc.setSequence(10, 5);
        // Values from the middle of a run, none of them 0, so that a reset by the second
        // setSequence shows.
        npc.m_sequenceFrame = 2;
        npc.m_sequenceFrameCycle = 1;
        npc.m_sequenceLoops = 3;
        npc.setSequence(10, 9);
        // Setting the sequence that already plays depends on its replay mode: 0 leaves everything
        // as it was, 1 starts over with the new delay, and 2 clears only the loop count, keeping
        // frame 2 and delay 5.
        EXPECT_EQ(npc.m_sequenceDelay, mode == 1 ? 9 : 5);
        EXPECT_EQ(npc.m_sequenceFrame, mode == 1 ? 0 : 2);
        EXPECT_EQ(npc.m_sequenceLoops, mode == 0 ? 3 : 0);
    }

    SeqType high = FakeDefinitions::frames(2, 2);
    high.m_priority = 8;
    SeqType low = FakeDefinitions::frames(2, 2);
    low.m_priority = 3;
    definitions.sequence(20, high);
    definitions.sequence(21, low);
    Npc npc(1);
    // The steps waiting when a sequence starts are copied into m_sequenceStepsPending, so the
    // length has to be set before the call.
    npc.m_pathLength = 2;
    npc.setSequence(20, 0);
    EXPECT_EQ(npc.m_sequenceStepsPending, 2);
    npc.setSequence(21, 0);
    EXPECT_EQ(npc.m_sequence, 20);  // lower priority never interrupts
    // -1 ends the sequence whatever its priority. After that the low-priority one meets no rival
    // and can start.
    npc.setSequence(-1, 0);
    EXPECT_EQ(npc.m_sequence, -1);
    npc.setSequence(21, 4);
    EXPECT_EQ(npc.m_sequence, 21);
    EXPECT_EQ(npc.m_sequenceDelay, 4);
}

TEST_F(ActorTest, HitsplatSlots) {
    // The arguments are the type, its duration in cycles and the mode that decides what happens
    // when all four slots are taken.
    definitions.hitsplat(1, 70, -1);
    definitions.hitsplat(2, 70, 0);
    definitions.hitsplat(3, 70, 1);
    definitions.hitsplat(4, 70, 7);
    // Fills all four slots with values 10..13. The last argument delays the splat, so the ends are
    // staggered: 100 + 70 + i gives 170..173.
    const auto busy = [](Npc& npc) {
        for (std::int32_t i = 0; i < 4; ++i) npc.addHitsplat(1, 10 + i, -1, -1, 100, i);
    };
    {
        Npc npc(1);
        busy(npc);
        EXPECT_EQ(npc.m_hitsplatValue, (std::array<std::int32_t, 4>{10, 11, 12, 13}));
        EXPECT_EQ(npc.m_hitsplatEndCycle[3], 173);
        npc.addHitsplat(1, 99, -1, -1, 100, 0);  // mode -1: dropped
        EXPECT_EQ(npc.m_hitsplatValue, (std::array<std::int32_t, 4>{10, 11, 12, 13}));
        npc.addHitsplat(2, 99, -1, -1, 100, 0);  // mode 0: earliest end (slot 0)
        EXPECT_EQ(npc.m_hitsplatValue[0], 99);
        npc.addHitsplat(3, 11, -1, -1, 100, 0);  // mode 1: equal to the smallest: dropped
        EXPECT_EQ(npc.m_hitsplatValue, (std::array<std::int32_t, 4>{99, 11, 12, 13}));
        npc.addHitsplat(3, 50, -1, -1, 100, 0);  // mode 1: replaces the smallest
        EXPECT_EQ(npc.m_hitsplatValue[1], 50);
        // Slot 0 holds 99 by now, the largest value of the four, so this mode does not compare
        // values as mode 1 does.
        npc.addHitsplat(4, 77, -1, -1, 100, 0);  // another mode: slot 0
        EXPECT_EQ(npc.m_hitsplatValue[0], 77);
    }
    {
        // Ties go to the lowest slot.
        Npc npc(1);
        for (std::int32_t i = 0; i < 4; ++i) npc.addHitsplat(1, 5, -1, -1, 100, 0);
        npc.addHitsplat(2, 6, -1, -1, 100, 0);
        EXPECT_EQ(npc.m_hitsplatValue[0], 6);
        // The values are now 6, 5, 5, 5. The smallest is 5, first found in slot 1, and 9 is above
        // it.
        npc.addHitsplat(3, 9, -1, -1, 100, 0);
        EXPECT_EQ(npc.m_hitsplatValue[1], 9);
    }
    {
        // A free slot is taken by the rotating next-slot byte; all free resets it.
        Npc npc(1);
        npc.addHitsplat(1, 1, -1, -1, 100, 0);
        npc.addHitsplat(1, 2, -1, -1, 100, 0);
        EXPECT_EQ(npc.m_nextHitsplat, 2);
        npc.addHitsplat(1, 3, -1, -1, 1000, 0);  // all free at 1000
        EXPECT_EQ(npc.m_hitsplatValue[0], 3);
        EXPECT_TRUE(npc.hasActiveHitsplat(1000));
        // The end cycle itself no longer counts: the splat set at 1000 for 70 cycles is active up
        // to 1069.
        EXPECT_FALSE(npc.hasActiveHitsplat(1070));
        npc.addHitsplat(-1, 0, -1, -1, 2000, 0);  // no type: duration 0
        EXPECT_EQ(npc.m_hitsplatEndCycle[0], 2000);
    }
}

TEST_F(ActorTest, HealthBarsKeepFourTypes) {
    // Types 1..4 with drop bytes 10..40; type 5 drops 25, type 6 drops 50.
    for (std::int32_t id = 1; id <= 4; ++id) definitions.healthBar(id, 100, id * 10);
    definitions.healthBar(5, 100, 25);
    definitions.healthBar(6, 100, 50);
    // Lists the type ids in the order the bars are held.
    const auto types = [](const Npc& npc) {
        std::vector<std::int32_t> out;
        for (const auto& bar : npc.m_healthBars) out.push_back(bar->typeId());
        return out;
    };
    Npc npc(1);
    for (std::int32_t id = 1; id <= 4; ++id) npc.addHealthBar(id, 100, 10, 0, 30, 20);
    EXPECT_EQ(types(npc).size(), 4u);
    // A full set gives up a bar only if its drop byte is above the newcomer's. The held ones are
    // 10, 20, 30 and 40, so a newcomer with 50 finds none, while 25 below displaces the 40 of type
    // 4.
    npc.addHealthBar(6, 100, 10, 0, 30, 20);  // nothing drops above 50: not added
    const auto before = types(npc);
    EXPECT_EQ(before.size(), 4u);
    EXPECT_EQ(std::count(before.begin(), before.end(), 6), 0);
    npc.addHealthBar(5, 100, 10, 0, 30, 20);  // drops the first with the largest (40)
    const auto after = types(npc);
    EXPECT_EQ(after.size(), 4u);
    EXPECT_EQ(std::count(after.begin(), after.end(), 4), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), 5), 1);

    npc.removeHealthBar(5);
    EXPECT_EQ(types(npc).size(), 3u);
    // Removal compares the definition object: another cache entry for the
    // same id is another object.
    definitions.healthBar(1, 100, 10);
    npc.removeHealthBar(1);
    EXPECT_EQ(types(npc).size(), 3u);
}

TEST_F(ActorTest, HealthBarUpdatesKeepFourByStart) {
    HealthBar bar(1, nullptr);
    // Start cycle and start health are given the same number here, so the later put at 30 with
    // health 99 can be told from the update it overwrites.
    for (const std::int32_t start : {10, 20, 30, 40}) bar.put(start, start, 0, 5);
    bar.put(5, 5, 0, 5);  // before all four: dropped
    ASSERT_EQ(bar.updates().size(), 4u);
    EXPECT_EQ(bar.updates().front().startCycle, 10);
    bar.put(25, 25, 0, 5);  // after the earliest: the earliest goes
    std::vector<std::int32_t> starts;
    for (const auto& update : bar.updates()) starts.push_back(update.startCycle);
    EXPECT_EQ(starts, (std::vector<std::int32_t>{20, 25, 30, 40}));
    bar.put(30, 99, 1, 2);  // same start: in place
    EXPECT_EQ(bar.updates()[2].startHealth, 99);
    HealthBar empty(1, nullptr);
    empty.put(7, 1, 1, 1);
    // With room left, an earlier start is put in front. Only a full bar drops it, as with the 5
    // above.
    empty.put(3, 1, 1, 1);
    EXPECT_EQ(empty.updates().front().startCycle, 3);
}

TEST_F(ActorTest, AttachmentsStayInKeyOrderPastTheInlineNodes) {
    Npc npc(1);
    // Seven keys in mixed order, each holding twice its key, so the list of values shows the key
    // order.
    for (const std::int32_t key : {50, 10, 40, 20, 30, 60, 5}) npc.setAttachedSlot(key, key * 2);
    EXPECT_EQ(npc.listAttachedIds(), (std::vector<std::int32_t>{10, 20, 40, 60, 80, 100, 120}));
    // An existing key keeps its place and only its value changes: the fourth entry below is 1,
    // between 60 and 100, so the list is ordered by key and not by value.
    npc.setAttachedSlot(40, 1);
    EXPECT_EQ(npc.findAttachedSlot(40), 1);
    npc.removeAttachedSlot(5);
    npc.removeAttachedSlot(60);
    // Removing a key that was never set changes nothing.
    npc.removeAttachedSlot(99);
    EXPECT_EQ(npc.listAttachedIds(), (std::vector<std::int32_t>{20, 40, 60, 1, 100}));
    EXPECT_EQ(npc.findAttachedSlot(5), -1);
}

TEST_F(ActorTest, TablesAndRemovalReleaseAttachments) {
    EXPECT_EQ(client->getNpc(70000), nullptr);
    EXPECT_EQ(client->getNpcIndex(0), -1);
    EXPECT_EQ(client->getNpcIndex(-1), -1);
    // Indices 0 and 2048 are both refused and give no player.
    EXPECT_EQ(client->createPlayer(0), nullptr);
    EXPECT_EQ(client->createPlayer(2048), nullptr);
    const auto player = client->createPlayer(5);
    TileSlotGrid& grid = client->tileSlotGrid();
    const std::int32_t first = grid.allocateEntry();
    const std::int32_t second = grid.allocateEntry();
    // The keys run against the order of allocation: key 1 holds the first entry and key 3 the
    // second. Both must be freed with the player, or their grid entries would stay taken.
    player->setAttachedSlot(3, second);
    player->setAttachedSlot(1, first);
    client->removePlayer(5);
    EXPECT_EQ(client->getPlayer(5), nullptr);
    EXPECT_FALSE(grid.slots().isLive(first));
    EXPECT_FALSE(grid.slots().isLive(second));
    // The freed slots are handed out again.
    EXPECT_EQ(grid.allocateEntry(), first);
    ASSERT_EQ(services->triggers.size(), 1u);
    // The removal runs a single trigger, which carries the index of the removed player, 5.
    EXPECT_EQ(services->triggers[0], (entitytest::TriggerRecord{42, 5, -1, -1}));
    EXPECT_EQ(Client::getPlayerRights(2).iconId, 1);
    EXPECT_FALSE(Client::getPlayerRights(2).ignorable);
    EXPECT_EQ(Client::getPlayerRights(16).iconId, 52);
    EXPECT_EQ(Client::getPlayerRights(9).iconId, 43);
    EXPECT_EQ(Client::getPlayerRights(17).iconId, -1);
}

TEST_F(ActorTest, BusyNpcAndNames) {
    NpcType type;
    type.m_name = "Guard";
    definitions.npc(3, type);
    Npc npc(9);
    EXPECT_FALSE(npc.isBusy(0, -1));
    npc.m_type = getNpcType(3);
    EXPECT_FALSE(npc.isBusy(0, -1));
    // The second argument is compared with the NPC's own index, 9, and not with its type id, 3.
    EXPECT_TRUE(npc.isBusy(0, 9));  // the hint arrow points at it
    EXPECT_EQ(npc.getName(), "Guard");
    npc.m_nameOverride = "Captain";
    EXPECT_EQ(npc.getName(), "Captain");
    // Slot 2 takes group 40. The override alone makes the NPC busy, with no hint arrow on it.
    npc.setHeadIconOverride(2, 40, 1);
    EXPECT_TRUE(npc.isBusy(0, -1));
    EXPECT_EQ(npc.getHeadIconGroups()[2], 40);
}

}  // namespace
}  // namespace mrth::tarnwick

namespace mrth::tarnwick {
namespace {

TEST(ActorModel, ColourOverrideOnlyWhileDue) {
    Npc npc(1);
    npc.m_colourOverrideStartCycle = 10;
    npc.m_colourOverrideEndCycle = 20;
    npc.m_colourOverrideHue = 5;
    npc.m_colourOverrideAmount = 90;
    Model model;
    // The start cycle is included and the end is not: 9 and 20 lie just outside 10..20, and cycle
    // 10 below is the first that colours.
    for (const std::int32_t cycle : {9, 20}) {
        SCOPED_TRACE(cycle);
        // A leftover amount, to show that the call clears it outside the period. A model used
        // again would otherwise keep the old colour.
        model.m_overrideAmount = 1;
        npc.applyColourOverride(model, cycle, 12);
        EXPECT_EQ(model.m_overrideAmount, 0);
    }
    npc.applyColourOverride(model, 10, 12);
    EXPECT_EQ(model.m_overrideAmount, 90);
    EXPECT_EQ(model.m_overrideHue, 5);
    EXPECT_EQ(model.m_overrideFaceCount, 12);
    EXPECT_EQ(npc.getModel(10), nullptr);  // no type
}

}  // namespace
}  // namespace mrth::tarnwick

namespace mrth::tarnwick {
namespace {

TEST_F(ActorTest, ScriptsAttachToAPlayerUntilItIsRemoved) {
    const auto player = client->createPlayer(5);
    std::string error;
    // Of the five numbers pushed, 4 becomes the key of the attachment and 30 the width of its root
    // component. The op leaves one result, the slot, or -1.
    std::shared_ptr<ClientScript> script = ClientScript::decode(
        mrth::test::AssembleScriptOrDie("push_int 4\npush_int 1\npush_int 30\npush_int 20\n"
                                        "push_int 0\nop 7203 0\nreturn"),
        error);
    ASSERT_TRUE(script) << error;
    // The key, the cache entry and the event's first argument must agree, since the event names
    // its script by that number. It is set here because the next line moves the script away.
    script->key = 960;
    client->scriptLoader().cache().put(960, std::move(script));
    ScriptVM& vm = client->scriptVM();
    ScriptEvent event;
    event.args.emplace_back(960);
    // The op attaches to the active player, so the index has to be set before the script runs.
    vm.setActivePlayer(5);
    vm.runScriptEvent(event);
    ASSERT_EQ(vm.status.Code(), 0) << vm.status.Message();
    ASSERT_EQ(vm.intStackSize, 1);
    const std::int32_t slot = vm.intStack[0];
    EXPECT_EQ(player->findAttachedSlot(4), slot);
    const AttachedInterfaceHost& overlays = client->attachedInterfaces();
    EXPECT_TRUE(overlays.isLive(slot));
    EXPECT_EQ(overlays.anchorMode(slot), AttachedInterfaceHost::AnchorAbove);
    EXPECT_EQ(client->tileSlotGrid().slots().root(slot)->rawWidth, 30);

    // Removing the player also ends the overlay, not just the player's record of it. The VM still
    // has index 5 as its active player, which now leads to nobody.
    client->removePlayer(5);
    EXPECT_FALSE(overlays.isLive(slot));
    // Without the player the op gives -1.
    vm.runScriptEvent(event);
    // The size is 1 again and not 2: the result of the first run is gone, and the op gives a
    // result even when it fails.
    ASSERT_EQ(vm.intStackSize, 1);
    EXPECT_EQ(vm.intStack[0], -1);
}

}  // namespace
}  // namespace mrth::tarnwick
