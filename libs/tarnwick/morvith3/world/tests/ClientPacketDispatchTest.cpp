// The server-packet dispatcher and the logged-in cycle over an in-process
// queue, the packets built by the fake game server's encoders and what the
// client sends caught by the recording seams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ClientScriptTestSupport.h"
#include "StateTestSupport.h"
#include "core/Report.h"
#include "gameserver/ClientPacketFields.h"
#include "gameserver/ServerPacketEncoder.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/Coord.h"
#include "tarnwick/morvith3/world/EntityServices.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/ServerValueState.h"
#include "tarnwick/morvith3/world/SocialServices.h"
#include "tarnwick/morvith3/world/ClientWorldMapServices.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"
#include "tarnwick/morvith3/world/camera/ViewCamera.h"
#include "web/ClientPreferences.h"
#include "web/GamePreferences.h"
#include "tarnwick/morvith3/world/OverlaySpriteCache.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/world/ClientCameraWorld.h"
#include "tarnwick/morvith3/world/ServerPacketSource.h"

namespace mrth::tarnwick {
namespace {

namespace sp = mrth::test::serverpacket;
using worldtest::CallLog;

// The three recorders below append plain text to one CallLog held by reference, so a test can
// compare the order of calls across different services. The log has to outlive the client that
// owns the recorder.
class LoggingSocial final : public SocialServices {
public:
    explicit LoggingSocial(CallLog& log) : m_log(log) {}
    void sortFriendChannelUsers() override { m_log.push_back("sort channel"); }
    void processLoginNotifications() override { m_log.push_back("login notices"); }

private:
    CallLog& m_log;
};

class LoggingWorldMap final : public ClientWorldMapServices {
public:
    LoggingWorldMap(Client& client, CallLog& log) : ClientWorldMapServices(client), m_log(log) {}
    // Records the call first, then runs the real render. Without the forward, renderedLevel()
    // would not change and the redraw test below could not see the result.
    void renderMinimap(std::int32_t plane) override {
        m_log.push_back("minimap " + std::to_string(plane));
        ClientWorldMapServices::renderMinimap(plane);
    }

private:
    CallLog& m_log;
};

// The script triggers the world asks for, in one log with the rest.
class LoggingEntities final : public EntityServices {
public:
    explicit LoggingEntities(CallLog& log) : m_log(log) {}
    void setScriptActivePlayer(std::int32_t index) override {
        m_log.push_back("active player " + std::to_string(index));
    }
    void setScriptActiveCoord(const Coord& coord) override {
        m_log.push_back("active coord " + std::to_string(coord.plane) + " " +
                        std::to_string(coord.x) + " " + std::to_string(coord.y));
    }
    // Writes trigger, id and category in that order, so a position change reads "trigger 48 -1 -1"
    // in the log.
    void runTriggerScript(std::int32_t trigger, std::int32_t id, std::int32_t category) override {
        m_log.push_back("trigger " + std::to_string(trigger) + " " + std::to_string(id) + " " +
                        std::to_string(category));
    }

private:
    CallLog& m_log;
};

// Puts the client in game before each test and feeds it packets through the in-process queue. Use
// queue() with client.tick() to test a whole cycle, and handle() to test the dispatcher alone.
class PacketDispatch : public worldtest::StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        enter(Client::GameStateInGame);
    }
    // Builds the body as the dispatcher expects it, with the position back at 0 so that reading
    // starts at the first byte. An empty body skips the append, since data() of an empty vector
    // may be null.
    void queue(int type, const std::vector<std::uint8_t>& bytes) {
        Buffer body(bytes.size());
        if (!bytes.empty()) body.appendBytes(bytes.data(), bytes.size());
        body.setPosition(0);
        packets.push(type, std::move(body));
    }
    void queue(const mrth::test::ServerPacket& packet) { queue(packet.first, packet.second); }
    // Queues the packet and handles it alone.
    bool handle(const mrth::test::ServerPacket& packet) {
        // The dispatcher takes one packet per call, so the result belongs to this packet only if
        // the queue was empty before. A false result can mean a refused packet, an ended session
        // or an empty queue, so tests check the game state beside it.
        queue(packet);
        return client.processServerPacket();
    }
    // Picks the outgoing packets out of the shared log, in sending order. An entry reads "packet
    // 79: 12 182 ...", the type and then the body bytes in decimal.
    std::vector<std::string> sent() const {
        std::vector<std::string> out;
        for (const std::string& entry : log)
            if (entry.rfind("packet ", 0) == 0) out.push_back(entry);
        return out;
    }
};

TEST_F(PacketDispatch, AtMostOneHundredPacketsATick) {
    // One tick handles 100 of the 150 packets and leaves 50 queued. The second tick handles those,
    // and the tick count goes on from 100 to 150.
    for (int i = 0; i < 150; ++i) queue(sp::serverTick());
    client.tick();
    EXPECT_EQ(client.serverView().serverTicks, 100);
    EXPECT_EQ(packets.size(), 50u);
    client.tick();
    EXPECT_EQ(client.serverView().serverTicks, 150);
    EXPECT_GE(client.lastPacketMs(), 0);
}

TEST_F(PacketDispatch, UnknownTypeDisconnectsAndIgnoredTypesAreConsumed) {
    // Types 6 and 42 are accepted whatever their bodies hold: each call takes one packet and
    // returns true, and the session goes on.
    queue(6, {1, 2, 3});
    queue(42, {9});
    EXPECT_TRUE(client.processServerPacket());
    EXPECT_TRUE(client.processServerPacket());
    EXPECT_EQ(client.gameState(), Client::GameStateInGame);
    EXPECT_FALSE(client.processServerPacket());  // nothing queued, still connected
    EXPECT_EQ(client.gameState(), Client::GameStateInGame);

    // Raises serverTicks to 1 first, so that the 0 below shows the count being reset and not
    // merely left alone.
    queue(sp::serverTick());
    // An unknown type still returns true, as the packet was taken from the queue. The disconnect
    // shows only in the game state, unlike a body that is too short, which returns false.
    queue(108, {});
    EXPECT_TRUE(client.processServerPacket());
    EXPECT_TRUE(client.processServerPacket());
    EXPECT_EQ(client.gameState(), Client::GameStateTitleScreen);
    EXPECT_EQ(client.serverView().serverTicks, 0);
    EXPECT_FALSE(client.processServerPacket());
}

TEST_F(PacketDispatch, ABodyTooShortIsRefused) {
    // Bodies a byte short of each type's fields.
    for (mrth::test::ServerPacket packet :
         {sp::destination(1, 2), sp::ping(1, 2), sp::cameraSnap(4), sp::soundEffect(1, 2, 3),
          sp::npcSequence(1, 2, 3), sp::machineIdentifier({}), sp::npcHeadIcon(1, 2, 3, 4)}) {
        SCOPED_TRACE(packet.first);
        // A refused body sends the client to the title screen, so each round has to enter the game
        // again before the next packet.
        enter(Client::GameStateInGame);
        // Dropping the last byte leaves the type right and the final field incomplete, so the
        // refusal comes from the length and not from an unknown type.
        packet.second.pop_back();
        EXPECT_FALSE(handle(packet));
        EXPECT_EQ(client.gameState(), Client::GameStateTitleScreen);
    }
    // Reading less than the body is fine.
    enter(Client::GameStateInGame);
    EXPECT_TRUE(handle(sp::hintArrow(1, 77)));
    EXPECT_EQ(client.gameState(), Client::GameStateInGame);
    EXPECT_EQ(client.serverView().hintArrow.npcIndex, 77);
}

TEST_F(PacketDispatch, ZoneAndViewFields) {
    // Raw bytes fix the wire order without the encoder: y comes first, then x. The second byte
    // decodes as 128 - b, so 0x7F gives 128 - 127 = 1, and 0x80 gives 0.
    queue(58, {0x80, 0x7F});
    EXPECT_TRUE(client.processServerPacket());
    EXPECT_EQ(client.serverView().zoneY, 0);
    EXPECT_EQ(client.serverView().zoneX, 1);
    EXPECT_TRUE(handle(sp::zoneClear(16, 24)));
    EXPECT_EQ(client.serverView().zoneX, 16);
    EXPECT_EQ(client.serverView().zoneY, 24);
    // The batch carries its own zone, which replaces the 16, 24 of the packet before. Its two
    // updates have bodies of different lengths, 2 and 4 bytes, and both have to be read through
    // for the batch to be accepted.
    EXPECT_TRUE(handle(sp::zoneBatch(8, 40, {{9, {1, 2}}, {3, {1, 2, 3, 4}}})));
    EXPECT_EQ(client.serverView().zoneX, 8);
    EXPECT_EQ(client.serverView().zoneY, 40);
    // An update kind that does not exist refuses the batch.
    EXPECT_FALSE(handle(sp::zoneBatch(8, 40, {{11, {}}})));
    EXPECT_EQ(client.gameState(), Client::GameStateTitleScreen);
    enter(Client::GameStateInGame);

    // 255 on an axis is stored as 0, and each axis is treated by itself: x becomes 0 while y keeps
    // its 7.
    EXPECT_TRUE(handle(sp::destination(255, 7)));
    EXPECT_EQ(client.serverView().destinationX, 0);
    EXPECT_EQ(client.serverView().destinationY, 7);

    EXPECT_TRUE(handle(sp::minimapState(2)));
    EXPECT_EQ(client.minimap().state(), 2);
}

TEST_F(PacketDispatch, ScriptedCamera) {
    // Not scripted yet: the move's bytes are not read and nothing changes.
    const CameraState& camera = client.viewCamera().state();
    EXPECT_TRUE(handle(sp::cameraMove(1, 2, 3, 4)));
    EXPECT_EQ(camera.scriptedMoving, 0);
    EXPECT_EQ(camera.moveBaseSpeed, 0);

    EXPECT_TRUE(handle(sp::cameraPosition({10, 10, 0, 5, 100})));
    EXPECT_EQ(camera.scripted, 1);
    // Tiles are 128 units wide and the camera stands at a tile's centre: 10 * 128 + 64 = 1344.
    // With a per-mille value of 100 the camera is placed at once.
    EXPECT_EQ(camera.x, 10 * 128 + 64);
    EXPECT_EQ(camera.y, 10 * 128 + 64);
    EXPECT_EQ(camera.positionTileX, 10);
    EXPECT_EQ(camera.movePerMille, 100);

    const std::int32_t yawBefore = camera.yaw;
    // 99 is just under the value that aims at once. The tile and the rate are stored, and the yaw
    // stays until the same target comes with 100.
    EXPECT_TRUE(handle(sp::cameraTarget({20, 10, 0, 5, 99})));
    EXPECT_EQ(camera.lookTileX, 20);
    EXPECT_EQ(camera.anglePerMille, 99);
    EXPECT_EQ(camera.yaw, yawBefore);  // stored, not aimed

    // Due east and far below the camera: yaw a quarter turn, pitch clamped.
    EXPECT_TRUE(handle(sp::cameraTarget({20, 10, 0, 5, 100})));
    // The target is 10 tiles east, 10 * 128 = 1280 units, with no y difference. The angle is pi /
    // 2, times -325.949 gives -511.9995, which the cast cuts to -511; masked to the 2048 steps of
    // a full turn it is 1537.
    const std::int32_t expectedYaw =
        static_cast<std::int32_t>(std::atan2(1280.0, 0.0) * -325.949) & 0x7FF;
    EXPECT_EQ(camera.yaw, expectedYaw);
    // 128 is the lower limit of the pitch. The target at height 60000 below reaches the upper one,
    // 383.
    EXPECT_EQ(camera.pitch, 128);
    EXPECT_TRUE(handle(sp::cameraTarget({20, 10, 60000, 5, 100})));
    EXPECT_EQ(camera.pitch, 383);

    EXPECT_TRUE(handle(sp::cameraShake(0, 1, 1, 1)));
    // The same move that was ignored at the start is taken now, because the position packet made
    // the camera scripted. Its four values land in the fields in the order given.
    EXPECT_TRUE(handle(sp::cameraMove(1, 2, 3, 4)));
    EXPECT_EQ(camera.scriptedMoving, 1);
    EXPECT_EQ(camera.moveBaseSpeed, 1);
    EXPECT_EQ(camera.movePerMille, 2);
    EXPECT_EQ(camera.angleBaseSpeed, 3);
    EXPECT_EQ(camera.anglePerMille, 4);
    // Channel 0 is off after the move, although a shake packet for it came just before.
    EXPECT_EQ(camera.shakes[0].enabled, 0);
    // Release clears the scripted flag and the move flag together, so a move in progress does not
    // outlive the script.
    EXPECT_TRUE(handle(sp::cameraRelease()));
    EXPECT_EQ(camera.scripted, 0);
    EXPECT_EQ(camera.scriptedMoving, 0);
}

TEST_F(PacketDispatch, TilePositionEchoesTheSnapValueOnlyForTheCamera) {
    // Four different bytes make the byte order visible in the sent packet.
    EXPECT_TRUE(handle(sp::cameraSnap(0x01020304)));
    log.clear();
    // x is 3254 = 12 * 256 + 182, and plane 1 gives 128 - 1 = 127. y is 3181 = 12 * 256 + 109,
    // whose low byte goes out as 109 + 128 = 237. With the last argument false, the four bytes of
    // the snap value are zeros.
    client.sendTilePosition(3254, 3181, 1, true);
    client.sendTilePosition(3254, 3181, 3, false);
    // x short, plane 128 - p, the value in middle-endian order, y + 128 low.
    EXPECT_EQ(sent(), (std::vector<std::string>{"packet 79: 12 182 127 2 1 4 3 12 237",
                                                "packet 79: 12 182 125 0 0 0 0 12 237"}));
}

TEST_F(PacketDispatch, TheCameraReadsTheClientsDragAndAngles) {
    ClientCameraWorld world(client);
    // The adapter asks the gesture handler each time: state 12 counts as dragging the camera and
    // state 0 does not.
    client.gestureHandler().setState(12);
    EXPECT_TRUE(world.draggingCamera());
    client.gestureHandler().setState(0);
    EXPECT_FALSE(world.draggingCamera());
    EXPECT_EQ(world.freeCameraReportLevel(), client.account().rightsLevel);

    // The script setter and the camera packet read the camera's own angles.
    client.setCameraAngles(500, 2049);
    EXPECT_EQ(client.viewCamera().state().pitchBase, 383);
    EXPECT_EQ(client.cameraPitch(), 383);
    EXPECT_EQ(client.cameraYaw(), 1);

    // Scripts set the free camera's speeds through the client flags.
    client.scriptFlags().cameraTurnRate = 20;
    client.scriptFlags().cameraTurnRateAlt = 9;
    // The flags reach the camera during the tick; setting them alone is not what the checks below
    // rely on.
    client.tick();
    EXPECT_EQ(client.viewCamera().state().freeSpeed, 20);
    EXPECT_EQ(client.viewCamera().state().slowFreeSpeed, 9);
}

TEST_F(PacketDispatch, CameraPacketsReachTheViewCamera) {
    const CameraState& camera = client.viewCamera().state();
    // Channel 5 is outside the table, whose last entry in use here is 4. The packet is still
    // accepted, and no channel starts shaking.
    EXPECT_TRUE(handle(sp::cameraShake(5, 1, 2, 3)));
    for (const CameraShakeChannel& shake : camera.shakes) EXPECT_EQ(shake.enabled, 0);
    EXPECT_TRUE(handle(sp::cameraShake(4, 7, 8, 9)));
    EXPECT_EQ(camera.shakes[4].enabled, 1);
    EXPECT_EQ(camera.shakes[4].intensity, 7);
    EXPECT_EQ(camera.shakes[4].amplitude, 8);
    EXPECT_EQ(camera.shakes[4].speed, 9);

    // A snap is asked for only in the free mode the mode packet selects, and
    // only when the value changes.
    EXPECT_TRUE(handle(sp::cameraSnap(5)));
    EXPECT_EQ(camera.snapRequested, 0);
    EXPECT_TRUE(handle(sp::cameraMode(1)));
    EXPECT_EQ(camera.mode, 1);
    EXPECT_TRUE(handle(sp::cameraSnap(5)));
    EXPECT_EQ(camera.snapRequested, 0);
    EXPECT_TRUE(handle(sp::cameraSnap(6)));
    EXPECT_EQ(camera.snapRequested, 1);
    EXPECT_EQ(client.serverView().cameraSnapValue, 6);

    // Packet 29 reports the angles the camera has, as scripts set them.
    client.setCameraAngles(300, 1000);
    EXPECT_EQ(client.cameraPitch(), 300);
    EXPECT_EQ(client.cameraYaw(), 1000);
}

TEST_F(PacketDispatch, DestinationGoesThroughSetDestination) {
    // Replaces the entity services so that the trigger scripts land in the log, where logged() can
    // find them.
    client.setEntityServices(std::make_unique<LoggingEntities>(log));
    // Storing the new tile runs trigger 47, with -1 for both id and category. The 255 for y is
    // stored as 0.
    EXPECT_TRUE(handle(sp::destination(12, 255)));
    EXPECT_EQ(client.serverView().destinationX, 12);
    EXPECT_EQ(client.serverView().destinationY, 0);
    EXPECT_TRUE(logged("trigger 47 -1 -1")) << ::testing::PrintToString(log);
    // The same tile again runs nothing.
    log.clear();
    EXPECT_TRUE(handle(sp::destination(12, 255)));
    EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
}

// Kinds 2 to 6 all point at a tile and are stored as kind 2; the kind sent only picks the point
// within the 128-unit tile. Kind 2 is the centre, 3 and 4 the low and high x edges, 5 and 6 the
// low and high y edges.
TEST_F(PacketDispatch, HintArrowKinds) {
    struct Case {
        int kind;
        int storedKind;
        int offsetX;
        int offsetY;
    };
    const Case cases[] = {
        {2, 2, 64, 64}, {3, 2, 0, 64}, {4, 2, 128, 64}, {5, 2, 64, 0}, {6, 2, 64, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_TRUE(handle(sp::hintArrow(c.kind, 3200, 3201, 40)));
        const HintArrow& arrow = client.serverView().hintArrow;
        EXPECT_EQ(arrow.kind, c.storedKind);
        EXPECT_EQ(arrow.offsetX, c.offsetX);
        EXPECT_EQ(arrow.offsetY, c.offsetY);
        EXPECT_EQ(arrow.tileX, 3200);
        EXPECT_EQ(arrow.tileY, 3201);
        EXPECT_EQ(arrow.height, 40);
    }
    // For kind 10 the value is a player index. 3000 is beyond the player table and is stored as
    // -1, and the packet still counts as handled.
    EXPECT_TRUE(handle(sp::hintArrow(10, 5)));
    EXPECT_EQ(client.serverView().hintArrow.kind, 10);
    EXPECT_EQ(client.serverView().hintArrow.playerIndex, 5);
    // A player index outside the table names nobody.
    EXPECT_TRUE(handle(sp::hintArrow(10, 3000)));
    EXPECT_EQ(client.serverView().hintArrow.playerIndex, -1);
}

TEST_F(PacketDispatch, AudioAndEntityOneOffs) {
    // Jingle id -1 starts nothing, so isJinglePlaying() stays false even though the packet is
    // accepted.
    EXPECT_TRUE(handle(sp::jingle(-1, 77)));
    EXPECT_TRUE(handle(sp::song(120)));
    EXPECT_TRUE(handle(sp::soundEffect(2000, 3, 45)));
    EXPECT_FALSE(client.isJinglePlaying());
    EXPECT_EQ(client.currentSongId(), 120);
    const SoundEffectQueue& queue = client.soundEffectQueue();
    ASSERT_EQ(queue.count(), 1);
    EXPECT_EQ(queue.id(0), 2000);
    EXPECT_EQ(queue.loops(0), 3);
    EXPECT_EQ(queue.delay(0), 45);
    // An effect that comes by this packet has no place in the world, so its position is 0.
    EXPECT_EQ(queue.position(0), 0);
    // Indices and slots outside their tables change nothing.
    EXPECT_TRUE(handle(sp::playerSpotAnimation(3000, 90, 5)));
    EXPECT_TRUE(handle(sp::npcHeadIcon(10, 8, 1, 1)));
    EXPECT_TRUE(handle(sp::npcSequence(65535, 1, 0)));
    EXPECT_TRUE(handle(sp::stopSequences()));
    EXPECT_EQ(client.gameState(), Client::GameStateInGame);
}

// The game volumes from the preferences, and the effect requests they, a loop
// count of 0 and a full queue drop.
TEST_F(PacketDispatch, SoundEffectsQueueAtTheirVolume) {
    // References to the client's own preferences, so each set() below changes what the volume
    // getters return at once.
    ClientPreferences& preferences = *client.clientPreferences();
    GamePreferences& game = *client.gamePreferences();
    // Each row sets all four percentages, so nothing carries over from the row before. The row
    // with master 33 and wave 100 gives 100 * 127 / 100 = 127, then 127 * 0.33 = 41.91, which
    // rounds to 42.
    struct Case {
        std::int32_t master, midi, wave, ambient;
        std::int32_t musicVolume, effectVolume, areaVolume;
    };
    // 25 × 127 / 100 = 31 before the master's share; 50 × 0.01 × 63 =
    // 31.5 goes up, away from zero. The default music is 25 × 255 / 100 =
    // 63, not the 63.75 of an exact product.
    const Case cases[] = {{100, 25, 50, 50, 63, 63, 63}, {50, 25, 50, 25, 32, 32, 16},
                          {100, 100, 100, 1, 255, 127, 1}, {0, 100, 100, 100, 0, 0, 0},
                          {33, 0, 100, 0, 0, 42, 0},     {100, 1, 1, 1, 2, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.master);
        (void)preferences.masterVolume().set(c.master, Notify::No);
        (void)game.midiVolume().set(c.midi, Notify::No);
        (void)game.waveVolume().set(c.wave, Notify::No);
        (void)game.ambientVolume().set(c.ambient, Notify::No);
        // Music runs up to 255 and both effect volumes up to 127. With every setting at 1 and the
        // master at 100, music is 255 / 100 = 2 and the effects are 127 / 100 = 1, both cut to
        // whole numbers before the master's share.
        EXPECT_EQ(client.getMusicVolume(), c.musicVolume);
        EXPECT_EQ(client.getSoundEffectVolume(), c.effectVolume);
        EXPECT_EQ(client.getAreaSoundVolume(), c.areaVolume);
    }

    (void)preferences.masterVolume().set(100, Notify::No);
    // The master volume is back at 100 here, so the drop comes from the loop count of 0 and not
    // from silence.
    EXPECT_TRUE(handle(sp::soundEffect(7, 0, 0)));
    EXPECT_EQ(client.soundEffectQueue().count(), 0);
    (void)game.waveVolume().set(0, Notify::No);
    EXPECT_TRUE(handle(sp::soundEffect(7, 1, 0)));
    EXPECT_EQ(client.soundEffectQueue().count(), 0);
    (void)game.waveVolume().set(50, Notify::No);
    // One request more than fits: ids 0 to 49 fill the queue and id 50 is dropped. The dropped
    // request is still a handled packet, so handle() returns true for all 51.
    for (std::int32_t i = 0; i < 51; ++i) EXPECT_TRUE(handle(sp::soundEffect(i, 1, 100)));
    ASSERT_EQ(client.soundEffectQueue().count(), SoundEffectQueue::Capacity);
    EXPECT_EQ(client.soundEffectQueue().id(49), 49);
    // The script op reaches the same queue.
    client.soundEffectQueue().clear();
    // The op takes id 9, loop count 2 and delay 4 in the order they were pushed. The queue is
    // cleared first, as a full one would drop the request.
    RunClientScript(client, 7301, "push_int 9\npush_int 2\npush_int 4\nop 3200 0\nreturn");
    ASSERT_EQ(client.soundEffectQueue().count(), 1);
    EXPECT_EQ(client.soundEffectQueue().id(0), 9);
    EXPECT_EQ(client.soundEffectQueue().loops(0), 2);
    EXPECT_EQ(client.soundEffectQueue().delay(0), 4);
}

TEST_F(PacketDispatch, PingIsAnsweredAndTheMachineIdentifierChecked) {
    // The answer carries both values back in different byte orders. 01 02 03 04 goes out as 2 1 4
    // 3, and 0A 0B 0C 0D as 12 13 10 11.
    EXPECT_TRUE(handle(sp::ping(0x01020304, 0x0A0B0C0D)));
    // first IntME, second IntIME, 0, fps negated.
    EXPECT_EQ(sent(), (std::vector<std::string>{"packet 62: 2 1 4 3 12 13 10 11 0 0"}));

    std::array<std::uint8_t, 24> id{};
    // The bytes run from 0x40 to 0x57 and are all different, so a shifted or swapped byte would
    // show in the comparison.
    for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<std::uint8_t>(0x40 + i);
    // This identifier is not stored: what the client writes afterwards differs from it. The packet
    // still returns true, so a failed check does not end the session.
    EXPECT_TRUE(handle(sp::machineIdentifier(id, true)));
    Buffer stored(24);
    client.writeMachineIdentifier(stored);
    EXPECT_NE(std::vector<std::uint8_t>(stored.data(), stored.data() + 24),
              std::vector<std::uint8_t>(id.begin(), id.end()));
    EXPECT_TRUE(handle(sp::machineIdentifier(id)));
    Buffer again(24);
    client.writeMachineIdentifier(again);
    EXPECT_EQ(std::vector<std::uint8_t>(again.data(), again.data() + 24),
              std::vector<std::uint8_t>(id.begin(), id.end()));
}

TEST_F(PacketDispatch, ConnectionPacketsEndTheSession) {
    EXPECT_TRUE(handle(sp::serverTick()));
    // An ordered disconnect returns false, where the unknown type above returns true. Either way
    // the state is the title screen and the tick count is back at 0.
    EXPECT_FALSE(handle(sp::disconnect()));
    EXPECT_EQ(client.gameState(), Client::GameStateTitleScreen);
    EXPECT_EQ(client.serverView().serverTicks, 0);

    struct Case {
        int reason;
        std::string line;
    };
    for (const Case& c : {Case{1, "You were disconnected from the server."},
                          Case{2, "Please wait a few minutes and try again."}}) {
        enter(Client::GameStateInGame);
        // One server tick per round gives the count something to lose, so the 0 after the logout
        // is a real reset.
        EXPECT_TRUE(handle(sp::serverTick()));
        EXPECT_FALSE(handle(sp::logout(c.reason)));
        EXPECT_EQ(client.gameState(), Client::GameStateTitleScreen);
        EXPECT_EQ(client.loginMessage()[1], c.line);
        EXPECT_EQ(client.serverView().serverTicks, 0);
    }

    enter(Client::GameStateInGame);
    // The host "a:1" is not taken as a world to hop to. The session ends at the title screen
    // instead of in the world-hop state.
    EXPECT_FALSE(handle(sp::worldTransfer("a:1", 2, 0)));
    EXPECT_EQ(client.gameState(), Client::GameStateTitleScreen);

    enter(Client::GameStateInGame);
    EXPECT_TRUE(handle(sp::serverTick()));
    // A good transfer keeps host, world id and flags in the server view for the hop, while the
    // tick count is reset and the old connection is gone.
    EXPECT_FALSE(handle(sp::worldTransfer("w2.vethra.test", 302, 0x21)));
    EXPECT_EQ(client.gameState(), Client::GameStateWorldHop);
    EXPECT_EQ(client.serverView().serverTicks, 0);
    EXPECT_EQ(client.serverView().transfer.host, "w2.vethra.test");
    EXPECT_EQ(client.serverView().transfer.worldId, 302);
    EXPECT_EQ(client.serverView().transfer.flags, 0x21);
    EXPECT_EQ(client.connectionIfMade(), nullptr);
}

using GameCycle = PacketDispatch;

TEST_F(GameCycle, APacketLeavingTheStateEndsTheCycle) {
    // Pretends that more ticks are still due in this pass. Leaving the game state sets the number
    // to 0, which the check below looks for.
    client.setTicksThisPass(5);
    // A waiting key press would give the cycle something to report. The empty sent list shows that
    // the cycle stopped before its reporting steps.
    client.inputQueue().keyPressed(96, 1);
    queue(sp::worldTransfer("w3.vethra.test", 3, 0));
    queue(sp::serverTick());
    client.tick();
    EXPECT_EQ(client.gameState(), Client::GameStateWorldHop);
    EXPECT_EQ(client.ticksThisPass(), 0);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(client.serverView().serverTicks, 0);  // read no further
}

TEST_F(GameCycle, SuspendedCyclesReadPacketsOnly) {
    // While suspended, the cycle reads packets but leaves the input queue alone. The key press is
    // kept and takes effect on the first tick after the suspension ends.
    surface.SetSuspended(true);
    client.inputQueue().keyPressed(96, 1);
    queue(sp::serverTick());
    client.tick();
    EXPECT_EQ(client.serverView().serverTicks, 1);
    EXPECT_FALSE(client.gestureHandler().isKeyHeld(96));
    EXPECT_TRUE(sent().empty());
    surface.SetSuspended(false);
    client.tick();
    EXPECT_TRUE(client.gestureHandler().isKeyHeld(96));
}

TEST_F(GameCycle, CameraPacketEveryTwentyTicksWhileArrowsAreHeld) {
    client.inputQueue().keyPressed(97, 1);
    std::vector<int> sentAt;
    for (int tick = 0; tick < 70; ++tick) {
        // The key goes up before tick 60 runs, but it was held through ticks 41 to 59, so the
        // packet due at 60 still goes out. No further one follows.
        if (tick == 60) client.inputQueue().keyReleased(97, 2);
        // Clearing before each tick ties every packet found to the tick that sent it.
        log.clear();
        client.tick();
        for (const std::string& entry : sent())
            if (entry.rfind("packet 29:", 0) == 0) sentAt.push_back(tick);
    }
    EXPECT_EQ(sentAt, (std::vector<int>{0, 20, 40, 60}));
}

// The client's clock two minutes after boot, and with the idle time running
// out across the wrap of 32-bit milliseconds.
TEST_F(GameCycle, IdlePacketOncePerCountdown) {
    for (const std::uint64_t startMs :
         {std::uint64_t{120'000}, (std::uint64_t{1} << 32) - Client::IdleTimeoutMs / 2}) {
        SCOPED_TRACE(startMs);
        // The test moves the clock by hand, so ticks alone take no time and the countdown and the
        // idle time can be run out separately.
        mrth::test::FakeClock& clock = useFakeClockAt(startMs);
        client.setLastActivityMs(-1);
        log.clear();
        client.tick();
        EXPECT_TRUE(sent().empty());  // never active: the full time remains
        EXPECT_EQ(client.getIdleTimeRemaining(), Client::IdleTimeoutMs);

        client.resetActivityTime();
        // The activity time is compared as a 64-bit value; one cut to 32 bits would go wrong in
        // the round that starts near the wrap.
        EXPECT_EQ(client.lastActivityMs(), static_cast<std::int64_t>(startMs));
        // Active: a countdown left from before runs out without a packet.
        log.clear();
        for (int tick = 0; tick < Client::IdleLogoutTicks; ++tick) client.tick();
        // Stops one millisecond before the limit, so the remaining time is exactly 1 and no packet
        // may go out yet.
        clock.AdvanceMilliseconds(Client::IdleTimeoutMs - 1);
        client.tick();
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(client.getIdleTimeRemaining(), 1);

        clock.AdvanceMilliseconds(1);
        int idlePackets = 0;
        // Once the time is up, packets go out IdleLogoutTicks apart. The first comes at the start
        // of this loop, and 2 * IdleLogoutTicks + 2 ticks leave room for two more, three in all.
        for (int tick = 0; tick < 2 * Client::IdleLogoutTicks + 2; ++tick) {
            log.clear();
            client.tick();
            // The whole entry is compared, so the packet must also have an empty body.
            for (const std::string& entry : sent()) idlePackets += entry == "packet 56:";
        }
        EXPECT_EQ(idlePackets, 3);
        EXPECT_EQ(client.getIdleTimeRemaining(), 0);
    }
}

// Writes to stderr because that is the output a death test matches against.
void printFatalReport(const char* message, int, const char*) {
    std::fprintf(stderr, "fatal report: %s\n", message);
}

// What the fake game server reads from a sent packet, by the packet's own
// field table.
mrth::test::DecodedClientPacket Decoded(const std::string& entry) {
    // Turns the log text back into a type and body bytes before decoding, so the checks read
    // fields by name instead of counting bytes.
    const auto [type, body] = worldtest::LoggedPacket(entry);
    return mrth::test::DecodeClientPacket(type, body);
}

// Each mouse sample has one time field, t0, t1 and so on, whatever form its position takes, so
// counting the names that start with 't' counts the samples. A new field of another kind starting
// with 't' would upset the count.
std::size_t SampleCount(const mrth::test::DecodedClientPacket& packet) {
    return static_cast<std::size_t>(std::count_if(
        packet.fields.begin(), packet.fields.end(),
        [](const mrth::test::ClientPacketField& field) { return field.name[0] == 't'; }));
}

// Packets 66 and 55 carry their length once: the framing's.
TEST_F(GameCycle, LoginReportKeysAndClicks) {
    // Ending the phase makes the login report due; the next tick sends it once and isPending()
    // turns false.
    client.loginTiming().endPhase();
    client.inputQueue().keyPressed(40, 1);
    client.inputQueue().keyPressed(41, 1);
    client.inputQueue().pointerPressed(0, 1, 50, 60, 5000);
    client.tick();
    const std::vector<std::string> out = sent();
    // The indexes below rely on the sending order within one tick: login report, click, then keys.
    ASSERT_EQ(out.size(), 3u);
    // 66: seven shorts.
    const mrth::test::DecodedClientPacket report = Decoded(out[0]);
    EXPECT_EQ(report.type, 66);
    EXPECT_EQ(report.error, "") << out[0];
    EXPECT_EQ(report.fields.size(), 7u);
    EXPECT_EQ(report.number("events"), client.loginTiming().eventCount());
    EXPECT_FALSE(client.loginTiming().isPending());
    // 83: the gap since the last click (none: time 0) doubled, the
    // position clamped into the canvas.
    const int x = std::min(50, client.canvasWidth());
    const int y = std::min(60, client.canvasHeight());
    // The press came at 5000 ms, so the doubled gap is 10000 = 39 * 256 + 16. The position follows
    // with x before y, two bytes each.
    EXPECT_EQ(out[1], "packet 83: 39 16 0 " + std::to_string(x) + " 0 " + std::to_string(y));
    // 55: two keys, the second at no gap.
    const mrth::test::DecodedClientPacket keys = Decoded(out[2]);
    EXPECT_EQ(keys.type, 55);
    EXPECT_EQ(keys.error, "") << out[2];
    // Two fields for each key, its code and its gap, make four.
    EXPECT_EQ(keys.fields.size(), 4u);
    EXPECT_EQ(keys.number("key0"), 40);
    EXPECT_EQ(keys.number("key1"), 41);
    EXPECT_EQ(keys.number("gap1"), 0);
}

// The colon ends the type in the prefix, so asking for type 4 does not also match "packet 42:".
std::vector<std::string> packetsOfType(const std::vector<std::string>& sent, int type) {
    std::vector<std::string> out;
    const std::string prefix = "packet " + std::to_string(type) + ":";
    for (const std::string& entry : sent)
        if (entry.rfind(prefix, 0) == 0) out.push_back(entry);
    return out;
}

TEST_F(GameCycle, MouseSamplesGoOutInTheirShortForms) {
    // 39 samples wait; the 40th sends them all, 50 ms apart, (3, -2) each.
    for (int i = 0; i < 39; ++i)
        client.inputQueue().mouseMoved(100 + 3 * i, 200 - 2 * i, 1000 + 50 * i);
    client.tick();
    EXPECT_TRUE(packetsOfType(sent(), 4).empty());
    log.clear();
    client.inputQueue().mouseMoved(100 + 3 * 39, 200 - 2 * 39, 1000 + 50 * 39);
    client.tick();
    const std::vector<std::string> mouse = packetsOfType(sent(), 4);
    ASSERT_EQ(mouse.size(), 1u);
    // The first absolute after the longest step; each later one step of
    // 2 ticks, 10 ms over: 390 ms of remainders over 40 samples.
    std::string expected = "packet 4: 9 30 255 255 0 200 0 100";
    // Each step packs into two bytes as ticks, dx + 32 and dy + 32: (2 << 12) + (35 << 6) + 30 =
    // 10462, which is 40 * 256 + 222. The header's 9 and 30 come from the 39 gaps of 10 ms left
    // over: 390 = 40 * 9 + 30.
    for (int i = 1; i < 40; ++i) expected += " 40 222";
    EXPECT_EQ(mouse[0], expected);
    const mrth::test::DecodedClientPacket samples = Decoded(mouse[0]);
    EXPECT_EQ(samples.error, "");
    EXPECT_EQ(SampleCount(samples), 40u);
    EXPECT_EQ(samples.number("remainderMean"), 9);
    EXPECT_EQ(samples.number("remainderRest"), 30);
    EXPECT_EQ(samples.number("x0"), 100);
    EXPECT_EQ(samples.number("y0"), 200);
    EXPECT_EQ(samples.number("t39"), 2);
    EXPECT_EQ(samples.number("dx39"), 3);
    EXPECT_EQ(samples.number("dy39"), -2);
    // Samples at the position last sent make no packet.
    log.clear();
    // The last sample sent was at 100 + 3 * 39 = 217 and 200 - 2 * 39 = 122. These 40 repeat that
    // position, so even a full batch is skipped.
    for (int i = 0; i < 40; ++i) client.inputQueue().mouseMoved(217, 122, 5000 + 50 * i);
    client.tick();
    EXPECT_TRUE(packetsOfType(sent(), 4).empty());
}

TEST_F(GameCycle, MouseSamplesBeyondAFullPacketWait) {
    // Far jumps, six bytes each: after 41 the packet holds 248 bytes, so the
    // 42nd waits.
    for (int i = 0; i < 60; ++i)
        client.inputQueue().mouseMoved((i % 2) * 500, 300 + i, 100000 + 5000 * i);
    client.tick();
    std::vector<std::string> first = packetsOfType(sent(), 4);
    ASSERT_EQ(first.size(), 1u);
    const mrth::test::DecodedClientPacket samples = Decoded(first[0]);
    EXPECT_EQ(samples.error, "");
    // 41 samples of 6 bytes are 246, and the two bytes for the remainders make 248. One more
    // sample would bring it to 254.
    EXPECT_EQ(worldtest::LoggedPacket(first[0]).second.size(), 248u);
    EXPECT_EQ(SampleCount(samples), 41u);
    EXPECT_EQ(samples.number("x0"), 0);
    EXPECT_EQ(samples.number("y0"), 300);
    // The 19 unsent samples stay, after the last sent one (skipped next).
    EXPECT_EQ(client.gestureHandler().trailCount(), 20);
}

// Only the logged-in cycle reports the pointer: the moves and the click of
// the title screen are gone when the game starts.
TEST_F(GameCycle, TheTitleScreensPointerIsNotReportedInGame) {
    enter(Client::GameStateTitleScreen);
    // 45 moves are more than the 40 that would make a packet in game, so the missing packet later
    // shows that the trail was dropped and not just too short.
    for (int i = 0; i < 45; ++i) client.inputQueue().mouseMoved(100 + i, 200, 1000 + 50 * i);
    client.inputQueue().pointerPressed(0, 1, 144, 200, 3300);
    client.inputQueue().pointerReleased(0, 1, 144, 200, 3310);
    client.tick();
    EXPECT_EQ(client.gestureHandler().trailCount(), 0);
    // An x of -1 means that no press is recorded.
    EXPECT_EQ(client.gestureHandler().pressRecord().x, -1);
    enter(Client::GameStateInGame);
    client.tick();
    EXPECT_TRUE(packetsOfType(sent(), 4).empty());
    EXPECT_TRUE(packetsOfType(sent(), 83).empty());
    // In game the trail gathers again.
    client.inputQueue().mouseMoved(300, 300, 5000);
    client.tick();
    EXPECT_EQ(client.gestureHandler().trailCount(), 1);
}

TEST_F(GameCycle, FocusLossLastsOneTick) {
    // The first tick after the loss reports it and the second clears it, so code that needs to
    // know has just that one tick to look.
    client.inputQueue().pointerLost(5, 5, 10);
    client.tick();
    EXPECT_TRUE(client.gestureHandler().focusLost());
    client.tick();
    EXPECT_FALSE(client.gestureHandler().focusLost());
}

// The seams of the subsystems the cycle calls, with the packets left out.
CallLog stepsOf(const CallLog& log) {
    // Console entries are left out as well. The order of the rest is kept, so a test can compare
    // the result with an exact list.
    CallLog out;
    for (const std::string& entry : log)
        if (entry.rfind("packet ", 0) != 0 && entry.rfind("console", 0) != 0) out.push_back(entry);
    return out;
}

// Adds a local player and the three recorders on top of the in-game client, so a tick's calls to
// the subsystems can be read as one ordered list.
class GameCycleSteps : public GameCycle {
protected:
    void SetUp() override {
        // The base has to run first, since it sets up the client and enters the game that the
        // lines below build on.
        GameCycle::SetUp();
        client.setEntityServices(std::make_unique<LoggingEntities>(log));
        client.setSocialServices(std::make_unique<LoggingSocial>(log));
        client.loadingSubsystems().worldMap = std::make_unique<LoggingWorldMap>(client, log);
        client.setLocalPlayerIndex(5);
        player = client.createPlayer(5);
        const std::int32_t active[] = {5};
        client.setActivePlayers(active);
        placeAt(10, 20);
        // The shell's own first tick builds the minimap for plane 0.
        client.tick();
        // The setup tick has used up the changes of a fresh game, such as the first position and
        // minimap. Later entries come only from what a test changes.
        log.clear();
    }
    // Sets the first path tile and the fine position together so that they agree on where the
    // player is. Tile 10 becomes 10 * 128 + 64 = 1344, the tile's centre.
    void placeAt(std::int32_t x, std::int32_t y) {
        player->m_pathX[0] = x;
        player->m_pathY[0] = y;
        player->m_fineX = x * 128 + 64;
        player->m_fineY = y * 128 + 64;
    }

    std::shared_ptr<Player> player;
};

// Three causes are set before one tick. The new tile and plane give the active player, the active
// coord and trigger 48, the friend channel change gives the sort, and the plane change gives the
// minimap. The login notices come every cycle.
TEST_F(GameCycleSteps, StepsRunInTheirOrderAndOnlyOnChange) {
    placeAt(11, 20);
    client.setPlane(1);
    client.serverValues().friendChannelChanged = true;
    client.serverValues().clanChanged = true;
    player->m_friendChannelState = 1;
    player->m_clanState = 1;
    // The queued effects count down once a cycle.
    client.queueSoundEffect(3, 1, 20);
    client.tick();
    EXPECT_EQ(stepsOf(log), (CallLog{"active player 5", "active coord 1 11 20", "trigger 48 -1 -1",
                                     "sort channel", "minimap 1", "login notices"}));
    EXPECT_EQ(client.soundEffectQueue().delay(0), 19);
    // The tick uses up both marks and sets the player's remembered states back to unknown, so they
    // are worked out anew for the changed lists.
    EXPECT_FALSE(client.serverValues().friendChannelChanged);
    EXPECT_FALSE(client.serverValues().clanChanged);
    EXPECT_EQ(player->m_friendChannelState, Player::SocialUnknown);
    EXPECT_EQ(player->m_clanState, Player::SocialUnknown);

    // Nothing changed: only the per-cycle calls.
    log.clear();
    client.tick();
    EXPECT_EQ(stepsOf(log), (CallLog{"login notices"}));
    EXPECT_EQ(client.soundEffectQueue().delay(0), 18);

    // The client's own marks count as well; the clan alone sorts nothing.
    log.clear();
    client.markClanUpdated();
    player->m_clanState = 1;
    client.tick();
    EXPECT_EQ(stepsOf(log), (CallLog{"login notices"}));
    EXPECT_FALSE(client.clanChanged());
    EXPECT_EQ(player->m_clanState, Player::SocialUnknown);
}

// The minimap's ops run on the client's own minimap; the redraw op leaves
// the render to the next tick, which renders once.
TEST_F(GameCycleSteps, TheMinimapRedrawOpRendersAtTheNextTick) {
    // Sets the scale to 6, reads it back onto the stack and asks for a redraw. After the script
    // the rendered level is -1, meaning nothing valid is drawn until the next tick.
    RunClientScript(client, 7300, "push_int 6\nop 7252 0\nop 7253 0\nop 7256 0\nreturn");
    EXPECT_EQ(client.scriptVM().status.Code(), 0) << client.scriptVM().status.Message();
    EXPECT_EQ(ClientScriptInts(client), std::vector<std::int32_t>{6});
    EXPECT_EQ(client.minimap().scale(), 6);
    EXPECT_EQ(client.minimap().renderedLevel(), -1);
    client.tick();
    EXPECT_EQ(client.minimap().renderedLevel(), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "minimap 0"), 1);
    log.clear();
    client.tick();
    EXPECT_EQ(std::count(log.begin(), log.end(), "minimap 0"), 0);
}

TEST_F(GameCycleSteps, WheelChangesThePlaneOnlyWithRightsShiftAndCtrl) {
    // The plane moves by the wheel steps and is held within 0 to 3: from 1, three steps down stop
    // at 0, and from 2, five steps up stop at 3. If the plane ends up unchanged, no packet goes
    // out.
    struct Case {
        std::int32_t rights;
        bool shift;
        bool ctrl;
        std::int32_t plane;
        std::int32_t steps;  // toward the user is positive
        std::int32_t sentPlane;  // -1: no packet 79
    };
    const Case cases[] = {
        {2, true, true, 2, 1, 1},   // one level down
        {2, true, true, 1, 3, 0},   // clamped at 0
        {3, true, true, 2, -5, 3},  // clamped at 3
        {2, true, true, 3, -1, -1}, // already at the top
        {1, true, true, 2, 1, -1},  // rights too low
        {2, false, true, 2, 1, -1}, // Shift not held
        {2, true, false, 2, 1, -1}, // Ctrl not held
        {2, true, true, 2, 0, -1},  // no wheel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rights << c.shift << c.ctrl << c.plane << c.steps);
        Client::AccountFields account;
        account.rightsLevel = c.rights;
        client.setAccountFields(account);
        client.setPlane(c.plane);
        // The player stands on local tile 10, 20, so the packet names 3210, 3284. 3210 is 12 * 256
        // + 138, and the low byte of 3284 is 212, sent as 212 + 128 = 340, which wraps to 84.
        client.setRegionBase(3200, 3264);
        if (c.shift) client.inputQueue().keyPressed(81, 1);
        if (c.ctrl) client.inputQueue().keyPressed(82, 1);
        // The platform's wheel value has the opposite sign to the client's steps, hence the -1.0f.
        if (c.steps != 0) input.WheelListeners().Fire(0.0f, 0.0f, 0.0f, -1.0f * c.steps);
        log.clear();
        client.tick();
        const std::vector<std::string> tiles = packetsOfType(sent(), 79);
        if (c.sentPlane < 0) {
            EXPECT_TRUE(tiles.empty()) << ::testing::PrintToString(tiles);
        } else {
            // x short, plane byte 128 - plane, 0 as intME, y shortAdd128.
            const std::string expected =
                "packet 79: 12 138 " + std::to_string(128 - c.sentPlane) + " 0 0 0 0 12 84";
            EXPECT_EQ(tiles, std::vector<std::string>{expected});
            // Taken by the plane change: the interfaces see no wheel.
            EXPECT_EQ(client.wheelSteps(), 0);
        }
        // Releases both keys and runs a tick so that the next case does not start with Shift or
        // Ctrl still held.
        client.inputQueue().keyReleased(81, 2);
        client.inputQueue().keyReleased(82, 2);
        client.tick();
    }
}

TEST(OverlaySpriteCache, ExpiresUnusedSpritesNothingElseHolds) {
    OverlaySpriteCache cache;
    int loads = 0;
    // Counting the loads shows later whether get() found an entry in the cache or had to load it
    // again.
    cache.setLoader([&loads](std::int32_t, std::int32_t) {
        ++loads;
        return std::make_shared<const Sprite>(1, 1);
    });
    // Keeping this pointer gives the sprite a second owner, which is what protects entry 1 from
    // expiring. Entry 2 is held by the cache alone.
    const std::shared_ptr<const Sprite> held = cache.get(1, 0);  // drawn elsewhere still
    (void)cache.get(2, 0);
    for (int cycle = 0; cycle < 499; ++cycle) cache.expire();
    (void)cache.get(3, 0);  // used at cycle 499
    cache.expire();         // cycle 500: 1 and 2 are 500 cycles old
    EXPECT_TRUE(cache.contains(1, 0));
    EXPECT_FALSE(cache.contains(2, 0));
    EXPECT_TRUE(cache.contains(3, 0));
    // The walk stops at the first recent entry: 1 goes once nothing holds it.
    for (int cycle = 0; cycle < 498; ++cycle) cache.expire();
    EXPECT_TRUE(cache.contains(3, 0));
    // Entry 3 was last used at cycle 499. The loop above ends at cycle 998, where it is 499 cycles
    // old; this call makes it 500 and removes it.
    cache.expire();
    EXPECT_FALSE(cache.contains(3, 0));
    EXPECT_TRUE(cache.contains(1, 0));
    // The same pointer comes back and the count stays at 3, one load for each id, so the held
    // entry was not loaded again.
    EXPECT_EQ(cache.get(1, 0), held);
    EXPECT_EQ(loads, 3);
    // Clearing empties the cache even of entry 1, which is still held here; holding a sprite
    // protects it from expiry only.
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
}

TEST(GameCycleDeathTest, HardErrorIsReportedOnce) {
    // This style runs the test binary anew for the dying statement instead of going on in a plain
    // fork, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, so the client and the hook set there do not touch the
    // other tests. The hook goes in before the error is raised, so that the message reaches the
    // matched output.
    EXPECT_DEATH(
        {
            ErrorReporter reporter;
            Client client{reporter};
            SetFatalErrorHook(printFatalReport);
            client.raiseHardError();
            client.runGameCycle();
        },
        "fatal report: Hard error unhandled\n$");
}

}  // namespace
}  // namespace mrth::tarnwick
