// Hostile skeleton and frame files: the input is a big-endian u16 skeleton
// length, the skeleton file, then one frame file. The set loader reads them
// from archives (the frame file twice in a frame group, the skeleton under
// the id the frame names); then the frame is decoded against the skeleton
// and applied to a small labelled model.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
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
    {
        // Frame group 0 with files 0 and 2 (a gap between), as the frame sets'
        // archive holds them; the skeleton as file 0 of its group.
        const std::int32_t skeletonId = frameFile.size() < 2 ? 0 : frameFile[0] << 8 | frameFile[1];
        mrth::test::InMemoryArchive frames({{0, 0, frameFile}, {0, 2, frameFile}}, 0,
                                           ArchiveOptions{});
        mrth::test::InMemoryArchive skeletons({{skeletonId, 0, skeletonFile}}, 1, ArchiveOptions{});
        AnimFrameSet loaded;
        loaded.m_id = 0;
        if (loaded.load(frames.archive(), skeletons.archive()) && loaded.m_frames.size() != 3)
            __builtin_trap();
        (void)AnimFrameSet::tryLoad(frames.archive(), skeletons.archive(), 0);
        (void)loaded.frameHasAlpha(2);
    }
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
