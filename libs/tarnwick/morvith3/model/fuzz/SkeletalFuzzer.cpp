// Hostile skeletons with bones and skeletal-animation files, decoded and
// baked synchronously, then used as a frame would use them: the bones
// updated and a small model skinned. Input: a 2-byte skeleton length, the
// skeleton file, then the animation file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/ModelSkinning.h"
#include "tarnwick/morvith3/model/SkeletalAnimation.h"
#include "tarnwick/morvith3/model/Skeleton.h"

using namespace mrth::tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t skeletonLength = std::min<std::size_t>((data[0] << 8) | data[1], size - 2);
    // Exact-size copies, so a read past either file is a read past its block.
    std::vector<std::uint8_t> skeletonFile(data + 2, data + 2 + skeletonLength);
    const std::vector<std::uint8_t> animationFile(data + 2 + skeletonLength, data + size);
    std::string error;
    auto skeleton = std::make_shared<Skeleton>();
    if (!skeleton->decode(1, skeletonFile, error)) skeleton = std::make_shared<Skeleton>();

    SkeletalAnimation animation(1, skeleton);
    animation.loadNow(animationFile);

    auto model = Model::create();
    model->m_vertexCount = 4;
    model->m_vertexX = {0, 100, -100, 30000};
    model->m_vertexY = {0, -50, 50, 0};
    model->m_vertexZ = {0, 10, -10, -30000};
    model->m_skinBones = makeSharedVector<std::vector<std::int32_t>>(4);
    model->m_skinWeights = makeSharedVector<std::vector<std::int32_t>>(4);
    for (std::int32_t v = 0; v < 4; ++v) {
        (*model->m_skinBones)[static_cast<std::size_t>(v)] = {v, v + 1};
        (*model->m_skinWeights)[static_cast<std::size_t>(v)] = {200, 55};
    }
    model->m_faceCount = 2;
    model->m_faceGroups = makeSharedVector<std::vector<std::int32_t>>(2, {0, 1});
    model->m_faceAlphas = makeSharedVector<std::uint8_t>(2, 100);
    for (std::int32_t frame = -1; frame < 3; ++frame) animateSkeletal(*model, animation, frame);
    const std::uint8_t mask[] = {1, 0, 1, 0};
    animateSkeletalInterleaved(*model, *skeleton, animation, 5, mask, 1, true);
    return 0;
}
