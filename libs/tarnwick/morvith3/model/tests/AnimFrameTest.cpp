// Skeletons and frames from their files, and frames applied to a model.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "cachebuilder/AnimFileWriter.h"
#include "cachebuilder/InMemoryArchive.h"
#include "tarnwick/morvith3/model/AnimFrameSet.h"
#include "tarnwick/morvith3/model/Skeleton.h"

namespace mrth::tarnwick {
namespace {

using modeltest::MakeModel;
std::array<std::int32_t, 3> FrameVertex(const Model& model, std::size_t v) {
    return {model.m_vertexX[v], model.m_vertexY[v], model.m_vertexZ[v]};
}
using V3 = std::array<std::int32_t, 3>;

// The id 7 matches the one written at the head of the frames decoded against this skeleton. EXPECT
// is used because ASSERT cannot return from a function with a result, so a failed decode still
// hands the skeleton back.
std::shared_ptr<const Skeleton> DecodedSkeleton(const test::SkeletonRecord& record) {
    auto skeleton = std::make_shared<Skeleton>();
    std::string error;
    EXPECT_TRUE(skeleton->decode(7, test::EncodeSkeleton(record), error)) << error;
    return skeleton;
}

TEST(Skeleton, DecodesTypesLabelsAndRefusesTruncation) {
    test::SkeletonRecord record{{0, 1, 5}, {{}, {3, 4}, {9}}, true, 0};
    const auto bytes = test::EncodeSkeleton(record);
    Skeleton skeleton;
    std::string error;
    ASSERT_TRUE(skeleton.decode(7, bytes, error)) << error;
    EXPECT_EQ(skeleton.m_transformCount, 3);
    EXPECT_EQ(skeleton.m_types, (std::vector<std::int32_t>{0, 1, 5}));
    EXPECT_EQ(skeleton.m_labels[1], (std::vector<std::int32_t>{3, 4}));
    EXPECT_FALSE(skeleton.m_bones);  // a bone count of 0
    // Cuts run up to two bytes short of the end, and that last one is skipped because the file is
    // complete without its bone count. Leaving half of the count is not tried.
    for (std::size_t cut = 0; cut + 1 < bytes.size(); ++cut) {
        if (cut == bytes.size() - 2) continue;  // ends before the optional bone count
        SCOPED_TRACE(cut);
        const std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        EXPECT_FALSE(Skeleton().decode(7, part, error));
    }
}

TEST(AnimFrame, InsertsTheNearestSkippedOrigin) {
    struct Case {
        std::vector<std::uint8_t> types;
        std::vector<std::uint8_t> flags;
        std::vector<std::int32_t> expected;
    };
    // In the second case only transform 2 is flagged. The nearest type 0 before it is index 1, so
    // that one is inserted and index 0 stays out. In the third the origin is flagged itself and
    // must not appear twice.
    const Case cases[] = {
        {{0, 1, 0, 2}, {0, 1, 0, 1}, {0, 1, 2, 3}},
        {{0, 0, 1}, {0, 0, 1}, {1, 2}},
        {{0, 1}, {1, 1}, {0, 1}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto skeleton = DecodedSkeleton(
            {cases[i].types, std::vector<std::vector<std::uint8_t>>(cases[i].types.size())});
        // Each set flag is 1, an x value alone, so the record needs exactly one value for each
        // flagged transform.
        test::FrameRecord frame{7, cases[i].flags, {}};
        for (const std::uint8_t flag : cases[i].flags)
            if (flag != 0) frame.values.push_back(5);
        AnimFrame decoded;
        std::string error;
        ASSERT_TRUE(decoded.decode(test::EncodeFrame(frame), skeleton, error)) << error;
        EXPECT_EQ(decoded.m_transforms, cases[i].expected);
        EXPECT_EQ(decoded.m_transformCount, static_cast<std::int32_t>(cases[i].expected.size()));
    }
}

TEST(AnimFrame, DefaultsSmartsAlphaAndRefusals) {
    const auto skeleton = DecodedSkeleton({{3, 1, 5}, {{}, {}, {}}});
    // Scale with only dx; translate with dy and dz; alpha with dx.
    const auto bytes = test::EncodeFrame({7, {1, 6, 1}, {-64, 63, -16384, 16383}});
    AnimFrame frame;
    std::string error;
    ASSERT_TRUE(frame.decode(bytes, skeleton, error)) << error;
    // Flag bits 1, 2 and 4 announce x, y and z, and the values are read in that order: -64 for the
    // first transform, 63 and -16384 for the second, 16383 for the third. An axis without its bit
    // becomes 128 for the scale, type 3, and 0 for the others.
    EXPECT_EQ(frame.m_dx, (std::vector<std::int32_t>{-64, 0, 16383}));
    EXPECT_EQ(frame.m_dy, (std::vector<std::int32_t>{128, 63, 0}));
    EXPECT_EQ(frame.m_dz, (std::vector<std::int32_t>{128, -16384, 0}));
    EXPECT_TRUE(frame.m_hasAlpha);
    EXPECT_EQ(bytes[6], 0x00);  // -64 is one byte 0x00

    // More flags than the skeleton's transforms, and every truncation.
    EXPECT_FALSE(frame.decode(test::EncodeFrame({7, {0, 0, 0, 1}, {1}}), skeleton, error));
    // The frame held a good decode before this refusal, so a failed decode must also clear what
    // was there.
    EXPECT_TRUE(frame.empty());
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        EXPECT_FALSE(frame.decode(part, skeleton, error));
    }
}

// Vertices 0 and 1 in label groups 0 and 1; transforms: origin over group
// 0, translate group 0, translate group 1.
class FrameApplyTest : public testing::Test {
protected:
    // Only slot 0 is decoded; slot 1 stays empty for the tests to hit. The values 0, 10 and 20 are
    // x offsets, one for each transform. The model already exists here, since member initialisers
    // run before the constructor body.
    FrameApplyTest() {
        m_model->m_vertexGroups = std::make_shared<std::vector<std::vector<std::int32_t>>>(
            std::vector<std::vector<std::int32_t>>{{0}, {1}});
        const auto skeleton = DecodedSkeleton({{0, 1, 1}, {{0}, {0}, {1}}});
        m_set.m_frames.resize(2);
        std::string error;
        EXPECT_TRUE(m_set.m_frames[0].decode(test::EncodeFrame({7, {1, 1, 1}, {0, 10, 20}}),
                                             skeleton, error));
    }
    std::shared_ptr<Model> m_model = MakeModel({{0, 0, 0}, {100, 0, 0}});
    AnimFrameSet m_set;
};

TEST_F(FrameApplyTest, AnimateAppliesTheFrameAndResetsTheBounds) {
    // Frame -1 is accepted and moves nothing.
    m_model->animate(m_set, -1);
    EXPECT_EQ(FrameVertex(*m_model, 0), (V3{0, 0, 0}));
    // Bounds are computed first so that the reset by the next call can be seen.
    m_model->calculateBoundsCylinder();
    m_model->animate(m_set, 1);  // empty slot: nothing moves, bounds reset
    EXPECT_EQ(m_model->m_bounds, Model::Bounds::None);
    EXPECT_EQ(FrameVertex(*m_model, 0), (V3{0, 0, 0}));
    // Each group moves by its own translation: vertex 0 from 0 to 10, vertex 1 from 100 to 120.
    m_model->animate(m_set, 0);
    EXPECT_EQ(FrameVertex(*m_model, 0), (V3{10, 0, 0}));
    EXPECT_EQ(FrameVertex(*m_model, 1), (V3{120, 0, 0}));
}

TEST_F(FrameApplyTest, InterleavedMaskSelectsItsEntries) {
    // The mask lists transform indices in rising order and ends with a number larger than any
    // index, so a walk along it stops without a length.
    const std::int32_t mask[] = {2, 9999999};
    m_model->animateInterleaved(m_set, 0, mask, 1);
    EXPECT_EQ(FrameVertex(*m_model, 0), (V3{0, 0, 0}));
    EXPECT_EQ(FrameVertex(*m_model, 1), (V3{120, 0, 0}));
    // Passing 0 applies the transforms the mask does not list, here 0 and 1, so vertex 0 moves by
    // 10. The two calls together apply each transform once, and vertex 1 stays at 120.
    m_model->animateInterleaved(m_set, 0, mask, 0);
    EXPECT_EQ(FrameVertex(*m_model, 0), (V3{10, 0, 0}));
    EXPECT_EQ(FrameVertex(*m_model, 1), (V3{120, 0, 0}));

    const auto plain = MakeModel({{0, 0, 0}});  // no label groups
    plain->animate(m_set, 0);
    EXPECT_EQ(FrameVertex(*plain, 0), (V3{0, 0, 0}));
}

TEST(AnimFrameSetLoad, SlotsSharedSkeletonsRefusalsAndMissingSkeletons) {
    const auto frameFile = test::EncodeFrame({3, {1}, {4}});
    const std::vector<test::ConfigFile> frames{
        {9, 0, frameFile},
        {9, 1, frameFile},
        {9, 5, test::EncodeFrame({3, {0, 0, 1}, {1}})},  // more flags than transforms
        {4, 0, test::EncodeFrame({8, {1}, {4}})},        // a skeleton that is not there
    };
    test::InMemoryArchive frameArchive(frames, 0, ArchiveOptions{});
    test::InMemoryArchive skeletonArchive({{3, 0, test::EncodeSkeleton({{1}, {{0}}})}, {6, 0, {}}},
                                          1, ArchiveOptions{});
    // Group 9 has files 0, 1 and 5, and the highest id sets the slot count of 6. Slots 2 to 4 have
    // no file and slot 5 is refused, yet the set still loads.
    const auto set = AnimFrameSet::tryLoad(frameArchive.archive(), skeletonArchive.archive(), 9);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->m_frames.size(), 6u);
    // Both frames name skeleton 3 and must hold the same object, not two decodes of it.
    EXPECT_EQ(set->m_frames[0].m_skeleton, set->m_frames[1].m_skeleton);
    EXPECT_EQ(set->m_frames[1].m_transforms, (std::vector<std::int32_t>{0}));
    for (const std::size_t empty : {2, 3, 4, 5}) EXPECT_TRUE(set->m_frames[empty].empty());
    // An index past the six slots answers false.
    EXPECT_FALSE(set->frameHasAlpha(7));

    // Group 4 exists, but its only frame names skeleton 8, which the archive lacks; group 12 has
    // no frames at all. Both give no set.
    EXPECT_FALSE(AnimFrameSet::tryLoad(frameArchive.archive(), skeletonArchive.archive(), 4));
    EXPECT_FALSE(AnimFrameSet::tryLoad(frameArchive.archive(), skeletonArchive.archive(), 12));
}

}  // namespace
}  // namespace mrth::tarnwick
