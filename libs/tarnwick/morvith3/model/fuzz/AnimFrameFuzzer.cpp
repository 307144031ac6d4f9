// Hostile skeleton and frame files: the input is a big-endian u16 skeleton
// length, the skeleton file, then one frame file decoded against it and
// applied to a small labelled model.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tarnwick/morvith3/model/AnimFrameSet.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/Skeleton.h"

using namespace mrth::tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t skeletonBytes = static_cast<std::size_t>(data[0] << 8 | data[1]);
    if (size - 2 < skeletonBytes) return 0;
    // Exact-size copies, so a read past a file is a read past its block.
    const std::vector<std::uint8_t> skeletonFile(data + 2, data + 2 + skeletonBytes);
    const std::vector<std::uint8_t> frameFile(data + 2 + skeletonBytes, data + size);
    auto skeleton = std::make_shared<Skeleton>();
    std::string error;
    if (!skeleton->decode(1, skeletonFile, error)) return 0;
    AnimFrameSet set;
    set.m_frames.resize(1);
    if (!set.m_frames[0].decode(frameFile, skeleton, error)) return 0;
    const std::shared_ptr<Model> model = Model::create();
    model->m_vertexCount = 2;
    model->m_vertexX = {0, 100};
    model->m_vertexY = {0, -50};
    model->m_vertexZ = {0, 25};
    model->m_vertexGroups = std::make_shared<std::vector<std::vector<std::int32_t>>>(
        std::vector<std::vector<std::int32_t>>{{0}, {1}, {0, 1}});
    model->animate(set, 0);
    const std::int32_t mask[] = {1, 9999999};
    model->animateInterleaved(set, 0, mask, 1);
    model->animateInterleaved(set, 0, mask, 0);
    return 0;
}
