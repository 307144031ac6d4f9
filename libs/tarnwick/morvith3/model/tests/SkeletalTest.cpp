// Bone sets, bones, the matrix code, animation decoding, skinning and alpha.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "SkeletalTestSupport.h"
#include "core/Matrix4.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/model/ModelSkinning.h"

namespace mrth::tarnwick {
namespace {

using namespace skeletaltest;

constexpr float Pi = std::numbers::pi_v<float>;

// Fills the matrix row by row, so the value at index 12 lands in m[3][0], the x translation. The
// list must hold no more than 16 values.
Matrix4 Rows(std::initializer_list<float> values) {
    Matrix4 result;
    int i = 0;
    for (const float v : values) {
        result.m[i / 4][i % 4] = v;
        ++i;
    }
    return result;
}

void ExpectMatrixNear(const Matrix4& a, const Matrix4& b, float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r) {
        // Expects cell by cell without stopping, so one failure lists each cell that differs with
        // its row and column.
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
    }
}

TEST(AnimBoneSetTest, ParentsAreLinkedAlsoForward) {
    const auto rig = MakeSkeleton({-1, 0, 0});
    ASSERT_TRUE(rig && rig->m_bones);
    const AnimBoneSet& set = *rig->m_bones;
    EXPECT_EQ(set.getCount(), 3);
    EXPECT_EQ(set.getBone(0)->getParent(), nullptr);
    EXPECT_EQ(set.getBone(1)->getParent(), set.getBone(0));
    EXPECT_EQ(set.getBone(2)->getParent(), set.getBone(0));
    // Asking for the bone just past the last one gives null.
    EXPECT_EQ(set.getBone(3), nullptr);

    // Bones 0 and 1 name bone 2, which comes after them in the file, so a parent need not have
    // been read before its children.
    const auto forward = MakeSkeleton({2, 2, -1});
    ASSERT_TRUE(forward && forward->m_bones);
    EXPECT_EQ(forward->m_bones->getBone(0)->getParent(), forward->m_bones->getBone(2));
}

TEST(AnimBoneSetTest, ParentsOutsideTheSetOrOnACycleAreRefused) {
    // With three bones, index 3 is outside the set. In {1, 0} two bones are each other's parent,
    // and in {0} a bone is its own.
    for (const auto& parents : std::vector<std::vector<std::int32_t>>{{-1, 0, 3}, {1, 0}, {0}}) {
        test::SkeletonFileRecord record;
        for (const std::int32_t parent : parents)
            record.bones.bones.push_back({parent, {test::IdentityPose()}});
        std::string reason;
        EXPECT_EQ(DecodeSkeleton(test::EncodeSkeletonWithBones(record), &reason), nullptr);
        EXPECT_FALSE(reason.empty());
    }
    // Cut inside the second bone.
    test::SkeletonFileRecord record;
    record.bones.bones = {{-1, {test::IdentityPose()}}, {0, {test::IdentityPose()}}};
    auto bytes = test::EncodeSkeletonWithBones(record);
    bytes.resize(bytes.size() - 10);
    EXPECT_EQ(DecodeSkeleton(bytes), nullptr);
}

TEST(AnimBoneSetTest, MaskSelectsTheBonesUpdated) {
    const auto rig = MakeSkeleton({-1, 0, 0});
    const auto file =
        EncodeAnimation({ConstantCurve(1, 0, TranslateX, 5), ConstantCurve(1, 1, TranslateX, 6),
                         ConstantCurve(1, 2, TranslateX, 7)});
    const auto animation = LoadNow(rig, file);
    // Bone 1 is left out and keeps an x of 0, although the animation has a curve for it.
    const std::uint8_t mask[] = {1, 0, 1};
    rig->m_bones->applyAnimationMasked(*animation, 0, mask, 1);
    EXPECT_EQ(rig->m_bones->getBone(0)->getAnimatedLocal().m[3][0], 5.0f);
    EXPECT_EQ(rig->m_bones->getBone(1)->getAnimatedLocal().m[3][0], 0.0f);
    EXPECT_EQ(rig->m_bones->getBone(2)->getAnimatedLocal().m[3][0], 7.0f);
    // The same frame without a mask gives bone 1 its 6, which shows that the 0 above came from the
    // mask and not from a lost curve. The poses live in the bones of the rig, so a later call
    // writes over an earlier one, also when it comes from another animation.
    rig->m_bones->applyAnimation(*animation, 0);
    EXPECT_EQ(rig->m_bones->getBone(1)->getAnimatedLocal().m[3][0], 6.0f);
}

TEST(Matrix4Test, InverseEulerQuaternion) {
    // Scales of 2, 4 and 8 with a translation of (1, 2, 3). The inverse has the reciprocals on its
    // diagonal, and each translation is negated and divided by its scale: -1 / 2, -2 / 4 and -3 /
    // 8.
    Matrix4 known = Rows({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1});
    Matrix4 inverse = known;
    inverse.invert();
    ExpectMatrixNear(
        inverse, Rows({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1}));
    ExpectMatrixNear(known.multiply(inverse), Matrix4::identity());

    // The second row is twice the first, so the determinant is 0 and there is no inverse. The
    // matrix must come out as it went in, not half reduced.
    Matrix4 singular = Rows({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1});
    const Matrix4 before = singular;
    singular.invert();
    EXPECT_TRUE(singular.equals(before));

    const Float3 zero = Matrix4::identity().toEulerAngles();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    // m6 = -1: x = pi/2, and y from m1 and m0 with z = 0.
    const Matrix4 gimbal = Rows({0, 1, 0, 0, 0, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 1});
    const Float3 angles = gimbal.toEulerAngles();
    EXPECT_NEAR(angles.x, Pi / 2, 1e-5f);
    // The expected y is also a quarter turn, since atan2(1, 0) is pi / 2.
    EXPECT_NEAR(angles.y, std::atan2(1.0f, 0.0f), 1e-5f);
    EXPECT_EQ(angles.z, 0.0f);

    // A quarter turn about z in row-vector form takes (1, 0, 0) to (0, 1, 0).
    const float h = std::sqrt(0.5f);
    // A turn by an angle has the sine of its half in the axis part and the cosine in w. For 90
    // degrees both are the root of one half.
    const Matrix4 rz = Matrix4::fromQuaternion({0, 0, h, h});
    ExpectMatrixNear(rz, Rows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // Two quarter turns about x make a half turn; p (x) q applies q first.
    const Quaternion qx{h, 0, 0, h};
    const Quaternion half = Quaternion::multiply(qx, qx);
    EXPECT_NEAR(half.x, 1.0f, 1e-6f);
    EXPECT_NEAR(half.w, 0.0f, 1e-6f);
    const Quaternion qy{0, h, 0, h};
    // Each component is h * h = 0.5 in size. The sign of z tells the order: the swapped product,
    // qx first, would give +0.5.
    const Quaternion yx = Quaternion::multiply(qy, qx);
    EXPECT_NEAR(yx.x, 0.5f, 1e-6f);
    EXPECT_NEAR(yx.y, 0.5f, 1e-6f);
    EXPECT_NEAR(yx.z, -0.5f, 1e-6f);
    EXPECT_NEAR(yx.w, 0.5f, 1e-6f);
}

TEST(AnimBoneTest, BindPoseValuesAndCachedProducts) {
    test::SkeletonFileRecord record;
    // The child's pose is relative to its parent: 5 in y on top of the parent's 10 in x puts it at
    // (10, 5, 0) in model space, and the inverse takes it back by -10 in x.
    record.bones.bones = {{-1, {test::IdentityPose(10, 0, 0)}}, {0, {test::IdentityPose(0, 5, 0)}}};
    const auto rig = DecodeSkeleton(test::EncodeSkeletonWithBones(record));
    ASSERT_TRUE(rig && rig->m_bones);
    AnimBone& child = *rig->m_bones->getBone(1);
    EXPECT_EQ(child.getBindPoseTranslation(0).y, 5.0f);
    EXPECT_EQ(child.getBindPoseScale(0).x, 1.0f);
    const Matrix4& model = child.getModelBindPose(0);
    EXPECT_EQ(model.m[3][0], 10.0f);
    EXPECT_EQ(model.m[3][1], 5.0f);
    EXPECT_EQ(child.getInverseModelBindPose(0).m[3][0], -10.0f);

    // A bone not updated keeps its cached model matrix when its parent moves.
    AnimBone& parent = *rig->m_bones->getBone(0);
    parent.setAnimatedLocal(Matrix4::identity());
    child.setAnimatedLocal(Matrix4::identity());
    // This read comes before the parent moves, so the child holds a product with x = 0. A fresh
    // product after the move would give 7, which is how the next read of the child shows that the
    // old one was kept.
    EXPECT_EQ(child.getAnimatedModel().m[3][0], 0.0f);
    parent.setAnimatedLocal(Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 0, 0, 1}));
    EXPECT_EQ(child.getAnimatedModel().m[3][0], 0.0f);
    EXPECT_EQ(parent.getAnimatedModel().m[3][0], 7.0f);
}

TEST(SkinningTest, WeightsBonesAndMissingBones) {
    const auto rig = MakeSkeleton({-1, -1});
    // No curves: both bones stay in their bind pose, skinning moves nothing, and only the weights
    // and the missing bones can change a vertex.
    const auto animation = LoadNow(rig, EncodeAnimation({}));
    auto model = SkinnedModel({
        {100, -50, 25, {0}, {255}},
        {100, -50, 25, {0, 1}, {128, 127}},
        {1000, 0, 0, {0}, {128}},
        {100, 50, 25, {0, 9}, {255, 255}},
        {100, 50, 25, {7, 9}, {255, 255}},
        {30, 40, 50, {}, {}},
    });
    animateSkeletal(*model, *animation, 0);
    // Weights count in parts of 255. 128 + 127 make a whole, so the second vertex stays. The third
    // gets 1000 * 128 / 255 = 501.96, cut to 501. Bone 9 does not exist and adds nothing, so the
    // fourth vertex rests on bone 0 alone. With both bones missing the sum is 0, while a vertex
    // with empty lists keeps its place.
    const std::vector<std::array<std::int32_t, 3>> expected = {
        {100, -50, 25}, {100, -50, 25}, {501, 0, 0}, {100, 50, 25}, {0, 0, 0}, {30, 40, 50}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(model->m_vertexX[i], expected[i][0]) << i;
        EXPECT_EQ(model->m_vertexY[i], expected[i][1]) << i;
        EXPECT_EQ(model->m_vertexZ[i], expected[i][2]) << i;
    }
}

TEST(SkinningTest, AnimatedBoneMovesItsVertices) {
    const auto rig = MakeSkeleton({-1});
    // Translation x of 10 and a half turn about y.
    const auto animation = LoadNow(
        rig, EncodeAnimation({ConstantCurve(1, 0, TranslateX, 10), ConstantCurve(1, 0, 2, Pi)}));
    auto model = SkinnedModel({{100, 0, 0, {0}, {255}}});
    animateSkeletal(*model, *animation, 3);
    // The turn takes x from 100 to -100 and the translation adds 10, which gives -90. Vertices are
    // integers, so a tiny float error can shift the result by one.
    EXPECT_NEAR(model->m_vertexX[0], -90, 1);
    EXPECT_NEAR(model->m_vertexZ[0], 0, 1);

    // A model merged from parts has no bone lists: it is left as it is.
    auto merged = Model::create();
    merged->m_vertexCount = 1;
    merged->m_vertexX = {5};
    merged->m_vertexY = {6};
    merged->m_vertexZ = {7};
    animateSkeletal(*merged, *animation, 3);
    EXPECT_EQ(merged->m_vertexX[0], 5);
}

TEST(SkinningTest, AlphaCurvesSetFaceAlpha) {
    // One case: the value the curve gives, the alpha both faces start with, and the alpha face 1
    // must end with.
    struct AlphaCase {
        float value;
        std::uint8_t alpha;
        std::uint8_t expected;
    };
    // The curve value is limited to 0..1 and scaled by 255: -0.5 gives 0, 0.2 gives 51 and 2.0
    // gives 255, whatever the starting alpha was. NaN has no place in that range and leaves the
    // old alpha of 100.
    for (const AlphaCase c : {AlphaCase{-0.5f, 100, 0}, AlphaCase{0.2f, 0, 51},
                              AlphaCase{2.0f, 3, 255}, AlphaCase{std::nanf(""), 100, 100}}) {
        // Transform 0 is an alpha transform of labels 0 and 4 (past the groups).
        const auto rig = MakeSkeleton({}, {5}, {{0, 4}});
        ASSERT_TRUE(rig);
        const auto animation = LoadNow(rig, EncodeAnimation({ConstantCurve(4, 0, 10, c.value)}));
        ASSERT_TRUE(animation->hasAlphaCurves());
        auto model = Model::create();
        model->m_faceCount = 2;
        // There is one group, for label 0, and it holds face 1. Label 4 has no group and must be
        // passed over, and face 0 is in no group and so keeps its alpha.
        model->m_faceGroups = makeSharedVector<std::vector<std::int32_t>>(1, {1});
        model->m_faceAlphas = makeSharedVector<std::uint8_t>(2, c.alpha);
        animateSkeletal(*model, *animation, 0);
        EXPECT_EQ((*model->m_faceAlphas)[1], c.expected) << c.value;
        EXPECT_EQ((*model->m_faceAlphas)[0], c.alpha);
    }
}

TEST(SkeletalAnimationTest, CurvesOutsideTheirListsAreDroppedAndTheLaterWins) {
    // Two bones, and two transforms of types 2 and 5. The curves below fit or miss these sizes.
    const auto rig = MakeSkeleton({-1, 0}, {2, 5}, {{0}, {1}});
    const auto animation = LoadNow(
        rig,
        EncodeAnimation({
            ConstantCurve(1, 0, TranslateX, 1),
            ConstantCurve(1, 0, TranslateX, 2),                      // the later on one slot wins
            ConstantCurve(1, 2, TranslateX, 3),                      // bone past the set
            ConstantCurve(1, -1, TranslateX, 3),                     // negative index
            ConstantCurve(1, 0, 0, 3),                               // property without a slot
            ConstantCurve(1, 0, 17, 3), ConstantCurve(2, 0, 15, 3),  // slot 5 on a 3-slot transform
            ConstantCurve(6, 1, 1, 3),                               // target "other": no slots
            ConstantCurve(2, 5, 1, 3),                               // transform past the skeleton
            ConstantCurve(2, 0, 11, 4),                              // kept
        }));
    EXPECT_EQ(animation->poll(), CacheResult::Ready);
    // Ten curves went in. Seven are refused, and the other three are the two on bone 0's slot and
    // the last one. A curve replaced by a later one is not counted as dropped.
    EXPECT_EQ(animation->getDroppedCurveCount(), 7);
    // The slot of a bone curve is its property less one, so TranslateX, property 4, is found in
    // slot 3.
    ASSERT_NE(animation->getBoneCurve(0, 3), nullptr);
    EXPECT_EQ(animation->getBoneCurve(0, 3)->getValue(0), 2.0f);
    // Transform properties start at 10, so property 11 is slot 1 and the refused property 15 would
    // be slot 5.
    ASSERT_NE(animation->getTransformCurve(0, 1), nullptr);
    EXPECT_EQ(animation->getTransformCurve(0, 1)->getValue(0), 4.0f);

    // Bone curves on a skeleton without bones, and a curve without keys.
    test::CurveRecord empty = ConstantCurve(2, 0, 1, 0);
    empty.keys.clear();
    const auto bare = LoadNow(MakeSkeleton({}, {2}, {{0}}),
                              EncodeAnimation({ConstantCurve(1, 0, TranslateX, 1), empty}));
    EXPECT_EQ(bare->getDroppedCurveCount(), 2);
}

TEST(SkeletalAnimationTest, TruncatedFileLeavesNoCurvesAndBindPoses) {
    test::SkeletonFileRecord record;
    record.bones.bones = {{-1, {test::IdentityPose(3, 4, 5)}}};
    const auto rig = DecodeSkeleton(test::EncodeSkeletonWithBones(record));
    auto file = EncodeAnimation({ConstantCurve(1, 0, TranslateX, 9), ConstantCurve(1, 0, 5, 9)});
    // The cut takes only the last three bytes, yet the slot named by the first curve is empty as
    // well: a file that fails to decode leaves no part of itself.
    file.resize(file.size() - 3);
    const auto animation = LoadNow(rig, file);
    // A failed decode also ends in Ready, so a caller that polls until then does not wait forever.
    EXPECT_EQ(animation->poll(), CacheResult::Ready);
    EXPECT_EQ(animation->getBoneCurve(0, 3), nullptr);
    AnimBone& bone = *rig->m_bones->getBone(0);
    // With no curve in a slot the bone's bind pose fills in: translation (3, 4, 5) and scale 1.
    animation->applyToBone(0, bone, 0);
    EXPECT_NEAR(bone.getAnimatedLocal().m[3][0], 3.0f, 1e-6f);
    EXPECT_NEAR(bone.getAnimatedLocal().m[3][2], 5.0f, 1e-6f);
    EXPECT_NEAR(bone.getAnimatedLocal().m[0][0], 1.0f, 1e-6f);
}

}  // namespace
}  // namespace mrth::tarnwick
