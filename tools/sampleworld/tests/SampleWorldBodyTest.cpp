// The player's body in the sample world, built as the client builds it:
// the seven kits merged, recoloured and lit by the player appearance, then
// animated. The stand moves nothing; every walk frame moves only limbs (an
// arm or leg with what hangs from it), each arm swinging against the leg on
// its side.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldViews.h"
#include "sceneview/CacheRegion.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/world/PlayerAppearance.h"

namespace mrth::test {
namespace {

using Ids = SampleWorldIds;
using Label = SampleWorldIds::Label;

struct Pose {
    std::vector<std::int32_t> x, y, z, labels;
};

Pose PoseOf(const std::shared_ptr<tarnwick::Model>& model) {
    Pose pose;
    if (!model) return pose;
    const auto count = static_cast<std::size_t>(model->m_vertexCount);
    pose.x.assign(model->m_vertexX.begin(), model->m_vertexX.begin() + count);
    pose.y.assign(model->m_vertexY.begin(), model->m_vertexY.begin() + count);
    pose.z.assign(model->m_vertexZ.begin(), model->m_vertexZ.begin() + count);
    if (model->m_vertexLabels)
        pose.labels.assign(model->m_vertexLabels->begin(), model->m_vertexLabels->begin() + count);
    return pose;
}

// How far the vertices of a label moved along z, on average.
double MeanShiftZ(const Pose& from, const Pose& to, std::int32_t label) {
    double sum = 0;
    std::int32_t count = 0;
    for (std::size_t v = 0; v < from.z.size(); ++v) {
        if (from.labels[v] != label) continue;
        sum += to.z[v] - from.z[v];
        ++count;
    }
    return count == 0 ? 0 : sum / count;
}

TEST(SampleWorldBody, TheWalkSwingsLimbsAndTheStandMovesNothing) {
    std::string error;
    const std::unique_ptr<CacheRegion> region = BuildSampleWorldRegion(error);
    ASSERT_NE(region, nullptr) << error;

    tarnwick::PlayerAppearance appearance;
    appearance.update(nullptr, {0, 0, 0, 0, 0}, 0, -1);
    const Pose still = PoseOf(appearance.getModel(nullptr, -1, nullptr, -1));
    ASSERT_GT(still.x.size(), 100u);
    ASSERT_EQ(still.labels.size(), still.x.size());
    // Every part's vertices carry their limb's label.
    const std::set<std::int32_t> labels(still.labels.begin(), still.labels.end());
    EXPECT_EQ(labels, (std::set<std::int32_t>{Label::Torso, Label::Head, Label::LeftArm,
                                               Label::RightArm, Label::LeftHand, Label::RightHand,
                                               Label::LeftLeg, Label::RightLeg, Label::LeftFoot,
                                               Label::RightFoot}));

    const auto stand = tarnwick::getSeqType(Ids::Seq::Stand);
    const Pose standing = PoseOf(appearance.getModel(nullptr, -1, stand.get(), 0));
    EXPECT_EQ(standing.x, still.x);
    EXPECT_EQ(standing.y, still.y);
    EXPECT_EQ(standing.z, still.z);

    const std::set<std::int32_t> limbs{Label::LeftArm,  Label::RightArm, Label::LeftHand,
                                       Label::RightHand, Label::LeftLeg, Label::RightLeg,
                                       Label::LeftFoot,  Label::RightFoot};
    const auto walk = tarnwick::getSeqType(Ids::Seq::Walk);
    std::int32_t swinging = 0;
    for (std::int32_t frame = 0; frame < Ids::Frames::WalkFrames; ++frame) {
        SCOPED_TRACE(frame);
        const Pose step = PoseOf(appearance.getModel(nullptr, -1, walk.get(), frame));
        ASSERT_EQ(step.x.size(), still.x.size());
        bool moved = false;
        for (std::size_t v = 0; v < still.x.size(); ++v) {
            if (step.x[v] == still.x[v] && step.y[v] == still.y[v] && step.z[v] == still.z[v])
                continue;
            moved = true;
            EXPECT_TRUE(limbs.contains(still.labels[v])) << "label " << still.labels[v] << " moved";
        }
        if (!moved) continue;
        ++swinging;
        // Each leg swings one way and the arm on its side the other.
        const double leftLeg = MeanShiftZ(still, step, Label::LeftLeg);
        const double leftArm = MeanShiftZ(still, step, Label::LeftArm);
        const double rightLeg = MeanShiftZ(still, step, Label::RightLeg);
        const double rightArm = MeanShiftZ(still, step, Label::RightArm);
        EXPECT_LT(leftLeg * leftArm, 0) << leftLeg << " " << leftArm;
        EXPECT_LT(rightLeg * rightArm, 0) << rightLeg << " " << rightArm;
        EXPECT_LT(leftLeg * rightLeg, 0) << "the legs swing apart";
        // The feet swing with their legs.
        EXPECT_GT(MeanShiftZ(still, step, Label::LeftFoot) * leftLeg, 0);
    }
    EXPECT_GE(swinging, Ids::Frames::WalkFrames - 2) << "only the stride's ends stand still";
}

}  // namespace
}  // namespace mrth::test
