// Entity stepping: speeds and poses, stalls and held sequences, the bounds
// reset, facing and the frames of poses and sequences with their sounds.
#include "entityupdates/PlayerInfoEncoder.h"
#include "modelrecorder/RecordingModelOperations.h"
#include "tarnwick/morvith3/world/ServerPacketSource.h"
#include "tarnwick/morvith3/world/tests/EntityTestSupport.h"
#include "tarnwick/morvith3/world/tests/WorldTestSupport.h"
#include "web/GamePreferences.h"

namespace mrth::tarnwick {
namespace {

using entitytest::EntityFixture;
using entitytest::FakeDefinitions;

constexpr std::int32_t WalkSeq = 1;
constexpr std::int32_t RunSeq = 2;
constexpr std::int32_t StandSeq = 3;
// Angles fill a circle of 2048 with 0 south and 1024 north, so east is three quarters of the way
// round.
constexpr std::int32_t East = 1536;

class SteppingTest : public EntityFixture {
protected:
    SteppingTest() {
        // Past the forced-movement cycles of a new actor (0).
        client->setCycleCount(100);
        definitions.sequence(WalkSeq, FakeDefinitions::frames(4, 5));
        definitions.sequence(RunSeq, FakeDefinitions::frames(4, 5));
        definitions.sequence(StandSeq, FakeDefinitions::frames(4, 5));
    }
    // An NPC of the default (turn-aware) type on (50, 50), facing east.
    std::shared_ptr<Npc> walker() {
        NpcType type;
        definitions.npc(1, type);
        auto npc = std::make_shared<Npc>(1);
        npc->m_type = getNpcType(1);
        npc->m_standAnim = StandSeq;
        npc->m_walkAnim = WalkSeq;
        npc->m_runAnim = RunSeq;
        npc->addPathStep(50, 50, true);
        // Both angles point east, so a step east needs no turn; a turn would slow the first cycle,
        // as TurningOnASingleStepMovesTwo shows.
        npc->m_orientation = East;
        npc->m_targetOrientation = East;
        return npc;
    }
    void queueEast(Npc& npc, std::int32_t steps, std::int8_t kind) {
        // Each call goes on from the tile the last one reached, so four steps from tile 50 queue
        // tiles 51 to 54. Direction 4 is east.
        for (std::int32_t i = 1; i <= steps; ++i) npc.addPathStepInDirection(4, kind);
    }
};

// Speeds are in fine units a cycle, with 128 units to a tile. One queued walk step gives 4 and
// four of them give 8; a run step doubles the figure and a slow step halves it, so the cases come
// to 8, 8, 16 and 2.
TEST_F(SteppingTest, SpeedGrowsWithQueuedStepsAndKind) {
    auto npc = walker();
    queueEast(*npc, 4, Actor::SpeedWalk);
    const std::int32_t start = npc->m_fineX;
    client->stepActor(*npc);
    EXPECT_EQ(npc->m_fineX - start, 8);
    EXPECT_EQ(npc->m_movementAnim, RunSeq);

    auto runner = walker();
    queueEast(*runner, 1, Actor::SpeedRun);
    client->stepActor(*runner);
    // walker() puts its NPCs on the same tile, so the first one's start serves here too.
    EXPECT_EQ(runner->m_fineX - start, 8);  // 4 doubled

    auto fast = walker();
    queueEast(*fast, 4, Actor::SpeedRun);
    client->stepActor(*fast);
    EXPECT_EQ(fast->m_fineX - start, 16);

    auto slow = walker();
    queueEast(*slow, 1, Actor::SpeedSlow);
    client->stepActor(*slow);
    EXPECT_EQ(slow->m_fineX - start, 2);
}

TEST_F(SteppingTest, TurningOnASingleStepMovesTwo) {
    auto npc = walker();
    npc->m_orientation = 0;  // facing south, stepping east
    queueEast(*npc, 1, Actor::SpeedWalk);
    const std::int32_t start = npc->m_fineX;
    client->stepActor(*npc);
    EXPECT_EQ(npc->m_fineX - start, 2);
    EXPECT_EQ(npc->m_targetOrientation, East);
    // East is 1536 up from 0 but only 512 down, so the angle falls by 32 and wraps below 0 to
    // 2016.
    EXPECT_EQ(npc->m_orientation, 2048 - 32);  // turned the short way by the turn speed
}

TEST_F(SteppingTest, FarTargetIsReachedAtOnce) {
    auto npc = walker();
    // Tile 53 is three tiles or 384 fine units away, too far to walk. The NPC is put on the tile's
    // centre, 107 * 64 = 6848, and the step leaves the queue.
    npc->pushPathStep(53, 50, Actor::SpeedWalk);
    client->stepActor(*npc);
    EXPECT_EQ(npc->m_fineX, (2 * 53 + 1) * 64);
    EXPECT_EQ(npc->m_pathLength, 0);
}

TEST_F(SteppingTest, StationaryModeZeroStallsThenCatchesUp) {
    SeqType seq = FakeDefinitions::frames(2, 1);
    seq.m_stationaryMode = 0;
    definitions.sequence(40, seq);
    auto npc = walker();
    // The sequence starts while the path is empty, so it has no steps pending and m_stationaryMode
    // decides. With the steps queued first, as in the next test, they would count as pending.
    npc->setSequence(40, 0);
    queueEast(*npc, 2, Actor::SpeedWalk);
    const std::int32_t start = npc->m_fineX;
    client->stepActor(*npc);
    EXPECT_EQ(npc->m_fineX, start);
    EXPECT_EQ(npc->m_stallCycles, 1);
    while (npc->m_sequence != -1) client->stepActor(*npc);
    const std::int32_t stalled = npc->m_stallCycles;
    EXPECT_GT(stalled, 1);
    const std::int32_t before = npc->m_fineX;
    // The sequence is over and the path still holds its steps. Lost time is made up at 8 units a
    // cycle, twice the base walking speed, and this cycle takes one from m_stallCycles.
    client->stepActor(*npc);
    EXPECT_EQ(npc->m_fineX - before, 8);
    EXPECT_EQ(npc->m_stallCycles, stalled - 1);
}

TEST_F(SteppingTest, MovingModeOneWaitsForTheQueuedSteps) {
    SeqType seq = FakeDefinitions::frames(3, 1);
    seq.m_movingMode = 1;
    seq.m_stationaryMode = 2;
    definitions.sequence(41, seq);
    auto npc = walker();
    queueEast(*npc, 3, Actor::SpeedWalk);
    // Comes after the steps are queued, so m_sequenceStepsPending takes the path length of 3.
    npc->setSequence(41, 0);
    EXPECT_EQ(npc->m_sequenceStepsPending, 3);
    std::int32_t ticks = 0;
    // The cap of 1000 ends the loop if the path never empties. While steps are pending, the
    // sequence is held on frame 0 with its delay at 1.
    while (npc->m_pathLength > 0 && ticks < 1000) {
        client->stepActor(*npc);
        ++ticks;
        if (npc->m_sequenceStepsPending > 0) {
            EXPECT_EQ(npc->m_sequenceFrame, 0);
            EXPECT_EQ(npc->m_sequenceDelay, 1);
        }
    }
    EXPECT_EQ(npc->m_sequenceStepsPending, 0);
    client->stepActor(*npc);  // the delay runs out
    client->stepActor(*npc);
    client->stepActor(*npc);
    // Either count above 0 shows that the sequence has started, without fixing how far it has got.
    EXPECT_GT(npc->m_sequenceFrame + npc->m_sequenceFrameCycle, 0);
}

TEST_F(SteppingTest, OutOfBoundsResetsToThePathHead) {
    auto npc = walker();
    npc->m_sequence = 40;
    npc->m_spotAnim = 3;
    npc->pushPathStep(51, 50, Actor::SpeedWalk);
    // 13184 is 103 * 128, the lower edge of tile 103, and already counts as out of bounds.
    npc->m_fineX = 13184;
    npc->m_forceMoveEndCycle = -1;
    client->stepActor(*npc);
    EXPECT_EQ(npc->m_fineX, (2 * 51 + 1) * 64);
    EXPECT_EQ(npc->m_pathLength, 0);
    EXPECT_EQ(npc->m_sequence, -1);
    EXPECT_EQ(npc->m_spotAnim, -1);

    // The local player already below 1536.
    const auto local = client->createPlayer(LocalIndex);
    local->teleport(11, 50);  // fine 1472
    // The reset goes to the path head, which is the tile the player is already on, so the position
    // stays at (2 * 11 + 1) * 64 = 1472. The sequence is set afterwards because its loss is what
    // shows the reset.
    client->stepActor(*local);
    EXPECT_EQ(local->m_fineX, 1472);
    local->m_sequence = 5;
    client->stepActor(*local);
    EXPECT_EQ(local->m_sequence, -1);
    // Three frames of 10 cycles, so one step cannot bring the sequence to its end. The other
    // player stands on the same tile and keeps it, because the limit of 1536, or 12 tiles, is not
    // applied to other players.
    definitions.sequence(5, FakeDefinitions::frames(3, 10));
    const auto other = client->createPlayer(2);
    other->teleport(11, 50);
    other->m_sequence = 5;
    client->stepActor(*other);
    EXPECT_EQ(other->m_sequence, 5);
}

TEST_F(SteppingTest, FacingTheTileUnderTheCentreKeepsTheOrientation) {
    auto npc = walker();
    npc->m_orientation = 300;
    npc->m_targetOrientation = 300;
    // This is a world coordinate, so the region base is added to the NPC's own tile. The distance
    // is 0 on both axes and gives no angle to turn to, yet the request is used up and becomes
    // none.
    npc->m_faceCoord = Coord(0, BaseX + 50, BaseY + 50);
    client->stepActor(*npc);
    EXPECT_EQ(npc->m_orientation, 300);
    EXPECT_EQ(npc->m_faceCoord, Coord());

    npc->m_faceCoord = Coord(0, BaseX + 50, BaseY + 60);  // north
    // At the turn speed of 32 a cycle, one step from 300 would not reach north.
    npc->m_faceInstantly = true;
    client->stepActor(*npc);
    EXPECT_EQ(npc->m_orientation, 1024);
}

TEST_F(SteppingTest, PoseLoopsAndQueuesFrameSounds) {
    // The area-sound volume comes from the preferences.
    ASSERT_TRUE(client->parseStartupArguments(worldtest::StartList({"1", "local"})));
    // Sound 5, two loops, a range of 3 tiles.
    constexpr std::int32_t Word = 5 << 8 | 2 << 4 | 3;
    SeqType pose = FakeDefinitions::frames(2, 1);
    pose.m_frameSounds = {0, Word};
    // Takes the place of the StandSeq from the constructor, so the standing NPC plays these
    // frames. The word of frame 0 is 0 and stays silent.
    definitions.sequence(StandSeq, pose);
    auto npc = walker();
    std::vector<std::int32_t> frames;
    for (std::int32_t i = 0; i < 6; ++i) {
        client->stepActor(*npc);
        frames.push_back(npc->m_movementFrame);
    }
    // Two rounds of 0, 1, 0. Frame 1 is entered in the second and the fifth cycle, which makes the
    // two queued sounds.
    EXPECT_EQ(frames, (std::vector<std::int32_t>{0, 1, 0, 0, 1, 0}));
    const SoundEffectQueue& queue = client->soundEffectQueue();
    ASSERT_EQ(queue.count(), 2);
    EXPECT_EQ(queue.id(0), 5);
    EXPECT_EQ(queue.loops(0), 2);
    EXPECT_EQ(queue.delay(0), 0);
    // The NPC stands on tile (50, 50).
    EXPECT_EQ(queue.position(0), 50 << 16 | 50 << 8 | 3);
}

// Frame and skeletal sounds queue only while the queue has room and area
// sounds are on; a word of 0 is no sound.
TEST_F(SteppingTest, FrameSoundsNeedRoomAndTheAreaVolume) {
    ASSERT_TRUE(client->parseStartupArguments(worldtest::StartList({"1", "local"})));
    SeqType frames = FakeDefinitions::frames(3, 1);
    // Two words for three frames: frame 0 has sound 1 with one loop and range 0, frame 1 has none,
    // and frame 2 lies past the end.
    frames.m_frameSounds = {1 << 8 | 1 << 4, 0};
    SeqType skeletal;
    skeletal.m_skeletalSounds = {{4, 2 << 8 | 1 << 4 | 1}};
    client->queueFrameSound(frames, 0, 64, 192);
    client->queueFrameSound(frames, 1, 64, 64);   // 0: none
    client->queueFrameSound(frames, 2, 64, 64);   // past the list
    client->queueSkeletalSound(skeletal, 4, 192, 64);
    client->queueSkeletalSound(skeletal, 5, 64, 64);
    SoundEffectQueue& queue = client->soundEffectQueue();
    ASSERT_EQ(queue.count(), 2);
    // The fine position (64, 192) is tile (0, 1), since 192 / 128 rounds down to 1.
    EXPECT_EQ(queue.position(0), 0 << 16 | 1 << 8 | 0);
    EXPECT_EQ(queue.id(1), 2);
    EXPECT_EQ(queue.position(1), 1 << 16 | 0 << 8 | 1);

    (void)client->gamePreferences()->ambientVolume().set(0, Notify::No);
    client->queueFrameSound(frames, 0, 64, 64);
    client->queueSkeletalSound(skeletal, 4, 64, 64);
    EXPECT_EQ(queue.count(), 2);
    (void)client->gamePreferences()->ambientVolume().set(50, Notify::No);
    // append() returns false once the queue is full, which ends the loop. The last entry must
    // still be sound 9 afterwards.
    while (queue.append(9, 1, 0, 0)) {
    }
    client->queueFrameSound(frames, 0, 64, 64);
    client->queueSkeletalSound(skeletal, 4, 64, 64);
    EXPECT_EQ(queue.count(), SoundEffectQueue::Capacity);
    EXPECT_EQ(queue.id(SoundEffectQueue::Capacity - 1), 9);
}

// A skeletal animation that cannot be made yet (its file is still coming)
// is asked for again on every logged-in cycle, also once nothing plays it,
// until it loads.
TEST_F(SteppingTest, SkeletalAnimationsNotFoundAreAskedAgainEachCycle) {
    constexpr std::int32_t SkeletalSeq = 20;
    constexpr std::int32_t AnimationId = 7;
    mrth::test::RecordingModelOperations recorder;
    installModelOperations(&recorder);
    // This cache outlives a test, and an animation left in it could be answered without the load
    // that is counted here.
    animationCaches().m_skeletal.clear();
    SeqType skeletal;
    skeletal.m_skeletalId = AnimationId;
    skeletal.m_skeletalEnd = 10;
    skeletal.m_movingMode = 0;
    skeletal.m_stationaryMode = 0;
    definitions.sequence(SkeletalSeq, skeletal);
    auto npc = walker();
    npc->setSequence(SkeletalSeq, 0);
    const auto asked = [&] { return recorder.count("loadSkeletal 7"); };

    client->stepActor(*npc);
    EXPECT_EQ(asked(), 1u);
    EXPECT_EQ(client->skeletalRetryIds(), (std::vector<std::int32_t>{AnimationId}));
    client->stepActor(*npc);  // listed: the cycle asks for it
    EXPECT_EQ(asked(), 1u);

    // With nothing playing the sequence, a further request can only come from the retry list in
    // runGameCycle().
    npc->m_sequence = -1;
    InProcessPacketQueue packets;  // connected, nothing comes
    client->setServerPacketSource(&packets);
    client->setGameState(Client::GameStateInGame);
    client->runGameCycle();
    EXPECT_EQ(asked(), 2u);
    EXPECT_EQ(client->skeletalRetryIds(), (std::vector<std::int32_t>{AnimationId}));
    recorder.addSkeletalAnimation(AnimationId, false, false);  // came; loading
    // The third request succeeds and takes the id off the list, so the cycle after it asks for
    // nothing.
    client->runGameCycle();
    EXPECT_EQ(asked(), 3u);
    EXPECT_TRUE(client->skeletalRetryIds().empty());
    client->runGameCycle();
    EXPECT_EQ(asked(), 3u);

    // packets and recorder are locals, while the client and the cache outlive them, so they are
    // detached here. The test uses EXPECT and not ASSERT, so a failed check still reaches these
    // lines.
    client->setServerPacketSource(nullptr);
    animationCaches().m_skeletal.clear();
    installModelOperations(nullptr);
}

TEST_F(SteppingTest, StepPlayersRunsTriggerFortyNineOnMoves) {
    test::PlayerInfoEncoder encoder;
    Buffer init = packetOf(encoder.encodeInit(LocalIndex, 0, BaseX + 50, BaseY + 50, {}));
    ASSERT_TRUE(client->initPlayerInfo(init));
    const auto local = client->localPlayer();
    ASSERT_NE(local, nullptr);
    local->pushPathStep(53, local->m_pathY[0], Actor::SpeedWalk);
    // Drops whatever the setup recorded, so the one trigger counted below comes from
    // stepPlayers().
    services->triggers.clear();
    client->stepPlayers();
    ASSERT_EQ(services->triggers.size(), 1u);
    EXPECT_EQ(services->triggers[0].trigger, EntityServices::TriggerPlayerMoved);
}

}  // namespace
}  // namespace mrth::tarnwick
