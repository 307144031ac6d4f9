#pragma once
// Skeleton and frame files for the skeletons and animations archives.

#include <cstdint>
#include <vector>

namespace mrth::test {

struct SkeletonRecord {
    std::vector<std::uint8_t> types;
    std::vector<std::vector<std::uint8_t>> labels;  // one list per transform
    // Written only when set; bone data after it is the caller's to append.
    bool writeBoneCount = false;
    std::uint16_t boneCount = 0;
};

// One frame: a flag per skeleton transform from 0, and the values present,
// in order, each -16384..16383.
struct FrameRecord {
    std::uint16_t skeleton = 0;
    std::vector<std::uint8_t> flags;
    std::vector<std::int32_t> values;
};

std::vector<std::uint8_t> EncodeSkeleton(const SkeletonRecord& record);
std::vector<std::uint8_t> EncodeFrame(const FrameRecord& record);

}  // namespace mrth::test
