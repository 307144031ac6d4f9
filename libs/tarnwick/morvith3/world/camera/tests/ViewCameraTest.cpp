// The camera over a fake client: terrain heights, follow and free modes,
// dragging, the scripted moves, the free-camera report and the shake.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "cameratrace/FakeCameraWorld.h"
#include "core/LcgRandom.h"
#include "tarnwick/morvith3/scene/TrigTables.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "tarnwick/morvith3/world/camera/ViewCamera.h"

namespace mrth::tarnwick {
namespace {

using test::FakeCameraWorld;

// The terrain grids live outside the fixture and outlast a test, so they are reset both before and
// after each one.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { resetTerrainGrids(); }
    void TearDown() override { resetTerrainGrids(); }

    FakeCameraWorld world;
    // Takes the world by reference, so world has to be declared before it.
    ViewCamera camera{world};
    // Refers to the live state, so assigning a whole CameraState to s resets the camera itself.
    CameraState& s = camera.state();
};

TEST_F(CameraTest, StartsWithTheDocumentedValues) {
    EXPECT_EQ(s.mode, 0);
    EXPECT_EQ(s.focusHeightOffset, 50);
    EXPECT_EQ(s.freeSpeed, 12);
    EXPECT_EQ(s.slowFreeSpeed, 6);
    EXPECT_EQ(s.distanceScale334, 256);
    EXPECT_EQ(s.distanceScale434, 320);
    // Lies below the lowest target of 32768, so a new camera's floor climbs during its first
    // cycles.
    EXPECT_EQ(s.pitchFloor, 0);
}

TEST_F(CameraTest, TileHeightInterpolatesAndClimbsBridges) {
    tileHeights().set(0, 10, 10, -100);
    tileHeights().set(0, 11, 10, -200);
    tileHeights().set(0, 10, 11, -300);
    tileHeights().set(0, 11, 11, -400);
    // The bridge's height and its flag both sit on plane 1, while the lookup below asks for plane
    // 0.
    tileHeights().set(1, 20, 20, -640);
    tileFlags().set(1, 20, 20, TileBridge);
    struct Case {
        const char* name;
        std::int32_t x;
        std::int32_t y;
        std::int32_t plane;
        std::int32_t height;
    };
    // 13312 is 104 x 128, the first fine position past the region's last tile.
    const Case cases[] = {
        {"corner", 10 * 128, 10 * 128, 0, -100},
        // a = (64 * -100 + 64 * -200) >> 7 = -150, b = -350; mean -250.
        {"mid-tile", 10 * 128 + 64, 10 * 128 + 64, 0, -250},
        {"past the region", 13312, 64, 0, 0},
        {"negative", -1, 64, 0, 0},
        {"bridge on plane 0", 20 * 128, 20 * 128, 0, -640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ViewCamera::tileHeightAt(c.x, c.y, c.plane), c.height);
    }
}

TEST_F(CameraTest, FollowJumpsFarAndGlidesNear) {
    struct Case {
        std::int32_t startX;
        std::int32_t expectedX;
    };
    // Rows are given relative to the player so that they hold wherever the fake world puts it.
    const std::int32_t px = world.player.fineX;
    const Case cases[] = {
        {px - 501, px},                   // jumps
        {px + 600, px},                   // jumps
        {px - 500, px - 500 + 500 / 16},  // glides by a sixteenth
        {px + 160, px + 160 - 160 / 16},  // glides back
        {px + 15, px + 15},               // 15 / 16 truncates to 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startX);
        s.focusX = c.startX;
        // With y already on the player, only the x gap decides between jump and glide.
        s.focusY = world.player.fineY;
        camera.updateCamera();
        EXPECT_EQ(s.focusX, c.expectedX);
    }
    // The focus sits the offset above the ground.
    tileHeights().set(0, 64, 64, -80);
    tileHeights().set(0, 65, 64, -80);
    tileHeights().set(0, 64, 65, -80);
    tileHeights().set(0, 65, 65, -80);
    camera.updateCamera();
    // Four equal corners make the tile flat, so the player's exact spot inside it does not matter:
    // -80 - 50 = -130.
    EXPECT_EQ(s.focusHeight, -80 - 50);
}

TEST_F(CameraTest, PitchFloorFollowsTheTerrainAndDriftsDownAtTheEdge) {
    // A hill four tiles off raises the target: d = 0 - (-400) = 400, x 192.
    tileHeights().set(0, 67, 66, -400);
    // The focus starts at 0, far from the player, so this cycle first jumps it there and only then
    // reads the terrain around it.
    camera.updateCamera();
    // The floor starts at 0 and rises by a 24th of the gap: 3200.
    EXPECT_EQ(s.pitchFloor, 76800 / 24);
    const std::int32_t raised = 90000;
    s.pitchFloor = raised;
    camera.updateCamera();
    // Above the target it sinks by an 80th: -13200 / 80 = -165, giving 89835.
    EXPECT_EQ(s.pitchFloor, raised + (76800 - raised) / 80);

    // Near the edge the terrain does not count: down toward 32768.
    world.player = {2 * 128, 50 * 128, 2, 50};
    // Placing the focus by hand on tile 2 skips the glide. The window would reach tile -2, so the
    // terrain is left out and the target is 32768: -7232 / 80 truncates to -90, giving 39910.
    s.focusX = world.player.fineX;
    s.focusY = world.player.fineY;
    s.pitchFloor = 40000;
    camera.updateCamera();
    EXPECT_EQ(s.pitchFloor, 40000 + (32768 - 40000) / 80);
}

// One cycle brings the speed to at least 1, so the chosen direction is still stored when it is
// checked; at speed 0 it would be reset to -1.
TEST_F(CameraTest, FreeModeKeysGiveDirections) {
    using C = ViewCamera;
    struct Case {
        std::set<std::int32_t> keys;
        std::int32_t direction;
        std::int32_t vertical;
    };
    // Covers the four single keys, the four diagonals and the two vertical keys. The last row
    // shows that W wins when S is held as well.
    const Case cases[] = {
        {{C::KeyW}, 0, 0},
        {{C::KeyS}, 1024, 0},
        {{C::KeyA}, 1536, 0},
        {{C::KeyD}, 512, 0},
        {{C::KeyW, C::KeyA}, 1792, 0},
        {{C::KeyS, C::KeyA}, 1280, 0},
        {{C::KeyS, C::KeyD}, 768, 0},
        {{C::KeyW, C::KeyD}, 256, 0},
        {{C::KeyR}, -1, -1},
        {{C::KeyF}, -1, 1},
        {{C::KeyW, C::KeyS}, 0, 0},
    };
    for (const Case& c : cases) {
        // Speed and direction carry over between cycles, so each row starts afresh. The mode has
        // to be set after this, because the new state is in follow mode.
        s = CameraState{};
        s.mode = 1;
        world.held = c.keys;
        camera.updateCamera();
        EXPECT_EQ(s.freeDirection, c.direction) << *c.keys.begin();
        EXPECT_EQ(s.freeVertical, c.vertical) << *c.keys.begin();
    }
}

TEST_F(CameraTest, FreeSpeedRampsDecaysAndStopsAtHeightZero) {
    s.mode = 1;
    world.held = {ViewCamera::KeyW};
    // Target 12 x 16 = 192, an eighth a cycle.
    const std::int32_t ramp[] = {24, 48, 72, 96, 120, 144, 168, 192, 192};
    // The repeated 192 at the end checks that the speed stays at its target.
    for (const std::int32_t speed : ramp) {
        camera.updateCamera();
        EXPECT_EQ(s.freeCurrentSpeed, speed);
    }
    // Yaw 0, direction 0: straight along y, 12 units a cycle at full speed.
    const std::int32_t y = s.focusY;
    camera.updateCamera();
    // Speed 192 / 16 = 12 units, times the cosine of angle 0, which is 65536 in the table's scale.
    EXPECT_EQ(s.focusY - y, 12 * 65536 / 65536);
    world.held = {ViewCamera::KeyShift, ViewCamera::KeyW};
    camera.updateCamera();
    // Shift lowers the target to 96, but the speed decays toward it instead of dropping: 172 after
    // one cycle.
    EXPECT_EQ(s.freeCurrentSpeed, 192 * 9 / 10);
    world.held.clear();
    // The limit only stops a decay that never ends from hanging the test. Truncation takes a speed
    // of 1 to 0, so the loop leaves early.
    for (int i = 0; i < 200 && s.freeCurrentSpeed >= 1; ++i) camera.updateCamera();
    EXPECT_EQ(s.freeCurrentSpeed, 0);
    EXPECT_EQ(s.freeDirection, -1);

    s = CameraState{};
    s.mode = 1;
    s.focusHeight = -30;
    world.held = {ViewCamera::KeyF};
    // The speed ramp moves the focus by 1, 3, 4, 6, 7 and 9 units, which makes 30 in six cycles.
    // The others check that it stays at 0.
    for (int i = 0; i < 40; ++i) camera.updateCamera();
    EXPECT_EQ(s.focusHeight, 0);
}

TEST_F(CameraTest, EscapeLeavesFreeModeWithPacket72) {
    s.mode = 1;
    world.held = {ViewCamera::KeyEscape};
    camera.updateCamera();
    EXPECT_EQ(world.exits, 1);
    EXPECT_EQ(s.mode, 0);
    // Escape is still held, but following does not read it, so no second exit is sent.
    camera.updateCamera();
    EXPECT_EQ(world.exits, 1);
}

TEST_F(CameraTest, DragRoundsHalvesAwayAndFollowsThePointer) {
    world.dragging = true;
    // A factor of 1.5 turns odd pointer moves into halves, the values where the rounding rule
    // shows.
    world.sensitivity = 1.5f;
    struct Case {
        std::int32_t lastX;
        std::int32_t lastY;
        std::int32_t x;
        std::int32_t y;
        std::int32_t pitchVelocity;
        std::int32_t yawVelocity;
        std::int32_t rememberedX;
        std::int32_t rememberedY;
    };
    const Case cases[] = {
        // 1.5 -> 2 and -1.5 -> -2; a 1-pixel move takes the new value.
        {100, 100, 101, 101, 2, -2, 101, 101},
        {100, 100, 99, 99, -2, 2, 99, 99},
        // 3 x 1.5 = 4.5 -> 5; otherwise the truncated mean.
        {100, 100, 97, 103, 5, 5, 98, 101},
        {-10, -10, -15, -15, -8, 8, -12, -12},
    };
    // Dragging overwrites both velocities, so a row needs only its own remembered pointer set.
    // Pitch follows the pointer's y, while yaw runs against its x, hence the opposite signs. In
    // the last row -5 x 1.5 = -7.5 gives -8, and the mean of -10 and -15 truncates to -12.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        s.lastPointerX = c.lastX;
        s.lastPointerY = c.lastY;
        world.pointerX = c.x;
        world.pointerY = c.y;
        camera.updateCamera();
        EXPECT_EQ(s.pitchVelocity, c.pitchVelocity);
        EXPECT_EQ(s.yawVelocity, c.yawVelocity);
        EXPECT_EQ(s.lastPointerX, c.rememberedX);
        EXPECT_EQ(s.lastPointerY, c.rememberedY);
    }
}

TEST_F(CameraTest, KeysTurnAndAnglesInterpolate) {
    world.held = {ViewCamera::KeyLeft, ViewCamera::KeyUp};
    // Without a drag the remembered pointer is taken from the first pointer, which is why 7 shows
    // up below.
    world.firstX = 7;
    camera.updateCamera();
    EXPECT_EQ(s.yawVelocity, -18);  // 0 - 72 / 4
    EXPECT_EQ(s.pitchVelocity, 9);  // 0 + 36 / 4
    EXPECT_EQ(s.lastPointerX, 7);
    // Half the velocity, to be added to the base only in the next cycle.
    EXPECT_EQ(s.yawDelta, -9);
    EXPECT_EQ(s.pitchBase, 128);  // clamped
    // This second cycle adds the old delta of -9 to the yaw, wrapping it to 2039, and the velocity
    // goes from -18 to -22.
    camera.updateCamera();
    EXPECT_EQ(s.yawBase, 2048 - 9);
    // 2039 - 11 x 0.5, truncated.
    EXPECT_EQ(s.yawDelta, -11);
    EXPECT_EQ(camera.getCameraYaw(0.5f), 2033);
    s.pitchBase = 380;
    s.pitchDelta = 10;
    // 380 + 10 x 0.2 = 382 is still in range; the full delta would give 390 and is held at 383.
    EXPECT_EQ(camera.getCameraPitch(0.2f), 382);
    EXPECT_EQ(camera.getCameraPitch(1.0f), 383);
}

TEST_F(CameraTest, AnglesTurnTheShortWay) {
    // Already at the target pitch, so only the yaw moves in the first steps.
    s.pitch = 200;
    s.yaw = 2040;
    s.anglePerMille = 500;
    s.angleBaseSpeed = 1;
    camera.stepCameraAngles(200, 10);
    // +18: forward through 0, half the gap plus one.
    EXPECT_EQ(s.yaw, (2040 + 9 + 1) & 2047);
    s.yaw = 10;
    camera.stepCameraAngles(200, 2040);
    // The same way back: -18 is halved to -9, less one for the base, which lands on 0.
    EXPECT_EQ(s.yaw, (10 - 9 - 1) & 2047);
    // A step past the target settles on it.
    s.yaw = 100;
    s.angleBaseSpeed = 50;
    // The gap of 20 gives a step of 10 + 50 = 60, to 160 and past the target.
    camera.stepCameraAngles(200, 120);
    EXPECT_EQ(s.yaw, 120);
    // The yaw is already on its target and stays, while the pitch steps to 341.
    camera.stepCameraAngles(500, 120);
    EXPECT_EQ(s.pitch, 200 + 91 + 50);  // toward 383, the clamped target
}

TEST_F(CameraTest, SetPositionJumpsFromPerMille100) {
    // The target is the centre of tile 5, 6, so all four corners around it need a height for the
    // ground there to be -64.
    tileHeights().set(0, 5, 6, -64);
    tileHeights().set(0, 6, 6, -64);
    tileHeights().set(0, 5, 7, -64);
    tileHeights().set(0, 6, 7, -64);
    camera.setPosition(5, 6, 100, 2, 100);
    EXPECT_EQ(s.scripted, 1);
    EXPECT_EQ(s.x, 5 * 128 + 64);
    EXPECT_EQ(s.y, 6 * 128 + 64);
    EXPECT_EQ(s.height, -64 - 100);
    // Moves the camera away so that a jump at 99 per mille could not go unnoticed.
    s.x = s.y = s.height = 0;
    camera.setPosition(5, 6, 100, 2, 99);
    EXPECT_EQ(s.x, 0);
    // The follow update in this cycle moves only the focus, so the change in x comes from the
    // scripted step alone: 69 + 2 = 71.
    camera.cycle();  // glides: 704 x 99 / 1000 + 2
    EXPECT_EQ(s.x, 704 * 99 / 1000 + 2);
}

TEST_F(CameraTest, LookAtUsesAtan2AndReleaseGlidesBack) {
    // The centre of tile 0, 0, so the point on tile 3, 4 is 384 and 512 away: a distance of
    // exactly 640. The flat ground lies 500 below, which gives a pitch of 216 and a yaw of 1839.
    s.x = 64;
    s.y = 64;
    s.height = -500;
    camera.setLookAt(3, 4, 0, 0, 100);
    const double lx = 3 * 128 + 64 - 64;
    const double ly = 4 * 128 + 64 - 64;
    const double dh = 500;
    const auto pitch = static_cast<std::int32_t>(
                           std::atan2(dh, std::trunc(std::sqrt(lx * lx + ly * ly))) * 325.949) &
                       2047;
    EXPECT_EQ(s.pitch, std::clamp(pitch, 128, 383));
    EXPECT_EQ(s.yaw, static_cast<std::int32_t>(std::atan2(lx, ly) * -325.949) & 2047);

    // Scripted: the orbit only writes the move target.
    camera.shake(0, 1, 1, 1);
    // Viewport height 334 uses the default scale of 256 / 256, so the distance stays 1200.
    camera.placeOrbitCamera(1000, -100, 1000, 200, 0, 1200, 334);
    // Yaw 0: the whole horizontal distance lies along y.
    const std::int64_t horizontal =
        (std::int64_t{TrigTables::Instance().cosine()[2048 - 200]} * 1200) >> 16;
    EXPECT_EQ(s.moveTargetY, 1000 - horizontal);
    // The live camera has not moved, although the orbit around the focus has been computed.
    EXPECT_EQ(s.x, 64);
    // At 1000 per mille the scaled step covers the whole gap. The base of 2048 is a full turn,
    // which the mask removes from the yaw: 1839 + 209 + 2048 = 4096, wrapped to 0. Position and
    // pitch are held at their targets.
    camera.release(1000, 1000, 2048, 1000);
    EXPECT_EQ(s.scriptedMoving, 1);
    EXPECT_EQ(s.shakes[0].enabled, 0);
    camera.moveCamera();
    // Reached in one step: the whole scripted block is cleared.
    EXPECT_EQ(s.scripted, 0);
    EXPECT_EQ(s.scriptedMoving, 0);
    EXPECT_EQ(s.moveTargetY, 0);
    EXPECT_EQ(s.lookTileX, 0);
    EXPECT_EQ(s.angleBaseSpeed, 0);
}

TEST_F(CameraTest, FreeCameraReportEvery50CyclesFromAnotherTile) {
    s.mode = 1;
    // Exactly on a tile corner, so the player placed 5 units further on still stands in the same
    // tile.
    s.focusX = 70 * 128;
    s.focusY = 71 * 128;
    world.level = 2;
    struct Case {
        std::int32_t cycle;
        std::int32_t reportLevel;
        bool sameTile;
        bool sent;
    };
    // Rows in order: sent, not a 50th cycle, report level below 2, focus on the player's tile, and
    // sent again at a higher level.
    const Case cases[] = {
        {100, 2, false, true}, {101, 2, false, false}, {150, 1, false, false},
        {200, 5, true, false}, {250, 3, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycle);
        world.reports.clear();
        world.cycle = c.cycle;
        world.reportLevel = c.reportLevel;
        world.player.fineX = c.sameTile ? s.focusX + 5 : 64 * 128;
        world.player.fineY = c.sameTile ? s.focusY + 5 : 64 * 128;
        camera.placeOrbitCamera(s.focusX, 0, s.focusY, 200, 0, 1200, 334);
        ASSERT_EQ(world.reports.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            // Focus tile 70, 71 plus the fake world's region base, then the plane and a constant
            // 1.
            EXPECT_EQ(world.reports[0], (std::vector<std::int32_t>{3270, 3171, 2, 1}));
        }
    }
}

TEST_F(CameraTest, SnapActsOnlyInFreeMode) {
    s.focusX = 0;
    // The camera still follows the player, so the request is dropped rather than kept for later.
    camera.requestCameraSnap();
    EXPECT_EQ(s.snapRequested, 0);
    s.mode = 1;
    camera.requestCameraSnap();
    EXPECT_EQ(s.snapRequested, 1);
    s.focusHeight = 0;
    camera.updateCamera();
    EXPECT_EQ(s.focusX, world.player.fineX);
    // On flat ground the focus moves up from 0 to the offset above it. No keys are held, so
    // nothing moves it further in this cycle.
    EXPECT_EQ(s.focusHeight, -50);
    EXPECT_EQ(s.snapRequested, 0);
}

TEST_F(CameraTest, ShakeChannels) {
    // Channels run from 0 to 4, so 5 is the first one to be ignored.
    camera.shake(5, 10, 10, 10);
    for (const CameraShakeChannel& channel : s.shakes) EXPECT_EQ(channel.enabled, 0);
    camera.shake(4, 0, 300, 50);
    // 300 + 128. The result is not held to MaxPitch here; that happens when the shake is applied.
    EXPECT_EQ(camera.orbitPitch(200), 428);
    EXPECT_EQ(camera.orbitPitch(500), 500);
    // Phase 0: the sine term is 0; intensity 0 leaves no noise.
    CameraView view{0, 0, 0, 380, 0};
    camera.applyShake(view);
    EXPECT_EQ(view.pitch, 380);
    // Three cycles bring the phase to 3.
    camera.cycle();
    camera.cycle();
    camera.cycle();
    // The shake adds to the view it is given, so the pitch is set again to keep the two calls
    // apart.
    view.pitch = 380;
    camera.applyShake(view);
    // sin(50 x 0.01 x 3) x 300 = 299.2: clamped to 383.
    EXPECT_EQ(view.pitch, 383);

    // A fixed seed gives a fixed draw: noise in -intensity..intensity.
    camera.resetCameraShake();
    // Amplitude 0 removes the sine term, leaving only the noise to check.
    camera.shake(0, 100, 0, 0);
    SetLcgSeed(12345);
    // One step from the seed predicts the state that the channel's single draw will return.
    const std::int32_t state = LcgStep(12345, LcgMultiplier);
    CameraView first{};
    camera.applyShake(first);
    const float noise = (100.0f * 0x1p-29f + 0x1p-30f) * static_cast<float>(state) - 100.0f;
    EXPECT_EQ(first.x, static_cast<std::int32_t>(static_cast<double>(noise)));
    EXPECT_GE(first.x, -100);
    EXPECT_LE(first.x, 100);

    camera.shake(1, 1, 1, 1);
    // reset() only switches the channels off, whereas resetCameraShake() below also wipes their
    // values, which the amplitude check shows.
    camera.reset();
    for (const CameraShakeChannel& channel : s.shakes) EXPECT_EQ(channel.enabled, 0);
    camera.shake(1, 1, 1, 1);
    camera.resetCameraShake();
    EXPECT_EQ(s.shakes[1].amplitude, 0);
}

}  // namespace
}  // namespace mrth::tarnwick
