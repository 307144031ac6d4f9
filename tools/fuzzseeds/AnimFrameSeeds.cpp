// Seeds of fuzz_anim_frames: a u16 skeleton length, a skeleton file and a
// frame file, all from the builder's writers.
#include "cachebuilder/AnimFileWriter.h"
#include "cachebuilder/ByteWriter.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {
namespace {

std::vector<std::uint8_t> Joined(const SkeletonRecord& skeleton, const FrameRecord& frame) {
    const std::vector<std::uint8_t> skeletonFile = EncodeSkeleton(skeleton);
    ByteWriter out;
    out.u16(static_cast<std::uint32_t>(skeletonFile.size()));
    out.bytes(skeletonFile);
    out.bytes(EncodeFrame(frame));
    return out.take();
}

}  // namespace

SeedSet AnimFrameSeeds() {
    SeedSet seeds;
    const SkeletonRecord every{{0, 1, 0, 2, 3, 5}, {{0}, {0, 1}, {2}, {1}, {2}, {0}}, true, 0};
    seeds.AddRaw(Joined(every, {1, {0, 7, 0, 1, 2, 1}, {3, -2, 200, 64, 90, -400, 20}}));
    seeds.AddRaw(Joined(every, {1, {1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5}}));
    seeds.AddRaw(Joined({{0, 0, 1}, {{0}, {1}, {2}}}, {1, {0, 0, 7}, {-16384, 16383, 0}}));
    seeds.AddRaw(Joined({{1}, {{2}}}, {1, {}, {}}));
    return seeds;
}

}  // namespace mrth::test
