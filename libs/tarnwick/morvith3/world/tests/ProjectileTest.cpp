/*
 * Flies projectiles and plays spot animations over fake definitions, then checks where they are
 * and which frame they show. The fixture registers four spot animations, one for each kind of
 * sequence, before a test body runs. A projectile is launched, given a destination together with
 * the current cycle, and only then stepped; setDestination works out the velocities that step
 * applies. Projectiles loop their sequence, while spot animations play it once and become
 * finished.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EntityTestSupport.h"
#include "tarnwick/morvith3/world/Projectile.h"
#include "tarnwick/morvith3/world/SpotAnimation.h"

namespace mrth::tarnwick {
namespace {

using entitytest::FakeDefinitions;

constexpr std::int32_t Plain = 5;     // spot animation without a sequence
constexpr std::int32_t Animated = 6;  // three frames of one tick, looping back two
constexpr std::int32_t Skeletal = 7;  // four skeletal frames
constexpr std::int32_t Timeless = 8;  // frames of no length

class ProjectileTest : public ::testing::Test {
protected:
    ProjectileTest() {
        m_definitions.spotAnim(Plain, -1);
        SeqType looping = FakeDefinitions::frames(3, 1);
        looping.m_loopOffset = 2;
        m_definitions.sequence(60, looping);
        m_definitions.spotAnim(Animated, 60);
        SeqType skeletal;
        skeletal.m_skeletalId = 1;
        skeletal.m_skeletalStart = 0;
        skeletal.m_skeletalEnd = 4;
        m_definitions.sequence(61, skeletal);
        m_definitions.spotAnim(Skeletal, 61);
        m_definitions.sequence(62, FakeDefinitions::frames(2, 0));
        m_definitions.spotAnim(Timeless, 62);
    }

    // The launch cycle is 100, so a test's end cycle counts from there, and tile 10 has its centre
    // at 10 * 128 + 64 = 1344.
    static Projectile launch(std::int32_t spotAnim, std::int32_t endCycle, std::int32_t slope) {
        // From tile (10, 10) at height -100, starting 16 units along the way.
        return Projectile(spotAnim, 0, 10 * 128 + 64, 10 * 128 + 64, -100, 100, endCycle, slope, 16,
                          0, 0);
    }

    FakeDefinitions m_definitions;
};

// The steps left are the end cycle plus one less the current cycle: here 100 + 1 - 100 = 1, so a
// single step covers the whole way.
TEST_F(ProjectileTest, EndCycleNowReachesTheTargetInOneStep) {
    Projectile projectile = launch(Plain, 100, 16);
    projectile.setDestination(2000, 1500, -300, 100);
    projectile.step(1);
    EXPECT_NEAR(projectile.m_x, 2000.0, 1e-9);
    EXPECT_NEAR(projectile.m_y, 1500.0, 1e-9);
    EXPECT_NEAR(projectile.m_z, -300.0, 1e-9);
    EXPECT_TRUE(projectile.m_moving);
}

TEST_F(ProjectileTest, FlatLaunchLeavesHorizontallyAndLandsAtTheTargetHeight) {
    Projectile projectile = launch(Plain, 119, 0);
    const std::int32_t startX = projectile.m_startX;
    projectile.setDestination(startX + 2000, projectile.m_startY, -400, 100);
    // The start distance of 16 is laid along the heading, here wholly on x. The other 1984 units
    // are spread over 119 + 1 - 100 = 20 steps.
    EXPECT_DOUBLE_EQ(projectile.m_x, startX + 16.0);
    EXPECT_DOUBLE_EQ(projectile.m_velocityZ, 0.0);
    for (int i = 0; i < 20; ++i) projectile.step(1);
    EXPECT_NEAR(projectile.m_x, startX + 2000.0, 1e-6);
    EXPECT_NEAR(projectile.m_z, -400.0, 1e-6);
    // Heading along +x: a quarter turn truncates to 511, less half a turn.
    EXPECT_EQ(projectile.m_yaw, 1535);
}

TEST_F(ProjectileTest, TargetOnTheStartAndEndBeforeStartStayFinite) {
    Projectile onStart = launch(Plain, 120, 32);
    // With no distance to the target there is no heading to lay the 16 units along, so the
    // projectile stays on its start point.
    onStart.setDestination(onStart.m_startX, onStart.m_startY, -100, 100);
    EXPECT_DOUBLE_EQ(onStart.m_x, onStart.m_startX);
    EXPECT_DOUBLE_EQ(onStart.m_y, onStart.m_startY);

    Projectile late = launch(Plain, 90, 32);
    late.setDestination(3000, 3000, -200, 100);
    for (Projectile* projectile : {&onStart, &late}) {
        projectile->step(3);
        EXPECT_TRUE(std::isfinite(projectile->m_x));
        EXPECT_TRUE(std::isfinite(projectile->m_y));
        EXPECT_TRUE(std::isfinite(projectile->m_z));
        EXPECT_TRUE(std::isfinite(projectile->m_velocityZ));
    }
    // Late: n is taken as 1, so the target is reached and not flown away from.
    EXPECT_GT(late.m_x, late.m_startX);
}

// Height changes with an acceleration, so a step of 2 must include its squared time term. Adding
// velocity alone would put ten double steps at another height than twenty single ones.
TEST_F(ProjectileTest, StepSizesLandTogether) {
    Projectile coarse = launch(Plain, 120, 40);
    Projectile fine = launch(Plain, 120, 40);
    coarse.setDestination(4000, 2500, -350, 100);
    fine.setDestination(4000, 2500, -350, 100);
    for (int i = 0; i < 10; ++i) coarse.step(2);
    for (int i = 0; i < 20; ++i) fine.step(1);
    EXPECT_NEAR(coarse.m_x, fine.m_x, 1e-6);
    EXPECT_NEAR(coarse.m_y, fine.m_y, 1e-6);
    EXPECT_NEAR(coarse.m_z, fine.m_z, 1e-6);
    EXPECT_EQ(coarse.m_pitch, fine.m_pitch);
}

TEST_F(ProjectileTest, ProjectileAnimationsLoop) {
    Projectile frames = launch(Animated, 200, 0);
    frames.setDestination(4000, 4000, 0, 100);
    // Frames of one tick: a frame advances once the cycle passes its length.
    const int expected[] = {0, 0, 1, 2, 1, 2, 1};
    // The fourth step that passes a frame's length would reach frame 3, past the end, and the loop
    // offset takes it back to 3 - 2 = 1.
    for (const int frame : expected) {
        EXPECT_EQ(frames.m_frame, frame);
        frames.step(1);
    }

    Projectile skeletal = launch(Skeletal, 200, 0);
    skeletal.setDestination(4000, 4000, 0, 100);
    skeletal.step(3);
    EXPECT_EQ(skeletal.m_frame, 3);
    skeletal.step(1);
    EXPECT_EQ(skeletal.m_frame, 0);  // loop offset -1 leaves the range

    Projectile timeless = launch(Timeless, 200, 0);
    timeless.setDestination(4000, 4000, 0, 100);
    timeless.step(5);  // ends: every frame takes at least a tick
    // Each pass takes one tick off the 5 until the cycle no longer exceeds a length of 1.
    EXPECT_EQ(timeless.m_frameCycle, 1);

    Projectile plain = launch(Plain, 200, 0);
    plain.setDestination(4000, 4000, 0, 100);
    plain.step(7);
    EXPECT_EQ(plain.m_frame, 0);
}

TEST_F(ProjectileTest, SpotAnimationsPlayOnce) {
    const SpotAnimation plain(Plain, 0, 64, 64, 0, 5, 100);
    EXPECT_TRUE(plain.m_finished);
    EXPECT_EQ(plain.m_startCycle, 105);

    SpotAnimation frames(Animated, 0, 64, 64, 0, 0, 100);
    EXPECT_FALSE(frames.m_finished);
    // Two ticks pass the first frame's length of one, and the tick left over stays in the frame
    // cycle. The later step of 2 then runs past frame 2 and finishes, although this sequence has a
    // loop offset.
    frames.step(2);
    EXPECT_EQ(frames.m_frame, 1);
    EXPECT_FALSE(frames.m_finished);
    frames.step(0);
    EXPECT_EQ(frames.m_frame, 1);
    frames.step(2);
    EXPECT_TRUE(frames.m_finished);

    SpotAnimation skeletal(Skeletal, 0, 64, 64, 0, 0, 100);
    skeletal.step(3);
    EXPECT_FALSE(skeletal.m_finished);
    skeletal.step(1);
    EXPECT_TRUE(skeletal.m_finished);

    SpotAnimation timeless(Timeless, 0, 64, 64, 0, 0, 100);
    // One tick outlasts both frames of length 0, so the animation is over at once.
    timeless.step(1);
    EXPECT_TRUE(timeless.m_finished);
}

}  // namespace
}  // namespace mrth::tarnwick
