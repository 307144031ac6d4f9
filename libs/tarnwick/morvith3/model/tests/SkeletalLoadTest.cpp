// Loading skeletal animations on a real worker pool: from the archives to
// poll answering Ready, the bake ranges, and destruction while jobs run.

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "SkeletalTestSupport.h"
#include "cachebuilder/InMemoryArchive.h"
#include "core/TPSingleton.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/model/ModelSkinning.h"

namespace mrth::tarnwick {
namespace {

using namespace skeletaltest;

// Ten weighted curves, each over many frames so baking takes a while.
std::vector<std::uint8_t> TenCurveAnimation(std::int32_t skeleton, std::int32_t lastFrame) {
    test::SkeletalAnimationRecord record;
    record.skeleton = skeleton;
    record.endFrame = lastFrame;
    for (int i = 0; i < 10; ++i) {
        test::CurveRecord curve;
        curve.target = 1;
        curve.index = 0;
        // Ten curves go over nine properties: i = 8 gives 9 and i = 9 wraps to 1 again, so the
        // first and last curve ask for the same slot.
        curve.property = 1 + i % 9;
        curve.weighted = true;
        curve.keys = {{0, 0, 3, 1, 3, 1}, {lastFrame, 5, 3, 1, 3, 1}};
        record.curves.push_back(curve);
    }
    return test::EncodeSkeletalAnimation(record);
}

TEST(SkeletalLoadTest, DecodesAndBakesOnThePoolThenPollsReady) {
    // Declared before the animation and so destroyed after it: the jobs of load still have a pool
    // while the animation is torn down.
    TPSingleton pool(4);
    // A gate keeps the workers busy so the animation is seen Pending first.
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::vector<std::future<void>> blockers;
    // One blocker for each of the four workers. The lambda copies the shared future, so all four
    // wait on the same gate.
    for (int i = 0; i < 4; ++i) blockers.push_back(pool.Enqueue([open] { open.wait(); }));

    auto animation = std::make_shared<SkeletalAnimation>(7, MakeSkeleton({-1}));
    animation->load(TenCurveAnimation(0, 30), pool);
    EXPECT_EQ(animation->poll(), CacheResult::Pending);
    gate.set_value();
    while (animation->poll() != CacheResult::Ready) std::this_thread::yield();

    const IndexRangeList& ranges = animation->getBakeRanges();
    ASSERT_EQ(ranges.size(), 4u);
    // Ten curves over four ranges: 10 / 4 is 2 with 2 left over, and the first two ranges take one
    // more each, 3 + 3 + 2 + 2.
    const std::uint64_t sizes[] = {3, 3, 2, 2};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(ranges[i].end - ranges[i].begin, sizes[i]);
    // Curves 0 and 9 both name rotation x: the later one holds the slot.
    ASSERT_NE(animation->getBoneCurve(0, 0), nullptr);
    EXPECT_NEAR(animation->getBoneCurve(0, 0)->getValue(30), 5.0f, 1e-4f);
}

TEST(SkeletalLoadTest, DestructionWaitsForRunningJobs) {
    TPSingleton pool(4);
    // Repeating lets the reset fall at different points of the work. Nothing is compared: the test
    // passes when no round crashes or hangs.
    for (int round = 0; round < 20; ++round) {
        auto animation = std::make_shared<SkeletalAnimation>(round, MakeSkeleton({-1}));
        animation->load(TenCurveAnimation(0, 2000), pool);
        animation.reset();  // waits for the decode and bake jobs
    }
}

TEST(SkeletalLoadTest, FromTheArchivesToASkinnedModelFrameByFrame) {
    test::SkeletonFileRecord skeleton;
    skeleton.bones.bones = {{-1, {test::IdentityPose()}}};
    test::InMemoryArchive skeletons({{3, 0, test::EncodeSkeletonWithBones(skeleton)}}, 1, {});
    test::SkeletalAnimationRecord record;
    // Names the entry stored under 3 in the skeleton archive. The call to tryLoad passes no
    // skeleton id, so this field is the link between the two.
    record.skeleton = 3;
    record.endFrame = 10;
    test::CurveRecord move;
    move.target = 1;
    move.property = TranslateX;
    // The value climbs from 0 to 10 over ten frames, and the loop below relies on it being equal
    // to the frame number at each whole frame.
    move.keys = {{0, 0, 3, 3, 3, 3}, {10, 10, 3, 3, 3, 3}};
    record.curves = {move};
    test::InMemoryArchive animations({{2, 1, test::EncodeSkeletalAnimation(record)}}, 0, {});

    TPSingleton pool(2);
    // The id packs the group above bit 16 and the file below it: (2 << 16) | 1 is the entry {2, 1}
    // stored above. File 9 is not in that group, so the second call gives null.
    auto animation =
        SkeletalAnimation::tryLoad(animations.archive(), skeletons.archive(), (2 << 16) | 1, pool);
    ASSERT_NE(animation, nullptr);
    while (animation->poll() != CacheResult::Ready) std::this_thread::yield();
    EXPECT_EQ(
        SkeletalAnimation::tryLoad(animations.archive(), skeletons.archive(), (2 << 16) | 9, pool),
        nullptr);

    for (std::int32_t frame = 0; frame <= 10; ++frame) {
        // A new model for each frame, because animateSkeletal moves the vertices in place and a
        // reused one would add up the offsets.
        auto model = SkinnedModel({{100, -20, 30, {0}, {255}}});
        animateSkeletal(*model, *animation, frame);
        EXPECT_EQ(model->m_vertexX[0], 100 + frame) << frame;
        EXPECT_EQ(model->m_vertexY[0], -20);
        EXPECT_EQ(model->m_vertexZ[0], 30);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
