// Seeds of fuzz_skeletal: skeletons with bone sets and animation files from
// the builder's writers, joined as the target reads them.
#include "cachebuilder/SkeletalRecords.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {

namespace {

// The skeleton's size goes first in 16 bits, high byte first: 300 bytes give 1, 44. The animation
// has no length of its own and takes the rest, so the skeleton must stay within 65,535 bytes.
std::vector<std::uint8_t> Joined(const std::vector<std::uint8_t>& skeleton,
                                 const std::vector<std::uint8_t>& animation) {
    std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(skeleton.size() >> 8),
                                     static_cast<std::uint8_t>(skeleton.size())};
    out.insert(out.end(), skeleton.begin(), skeleton.end());
    out.insert(out.end(), animation.begin(), animation.end());
    return out;
}

}  // namespace

SeedSet SkeletalSeeds() {
    SeedSet seeds;
    SkeletonFileRecord skeleton;
    skeleton.types = {0, 2, 5};
    skeleton.labels = {{0}, {1, 2}, {0, 1}};
    // Matches the two poses listed for each bone below.
    skeleton.bones.poseCount = 2;
    skeleton.bones.bones = {{-1, {IdentityPose(), IdentityPose(1, 2, 3)}},
                            {0, {IdentityPose(0, 10, 0), IdentityPose()}},
                            {1, {IdentityPose(5, 0, 0), IdentityPose()}}};
    const std::vector<std::uint8_t> skeletonFile = EncodeSkeletonWithBones(skeleton);
    // Two weightings by five infinity values make ten seeds, all over the one skeleton file.
    for (const bool weighted : {false, true}) {
        for (std::int32_t infinity = 0; infinity <= 4; ++infinity) {
            SkeletalAnimationRecord animation;
            animation.endFrame = 20;
            // Alternates 0, 1, 0, 1, 0, which stays below poseCount.
            animation.poseIndex = infinity % 2;
            for (std::int32_t property = 1; property <= 9; ++property) {
                CurveRecord curve;
                curve.target = 1;
                // Properties 1 to 9 give 1, 2, 0, 1, 2, 0, 1, 2, 0, so each of the three bone
                // indices gets three curves.
                curve.index = property % 3;
                curve.property = property;
                curve.weighted = weighted;
                curve.preInfinity = infinity;
                // Runs against preInfinity (0 with 4, 1 with 3, 2 with 2), so five passes put
                // every value on both sides.
                curve.postInfinity = 4 - infinity;
                curve.keys = {
                    {0, 0.0f, 3, 1, 3, 1}, {8, 1.5f, 2, -1, 4, 2}, {20, -0.5f, 30, 10, 0, 0}};
                animation.curves.push_back(curve);
            }
            // Weighting and infinities keep the record's defaults here, so this curve is the same
            // in all ten seeds. Its keys stop at 10, short of endFrame.
            CurveRecord alpha;
            alpha.target = 4;
            alpha.index = 2;
            alpha.property = 10;
            alpha.keys = {{0, -0.5f, 1, 0, 1, 0}, {10, 0.5f, 1, 0, 1, 0}};
            animation.curves.push_back(alpha);
            seeds.AddRaw(Joined(skeletonFile, EncodeSkeletalAnimation(animation)));
        }
    }
    return seeds;
}

}  // namespace mrth::test
